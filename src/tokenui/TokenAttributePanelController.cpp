// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokenui/TokenAttributePanelController.h"

#include "uikit/TextFieldUndoFilter.h"

#include "core/AppNotification+Typed.h"
#include "tokens/TokenDetailsList.h"
#include "tokens/TokenItem.h"
#include "tokens/TokenString.h"
#include "tokenui/TokenString+Pasteboard.h"
#include "tokenui/TokenTextAttachmentImageFactory.h"
#include "uikit/TextFieldUndoFilter.h"
#include "uikit/ViewUtil.h"

#include <QAbstractTextDocumentLayout>
#include <QButtonGroup>
#include <QCursor>
#include <QDrag>
#include <QPixmap>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The segments: every category but the builder tokens, which have none.
QList<TokenCategory> segmentCategories()
{
    // Segment button ids are indexes into this list. The constructor and selectedCategories both
    // depend on it having the same order on every call.
    QList<TokenCategory> categories = TokenCategories::allCases();
    categories.removeAll(TokenCategory::regex);
    return categories;
}

// Turns the Markdown description into plain text for a row's accessible text and tooltip; the
// delegate draws the formatted version.
QString plainDescription(const TokenDetails& details)
{
    QTextDocument document;
    document.setMarkdown(details.tokenDescription().trimmed());
    return document.toPlainText();
}

// The height of a chip with an empty label. Every token row reserves this height for its chip
// line, whatever the label.
int chipHeight()
{
    return int(std::ceil(TokenTextAttachmentImageFactory::imageSize(QString()).height()));
}

// Section header rows carry no token id. This is how paint, sizeHint and the list tell headers,
// drawn by the default delegate, from token rows.
bool isTokenRow(const QModelIndex& index)
{
    return !index.data(TokenAttributeTableView::TOKEN_ID_ROLE).toString().isEmpty();
}

} // namespace

TokenDetailsView::TokenDetailsView(QAbstractItemView* view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

// A zero margin makes the text start exactly at the inset. MarkdownNoHTML keeps HTML in a
// description from being rendered. sizeHint and paint both lay out through this so the measured
// height matches what is drawn.
void TokenDetailsView::layOutDescription(QTextDocument& document, const QString& markdown, const QFont& font, qreal width)
{
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setMarkdown(markdown.trimmed(), QTextDocument::MarkdownNoHTML);
    document.setTextWidth(width);
}

// When the chip does not fit, the label text is elided to the width left after the chip's paddings
// and margins. With 100 px available and a frame of 20, the text gets 80 px. A negative result is
// clamped to 0.
QString TokenDetailsView::chipLabel(const QString& label, qreal availableWidth)
{
    namespace Chip = TokenTextAttachmentImageFactory;
    if (Chip::imageSize(label).width() <= availableWidth)
        return label;
    const qreal frame = Chip::paddingLeft + Chip::paddingRight + Chip::marginLeft + Chip::marginRight;
    return QFontMetricsF(Chip::font()).elidedText(label, Qt::ElideRight, std::max<qreal>(availableWidth - frame, 0));
}

// A list view insets each item by its spacing on both sides, so twice the spacing is taken off the
// viewport width.
qreal TokenDetailsView::rowWidth() const
{
    const auto* list = qobject_cast<const QListView*>(m_view);
    return m_view->viewport()->width() - 2 * (list ? list->spacing() : 0);
}

// The category badge is right-aligned inside the inset and centred on the chip line. With 40 px of
// text, it is 56 wide. In a row whose right() is 299, it starts at 299-8-56+1 = 236 and ends at
// 291, 8 px in.
QRect TokenDetailsView::categoryRect(const QRect& row, const QModelIndex& index, const QFont& font) const
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(index.data(TokenAttributeTableView::CATEGORY_ROLE).toString()) + 2 * inset;
    const int height = metrics.height() + 4;
    return QRect(row.right() - inset - width + 1, row.top() + inset + (chipHeight() - height) / 2, width, height);
}

// The chip may use the row's width less both insets, the gap and the badge, capped at
// chipMaximumWidth. A 400 px row with a 56 px badge gives 400-16-6-56 = 322, which is capped to
// 320.
qreal TokenDetailsView::chipAvailableWidth(const QRect& row, const QModelIndex& index, const QFont& font) const
{
    const int besideCategory = row.width() - 2 * inset - spacing - categoryRect(row, index, font).width();
    return std::min(chipMaximumWidth, besideCategory);
}

