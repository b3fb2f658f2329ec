// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/String+utilities.h"

#include "core/CanonicalText.h"
#include "core/IcuString.h"
#include "core/TextOffsets.h"

#include <QLocale>


#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// NaN and infinities become plain words. Zero and magnitudes in [1e-4, 1e16) use fixed notation
// with the fewest digits that read back exactly. Everything else uses exponent notation.
QString shortestDouble(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    const double magnitude = std::fabs(value);
    if (magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16)) {
        QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
        // Whole numbers get ".0" so they still read as doubles: 3 becomes "3.0".
        if (!text.contains(QLatin1Char('.')))
            text += QStringLiteral(".0");
        // Negative zero keeps its "-" even if the number formatting leaves it out.
        if (std::signbit(value) && !text.startsWith(QLatin1Char('-')))
            text.prepend(QLatin1Char('-'));
        return text;
    }
    return QString::number(value, 'e', QLocale::FloatingPointShortest);
}

} // namespace

namespace String {

bool isAscii(QStringView text)
{
    // An empty view counts as ASCII.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

QString withoutDiacritics(const QString& text)
{
    // ASCII holds no marks and nothing that decomposes.
    if (isAscii(text))
        return text;
    // Canonical decomposition splits a letter from its marks, so "é" becomes "e" followed by
    // U+0301. Dropping the non-spacing marks and recomposing then turns "café" into "cafe".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const char32_t codePoint : decomposed.toUcs4()) {
        if (QChar::category(codePoint) != QChar::Mark_NonSpacing)
            kept += QString::fromUcs4(&codePoint, 1);
    }
    return kept.normalized(QString::NormalizationForm_C);
}

bool hasDiacritics(const QString& text)
{
    if (text.isEmpty())
        return false;
    // The comparison is against the NFC form, so a text that differs from its stripped form only
    // in composition does not count as having diacritics.
    return withoutDiacritics(text) != CanonicalText::nfc(text);
}

QString numericCharacters(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        // Only the ASCII digits 0–9 count; other scripts' digits are dropped.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    return digits;
}

quint64 numeric(const QString& text)
{
    quint64 value = 0;
    for (const QChar c : numericCharacters(text)) {
        const quint64 digit = c.unicode() - '0';
        // This checks that value * 10 + digit stays within 64 bits before computing it. For
        // "18446744073709551616", the value before the last digit is 1844674407370955161, which
        // exceeds (max − 6) / 10 = 1844674407370955160, so the function returns 0 instead of
        // wrapping.
        if (value > (std::numeric_limits<quint64>::max() - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

QString stringByDeduplicating(const QString& text, const QString& characters)
{
    // When every character to deduplicate is a single code unit that stands alone
    // (below the combining marks, not CR or LF), a repeat shows as two equal code
    // units side by side; without such a pair there is nothing to remove. This
    // keeps the common case (a path without "//") cheap.
    const bool singleUnits = std::all_of(characters.cbegin(), characters.cend(), [](QChar c) {
        // These are the code units that TextOffsets also treats as one character each, so a
        // code-unit pair test finds every repeat.
        return c.unicode() < 0x300 && c != QLatin1Char('\r') && c != QLatin1Char('\n');
    });
    if (singleUnits) {
        bool mayRepeat = false;
        for (qsizetype i = 1; i < text.size() && !mayRepeat; ++i)
            mayRepeat = text.at(i) == text.at(i - 1) && characters.contains(text.at(i));
        if (!mayRepeat)
            return text;
    }
    // The general path works on grapheme clusters. Only adjacent repeats of a listed character
    // fold: "a//b/c" with "/" gives "a/b/c".
    const QStringList chars = TextOffsets(text).characters();
    if (chars.size() < 2)
        return text;
    const QStringList set = TextOffsets(characters).characters();
    QString result;
    QString previous;
    bool hasPrevious = false;
    for (const QString& c : chars) {
        // previous is updated only on kept characters, but a skipped character equals previous
        // anyway, so runs of any length fold to one.
        if (hasPrevious && c == previous && set.contains(c))
            continue;
        result += c;
        previous = c;
        hasPrevious = true;
    }
    return result;
}

QString fileAndFolderSafeName(const QString& text)
{
    // Colons become U+A789 before slashes become ":". The reverse order would turn the new colons
    // into U+A789 as well, so "a/b:c" keeps its two signs apart.
    QString result = CanonicalText::nfc(text);
    result.replace(QLatin1Char(':'), modifier_letter_colon);
    result = CanonicalText::nfc(result);
    result.replace(QLatin1Char('/'), QLatin1Char(':'));
    return result;
}

namespace {

enum class ControlKind { none, lineBreak, dropped };

ControlKind controlKind(char16_t c)
{
    // Tab through CR, NEL and the line and paragraph separators are tested first, because tab and
    // LF are also below 0x20 and would otherwise be dropped.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029)
        return ControlKind::lineBreak;
    // This covers the rest of C0, DEL and C1, the bidirectional embeddings and overrides
    // U+202A–U+202E, and the isolates U+2066–U+2069.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
        return ControlKind::dropped;
    return ControlKind::none;
}

} // namespace

QString withoutControlCharacters(const QString& text)
{
    const auto isPlain = [](QChar c) { return controlKind(c.unicode()) == ControlKind::none; };
    // A text with no control characters comes back unchanged, without a copy.
    if (std::all_of(text.cbegin(), text.cend(), isPlain))
        return text;
    QString result;
    result.reserve(text.size());
    bool spacePending = false;
    for (const QChar c : text) {
        switch (controlKind(c.unicode())) {
        case ControlKind::lineBreak:
            // A break only marks a pending space, which is written before the next kept character.
            // Runs of breaks therefore give one space, and breaks at either end vanish:
            // "\na\r\n\tb\n" gives "a b". Dropped characters do not clear the mark.
            spacePending = !result.isEmpty();
            break;
        case ControlKind::dropped:
            break;
        case ControlKind::none:
            if (spacePending)
                result += QLatin1Char(' ');
            spacePending = false;
            result += c;
            break;
        }
    }
    return result;
}

// Each separator character becomes a piece of its own, and the runs between separators are kept
// whole: "a, b" with ", " gives ["a", ",", " ", "b"].
QStringList splitIncludingSeparator(const QString& text, const QString& separators)
{
    const QStringList separatorChars = TextOffsets(separators).characters();
    QStringList pieces;
    QString run;
    for (const QString& c : TextOffsets(text).characters()) {
        if (separatorChars.contains(c)) {
            if (!run.isEmpty())
                pieces.append(run);
            run.clear();
            pieces.append(c);
        } else {
            run += c;
        }
    }
    if (!run.isEmpty())
        pieces.append(run);
    return pieces;
}

qsizetype clampedIndex(const QString& text, qsizetype characterOffset)
{
    return TextOffsets(text).utf16Position(characterOffset);
}

// The UTF-16 position is first moved back to the start of its character, then the offset is
// applied and clamped to 0 … count. With "a" + "e" + U+0301 (boundaries 0, 1, 3), position 2 and
// offset +1 give start 1, target 2, and result 3.
qsizetype clampedIndex(const QString& text, qsizetype utf16Position, qsizetype characterOffset)
{
    const TextOffsets offsets(text);
    // A position inside a character counts from that character's start.
    qsizetype start = 0;
    while (start < offsets.characterCount() && offsets.utf16Position(start + 1) <= utf16Position)
        ++start;
    const qsizetype limit = offsets.characterCount();
    qsizetype target;
    // Comparing against limit − start and −start keeps start + characterOffset from overflowing
    // with huge offsets.
    if (characterOffset > 0)
        target = characterOffset > limit - start ? limit : start + characterOffset;
    else
        target = characterOffset < -start ? 0 : start + characterOffset;
    return offsets.utf16Position(target);
}

// Length is counted in characters, not code units. On a tie the first text wins, and an empty list
// gives an empty text.
QString longest(const QStringList& texts)
{
    QString best;
    qsizetype bestCount = -1;
    for (const QString& text : texts) {
        const qsizetype count = TextOffsets(text).characterCount();
        if (count > bestCount) {
            best = text;
            bestCount = count;
        }
    }
    return best;
}

std::optional<QString> fromAny(const QVariant& value)
{
    if (!value.isValid())
        return std::nullopt;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Every signed integer type is widened to 64 bits. Unsigned types, floats and everything else
    // fall to the default case and give none.
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return shortestDouble(value.toDouble());
    default:
        return std::nullopt;
    }
}

QString fromAny(const QVariant& value, const QString& defaultValue)
{
    // Only a non-empty text counts; numbers and Booleans also give the default.
    if (value.metaType().id() == QMetaType::QString && !value.toString().isEmpty())
        return value.toString();
    return defaultValue;
}

std::optional<QString> nonEmpty(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QString stringByDeletingPrefix(const QString& text, const QString& prefix)
{
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

QString stringByDeletingSuffix(const QString& text, const QString& suffix)
{
    return text.endsWith(suffix) ? text.chopped(suffix.size()) : text;
}

bool hasPrefix(const QString& text, const QStringList& prefixes)
{
    // Both sides are lowered, so the match ignores case, and an empty prefix matches every text.
    const QString lower = text.toLower();
    for (const QString& prefix : prefixes) {
        if (lower.startsWith(prefix.toLower()))
            return true;
    }
    return false;
}

} // namespace String
