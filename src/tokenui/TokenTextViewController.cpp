// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokenui/TokenTextViewController.h"

#include "core/AppNotification+Typed.h"
#include "core/UserInputBlockObserver.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "tokens/TokenDetailsList.h"
#include "tokens/TokenItem.h"
#include "tokenui/TokenTextAttachmentImageFactory.h"
#include "uikit/AccessibleWindow.h"
#include "uikit/KeyUtils.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Column indices: the chip goes in the first column and its description in the second, and every
// lookup of a row's item or section width goes through these two.
enum Column { attributeColumn = 0, descriptionColumn = 1 };

// The categories in tab order: the identifier of the table and its category,
// titled as the token panel names it.
const QList<std::pair<QString, TokenCategory>>& categories()
{
    // Built once, on the first call. Its order is the tab order, and each identifier must be one
    // that TokenTableView::getData tests for, or that tab shows an empty table.
    static const QList<std::pair<QString, TokenCategory>> list = {
        { QStringLiteral("file"), TokenCategory::file },
        { QStringLiteral("exif"), TokenCategory::exif },
        { QStringLiteral("gps"), TokenCategory::gps },
        { QStringLiteral("id3"), TokenCategory::id3 },
        { QStringLiteral("flac"), TokenCategory::flac },
        { QStringLiteral("av"), TokenCategory::av },
    };
    return list;
}

// Used both to draw the descriptions and to measure them in heightOfRow, so rows fit their text
// only while both use this same font.
QFont descriptionFont()
{
    return QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
}

} // namespace

