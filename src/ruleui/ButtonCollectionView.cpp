// SPDX-License-Identifier: GPL-3.0-or-later
#include "ruleui/ButtonCollectionView.h"

#include "platform/Log.h"
#include "rules/Transformer.h"
#include "ruleui/ButtonCollectionViewItem.h"
#include "ruleui/ButtonViewDataSource.h"
#include "ruleui/ButtonViewDelegate.h"
#include "uikit/ImageUtil.h"
#include "uikit/FocusRing.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QCursor>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {
// The painted rule buttons are buttons to a screen reader, the row a list of them.
QAccessibleInterface* accessibleRuleButton(const QString& className, QObject* object)
{
    // Returning null for any other object leaves the default accessible interface in place.
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("ButtonCollectionViewItem"))
        return new QAccessibleWidget(widget, QAccessible::Button);
    if (className == QLatin1String("ButtonCollectionView"))
        return new QAccessibleWidget(widget, QAccessible::List);
    return nullptr;
}
} // namespace

ButtonCollectionView::ButtonCollectionView(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    // The trailing stretch keeps the buttons packed to the left. New buttons go in before it, and
    // the free area past the last button is what the window move and double-click handling use.
    m_layout->setContentsMargins(4, 0, 4, 0);
    m_layout->setSpacing(4);
    m_layout->addStretch(1);
    setAcceptDrops(true);
    // Reached by Tab, never focused by a click.
    setFocusPolicy(Qt::TabFocus);
    // Its ring goes round the focused button, not the whole bar.
    setProperty(FocusRing::DRAWS_OWN_FOCUS, true);
    // A function-local static is set up once, so the factory is installed once per process however
    // many bars are made.
    static const bool accessibleFactory = [] {
        QAccessible::installFactory(&accessibleRuleButton);
        return true;
    }();
    Q_UNUSED(accessibleFactory);
    setAccessibleName(QStringLiteral("Rename actions"));
    setAccessibleDescription(QStringLiteral("The rename actions in the order they apply; arrow keys choose one."));
}

void ButtonCollectionView::reloadData()
{
    // With no data source, the bar is emptied.
    const int count = m_dataSource ? m_dataSource->numberOfItems() : 0;
    // A reload that keeps the items (the save of an edited rule) lets a
    // running animation go on; one that changes them ends it first.
    if (m_pendingChange || !showsItems(count))
        endItemAnimation();
    // Every button shown while the layout is live would lay out the whole row
    // (and the window around it) again: the row is laid out once, at the end.
    m_layout->setEnabled(false);
    // Surplus buttons are removed from the end, leaving the first ones in place.
    while (m_items.size() > count)
        removeLastItem();
    // The buttons that stay are reused in place, not replaced: the one a
    // screen reader was told has the focus is still there when it asks.
    for (int k = 0; k < count; ++k) {
        ButtonCollectionViewItem* item = this->item(k);
        if (!item) {
            item = new ButtonCollectionViewItem(this);
            // Before the trailing stretch.
            m_layout->insertWidget(m_layout->count() - 1, item);
            m_items << item;
        } else if (itemId(item) != m_dataSource->transformerIdAt(k)) {
            item->prepareForReuse();
            item->setTransformer(std::nullopt);
        }
        m_dataSource->configureItem(item, k);
        // A hidden bar leaves its buttons hidden; they show along with the bar.
        if (isVisible())
            item->show();
    }
    m_layout->setEnabled(true);
    // Laid out now, not on a later turn: a move's animation asks where the buttons stand.
    if (isVisible())
        m_layout->activate();
    // Selected indexes past the new end are dropped: with 5 buttons left, a selection of 3 and 6
    // becomes 3.
    QList<int> kept;
    for (int index : std::as_const(m_selection))
        if (index < count)
            kept << index;
    m_selection = kept;
    updateAccessibleNames();
    // A focus past the end moves to the last button, or to none when the bar is empty.
    if (m_focusIndex && *m_focusIndex >= count)
        setFocusIndex(count > 0 ? std::optional<int>(count - 1) : std::nullopt);
    // This runs the animation animateNextReload prepared, using the picture taken before the data
    // changed.
    startItemAnimation();
}

