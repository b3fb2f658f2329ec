// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tokens/TokenItem.h"

#include <QTextCharFormat>
#include <QTextFormat>

#include <optional>

class QTextDocument;

// A chip: one token held by a text object in a token field's document. The
// object character's format carries a small key; the item itself is kept
// beside the document under that key, and the cell draws it.
namespace TokenTextAttachment {

// The type name of a chip.
inline const QString UTI = QStringLiteral("com.brackenfold.tokentextattachment");
inline constexpr int OBJECT_TYPE = QTextFormat::UserObject + 1;

// The format of the object character that shows `tokenItem` as a chip in
// `document`. The same item (its id included) gets the same format.
QTextCharFormat format(QTextDocument& document, const TokenItem& tokenItem);
bool isAttachment(const QTextFormat& format);
// The chip's item; none for a format that is no chip of `document`.
std::optional<TokenItem> tokenItem(const QTextDocument& document, const QTextFormat& format);
// Drops the items kept for `document`; only for a document just emptied
// together with its undo history, where no format names them any more.
void forgetTokenItems(QTextDocument& document);

} // namespace TokenTextAttachment
