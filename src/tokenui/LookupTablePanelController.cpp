// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokenui/LookupTablePanelController.h"

#include "core/AppNotification+Typed.h"
#include "core/UndoManager+perform.h"
#include "core/DependencyInjectionRegistry.h"
#include "core/String+csv.h"
#include "core/String+encoding.h"
#include "platform/BackgroundPool.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/RegularFile.h"
#include "rules/RuleBounds.h"
#include "rules/TransformScope+description.h"
#include "rules/Transformers.h"
#include "files/FileDataSource.h"
#include "uikit/Alert.h"
#include "uikit/FileDialogFolder.h"
#include "uikit/FileDialogs.h"
#include "uikit/ViewUtil.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPointer>
#include <QMenu>
#include <QSaveFile>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Where the import and export dialogs start: the folder of the opened files.
QString openedFolder()
{
    const auto dataSource = DependencyInjectionRegistry::get<FileDataSource>(
        QStringLiteral("Brackenfold/LookupTablePanelController.cpp"), QStringLiteral("openedFolder()"), __LINE__);
    return dataSource ? dataSource->openedFolder() : QString();
}

const QString FIND_COLUMN = QStringLiteral("Find");
const QString REPLACE_COLUMN = QStringLiteral("Replace");
// A lookup table is a few thousand rows at most; a larger file is no table.
constexpr qint64 MAX_IMPORT_SIZE = 16 * 1024 * 1024;

// A function-local static shared by every panel. It is empty until setFileListExport fills it, and
// while it is empty the export menu has no file-list entry.
std::function<void()>& fileListExport()
{
    static std::function<void()> exportFiles;
    return exportFiles;
}

QToolButton* makeButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& text, const QString& name)
{
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ViewUtil::describe(button, name);
    return button;
}

void post(const QString& name, const QString& function)
{
    AppNotification::post(name, {}, std::nullopt, function);
}
} // namespace