QRect TokenDetailsView::chipRect(const QRect& row, const QModelIndex& index) const
{
    const QString label = chipLabel(index.data(TokenAttributeTableView::CHIP_LABEL_ROLE).toString(),
        chipAvailableWidth(row, index, m_view->font()));
    const QSizeF size = TokenTextAttachmentImageFactory::imageSize(label);
    return QRect(row.left() + inset, row.top() + inset, int(std::ceil(size.width())), int(std::ceil(size.height())));
}

// The height adds the inset, the chip line, the gap, the wrapped description rounded up, the inset
// again, and 1 for the separator that paint draws on the row's last pixel line. The width is the
// whole row, so nothing scrolls sideways.
QSize TokenDetailsView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!isTokenRow(index))
        return QStyledItemDelegate::sizeHint(option, index);
    const qreal width = rowWidth();
    QTextDocument description;
    layOutDescription(description, index.data(TokenAttributeTableView::DESCRIPTION_ROLE).toString(), option.font,
        width - 2 * inset);
    const int height = inset + chipHeight() + spacing + int(std::ceil(description.size().height())) + inset + 1;
    return QSize(int(width), height);
}

// The style draws only the item's background and selection highlight; the text and icon are
// cleared so the default label does not show under the chip.
void TokenDetailsView::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!isTokenRow(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    panel.text.clear();
    panel.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QRect chip = chipRect(row, index);
    // The chip is rendered at the device's pixel ratio so it stays sharp on high-density screens.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QString label = chipLabel(index.data(TokenAttributeTableView::CHIP_LABEL_ROLE).toString(),
        chipAvailableWidth(row, index, option.font));
    painter->drawImage(chip.topLeft(), TokenTextAttachmentImageFactory::createImage(label, TokenDrawStyle::normal, ratio));

    const QRect category = categoryRect(row, index, option.font);
    QColor border = text;
    // The badge border is the text colour at 37.5% opacity. The half-pixel inset puts the 1 px
    // stroke on whole pixels.
    border.setAlphaF(0.375);
    painter->setPen(border);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(category).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter->setPen(text);
    painter->setFont(option.font);
    painter->drawText(category, Qt::AlignCenter, index.data(TokenAttributeTableView::CATEGORY_ROLE).toString());

    QTextDocument description;
    layOutDescription(description, index.data(TokenAttributeTableView::DESCRIPTION_ROLE).toString(), option.font,
        row.width() - 2 * inset);
    // The translation sits inside save and restore, so the separator below is drawn in row
    // coordinates again.
    painter->translate(row.left() + inset, row.top() + inset + chipHeight() + spacing);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = option.palette;
    // Text is overridden with the selected or normal colour so the description follows the row's
    // highlight.
    context.palette.setColor(QPalette::Text, text);
    description.documentLayout()->draw(painter, context);
    painter->restore();

    QColor separator = option.palette.color(QPalette::Text);
    separator.setAlphaF(0.2);
    // The separator is a 1 px line at 20% of the text colour on the row's bottom line, inside the
    // height sizeHint reserved.
    painter->fillRect(QRect(row.left(), row.bottom(), row.width(), 1), separator);
}

