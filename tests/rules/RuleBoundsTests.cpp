// SPDX-License-Identifier: GPL-3.0-or-later
#include "RuleFixtures.h"

#include "rules/LookupSearch.h"
#include "rules/Recipe.h"
#include "rules/RegularExpressionTransformer.h"
#include "rules/RuleBounds.h"
#include "rules/SimpleTransformer.h"
#include "rules/TextInsertion.h"
#include "rules/TextReplacement.h"
#include "tokens/AttributeResolver.h"
#include "tokens/DecodingError.h"
#include "tokens/TransformError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Several expected messages below write these bounds out as numbers (1000 rules, 1000 tokens,
// 16384 characters), so those texts must change with the bounds.
constexpr qsizetype kRules = RuleBounds::MAX_RULES;
constexpr qsizetype kText = RuleBounds::MAX_TEXT_LENGTH;
constexpr qsizetype kTokens = RuleBounds::MAX_TOKENS;
constexpr qsizetype kBuilt = RuleBounds::MAX_BUILT_LENGTH;

// Extra top-level fields such as "id" or "description" are inserted after type and properties, so
// a field under either of those keys would replace it.
QJsonObject ruleOf(const QString& type, const QJsonObject& properties, const QJsonObject& fields = {})
{
    QJsonObject rule { { "type", type }, { "properties", properties } };
    for (auto it = fields.begin(); it != fields.end(); ++it)
        rule.insert(it.key(), it.value());
    return rule;
}

// Wraps the rules under "transformers", the key Recipe::fromData reads in these tests, as compact
// JSON.
QByteArray recipeOf(const QJsonArray& rules)
{
    return QJsonDocument(QJsonObject { { "transformers", rules } }).toJson(QJsonDocument::Compact);
}

QJsonArray textOf(const QString& text)
{
    return QJsonArray { QJsonObject { { "string", text } } };
}

QString longText(qsizetype length)
{
    return QString(length, QLatin1Char('x'));
}

// A recipe of `count` prefix rules, each adding "a", for the bound on rules.
QByteArray prefixRules(qsizetype count)
{
    QJsonArray rules;
    for (qsizetype i = 0; i < count; ++i)
        rules.append(ruleOf("prefix", { { "prefixText", textOf("a") } }));
    return recipeOf(rules);
}

// A text of `count` date tokens with one plain text between each two.
QJsonArray dateTokens(qsizetype count)
{
    // Tokens alternate, starting with a date, so `count` is the number of tokens of both kinds: 3
    // gives a date, "-", a date. The token bound counts both kinds, as the "1001 tokens" message
    // shows.
    QJsonArray text;
    for (qsizetype i = 0; i < count; ++i) {
        if (i % 2)
            text.append(QJsonObject { { "string", "-" } });
        else
            text.append(QJsonObject { { "attribute", "file.creationDate" }, { "timeZone", "UTC" } });
    }
    return text;
}

QString refused(const QString& reason)
{
    return QStringLiteral("The recipe is refused: ") + reason + QLatin1Char('.');
}

// The one error every growth case below expects: on the file in the preview, and as message and
// informative text joined in the full run.
const QString kTooLong = QStringLiteral("Name too long: The rules make a name of more than %1 characters, "
                                        "far longer than a file name or path may be.")
                             .arg(kBuilt);

} // namespace