TokenTableView::TokenTableView(const QString& identifier, QWidget* parent)
    : QTableWidget(parent)
{
    // The identifier is kept as the object name because getData reads it back from there, so it
    // has to be set before getData runs below.
    setObjectName(identifier);
    setAccessibleName(QStringLiteral("Tokens"));
    setAccessibleDescription(QStringLiteral("Enter or a double click inserts the token into the rule"));
    setColumnCount(2);
    setHorizontalHeaderLabels({ QStringLiteral("Token"), QStringLiteral("Description") });
    // The chip column takes whatever width is left, while the description column keeps the fixed
    // width that heightOfRow wraps its text against.
    horizontalHeader()->setSectionResizeMode(attributeColumn, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(descriptionColumn, QHeaderView::Fixed);
    horizontalHeader()->resizeSection(descriptionColumn, descriptionColumnWidth);
    verticalHeader()->hide();
    setShowGrid(false);
    setWordWrap(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab switches categories in the pane, not cells.
    setTabKeyNavigation(false);
    // The height set here becomes the cap for a row's height, so it must be recorded before the
    // loop calls heightOfRow.
    resize(360, 320);
    m_descriptionColumnMaxHeight = height();

    m_data = getData();
    setRowCount(int(m_data.size()));
    // Chips are rendered at the screen's pixel ratio and their widths divided back by it, e.g. a
    // 180-pixel image at ratio 2 counts as 90 logical pixels.
    const qreal ratio = devicePixelRatioF();
    int widestChip = 0;
    for (int row = 0; row < m_data.size(); ++row) {
        const TokenDetails& details = *m_data.at(row);
        auto* token = new QTableWidgetItem;
        token->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        QImage chip = TokenTextAttachmentImageFactory::createImage(details.tokenItem().displayValue(), TokenDrawStyle::normal, ratio);
        chip.setDevicePixelRatio(ratio);
        token->setData(Qt::DecorationRole, QPixmap::fromImage(chip));
        // The decoration is only an image, so the token id gives screen readers and the tool tip
        // its text.
        token->setData(Qt::AccessibleTextRole, details.tokenId());
        token->setToolTip(details.tokenId());
        widestChip = std::max(widestChip, int(std::ceil(chip.width() / ratio)));
        setItem(row, attributeColumn, token);
        auto* description = new QTableWidgetItem(details.tokenDescription().trimmed());
        description->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        description->setFont(descriptionFont());
        setItem(row, descriptionColumn, description);
        setRowHeight(row, heightOfRow(row));
    }
    // The icon size is as wide as the widest chip, so Qt never scales a chip down to fit a smaller
    // decoration; the height is that of a chip made for an empty string.
    setIconSize(QSize(widestChip, int(std::ceil(TokenTextAttachmentImageFactory::imageSize(QString()).height()))));
    scrollToTop();
}

// Maps the identifier kept in objectName to its list in the shared catalog; an unknown identifier
// gives no rows.
QList<TokenDetailsRef> TokenTableView::getData() const
{
    const TokenDetailsList& catalog = TokenDetailsList::shared();
    const QString identifier = objectName();
    if (identifier == QLatin1String("file"))
        return catalog.basicTokenDetails;
    if (identifier == QLatin1String("exif"))
        return catalog.exifTokenDetails;
    if (identifier == QLatin1String("gps"))
        return catalog.gpsTokenDetails;
    if (identifier == QLatin1String("id3"))
        return catalog.id3TokenDetails;
    if (identifier == QLatin1String("flac"))
        return catalog.flacTokenDetails;
    if (identifier == QLatin1String("av"))
        return catalog.avTokenDetails;
    return {};
}

// Drops everything before the first dot but keeps the dot, e.g. "file.name" gives ".name", so
// typing "n" finds nothing and ".n" does; an id with no dot is compared whole.
QString TokenTableView::typeSelectString(const QString& tokenId)
{
    const qsizetype dot = tokenId.indexOf(QLatin1Char('.'));
    return dot < 0 ? tokenId : tokenId.mid(dot);
}

// Out-of-range rows are 0 high. Otherwise the description is word-wrapped into the column width,
// cut to the cap height and padded, e.g. a measured height of 40 with a cap height of 8 gives
// ceil(40 + 12) = 52.
int TokenTableView::heightOfRow(int row) const
{
    if (row < 0 || row >= m_data.size())
        return 0;
    const QFontMetricsF metrics(descriptionFont());
    const QRectF bounds(0, 0, descriptionColumnWidth, m_descriptionColumnMaxHeight);
    const QRectF measured = metrics.boundingRect(bounds, Qt::TextWordWrap, m_data.at(row)->tokenDescription().trimmed());
    const qreal height = std::min(measured.height(), bounds.height());
    return int(std::ceil(height + 1.5 * metrics.capHeight()));
}

std::optional<TokenString> TokenTableView::selectedTokenString() const
{
    // Rows count only when every column in them is selected, which row selection gives; with
    // single selection, only the first row found matters.
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList {};
    if (rows.isEmpty())
        return std::nullopt;
    const int row = rows.first().row();
    if (row < 0 || row >= m_data.size())
        return std::nullopt;
    return TokenString(TokenItem::attribute(m_data.at(row)->tokenId()));
}

void TokenTableView::keyboardSearch(const QString& search)
{
    if (m_data.isEmpty() || search.isEmpty())
        return;
    // Keys typed within the platform's type-select interval extend the earlier text; after a pause
    // the search starts over from this key.
    const bool continues = m_typing.isValid() && m_typing.elapsed() < QApplication::keyboardInputInterval();
    m_typedText = continues ? m_typedText + search : search;
    m_typing.start();
    // A longer text may still match the current row; a new one looks further on.
    const int current = std::max(currentRow(), 0);
    const int first = continues ? current : current + 1;
    for (int i = 0; i < m_data.size(); ++i) {
        // The search wraps around the list, e.g. with 5 rows, new text and current row 4, rows 0
        // to 4 are tried in that order. When nothing matches, the selection stays but the typed
        // text is kept.
        const int row = int((first + i) % m_data.size());
        if (typeSelectString(m_data.at(row)->tokenId()).startsWith(m_typedText, Qt::CaseInsensitive)) {
            selectRow(row);
            scrollToItem(item(row, attributeColumn));
            return;
        }
    }
}

void TokenTableView::focusInEvent(QFocusEvent* event)
{
    QTableWidget::focusInEvent(event);
    // Selects the current row, or the first one when there is none, so the keyboard always has a
    // token to choose.
    if (rowCount() > 0 && selectedItems().isEmpty())
        selectRow(std::max(currentRow(), 0));
}

bool TokenTableView::isChooseKey(const QKeyEvent& event)
{
    // Alt is not masked out, so Alt+Return still counts as the choose key.
    const bool plainReturn = event.key() == Qt::Key_Return
        && !(event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier));
    return KeyUtils::isKeyDown(event, KeyCode::enter) || plainReturn;
}

void TokenTableView::keyPressEvent(QKeyEvent* event)
{
    if (isChooseKey(*event)) {
        // The table itself is posted as the notification's object, because the controller's
        // selectAttribute(Notification) reads the token from it. The key is not passed on, so it
        // neither moves nor clears the selection.
        AppNotification::SelectAttribute::post(this);
        return;
    }
    QTableWidget::keyPressEvent(event);
}

TokenTextViewController::TokenTextViewController(QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_tabView(new QTabWidget(this))
    , m_closeButton(new QPushButton(QStringLiteral("Close"), this))
{
    AccessibleWindow::install();
    setWindowTitle(QStringLiteral("Tokens"));
    setAccessibleName(QStringLiteral("Token chooser"));
    m_tabView->setAccessibleName(QStringLiteral("Token categories"));
    for (const auto& [identifier, category] : categories()) {
        const QString title = TokenCategories::rawValue(category);
        auto* table = new TokenTableView(identifier, m_tabView);
        table->setAccessibleName(title + QStringLiteral(" tokens"));
        // The controller filters each table's events, so it sees every key before the table does;
        // eventFilter relies on this for the hand-over and for Tab and Escape.
        table->installEventFilter(this);
        // A double click has already selected its row, so the handler reads the token from the
        // selection.
        connect(table, &QTableWidget::cellDoubleClicked, this, [this, table] { tableViewDoubleClickAction(table); });
        m_tabView->addTab(table, title);
    }
    // The keyboard stays in the lists: a category shown takes the focus from the one left.
    m_tabView->setFocusPolicy(Qt::NoFocus);
    m_tabView->tabBar()->setFocusPolicy(Qt::NoFocus);
    connect(m_tabView, &QTabWidget::currentChanged, this, [this] {
        // Focus moves into the new table only when it was in this window or nowhere, so a tab
        // change never takes the focus from another window.
        if (isAncestorOf(QApplication::focusWidget()) || !QApplication::focusWidget())
            focusCurrentTable();
    });
    m_closeButton->setAccessibleName(QStringLiteral("Close"));
    m_closeButton->setToolTip(QStringLiteral("Close the token chooser (Escape)"));
    connect(m_closeButton, &QPushButton::clicked, this, &TokenTextViewController::closeButtonAction);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabView, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);
    layout->addLayout(buttons);
    resize(420, 420);
    initObservers();
}

TokenTableView* TokenTextViewController::tableView(int tab) const
{
    // Null for an index with no tab, or when the tab's widget is not a token table.
    return qobject_cast<TokenTableView*>(m_tabView->widget(tab));
}

void TokenTextViewController::initObservers()
{
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, NotificationName::showTokenTextView, [this](const Notification&) { showTokenTextView(); });
    center.addObserver(this, NotificationName::hideTokenTextView, [this](const Notification&) { hideTokenTextView(); });
    center.addObserver(this, NotificationName::dismissTokenTextPane, [this](const Notification&) { dismissNotification(); });
    center.addObserver(this, NotificationName::selectAttribute, [this](const Notification& n) { selectAttribute(n); });
    // The observer is parented to this window, so its callback lives no longer than the window
    // does.
    new UserInputBlockObserver([this](bool blocked) { inputBlockedChanged(blocked); }, this);
}

