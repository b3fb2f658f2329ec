// SPDX-License-Identifier: GPL-3.0-or-later
#include "filetable/FileTableViewCell.h"

#include "uikit/AppStyle.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

namespace {
constexpr int TEXT_MARGIN = 4;
constexpr int ICON_SIZE = 16;
}

// Defaults come from the application's active palette, so a cell that was not given the row's
// colours still has a selection colour and a selected text colour.
FileTableViewCell::FileTableViewCell()
    : selectionColors { QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight) }
    , selectedTextColor(AppStyle::tableTextNormalSelected(QGuiApplication::palette(), QPalette::Active))
{
}

QColor FileTableViewCell::textColor() const
{
    const QColor color = textColor(tint, backgroundStyle, selectionColors, selectedTextColor);
    // On a selected row the tint's colour is used as is; otherwise, when the style fills the cell,
    // the colour is adjusted to read on every fill colour.
    if (backgroundStyle == BackgroundStyle::emphasized || fillColors.isEmpty())
        return color;
    return AppStyle::readableOnFill(color, fillColors);
}

QColor FileTableViewCell::textColor(FileTableTextTint tint, BackgroundStyle backgroundStyle,
    const QList<QColor>& selectionColors, const QColor& selectedTextColor)
{
    const bool emphasized = backgroundStyle == BackgroundStyle::emphasized;
    // Each tint has one colour for a plain row and one for a selected row; the selected dimmed,
    // error and warning colours are derived from the selection colours.
    switch (tint) {
    case FileTableTextTint::normal:
        return emphasized ? selectedTextColor : AppStyle::tableTextNormal();
    case FileTableTextTint::dimmed:
        return emphasized ? AppStyle::tableTextLightSelected(selectionColors) : AppStyle::tableTextLight();
    case FileTableTextTint::error:
        return emphasized ? AppStyle::tableTextErrorSelected(selectionColors) : AppStyle::tableTextError();
    case FileTableTextTint::warning:
        return emphasized ? AppStyle::tableTextWarningSelected(selectionColors) : AppStyle::tableTextWarning();
    }
    // Reached only for a tint value that none of the cases names.
    return AppStyle::tableTextNormal();
}

void FileTableViewCell::draw(QPainter* painter, const QRect& rect, const QFont& font, const QString& text) const
{
    const QRect textRect = rect.adjusted(TEXT_MARGIN, 0, -TEXT_MARGIN, 0);
    painter->save();
    painter->setFont(font);
    painter->setPen(textColor());
    // Middle elision keeps both ends of a long path or name in view.
    const QString elided = QFontMetrics(font).elidedText(text, Qt::ElideMiddle, textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
    painter->restore();
}

void FileTableViewCell::drawIconLabel(QPainter* painter, const QRect& rect, const QFont& font, const QIcon& icon,
    const QString& label) const
{
    painter->save();
    if (!icon.isNull()) {
        // Centred vertically at the first tab stop: in a 22 pixel rect the 16 pixel icon starts 3
        // pixels below the top.
        const QRect iconRect(rect.left() + ICON_TAB_STOP, rect.top() + (rect.height() - ICON_SIZE) / 2, ICON_SIZE,
            ICON_SIZE);
        icon.paint(painter, iconRect, Qt::AlignCenter);
    }
    // The label starts at the second tab stop even when there is no icon, which keeps labels
    // aligned down the column.
    const QRect labelRect = rect.adjusted(LABEL_TAB_STOP, 0, -TEXT_MARGIN, 0);
    painter->setFont(font);
    painter->setPen(textColor());
    const QString elided = QFontMetrics(font).elidedText(label, Qt::ElideMiddle, labelRect.width());
    painter->drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
    painter->restore();
}