void ButtonCollectionView::removeLastItem()
{
    // The button is taken out of the list first. Its layout item is deleted apart from the widget,
    // which is deleted last.
    ButtonCollectionViewItem* last = m_items.takeLast();
    // From the end, where the last button stands: a search from the start
    // for every button removed would make a shrinking bar quadratic.
    for (int k = m_layout->count() - 1; k >= 0; --k)
        if (m_layout->itemAt(k)->widget() == last) {
            delete m_layout->takeAt(k);
            break;
        }
    delete last;
}

std::optional<QString> ButtonCollectionView::itemId(const ButtonCollectionViewItem* item)
{
    // A button with no rule has no id, so it never matches a rule's id.
    return item->transformer() ? std::optional<QString>(item->transformer()->id) : std::nullopt;
}

bool ButtonCollectionView::showsItems(int count) const
{
    // The bar shows the data source's items only when the counts match and every position has the
    // same id; a moved rule fails this.
    if (m_items.size() != count)
        return false;
    for (int k = 0; k < count; ++k)
        if (itemId(m_items.at(k)) != m_dataSource->transformerIdAt(k))
            return false;
    return true;
}

void ButtonCollectionView::animateNextReload(const ItemChange& change)
{
    // A move pictures the button at its old index. An insert has nothing to picture yet, so it
    // continues without a button.
    const int pictured = change.kind == ItemChange::Kind::move ? change.from : change.index;
    ButtonCollectionViewItem* item = change.kind == ItemChange::Kind::insert ? nullptr : this->item(pictured);
    // With the button missing, no animation is prepared and the reload simply redraws.
    if (change.kind != ItemChange::Kind::insert && !item)
        return;
    // A button still hidden by a slide would give an empty picture.
    endItemAnimation();
    m_pendingChange = change;
    // Where the button stands now, not where a pending layout left it.
    m_layout->activate();
    // Picture and place are taken now, before the data changes, for startItemAnimation to animate
    // from.
    m_changedPicture = item ? item->grab() : QPixmap();
    m_changedGeometry = item ? item->geometry() : QRect();
}

void ButtonCollectionView::startItemAnimation()
{
    // The change is taken once, so a later reload without a new change animates nothing.
    const std::optional<ItemChange> change = std::exchange(m_pendingChange, std::nullopt);
    if (!change)
        return;
    QPropertyAnimation* animation = nullptr;
    switch (change->kind) {
    case ItemChange::Kind::insert: {
        ButtonCollectionViewItem* added = item(change->index);
        if (!added)
            return;
        // An inserted button grows from zero width to its size hint. At the finish the limit is
        // lifted so later layouts can size it freely.
        animation = new QPropertyAnimation(added, "maximumWidth", added);
        animation->setStartValue(0);
        animation->setEndValue(added->sizeHint().width());
        connect(animation, &QAbstractAnimation::finished, added, [added] { added->setMaximumWidth(QWIDGETSIZE_MAX); });
        break;
    }
    case ItemChange::Kind::remove: {
        // The removed button's picture holds its place and closes up.
        auto* gap = new QLabel(this);
        gap->setObjectName(QStringLiteral("removedRuleButton"));
        gap->setPixmap(m_changedPicture);
        gap->setScaledContents(true);
        gap->setFixedHeight(m_changedGeometry.height());
        gap->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The gap takes the removed button's index, clamped to the buttons that remain.
        m_layout->insertWidget(std::clamp(change->index, 0, int(m_items.size())), gap);
        animation = new QPropertyAnimation(gap, "maximumWidth", gap);
        animation->setStartValue(m_changedGeometry.width());
        animation->setEndValue(0);
        // At the finish the gap is hidden at once and deleted once control returns to the event
        // loop.
        connect(animation, &QAbstractAnimation::finished, gap, &QObject::deleteLater);
        connect(animation, &QAbstractAnimation::finished, gap, &QWidget::hide);
        break;
    }
    case ItemChange::Kind::move: {
        // The button's picture slides from its old place to the new one,
        // where the button shows once it has arrived.
        ButtonCollectionViewItem* moved = item(change->index);
        if (!moved)
            return;
        // The layout is settled so the moved button's geometry is its new place, which is where
        // the slide ends.
        m_layout->activate();
        animation = slideButton(moved, m_changedPicture, m_changedGeometry);
        connect(animation, &QAbstractAnimation::finished, this, &ButtonCollectionView::endSlides);
        break;
    }
    }
    // The picture is released once used, rather than held until the next change.
    m_changedPicture = QPixmap();
    animation->setDuration(ITEM_ANIMATION_MILLISECONDS);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // The animation is kept so a later change can jump it to its end.
    m_itemAnimation = animation;
    animation->start();
}