void TokenTextViewController::inputBlockedChanged(bool blocked)
{
    if (blocked) {
        // Keys typed here stay here: handed over, they would reach Abort.
        endHandOver();
        // The window's own focus, whether or not it is the active window.
        m_tableHadFocus = m_tabView->isAncestorOf(focusWidget());
        // Disabling the tab widget takes the focus out of the tables, which is why it was noted
        // beforehand.
        m_tabView->setEnabled(false);
        return;
    }
    m_tabView->setEnabled(true);
    // The exchange clears the flag, so a second unblock does not pull the focus back in again.
    if (std::exchange(m_tableHadFocus, false) && !m_tabView->isAncestorOf(focusWidget()))
        focusCurrentTable();
}

void TokenTextViewController::showTokenTextView()
{
    endHandOver();
    // Read before show(), which makes the window visible; only a first opening places it, so a
    // window already shown keeps where the user put it.
    const bool opening = !isVisible();
    show();
    // Placed once shown, when the frame it has to fit on screen is known.
    if (opening)
        placeByTargetTextField();
    raise();
    activateWindow();
    focusCurrentTable();
}

void TokenTextViewController::focusCurrentTable()
{
    if (QWidget* table = m_tabView->currentWidget())
        table->setFocus(Qt::OtherFocusReason);
}

