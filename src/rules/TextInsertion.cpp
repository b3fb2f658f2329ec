// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/TextInsertion.h"

#include "core/Findable.h"
#include "rules/RuleBounds.h"
#include "rules/Transformable.h"

#include <algorithm>
#include <limits>

namespace TextInsertion {

QString insert(const QString& text, const QList<CharacterRange>& ranges, const QString& insertion,
    const std::function<qint64(const CharacterRange&)>& point)
{
    // An insertion at every character of a long text: refused before it is made.
    RuleBounds::checkBuilt(text.size() + qint64(ranges.size()) * insertion.size());
    QString result = text;
    // Inserting from the last range back leaves the earlier character positions unchanged. Offsets
    // are rebuilt each time, and the point is clamped to 0 through the character count.
    for (auto it = ranges.crbegin(); it != ranges.crend(); ++it) {
        const TextOffsets offsets(result);
        const qint64 at = std::clamp<qint64>(point(*it), 0, offsets.characterCount());
        result.insert(offsets.utf16Position(at), insertion);
    }
    return result;
}

QString insertAtMatches(const QString& text, const FindParameters& parameters, const QString& insertion,
    const std::function<qint64(const CharacterRange&)>& point)
{
    QString error;
    const auto ranges = Findable::findRanges(text, parameters, &error);
    // The error is tested before the ranges; with no match the text comes back unchanged.
    if (!error.isEmpty())
        throw Transformable::regularExpressionError(error);
    if (!ranges)
        return text;
    return insert(text, *ranges, insertion, point);
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // A GCC/Clang builtin that reports overflow. On overflow the sum sticks at the limit in b's
    // direction: the maximum plus 1 stays the maximum.
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

} // namespace TextInsertion