void ButtonCollectionView::endItemAnimation()
{
    // Jumping to the total duration stops the animation at its end, so its finished handlers run
    // now: gaps go, slides end and width limits are lifted before the next change begins.
    if (m_itemAnimation && m_itemAnimation->state() != QAbstractAnimation::Stopped)
        m_itemAnimation->setCurrentTime(m_itemAnimation->totalDuration());
}

QPropertyAnimation* ButtonCollectionView::slideButton(ButtonCollectionViewItem* button, const QPixmap& picture, const QRect& from)
{
    auto* slide = new QLabel(this);
    slide->setObjectName(QStringLiteral("movedRuleButton"));
    slide->setPixmap(picture);
    slide->setScaledContents(true);
    // The picture lets clicks through to the buttons beneath it.
    slide->setAttribute(Qt::WA_TransparentForMouseEvents);
    slide->setGeometry(from);
    slide->show();
    slide->raise();
    // The real button is made fully transparent rather than hidden, so it keeps its place in the
    // layout while its picture moves.
    auto* hidden = new QGraphicsOpacityEffect(button);
    hidden->setOpacity(0.0);
    button->setGraphicsEffect(hidden);
    // The pair is recorded so endSlides can restore the button and remove the picture.
    m_slides.append({ button, slide });
    auto* animation = new QPropertyAnimation(slide, "geometry", slide);
    animation->setStartValue(from);
    // The end is the button's geometry at the time of the call, so the layout must already hold
    // the button's new place.
    animation->setEndValue(button->geometry());
    animation->setDuration(ITEM_ANIMATION_MILLISECONDS);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    return animation;
}

void ButtonCollectionView::endSlides()
{
    // The list is emptied as it is taken, so a second finished signal finds nothing left to end.
    for (const Slide& slide : std::exchange(m_slides, {})) {
        if (slide.button)
            slide.button->setGraphicsEffect(nullptr);
        if (slide.picture) {
            slide.picture->hide();
            slide.picture->deleteLater();
        }
    }
}

void ButtonCollectionView::updateAccessibleNames()
{
    // One button is left out of the count: with four buttons, the rules read "1 of 3" to "3 of 3".
    const int rules = int(m_items.size()) - 1;
    for (int k = 0; k < m_items.size(); ++k) {
        ButtonCollectionViewItem* each = m_items.at(k);
        if (each->style() == ButtonStyle::add) {
            each->setAccessibleName(QStringLiteral("Add Rename Action"));
            // Only where it says more than the name: why a full list takes no more.
            each->setAccessibleDescription(each->toolTip() == each->accessibleName() ? QString() : each->toolTip());
            continue;
        }
        // A disabled rule labelled "Replace" in second place with sub-label "Dates" reads "Replace
        // 2 of 3, Dates, disabled".
        QString name = QStringLiteral("%1 %2 of %3").arg(each->label()).arg(k + 1).arg(rules);
        if (!each->subLabel().isEmpty())
            name += QStringLiteral(", ") + each->subLabel();
        if (each->transformer() && each->transformer()->disabled)
            name += QStringLiteral(", disabled");
        each->setAccessibleName(name);
        each->setAccessibleDescription(each->toolTip());
    }
}

