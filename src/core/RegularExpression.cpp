// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/RegularExpression.h"

#include "core/IcuString.h"

#include <algorithm>
#include <map>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

namespace {

// What is wrong, for someone who types a pattern: ICU's own names are codes.
QString problemInWords(UErrorCode status)
{
    // Each regex syntax code gets a phrase for someone typing a pattern; any other code falls
    // through to a generic phrase that ends with ICU's own error name in parentheses.
    switch (status) {
    case U_REGEX_MISMATCHED_PAREN: return QStringLiteral("a parenthesis is not closed or not opened");
    case U_REGEX_MISSING_CLOSE_BRACKET: return QStringLiteral("a \u201c[\u201d has no closing \u201c]\u201d");
    case U_REGEX_BAD_ESCAPE_SEQUENCE: return QStringLiteral("a backslash is followed by a character it cannot escape");
    case U_REGEX_PROPERTY_SYNTAX: return QStringLiteral("a character property is written wrongly");
    case U_REGEX_RULE_SYNTAX: return QStringLiteral("a character cannot stand where it is, such as a repeat with nothing before it");
    case U_REGEX_NUMBER_TOO_BIG: return QStringLiteral("a number is too big");
    case U_REGEX_BAD_INTERVAL: return QStringLiteral("a repeat count in braces is written wrongly");
    case U_REGEX_MAX_LT_MIN: return QStringLiteral("a repeat count's maximum is below its minimum");
    case U_REGEX_INVALID_BACK_REF: return QStringLiteral("a back reference names a group that does not exist");
    case U_REGEX_INVALID_FLAG: return QStringLiteral("an option flag is unknown");
    case U_REGEX_LOOK_BEHIND_LIMIT: return QStringLiteral("a look-behind has no bounded length");
    case U_REGEX_SET_CONTAINS_STRING: return QStringLiteral("a set in brackets holds a string");
    case U_REGEX_OCTAL_TOO_BIG: return QStringLiteral("an octal number is too big");
    case U_REGEX_INVALID_RANGE: return QStringLiteral("a range in brackets runs backwards");
    case U_REGEX_PATTERN_TOO_BIG: return QStringLiteral("the pattern is too long");
    case U_REGEX_INVALID_CAPTURE_GROUP_NAME: return QStringLiteral("a group name is written wrongly");
    default: return QStringLiteral("the pattern cannot be used (%1)").arg(QString::fromLatin1(u_errorName(status)));
    }
}

// A time-out gets its own sentence because the pattern itself is valid. Every other code is put
// into words, and a place is added only when a parse error has a non-negative offset: an offset of
// 3 adds ", near character 3".
QString errorText(const QString& pattern, UErrorCode status, const UParseError* parseError = nullptr)
{
    if (status == U_REGEX_TIME_OUT)
        return QStringLiteral("The regular expression '%1' took too long to match").arg(pattern);
    QString text = QStringLiteral("Invalid regular expression '%1': %2").arg(pattern, problemInWords(status));
    if (parseError && parseError->offset >= 0)
        text += QStringLiteral(", near character %1").arg(parseError->offset);
    return text;
}

// Callers pass a null `error` when they do not want the text.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Each thread has its own pointer, set and restored by TimeOuts::Scope. While it is null,
// time-outs are neither checked before a run nor recorded after one.
thread_local RegularExpression::TimeOuts* timeOutsInScope = nullptr;

// One replacement of a template, read as the matcher reads it: the units it
// copies, how often it names each group, and the reference it stops at as
// wrong. Its length for a match is then known before it is made.
struct TemplateParts {
    // Copied text, or a group named.
    struct Piece {
        // Filled only while `group` is -1. A piece with a group of 0 or more stands for that
        // group's text, and 0 is the whole match.
        QString copied;
        int32_t group = -1;
    };
    // UTF-16 units of all copied text together, so a replacement's length can be bounded before it
    // is built.
    qint64 copied = 0;
    std::map<int32_t, qint64> references; // group, times named
    QList<Piece> pieces; // in template order
    // The first wrong reference; templateParts stops reading at it and keeps the pieces read
    // before it.
    UErrorCode failure = U_ZERO_ERROR;