// A recipe holds at most so many rules, so long a text and so many tokens in
// a text; beyond any of them it is refused whole, saying which rule and field
// and the bound. At each bound it loads.
TEST_F(RulesTest, ARecipeBeyondItsBoundsIsRefusedWithTheBound)
{
    // The second row's second cell is one character past the text bound, so the error names row 2.
    QJsonArray lookup { QJsonArray { "a", "b" }, QJsonArray { "c", longText(kText + 1) } };
    // A plain text of half the bound and a date token whose prefix is the other half: together
    // exactly the bound, so text around a token counts with the plain texts. One more plain "x"
    // makes 16385 and is refused.
    QJsonArray longTokens = textOf(longText(kText / 2));
    longTokens.append(QJsonObject { { "attribute", "file.creationDate" }, { "prefix", longText(kText / 2) } });
    QJsonArray overLongTokens = longTokens;
    overLongTokens.append(QJsonObject { { "string", "x" } });
    struct Case {
        const char* name;
        QByteArray recipe;
        QString error; // empty: it loads
        // The number of rules the recipe must hold when it loads: one, unless a case says more.
        qsizetype rules = 1;
    };
    // An error names a field by its current key even when the recipe used an older one, as the
    // "caseMatch" case shows. A text field is bounded on any kind of rule, even one that does not
    // use it.
    const Case cases[] = {
        { "as many rules as a recipe may hold", prefixRules(kRules), {}, kRules },
        { "one rule more", prefixRules(kRules + 1), refused("it holds 1001 rules; a recipe may hold at most 1000") },
        { "the longest prefix", recipeOf({ ruleOf("prefix", { { "prefixText", textOf(longText(kText)) } }) }), {} },
        { "a prefix one character longer",
            recipeOf({ ruleOf("prefix", { { "prefixText", textOf(longText(kText + 1)) } }) }),
            refused("rule 1 (prefix): its prefixText holds 16385 characters; a text may hold at most 16384") },
        { "a long text in a later rule",
            recipeOf({ ruleOf("prefix", { { "prefixText", textOf("a") } }),
                ruleOf("suffix", { { "suffixText", textOf(longText(kText + 1)) } }) }),
            refused("rule 2 (suffix): its suffixText holds 16385 characters; a text may hold at most 16384") },
        { "a long find text", recipeOf({ ruleOf("simple", { { "simpleFindText", longText(kText + 1) } }) }),
            refused("rule 1 (simple): its simpleFindText holds 16385 characters; a text may hold at most 16384") },
        { "a long text of another kind's field",
            recipeOf({ ruleOf("trim", { { "setFindText", longText(kText + 1) } }) }),
            refused("rule 1 (trim): its setFindText holds 16385 characters; a text may hold at most 16384") },
        { "a long text under a key of older recipes",
            recipeOf({ ruleOf("conversion", { { "caseMatch", longText(kText + 1) } }) }),
            refused("rule 1 (conversion): its conversionFindText holds 16385 characters; a text may hold at most 16384") },
        { "a long description",
            recipeOf({ ruleOf("prefix", {}, { { "description", longText(kText + 1) } }) }),
            refused("rule 1 (prefix): its description holds 16385 characters; a text may hold at most 16384") },
        { "a long id", recipeOf({ ruleOf("prefix", {}, { { "id", longText(kText + 1) } }) }),
            refused("rule 1 (prefix): its id holds 16385 characters; a text may hold at most 16384") },
        { "a long lookup cell",
            recipeOf({ ruleOf("conversion", { { "conversionType", "lookup" }, { "conversionLookup", lookup } }) }),
            refused("rule 1 (conversion): its conversionLookup row 2 holds 16385 characters; a text may hold at "
                    "most 16384") },
        { "as many tokens as a text may hold", recipeOf({ ruleOf("prefix", { { "prefixText", dateTokens(kTokens) } }) }),
            {} },
        { "one token more", recipeOf({ ruleOf("prefix", { { "prefixText", dateTokens(kTokens + 1) } }) }),
            refused("rule 1 (prefix): its prefixText holds 1001 tokens; a text may hold at most 1000") },
        { "plain texts and the texts around tokens, as long as a text may be",
            recipeOf({ ruleOf("insert", { { "insertText", longTokens } }) }), {} },
        { "one character more of them",
            recipeOf({ ruleOf("insert", { { "insertText", overLongTokens } }) }),
            refused("rule 1 (insert): its insertText holds 16385 characters; a text may hold at most 16384") },
        { "a long date format",
            recipeOf({ ruleOf("set",
                { { "setText",
                    QJsonArray { QJsonObject { { "string", "a" } },
                        QJsonObject { { "attribute", "file.creationDate" }, { "dateFormat", longText(kText + 1) } } } } }) }),
            refused("rule 1 (set): its setText token 2 holds 16385 characters; a text may hold at most 16384") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case either loads with the expected number of rules, or throws a DecodingError whose
        // message must equal the expected one. A case that should load but throws compares its
        // message to an empty text and so fails.
        try {
            const Recipe recipe = Recipe::fromData(c.recipe);
            EXPECT_TRUE(c.error.isEmpty()) << "loaded";
            ASSERT_TRUE(recipe.transformers.has_value());
            EXPECT_EQ(recipe.transformers->size(), c.rules);
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.message().toStdString(), c.error.toStdString());
        }
    }
}

