// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filetable/FileTableTextTint.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QRect>
#include <QString>

class QPainter;

// The text of one file table cell. Its colour is never set directly: it follows
// the tint the data source gives the cell and the background style the row
// pushes into it when it draws (emphasized on a selected row).
class FileTableViewCell {
public:
    enum class BackgroundStyle { normal, emphasized };

    // The icon sits at the first tab stop, the label at the second.
    static constexpr int ICON_TAB_STOP = 2;
    static constexpr int LABEL_TAB_STOP = 24;

    FileTableTextTint tint = FileTableTextTint::normal;
    BackgroundStyle backgroundStyle = BackgroundStyle::normal;
    // What a selected row's text lies on, as the style draws it (every colour
    // of a gradient under the text), and the text colour the desktop pairs
    // with it; at first those of the application's palette in a focused window.
    QList<QColor> selectionColors;
    QColor selectedTextColor;
    // What the style draws under the text of a row that is not selected, where
    // it draws anything (the current cell of a focused table may be filled):
    // the text reads on it too.
    QList<QColor> fillColors;

    FileTableViewCell();

    // Computed at every read from tint, background style and the colours above.
    QColor textColor() const;
    static QColor textColor(FileTableTextTint tint, BackgroundStyle backgroundStyle,
        const QList<QColor>& selectionColors, const QColor& selectedTextColor);

    // Draws a plain text, or an icon and a label on the two tab stops.
    void draw(QPainter* painter, const QRect& rect, const QFont& font, const QString& text) const;
    void drawIconLabel(QPainter* painter, const QRect& rect, const QFont& font, const QIcon& icon,
        const QString& label) const;
};