    // Joins the last piece while that piece is copied text, and starts a new piece after a group
    // reference. A supplementary character counts as two units here, as it will in the QString.
    void copy(UChar32 c)
    {
        copied += U16_LENGTH(c);
        if (pieces.isEmpty() || pieces.back().group >= 0)
            pieces.append(Piece {});
        QString& text = pieces.back().copied;
        if (U_IS_BMP(c)) {
            text += QChar(char16_t(c));
        } else {
            text += QChar(U16_LEAD(c));
            text += QChar(U16_TRAIL(c));
        }
    }
    // The map counts repeats, so "$1$1" is one entry with 2, while `pieces` keeps both references
    // in order.
    void name(int32_t group)
    {
        ++references[group];
        pieces.append(Piece { {}, group });
    }
};

// The matcher reads a character code after a backslash through a cursor over
// the template that moves by code points, and that stays where the reading
// left it when the code is not one: the letters after it then count as they
// are. The same walk here.
struct EscapeCursor {
    const icu::UnicodeString* text;
    int32_t position;
    // The code-point offset last handed to escapeCharAt, counted from `position` at the start; -1
    // means nothing has been read yet.
    int32_t lastOffset = -1;

    // Returns U_SENTINEL at the end of the text without moving.
    UChar32 next()
    {
        if (position >= text->length())
            return U_SENTINEL;
        const UChar32 c = text->char32At(position);
        position += U16_LENGTH(c);
        return c;
    }
    // Steps back one code point and returns the character there, or U_SENTINEL at the start.
    UChar32 previous()
    {
        if (position <= 0)
            return U_SENTINEL;
        position = text->moveIndex32(position, -1);
        return text->char32At(position);
    }
    void move(int32_t codePoints) { position = text->moveIndex32(position, codePoints); }
};

// Serves the offsets the unescape routine asks for. The next offset steps forward, a repeat of the
// last steps back and then forward again, and any other offset first moves by the gap: with
// lastOffset 2 and offset 5, move(2) and then next() reads the character at offset 5. A
// supplementary character comes back as 0, since the callback returns one UTF-16 unit.
UChar escapeCharAt(int32_t offset, void* context)
{
    auto* cursor = static_cast<EscapeCursor*>(context);
    UChar32 c;
    if (offset == cursor->lastOffset + 1) {
        c = cursor->next();
        ++cursor->lastOffset;
    } else if (offset == cursor->lastOffset) {
        c = cursor->previous();
        cursor->next();
    } else {
        cursor->move(offset - cursor->lastOffset - 1);
        c = cursor->next();
        cursor->lastOffset = offset;
    }
    return U_IS_BMP(c) ? UChar(c) : UChar(0);
}

bool isGroupNameCharacter(UChar32 c)
{
    // The matcher's own set: no "0", no other letters.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'1' && c <= u'9');
}

// Walks the template by code points until the end or the first failure. A backslash as the last
// character ends the walk with nothing copied for it.
TemplateParts templateParts(const icu::UnicodeString& replacement, const icu::RegexPattern& pattern, int32_t groupCount)
{
    TemplateParts parts;
    const int32_t length = replacement.length();
    // Past the end this yields U_SENTINEL, so each caller tests a single value.
    const auto at = [&](int32_t index) { return index < length ? replacement.char32At(index) : U_SENTINEL; };
    int32_t i = 0;
    while (i < length && U_SUCCESS(parts.failure)) {
        const UChar32 c = at(i);
        i += U16_LENGTH(c);
        if (c == u'\\') {
            // A backslash takes the next character as it is, but for a "u"
            // with four hexadecimal digits or a "U" with eight: the character
            // of that code.
            const UChar32 escaped = at(i);
            if (escaped == U_SENTINEL)
                break;
            if (escaped == u'u' || escaped == u'U') {
                // The cursor starts on the "u" or "U", which is offset 0 for u_unescapeAt. That
                // routine returns 0xFFFFFFFF when no code can be read.
                EscapeCursor cursor { &replacement, i };
                int32_t offset = 0;
                const UChar32 coded = u_unescapeAt(escapeCharAt, &offset, INT32_MAX, &cursor);
                if (coded != UChar32(0xFFFFFFFF)) {
                    // After a success, the cursor is set onto the code point at `offset`, whether
                    // the reading stopped on it, one before it, or somewhere else. This lets `i`
                    // resume right after the code.
                    parts.copy(coded);
                    if (cursor.lastOffset == offset)
                        cursor.previous();
                    else if (cursor.lastOffset != offset - 1)
                        cursor.move(offset - cursor.lastOffset - 1);
                }
                // After a failure, `i` resumes wherever the reading left the cursor, so the
                // letters after the backslash are then read as plain text.
                i = cursor.position;
                continue;
            }
            // Any other escaped character is copied as it is: "\$" gives a literal "$".
            parts.copy(escaped);
            i += U16_LENGTH(escaped);
            continue;
        }
        if (c != u'$') {
            parts.copy(c);
            continue;
        }
        // Stays 0 for "$0", which names the whole match.
        int32_t group = 0;
        UChar32 next = at(i);
        // In "${name}", characters are gathered until "}" and the name is looked up in the
        // pattern. A missing "}", a character outside the name set, or an unknown name fails.
        // `next` is still "{" on entry, so the loop runs.
        if (next == u'{') {
            i += 1;
            icu::UnicodeString name;
            while (U_SUCCESS(parts.failure) && next != u'}') {
                next = at(i);
                if (next == U_SENTINEL) {
                    parts.failure = U_REGEX_INVALID_CAPTURE_GROUP_NAME;
                    break;
                }
                i += U16_LENGTH(next);
                if (isGroupNameCharacter(next)) {
                    name.append(next);
                } else if (next == u'}') {
                    UErrorCode status = U_ZERO_ERROR;
                    group = pattern.groupNumberFromName(name, status);
                    if (U_FAILURE(status) || group <= 0)
                        parts.failure = U_REGEX_INVALID_CAPTURE_GROUP_NAME;
                } else {
                    parts.failure = U_REGEX_INVALID_CAPTURE_GROUP_NAME;
                }
            }
        } else if (next != U_SENTINEL && u_isdigit(next)) {
            // As many digits as still name a group: "$12" with one group is
            // group 1 followed by "2".
            for (int32_t digits = 0;; ++digits) {
                const UChar32 digit = at(i);
                if (digit == U_SENTINEL || !u_isdigit(digit))
                    break;
                const int32_t value = u_charDigitValue(digit);
                // With 1 group, "$12" takes 1 and then stops at 2 because 12 > 1, leaving "2" as
                // text. "$5" fails on its first digit. Working in 64 bits keeps a long run of
                // digits from overflowing.
                if (qint64(group) * 10 + value > groupCount) {
                    if (digits == 0)
                        parts.failure = U_INDEX_OUTOFBOUNDS_ERROR;
                    break;
                }
                i += U16_LENGTH(digit);
                group = group * 10 + value;
            }
        } else {
            // A "$" at the end, or before anything other than "{" or a digit, fails.
            parts.failure = U_REGEX_INVALID_CAPTURE_GROUP_NAME;
        }
        if (U_SUCCESS(parts.failure))
            parts.name(group);
    }
    return parts;
}

} // namespace