// A recipe read from a file or given as text is refused by its name.
TEST_F(RulesTest, ARefusedRecipeIsNamed)
{
    const QByteArray tooMany = prefixRules(kRules + 1);
    const QString reason = QStringLiteral(" is refused: it holds 1001 rules; a recipe may hold at most 1000.");
    // Written into the fixture's folder so that fromURL reads it as a local file.
    QFile file(dir.filePath("many.recipe"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tooMany);
    file.close();
    try {
        Recipe::fromURL(QUrl::fromLocalFile(file.fileName()));
        ADD_FAILURE() << "loaded";
    } catch (const DecodingError& error) {
        // The file is named by its file name only, in curly quotes, not by its full path.
        EXPECT_EQ(error.message(), QStringLiteral("The recipe “many.recipe”") + reason);
    }
    try {
        Recipe::fromText(QString::fromUtf8(tooMany));
        ADD_FAILURE() << "loaded";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The recipe text") + reason);
    }
}

// A name that the rules would grow past the bound is refused for its file
// without being built: the file keeps the name as it was before that rule, in
// the preview and in the full run. A long text that a later rule cuts back
// within the bound is a name like any other.
TEST_F(RulesTest, ANameGrowingPastTheBoundIsRefusedWithoutBeingBuilt)
{
    // Helpers that each make one rule; the lambdas capture their texts by copy.
    const auto prefix = [](const QString& text) {
        return makeRule(TransformerType::prefix, [=](TransformerProperties& p) { p.prefixText = TokenString::string(text); });
    };
    const auto replace = [](const QString& find, const QString& with) {
        return makeRule(TransformerType::simple, [=](TransformerProperties& p) {
            p.simpleFindText = find;
            p.simpleReplaceText = TokenString::string(with);
        });
    };
    const auto wildcards = [](const QString& find, const QString& with) {
        return makeRule(TransformerType::simple, [=](TransformerProperties& p) {
            p.simpleFindText = find;
            p.simpleWildcards = true;
            p.simpleReplaceText = TokenString::string(with);
        });
    };
    const auto regex = [](const QString& find, const QString& with) {
        return makeRule(TransformerType::regex, [=](TransformerProperties& p) {
            p.regexFindText = TokenString::string(find);
            p.regexReplaceText = TokenString::string(with);
        });
    };
    // Removes `count` characters from the start of the name.
    const auto trimStart = [](qint64 count) {
        return makeRule(TransformerType::trim, [=](TransformerProperties& p) {
            p.trimPosition = QStringLiteral("start");
            p.trimCount = count;
        });
    };
    // Sixteen rows alternating between "a0" to "a1a1" and "a1" to "a0a0". The case expects each
    // row to double what the row before made: "a0", "a1a1", "a0a0a0a0", and after all sixteen,
    // 2^17 characters.
    QList<QStringList> doubling;
    for (int i = 0; i < 16; ++i)
        doubling << QStringList { QStringLiteral("a%1").arg(i % 2), QStringLiteral("a%1a%1").arg(1 - i % 2) };
    const Transformer lookup = makeRule(TransformerType::conversion, [&](TransformerProperties& p) {
        p.conversionType = ConversionType::lookup;
        p.conversionLookup = doubling;
    });
    // Four thousand "$0" references, 8000 characters, within the text bound; on a match of 200
    // letters they would build 800000.
    QString manyRefs;
    for (int i = 0; i < 4000; ++i)
        manyRefs += QStringLiteral("$0");
    // Puts 100 x's before each character the pattern "." finds: on 200 letters, 20000 more
    // characters.
    const Transformer everyCharacter = makeRule(TransformerType::prefix, [](TransformerProperties& p) {
        p.prefixFindText = QStringLiteral(".");
        p.prefixFindRegex = true;
        p.prefixText = TokenString::string(longText(100));
    });
    const auto setText = [](const TokenString& text, TransformScope scope = TransformScope::filename) {
        return makeRule(TransformerType::set, [=](TransformerProperties& p) { p.setText = text; }, scope);
    };
    // Two texts each at the text bound. The cases expect them together to pass the bound on a
    // built name, and also when the rule sets the folder path, which must stay "/data".
    const TokenString twoLongTexts(
        QList<TokenItem> { TokenItem::string(longText(kText)), TokenItem::string(longText(kText)) });
    // A separator as long as the bound by itself.
    const Transformer longSeparator = makeRule(TransformerType::numbering, [](TransformerProperties& p) {
        p.numberSeparatorText = longText(kBuilt);
    });
    // Its letter grows to two in upper case, as the case name says. So kBuilt / 2 + 1 of them,
    // which fit as a prefix, would become kBuilt + 2 characters.
    const Transformer upper = makeRule(TransformerType::conversion, [](TransformerProperties& p) {
        p.conversionType = ConversionType::uppercase;
    });

    struct Case {
        const char* name;
        QString file;
        QList<Transformer> rules;
        QString name_; // the new name
        QString error; // of the file, empty when none
    };
    // kBuilt - 1 x's before "f" make a name of exactly kBuilt, which is built; kBuilt x's make
    // kBuilt + 1, which is refused and leaves "f". A refused rule does not stop the next one, so
    // "b" is still added. Four copies of a quarter of the bound reach it; one more "b" passes it.
    const QString a200 = QString(200, QLatin1Char('a'));
    const Case cases[] = {
        { "a prefix up to the bound", "f", { prefix(longText(kBuilt - 1)) }, longText(kBuilt - 1) + "f", {} },
        { "a prefix past it", "f", { prefix(longText(kBuilt)) }, "f", kTooLong },
        { "a prefix past it, then one that fits", "f", { prefix(longText(kBuilt)), prefix("b") }, "bf", kTooLong },
        { "a long prefix that a trim cuts back", "f", { prefix(longText(kBuilt - 1)), trimStart(kBuilt - 1) }, "f", {} },
        { "each of many letters replaced by a long text", "aaaa", { replace("a", longText(kText)) }, "aaaa", kTooLong },
        { "a wildcard's text repeated many times", "a" + a200, { wildcards("a*", QString(manyRefs).replace("$0", "$1")) },
            "a" + a200, kTooLong },
        { "a pattern's replacement of many references", a200, { regex("a+", manyRefs) }, a200, kTooLong },
        { "a pattern that matches between all characters", a200, { regex("(?=a)", longText(100)) }, a200, kTooLong },
        { "many references to one letter of a long name", a200, { regex("^(.).*$", QString("$1").repeated(90)) },
            QString(90, QLatin1Char('a')), {} },
        { "references to the whole name up to the bound", QString(kBuilt / 4, QLatin1Char('a')),
            { regex("^.*$", QString("$0").repeated(4)) }, QString(kBuilt, QLatin1Char('a')), {} },
        { "references to the whole name past the bound", QString(kBuilt / 4, QLatin1Char('a')),
            { regex("^.*$", QString("$0").repeated(4) + "b") }, QString(kBuilt / 4, QLatin1Char('a')), kTooLong },
        { "an insertion at every character", a200, { everyCharacter }, a200, kTooLong },
        { "lookup rows that double the name", "a0", { lookup }, "a0", kTooLong },
        { "a token text longer than a name may grow", "f", { setText(twoLongTexts) }, "f", kTooLong },
        { "a folder path set longer, the name short", "f", { setText(twoLongTexts, TransformScope::path) }, "f",
            kTooLong },
        { "a numbering separator", "f", { longSeparator }, "f", kTooLong },
        { "letters that grow in upper case", "f",
            { prefix(QString(kBuilt / 2 + 1, QChar(0x00DF))), upper }, QString(kBuilt / 2 + 1, QChar(0x00DF)) + "f",
            kTooLong },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<Transformer> rules = c.rules;
        QList<File> files { makeFile("/data/" + c.file + ".txt") };
        FileIndex fileIndex;
        // The preview records the error on the file and goes on with the later rules.
        previewRules(rules, files, fileIndex);
        EXPECT_EQ(newName(files[0]), c.name_);
        // Joined so that a case with no error must have none, and a refused case must have
        // kTooLong and nothing else.
        EXPECT_EQ(files[0].validation.errors.values().join(';'), c.error);
        EXPECT_EQ(files[0].transformed.transformedPath.value(), "/data") << "the folder path as it was";

        File& file = files[0];
        // Reset so the full run starts from the file's own name, with a fresh index.
        file.resetTransformations();
        FileIndex fullIndex;
        try {
            // The full run throws at the refused rule, so later rules never run. Only the name's
            // length within the bound and the untouched folder path are checked then.
            for (Transformer& rule : rules)
                rule.transform(file, fullIndex);
            EXPECT_TRUE(c.error.isEmpty()) << "no error in the full run";
            EXPECT_EQ(newName(file), c.name_);
        } catch (const TransformError& error) {
            EXPECT_EQ(error.messageText() + ": " + error.informativeText(), c.error);
            EXPECT_LE(newName(file).size(), kBuilt);
            EXPECT_EQ(file.transformed.transformedPath.value(), "/data");
        }
    }
}

// Each step that can grow a name stops at the bound before the text is made:
// a step refused here would otherwise build a text many times the bound.
TEST_F(RulesTest, EveryStepThatGrowsANameStopsAtTheBound)
{
    const QString a200(200, QLatin1Char('a'));
    // One range per character, [i, i + 1). Inserting at each range's lower end puts the text
    // before every letter.
    QList<CharacterRange> everyCharacter;
    for (qsizetype i = 0; i < a200.size(); ++i)
        everyCharacter << CharacterRange { i, i + 1 };
    QList<QStringList> doubling;
    for (int i = 0; i < 16; ++i)
        doubling << QStringList { QStringLiteral("a%1").arg(i % 2), QStringLiteral("a%1a%1").arg(1 - i % 2) };
    QString manyRefs;
    for (int i = 0; i < 4000; ++i)
        manyRefs += QStringLiteral("$0");
    TransformerProperties wildcards;
    wildcards.simpleFindText = QStringLiteral("a*");
    wildcards.simpleWildcards = true;

    struct Case {
        const char* name;
        std::function<QString()> step;
    };
    // Each case calls one step directly, on inputs that would build far past the bound: "aaaa"
    // with each letter replaced by kText characters would make 4 × kText.
    const Case cases[] = {
        { "every occurrence replaced",
            [&] { return TextReplacement::replaceOccurrences(CanonicalSpelling("aaaa"), "a", longText(kText), false, false); } },
        { "the occurrence at the start replaced",
            [&] {
                // kBuilt x's with the first "x" made "yy" would make kBuilt + 1, so even one
                // character of growth at the bound is refused.
                return TextReplacement::replaceOccurrences(
                    CanonicalSpelling(longText(kBuilt)), "x", "yy", false, false, TextReplacement::Anchor::start);
            } },
        { "the occurrence at the end replaced",
            [&] {
                // The same growth, at the end of the name.
                return TextReplacement::replaceOccurrences(
                    CanonicalSpelling(longText(kBuilt)), "x", "yy", false, false, TextReplacement::Anchor::end);
            } },
        { "an insertion at every character",
            [&] {
                return TextInsertion::insert(
                    a200, everyCharacter, longText(100), [](const CharacterRange& range) { return range.lower; });
            } },
        { "lookup rows that double the name",
            [&] { return LookupSearch(doubling).apply("a0", false, false, false); } },
        { "a wildcard's text many times", [&] {
             // Group 1 is the 200 letters after the first "a", so 4000 references would make
             // 800000 characters.
             return SimpleTransformer::replaceText(QString(manyRefs).replace("$0", "$1"), "a" + a200, wildcards);
         } },
        { "a pattern's match many times",
            [&] { return RegularExpressionTransformer::replaceAll("a+", manyRefs, a200, false); } },
        { "a pattern's first match many times",
            [&] { return RegularExpressionTransformer::replaceFirst("a+", manyRefs, a200, false); } },
        { "a long text inserted between all characters",
            [&] { return RegularExpressionTransformer::replaceAll("(?=a)", longText(100), a200, false); } },
    };
    // A step that returns has built its text, and the test fails with that text's size; each step
    // must instead throw with kTooLong.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const QString built = c.step();
            ADD_FAILURE() << "built a text of " << built.size();
        } catch (const TransformError& error) {
            EXPECT_EQ((error.messageText() + ": " + error.informativeText()).toStdString(), kTooLong.toStdString());
        }
    }

    // A token text ends at the first token that takes it past the bound.
    File file = makeFile("/data/f.txt");
    // Three texts, each at the text bound.
    const TokenString tokens(QList<TokenItem> { TokenItem::string(longText(kText)), TokenItem::string(longText(kText)),
        TokenItem::string(longText(kText)) });
    // With the bound given, the second text already takes the total past it, so resolving stops
    // there and the third is never added: 2 × kText. Without a bound, all three are joined.
    EXPECT_EQ(AttributeResolver::resolvedAttributes(tokens, file, kBuilt).size(), 2 * kText);
    EXPECT_EQ(tokens.resolvedAttributesQuick(file, kBuilt).size(), 2 * kText);
    EXPECT_EQ(tokens.resolvedAttributesQuick(file).size(), 3 * kText);
}