ButtonCollectionViewItem* ButtonCollectionView::item(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

std::optional<int> ButtonCollectionView::indexAt(const QPoint& position) const
{
    // A point in the spacing between buttons gives none.
    for (int k = 0; k < m_items.size(); ++k)
        if (m_items.at(k)->geometry().contains(position))
            return k;
    return std::nullopt;
}

int ButtonCollectionView::dropIndexAt(const QPoint& position) const
{
    // The first button whose right edge lies right of the point wins, so a point in the spacing
    // before button 2 gives 2. A point past every button gives the count, an append.
    for (int k = 0; k < m_items.size(); ++k)
        if (position.x() < m_items.at(k)->geometry().right())
            return k;
    return int(m_items.size());
}

void ButtonCollectionView::setSelectionIndexes(const QList<int>& indexes)
{
    // The selection is stored as given; indexes are not checked against the buttons.
    m_selection = indexes;
    // Only the buttons whose state changes: each repainted button costs the
    // window's next paint a look at all its siblings.
    for (int k = 0; k < m_items.size(); ++k)
        if (ButtonCollectionViewItem* each = m_items.at(k); each->isSelected() != indexes.contains(k))
            each->setSelected(indexes.contains(k));
    // The keyboard focus follows the selected rule.
    if (!indexes.isEmpty() && m_focusIndex != indexes.first())
        setFocusIndex(indexes.first());
}

void ButtonCollectionView::setFocusIndex(std::optional<int> index)
{
    m_focusIndex = index;
    update();
    // Screen readers are told only while the bar holds the focus; otherwise only the ring is
    // repainted.
    if (hasFocus() && index)
        announceFocusedItemLater();
}

void ButtonCollectionView::announceFocusedItemLater()
{
    // Several calls in one turn queue a single announcement. It reads the focus index as it stands
    // when the timer fires.
    if (std::exchange(m_announcing, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_announcing = false;
        if (!hasFocus() || !m_focusIndex)
            return;
        if (ButtonCollectionViewItem* focused = item(*m_focusIndex)) {
            QAccessibleEvent event(focused, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
    });
}

void ButtonCollectionView::selectItem(int index)
{
    // The delegate both approves and performs the selection; this method sets no selection itself.
    if (!m_selectable || !m_delegate || !m_delegate->shouldSelectItemsAt(this, { index }).contains(index))
        return;
    m_delegate->doSelectButtonAt(index, this);
}

void ButtonCollectionView::moveItem(int from, int to)
{
    // Unlike slideItem, this moves the button in both the list and the layout without any
    // animation.
    if (from < 0 || to < 0 || from >= m_items.size() || to >= m_items.size() || from == to)
        return;
    // A slide under way would end where the buttons no longer stand.
    endItemAnimation();
    ButtonCollectionViewItem* moving = m_items.takeAt(from);
    m_items.insert(to, moving);
    // The layout gets the same index as the list; the stretch stays last because it sits after
    // every button.
    m_layout->removeWidget(moving);
    m_layout->insertWidget(to, moving);
}

void ButtonCollectionView::slideItem(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_items.size() || to >= m_items.size() || from == to)
        return;
    // A hidden bar has nothing to show, so the button is moved without a slide.
    if (!isVisible())
        return moveItem(from, to);
    // Where each button shows now: at its place, or where its picture is
    // while an earlier move still slides it.
    m_layout->activate();
    // Each button's rectangle on screen is taken before the move. A button still sliding is taken
    // at its picture's place, so a quick second move goes on from where it shows.
    QHash<ButtonCollectionViewItem*, QRect> shown;
    for (ButtonCollectionViewItem* each : std::as_const(m_items))
        shown.insert(each, each->geometry());
    for (const Slide& slide : std::as_const(m_slides))
        if (slide.button && slide.picture)
            shown.insert(slide.button, slide.picture->geometry());
    moveItem(from, to);
    m_layout->activate();
    auto* group = new QParallelAnimationGroup(this);
    for (ButtonCollectionViewItem* each : std::as_const(m_items))
        if (const QRect start = shown.value(each, each->geometry()); start != each->geometry())
            group->addAnimation(slideButton(each, each->grab(), start));
    // With nothing moving on screen, no group is kept.
    if (group->animationCount() == 0) {
        delete group;
        return;
    }
    connect(group, &QAbstractAnimation::finished, this, &ButtonCollectionView::endSlides);
    m_itemAnimation = group;
    // DeleteWhenStopped frees the group and its animations once it stops.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

bool ButtonCollectionView::isRightOfAddButton(const QPoint& position) const
{
    // The free area past the last button's right edge; with no buttons there is none.
    return !m_items.isEmpty() && position.x() > m_items.last()->geometry().right();
}

void ButtonCollectionView::mousePressEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    // A left press in the free area moves the window through the platform's own window move, and
    // nothing is selected.
    if (event->button() == Qt::LeftButton && isRightOfAddButton(position)) {
        if (QWindow* handle = window()->windowHandle())
            handle->startSystemMove();
        return;
    }
    m_pressedIndex = indexAt(position);
    m_pressPosition = position;
    // The press is recorded for a click or a drag even when selecting is off; only selection needs
    // the delegate's consent.
    if (!m_pressedIndex || !m_selectable || !m_delegate)
        return;
    // The delegate may change or refuse the pressed index; an empty answer selects nothing.
    const QList<int> accepted = m_delegate->shouldSelectItemsAt(this, { *m_pressedIndex });
    if (accepted.isEmpty())
        return;
    setSelectionIndexes(accepted);
    m_delegate->didSelectItemsAt(this, accepted);
}

void ButtonCollectionView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_pressedIndex || !m_delegate)
        return;
    // A drag begins only once the pointer has moved the platform's drag distance. The press is
    // cleared so one press starts at most one drag.
    if ((event->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    const int index = *m_pressedIndex;
    m_pressedIndex.reset();
    startDrag(index);
}

void ButtonCollectionView::mouseReleaseEvent(QMouseEvent* event)
{
    const auto pressed = m_pressedIndex;
    m_pressedIndex.reset();
    // A release counts as a click only over the button that was pressed; on the add button it asks
    // for a new rule.
    if (!pressed || indexAt(event->position().toPoint()) != pressed)
        return;
    ButtonCollectionViewItem* released = item(*pressed);
    if (released && released->style() == ButtonStyle::add) {
        Log::debug(Log::Category::ui, "⭐️ mouseUp: Add button clicked");
        emit addRequested();
    }
}

void ButtonCollectionView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (isRightOfAddButton(event->position().toPoint())) {
        QWidget* w = window();
        // A double click in the free area switches the window between maximised and normal.
        w->isMaximized() ? w->showNormal() : w->showMaximized();
        return;
    }
    // Elsewhere the second click acts as a press, so quick clicks on buttons still select.
    mousePressEvent(event);
}

void ButtonCollectionView::startDrag(int index)
{
    // The delegate may refuse the drag, and then nothing starts.
    if (!m_delegate->canDragItemsAt(this, { index }))
        return;
    m_delegate->willBeginAt(this, { index });
    auto* drag = new QDrag(this);
    drag->setMimeData(m_delegate->pasteboardWriterForItemAt(index));
    if (ButtonCollectionViewItem* dragged = item(index))
        drag->setPixmap(dragged->grab());
    // The cursor is set for the starting point, then refreshed every 30 ms by the timer below.
    followPointer(drag, QCursor::pos());
    // Outside the window no drag event tells where the pointer is.
    QTimer pointerWatch;
    connect(&pointerWatch, &QTimer::timeout, this, [this, drag = QPointer<QDrag>(drag)] {
        if (drag)
            followPointer(drag, QCursor::pos());
    });
    pointerWatch.start(30);
    QPointer<QWidget> host = window();
    // The window accepts drops for the length of the drag, and its earlier setting is put back
    // afterwards. The filter routes the window's drag events to eventFilter.
    const bool hostTookDrops = host && host->acceptDrops();
    if (host) {
        host->setAcceptDrops(true);
        host->installEventFilter(this);
    }
    // exec returns only once the drop is made or cancelled.
    drag->exec(Qt::MoveAction);
    if (host) {
        host->removeEventFilter(this);
        host->setAcceptDrops(hostTookDrops);
    }
    // The delegate gets the pointer's global position at the end, whatever became of the drop.
    m_delegate->endedAt(this, QCursor::pos());
}

void ButtonCollectionView::followPointer(QDrag* drag, const QPoint& globalPoint) const
{
    // A null picture is the desktop's own "nothing happens here".
    const bool keeps = isWithinKeepMargin(globalPoint);
    // The cursor is replaced only when the state flips, not on every timer tick.
    if (keeps != drag->dragCursor(Qt::IgnoreAction).isNull())
        drag->setDragCursor(keeps ? QPixmap() : removalCursor(), Qt::IgnoreAction);
}

bool ButtonCollectionView::isWithinKeepMargin(const QPoint& globalPoint) const
{
    // keepMargin widens the bar on every side. With a margin of 20, a point 15 pixels above the
    // bar still keeps the rule.
    const QRect grown = rect().adjusted(-keepMargin, -keepMargin, keepMargin, keepMargin);
    return QRect(mapToGlobal(grown.topLeft()), grown.size()).contains(globalPoint);
}

QPixmap ButtonCollectionView::removalCursor()
{
    // A struck-through circle: read as "gone" without colour, in either palette.
    QPixmap pixmap = ImageUtil::transparentCanvas(QSize(24, 24));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 5));
    painter.drawEllipse(QRectF(4, 4, 16, 16));
    painter.drawLine(QPointF(7, 17), QPointF(17, 7));
    painter.setPen(QPen(Qt::black, 2.5));
    painter.drawEllipse(QRectF(4, 4, 16, 16));
    painter.drawLine(QPointF(7, 17), QPointF(17, 7));
    return pixmap;
}