// Saves the pointer that was in scope, so scopes nest on a thread and the innermost TimeOuts is
// the one consulted.
RegularExpression::TimeOuts::Scope::Scope(TimeOuts& timeOuts)
    : m_outer(timeOutsInScope)
{
    timeOutsInScope = &timeOuts;
}

RegularExpression::TimeOuts::Scope::~Scope()
{
    // Restores the outer TimeOuts. Since destructors run in reverse order, nested scopes unwind
    // correctly.
    timeOutsInScope = m_outer;
}

bool RegularExpression::TimeOuts::contains(const QString& key) const
{
    // The mutex guards `m_keys`, since Scopes on several threads may point to the same TimeOuts.
    const std::lock_guard lock(m_mutex);
    return m_keys.contains(key);
}

bool RegularExpression::TimeOuts::any() const
{
    const std::lock_guard lock(m_mutex);
    return !m_keys.isEmpty();
}

void RegularExpression::TimeOuts::insert(const QString& key)
{
    const std::lock_guard lock(m_mutex);
    m_keys.insert(key);
}

RegularExpression::RegularExpression(
    std::shared_ptr<const icu::RegexPattern> pattern, const QString& source, RegexOptions options)
    : m_pattern(std::move(pattern))
    , m_source(source)
    , m_options(options)
{
}