LookupTablePanelController::LookupTablePanelController(Transformers* transformers, QWidget* parent)
    : QWidget(parent)
    , m_transformers(transformers)
    , m_lookupTable(new DynamicTableView<LookupTableItem>(this))
    , m_addButton(makeButton(this, QStyle::SP_FileDialogNewFolder, QStringLiteral("Add"), QStringLiteral("Add rows")))
    , m_removeButton(makeButton(this, QStyle::SP_TrashIcon, QStringLiteral("Remove"), QStringLiteral("Remove the selected rows")))
    , m_importButton(makeButton(this, QStyle::SP_DialogOpenButton, QStringLiteral("Import…"), QStringLiteral("Import a CSV file")))
    , m_exportButton(makeButton(this, QStyle::SP_DialogSaveButton, QStringLiteral("Export"), QStringLiteral("Export to CSV")))
    , m_closeButton(makeButton(this, QStyle::SP_TitleBarCloseButton, QString(), QStringLiteral("Close the lookup table")))
{
    // The close button has no text, so it shows its icon alone.
    m_closeButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_lookupTable->setColumns({ FIND_COLUMN, REPLACE_COLUMN });
    // Maps the two column titles to the item's fields; any other column shows empty.
    m_lookupTable->cellProvider = [](const QString& column, int, const LookupTableItem& item) {
        return column == FIND_COLUMN ? item.find : column == REPLACE_COLUMN ? item.replace : QString();
    };
    m_lookupTable->tableView()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lookupTable->tableView()->setAccessibleName(QStringLiteral("Lookup table"));
    // The delegate reports keyboard moves out of an edited cell, and each move goes to one of the
    // four select methods.
    m_lookupTable->setRowView(new LookupTableCellDelegate(
        [this](LookupTableCellDelegate::Move move, int row, int column) {
            switch (move) {
            case LookupTableCellDelegate::Move::up: selectRowUp(row, column); break;
            case LookupTableCellDelegate::Move::down: selectRowDown(row, column); break;
            case LookupTableCellDelegate::Move::next: selectNextField(row, column); break;
            case LookupTableCellDelegate::Move::previous: selectPreviousField(row, column); break;
            }
        },
        m_lookupTable));

    auto* title = new QLabel(QStringLiteral("Lookup Table"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* header = new QHBoxLayout;
    header->addWidget(title, 1);
    header->addWidget(m_closeButton);
    auto* buttons = new QHBoxLayout;
    for (QToolButton* button : { m_addButton, m_removeButton, m_importButton, m_exportButton })
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(header);
    column->addWidget(m_lookupTable, 1);
    column->addLayout(buttons);

    connect(m_lookupTable, &DynamicTableViewBase::cellEdited, this, &LookupTablePanelController::onChange);
    connect(m_lookupTable, &DynamicTableViewBase::clicked, this, &LookupTablePanelController::onLookupTableAction);
    connect(m_addButton, &QToolButton::clicked, this, &LookupTablePanelController::addRow);
    // Removes every selected row in one step.
    connect(m_removeButton, &QToolButton::clicked, this, [this] { removeRows(m_lookupTable->selectedRows()); });
    connect(m_importButton, &QToolButton::clicked, this, &LookupTablePanelController::importRowsAction);
    connect(m_exportButton, &QToolButton::clicked, this, &LookupTablePanelController::exportCsv);
    connect(m_closeButton, &QToolButton::clicked, this, &LookupTablePanelController::closeButtonAction);

    // The tracker is built after the table exists. Its isChanged decides whether save and the edit
    // handlers act, and its update is called after every load and save.
    m_changesTracker = std::make_unique<ChangeTracker>(*this);
    auto& center = NotificationCenter::defaultCenter();
    // Both notifications reload; load first saves the table shown so far to its own rule.
    center.addObserver(this, NotificationName::updateLookupTable, [this](const Notification&) { load(); });
    center.addObserver(this, NotificationName::transformButtonUpdated, [this](const Notification&) { load(); });
    center.addObserver(this, NotificationName::transformButtonSave, [this](const Notification&) {
        // Also what is typed in a cell still open: the rule's edits are saved now.
        m_lookupTable->commitEditing();
        save();
    });
}

LookupTablePanelController::~LookupTablePanelController()
{
    // A panel deleted while it shows gets no hide event of its own: its
    // edits go back to the rule here.
    save();
    // An open cell commits while the window goes, after this part is gone.
    disconnect(m_lookupTable, nullptr, this, nullptr);
}

void LookupTablePanelController::setFileListExport(std::function<void()> exportFiles)
{
    // Replaces the function for every panel, since the storage is shared.
    fileListExport() = std::move(exportFiles);
}

Transformers* LookupTablePanelController::transformers() const
{
    // Without a list given at construction, the injected Transformers is used on every call.
    if (m_transformers)
        return m_transformers;
    return Inject<Transformers>().get().get();
}

qint64 LookupTablePanelController::currentHash() const
{
    // Empty rows are skipped, so blank rows never count as a change. The hash chains in row order,
    // so reordering rows changes it.
    size_t hash = 0;
    for (const LookupTableItem& item : m_lookupData)
        if (!item.isEmpty())
            hash = qHashMulti(hash, item.find, item.replace);
    return qint64(hash);
}

void LookupTablePanelController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for instance when the window is restored.
    // Only the application showing the panel reloads it.
    if (!event->spontaneous())
        load();
}

void LookupTablePanelController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide, such as the window being minimized, keeps the rows and the rule.
    // Otherwise the edits are saved and the rule is forgotten, so a later save does nothing.
    if (event->spontaneous())
        return;
    save();
    m_currentTransformerId.reset();
    m_lookupData.clear();
}

void LookupTablePanelController::showRows(std::optional<int> selectingRow)
{
    m_lookupTable->updateList(m_lookupData, selectingRow);
}

