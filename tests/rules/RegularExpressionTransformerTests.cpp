// SPDX-License-Identifier: GPL-3.0-or-later
#include "RuleFixtures.h"

#include "rules/RegularExpressionTransformer.h"

namespace {

// The same word in two spellings: decomposed here, precomposed below, as the cases' own comment
// calls them.
const QString kNFDEcole = QStringLiteral("e\u0301cole");
const QString kNFCEcole = QStringLiteral("\u00e9cole");

// An empty find text leaves regexFindText unset; the last case of the first test uses this to
// check that a rule with no pattern leaves the name alone without an error.
Transformer regexRule(const QString& find, const TokenString& replace, bool findFirst = false,
    bool caseInsensitive = false)
{
    return makeRule(TransformerType::regex, [&](TransformerProperties& p) {
        if (!find.isEmpty())
            p.regexFindText = TokenString::string(find);
        p.regexReplaceText = replace;
        p.regexFindFirst = findFirst;
        p.regexCaseInsensitive = caseInsensitive;
    });
}

// The quick transform runs on copies of the rule and the file, with a fresh FileIndex, so the
// caller's objects stay as they were. A failing rule shows up in the returned file's validation
// errors rather than as an exception.
File renamed(Transformer rule, File file)
{
    FileIndex fileIndex;
    rule.transformQuick(file, fileIndex);
    return file;
}

// The expected names in the cases are base names only: "ab-cd" is compared, not "ab-cd.txt".
File renamed(const Transformer& rule, const QString& name)
{
    return renamed(rule, makeFile("/data/" + name + ".txt"));
}

} // namespace

TEST_F(RulesTest, RegularExpressionReplacesTheFirstOrEveryMatch)
{
    struct Case {
        QString find;
        QString replace;
        bool findFirst;
        bool caseInsensitive;
        QString name;
        QString expected;
    };
    // With one group, "$12" reads as group 1 followed by a literal "2", so the "a" in "bab"
    // becomes "a2". An escaped dollar writes "$1" as text, and "$0" is the whole match. With
    // findFirst, only the first "a" of "aaa" changes.
    const Case cases[] = {
        { "(\\w+)-(\\w+)", "$2-$1", false, false, "ab-cd", "cd-ab" },
        { "(\\w+)-(\\w+)", "$2-$1", true, false, "ab-cd ef-gh", "cd-ab ef-gh" },
        { "a", "b", true, false, "aaa", "baa" },
        { "a", "b", false, false, "aaa", "bbb" },
        { "abc", "x", false, true, "ABC", "x" },
        { "abc", "x", false, false, "ABC", "ABC" },
        { "(a)", "$12", false, false, "bab", "ba2b" },
        { "a", "\\$1", false, false, "cab", "c$1b" },
        { "a", "[$0]", false, false, "banana", "b[a]n[a]n[a]" },
        { "😀", "x", false, false, "a😀b😀", "axbx" },
        // Decomposed and precomposed texts match alike; what is replaced is
        // written composed, the rest keeps its spelling.
        { "é", "E", false, false, kNFDEcole, "Ecole" },
        { "é", "E", true, false, kNFDEcole, "Ecole" },
        { "e\u0301", "E", false, false, kNFCEcole, "Ecole" },
        { "^\\p{L}\\p{M}*", "X", false, false, kNFDEcole, "Xcole" },
        { "zz", "x", false, false, kNFDEcole, kNFDEcole },
        { "c", "k", false, false, kNFDEcole, "e\u0301kole" },
        { "e", "x", false, false, kNFCEcole, "x\u0301colx" },
        { "zz", "x", true, false, kNFDEcole, kNFDEcole },
        // The first match is replaced as the expression matches it alone.
        { "(?<=x)a", "b", true, false, "xa", "xa" },
        { "(?<=x)a", "b", false, false, "xa", "xb" },
        { "", "x", false, false, "abc", "abc" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.find + " -> " + c.replace + " in " + c.name).toStdString());
        const File file = renamed(regexRule(c.find, TokenString::string(c.replace), c.findFirst, c.caseInsensitive), c.name);
        EXPECT_EQ(newName(file), c.expected);
        // No case, not even one that matches nothing or has no pattern, may leave an error on the
        // file.
        EXPECT_TRUE(file.validation.errors.isEmpty());
    }
}