QString RegularExpression::timeOutKey() const
{
    // The options take part in the key, so the same pattern text under other options counts as a
    // separate pattern. With caseInsensitive and "a+", the key is "1:a+".
    return QString::number(m_options.toInt()) + QLatin1Char(':') + m_source;
}

bool RegularExpression::mayRun(QString* error) const
{
    if (!timeOutsInScope || !timeOutsInScope->contains(timeOutKey()))
        return true;
    setError(error, errorText(m_source, U_REGEX_TIME_OUT));
    return false;
}

void RegularExpression::noteFailure(int status) const
{
    // Only time-outs are remembered, and only while a pass is in scope; other failures are
    // reported but not recorded.
    if (status == U_REGEX_TIME_OUT && timeOutsInScope)
        timeOutsInScope->insert(timeOutKey());
}

std::optional<RegularExpression> RegularExpression::compile(
    const QString& pattern, RegexOptions options, QString* error)
{
    uint32_t flags = 0;
    if (options.testFlag(RegexOption::caseInsensitive))
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options.testFlag(RegexOption::anchorsMatchLines))
        flags |= UREGEX_MULTILINE;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError {};
    // -1 keeps errorText from naming a place unless ICU sets one.
    parseError.offset = -1;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(IcuString::toIcu(pattern), flags, parseError, status));
    // A null pattern without a failure status is reported as an allocation error.
    if (U_FAILURE(status) || !compiled) {
        setError(error, errorText(pattern, U_FAILURE(status) ? status : U_MEMORY_ALLOCATION_ERROR, &parseError));
        return std::nullopt;
    }
    // The shared pointer lets copies of a RegularExpression share one compiled pattern.
    return RegularExpression(std::shared_ptr<const icu::RegexPattern>(std::move(compiled)), pattern, options);
}

int RegularExpression::groupCount() const
{
    UErrorCode status = U_ZERO_ERROR;
    // A matcher is made only to read the count; if that fails, the count is 0.
    const std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(status));
    return U_SUCCESS(status) && matcher ? matcher->groupCount() : 0;
}

std::optional<QList<RegexMatch>> RegularExpression::run(
    const QString& text, QString* error, bool stopAtTextEnd, bool firstOnly) const
{
    if (!mayRun(error))
        return std::nullopt;
    // The matcher keeps a reference to its input: `input` outlives `matcher`.
    const icu::UnicodeString input = IcuString::toIcu(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher) {
        setError(error, errorText(m_source, U_FAILURE(status) ? status : U_MEMORY_ALLOCATION_ERROR));
        return std::nullopt;
    }
    matcher->useAnchoringBounds(false);
    // If setting the limit fails, `status` carries the failure into find(), which then returns
    // false. The failure is reported after the loop.
    matcher->setTimeLimit(TIME_LIMIT, status);

    QList<RegexMatch> result;
    const int32_t groupCount = matcher->groupCount();
    while (matcher->find(status)) {
        RegexMatch match;
        match.range = { matcher->start(status), matcher->end(status) };
        for (int32_t g = 1; g <= groupCount; ++g) {
            // A group that took no part starts at -1.
            const int32_t start = matcher->start(g, status);
            if (start < 0)
                match.groups.append(std::nullopt);
            else
                match.groups.append(TextRange { start, matcher->end(g, status) });
        }
        // Checked before append, so a match whose groups could not all be read is never returned.
        if (U_FAILURE(status))
            break;
        result.append(match);
        // Positions are UTF-16 units, like QString::size(): in a 5-unit text, a match ending at 5
        // ends the walk.
        if (firstOnly || (stopAtTextEnd && match.range.end == text.size()))
            break;
    }
    if (U_FAILURE(status)) {
        noteFailure(status);
        setError(error, errorText(m_source, status));
        return std::nullopt;
    }
    return result;
}

std::optional<QList<RegexMatch>> RegularExpression::matches(
    const QString& text, QString* error, bool stopAtTextEnd) const
{
    return run(text, error, stopAtTextEnd, false);
}

std::optional<RegexMatch> RegularExpression::firstMatch(const QString& text, QString* error) const
{
    // firstOnly stops after one match. No match gives an empty list, and `error` is then left as
    // the caller set it.
    const auto found = run(text, error, false, true);
    if (!found || found->isEmpty())
        return std::nullopt;
    return found->first();
}