void LookupTablePanelController::load()
{
    Transformers* list = transformers();
    const auto id = list ? list->currentTransformerId() : std::nullopt;
    const auto rule = id ? list->transformer(*id) : std::nullopt;
    // Only conversion rules have a lookup table. For any other rule, or none, the panel asks to be
    // hidden and loads nothing.
    if (!rule || rule->type != TransformerType::conversion) {
        post(NotificationName::hideLookupTable, QStringLiteral("load()"));
        return;
    }
    // The table shown so far goes back to its own rule first; the rows then
    // come from the rule as it is after that save.
    save();
    // The rule is read again because save may just have replaced it; the earlier copy is used only
    // if it is gone.
    const Transformer current = list->transformer(*id).value_or(*rule);
    m_currentTransformerId = current.id;
    m_lookupData.clear();
    // Only the first two cells of each stored row are used, and rows that count as empty are
    // dropped.
    for (const QStringList& row : current.properties.conversionLookup.value_or(QList<QStringList>())) {
        LookupTableItem item(row.value(0), row.value(1));
        if (!item.isEmpty())
            m_lookupData << item;
    }
    // Always at least one row, so there is a cell to type into.
    if (m_lookupData.isEmpty())
        m_lookupData << LookupTableItem();
    m_lookupTable->setTitle(current.description);
    // Marks the just-loaded rows as unchanged, so a save right after a load does nothing.
    m_changesTracker->update();
    showRows(std::nullopt);
}

void LookupTablePanelController::save()
{
    if (!m_currentTransformerId || !m_changesTracker->isChanged())
        return;
    Transformers* list = transformers();
    auto rule = list ? list->transformer(*m_currentTransformerId) : std::nullopt;
    // If the rule was removed or is no longer a conversion rule, the edits are dropped.
    if (!rule || rule->type != TransformerType::conversion)
        return;
    const Transformer oldValue = *rule;
    QList<QStringList> table;
    // Empty rows are saved too; load drops them the next time.
    for (const LookupTableItem& item : std::as_const(m_lookupData))
        table << QStringList { item.find, item.replace };
    rule->properties.conversionLookup = table;
    rule->description = m_lookupTable->title();
    // An undo step of its own: otherwise undoing an earlier edit of the rule
    // would bring back its old table and lose these rows without a trace.
    // Undo and redo show the rule again, which reloads this table.
    QPointer<Transformers> target(list);
    auto reselect = [id = rule->id] { AppNotification::SelectTransformer::post(id); };
    // The first action applies the new table. Undo restores the old rule and redo applies the new
    // one again, each reselecting the rule. QPointer skips all three once the list is gone.
    UndoManagerHelpers::perform(QStringLiteral("Update Lookup Table"),
        [target, updated = *rule] { if (target) target->addOrReplaceTransformer(updated); },
        [target, oldValue, reselect] { if (target) { target->addOrReplaceTransformer(oldValue); reselect(); } },
        [target, updated = *rule, reselect] { if (target) { target->addOrReplaceTransformer(updated); reselect(); } });
    // Without this, every later save would add another identical undo step.
    m_changesTracker->update();
}

void LookupTablePanelController::onChange(int row, int column, const QString& text)
{
    // Edits to a row that is out of range, or to a column other than find (0) or replace (1), are
    // ignored.
    if (row < 0 || row >= m_lookupData.size())
        return;
    LookupTableItem& item = m_lookupData[row];
    if (column == 0)
        item.find = text;
    else if (column == 1)
        item.replace = text;
    else
        return;
    m_lookupTable->setItem(row, item);
    // Posts the same notification this panel observes in its constructor, which commits the open
    // cell and saves, so each changing edit reaches the rule at once.
    if (m_changesTracker->isChanged())
        post(NotificationName::transformButtonSave, QStringLiteral("onChange(_:)"));
}

void LookupTablePanelController::selectRowUp(int row, int column)
{
    if (row < 0 || row >= m_lookupData.size())
        return;
    m_lookupTable->selectField(row - 1, column);
}

void LookupTablePanelController::selectRowDown(int row, int column)
{
    if (row < 0 || row >= m_lookupData.size())
        return;
    // Moving down from the last row adds a row instead.
    if (row == m_lookupData.size() - 1)
        addRow();
    else
        m_lookupTable->selectField(row + 1, column);
}

void LookupTablePanelController::selectNextField(int row, int column)
{
    if (row < 0 || row >= m_lookupData.size())
        return;
    // Tab order runs from find to replace to the next row's find. Past the last row's replace
    // cell, a row is added.
    if (column == 0)
        m_lookupTable->selectField(row, 1);
    else if (row == m_lookupData.size() - 1)
        addRow();
    else
        m_lookupTable->selectField(row + 1, 0);
}

