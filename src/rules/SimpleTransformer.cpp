// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/SimpleTransformer.h"

#include "core/CanonicalSpelling.h"
#include "core/CanonicalText.h"
#include "core/String+find.h"
#include "core/String+utilities.h"
#include "rules/ReplacementTemplate.h"
#include "rules/RuleBounds.h"
#include "rules/TextReplacement.h"

QString SimpleTransformer::helpText() const
{
    return QStringLiteral("This Rename-Action can be used to find some text and replace it with some other text.\n\n"
                          "When using wildcards (*), the captured wildcard text can be used in Replace using $1, $2 "
                          "etc. for each matched wildcard.");
}

void SimpleTransformer::run(TransformMode mode, TransformScope transformScope, const TransformerProperties& properties,
    File& file, FileIndex&, TransformerState&)
{
    // An empty find text is a no-op, tested before any replacement is resolved.
    if (properties.simpleFindText.value_or(QString()).isEmpty())
        return;
    const QString text = file.transformed.getTransformedText(transformScope);
    // Pattern mode reads the replace text as a template; plain mode inserts it as it is.
    const QString replace = usesPattern(properties) ? resolvedTemplate(mode, properties.simpleReplaceText, file)
                                                    : resolvedText(mode, properties.simpleReplaceText, file);
    file.transformed.setTransformedText(replaceText(replace, text, properties), transformScope);
}

// The wildcard flag counts only when the find text holds '*' or '#'; replaceText repeats this test
// and both must agree, or a template would be inserted as plain text or plain text read as a
// template.
bool SimpleTransformer::usesPattern(const TransformerProperties& properties)
{
    const QString find = properties.simpleFindText.value_or(QString());
    const bool wildcards = properties.simpleWildcards.value_or(false)
        && (find.contains(QLatin1Char('*')) || find.contains(QLatin1Char('#')));
    return wildcards || properties.simpleFindFirst.value_or(false);
}

QString SimpleTransformer::replaceText(const QString& replace, const QString& text,
    const TransformerProperties& properties)
{
    const QString find = CanonicalText::nfc(properties.simpleFindText.value_or(QString()));
    if (find.isEmpty())
        return text;
    const bool caseInsensitive = properties.simpleCaseInsensitive.value_or(false);
    const bool findFirst = properties.simpleFindFirst.value_or(false);
    const bool wildcards = properties.simpleWildcards.value_or(false)
        && (find.contains(QLatin1Char('*')) || find.contains(QLatin1Char('#')));
    // Matched composed; only the matches are rewritten.
    const CanonicalSpelling spelling(text);
    // Plain replacement of every occurrence; matching ignores diacritics only when the find text
    // has none of its own.
    if (!wildcards && !findFirst) {
        return TextReplacement::replaceOccurrences(
            spelling, find, replace, caseInsensitive, !String::hasDiacritics(find));
    }

    // Find-first without wildcards makes the text a literal pattern, so it takes the regex path
    // for a single match.
    const QString pattern = wildcards ? String::wildcardsAsRegex(find) : String::regexLiteral(find);
    QString error;
    const auto expression = RegularExpression::compile(
        pattern, caseInsensitive ? RegexOptions(RegexOption::caseInsensitive) : RegexOptions(), &error);
    if (!expression)
        throw regularExpressionError(error);
    // A template that names a group the pattern lacks fails before any match is made.
    ReplacementTemplate::check(replace, expression->groupCount());
    CompareOptions options = CompareOption::regularExpression;
    if (caseInsensitive)
        options |= CompareOption::caseInsensitive;
    const QString& source = spelling.normalized();
    QList<TextRange> found = String::ranges(source, pattern, options, &error);
    if (!error.isEmpty())
        throw regularExpressionError(error);
    if (found.isEmpty())
        return text;
    // Find-first keeps only the earliest range.
    if (findFirst)
        found.resize(1);
    QList<RangeReplacement> replacements;
    replacements.reserve(found.size());
    // The running length of the new name: a 20-unit source with a 5-unit match replaced by 12
    // units gives 27. It is checked after each match, so the work stops at the first overrun.
    qsizetype built = source.size();
    for (const TextRange& range : found) {
        const QString matched = source.mid(range.start, range.length());
        bool tooLong = false;
        // Each match is replaced by running the expression on its own slice, which fills the
        // wildcards' groups for the template.
        const auto replaced = expression->replaceAll(
            matched, replace, &error, RuleBounds::MAX_BUILT_LENGTH, &tooLong, spelling.spelledFrom(range.start));
        if (tooLong)
            throw RuleBounds::builtTooLong();
        if (!replaced)
            throw regularExpressionError(error);
        built += replaced->size() - range.length();
        RuleBounds::checkBuilt(built);
        replacements.append({ range, *replaced });
    }
    return spelling.replacing(replacements);
}