std::optional<QList<RangeReplacement>> RegularExpression::replacements(const QString& text,
    const QString& replacementTemplate, QString* error, qsizetype maxLength, bool* tooLong,
    const GroupText& groupText) const
{
    // Cleared first, so false afterwards means the bound was not hit.
    if (tooLong)
        *tooLong = false;
    if (!mayRun(error))
        return std::nullopt;
    // As in run(), `input` must outlive `matcher`.
    const icu::UnicodeString input = IcuString::toIcu(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher) {
        setError(error, errorText(m_source, U_FAILURE(status) ? status : U_MEMORY_ALLOCATION_ERROR));
        return std::nullopt;
    }
    matcher->useAnchoringBounds(false);
    matcher->setTimeLimit(TIME_LIMIT, status);
    // The template is read once, as the matcher would read it for each
    // match, so a group's text may come from elsewhere than the searched text.
    const TemplateParts parts
        = templateParts(IcuString::toIcu(replacementTemplate), *m_pattern, matcher->groupCount());
    QList<RangeReplacement> result;
    // Together with `previousEnd`, where the unmatched text before the next match begins, this
    // measures the new text.
    qint64 built = 0; // the whole new text up to the end of the last match
    int32_t previousEnd = 0;
    while (U_SUCCESS(status) && matcher->find(status)) {
        // A wrong reference fails the first replacement; none is made.
        if (U_FAILURE(parts.failure)) {
            status = parts.failure;
            break;
        }
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        // Each replacement's length is worked out before it is made, from the
        // groups of its match: one template of many "$0" could otherwise make
        // a text of gigabytes in one step.
        if (maxLength >= 0) {
            // With built 10, previousEnd 4, start 7, two copied units and group 1 of 3 units named
            // twice, grown = 10 + 3 + 2 + 6 = 21.
            qint64 grown = built + (start - previousEnd) + parts.copied;
            for (const auto& [group, times] : parts.references) {
                const int32_t groupStart = matcher->start(group, status);
                const int32_t groupEnd = matcher->end(group, status);
                // Skipped on the same rule the building loop uses, so the estimate equals the text
                // that would be built.
                if (groupStart >= 0 && groupEnd > groupStart)
                    grown += times * (groupEnd - groupStart);
            }
            if (U_SUCCESS(status) && grown > maxLength) {
                if (tooLong)
                    *tooLong = true;
                return std::nullopt;
            }
        }
        QString replaced;
        for (const TemplateParts::Piece& piece : parts.pieces) {
            if (piece.group < 0) {
                replaced += piece.copied;
                continue;
            }
            const int32_t groupStart = matcher->start(piece.group, status);
            const int32_t groupEnd = matcher->end(piece.group, status);
            // A group that took no part puts in nothing.
            if (groupStart < 0 || groupEnd <= groupStart)
                continue;
            const TextRange range { groupStart, groupEnd };
            // groupText, when given, supplies the text for the group's range instead of the
            // searched text.
            replaced += groupText ? groupText(range) : text.mid(range.start, range.length());
        }
        if (U_FAILURE(status))
            break;
        built += (start - previousEnd) + replaced.size();
        result.append({ { start, end }, std::move(replaced) });
        previousEnd = end;
    }
    // The text after the last match counts too: built 21, previousEnd 12 and an input of 30 units
    // give 39 to compare with `maxLength`.
    if (U_SUCCESS(status) && maxLength >= 0 && built + (input.length() - previousEnd) > maxLength) {
        if (tooLong)
            *tooLong = true;
        return std::nullopt;
    }
    if (U_FAILURE(status)) {
        noteFailure(status);
        setError(error, errorText(m_source, status));
        return std::nullopt;
    }
    return result;
}

std::optional<QString> RegularExpression::replaceAll(const QString& text, const QString& replacementTemplate,
    QString* error, qsizetype maxLength, bool* tooLong, const GroupText& groupText) const
{
    const auto found = replacements(text, replacementTemplate, error, maxLength, tooLong, groupText);
    if (!found)
        return std::nullopt;
    // The ranges come in text order, as withReplacements receives them.
    return withReplacements(text, *found);
}
