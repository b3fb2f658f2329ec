// SPDX-License-Identifier: GPL-3.0-or-later
#include "filetable/FileTableRowView.h"

#include "filetable/FileTableColumn.h"
#include "filetable/FileTableModel.h"
#include "uikit/AppStyle.h"
#include "uikit/QColor+contrast.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <numbers>

namespace {
constexpr int ROW_HEIGHT = 22;

// The colours the style fills a cell with under its text, in the cell's
// state: for a selected cell the palette's highlight of the window's group,
// or others (a focused cell of a focused window may be drawn with a
// gradient); for another cell nothing, or a fill of the current cell or the
// one under the pointer. Measured down the middle of a drawing of its own, of
// the cell's height, over the lines of the text, which is centred; kept are
// the darkest and the lightest, as text that reads on both reads on every
// colour between. None where the style leaves the row's own background.
QList<QColor> drawnFill(const QStyleOptionViewItem& option)
{
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    constexpr QStyle::State stateBits = QStyle::State_Enabled | QStyle::State_Active | QStyle::State_HasFocus
        | QStyle::State_Selected | QStyle::State_MouseOver;
    const bool alternate = option.features.testFlag(QStyleOptionViewItem::Alternate);
    const int height = std::max(option.rect.height(), 1);
    const int lineHeight = QFontMetrics(option.font).height();
    const auto key = std::make_tuple(option.palette.cacheKey(), quintptr(style), int(option.state & stateBits),
        option.showDecorationSelected, alternate, height, lineHeight);
    static std::map<decltype(key), QList<QColor>> measured;
    if (const auto found = measured.find(key); found != measured.end())
        return found->second;
    QStyleOptionViewItem probe;
    probe.palette = option.palette;
    probe.state = option.state & stateBits;
    probe.showDecorationSelected = option.showDecorationSelected;
    probe.rect = QRect(0, 0, 48, height);
    // On the row's own background: a style may lay a translucent tint over it.
    const QColor background = option.palette.color(alternate ? QPalette::AlternateBase : QPalette::Base);
    QImage image(probe.rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    style->drawControl(QStyle::CE_ItemViewItem, &probe, &painter, widget);
    painter.end();
    // Palettes made afresh have keys of their own: keep the table small.
    if (measured.size() > 64)
        measured.clear();
    const int top = std::clamp((height - lineHeight) / 2, 0, height - 1);
    const int bottom = std::clamp(top + lineHeight - 1, top, height - 1);
    const auto lightness = [](const QColor& colour) { return ColorContrast::ratio(colour, Qt::black); };
    QColor darkest = image.pixelColor(probe.rect.center().x(), top);
    QColor lightest = darkest;
    bool filled = false;
    for (int y = top; y <= bottom; ++y) {
        const QColor drawn = image.pixelColor(probe.rect.center().x(), y);
        filled = filled || drawn.rgb() != background.rgb();
        if (lightness(drawn) < lightness(darkest))
            darkest = drawn;
        if (lightness(drawn) > lightness(lightest))
            lightest = drawn;
    }
    QList<QColor> fill;
    if (option.state.testFlag(QStyle::State_Selected) || filled)
        fill = darkest.rgb() == lightest.rgb() ? QList<QColor> { darkest } : QList<QColor> { darkest, lightest };
    return measured[key] = fill;
}
} // namespace

FileTableRowView::FileTableRowView(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

FileTableViewCell FileTableRowView::cellFor(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    FileTableViewCell cell;
    const QVariant tint = index.data(FileTableModel::TintRole);
    if (tint.isValid())
        cell.tint = static_cast<FileTableTextTint>(tint.toInt());
    cell.backgroundStyle = option.state.testFlag(QStyle::State_Selected) ? FileTableViewCell::BackgroundStyle::emphasized
                                                                          : FileTableViewCell::BackgroundStyle::normal;
    if (cell.backgroundStyle == FileTableViewCell::BackgroundStyle::emphasized) {
        const QPalette::ColorGroup group = !option.state.testFlag(QStyle::State_Enabled) ? QPalette::Disabled
            : option.state.testFlag(QStyle::State_Active)                            ? QPalette::Active
                                                                                      : QPalette::Inactive;
        cell.selectedTextColor = AppStyle::tableTextNormalSelected(option.palette, group);
        cell.selectionColors = drawnFill(option);
    } else {
        cell.fillColors = drawnFill(option);
    }
    return cell;
}

void FileTableRowView::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Background and selection first, without the item's own text or icon.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const FileTableViewCell cell = cellFor(option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    const auto column = FileTableColumns::fromRawValue(index.column());
    if (column && !FileTableColumns::isPathColumn(*column))
        cell.drawIconLabel(painter, option.rect, option.font, index.data(Qt::DecorationRole).value<QIcon>(), text);
    else
        cell.draw(painter, option.rect, option.font, text);

    if (index.data(FileTableModel::BusyRole).toBool()) {
        m_paintedBusyCell = true;
        drawSpinner(painter, option.rect);
    }
    if (m_lateRowPainted && index.data(FileTableModel::LateUpdateRole).toBool())
        m_lateRowPainted(index.row());
}

QSize FileTableRowView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), ROW_HEIGHT));
    return size;
}

void FileTableRowView::drawSpinner(QPainter* painter, const QRect& cellRect) const
{
    const QRectF box(cellRect.left() + SPINNER_X, cellRect.top() + (cellRect.height() - SPINNER_SIZE) / 2.0,
        SPINNER_SIZE, SPINNER_SIZE);
    const QPointF centre = box.center();
    const QColor ink = QApplication::palette().color(QPalette::Active, QPalette::Text);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    for (int step = 0; step < SPINNER_STEPS; ++step) {
        const double angle = 2.0 * std::numbers::pi * step / SPINNER_STEPS;
        // The spoke at the current phase is the darkest, the ones behind it fade.
        const int age = (m_spinnerPhase - step + SPINNER_STEPS) % SPINNER_STEPS;
        QColor color = ink;
        color.setAlphaF(1.0 - 0.8 * age / SPINNER_STEPS);
        painter->setPen(QPen(color, 1.2, Qt::SolidLine, Qt::RoundCap));
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter->drawLine(centre + direction * (SPINNER_SIZE * 0.22), centre + direction * (SPINNER_SIZE * 0.5));
    }
    painter->restore();
}