bool ButtonCollectionView::eventFilter(QObject* watched, QEvent* event)
{
    // Events for any other watched object pass through untouched.
    if (watched != window())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!drag->mimeData()->hasFormat(Transformer::pasteboardType))
            break;
        const QPoint global = window()->mapToGlobal(drag->position().toPoint());
        // Inside the margin the window accepts the move; outside it refuses, which shows the
        // removal cursor followPointer set.
        if (isWithinKeepMargin(global)) {
            drag->setDropAction(Qt::MoveAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // Rule drags are consumed either way, so the window does no handling of its own for them.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasFormat(Transformer::pasteboardType))
            break;
        // Kept where it is: the order its live moves made is put back.
        drop->ignore();
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ButtonCollectionView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(Transformer::pasteboardType))
        event->acceptProposedAction();
}

void ButtonCollectionView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!m_delegate || !event->mimeData()->hasFormat(Transformer::pasteboardType))
        return;
    // validateDrop is told the index under the pointer on each move; its answer is not used here,
    // and the move is accepted.
    m_delegate->validateDrop(this, dropIndexAt(event->position().toPoint()));
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void ButtonCollectionView::dropEvent(QDropEvent* event)
{
    if (!m_delegate)
        return;
    // The delegate decides whether the drop lands; a refused drop is ignored.
    if (m_delegate->acceptDrop(this, dropIndexAt(event->position().toPoint()))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

bool ButtonCollectionView::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::optional<int> index = indexAt(help->pos());
    ButtonCollectionViewItem* button = index ? item(*index) : nullptr;
    // The rectangle passed keeps the tip shown while the pointer stays on that button. Without a
    // tip any shown tip is hidden and the event ignored, yet it is still reported as handled.
    if (button && !button->toolTip().isEmpty()) {
        QToolTip::showText(help->globalPos(), button->toolTip(), this, button->geometry());
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

void ButtonCollectionView::focusInEvent(QFocusEvent* event)
{
    // A valid focus index is kept and announced again. Otherwise focus goes to the first selected
    // button, else the first button, else none.
    if (!m_focusIndex || !item(*m_focusIndex))
        setFocusIndex(m_selection.isEmpty() ? (m_items.isEmpty() ? std::nullopt : std::optional<int>(0))
                                            : std::optional<int>(m_selection.first()));
    else
        setFocusIndex(m_focusIndex);
    QWidget::focusInEvent(event);
}

void ButtonCollectionView::focusOutEvent(QFocusEvent* event)
{
    // The repaint removes the focus ring that paintEvent draws only while the bar has focus.
    update();
    QWidget::focusOutEvent(event);
}

void ButtonCollectionView::keyPressEvent(QKeyEvent* event)
{
    const int count = int(m_items.size());
    // The bar's keys are plain ones: with a modifier they are the window's
    // commands (Ctrl+Return renames), whether or not the command is on now.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // With an empty bar, no focused button or any modifier, the key goes to the default handling
    // and on to the window.
    if (count == 0 || !m_focusIndex || !plain)
        return QWidget::keyPressEvent(event);
    const int focused = *m_focusIndex;
    const bool onAdd = item(focused) && item(focused)->style() == ButtonStyle::add;
    std::optional<int> target;
    switch (event->key()) {
    // The arrows stop at the ends rather than wrap: Left on button 0 stays at 0.
    case Qt::Key_Left: target = std::max(0, focused - 1); break;
    case Qt::Key_Right: target = std::min(count - 1, focused + 1); break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = count - 1; break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (onAdd && m_selectable)
            emit addRequested();
        // Activation and delete keys are accepted even when they do nothing, so they do not reach
        // the window.
        return event->accept();
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (!onAdd && m_selectable)
            emit deleteRequested();
        return event->accept();
    default: return QWidget::keyPressEvent(event);
    }
    event->accept();
    // The focus moves and the delegate is asked to select the same button, so the selection
    // follows the keyboard.
    setFocusIndex(*target);
    selectItem(*target);
}

void ButtonCollectionView::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu opened from the keyboard is for the focused button and is placed at that button's
    // bottom-left corner.
    std::optional<int> index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : m_focusIndex;
    // There is no menu for the add button, for empty space, or while selection is off.
    if (!index || !item(*index) || item(*index)->style() == ButtonStyle::add || !m_selectable)
        return;
    selectItem(*index);
    const QPoint global = event->reason() == QContextMenuEvent::Mouse
        ? event->globalPos()
        : mapToGlobal(item(*index)->geometry().bottomLeft());
    emit contextMenuRequested(*index, global);
}

void ButtonCollectionView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!hasFocus() || !m_focusIndex || !item(*m_focusIndex))
        return;
    // The focus ring lies in the spacing around the button, which the button does not paint over.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // The ring is inset 1 pixel across and 2 down with 7-pixel corners: for a 100 by 30 button at
    // (10, 0), it spans 98 by 26 from (11, 2).
    painter.drawRoundedRect(QRectF(item(*m_focusIndex)->geometry()).adjusted(1, 2, -1, -2), 7, 7);
}
