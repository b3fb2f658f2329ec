// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/ConversionTransformer.h"

#include "core/CanonicalSpelling.h"
#include "core/CanonicalText.h"
#include "core/RegularExpression.h"
#include "core/String+case.h"
#include "core/String+find.h"
#include "core/String+titleCase.h"
#include "core/String+utilities.h"
#include "core/TextOffsets.h"
#include "rules/LookupSearch.h"

#include <QSet>

namespace {

const QString kUnderscore = QStringLiteral("_");

// Characters other systems refuse in a name: the reserved punctuation and the
// control characters.
bool isRefused(char32_t c)
{
    static const QString reserved = QStringLiteral("\\?%*:|\"<>");
    // Only ASCII code points can be refused: those below 0x20, 0x7F, and the listed punctuation.
    // '/' and '.' pass through, so separators survive.
    return c < 0x20 || c == 0x7F || (c < 0x80 && reserved.contains(QChar(c)));
}

QString compatiblePiece(const QString& piece)
{
    // Each piece is trimmed, stripped of marks and composed. After that, every code point at 0x80
    // or above becomes "_", one per code point even when it takes two UTF-16 units, and so does
    // every refused character; for example " a*b " becomes "a_b".
    const QString folded = CanonicalText::nfc(String::withoutDiacritics(piece.trimmed()));
    QString result;
    for (const char32_t c : folded.toUcs4())
        result += (c >= 0x80 || isRefused(c)) ? kUnderscore : QString::fromUcs4(&c, 1);
    return result;
}

// Device names that other systems reserve, with or without an extension.
bool isReservedDeviceName(const QString& stem)
{
    static const QSet<QString> names = [] {
        // The set holds four names plus COM1–COM9 and LPT1–LPT9, which makes 22 entries, built
        // once.
        QSet<QString> set { "CON", "PRN", "AUX", "NUL" };
        for (int i = 1; i <= 9; ++i)
            set << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        return set;
    }();
    // Upper-casing the stem makes the check ignore case, so "con" matches as well.
    return names.contains(stem.toUpper());
}

// A device name gets "_" after its stem; trailing dots and spaces become "_".
QString compatibleComponent(QString component)
{
    // Empty components, ".", and ".." are left alone, so empty segments and relative references
    // keep their meaning.
    if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String(".."))
        return component;
    const qsizetype dot = component.indexOf(QLatin1Char('.'));
    // The stem is the text before the first dot, so "aux.tar.gz" becomes "aux_.tar.gz".
    const QString stem = dot < 0 ? component : component.left(dot);
    if (isReservedDeviceName(stem))
        component.insert(stem.size(), kUnderscore);
    // The loop walks back from the end and replaces each dot or space until it meets another
    // character, so "name. ." becomes "name___".
    for (qsizetype i = component.size() - 1; i >= 0; --i) {
        const QChar c = component.at(i);
        if (c != QLatin1Char('.') && c != QLatin1Char(' '))
            break;
        component[i] = QLatin1Char('_');
    }
    return component;
}

// The marks dropped from the characters that have them; the others keep
// their spelling, so a folder without marks stays the folder it was.
QString withoutMarks(const QString& text)
{
    // Pure ASCII text has no marks to drop and is returned unchanged.
    if (String::isAscii(text))
        return text;
    const CanonicalSpelling spelling(text);
    // Ranges are found in the normalized text, and CanonicalSpelling maps them back, so characters
    // that are not replaced keep their original spelling.
    const TextOffsets characters(spelling.normalized());
    QList<RangeReplacement> replacements;
    for (qsizetype i = 0; i < characters.characterCount(); ++i) {
        const QStringView character = characters.character(i);
        QString bare = String::withoutDiacritics(character.toString());
        // Only characters that actually change are recorded, which leaves the rest of the text as
        // it was.
        if (bare != character)
            replacements.append({ characters.utf16Range({ i, i + 1 }), std::move(bare) });
    }
    return spelling.replacing(replacements);
}

} // namespace

QString ConversionTransformer::helpText() const
{
    return QStringLiteral(
        "This Rename-Action can be used to apply character conversions to a Filename, Path or Extension.");
}

void ConversionTransformer::run(TransformMode, TransformScope transformScope, const TransformerProperties& properties,
    File& file, FileIndex&, TransformerState&)
{
    const QString text = file.transformed.getTransformedText(transformScope);
    // The converted text replaces exactly the scope it was read from.
    file.transformed.setTransformedText(convertText(text, properties), transformScope);
}