namespace {

// A rule of the generated lists, on names of the letters "a" and "x" only:
// a prefix, a suffix, or every "a" (or "x") replaced by a text.
struct GrowthRule {
    enum Kind { prefix, suffix, replaceA, replaceX } kind;
    qsizetype a = 0; // letters "a" of its text
    qsizetype x = 0; // letters "x" of its text

    // The a's come first, then the x's; the checks compare only counts.
    QString text() const { return QString(a, QLatin1Char('a')) + QString(x, QLatin1Char('x')); }
    // replaceA and replaceX make a simple rule without wildcards that replaces every "a" or every
    // "x" with the text.
    Transformer rule() const
    {
        const QString t = text();
        switch (kind) {
        case prefix: return makeRule(TransformerType::prefix, [&](TransformerProperties& p) { p.prefixText = TokenString::string(t); });
        case suffix: return makeRule(TransformerType::suffix, [&](TransformerProperties& p) { p.suffixText = TokenString::string(t); });
        case replaceA:
        case replaceX:
            return makeRule(TransformerType::simple, [&](TransformerProperties& p) {
                p.simpleFindText = kind == replaceA ? QStringLiteral("a") : QStringLiteral("x");
                p.simpleReplaceText = TokenString::string(t);
            });
        }
        return {};
    }
    // One line of the failure report.
    std::string describe() const
    {
        const char* names[] = { "prefix", "suffix", "replace a", "replace x" };
        return std::string(names[kind]) + " by " + std::to_string(a) + " a, " + std::to_string(x) + " x";
    }
};

// Letters of each kind in a name, and whether any rule on it was refused. A refusal stays recorded
// through the rules after it.
struct Counts {
    qsizetype a = 0;
    qsizetype x = 0;
    bool refused = false;
};

// What the rules make of a name, counted rather than built: a rule whose
// name would pass the bound is refused and leaves the name as it was.
Counts expectedCounts(qsizetype a, qsizetype x, const std::vector<GrowthRule>& rules)
{
    // On "ax", replacing each "a" by "aax" (a = 2, x = 1) gives a = 1 × 2 = 2 and x = 1 + 1 × 1 =
    // 2: the four letters of "aaxx".
    Counts counts { a, x };
    for (const GrowthRule& rule : rules) {
        Counts next = counts;
        switch (rule.kind) {
        case GrowthRule::prefix:
        case GrowthRule::suffix:
            next.a += rule.a;
            next.x += rule.x;
            break;
        case GrowthRule::replaceA:
            next.a = counts.a * rule.a;
            next.x = counts.x + counts.a * rule.x;
            break;
        case GrowthRule::replaceX:
            next.a = counts.a + counts.x * rule.a;
            next.x = counts.x * rule.x;
            break;
        }
        // A name of exactly kBuilt letters is allowed, as in the cases above. Past it, the counts
        // stay as they were before the rule, and the next rule starts from them.
        if (next.a + next.x > kBuilt)
            counts.refused = true;
        else
            counts = { next.a, next.x, counts.refused };
    }
    return counts;
}

// Empty when the preview of `rules` on the name agrees with the counts.
std::string mismatch(const QString& name, const std::vector<GrowthRule>& rules)
{
    QList<Transformer> list;
    for (const GrowthRule& rule : rules)
        list << rule.rule();
    QList<File> files { makeFile("/data/" + name + ".txt") };
    FileIndex fileIndex;
    previewRules(list, files, fileIndex);
    const QString built = newName(files[0]);
    const Counts expected = expectedCounts(name.count(QLatin1Char('a')), name.count(QLatin1Char('x')), rules);
    // Refused means the file's only error is kTooLong; any other error on a name that was not
    // refused is also a mismatch. Letter order is not compared, only the length and the count of
    // a's.
    const bool refused = files[0].validation.errors.values().join(';') == kTooLong;
    if (built.size() != expected.a + expected.x || built.count(QLatin1Char('a')) != expected.a
        || refused != expected.refused || (!refused && !files[0].validation.errors.isEmpty())) {
        return "name of " + std::to_string(built.size()) + " (" + std::to_string(built.count(QLatin1Char('a')))
            + " a), refused " + std::to_string(refused) + "; expected " + std::to_string(expected.a + expected.x) + " ("
            + std::to_string(expected.a) + " a), refused " + std::to_string(expected.refused);
    }
    return {};
}

} // namespace