void LookupTablePanelController::selectPreviousField(int row, int column)
{
    if (row < 0 || row >= m_lookupData.size())
        return;
    // Backwards from a replace cell goes to the same row's find; from the first row's find cell
    // nothing happens.
    if (column == 1)
        m_lookupTable->selectField(row, 0);
    else if (row >= 1)
        m_lookupTable->selectField(row - 1, 1);
}

bool LookupTablePanelController::isCurrentRuleLoaded() const
{
    Transformers* list = transformers();
    // Also true when neither has an id.
    return m_currentTransformerId == (list ? list->currentTransformerId() : std::nullopt);
}

void LookupTablePanelController::addRow()
{
    const QList<int> selected = m_lookupTable->selectedRows();
    // A selection left from a table no longer shown never inserts past the end.
    const int index = selected.isEmpty() ? int(m_lookupData.size()) : std::min(int(m_lookupData.size()), selected.last() + 1);
    const int count = std::max<int>(1, int(selected.size()));
    insertRows(QList<LookupTableItem>(count), index);
}

void LookupTablePanelController::insertRows(const QList<LookupTableItem>& rows, int index)
{
    // Rows are only inserted into the table of the rule currently selected.
    if (!isCurrentRuleLoaded() || rows.isEmpty())
        return;
    // A recipe would refuse a larger table when it is opened again.
    if (m_lookupData.size() + rows.size() > TransformerProperties::MAX_LOOKUP_ROWS) {
        Alert::notice(QStringLiteral("No row was added"),
            QStringLiteral("A lookup table holds at most %1 rows.").arg(TransformerProperties::MAX_LOOKUP_ROWS));
        return;
    }
    // The index is clamped to 0 through the row count, so any index from a caller lands inside the
    // list or at its end.
    index = std::clamp(index, 0, int(m_lookupData.size()));
    for (int i = 0; i < rows.size(); ++i)
        m_lookupData.insert(index + i, rows.at(i));
    // Passes the first inserted row so the table selects it.
    showRows(index);
}

void LookupTablePanelController::removeRows(const QList<int>& rows)
{
    if (!isCurrentRuleLoaded() || rows.isEmpty())
        return;
    // A single out-of-range row aborts the whole removal.
    for (int row : rows)
        if (row < 0 || row >= m_lookupData.size())
            return;
    QList<int> sorted = rows;
    // Removing in descending order keeps the remaining indices valid. unique after the sort drops
    // duplicates: [0, 2, 2] becomes [2, 0].
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int row : sorted)
        m_lookupData.removeAt(row);
    showRows(std::nullopt);
    // sorted.last() is the smallest removed index. Example: removing rows 1 and 3 of 4 leaves 2
    // rows and selects row min(1, 1) = 1.
    m_lookupTable->selectField(std::min(int(m_lookupData.size()) - 1, sorted.last()), 0);
}

void LookupTablePanelController::onLookupTableAction(int row, int column)
{
    // Clicks are ignored while several rows are selected, so a multiple selection is not replaced
    // by one cell.
    if (m_lookupTable->selectedRows().size() > 1)
        return;
    // A click reported with both indices negative appends one empty row at the end.
    if (row < 0 && column < 0)
        insertRows({ LookupTableItem() }, int(m_lookupData.size()));
    else
        m_lookupTable->selectField(row, column);
}

QString LookupTablePanelController::csvContent() const
{
    QStringList lines;
    // Empty rows are left out. Each field is escaped, fields are separated by ";", and the lines
    // are joined by "\n" with no newline after the last one.
    for (const LookupTableItem& item : m_lookupData)
        if (!item.isEmpty())
            lines << String::escapedForCSVImport(item.find) + QLatin1Char(';') + String::escapedForCSVImport(item.replace);
    return lines.join(QLatin1Char('\n'));
}