void TokenTextViewController::placeByTargetTextField()
{
    // Cleared first, so when placement gives up, hideEvent finds no position to compare with and
    // stores no offset.
    m_placedAt.reset();
    QWidget* field = m_targetTextField;
    if (!field || !field->isVisible())
        return;
    constexpr int gap = 4;
    const QPoint anchor = field->mapToGlobal(QPoint(0, 0));
    const QSize size = frameGeometry().size();
    const QRect screen = field->screen()->availableGeometry();
    QPoint position(anchor.x(), anchor.y() + field->height() + gap);
    const QJsonObject stored = DefaultsStore::standard().value(OFFSET_KEY).toObject();
    // A stored offset is used only when both coordinates are numbers; otherwise the window goes
    // below the field and flips above it when its bottom would leave the screen, since QRect's
    // bottom is inclusive.
    if (stored.value(QStringLiteral("x")).isDouble() && stored.value(QStringLiteral("y")).isDouble())
        position = anchor + QPoint(stored.value(QStringLiteral("x")).toInt(), stored.value(QStringLiteral("y")).toInt());
    else if (position.y() + size.height() > screen.bottom() + 1)
        position.setY(anchor.y() - gap - size.height());
    // Whole on screen, or at least its top-left corner when it is larger.
    position.setX(std::max(std::min(position.x(), screen.right() + 1 - size.width()), screen.left()));
    // The minimum is taken before the maximum, so the left or top edge wins on a window larger
    // than the screen, e.g. a screen 1920 wide, a window 400 wide and x = 1700 give min(1700,
    // 1520) = 1520.
    position.setY(std::max(std::min(position.y(), screen.bottom() + 1 - size.height()), screen.top()));
    move(position);
    m_placedAt = position;
}

void TokenTextViewController::hideEvent(QHideEvent* event)
{
    endHandOver();
    // Remember a place the user chose, not one this window worked out.
    if (!event->spontaneous() && m_placedAt && pos() != *m_placedAt && m_targetTextField && m_targetTextField->isVisible()) {
        const QPoint offset = pos() - m_targetTextField->mapToGlobal(QPoint(0, 0));
        DefaultsStore::standard().setValue(OFFSET_KEY, QJsonObject { { QStringLiteral("x"), offset.x() }, { QStringLiteral("y"), offset.y() } });
    }
    QWidget::hideEvent(event);
}

void TokenTextViewController::hideTokenTextView()
{
    hide();
}

void TokenTextViewController::closeButtonAction()
{
    close();
}

void TokenTextViewController::dismissNotification()
{
    // Posts the save for the transform before the window closes.
    AppNotification::post(NotificationName::transformButtonSave, {}, std::nullopt, QStringLiteral("dismissNotification()"));
    close();
}

void TokenTextViewController::tableViewDoubleClickAction(TokenTableView* tableView)
{
    // Does nothing without a table or without a selected row.
    if (auto tokenString = tableView ? tableView->selectedTokenString() : std::nullopt)
        selectAttribute(*tokenString);
}

void TokenTextViewController::selectAttribute(const Notification& notification)
{
    // Only a notification whose object is a token table with a selected row inserts anything.
    auto* tableView = qobject_cast<TokenTableView*>(notification.object.value<QObject*>());
    if (auto tokenString = tableView ? tableView->selectedTokenString() : std::nullopt)
        selectAttribute(*tokenString);
}