QString ConversionTransformer::convertText(const QString& text, const TransformerProperties& properties)
{
    const FindParameters parameters(properties.conversionFindText, properties.conversionFindWildcards,
        properties.conversionFindRegex, properties.conversionFindCaseInsensitive, properties.conversionFindFirst);
    QString pattern = parameters.pattern();
    // An empty find text falls back to ".*". Since anchors match at line breaks, this makes the
    // conversion apply to the whole of each line.
    if (pattern.isEmpty())
        pattern = QStringLiteral(".*");
    CompareOptions options = CompareOptions(CompareOption::regularExpression) | CompareOption::anchorsMatchLines;
    if (parameters.caseInsensitive)
        options |= CompareOption::caseInsensitive;
    QString error;
    QList<TextRange> found = String::ranges(text, pattern, options, &error);
    // A bad pattern throws even when no conversion type is set, because the check comes before the
    // early return.
    if (!error.isEmpty())
        throw regularExpressionError(error);
    if (!properties.conversionType)
        return text;
    // With findFirst, only the first range is kept.
    if (parameters.findFirst && found.size() > 1)
        found.resize(1);
    QString result = text;
    // Ranges are replaced from last to first, so the offsets of earlier ranges stay valid as
    // lengths change. Each range is converted from the original text, and empty matches are
    // skipped.
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        if (it->length() > 0)
            result.replace(it->start, it->length(), convert(text.mid(it->start, it->length()), *properties.conversionType, properties));
    }
    return result;
}

QString ConversionTransformer::convert(const QString& text, ConversionType type,
    const TransformerProperties& properties)
{
    switch (type) {
    case ConversionType::uppercase: return String::uppercased(text);
    case ConversionType::lowercase: return String::lowercased(text);
    case ConversionType::capitalizefirst: return capitalizedFirstWord(text);
    case ConversionType::capitalizeall: return String::capitalized(text);
    case ConversionType::titlecase: return String::localizedTitlecased(text);
    case ConversionType::removediacritics: return withoutMarks(text);
    case ConversionType::windowscompatibility: return windowsCompatible(text);
    case ConversionType::lookup: return lookedUp(text, properties);
    }
    // This line is reached only for a value outside the listed cases.
    return text;
}

QString ConversionTransformer::capitalizedFirstWord(const QString& text)
{
    // The pattern skips any leading characters that are not lower case and captures the first
    // lower-case letter of each line. It is compiled once, and a failed compile leaves text
    // unchanged.
    static const auto firstLetter = RegularExpression::compile(
        QStringLiteral("^\\P{Ll}*(\\p{Ll})"), RegexOption::anchorsMatchLines);
    if (!firstLetter)
        return text;
    // The first lower-case letter of each line, found in the lower-case text,
    // is capitalised from the letter it came from.
    bool failed = false;
    // The callback receives the lower-cased text and returns the ranges to capitalise. For
    // example, "HELLO world\nFOO" is lowered and its ranges mark "h" and "f", which gives "Hello
    // world\nFoo".
    const QString result = String::lowercasedCapitalizing(text, icu::Locale::getRoot(), [&](const QString& lowered) {
        QList<TextRange> letters;
        const auto found = firstLetter->matches(lowered);
        // If matching fails, the original text is returned, not a half-converted one.
        failed = !found;
        for (const RegexMatch& match : found.value_or(QList<RegexMatch> {})) {
            if (const auto& letter = match.groups.value(0))
                letters.append(*letter);
        }
        return letters;
    });
    return failed ? text : result;
}

QString ConversionTransformer::windowsCompatible(const QString& text)
{
    QString joined;
    // Pieces are folded separately with their separators, and compatiblePiece keeps "/" and "."
    // because they are ASCII and not refused.
    for (const QString& piece : String::splitIncludingSeparator(text, QStringLiteral("/.")))
        joined += compatiblePiece(piece);
    // The joined text is then split on "/" so that device names and trailing dots are handled per
    // component.
    QStringList components = joined.split(QLatin1Char('/'));
    for (QString& component : components)
        component = compatibleComponent(component);
    return components.join(QLatin1Char('/'));
}

QString ConversionTransformer::lookedUp(const QString& text, const TransformerProperties& properties)
{
    // A missing table acts as an empty one, and each missing flag acts as false. forTable reuses
    // the search it built last when the table shares the same storage.
    const QList<QStringList> table = properties.conversionLookup.value_or(QList<QStringList>());
    return LookupSearch::forTable(table)->apply(text, properties.conversionLookupCaseInsensitive.value_or(false),
        properties.conversionLookupAnchorStart.value_or(false), properties.conversionLookupAnchorEnd.value_or(false));
}
