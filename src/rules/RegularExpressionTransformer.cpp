// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/RegularExpressionTransformer.h"

#include "core/CanonicalSpelling.h"
#include "core/CanonicalText.h"
#include "core/RegularExpression.h"
#include "core/TextOffsets.h"
#include "rules/ReplacementTemplate.h"
#include "rules/RuleBounds.h"
#include "tokens/RegExpResolver.h"

// The pattern is put in NFD to match the decomposed text that replaceAll and replaceFirst search.
// The template is checked against the group count before any text is touched, so "$3" with two
// groups fails at once.
RegularExpression RegularExpressionTransformer::compiled(const QString& find, const QString& replacementTemplate,
    bool caseInsensitive)
{
    QString error;
    auto expression = RegularExpression::compile(
        CanonicalText::nfd(find), caseInsensitive ? RegexOptions(RegexOption::caseInsensitive) : RegexOptions(), &error);
    if (!expression)
        throw regularExpressionError(error);
    ReplacementTemplate::check(replacementTemplate, expression->groupCount());
    return *expression;
}

QString RegularExpressionTransformer::helpText() const
{
    return QStringLiteral("This Rename-Action can be used to find and replace text using Regular Expressions.\n\n"
                          "Capture groups can be used in Replace as $1, $2 etc...");
}

void RegularExpressionTransformer::run(TransformMode mode, TransformScope transformScope,
    const TransformerProperties& properties, File& file, FileIndex&, TransformerState&)
{
    // An empty resolved pattern leaves the name as it is.
    const QString find = RegExpResolver::resolveRegExp(properties.regexFindText.value_or(TokenString())).pattern;
    if (find.isEmpty())
        return;
    const QString replacementTemplate = resolvedTemplate(mode, properties.regexReplaceText, file);
    // The text as earlier rules left it for this scope.
    const QString text = file.transformed.getTransformedText(transformScope);
    const bool caseInsensitive = properties.regexCaseInsensitive.value_or(false);
    const QString result = properties.regexFindFirst.value_or(false)
        ? replaceFirst(find, replacementTemplate, text, caseInsensitive)
        : replaceAll(find, replacementTemplate, text, caseInsensitive);
    file.transformed.setTransformedText(result, transformScope);
}

QString RegularExpressionTransformer::replaceAll(const QString& find, const QString& replacementTemplate,
    const QString& text, bool caseInsensitive)
{
    const RegularExpression expression = compiled(find, replacementTemplate, caseInsensitive);
    const CanonicalSpelling spelling(text, CanonicalSpelling::Form::decomposed);
    QString error;
    bool tooLong = false;
    // The replacement stops at MAX_BUILT_LENGTH. tooLong is tested before the missing result, so
    // an overrun fails as a name that is too long, not as a regular expression error.
    const auto replaced = expression.replacements(spelling.normalized(), replacementTemplate, &error,
        RuleBounds::MAX_BUILT_LENGTH, &tooLong, spelling.spelledFrom(0));
    if (tooLong)
        throw RuleBounds::builtTooLong();
    if (!replaced)
        throw regularExpressionError(error);
    // Only the replaced ranges are written back in place; the rest keeps its original spelling.
    return spelling.replacing(*replaced);
}

QString RegularExpressionTransformer::replaceFirst(const QString& find, const QString& replacementTemplate,
    const QString& text, bool caseInsensitive)
{
    const RegularExpression expression = compiled(find, replacementTemplate, caseInsensitive);
    const CanonicalSpelling spelling(text, CanonicalSpelling::Form::decomposed);
    const QString& subject = spelling.normalized();
    QString error;
    const auto match = expression.firstMatch(subject, &error);
    // An error text means failure even when no match came back, so it is tested before the match.
    if (!error.isEmpty())
        throw regularExpressionError(error);
    if (!match)
        return text;
    // A match whose range starts or ends inside a character is left unreplaced.
    if (!TextOffsets(subject).characterRange(match->range))
        return text; // the match splits a character
    bool tooLong = false;
    // The expression is run again on the matched slice alone, so the template is expanded against
    // that one match.
    const auto replaced = expression.replaceAll(subject.mid(match->range.start, match->range.length()),
        replacementTemplate, &error, RuleBounds::MAX_BUILT_LENGTH, &tooLong, spelling.spelledFrom(match->range.start));
    if (tooLong)
        throw RuleBounds::builtTooLong();
    if (!replaced)
        throw regularExpressionError(error);
    // The length of the whole name after the change: a 100-unit subject with a 10-unit match
    // replaced by 50 units gives 140.
    RuleBounds::checkBuilt(subject.size() - match->range.length() + replaced->size());
    return spelling.replacing({ { match->range, *replaced } });
}