void TokenTextViewController::selectAttribute(const TokenString& tokenString)
{
    // The same road as the token panel: the rule editor appends the chip to
    // the shown rule's field and saves the rule.
    for (const TokenItem& item : tokenString.items())
        AppNotification::InsertToken::post(item.value);
    // After the insertions, which wait their turn on the event loop.
    if (m_handOver == HandOver::choosing)
        QMetaObject::invokeMethod(this, &TokenTextViewController::handOverToTarget, Qt::QueuedConnection);
}

QWidget* TokenTextViewController::handOverTarget() const
{
    QWidget* window = m_targetTextField ? m_targetTextField->window() : nullptr;
    // The focused widget in the target field's window; null when there is no field, or when the
    // field sits in this window itself.
    return window && window != this ? window->focusWidget() : nullptr;
}

void TokenTextViewController::handOverToTarget()
{
    // The state may have been reset since this call was queued (by a hide, an input block or a
    // deactivation), and then nothing is handed over.
    if (m_handOver != HandOver::choosing)
        return;
    QWidget* target = handOverTarget();
    if (!target) {
        endHandOver();
        return;
    }
    // The state changes before the window is activated, so keys that still arrive here go on to
    // the field rather than into the queue.
    m_handOver = HandOver::handedOver;
    target->window()->activateWindow();
    // Waiting keys are replayed in the order they were typed. The target is looked up again for
    // each key, since an earlier key may have moved the focus.
    for (const std::unique_ptr<QKeyEvent>& key : std::exchange(m_keysWaiting, {}))
        if (QWidget* now = handOverTarget())
            QApplication::sendEvent(now, key.get());
}

void TokenTextViewController::endHandOver()
{
    // Dropping the waiting keys throws away anything typed during a hand-over that did not finish.
    m_handOver = HandOver::none;
    m_keysWaiting.clear();
}

void TokenTextViewController::changeEvent(QEvent* event)
{
    // Once the field's window has the keyboard, this window's keys are its own again.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && m_handOver == HandOver::handedOver)
        endHandOver();
    QWidget::changeEvent(event);
}

void TokenTextViewController::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers held = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier);
    if (event->key() == Qt::Key_Backtab || (event->key() == Qt::Key_Tab && held == Qt::ShiftModifier)) {
        // Tab and Backtab stop at the first and last tabs and do not wrap, e.g. with six tabs, Tab
        // on the last one stays there.
        m_tabView->setCurrentIndex(std::max(m_tabView->currentIndex() - 1, 0));
    } else if (event->key() == Qt::Key_Tab && held == Qt::NoModifier) {
        m_tabView->setCurrentIndex(std::min(m_tabView->currentIndex() + 1, m_tabView->count() - 1));
    } else if (event->key() == Qt::Key_Escape) {
        closeButtonAction();
    }
    // Every other key stops here.
    event->accept();
}

bool TokenTextViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_handOver != HandOver::none) {
        // During a hand-over, every key on a table is swallowed. While choosing, a copy is queued,
        // because the original event does not outlive its delivery. Once handed over, the key is
        // sent straight on to the field.
        auto* key = static_cast<QKeyEvent*>(event);
        if (m_handOver == HandOver::choosing)
            m_keysWaiting.emplace_back(static_cast<QKeyEvent*>(key->clone()));
        else if (QWidget* target = handOverTarget())
            QApplication::sendEvent(target, key);
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* table = qobject_cast<TokenTableView*>(watched);
        // The state is set before the table handles this key, which leads to selectAttribute, and
        // that method checks for choosing. The key itself still reaches the table, because the
        // check above ran first.
        if (table && TokenTableView::isChooseKey(*static_cast<QKeyEvent*>(event)) && table->selectedTokenString())
            m_handOver = HandOver::choosing;
    }
    // Tab and Escape reach the pane before the table moves the focus with them.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape) {
            // Handled by the controller and swallowed, so the table's own Tab handling never moves
            // the focus out of it.
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