TEST_F(RulesTest, ABrokenPatternOrReplaceTextIsAnErrorOnTheFile)
{
    struct Case {
        QString find;
        QString replace;
        bool findFirst;
        QString error;
    };
    // Expected messages are checked as prefixes, since what follows, such as the pattern engine's
    // own wording for "(", is not spelled out here.
    const Case cases[] = {
        { "(", "x", false, "Regular expression error: Invalid regular expression '(': " },
        { "(", "x", true, "Regular expression error: Invalid regular expression '(': " },
        { "a", "$1", false, "Invalid replace text: \"$1\" names a capture group, but the pattern has none." },
        { "(a)(b)", "$3", true, "Invalid replace text: \"$3\" names no capture group: the pattern has 2." },
        { "a", "$x", false, "Invalid replace text: A \"$\" must be followed by the number of a capture group" },
        { "a", "cost$", false, "Invalid replace text: A \"$\" must be followed by the number of a capture group" },
        // A pattern that backtracks without end stops at the time limit.
        { "(a+)+$", "x", false, "Regular expression error: The regular expression '(a+)+$' took too long to match" },
    };
    // Forty "a" then a "b": for "(a+)+$", no split of the run of a's lets "$" match before the
    // "b". The splits to try grow exponentially, so the match reaches the time limit. For the
    // other cases it is just a name that must stay unchanged.
    const QString name = QString(40, QLatin1Char('a')) + QLatin1Char('b');
    for (const Case& c : cases) {
        SCOPED_TRACE((c.find + " -> " + c.replace).toStdString());
        Transformer rule = regexRule(c.find, TokenString::string(c.replace), c.findFirst);
        const File file = renamed(rule, name);
        EXPECT_EQ(newName(file), name);
        ASSERT_EQ(file.validation.errors.size(), 1);
        EXPECT_TRUE(file.validation.errors.values().first().startsWith(c.error))
            << file.validation.errors.values().first().toStdString();
        File full = makeFile("/data/" + name + ".txt");
        FileIndex fileIndex;
        // The full run on a fresh file reports the same fault by throwing TransformError instead
        // of recording it.
        EXPECT_THROW(rule.transform(full, fileIndex), TransformError);
    }
}

// Text that comes from a file's attributes goes in as it is, never read as
// "$1" or a backslash escape; what the user typed keeps its meaning.
TEST_F(RulesTest, AttributeTextInAReplaceTextIsInsertedLiterally)
{
    File file = makeFile("/data/IMG_0042.txt");
    FileAttributes attributes;
    attributes.attributes.insert("kind", FileAttribute { "kind", "Kind", AttributeValue::string("$1 \\n") });
    file.attributes = attributes;
    // The typed "$1 " is a group reference. The attribute's value holds a dollar, a digit, a
    // space, a backslash and an "n", which must come out as those characters.
    const TokenString replace = TokenString::string("$1 ") + TokenItem::attribute("kind");

    const Transformer regex = regexRule("IMG_(\\d+)", replace);
    // Group 1 of "IMG_0042" is "0042", so the typed part gives "0042 " and the attribute's value
    // follows unchanged.
    EXPECT_EQ(newName(renamed(regex, file)), "0042 $1 \\n");

    // With wildcards the "*" is capture group 1, so the same replace text gives the same name.
    const Transformer simple = makeRule(TransformerType::simple, [&](TransformerProperties& p) {
        p.simpleFindText = "IMG_*";
        p.simpleWildcards = true;
        p.simpleReplaceText = replace;
    });
    EXPECT_EQ(newName(renamed(simple, file)), "0042 $1 \\n");

    // Plain mode inserts the whole replace text as it is.
    const Transformer plain = makeRule(TransformerType::simple, [&](TransformerProperties& p) {
        p.simpleFindText = "IMG_";
        p.simpleReplaceText = replace;
    });
    // Only "IMG_" is replaced, by the typed "$1 " and the attribute's value, and "0042" stays
    // after it.
    EXPECT_EQ(newName(renamed(plain, file)), "$1 $1 \\n0042");
}

TEST_F(RulesTest, ReplaceTextsThatNameAMissingGroupAreAnError)
{
    const Transformer rule = makeRule(TransformerType::simple, [](TransformerProperties& p) {
        p.simpleFindText = "IMG_*";
        p.simpleWildcards = true;
        p.simpleReplaceText = TokenString::string("$2");
    });
    const File file = renamed(rule, "IMG_0042");
    EXPECT_EQ(newName(file), "IMG_0042");
    // The name stays as it was and this is the only error; "IMG_*" has one group, so "$2" is one
    // too many.
    EXPECT_EQ(file.validation.errors,
        QSet<QString> { "Invalid replace text: \"$2\" names no capture group: the pattern has 1." });
}
