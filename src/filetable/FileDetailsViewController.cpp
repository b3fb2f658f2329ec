// SPDX-License-Identifier: GPL-3.0-or-later
#include "filetable/FileDetailsViewController.h"

#include "core/AppNotification+Typed.h"
#include "core/String+path.h"
#include "engine/TransformationQueue.h"
#include "engine/TransformationUtil+renamePlan.h"
#include "filetable/AttributedStringIcon.h"
#include "files/FileAttributeLoader.h"
#include "files/FileDataSource.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Task.h"
#include "rules/Transformers.h"
#include "tokens/TokenDetailsList.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Passed to the store with the attribute results written back from loadAttributes, naming this
// file as the caller of updateFiles.
const QString CALLER = QStringLiteral("Brackenfold/FileDetailsViewController.cpp");
// Shown in the message area by clearFileData, and as the title too when reloadFileDetails finds no
// file.
const QString NO_FILE_SELECTED = QStringLiteral("No file selected");
constexpr int ICON_SIZE = 16;
// The label cell of each attribute row keeps the row's token id under this role, next to the text
// Qt shows.
constexpr int ID_ROLE = Qt::UserRole + 1;

// Maps each message kind to its icon. Error, and any value outside the enumeration, falls through
// to the error icon, so a reference is always returned.
const QIcon& messageIcon(FileDetailsViewController::MessageIcon icon)
{
    switch (icon) {
    case FileDetailsViewController::MessageIcon::pending:
        return AttributedStringIcon::filePending();
    case FileDetailsViewController::MessageIcon::ok:
        return AttributedStringIcon::fileOK();
    case FileDetailsViewController::MessageIcon::warning:
        return AttributedStringIcon::fileWarning();
    case FileDetailsViewController::MessageIcon::error:
        break;
    }
    return AttributedStringIcon::fileError();
}

