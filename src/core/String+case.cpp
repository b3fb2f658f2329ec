// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/String+case.h"

#include "core/IcuString.h"

#include <unicode/casemap.h>
#include <unicode/edits.h>

namespace {

QString titlecased(const QString& text, const icu::Locale& locale)
{
    icu::UnicodeString value = IcuString::toIcu(text);
    value.toTitle(nullptr, locale);
    return IcuString::fromIcu(value);
}

// Where the lower-case text at `index` begins or ends a character of the
// source: its place in the source and in the lower-case text, rounded out to
// the whole character where `index` lies inside what one character became.
struct Boundary {
    int32_t source;
    int32_t lowered;
};

// `edit` walks on from where it was: the indexes come in ascending order.
Boundary boundaryAt(icu::Edits::Iterator& edit, int32_t lengthDelta, int32_t index, bool roundUp)
{
    UErrorCode status = U_ZERO_ERROR;
    if (!edit.findDestinationIndex(index, status) || U_FAILURE(status))
        return { index - lengthDelta, index }; // the end of the text
    const int32_t offset = index - edit.destinationIndex();
    if (!edit.hasChange())
        return { edit.sourceIndex() + offset, index };
    if (offset == 0 || !roundUp)
        return { edit.sourceIndex(), edit.destinationIndex() };
    return { edit.sourceIndex() + edit.oldLength(), edit.destinationIndex() + edit.newLength() };
}

} // namespace

namespace String {

QString uppercased(const QString& text)
{
    icu::UnicodeString value = IcuString::toIcu(text);
    value.toUpper(icu::Locale::getRoot());
    return IcuString::fromIcu(value);
}

QString lowercased(const QString& text)
{
    icu::UnicodeString value = IcuString::toIcu(text);
    value.toLower(icu::Locale::getRoot());
    return IcuString::fromIcu(value);
}

QString capitalized(const QString& text)
{
    return titlecased(text, icu::Locale::getRoot());
}

QString lowercasedCapitalizing(const QString& text, const icu::Locale& locale,
    const std::function<QList<TextRange>(const QString& lowered)>& toCapitalize)
{
    // Lower case once over the whole text (a final sigma depends on its
    // neighbours), noting what each character became.
    const auto source = reinterpret_cast<const char16_t*>(text.utf16());
    const auto sourceLength = int32_t(text.size());
    icu::Edits edits;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = icu::CaseMap::toLower(locale.getName(), 0, source, sourceLength, nullptr, 0, nullptr, status);
    QString lowered(length, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    icu::CaseMap::toLower(locale.getName(), 0, source, sourceLength,
        reinterpret_cast<char16_t*>(lowered.data()), length, &edits, status);
    if (U_FAILURE(status))
        return lowercased(text);

    QString result;
    result.reserve(lowered.size());
    int32_t done = 0;
    icu::Edits::Iterator edit = edits.getFineIterator();
    for (const TextRange& range : toCapitalize(lowered)) {
        const Boundary start = boundaryAt(edit, edits.lengthDelta(), int32_t(range.start), false);
        const Boundary end = boundaryAt(edit, edits.lengthDelta(), int32_t(range.end), true);
        if (start.lowered < done || end.lowered <= start.lowered)
            continue;
        result += QStringView(lowered).sliced(done, start.lowered - done);
        result += titlecased(text.sliced(start.source, end.source - start.source), locale);
        done = end.lowered;
    }
    result += QStringView(lowered).sliced(done);
    return result;
}

} // namespace String
