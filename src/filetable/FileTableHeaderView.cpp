// SPDX-License-Identifier: GPL-3.0-or-later
#include "filetable/FileTableHeaderView.h"

#include "core/AppNotification.h"
#include "filetable/FileTableHeaderCell.h"
#include "platform/NotificationCenter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionHeader>

#include <algorithm>
#include <cmath>

namespace {

// The pairs whose path column is listed, original pair first.
QList<FileTableColumn> listedPathColumns(std::initializer_list<FileTableColumn> columns)
{
    // The result always lists the original pair before the transformed pair, whatever the order of
    // `columns`, and each pair at most once.
    QList<FileTableColumn> paths;
    for (FileTableColumn path : { FileTableColumn::originalPath, FileTableColumn::transformedPath }) {
        if (std::find(columns.begin(), columns.end(), path) != columns.end())
            paths << path;
    }
    return paths;
}

} // namespace

// Sections are not clickable and the last section does not stretch. The header's own minimum is 0
// so a path column can shrink to nothing, and each column's minimum is enforced by
// keepMinimumWidth instead.
FileTableHeaderView::FileTableHeaderView(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setStretchLastSection(false);
    setMinimumSectionSize(0);
    connect(this, &QHeaderView::sectionResized, this,
        [this](int logicalIndex, int, int newSize) { keepMinimumWidth(logicalIndex, newSize); });
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, NotificationName::collapsePathColumns,
        [this](const Notification&) { collapsePathColumnsEvent(); });
    center.addObserver(this, NotificationName::uncollapsePathColumns,
        [this](const Notification&) { uncollapsePathColumnsEvent(); });
}

void FileTableHeaderView::collapsePathColumnsEvent()
{
    collapse({ FileTableColumn::originalPath, FileTableColumn::transformedPath });
}

void FileTableHeaderView::uncollapsePathColumnsEvent()
{
    unCollapse({ FileTableColumn::originalPath, FileTableColumn::transformedPath });
}

// Toggles the path column of the pair that the double-clicked column belongs to. A number that is
// not a table column does nothing.
void FileTableHeaderView::iconClicked(int column)
{
    const auto tableColumn = FileTableColumns::fromRawValue(column);
    if (!tableColumn)
        return;
    const FileTableColumn path = FileTableColumns::pathColumnOfPair(*tableColumn);
    if (isCollapsed(path))
        unCollapse({ path });
    else
        collapse({ path });
}

bool FileTableHeaderView::isCollapsed(std::optional<FileTableColumn> column) const
{
    if (!column || !hasTable())
        return false;
    return isSectionHidden(FileTableColumns::rawValue(*column));
}

// A hidden section counts as width 0, which is how collapsedWidths and uncollapsedWidths tell a
// collapsed path column.
QList<qreal> FileTableHeaderView::currentColumnWidths() const
{
    QList<qreal> widths;
    for (int i = 0; i < count(); ++i)
        widths << (isSectionHidden(i) ? 0.0 : sectionSize(i));
    return widths;
}

// The path column goes to 0 and its name column takes both widths plus the margin, at least the
// minimum. Path 200, name 150 and margin 10 give a name of 360. A path already at 0 is skipped.
QList<qreal> FileTableHeaderView::collapsedWidths(const QList<qreal>& old, std::initializer_list<FileTableColumn> columns)
{
    QList<qreal> widths = old;
    for (FileTableColumn path : listedPathColumns(columns)) {
        const int p = FileTableColumns::rawValue(path);
        const int n = FileTableColumns::rawValue(FileTableColumns::nameColumnOfPair(path));
        if (n >= old.size() || old.at(p) <= 0)
            continue;
        widths[p] = 0;
        widths[n] = std::max(COLUMN_MIN_WIDTH, old.at(p) + old.at(n) + COLUMN_MARGIN);
    }
    return widths;
}

// Only a path at 0 is reopened, and both columns get half of the pair's width less half the
// margin: name 360 gives (360 + 0) / 2 − 5 = 175 each. So 200 and 150 collapsed and reopened
// become 175 and 175; the total is kept but the split evens out.
QList<qreal> FileTableHeaderView::uncollapsedWidths(const QList<qreal>& old,
    std::initializer_list<FileTableColumn> columns)
{
    QList<qreal> widths = old;
    for (FileTableColumn path : listedPathColumns(columns)) {
        const int p = FileTableColumns::rawValue(path);
        const int n = FileTableColumns::rawValue(FileTableColumns::nameColumnOfPair(path));
        if (n >= old.size() || old.at(p) != 0)
            continue;
        const qreal half = (old.at(p) + old.at(n)) * 0.5 - COLUMN_MARGIN * 0.5;
        widths[p] = widths[n] = std::max(COLUMN_MIN_WIDTH, half);
    }
    return widths;
}

