// SPDX-License-Identifier: GPL-3.0-or-later
#include "RuleFixtures.h"
#include "TestEnvironment.h"

#include "tokens/TransformError.h"

namespace {
// Builds a Select rule from the raw select type and match. Either can be absent (`std::nullopt`)
// so the cases can cover missing properties as well as empty ones.
Transformer selectRule(const QString& type, const std::optional<QString>& match,
    TransformScope scope = TransformScope::filename)
{
    return makeRule(TransformerType::select, [&](TransformerProperties& p) {
        p.selectType = type;
        p.selectMatch = match;
    }, scope);
}

// Builds a Prefix rule whose text is a plain string token. It has no find pattern, so it adds its
// text to every selected file's name.
Transformer prefixRule(const QString& text)
{
    return makeRule(TransformerType::prefix, [&](auto& p) { p.prefixText = TokenString::string(text); });
}

// Collects each file's filename-scope result in the order of `files`, so a whole preview can be
// compared with one list. The names carry no extension, so "/data/a.jpg" prefixed with "x_" reads
// "x_a".
QStringList newNames(const QList<File>& files)
{
    QStringList names;
    for (const File& file : files)
        names << newName(file);
    return names;
}
} // namespace

// An absent type or "all" selects every file whatever the match says. An empty or absent match
// under "matching" selects nothing, and under "notmatching" selects everything. An unknown type
// such as "other" selects nothing. The "JPG" case shows the match is not case-sensitive there. In
// path scope the text for "/data/Holiday/a.jpg" ends in "/Holiday" with no trailing slash, so
// "^Holiday/" fails and "/Holiday$" matches.
TEST_F(RulesTest, SelectSetsTheSelectionFromItsScopeText)
{
    struct Case {
        std::optional<QString> type;
        std::optional<QString> match;
        TransformScope scope;
        QString path;
        bool selected;
    };
    const Case cases[] = {
        { std::nullopt, "zzz", TransformScope::filename, "/data/a.jpg", true },
        { "all", "zzz", TransformScope::filename, "/data/a.jpg", true },
        { "matching", "", TransformScope::filename, "/data/a.jpg", false },
        { "matching", std::nullopt, TransformScope::filename, "/data/a.jpg", false },
        { "notmatching", "", TransformScope::filename, "/data/a.jpg", true },
        { "matching", "jpe?g$", TransformScope::ext, "/data/a.JPG", true },
        { "matching", "jpe?g$", TransformScope::ext, "/data/a.png", false },
        { "notmatching", "jpe?g$", TransformScope::ext, "/data/a.png", true },
        { "other", "a", TransformScope::filename, "/data/a.jpg", false },
        { "matching", "^Holiday/", TransformScope::path, "/data/Holiday/a.jpg", false },
        { "matching", "/Holiday$", TransformScope::path, "/data/Holiday/a.jpg", true },
        { "matching", "^😀", TransformScope::filename, "/data/😀a.jpg", true },
    };
    for (const Case& c : cases) {
        // Absent values print as "-" so each failing case can be told apart in the output.
        SCOPED_TRACE((c.type.value_or("-") + " " + c.match.value_or("-") + " " + c.path).toStdString());
        Transformer rule = makeRule(TransformerType::select, [&](TransformerProperties& p) {
            p.selectType = c.type;
            p.selectMatch = c.match;
        }, c.scope);
        File file = makeFile(c.path);
        // The file starts with the opposite of the expected selection, so the check below only
        // passes if the rule actually wrote the flag.
        file.transformed.isSelected = !c.selected;
        FileIndex fileIndex;
        rule.transformQuick(file, fileIndex);
        EXPECT_EQ(file.transformed.isSelected, c.selected);
        // None of these patterns, including the empty and absent ones, may leave a validation
        // error.
        EXPECT_TRUE(file.validation.errors.isEmpty());
    }
}