// Both inspector tables share this setup: read only, one whole row selected at a time, wrapped
// text, no row numbers, and the last column stretching to the table's width. The table belongs to
// `parent`.
QTableView* makeTable(QWidget* parent, QStandardItemModel* model, const QString& name, const QString& accessibleName)
{
    auto* table = new QTableView(parent);
    table->setObjectName(name);
    table->setAccessibleName(accessibleName);
    table->setModel(model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setWordWrap(true);
    table->setShowGrid(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // Clear, so the panel's tint shows through; the text keeps the palette's colours.
    table->setStyleSheet(QStringLiteral("QTableView { background: transparent; }"));
    return table;
}

} // namespace

// m_tableView and m_renamePlanTableView take models built by the members just before them. Members
// are built in the order the class declares them, so each model must stay declared ahead of its
// table.
FileDetailsViewController::FileDetailsViewController(QWidget* parent)
    : QWidget(parent)
    , m_fileNameTitle(new QLabel(this))
    , m_closeButton(new QToolButton(this))
    , m_renamingErrorsLabel(new QLabel(QStringLiteral("Validation"), this))
    , m_transformationErrors(new QTextBrowser(this))
    , m_fileDetailsModel(new QStandardItemModel(0, 2, this))
    , m_tableView(makeTable(this, m_fileDetailsModel, QStringLiteral("fileAttributeTable"), QStringLiteral("File attributes")))
    , m_renamePlanModel(new QStandardItemModel(0, 2, this))
    , m_renamePlanTableView(makeTable(this, m_renamePlanModel, QStringLiteral("renamePlanTable"), QStringLiteral("Rename plan")))
    , m_renamePlanDisclosure(new QToolButton(this))
{
    setObjectName(QStringLiteral("FileDetailsViewController"));
    setAccessibleName(QStringLiteral("File inspector"));

    m_fileNameTitle->setObjectName(QStringLiteral("fileNameTitle"));
    m_fileNameTitle->setAccessibleName(QStringLiteral("File name"));
    m_fileNameTitle->setTextFormat(Qt::PlainText);
    m_fileNameTitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont titleFont = m_fileNameTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    m_fileNameTitle->setFont(titleFont);
    m_fileNameTitle->setWordWrap(true);

    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setToolTip(QStringLiteral("Close the file inspector (Esc)"));
    m_closeButton->setAccessibleName(QStringLiteral("Close file inspector"));

    m_renamingErrorsLabel->setObjectName(QStringLiteral("renamingErrorsLabel"));
    m_transformationErrors->setObjectName(QStringLiteral("transformationErrors"));
    m_transformationErrors->setAccessibleName(QStringLiteral("Validation messages"));
    m_transformationErrors->setFrameShape(QFrame::NoFrame);
    // A long list of messages scrolls inside this height instead of taking room from the tables.
    m_transformationErrors->setMaximumHeight(96);
    // Like the tables' clear background, this lets the panel's tint show behind the messages.
    m_transformationErrors->viewport()->setAutoFillBackground(false);
    m_renamingErrorsLabel->setBuddy(m_transformationErrors);

    m_fileDetailsModel->setHorizontalHeaderLabels({ QStringLiteral("Attribute"), QStringLiteral("Value") });
    // The double click and Return both reach selectedToken through the table's activated signal,
    // connected below.
    m_tableView->setToolTip(QStringLiteral("Double-click an attribute, or press Return, to insert its token"));
    m_renamePlanModel->setHorizontalHeaderLabels({ QStringLiteral("Rule"), QStringLiteral("Result") });

    m_renamePlanDisclosure->setObjectName(QStringLiteral("renamePlanDisclosure"));
    m_renamePlanDisclosure->setText(QStringLiteral("Rename Plan"));
    // Its checked state decides the plan table's visibility, arrow and accessible name, all set in
    // renamePlanDisclosureAction.
    m_renamePlanDisclosure->setCheckable(true);
    m_renamePlanDisclosure->setChecked(false);
    m_renamePlanDisclosure->setArrowType(Qt::RightArrow);
    m_renamePlanDisclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_renamePlanDisclosure->setAutoRaise(true);
    m_renamePlanDisclosure->setToolTip(QStringLiteral("Show or hide the name after each rule"));
    m_renamePlanDisclosure->setAccessibleName(QStringLiteral("Show rename plan"));

    // The stretch factors 3 and 2 split the spare height between the attribute table and the plan
    // table in that ratio; the title row and the messages take no share.
    auto* header = new QHBoxLayout;
    header->addWidget(m_fileNameTitle, 1);
    header->addWidget(m_closeButton, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(m_tableView, 3);
    layout->addWidget(m_renamingErrorsLabel);
    layout->addWidget(m_transformationErrors);
    layout->addWidget(m_renamePlanDisclosure);
    layout->addWidget(m_renamePlanTableView, 2);

    initTableViews();
    connect(m_tableView, &QTableView::activated, this, [this] { selectedToken(); });
    connect(m_renamePlanDisclosure, &QToolButton::toggled, this, [this] { renamePlanDisclosureAction(); });
    connect(m_closeButton, &QToolButton::clicked, this, [this] { closeButtonAction(); });
    // Every update of the data source rereads the remembered file, but only while the panel is
    // shown.
    NotificationCenter::defaultCenter().addObserver(this, NotificationName::dataSourceUpdated,
        [this](const Notification&) { dataSourceUpdated(); });
    // The button never left the unchecked state, so toggled does not fire and
    // renamePlanDisclosureAction does not run; the plan table is hidden here by hand to match it.
    m_renamePlanDisclosure->setChecked(false);
    m_renamePlanTableView->hide();
    // Starts the panel in the empty state: no title, "No file selected" and empty tables.
    clearFileData();
}

FileDetailsViewController::~FileDetailsViewController() = default;

// Column 0 of both tables fits its contents and each row fits its wrapped text; the attribute
// table's column 0 is then set back to Interactive.
void FileDetailsViewController::initTableViews()
{
    for (QTableView* table : { m_tableView, m_renamePlanTableView }) {
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    }
    // Fitted by setFileDetails: with wrapping on, the contents' size would be
    // that of the longest word, and the labels would be cut.
    m_tableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
}

// The panel counts as shown when its parent is visible, not the panel itself. Without a parent it
// is never shown, and all updates are dropped.
bool FileDetailsViewController::isShown() const
{
    return parentWidget() && parentWidget()->isVisible();
}

// While hidden, the chosen file is not even remembered, so m_currentFile keeps the last file given
// while shown.
void FileDetailsViewController::updateFileInspectorFor(const std::optional<File>& file)
{
    if (!isShown())
        return;
    m_currentFile = file;
    reloadFileDetails();
}

void FileDetailsViewController::dataSourceUpdated()
{
    if (!isShown())
        return;
    reloadFileDetails();
}

// Titles, messages and both tables go back to empty, and results still being worked out are
// refused when they arrive.
void FileDetailsViewController::clearFileData()
{
    // Whatever was still being worked out belongs to what is cleared.
    ++m_ticket;
    // Counts the background jobs of the current ticket. Jobs of an older ticket return without
    // counting down, so the count starts again from zero.
    m_pendingLoads = 0;
    // With a null id, the next reload treats any file as a new one and drops the plan rows.
    m_shownFileId = QUuid();
    m_fileNameTitle->clear();
    m_transformationErrors->setPlainText(NO_FILE_SELECTED);
    setFileDetails({});
    setRenamePlan({});
}

// Asks the store for the newest generation of the remembered file. With no store or no such file,
// the panel is cleared and titled "No file selected".
void FileDetailsViewController::reloadFileDetails()
{
    const auto store = m_fileDataSource();
    const std::optional<File> file = store ? store->getLatestGeneration(m_currentFile) : std::nullopt;
    if (!file) {
        clearFileData();
        // Set after clearFileData, which empties the title.
        m_fileNameTitle->setText(NO_FILE_SELECTED);
        return;
    }
    // A new ticket, but the rows stay until their replacement is known: a
    // reload of the same file keeps the table's selection and does not flicker.
    ++m_ticket;
    m_pendingLoads = 0;
    // The plan is worked out in the background. A different file drops the old rows at once so
    // they are never shown beside the new file's details, while the same file keeps them until the
    // new rows arrive.
    if (file->source.id != m_shownFileId)
        setRenamePlan({});
    m_shownFileId = file->source.id;
    // Queued again at normal priority. Until that is done, transformationMessages shows "Pending
    // Validation" for it.
    if (file->transformed.lateUpdateRequired)
        TransformationQueue::enqueFileTransformation(*file, TransformationQueue::TransformationPriority::normal);
    // The details may start an attribute load and the plan starts its own job. Both take the
    // ticket just set, while the messages are filled at once.
    populateFileDetailsArrayController(*file);
    populateRenamePlanArrayController(*file);
    populateTransformationErrors(*file);
    m_tableView->show();
}

// A folder shows the folder sign and the last component of its path. A file shows name, dot and
// extension, or the bare name when the extension is empty: "photo" and "jpg" give "photo.jpg", and
// "photo" with no extension gives "photo".
QString FileDetailsViewController::title(const File& file)
{
    const ExtendedFileInfo& info = *file.source.fileInfo;
    if (info.isDirectory)
        return QStringLiteral("📁 ") + String::lastPathComponent(info.path);
    return info.name + (info.ext.isEmpty() ? QString() : QLatin1Char('.') + info.ext);
}

// Four fixed rows that always open the attribute table, ahead of the file's attributes.
QList<InspectorPanelItem> FileDetailsViewController::nameAndPathItems(const File& file)
{
    const ExtendedFileInfo& info = *file.source.fileInfo;
    const QString name = info.isDirectory ? String::lastPathComponent(info.fullPath)
                                          : info.name + (info.ext.isEmpty() ? QString() : QLatin1Char('.') + info.ext);
    // With the counter that makes it unique, as the table shows it and the disk gets it.
    const QString newName = file.transformed.targetFileName();
    return {
        { QStringLiteral("Original Name"), name },
        { QStringLiteral("Transformed Name"), newName },
        { QStringLiteral("Original Path"), info.path },
        { QStringLiteral("Transformed Path"), file.transformed.transformedPath.value() },
    };
}

// The rows follow the order of the token catalog's lists, not the file's attributes. Ids are
// matched with case folded, and attributes with no catalog entry are left out. When two keys fold
// alike, such as "Width" and "width", the one met first in iteration is kept.
QList<InspectorPanelItem> FileDetailsViewController::attributeItems(const File& file)
{
    const FileAttributes attributes = file.fileAttributes();
    QList<InspectorPanelItem> items;
    // With no attributes, the catalog is not walked at all.
    if (attributes.attributes.isEmpty())
        return items;
    // One pass over the attributes, not one per catalog entry.
    QHash<QString, FileAttribute> byFoldedId;
    for (auto it = attributes.attributes.cbegin(); it != attributes.attributes.cend(); ++it)
        if (const QString folded = it.key().toCaseFolded(); !byFoldedId.contains(folded))
            byFoldedId.insert(folded, it.value());
    const TokenDetailsList& catalog = TokenDetailsList::shared();
    for (const QList<TokenDetailsRef>* list : { &catalog.basicTokenDetails, &catalog.id3TokenDetails,
             &catalog.avTokenDetails, &catalog.flacTokenDetails, &catalog.exifTokenDetails, &catalog.gpsTokenDetails,
             &catalog.mediaTokenDetails }) {
        for (const TokenDetailsRef& details : *list) {
            // Folding the token id as well makes the lookup ignore case on both sides.
            const auto attribute = byFoldedId.constFind(details->tokenId().toCaseFolded());
            if (attribute != byFoldedId.constEnd())
                items << InspectorPanelItem(*attribute);
        }
    }
    return items;
}

// Shows what is known now. Without attributes it starts a load, and when the load finishes this
// method runs again on the loaded copy, so the table fills in twice.
void FileDetailsViewController::populateFileDetailsArrayController(const File& file)
{
    m_fileNameTitle->setText(title(file));
    if (!file.attributesInitialized())
        loadAttributes(file);
    setFileDetails(nameAndPathItems(file) + attributeItems(file));
}

// An equal list skips the rebuild only while the model still holds that many rows, which keeps the
// selection on a reload. Otherwise the rows are rebuilt and column 0 is sized by hand, since its
// resize mode is Interactive.
void FileDetailsViewController::setFileDetails(QList<InspectorPanelItem> items)
{
    if (items == m_fileDetails && m_fileDetailsModel->rowCount() == items.size())
        return;
    m_fileDetails = std::move(items);
    m_fileDetailsModel->removeRows(0, m_fileDetailsModel->rowCount());
    for (const InspectorPanelItem& item : std::as_const(m_fileDetails)) {
        auto* label = new QStandardItem(item.label);
        label->setData(item.id, ID_ROLE);
        label->setToolTip(item.id.isEmpty() ? QString() : item.id);
        auto* value = new QStandardItem(item.attributeValue);
        value->setToolTip(item.attributeValue);
        m_fileDetailsModel->appendRow({ label, value });
    }
    // Two focus frame margins, one pixel each side, and 8 more. A margin of 2 gives 2 × (2 + 1) +
    // 8 = 14.
    const int padding = 2 * (m_tableView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_tableView) + 1) + 8;
    QHeaderView* header = m_tableView->horizontalHeader();
    // The header text gets twice the padding, each label once, and the widest wins. A header 60
    // wide needs 88, and a label 100 wide needs 114.
    int labelWidth = header->fontMetrics().horizontalAdvance(m_fileDetailsModel->headerData(0, Qt::Horizontal).toString())
        + 2 * padding;
    for (const InspectorPanelItem& item : std::as_const(m_fileDetails))
        labelWidth = std::max(labelWidth, m_tableView->fontMetrics().horizontalAdvance(item.label) + padding);
    header->resizeSection(0, labelWidth);
}

// Reads the attributes of a copy on a detached task, then returns to the main thread. The store
// always gets the result; the table only while the ticket is unchanged. QPointer turns a destroyed
// controller into a no-op.
void FileDetailsViewController::loadAttributes(const File& file)
{
    const quint64 ticket = m_ticket;
    ++m_pendingLoads;
    QPointer<FileDetailsViewController> self(this);
    TaskHandle::detached([self, ticket, file](std::stop_token) {
        File copy = file;
        // A failed load stores an empty dictionary rather than leaving the copy without
        // attributes.
        copy.attributes = FileAttributes { FileAttributeLoader::load(copy.sourceUrl()).value_or(FileAttributeDictionary {}) };
        MainThread::post([self, ticket, copy] {
            if (!self)
                return;
            // The store keeps them whatever is shown now; it refuses a file of an older list itself.
            if (const auto store = self->m_fileDataSource())
                store->updateFiles({ copy }, FileComponentMutation::attributes, CALLER);
            // Checked after the store update, so a result for a file no longer shown is still kept
            // in the store but not displayed.
            if (ticket != self->m_ticket)
                return;
            --self->m_pendingLoads;
            self->populateFileDetailsArrayController(copy);
        });
    });
}

// The rules are taken once on the main thread, and the background job works on that copy. No
// transformers gives an empty rule list.
void FileDetailsViewController::populateRenamePlanArrayController(const File& file)
{
    const auto transformers = m_transformers();
    const QList<Transformer> rules = transformers ? transformers->list() : QList<Transformer> {};
    const quint64 ticket = m_ticket;
    ++m_pendingLoads;
    QPointer<FileDetailsViewController> self(this);
    TaskHandle::detached([self, ticket, file, rules](std::stop_token) {
        QList<RenamePlanItem> rows = TransformationUtil::getRenamingPlanFor(file, rules);
        MainThread::post([self, ticket, rows = std::move(rows)] {
            // A destroyed panel, or a newer ticket, drops the rows unseen and leaves
            // m_pendingLoads alone.
            if (!self || ticket != self->m_ticket)
                return;
            --self->m_pendingLoads;
            self->setRenamePlan(rows);
        });
    });
}

// An equal plan skips the rebuild when the row count still matches. Rules that do not act on the
// file are struck through and get a tooltip saying so.
void FileDetailsViewController::setRenamePlan(QList<RenamePlanItem> rows)
{
    if (rows == m_renamePlan && m_renamePlanModel->rowCount() == rows.size())
        return;
    m_renamePlan = std::move(rows);
    m_renamePlanModel->removeRows(0, m_renamePlanModel->rowCount());
    for (const RenamePlanItem& row : std::as_const(m_renamePlan)) {
        auto* label = new QStandardItem(row.label);
        if (!row.actsOnFile) {
            QFont font = m_renamePlanTableView->font();
            font.setStrikeOut(true);
            label->setFont(font);
            label->setToolTip(QStringLiteral("This rule does not act on the file"));
        }
        auto* fullPath = new QStandardItem(row.fullPath);
        fullPath->setToolTip(row.fullPath);
        m_renamePlanModel->appendRow({ label, fullPath });
    }
}

// Precedence is pending, then errors, then warnings, then "Ok". When there are errors, the
// warnings are not listed. The sets are sorted so the lines keep one order between reloads.
QList<FileDetailsViewController::MessageLine> FileDetailsViewController::transformationMessages(const File& file)
{
    if (file.transformed.isDirty || file.transformed.lateUpdateRequired)
        return { { MessageIcon::pending, QStringLiteral("Pending Validation") } };
    const auto lines = [](const QSet<QString>& messages, MessageIcon icon) {
        QStringList sorted(messages.cbegin(), messages.cend());
        sorted.sort();
        QList<MessageLine> result;
        for (const QString& message : std::as_const(sorted))
            result << MessageLine { icon, message };
        return result;
    };
    if (!file.validation.errors.isEmpty())
        return lines(file.validation.errors, MessageIcon::error);
    if (!file.validation.warnings.isEmpty())
        return lines(file.validation.warnings, MessageIcon::warning);
    return { { MessageIcon::ok, QStringLiteral("Ok") } };
}

void FileDetailsViewController::populateTransformationErrors(const File& file)
{
    setMessages(transformationMessages(file));
}

// Each line becomes one block holding an icon image and its text. The pixmap is registered as a
// document resource under "icon:" plus the kind's number, so kinds repeated in one list reuse one
// name. The image is drawn at the device pixel ratio and placed at 16 by 16 logical pixels.
void FileDetailsViewController::setMessages(const QList<MessageLine>& lines)
{
    QTextDocument* document = m_transformationErrors->document();
    document->clear();
    QTextCursor cursor(document);
    bool first = true;
    for (const MessageLine& line : lines) {
        if (!first)
            cursor.insertBlock();
        first = false;
        const QUrl name(QStringLiteral("icon:%1").arg(static_cast<int>(line.icon)));
        const qreal scale = devicePixelRatioF();
        QPixmap pixmap = messageIcon(line.icon).pixmap(QSize(ICON_SIZE, ICON_SIZE), scale);
        document->addResource(QTextDocument::ImageResource, name, pixmap);
        QTextImageFormat image;
        image.setName(name.toString());
        image.setWidth(ICON_SIZE);
        image.setHeight(ICON_SIZE);
        image.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        cursor.insertImage(image);
        // A fresh format keeps the text from inheriting the image's format.
        cursor.insertText(QLatin1Char(' ') + line.text, QTextCharFormat());
    }
}

// Model rows are built in the order of m_fileDetails, so the current row indexes it directly. A
// row past the list, or a row without an id, inserts nothing.
void FileDetailsViewController::selectedToken()
{
    const QModelIndex current = m_tableView->currentIndex();
    if (!current.isValid() || current.row() >= m_fileDetails.size())
        return;
    const QString id = m_fileDetails.at(current.row()).id;
    if (!id.isEmpty())
        AppNotification::InsertToken::post(id);
}

void FileDetailsViewController::renamePlanDisclosureAction()
{
    const bool shown = m_renamePlanDisclosure->isChecked();
    m_renamePlanDisclosure->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    m_renamePlanDisclosure->setAccessibleName(shown ? QStringLiteral("Hide rename plan") : QStringLiteral("Show rename plan"));
    m_renamePlanTableView->setVisible(shown);
}

// Only posts the request; the panel does not hide itself here.
void FileDetailsViewController::closeButtonAction()
{
    AppNotification::post(NotificationName::hideFileInspector);
}
