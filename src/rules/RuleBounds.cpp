// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/RuleBounds.h"

#include "rules/Transformer.h"

#include <algorithm>

namespace {

std::optional<QString> tooManyCharacters(qsizetype length)
{
    // Exactly MAX_TEXT_LENGTH passes; 16385 gives the message.
    if (length <= RuleBounds::MAX_TEXT_LENGTH)
        return std::nullopt;
    return QStringLiteral("holds %1 characters; a text may hold at most %2")
        .arg(length)
        .arg(RuleBounds::MAX_TEXT_LENGTH);
}

// The text a token puts into a name as it stands: a plain text, and the
// texts around a token's value.
qsizetype literalLength(const TokenItem& item)
{
    // A value counts only for a plain text, while the prefix and suffix always count: plain "ab"
    // with prefix "x" gives 3.
    return (item.isString() ? item.value.size() : 0) + item.prefix.size() + item.suffix.size();
}

// The longest text among a token's settings (its key, a date format, a
// phrase); a plain text counts in the whole text's length instead.
qsizetype longestSetting(const TokenItem& item)
{
    // A plain text's value is already counted by literalLength.
    if (item.isString())
        return 0;
    qsizetype longest = std::max({ item.value.size(), item.dateFormat.size(), item.timeZone.size(),
        item.regexp.custom.value_or(QString()).size() });
    if (item.regexp.phrases) {
        for (const QString& phrase : item.regexp.phrases->phrases)
            longest = std::max(longest, phrase.size());
    }
    return longest;
}

std::optional<QString> fieldExcess(const std::optional<QString>& text)
{
    return text ? tooManyCharacters(text->size()) : std::nullopt;
}

std::optional<QString> fieldExcess(const std::optional<TokenString>& text)
{
    return text ? RuleBounds::excess(*text) : std::nullopt;
}

// Rows are checked before cells, and the first cell past the bound, in any column, is reported by
// its 1-based row.
std::optional<QString> fieldExcess(const std::optional<QList<QStringList>>& table)
{
    if (!table)
        return std::nullopt;
    // As many rows as a recipe reads back.
    if (table->size() > TransformerProperties::MAX_LOOKUP_ROWS) {
        return QStringLiteral("holds %1 rows; a lookup table may hold at most %2")
            .arg(table->size())
            .arg(TransformerProperties::MAX_LOOKUP_ROWS);
    }
    for (qsizetype row = 0; row < table->size(); ++row) {
        for (const QString& cell : table->at(row)) {
            if (const auto excess = tooManyCharacters(cell.size()))
                return QStringLiteral("row %1 %2").arg(row + 1).arg(*excess);
        }
    }
    return std::nullopt;
}

// Overload resolution prefers the exact non-template overloads above; every other field type
// (flags, enumerations) matches this one and is never over a bound.
template <typename Field>
std::optional<QString> fieldExcess(const Field&)
{
    return std::nullopt;
}

} // namespace

std::optional<QString> RuleBounds::excess(const TokenString& text)
{
    const QList<TokenItem>& items = text.items();
    // The token count is checked first, then each token's settings in order. The sum of plain
    // lengths is judged only after every token: two tokens of 9000 plain units each give "holds
    // 18000 characters".
    if (items.size() > MAX_TOKENS)
        return QStringLiteral("holds %1 tokens; a text may hold at most %2").arg(items.size()).arg(MAX_TOKENS);
    qsizetype length = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        length += literalLength(items[i]);
        if (const auto excess = tooManyCharacters(longestSetting(items[i])))
            return QStringLiteral("token %1 %2").arg(i + 1).arg(*excess);
    }
    return tooManyCharacters(length);
}

std::optional<QString> RuleBounds::lengthExcess(qsizetype length)
{
    return tooManyCharacters(length);
}

qsizetype RuleBounds::textLength(const TokenString& text)
{
    qsizetype length = 0;
    for (const TokenItem& item : text.items())
        length += literalLength(item);
    return length;
}

// The id is checked, then the description, then each property in the macro's order; the first
// excess wins, prefixed as "its <name>".
std::optional<QString> RuleBounds::excess(const Transformer& rule)
{
    const auto named = [](const char* name, const std::optional<QString>& excess) -> std::optional<QString> {
        if (!excess)
            return std::nullopt;
        return QStringLiteral("its %1 %2").arg(QLatin1String(name), *excess);
    };
    if (auto excess = named("id", tooManyCharacters(rule.id.size())))
        return excess;
    if (auto excess = named("description", fieldExcess(rule.description)))
        return excess;
// Expanded once for each property; the field name is turned into a string so the message names it
// as it is spelled in code.
#define BF_CHECK_FIELD(kind, storage, name) \
    if (auto excess = named(#name, fieldExcess(rule.properties.name))) \
        return excess;
    BF_TRANSFORMER_PROPERTIES(BF_CHECK_FIELD)
#undef BF_CHECK_FIELD
    return std::nullopt;
}

TransformError RuleBounds::builtTooLong()
{
    // A fatal failure of this one file; the text gives the bound.
    return TransformError::fatal(QStringLiteral("Name too long"),
        QStringLiteral("The rules make a name of more than %1 characters, far longer than a file name or path may be.")
            .arg(MAX_BUILT_LENGTH));
}