// Each file passes through the rules in turn. A Select rule decides which files the later rules
// touch. A second Select replaces the earlier choice rather than narrowing it: in "the second
// select decides", b is not a JPEG yet gets "x_". The Select rule matches against the name as the
// earlier rules left it.
TEST_F(RulesTest, SelectNarrowsTheFilesForTheRulesAfterIt)
{
    const QStringList paths { "/data/a.jpg", "/data/b.png", "/data/c.jpeg" };
    struct Case {
        const char* name;
        QList<Transformer> rules;
        QStringList expected;
    };
    const Case cases[] = {
        { "one select",
            { prefixRule("1_"), selectRule("matching", "jpe?g", TransformScope::ext), prefixRule("2_") },
            { "2_1_a", "1_b", "2_1_c" } },
        { "the second select decides",
            { selectRule("matching", "jpe?g", TransformScope::ext), selectRule("matching", "^b"), prefixRule("x_") },
            { "a", "x_b", "c" } },
        { "select all widens again",
            { selectRule("matching", "^a"), prefixRule("1_"), selectRule("all", std::nullopt), prefixRule("2_") },
            { "2_1_a", "2_b", "2_c" } },
        { "the select sees the names earlier rules made",
            { prefixRule("new_"), selectRule("matching", "^new_b"), prefixRule("x_") },
            { "new_a", "x_new_b", "new_c" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are const, while `previewRules` takes the rules by non-const reference, so
        // each case runs on a copy.
        QList<Transformer> rules = c.rules;
        QList<File> files = makeFiles(paths);
        FileIndex fileIndex;
        previewRules(rules, files, fileIndex);
        EXPECT_EQ(newNames(files), c.expected);
    }

    // A disabled Select rule leaves the selection as the rules before it made it.
    QList<Transformer> rules { selectRule("matching", "^a"), selectRule("all", std::nullopt), prefixRule("x_") };
    // With the "all" Select disabled, only the first Select counts, so only a keeps "x_".
    rules[1].disabled = true;
    QList<File> files = makeFiles(paths);
    FileIndex fileIndex;
    previewRules(rules, files, fileIndex);
    EXPECT_EQ(newNames(files), (QStringList { "x_a", "b", "c" }));

    // Every preview starts with every file selected.
    rules = { prefixRule("y_") };
    // The same files and index are reused. `previewRules` resets each file's transformations
    // first, so the "^a" selection from the run before is gone and all three names get "y_".
    previewRules(rules, files, fileIndex);
    EXPECT_EQ(newNames(files), (QStringList { "y_a", "y_b", "y_c" }));
}

// "(a" has an unclosed group and cannot compile. Each rule type with a regex find, in both
// filename and extension scope, must record exactly one error per file rather than stopping at the
// first. "/data/noext" checks the extension scope where there is no extension.
TEST_F(RulesTest, AnInvalidFindPatternIsAnErrorOnEveryFileTheRuleAppliesTo)
{
    struct Case {
        const char* name;
        TransformerType type;
        PropertiesSetter set;
    };
    const QString bad = QStringLiteral("(a");
    const QList<Case> cases {
        { "select", TransformerType::select, [&](auto& p) { p.selectType = "matching"; p.selectMatch = bad; } },
        { "select not matching", TransformerType::select,
            [&](auto& p) { p.selectType = "notmatching"; p.selectMatch = bad; } },
        { "insert", TransformerType::insert,
            [&](auto& p) { p.insertText = TokenString::string("x"); p.insertFindText = bad; p.insertFindRegex = true; } },
        { "prefix", TransformerType::prefix,
            [&](auto& p) { p.prefixText = TokenString::string("x"); p.prefixFindText = bad; p.prefixFindRegex = true; } },
        { "suffix", TransformerType::suffix,
            [&](auto& p) { p.suffixText = TokenString::string("x"); p.suffixFindText = bad; p.suffixFindRegex = true; } },
        { "set", TransformerType::set,
            [&](auto& p) { p.setText = TokenString::string("x"); p.setFindText = bad; p.setFindRegex = true; } },
        { "numbering", TransformerType::numbering,
            [&](auto& p) { p.numberFindText = bad; p.numberFindRegex = true; p.numberFindCaseInsensitive = true; } },
    };
    // Also where the rule's text is empty: the pattern fails all the same.
    for (const Case& c : cases) for (const TransformScope scope : { TransformScope::filename, TransformScope::ext }) {
        SCOPED_TRACE(c.name + std::string(scope == TransformScope::ext ? ", extensions" : ""));
        QList<Transformer> rules { makeRule(c.type, c.set, scope) };
        QList<File> files = makeFiles({ "/data/abc.txt", "/data/xyz.txt", "/data/noext" });
        FileIndex fileIndex;
        previewRules(rules, files, fileIndex);
        for (const File& file : files) {
            SCOPED_TRACE(file.source.fileInfo->fullPath.toStdString());
            // ASSERT rather than EXPECT, so that `first()` below is never called on an empty list.
            ASSERT_EQ(file.validation.errors.size(), 1);
            EXPECT_TRUE(file.validation.errors.values().first().startsWith(
                "Regular expression error: Invalid regular expression '(a'"))
                << file.validation.errors.values().first().toStdString();
        }
        // `transformQuick` records the failure on the file, while the full `transform` throws
        // `TransformError` instead; a fresh file is used for that check.
        File full = makeFile("/data/abc.txt");
        EXPECT_THROW(rules[0].transform(full, fileIndex), TransformError);
    }
}
