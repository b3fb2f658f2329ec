// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokenui/TokenString+AttributedText.h"

#include "tokenui/TokenTextAttachment.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace TokenStringText {

// Only attribute and regex tokens become chips; every other item is inserted as its text.
bool isChip(const TokenItem& tokenItem)
{
    return tokenItem.type == TokenType::ATTRIBUTE || tokenItem.type == TokenType::REGEX;
}

// A chip is one object-replacement character whose format holds a key to the item in the
// document's table.
void append(QTextCursor& cursor, const TokenItem& tokenItem)
{
    if (isChip(tokenItem)) {
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), TokenTextAttachment::format(*cursor.document(), tokenItem));
        return;
    }
    // Plain text in the field's own colour, whatever format the cursor had.
    cursor.insertText(tokenItem.value, QTextCharFormat());
}

// The edit block makes the whole insertion a single undo step.
void append(QTextCursor& cursor, const TokenString& tokenString)
{
    cursor.beginEditBlock();
    for (const TokenItem& item : tokenString.items())
        append(cursor, item);
    cursor.endEditBlock();
}

// The range is [from, end) in document positions. A negative to means the whole document, stopping
// before the final paragraph separator. Each block boundary inside the range becomes a "\n" item.
// Example: in "ab\ncd" with from 1 and to 4, the items are "b", "\n", "c".
TokenString tokenString(const QTextDocument& document, int from, int to)
{
    const int end = to < 0 ? document.characterCount() - 1 : to;
    QList<TokenItem> items;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.position() > end)
            break;
        if (block != document.begin() && block.position() - 1 >= from && block.position() - 1 < end)
            items << TokenItem::string(QStringLiteral("\n"));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(fragment.position(), from);
            const int stop = std::min(fragment.position() + fragment.length(), end);
            if (start >= stop)
                continue;
            const QString text = fragment.text().mid(start - fragment.position(), stop - start);
            // Adjacent chips of the same item share one format and therefore one fragment, so the
            // loop below emits the item once per replacement character in the clipped text.
            const std::optional<TokenItem> item = TokenTextAttachment::tokenItem(document, fragment.charFormat());
            if (!item) {
                items << TokenItem::string(text);
                continue;
            }
            // One item for every chip character of the run.
            for (const QChar c : text)
                if (c == QChar::ObjectReplacementCharacter)
                    items << *item;
        }
    }
    return TokenString(items);
}

} // namespace TokenStringText