void FileTableHeaderView::collapse(std::initializer_list<FileTableColumn> columns)
{
    if (!hasTable())
        return;
    applyColumnWidths(collapsedWidths(currentColumnWidths(), columns));
}

void FileTableHeaderView::unCollapse(std::initializer_list<FileTableColumn> columns)
{
    if (!hasTable())
        return;
    applyColumnWidths(uncollapsedWidths(currentColumnWidths(), columns));
}

// A width of 0 or less hides the column, and any other width shows it at that size rounded.
// Autoresizing is off while the sections change and uniform after.
void FileTableHeaderView::applyColumnWidths(const QList<qreal>& newColumnWidths)
{
    m_columnAutoresizing = ColumnAutoresizing::none;
    for (int i = 0; i < newColumnWidths.size() && i < count(); ++i) {
        const qreal width = newColumnWidths.at(i);
        if (width > 0) {
            setMinimumColumnWidth(i, static_cast<int>(COLUMN_MIN_WIDTH));
            // Showing restores the size the section had when it was hidden: show first.
            showSection(i);
            resizeSection(i, static_cast<int>(std::lround(width)));
        } else {
            // Hiding shrinks the section while it still counts as shown: with
            // its minimum in force it would be grown back and keep its room.
            setMinimumColumnWidth(i, 0);
            hideSection(i);
            resizeSection(i, 0);
        }
    }
    m_columnAutoresizing = ColumnAutoresizing::uniform;
    // On screen the columns fill the table: no blank strip after a collapse,
    // no name column pushed out of sight after an uncollapse.
    if (isVisible())
        fitVisibleColumns(width());
}

// The list grows with zeros up to `column`, and a negative column is ignored.
void FileTableHeaderView::setMinimumColumnWidth(int column, int width)
{
    if (column < 0)
        return;
    while (m_minimumWidths.size() <= column)
        m_minimumWidths << 0;
    m_minimumWidths[column] = width;
}

// Runs on every sectionResized. Growing a shown section back to its minimum fires the signal once
// more, and that time the size passes.
void FileTableHeaderView::keepMinimumWidth(int logicalIndex, int newSize)
{
    const int minimum = minimumColumnWidth(logicalIndex);
    if (!isSectionHidden(logicalIndex) && newSize < minimum)
        resizeSection(logicalIndex, minimum);
}

// True within the style's grip margin of the section's right edge, or of its left edge unless the
// section starts at 0.
bool FileTableHeaderView::isOnDivider(int x) const
{
    const int logical = logicalIndexAt(x);
    if (logical < 0)
        return false;
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int left = sectionViewportPosition(logical);
    const int right = left + sectionSize(logical);
    return std::abs(x - right) <= grip || (left > 0 && std::abs(x - left) <= grip);
}

void FileTableHeaderView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    // A divider keeps its own double click: the column takes its fitting width.
    if (isOnDivider(x)) {
        QHeaderView::mouseDoubleClickEvent(event);
        return;
    }
    iconClicked(logicalIndexAt(x));
    event->accept();
}

// The style draws the section's frame with the text cleared; FileTableHeaderCell then draws the
// interior.
void FileTableHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    option.text.clear();
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    painter->restore();
    FileTableHeaderCell::drawInterior(painter, rect, this);
}

// Refits only under uniform autoresizing and only when the width changed, not on a change of
// height alone.
void FileTableHeaderView::resizeEvent(QResizeEvent* event)
{
    QHeaderView::resizeEvent(event);
    if (m_columnAutoresizing != ColumnAutoresizing::uniform || event->size().width() == event->oldSize().width())
        return;
    fitVisibleColumns(event->size().width());
}

// Scales the shown columns to `width`, never below each column's minimum. Widths 100, 200 and 100
// at width 600 give factor 1.5, edges at 150, 450 and 600, and sizes 150, 300 and 150.
void FileTableHeaderView::fitVisibleColumns(int width)
{
    int total = 0;
    int last = -1;
    for (int i = 0; i < count(); ++i)
        if (!isSectionHidden(i)) {
            total += sectionSize(i);
            last = i;
        }
    if (total <= 0 || width <= 0 || total == width)
        return;
    const qreal factor = static_cast<qreal>(width) / total;
    int before = 0; // the old widths of the columns left of this one
    int used = 0;
    for (int i = 0; i < count(); ++i) {
        if (isSectionHidden(i))
            continue;
        // Each column ends where its scaled right edge rounds to, so rounding
        // never favours one side and showing and hiding a pair again and
        // again keeps the names' shares; the last column ends at the edge.
        before += sectionSize(i);
        const int edge = i == last ? width : static_cast<int>(std::lround(before * factor));
        resizeSection(i, std::max(minimumColumnWidth(i), edge - used));
        // The size after the resize, which the minimum may have grown, so the next column starts
        // right after it.
        used += sectionSize(i);
    }
}
