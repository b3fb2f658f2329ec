// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/IcuString.h"
#include "core/RegularExpression.h"

#include <gtest/gtest.h>

#include <unicode/regex.h>

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// What a replacement with a bound gave.
struct Bounded {
    std::optional<QString> result;
    bool tooLong = false;
    QString error;
};

Bounded replaceBounded(const RegularExpression& expression, const QString& text, const QString& replacement, qsizetype maxLength)
{
    Bounded bounded;
    bounded.result = expression.replaceAll(text, replacement, &bounded.error, maxLength, &bounded.tooLong);
    return bounded;
}

// Empty when the bounded replacement agrees with the one without a bound:
// the same text or error, and refused as too long exactly when the text is
// longer than the bound.
std::string mismatch(const QString& pattern, const QString& text, const QString& replacement, qsizetype maxLength)
{
    const auto expression = RegularExpression::compile(pattern, {});
    if (!expression)
        return "the pattern does not compile";
    QString realError;
    const std::optional<QString> real = expression->replaceAll(text, replacement, &realError);
    const Bounded bounded = replaceBounded(*expression, text, replacement, maxLength);
    const auto describe = [](const Bounded& b) {
        if (b.tooLong)
            return std::string("refused as too long");
        if (!b.result)
            return "error \"" + b.error.toStdString() + "\"";
        return "a text of " + std::to_string(b.result->size());
    };
    if (!real) {
        if (bounded.result || bounded.tooLong || bounded.error != realError)
            return describe(bounded) + " where the replacement fails with \"" + realError.toStdString() + "\"";
        return {};
    }
    if (real->size() > maxLength) {
        if (!bounded.tooLong || bounded.result)
            return describe(bounded) + " where the text of " + std::to_string(real->size()) + " is past the bound";
        return {};
    }
    if (bounded.tooLong || bounded.result != real)
        return describe(bounded) + " where the text of " + std::to_string(real->size()) + " is within the bound";
    return {};
}

QString repeated(const QString& piece, int times)
{
    return piece.repeated(times);
}

// Patterns, text pieces and template pieces of every kind the matcher reads.
const QStringList kPatterns { "a", "a+", "(a)(b)?", "(a+)|(b+)", "(?<n1>a)(?<x>b*)", "(a*)", "[ab]+?", "(?=a)",
    "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", "((a)|b)+", "(.)(.)?", "\\p{L}+" };
const QStringList kTextPieces { "a", "b", "c", "l", QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("e\xCC\x81"),
    QString(QChar(0xD800)) };
// Literal characters, escapes, and references good and wrong.
const QStringList kTemplatePieces { "x", QString::fromUtf8("\xF0\x9F\x98\x80"), QString(QChar(0xDC00)), "\\$",
    "\\\\", "\\", "\\x", "\\\xF0\x9F\x98\x80", "$", "$0", "$1", "$2", "$9", "$12", "$123", "$10", "$x",
    QString::fromUtf8("$\xD9\xA1"), QString::fromUtf8("$\xF0\x9D\x9F\x8F"), "${n1}", "${x}", "${nope}", "${", "${n1",
    "${0}", "\\u0041", "\\uD83D\\uDE00", "\\uD83D", "\\U0001F600", "\\U00110000", "\\uZZ", "\\u12", "\\U1234" };

// A random pattern, text and template of those pieces.
struct GeneratedCase {
    QString pattern;
    QStringList text;
    QStringList replacement;
};

GeneratedCase generatedCase(std::mt19937& random)
{
    const auto pick = [&](qsizetype low, qsizetype high) {
        return std::uniform_int_distribution<qsizetype>(low, high)(random);
    };
    GeneratedCase made;
    made.pattern = kPatterns.at(pick(0, kPatterns.size() - 1));
    for (qsizetype i = pick(0, 12); i > 0; --i)
        made.text << kTextPieces.at(pick(0, kTextPieces.size() - 1));
    for (qsizetype i = pick(0, 10); i > 0; --i)
        made.replacement << kTemplatePieces.at(pick(0, kTemplatePieces.size() - 1));
    return made;
}