// The list is a drag source only. Item sizes are not uniform because every row's height depends on
// its wrapped description. Per-pixel scrolling avoids jumps by whole tall rows.
TokenAttributeTableView::TokenAttributeTableView(QWidget* parent)
    : QListWidget(parent)
{
    setAccessibleName(QStringLiteral("Tokens"));
    setAccessibleDescription(QStringLiteral("Return or a double click inserts the token; a token can be dragged onto a field"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setWordWrap(true);
    setUniformItemSizes(false);
    setSpacing(2);
    // Rows are as wide as the list and wrap their description instead.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new TokenDetailsView(this));
    // Not the view's own activation: it fires on Return with any modifier.
    connect(this, &QListWidget::itemDoubleClicked, this, &TokenAttributeTableView::choose);
}

// Null items and header rows, which have no token id, emit nothing.
void TokenAttributeTableView::choose(QListWidgetItem* item)
{
    const QString tokenId = item ? item->data(TOKEN_ID_ROLE).toString() : QString();
    if (!tokenId.isEmpty())
        emit tokenChosen(tokenId);
}

// Alt is not blocked, so Alt+Return inserts as plain Return does.
bool TokenAttributeTableView::isInsertKey(const QKeyEvent& event)
{
    // The keypad's Enter is left to the list.
    const Qt::KeyboardModifiers blocked = Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier | Qt::KeypadModifier;
    return event.key() == Qt::Key_Return && !(event.modifiers() & blocked);
}

// The current item counts only while it is selected. Otherwise the first row with ItemIsSelectable
// is taken, which skips headers. With no token rows it returns false, so the caller can let the
// key through.
bool TokenAttributeTableView::chooseSelectedOrFirst()
{
    QListWidgetItem* chosen = currentItem() && currentItem()->isSelected() ? currentItem() : nullptr;
    for (int row = 0; !chosen && row < count(); ++row)
        if (item(row)->flags() & Qt::ItemIsSelectable)
            chosen = item(row);
    if (!chosen)
        return false;
    choose(chosen);
    return true;
}

// The insert key is always consumed here, even with nothing selected, so the list's own Return
// handling never runs.
void TokenAttributeTableView::keyPressEvent(QKeyEvent* event)
{
    if (isInsertKey(*event)) {
        if (QListWidgetItem* item = currentItem(); item && item->isSelected())
            choose(item);
        return;
    }
    QListWidget::keyPressEvent(event);
}

// Gaining focus with nothing selected makes the first token row current, so Return has a target.
// Since focusOutEvent clears the selection, this happens on each return of the focus.
void TokenAttributeTableView::focusInEvent(QFocusEvent* event)
{
    QListWidget::focusInEvent(event);
    if (selectedItems().isEmpty()) {
        for (int row = 0; row < count(); ++row) {
            if (item(row)->flags() & Qt::ItemIsSelectable) {
                setCurrentRow(row);
                break;
            }
        }
    }
}

// The width is compared before the base call. doItemsLayout asks every row for its sizeHint again.
void TokenAttributeTableView::resizeEvent(QResizeEvent* event)
{
    const bool widthChanged = event->size().width() != event->oldSize().width();
    QListWidget::resizeEvent(event);
    // Row heights follow the width their descriptions wrap to.
    if (widthChanged)
        doItemsLayout();
}

// A popup such as a context menu takes the focus with PopupFocusReason; the selection is kept then
// so it is still there afterwards.
void TokenAttributeTableView::focusOutEvent(QFocusEvent* event)
{
    if (event->reason() != Qt::PopupFocusReason)
        clearSelection();
    QListWidget::focusOutEvent(event);
}

// A catalog entry goes out as a token and as nothing else: a plain-text field
// it is dropped on takes no label for the token.
QStringList TokenAttributeTableView::mimeTypes() const
{
    return { TokenStringPasteboard::tokenStringType };
}

// Only the first item is used, as the list allows a single selection. A header row, or a failed
// property list, gives null, and startDrag then cancels the drag.
QMimeData* TokenAttributeTableView::mimeData(const QList<QListWidgetItem*>& items) const
{
    if (items.isEmpty() || items.first()->data(TOKEN_ID_ROLE).toString().isEmpty())
        return nullptr;
    const TokenString token(TokenItem::attribute(items.first()->data(TOKEN_ID_ROLE).toString()));
    const auto data = TokenStringPasteboard::propertyList(token, TokenStringPasteboard::tokenStringType);
    if (!data)
        return nullptr;
    auto* mimeData = new QMimeData;
    mimeData->setData(TokenStringPasteboard::tokenStringType, *data);
    return mimeData;
}

// The placeholder and the list are both laid out, and updateList shows only one of them. The final
// search fills the list before the panel is first shown.
TokenAttributePanelController::TokenAttributePanelController(QWidget* parent)
    : QWidget(parent)
    , m_searchBox(new QLineEdit(this))
    , m_buttonBar(new QButtonGroup(this))
    , m_tableView(new TokenAttributeTableView(this))
    , m_placeholder(new QLabel(QStringLiteral("No results"), this))
{
    setAccessibleName(QStringLiteral("Attributes"));
    setMinimumWidth(300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 8);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Attributes"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    title->setFont(titleFont);
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    close->setAccessibleName(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close the token panel (Escape)"));
    connect(close, &QToolButton::clicked, this, &TokenAttributePanelController::closePanel);
    header->addWidget(title, 1);
    header->addWidget(close);
    layout->addLayout(header);

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // The group is not exclusive, so every segment can be off; selectCategory keeps at most one
    // on.
    m_buttonBar->setExclusive(false);
    const QList<TokenCategory> categories = segmentCategories();
    for (int i = 0; i < categories.size(); ++i) {
        auto* button = new QToolButton(this);
        const QString name = TokenCategories::rawValue(categories.at(i));
        button->setText(name);
        button->setCheckable(true);
        button->setAccessibleName(name + QStringLiteral(" tokens"));
        button->setToolTip(QStringLiteral("Show only the %1 tokens; click again to show all").arg(name));
        m_buttonBar->addButton(button, i);
        segments->addWidget(button);
    }
    connect(m_buttonBar, &QButtonGroup::idClicked, this, &TokenAttributePanelController::selectCategory);
    layout->addLayout(segments);

    m_searchBox->setPlaceholderText(QStringLiteral("Search"));
    m_searchBox->setClearButtonEnabled(true);
    for (QToolButton* clear : m_searchBox->findChildren<QToolButton*>())
        ViewUtil::describe(clear, QStringLiteral("Clear search"));
    m_searchBox->setAccessibleName(QStringLiteral("Search tokens"));
    TextFieldUndoFilter::keepOwnHistory(m_searchBox);
    m_searchBox->setToolTip(QStringLiteral("Words of a token's name, description or category"));
    // textChanged rather than textEdited, so a clear by the clear button or by code also re-runs
    // the search.
    connect(m_searchBox, &QLineEdit::textChanged, this, &TokenAttributePanelController::search);
    m_searchBox->installEventFilter(this);
    layout->addWidget(m_searchBox);

    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_placeholder);
    layout->addWidget(m_tableView, 1);
    // A chosen token goes out as an app notification, so the panel needs no link to the field that
    // receives it.
    connect(m_tableView, &TokenAttributeTableView::tokenChosen, this, [](const QString& tokenId) {
        AppNotification::InsertToken::post(tokenId);
    });
    search();
}

QList<TokenCategory> TokenAttributePanelController::selectedCategories() const
{
    QList<TokenCategory> selected;
    const QList<TokenCategory> categories = segmentCategories();
    for (int i = 0; i < categories.size(); ++i)
        if (m_buttonBar->button(i)->isChecked())
            selected << categories.at(i);
    return selected;
}

// The text is lowercased and split on spaces. Every word must occur in the id, the description or
// the category name, though each word may match a different one. For "year date", a token whose id
// holds "year" and whose description holds "date" matches. Empty text gives no words, so all_of
// holds for every entry. allTokens are listed before regexTokenDetails.
QList<TokenDetailsRef> TokenAttributePanelController::performQuery(const QString& text, const QList<TokenCategory>& categories)
{
    const TokenDetailsList& catalog = TokenDetailsList::shared();
    const QStringList words = text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<TokenDetailsRef> found;
    for (const QList<TokenDetailsRef>* section : { &catalog.allTokens, &catalog.regexTokenDetails }) {
        for (const TokenDetailsRef& details : *section) {
            if (!categories.isEmpty() && !categories.contains(details->category()))
                continue;
            const QString id = details->tokenId().toLower();
            const QString description = details->tokenDescription().toLower();
            const QString category = TokenCategories::rawValue(details->category()).toLower();
            const bool matches = std::all_of(words.cbegin(), words.cend(), [&](const QString& word) {
                return id.contains(word) || description.contains(word) || category.contains(word);
            });
            if (matches)
                found << details;
        }
    }
    return found;
}

// The filter returns chooseSelectedOrFirst's result, so Return is consumed only when a token was
// inserted. The list drops its selection on losing focus except to a popup, so from the search box
// this mostly picks the first token row.
bool TokenAttributePanelController::eventFilter(QObject* watched, QEvent* event)
{
    // Return in the search inserts the token the list leads with, as Return in the list would.
    if (watched == m_searchBox && event->type() == QEvent::KeyPress
        && TokenAttributeTableView::isInsertKey(*static_cast<QKeyEvent*>(event)))
        return m_tableView->chooseSelectedOrFirst();
    return QWidget::eventFilter(watched, event);
}

void TokenAttributePanelController::search()
{
    updateList(performQuery(m_searchBox->text(), selectedCategories()));
}

// Qt has already toggled the clicked button before idClicked. The code then sets its state from
// m_previousButtonBarSelection instead. Clicking 2 while 2 is chosen turns it off and resets to
// -1; clicking 3 then turns 3 on.
void TokenAttributePanelController::selectCategory(int segment)
{
    // One category at a time; a click on the chosen one shows all again.
    for (QAbstractButton* button : m_buttonBar->buttons())
        if (m_buttonBar->id(button) != segment)
            button->setChecked(false);
    if (m_previousButtonBarSelection == segment) {
        m_buttonBar->button(segment)->setChecked(false);
        m_previousButtonBarSelection = -1;
    } else {
        m_buttonBar->button(segment)->setChecked(true);
        m_previousButtonBarSelection = segment;
    }
    search();
}

// The panel does not hide itself; it posts a notification for whatever shows it.
void TokenAttributePanelController::closePanel()
{
    AppNotification::post(NotificationName::hideTokenAttributePanel, {}, std::nullopt, QStringLiteral("closePanel(_:)"));
}

// Searching again on each show picks up catalog changes made while the panel was hidden. The focus
// is set after the show has finished, and only while the box still exists and has a window.
void TokenAttributePanelController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    search();
    QPointer<QLineEdit> box(m_searchBox);
    QTimer::singleShot(0, this, [box] {
        if (box && box->window())
            box->setFocus(Qt::OtherFocusReason);
    });
}

QStringList TokenAttributePanelController::shownTokenIds() const
{
    QStringList ids;
    for (int row = 0; row < m_tableView->count(); ++row) {
        const QString id = m_tableView->item(row)->data(TokenAttributeTableView::TOKEN_ID_ROLE).toString();
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

// A header row is added whenever the category differs from the previous entry's category, so
// entries grouped by category give one header per category. Headers get only ItemIsEnabled, so
// they cannot be selected or dragged. A token row's text is its id, but the delegate draws the
// chip instead.
void TokenAttributePanelController::updateList(const QList<TokenDetailsRef>& entries)
{
    m_tableView->clear();
    std::optional<TokenCategory> section;
    for (const TokenDetailsRef& details : entries) {
        if (section != details->category()) {
            section = details->category();
            auto* header = new QListWidgetItem(TokenCategories::rawValue(*section), m_tableView);
            QFont bold = header->font();
            bold.setBold(true);
            header->setFont(bold);
            header->setFlags(Qt::ItemIsEnabled);
        }
        const QString description = plainDescription(*details);
        const QString category = TokenCategories::rawValue(details->category());
        const QString label = details->tokenItem().displayValue();
        auto* row = new QListWidgetItem(details->tokenId(), m_tableView);
        row->setData(Qt::AccessibleTextRole, QStringLiteral("%1, %2: %3").arg(label, category, description));
        row->setToolTip(QStringLiteral("%1\n%2").arg(label, description));
        row->setData(TokenAttributeTableView::TOKEN_ID_ROLE, details->tokenId());
        row->setData(TokenAttributeTableView::CHIP_LABEL_ROLE, label);
        row->setData(TokenAttributeTableView::CATEGORY_ROLE, category);
        row->setData(TokenAttributeTableView::DESCRIPTION_ROLE, details->tokenDescription());
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    m_placeholder->setVisible(entries.isEmpty());
    m_tableView->setVisible(!entries.isEmpty());
    m_tableView->scrollToTop();
}

// Only the current item drags, and only while it is selected. The hot spot is the cursor's offset
// from the chip's place in the row, so the dragged chip starts where the row showed it.
void TokenAttributeTableView::startDrag(Qt::DropActions supportedActions)
{
    QListWidgetItem* item = currentItem();
    QMimeData* data = item && item->isSelected() ? mimeData({ item }) : nullptr;
    if (!data)
        return;
    QDrag drag(this);
    drag.setMimeData(data);
    const qreal ratio = devicePixelRatioF();
    QImage chip = TokenTextAttachmentImageFactory::createImage(item->data(CHIP_LABEL_ROLE).toString(), TokenDrawStyle::normal, ratio);
    // Giving the image its pixel ratio makes the pixmap show at its logical size rather than
    // enlarged.
    chip.setDevicePixelRatio(ratio);
    drag.setPixmap(QPixmap::fromImage(chip));
    // The chip lies where the row shows it, a little in from the row's corner.
    const QPoint chipOrigin = visualItemRect(item).topLeft() + QPoint(16, 12);
    drag.setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - chipOrigin);
    execDrag(drag, supportedActions);
}

Qt::DropAction TokenAttributeTableView::execDrag(QDrag& drag, Qt::DropActions supportedActions)
{
    // Copy is the default action, so a drop never removes the token from the catalog.
    return drag.exec(supportedActions, Qt::CopyAction);
}
