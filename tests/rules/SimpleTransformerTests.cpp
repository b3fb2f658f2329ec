// SPDX-License-Identifier: GPL-3.0-or-later
#include "RuleFixtures.h"

namespace {
// "école" in decomposed form: a plain "e" followed by a combining acute accent.
const QString kNFDEcole = QStringLiteral("e\u0301cole");
const QString kNFCEcole = QStringLiteral("\u00e9cole");
}

// In plain mode an unaccented find text also matches accented letters, but an accented one matches
// only accented letters ("é" leaves "cafe" alone). "$1" and "*" are taken literally, an absent
// replace text deletes each match, and an empty find text changes nothing. In the decomposed name,
// "e" takes its combining accent with it ("EcolE"), while replacing "c" keeps the accent intact.
// With find-first only the first match changes, and "$0" inserts the whole match. With wildcards,
// each "*" or "#" becomes a capture for "$1". "*_" on "a_b_c" gives "[a]b_c", so the star stops at
// the first underscore.
TEST_F(RulesTest, ReplaceFindsAndReplacesInTheName)
{
    struct Case {
        QString find;
        std::optional<QString> replace;
        bool caseInsensitive;
        bool wildcards;
        bool findFirst;
        QString name;
        QString expected;
    };
    const Case cases[] = {
        // Plain mode: a find text without diacritics also matches accented letters.
        { "e", "x", false, false, false, "café", "cafx" },
        { "é", "x", false, false, false, "cafe café", "cafe cafx" },
        { "e", "x", true, false, false, "CAFÉ", "CAFx" },
        { "abc", "x", true, false, false, "ABCabc", "xx" },
        { "abc", "x", false, false, false, "ABCabc", "ABCx" },
        { "a", "$1", false, false, false, "banana", "b$1n$1n$1" },
        { "a*", "X", false, false, false, "a*ba*", "XbX" },
        { "a", std::nullopt, false, false, false, "banana", "bnn" },
        { "a", "x", false, false, false, "😀abc", "😀xbc" },
        { "", "x", false, false, false, "photo", "photo" },
        // A decomposed name matches composed; only what matched is rewritten.
        { "zzz", "x", false, false, false, kNFDEcole, kNFDEcole },
        { "e", "E", false, false, false, kNFDEcole, "EcolE" },
        { "c", "k", false, false, false, kNFDEcole, "e\u0301kole" },
        { "file", "doc", true, false, false, "Fi\u0308le_fi\u0302le", "doc_doc" },
        { "\r", "x", false, false, false, "a\r\nb\r", "a\r\nbx" }, // CR LF is one character
        // Pattern mode: find first, wildcards; the replace text is a template.
        { "abc", "x", true, false, true, "ABCabc", "xabc" },
        { "a*", "X", false, false, true, "a*ba*", "Xba*" },
        { "a", "[$0]", false, false, true, "banana", "b[a]nana" },
        { "IMG_*", "Photo $1", false, true, false, "IMG_0042", "Photo 0042" },
        { "img_*", "Photo $1", true, true, false, "IMG_0042", "Photo 0042" },
        { "IMG_#", "P$1", false, true, false, "IMG_12", "P12" },
        { "*_", "[$1]", false, true, true, "a_b_c", "[a]b_c" },
        { "😀_*", "$1", false, true, false, "😀_abc", "abc" },
        { "é", "E", false, false, true, kNFDEcole, "Ecole" },
        { "zzz", "x", false, false, true, kNFDEcole, kNFDEcole },
        { "abc", "x", false, true, false, "abcabc", "xx" }, // no wildcard in the find text: plain mode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.find + " in " + c.name).toStdString());
        Transformer rule = makeRule(TransformerType::simple, [&](TransformerProperties& p) {
            p.simpleFindText = c.find;
            if (c.replace)
                p.simpleReplaceText = TokenString::string(*c.replace);
            p.simpleCaseInsensitive = c.caseInsensitive;
            p.simpleWildcards = c.wildcards;
            p.simpleFindFirst = c.findFirst;
        });
        // The ".txt" is added so the name under test is the whole filename scope; `newName`
        // returns it without the extension.
        File file = makeFile("/data/" + c.name + ".txt");
        FileIndex fileIndex;
        rule.transformQuick(file, fileIndex);
        EXPECT_EQ(newName(file), c.expected);
        EXPECT_TRUE(file.validation.errors.isEmpty());
    }
}

// In extension scope only the extension changes: "jpeg.jpeg" keeps its base name "jpeg", and its
// extension "jpeg" becomes "jpg".
TEST_F(RulesTest, ReplaceWorksOnTheScopeOfTheRule)
{
    Transformer rule = makeRule(TransformerType::simple, [](auto& p) {
        p.simpleFindText = "jpeg";
        p.simpleReplaceText = TokenString::string("jpg");
    }, TransformScope::ext);
    File file = makeFile("/data/jpeg.jpeg");
    FileIndex fileIndex;
    rule.transformQuick(file, fileIndex);
    EXPECT_EQ(newName(file), "jpeg");
    EXPECT_EQ(file.transformed.getTransformedText(TransformScope::ext), "jpg");
}