// Leaves pieces out of the template, then of the text, while `failing` still
// fails; `failure` ends as the last failure.
void shrink(QStringList& replacement, QStringList& text, std::string& failure,
    const std::function<std::string(const QString& text, const QString& replacement)>& failing)
{
    for (QStringList* pieces : { &replacement, &text }) {
        for (qsizetype i = 0; i < pieces->size();) {
            QStringList fewer = *pieces;
            fewer.removeAt(i);
            const QStringList& otherText = pieces == &text ? fewer : text;
            const QStringList& otherReplacement = pieces == &replacement ? fewer : replacement;
            const std::string still = failing(otherText.join(QString()), otherReplacement.join(QString()));
            if (!still.empty()) {
                *pieces = fewer;
                failure = still;
            } else {
                ++i;
            }
        }
    }
}

} // namespace

// Only a result really past the bound is refused: each replacement counts
// what it puts in (a reference as long as its group in this match, an
// escape as the one character it stands for), not the template's own text.
TEST(RegularExpressionReplace, refusesOnlyAResultPastTheBound)
{
    constexpr qsizetype bound = 100;
    const QString a200(200, QLatin1Char('a'));
    struct Case {
        const char* name;
        QString pattern;
        QString text;
        QString replacement;
        qsizetype length; // of the result; past the bound: refused
    };
    const Case cases[] = {
        { "90 references to a group of one unit in a long match", "^(.).*$", a200, repeated("$1", 90), 90 },
        { "references to the whole match, at the bound", "a+", QString(50, 'a'), "$0$0", 100 },
        { "references to the whole match, one past", "a+", QString(50, 'a') + "b", "$0$0$0", 151 },
        { "references to the whole match, just past", "a+", QString(51, 'a'), "$0$0", 102 },
        { "groups of different lengths", "(a+)(b+)", "aaa" + QString(47, 'b'), "$1$2$2", 3 + 47 + 47 },
        { "groups of different lengths, past", "(a+)(b+)", "aaaa" + QString(48, 'b') + "c", "$2$2$1", 96 + 4 + 1 },
        { "escaped dollars are copied, not references", "(a+)", a200, repeated("\\$1", 50), 100 },
        { "escaped dollars, one more", "(a+)", a200, repeated("\\$1", 50) + "x", 101 },
        { "a group that took no part", "(x)?(a+)", a200, repeated("$1", 90) + "$2", 200 },
        { "a named group at the bound", "(?<word>a+)", QString(50, 'a'), "${word}${word}", 100 },
        { "a named group past it", "(?<word>a+)", QString(51, 'a'), "${word}${word}", 102 },
        { "character codes count as their characters", "a", "a", repeated("\\u0041", 20), 20 },
        { "a code beyond the basic plane is two units", "a", "a", repeated("\\U0001F600", 50), 100 },
        { "a code beyond it, past", "a", "a", repeated("\\U0001F600", 50) + "x", 101 },
        { "the text between and after the matches", "b", "b" + QString(98, 'c'), "xx", 100 },
        { "the text between and after the matches, past", "b", "b" + QString(99, 'c'), "xx", 101 },
        { "matches between all characters", "(?=a)", QString(50, 'a'), "x", 100 },
        { "matches between all characters, past", "(?=a)", QString(51, 'a'), "x", 102 },
        { "two digits name group 1 and a digit", "(a)", "a", repeated("$12", 33), 66 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expression = RegularExpression::compile(c.pattern, {});
        ASSERT_TRUE(expression);
        const std::optional<QString> real = expression->replaceAll(c.text, c.replacement);
        ASSERT_TRUE(real);
        ASSERT_EQ(real->size(), c.length) << "the case's own arithmetic";
        const Bounded bounded = replaceBounded(*expression, c.text, c.replacement, bound);
        EXPECT_EQ(bounded.tooLong, c.length > bound);
        EXPECT_EQ(bounded.result, c.length > bound ? std::nullopt : real);
        EXPECT_EQ(bounded.error, QString());
    }
}

// A template that names no group fails as it does without a bound, with the
// same error, however long it is; a text without a match is left as it is.
TEST(RegularExpressionReplace, aWrongReferenceFailsAsWithoutABound)
{
    const QString longLiteral(500, QLatin1Char('x'));
    struct Case {
        const char* name;
        QString pattern;
        QString text;
        QString replacement;
    };
    const Case cases[] = {
        { "a dollar at the end", "a", "a", longLiteral + "$" },
        { "a dollar before a letter", "a", "a", "$x" },
        { "a group the pattern lacks", "(a)", "a", "$2" },
        { "a name the pattern lacks", "(?<word>a)", "a", "${other}" },
        { "a name not closed", "(?<word>a)", "a", "${word" },
        { "long references before the wrong one", "(a+)", QString(300, 'a'), repeated("$1", 100) + "$" },
        { "no match at all", "z", "a", "$" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mismatch(c.pattern, c.text, c.replacement, 100), "");
    }
}

// Random patterns, texts and templates of every kind of piece the matcher
// reads: the bounded replacement gives the unbounded one's text or error,
// and refuses exactly the results past the bound. Prints the seed and the
// shortest failing template and text found by leaving pieces out.
TEST(RegularExpressionReplace, generatedTemplatesAreRefusedExactlyPastTheBound)
{
    const unsigned seed = std::random_device {}();
    std::mt19937 random(seed);
    const auto pick = [&](qsizetype low, qsizetype high) {
        return std::uniform_int_distribution<qsizetype>(low, high)(random);
    };
    for (int round = 0; round < 3000; ++round) {
        auto [pattern, text, replacement] = generatedCase(random);
        const auto expression = RegularExpression::compile(pattern, {});
        ASSERT_TRUE(expression) << pattern.toStdString();
        const std::optional<QString> real = expression->replaceAll(text.join(QString()), replacement.join(QString()));
        // Bounds at, just around and well away from the result's length.
        const qsizetype length = real ? real->size() : 10;
        const qsizetype maxLength = std::max<qsizetype>(0, length + pick(-2, 2) * (pick(0, 3) ? 1 : 7));

        std::string failure = mismatch(pattern, text.join(QString()), replacement.join(QString()), maxLength);
        if (failure.empty())
            continue;
        shrink(replacement, text, failure, [&](const QString& shorterText, const QString& shorterReplacement) {
            return mismatch(pattern, shorterText, shorterReplacement, maxLength);
        });
        FAIL() << "seed " << seed << ", pattern " << pattern.toStdString() << ", text \""
               << text.join(QString()).toStdString() << "\", template \"" << replacement.join(QString()).toStdString()
               << "\", bound " << maxLength << ": " << failure;
    }
}

// The template is read here, not by the matcher, so that a group's text may
// come from elsewhere: for random patterns, texts and templates, it gives what
// the matcher's own replacement gives, text or failure. Prints the seed and
// the shortest failing template and text found by leaving pieces out.
TEST(RegularExpressionReplace, generatedTemplatesGiveWhatTheMatcherGives)
{
    const unsigned seed = std::random_device {}();
    std::mt19937 random(seed);
    // Empty when both agree.
    const auto differs = [](const QString& pattern, const QString& text, const QString& replacement) -> std::string {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError {};
        const std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(IcuString::toIcu(pattern), 0, parseError, status));
        const icu::UnicodeString input = IcuString::toIcu(text);
        const std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
        const icu::UnicodeString matcherResult = matcher->replaceAll(IcuString::toIcu(replacement), status);
        const auto ours = RegularExpression::compile(pattern, {})->replaceAll(text, replacement);
        if (U_FAILURE(status))
            return ours ? "a text where the matcher fails" : std::string();
        if (!ours)
            return "a failure where the matcher gives a text";
        if (*ours != IcuString::fromIcu(matcherResult))
            return "\"" + ours->toStdString() + "\" where the matcher gives \""
                + IcuString::fromIcu(matcherResult).toStdString() + "\"";
        return {};
    };
    for (int round = 0; round < 3000; ++round) {
        auto [pattern, text, replacement] = generatedCase(random);
        std::string failure = differs(pattern, text.join(QString()), replacement.join(QString()));
        if (failure.empty())
            continue;
        shrink(replacement, text, failure, [&](const QString& shorterText, const QString& shorterReplacement) {
            return differs(pattern, shorterText, shorterReplacement);
        });
        FAIL() << "seed " << seed << ", pattern " << pattern.toStdString() << ", text \""
               << text.join(QString()).toStdString() << "\", template \"" << replacement.join(QString()).toStdString()
               << "\": " << failure;
    }
}

// What a reference puts in may come from elsewhere than the searched text;
// copied text and a group that took no part are as the template says.
TEST(RegularExpressionReplace, AGroupsTextMayComeFromElsewhere)
{
    const auto expression = RegularExpression::compile(QStringLiteral("(a)(x)?(b)"), {});
    ASSERT_TRUE(expression);
    const auto spelled = [](TextRange range) { return QStringLiteral("<%1,%2>").arg(range.start).arg(range.end); };
    EXPECT_EQ(expression->replaceAll(QStringLiteral("zab-ab"), QStringLiteral("$3\\$$2$1"), nullptr, -1, nullptr, spelled),
        QStringLiteral("z<2,3>$<1,2>-<5,6>$<4,5>"));
}
