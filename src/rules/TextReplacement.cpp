// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/TextReplacement.h"

#include "core/String+utilities.h"
#include "core/TextOffsets.h"
#include "rules/RuleBounds.h"

namespace TextReplacement {

namespace {

// Where `find` occurs in the composed `source`, as UTF-16 ranges.
QList<TextRange> occurrences(const QString& source, const QString& find, bool caseInsensitive,
    bool diacriticInsensitive, Anchor anchor)
{
    // Matching runs on whole-character indices from TextOffsets rather than UTF-16 units, so a
    // character made of a surrogate pair or several code units compares as one; the indices become
    // UTF-16 ranges only at the end.
    const TextOffsets characters(source);
    const TextOffsets findCharacters(find);
    const qsizetype count = findCharacters.characterCount();
    const qsizetype characterCount = characters.characterCount();
    // An empty find or one longer than the source gives no occurrences, so an empty find never
    // matches at every position.
    if (count == 0 || count > characterCount)
        return {};
    const Qt::CaseSensitivity sensitivity = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const auto same = [&](QStringView character, QStringView findCharacter) {
        // An ASCII character has no marks to drop.
        if (!diacriticInsensitive || (character.size() == 1 && character.front().unicode() < 0x80))
            return character.compare(findCharacter, sensitivity) == 0;
        // Only the source character goes through String::withoutDiacritics; the find character is
        // compared as it was given.
        return QStringView(String::withoutDiacritics(character.toString())).compare(findCharacter, sensitivity) == 0;
    };
    const auto foundAt = [&](qsizetype i) {
        // Keeps every character(i + j) lookup inside the source, whichever anchor called it.
        if (i < 0 || i + count > characterCount)
            return false;
        for (qsizetype j = 0; j < count; ++j) {
            if (!same(characters.character(i + j), findCharacters.character(j)))
                return false;
        }
        return true;
    };
    // Turns the character span [at, at + count) into a UTF-16 range of the composed text, which is
    // what the replacements are given.
    const auto range = [&](qsizetype at) { return characters.utf16Range({ at, at + count }); };
    if (anchor == Anchor::start)
        return foundAt(0) ? QList<TextRange> { range(0) } : QList<TextRange>();
    if (anchor == Anchor::end) {
        const qsizetype at = characterCount - count;
        return foundAt(at) ? QList<TextRange> { range(at) } : QList<TextRange>();
    }
    QList<TextRange> found;
    for (qsizetype i = 0; i + count <= characterCount;) {
        if (foundAt(i)) {
            found.append(range(i));
            // Matches do not overlap and are taken from the left: with "aaa" and a find of "aa",
            // only the match at 0 is found, and the search goes on at 2.
            i += count;
        } else {
            ++i;
        }
    }
    return found;
}

} // namespace

QString replaceOccurrences(const CanonicalSpelling& source, const QString& find, const QString& replace,
    bool caseInsensitive, bool diacriticInsensitive, Anchor anchor)
{
    // The ranges found are offsets into this normalized text, not into the original;
    // source.replacing gets them as such.
    const QString& composed = source.normalized();
    const QList<TextRange> found = occurrences(composed, find, caseInsensitive, diacriticInsensitive, anchor);
    // Most searches find nothing: the text is given back as it is.
    if (found.isEmpty())
        return source.original();
    QList<RangeReplacement> replacements;
    replacements.reserve(found.size());
    // Rows of a lookup table run one after the other: each may double the text.
    qsizetype built = composed.size();
    for (const TextRange& range : found) {
        built += replace.size() - range.length();
        RuleBounds::checkBuilt(built);
        replacements.append({ range, replace });
    }
    return source.replacing(replacements);
}

} // namespace TextReplacement