// Random lists of rules that grow and shrink names: every name the rules
// would build within the bound is built as they say, every other is refused,
// and no file ever holds more than the bound. Prints the seed and the
// shortest failing list found by leaving rules out.
TEST_F(RulesTest, GeneratedRuleListsBuildEveryNameWithinTheBoundAndRefuseTheRest)
{
    // A new seed every run, printed when a round fails.
    const unsigned seed = std::random_device {}();
    std::mt19937 random(seed);
    const auto pick = [&](qsizetype low, qsizetype high) {
        return std::uniform_int_distribution<qsizetype>(low, high)(random);
    };
    // Short texts, texts that multiply a name past the bound, texts near it.
    const auto length = [&] {
        switch (pick(0, 2)) {
        case 0: return pick(0, 3);
        case 1: return pick(20, 300);
        default: return pick(kBuilt / 4, kBuilt);
        }
    };
    for (int round = 0; round < 200; ++round) {
        QString name;
        // A name of 1 to 12 letters, each "a" or "x".
        for (qsizetype i = pick(1, 12); i > 0; --i)
            name += pick(0, 1) ? QLatin1Char('a') : QLatin1Char('x');
        std::vector<GrowthRule> rules;
        for (qsizetype i = pick(1, 6); i > 0; --i) {
            const auto kind = GrowthRule::Kind(pick(0, 3));
            const qsizetype total = length();
            // The text's letters are split at random between a's and x's.
            const qsizetype a = pick(0, total);
            rules.push_back({ kind, a, total - a });
        }
        std::string failure = mismatch(name, rules);
        if (failure.empty())
            continue;
        // Shrinks the failing list: a rule whose removal keeps a failure is left out, and the same
        // index is tried again, since the next rule has moved into it.
        for (size_t i = 0; i < rules.size();) {
            std::vector<GrowthRule> fewer = rules;
            fewer.erase(fewer.begin() + qsizetype(i));
            if (const std::string still = mismatch(name, fewer); !still.empty()) {
                rules = fewer;
                failure = still;
            } else {
                ++i;
            }
        }
        std::string list;
        for (const GrowthRule& rule : rules)
            list += "\n  " + rule.describe();
        // The first failing round ends the test.
        FAIL() << "seed " << seed << ", name " << name.toStdString() << ": " << failure << list;
    }
}