QMenu* LookupTablePanelController::exportMenu()
{
    // Each call rebuilds the menu and deletes the previous one, so only one menu exists and its
    // actions are connected once.
    delete m_exportMenu;
    m_exportMenu = new QMenu(this);
    if (fileListExport()) {
        Transformers* list = transformers();
        const auto id = list ? list->currentTransformerId() : std::nullopt;
        const auto rule = id ? list->transformer(*id) : std::nullopt;
        // Without a current rule, the entry is named for the full-path scope.
        const TransformScope scope = rule ? rule->transformScope : TransformScope::fullPath;
        QAction* files = m_exportMenu->addAction(QStringLiteral("Export %1 to CSV").arg(description(scope)));
        connect(files, &QAction::triggered, this, [] {
            // The function is looked up when the action fires, so a replacement made after the
            // menu was built is the one called.
            if (fileListExport())
                fileListExport()();
        });
    }
    QAction* table = m_exportMenu->addAction(QStringLiteral("Export Table to CSV"));
    // Exporting the table is disabled while every row is empty, since csvContent would then be
    // empty.
    table->setEnabled(std::any_of(m_lookupData.cbegin(), m_lookupData.cend(), [](const auto& item) { return !item.isEmpty(); }));
    connect(table, &QAction::triggered, this, &LookupTablePanelController::exportLookupTableToCsvAction);
    return m_exportMenu;
}

void LookupTablePanelController::exportCsv()
{
    // The menu pops up just below the export button.
    exportMenu()->popup(m_exportButton->mapToGlobal(QPoint(0, m_exportButton->height())));
}

bool LookupTablePanelController::exportLookupTableToCsv(const QString& path)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written)
        written = file.write(csvContent().toUtf8()) >= 0;
    if (written)
        written = file.commit();
    if (written)
        return true;
    // The reason is read before cancelWriting discards the temporary file.
    const QString reason = file.errorString();
    file.cancelWriting();
    Log::error(Log::Category::general, "Unable to save CSV file to %{public}s due to: %{public}s", path, reason);
    Alert::warning(QStringLiteral("Unable to save CSV file"), QStringLiteral("%1\n%2").arg(path, reason));
    return false;
}

LookupTablePanelController::ImportedRows LookupTablePanelController::readRows(const QString& path)
{
    ImportedRows result;
    // The read stops at MAX_IMPORT_SIZE, so any larger file reports tooLarge.
    const RegularFile::Contents contents = RegularFile::read(path, MAX_IMPORT_SIZE);
    std::optional<QString> text;
    switch (contents.failure) {
    case RegularFile::Failure::none:
        // Even a file that was read fails when its encoding cannot be determined.
        if (!(text = String::decodedText(contents.data)))
            result.failure = QStringLiteral("The text encoding of the file is not known.");
        break;
    case RegularFile::Failure::cannotOpen:
    case RegularFile::Failure::cannotRead:
        result.failure = contents.reason;
        break;
    case RegularFile::Failure::notRegular:
        result.failure = QStringLiteral("It is not a regular file.");
        break;
    case RegularFile::Failure::tooLarge:
        result.failure = QStringLiteral("The file is larger than %1 MB.").arg(MAX_IMPORT_SIZE / (1024 * 1024));
        break;
    }
    // Every failure leaves text unset, so the result carries only the reason.
    if (!text)
        return result;
    // Rows past the most a table holds are counted, not kept, and of a row
    // only its find and replace texts are: the memory stays that of a table,
    // whatever the file holds. A recipe would refuse a larger table, or a
    // longer text, when it is opened again.
    qsizetype count = 0;
    qsizetype row = 0;
    std::optional<QString> tooLong;
    // row counts every record, skipped ones too, so messages name the record's place in the file.
    // Records with fewer than two fields or an empty find text are skipped, and after the first
    // over-long text the rest are ignored.
    String::parseCSVLeadingFields(*text, 2, [&](const QStringList& fields, qsizetype) {
        ++row;
        if (tooLong || fields.size() < 2 || fields.at(0).isEmpty())
            return;
        for (int column = 0; column < 2 && !tooLong; ++column) {
            // Both texts are checked against RuleBounds, and the excess description it returns
            // ends the message.
            if (const auto excess = RuleBounds::lengthExcess(fields.at(column).size())) {
                tooLong = QStringLiteral("The %1 text of row %2 %3.")
                              .arg(column == 0 ? QStringLiteral("find") : QStringLiteral("replace"))
                              .arg(row)
                              .arg(*excess);
            }
        }
        // count rises only for accepted rows. Rows past the limit are counted, not stored, and the
        // import is then refused below.
        if (!tooLong && ++count <= TransformerProperties::MAX_LOOKUP_ROWS)
            result.rows << LookupTableItem(fields.at(0), fields.at(1));
    });
    // Either failure clears the rows, so a partial table is never applied.
    if (tooLong) {
        result.rows.clear();
        result.failure = *tooLong;
    } else if (count > TransformerProperties::MAX_LOOKUP_ROWS) {
        result.rows.clear();
        result.failure = QStringLiteral("The file holds %1 rows; a lookup table holds at most %2.")
                             .arg(count)
                             .arg(TransformerProperties::MAX_LOOKUP_ROWS);
    }
    return result;
}

