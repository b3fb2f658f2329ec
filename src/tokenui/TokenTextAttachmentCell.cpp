// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokenui/TokenTextAttachmentCell.h"

#include "tokenui/TokenTextAttachment.h"
#include "tokenui/TokenTextAttachmentImageFactory.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextEdit>

namespace {
// The label a chip shows is the display value of the item its format names in `document`. It is
// empty when there is no document or when the format names no item kept for it.
QString labelOf(const QTextDocument* document, const QTextFormat& format)
{
    const auto item = document ? TokenTextAttachment::tokenItem(*document, format) : std::nullopt;
    return item ? item->displayValue() : QString();
}
} // namespace

TokenTextAttachmentCell::TokenTextAttachmentCell(QTextEdit* editor)
    : QObject(editor)
    , m_editor(editor)
{
}

void TokenTextAttachmentCell::install(QTextEdit* editor)
{
    // A new cell is registered for OBJECT_TYPE with the layout of the document the editor holds at
    // this call. The editor is the cell's QObject parent, so the editor owns the cell and its
    // selection decides each chip's style.
    editor->document()->documentLayout()->registerHandler(TokenTextAttachment::OBJECT_TYPE,
        new TokenTextAttachmentCell(editor));
}

QSizeF TokenTextAttachmentCell::intrinsicSize(QTextDocument* document, int, const QTextFormat& format)
{
    // Measuring a label shapes its text: a text of thousands of alike chips
    // measures each label once.
    const QString label = labelOf(document, format);
    // Stored sizes hold only for one font. When the chips' font key changes, every size is dropped
    // before any lookup.
    const QString fontKey = TokenTextAttachmentImageFactory::font().key();
    if (fontKey != m_measuredFontKey) {
        m_measuredSizes.clear();
        m_measuredFontKey = fontKey;
    }
    if (const auto found = m_measuredSizes.constFind(label); found != m_measuredSizes.cend())
        return *found;
    const QSizeF size = TokenTextAttachmentImageFactory::imageSize(label);
    // Once MEASURED_SIZES_KEPT (1000) labels are stored, any further label is measured on each
    // call and not kept, so the cache never grows past that count.
    if (m_measuredSizes.size() < MEASURED_SIZES_KEPT)
        m_measuredSizes.insert(label, size);
    return size;
}

void TokenTextAttachmentCell::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int posInDocument,
    const QTextFormat& format)
{
    // The line draws all its chips whatever it shows: only those in the
    // painted area are drawn, or a text of thousands of tokens paints them all.
    if (painter->hasClipping() && !painter->clipBoundingRect().intersects(rect))
        return;
    // The image is made at the pixel ratio of the painter's device, or 1.0 without one, and then
    // drawn into the chip's rect.
    const QImage image = TokenTextAttachmentImageFactory::createImage(labelOf(document, format), drawStyle(posInDocument, m_editor),
        painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
    painter->drawImage(rect, image);
}

TokenDrawStyle TokenTextAttachmentCell::drawStyle(int position, const QTextEdit* editor)
{
    // Without an editor there is no selection, so every chip draws normal.
    if (!editor)
        return TokenDrawStyle::normal;
    const QTextCursor cursor = editor->textCursor();
    const int start = cursor.selectionStart();
    const int length = cursor.selectionEnd() - start;
    // A position is selected when start <= position < start + length. For example, a selection
    // from 3 to 5 has length 2, so positions 3 and 4 are selected and 5 is not. With no selection
    // the length is 0 and nothing is selected.
    return position >= start && position - start < length ? TokenDrawStyle::selected : TokenDrawStyle::normal;
}