bool LookupTablePanelController::importRows(const QString& path)
{
    if (!m_currentTransformerId)
        return false;
    // The file chosen last wins over one still being read.
    ++m_latestImport;
    return applyImportedRows(path, readRows(path));
}

bool LookupTablePanelController::applyImportedRows(const QString& path, const ImportedRows& imported)
{
    if (!imported.failure.isEmpty()) {
        Log::error(Log::Category::general, "Unable to read CSV file %{public}s due to: %{public}s", path, imported.failure);
        Alert::warning(QStringLiteral("Unable to read CSV file"), QStringLiteral("%1\n%2").arg(path, imported.failure));
        return false;
    }
    // The file's rows replace the whole table; unlike load, no blank row is added when the file
    // gave none.
    m_lookupData = imported.rows;
    showRows(std::nullopt);
    if (m_lookupTable->title().value_or(QString()).isEmpty())
        m_lookupTable->setTitle(QFileInfo(path).completeBaseName());
    // Saves through the same notification as a cell edit.
    if (m_changesTracker->isChanged())
        post(NotificationName::transformButtonSave, QStringLiteral("importRows(_:)"));
    return true;
}

void LookupTablePanelController::importRowsInBackground(const QString& path)
{
    if (!m_currentTransformerId)
        return;
    QPointer<LookupTablePanelController> self(this);
    // The rule is captured so the result is dropped if another rule has been loaded by the time
    // the read ends.
    const QString rule = *m_currentTransformerId;
    // A larger file chosen first may be read after a smaller one chosen next:
    // only the file chosen last is shown.
    const quint64 import = ++m_latestImport;
    // Counts the reads in flight. The count goes down on the main thread even when a result is
    // dropped, but not after the panel is gone.
    ++m_importsReading;
    BackgroundPool::start([self, rule, path, import] {
        // Runs off the main thread and touches no member; only the posted block below uses the
        // panel.
        auto imported = std::make_shared<ImportedRows>(readRows(path));
        MainThread::post([self, rule, path, import, imported] {
            if (!self)
                return;
            --self->m_importsReading;
            // Only the newest import of the same rule is applied; an older or stale read just
            // ends.
            if (import == self->m_latestImport && self->m_currentTransformerId == rule)
                self->applyImportedRows(path, *imported);
        });
    });
}

void LookupTablePanelController::importRowsAction()
{
    QPointer<LookupTablePanelController> self(this);
    auto* dialog = FileDialogs::make<QFileDialog>(window(), QStringLiteral("Import CSV"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("CSV files (*.csv)"));
    // The dialog deletes itself once closed, and open() does not block, so the choice arrives
    // through fileSelected.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    FileDialogFolder::attach(dialog, QStringLiteral("importLookupTable"), openedFolder());
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& path) {
        // The panel may be gone before a file is chosen; QPointer turns the choice into nothing
        // then.
        if (self)
            self->importRowsInBackground(path);
    });
    dialog->open();
}

void LookupTablePanelController::exportLookupTableToCsvAction()
{
    QPointer<LookupTablePanelController> self(this);
    auto* dialog = FileDialogs::make<QFileDialog>(window(), QStringLiteral("Export CSV"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(QStringLiteral("CSV files (*.csv)"));
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    FileDialogFolder::attach(dialog, QStringLiteral("exportLookupTable"), openedFolder());
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& path) {
        if (self)
            self->exportLookupTableToCsv(path);
    });
    dialog->open();
}

void LookupTablePanelController::closeButtonAction()
{
    // Only asks for the panel to be hidden; its hide event then saves the edits.
    post(NotificationName::hideLookupTable, QStringLiteral("closeButtonAction(_:)"));
}
