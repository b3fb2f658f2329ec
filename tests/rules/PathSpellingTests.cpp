// SPDX-License-Identifier: GPL-3.0-or-later
#include "RuleFixtures.h"

#include "core/CanonicalText.h"
#include "core/String+find.h"
#include "rules/ConversionType.h"

#include "CodeUnits.h"

#include <random>
#include <string>
#include <tuple>

namespace {

// Folder names another system may have written: each is canonically the same
// as a different string of code units, so respelling it makes a new folder.
struct Spelling {
    const char* label;
    QString folder;
};
const Spelling kSpellings[] = {
    { "decomposed accent", QStringLiteral("Cafe\u0301") },
    { "Kelvin sign", QStringLiteral("\u212Aelvin") },
    { "compatibility ideographs", QStringLiteral("\uF900\uF901") },
    { "Hangul letters", QStringLiteral("\u1100\u1161") },
};

// The rule kinds that search the text of a path and replace what they find.
enum class Kind { replace, replaceFirst, replaceWildcards, regex, regexFirst };
const Kind kKinds[] = { Kind::replace, Kind::replaceFirst, Kind::replaceWildcards, Kind::regex, Kind::regexFirst };

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::replace: return "Replace";
    case Kind::replaceFirst: return "Replace first";
    case Kind::replaceWildcards: return "Replace with wildcards";
    case Kind::regex: return "RegEx";
    case Kind::regexFirst: return "RegEx first";
    }
    return "?";
}

// A rule of that kind that finds `find` (a plain text) and puts `replace`
// there. The wildcard rule finds it behind everything before it and puts that
// back through its group, as the RegEx rules do with a capture.
Transformer pathRule(Kind kind, const QString& find, const QString& replace, TransformScope scope)
{
    switch (kind) {
    case Kind::replace:
    case Kind::replaceFirst:
        return makeRule(TransformerType::simple, [&](TransformerProperties& p) {
            p.simpleFindText = find;
            p.simpleReplaceText = TokenString::string(replace);
            p.simpleFindFirst = kind == Kind::replaceFirst;
        }, scope);
    case Kind::replaceWildcards:
        return makeRule(TransformerType::simple, [&](TransformerProperties& p) {
            p.simpleFindText = QStringLiteral("**") + find;
            p.simpleReplaceText = TokenString::string(QStringLiteral("$1") + replace);
            p.simpleWildcards = true;
        }, scope);
    case Kind::regex:
    case Kind::regexFirst:
        return makeRule(TransformerType::regex, [&](TransformerProperties& p) {
            p.regexFindText = TokenString::string(QStringLiteral("^(.*)") + String::regexLiteral(find));
            p.regexReplaceText = TokenString::string(QStringLiteral("$1") + replace);
            p.regexFindFirst = kind == Kind::regexFirst;
        }, scope);
    }
    return {};
}

QString transformedText(const Transformer& rule, const QString& fullPath)
{
    Transformer copy = rule;
    File file = makeFile(fullPath);
    FileIndex fileIndex;
    copy.transformQuick(file, fileIndex);
    EXPECT_TRUE(file.validation.errors.isEmpty()) << codeUnits(file.validation.errors.values().join(' '));
    return file.transformed.getTransformedText(rule.transformScope);
}

} // namespace

// A path rule that finds its text outside a folder leaves the folder's name
// as the disk spells it, whichever way the rule finds and replaces: the file
// stays in that folder instead of going to a new one that looks the same.
TEST_F(RulesTest, APathRuleLeavesTheSpellingOfAFolderItDoesNotMatch)
{
    for (const Spelling& spelling : kSpellings) {
        const QString file = "/data/" + spelling.folder + "/sub/name.txt";
        for (const Kind kind : kKinds) {
            for (const auto& [scope, find, replace] : { std::tuple(TransformScope::path, "sub", "dir"),
                     std::tuple(TransformScope::fullPath, "name.txt", "new.txt"),
                     std::tuple(TransformScope::fullPath, "/sub/", "/dir/") }) {
                SCOPED_TRACE(std::string(spelling.label) + ", " + kindName(kind) + " of " + find + " in "
                    + (scope == TransformScope::path ? "the path" : "the full path"));
                const Transformer rule = pathRule(kind, find, replace, scope);
                QString expected = scope == TransformScope::path ? String::stringByDeletingLastPathComponent(file) : file;
                expected.replace(QString::fromLatin1(find), QString::fromLatin1(replace));
                EXPECT_EQ(codeUnits(transformedText(rule, file)), codeUnits(expected));
            }
        }
    }
}

// A match inside a folder's name rewrites what it matched, and only that:
// the folder's other characters keep their code units. A match that meets
// part of a respelled sequence rewrites that whole sequence, composed.
TEST_F(RulesTest, APathRuleRewritesOnlyWhatItMatchesInAFolderName)
{
    struct Case {
        const char* label;
        QString folder;
        Transformer rule;
        QString expected; // the new folder
    };
    const auto replace = [](const QString& find, const QString& replace) {
        return pathRule(Kind::replace, find, replace, TransformScope::path);
    };
    const auto regex = [](const QString& find, const QString& replace) {
        return makeRule(TransformerType::regex, [&](TransformerProperties& p) {
            p.regexFindText = TokenString::string(find);
            p.regexReplaceText = TokenString::string(replace);
        }, TransformScope::path);
    };
    const Case cases[] = {
        { "the letters before a decomposed accent", "Cafe\u0301", replace("Caf", "Kaf"), "Kafe\u0301" },
        { "a decomposed accent itself", "Cafe\u0301", replace("\u00E9", "e"), "Cafe" },
        { "a decomposed accent found without its mark", "Cafe\u0301", replace("e", "a"), "Cafa" },
        { "the base letter of a decomposed accent", "Cafe\u0301", regex("e", "x"), "Cafx\u0301" },
        { "the base letter of a composed accent", "Caf\u00E9", regex("e", "x"), "Cafx\u0301" },
        { "a mark inside marks out of order", "Cafe\u0301\u0323", regex("\u0323", ""), "Caf\u00E9" },
        { "the letters after the Kelvin sign", "\u212Aelvin", replace("elvin", "ELVIN"), "\u212AELVIN" },
        { "the Kelvin sign as the letter it stands for", "\u212Aelvin", regex("^(.*/)K", "$1C"), "Celvin" },
        { "one of two compatibility ideographs", "\uF900\uF901", replace("\u8C48", "X"), "X\uF901" },
        { "the other one, searched decomposed", "\uF900\uF901", regex("\u66F4", "Y"), "\uF900Y" },
        { "a folder put back through a group", "Cafe\u0301", regex("^/data/([^/]+)$", "/data/$1-x"),
            "Cafe\u0301-x" },
        { "a composed folder put back through a group", "Caf\u00E9", regex("^/data/([^/]+)$", "/data/$1-x"),
            "Caf\u00E9-x" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString file = "/data/" + c.folder + "/name.txt";
        EXPECT_EQ(codeUnits(transformedText(c.rule, file)), codeUnits("/data/" + c.expected));
    }
}

// Removing diacritics from a path takes the marks off the letters that have
// them; a folder whose letters have none keeps its code units.
TEST_F(RulesTest, RemovingDiacriticsFromAPathLeavesAFolderWithoutMarksAsItIs)
{
    const Transformer rule = makeRule(TransformerType::conversion,
        [](TransformerProperties& p) { p.conversionType = ConversionType::removediacritics; }, TransformScope::path);
    const struct {
        QString folder;
        QString expected;
    } cases[] = {
        { "\u212Aelvin", "\u212Aelvin" },
        { "\uF900\uF901", "\uF900\uF901" },
        { "\u1100\u1161", "\u1100\u1161" },
        { "Cafe\u0301", "Cafe" },
        { "\u212Ae\u0301", "\u212Ae" },
        { "Caf\u00E9", "Cafe" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(codeUnits(c.folder));
        EXPECT_EQ(codeUnits(transformedText(rule, "/data/" + c.folder + "/name.txt")), codeUnits("/data/" + c.expected));
    }
}

// Random full paths of folders spelled in no normal form; a rule finds one
// folder by its composed name (with a tag that makes it the only match) and
// replaces it, straight or through groups that put the rest back. Every
// other folder keeps its code units. Prints the seed and a shortest case.
TEST_F(RulesTest, FoldersARuleDoesNotMatchKeepTheirCodeUnits)
{
    const QStringList pieces = { "a", "e\u0301", "\u00E9", "e\u0301\u0323", "\u212A", "\u212B", "A\u030A", "\uF900",
        "\u8C48", "\u1100\u1161", "\uAC00", "\U0001F600", "\u0958", "o\u0308\u0304", " ", "." };
    const unsigned seed = std::random_device {}();
    std::mt19937 random(seed);
    const auto pick = [&](qsizetype low, qsizetype high) {
        return std::uniform_int_distribution<qsizetype>(low, high)(random);
    };
    struct Trial {
        QList<QStringList> folders; // each of pieces, tagged by its place
        qsizetype target = 0;
        Kind kind = Kind::replace;
    };
    const auto folderName = [](const Trial& trial, qsizetype i) {
        return QStringLiteral("f%1_").arg(i) + trial.folders[i].join(QString());
    };
    const auto pathOf = [&](const Trial& trial, qsizetype replaced) {
        QString path;
        for (qsizetype i = 0; i < trial.folders.size(); ++i)
            path += QLatin1Char('/') + (i == replaced ? QStringLiteral("new") : folderName(trial, i));
        return path;
    };
    const auto check = [&](const Trial& trial) -> std::string {
        // The tag ends with "_" so that "f1_" is not found in "f11_".
        const QString find = QLatin1Char('/') + CanonicalText::nfc(folderName(trial, trial.target));
        const Transformer rule = pathRule(trial.kind, find, QStringLiteral("/new"), TransformScope::path);
        const QString result = transformedText(rule, pathOf(trial, -1) + QStringLiteral("/name.txt"));
        const QString expected = pathOf(trial, trial.target);
        return result == expected ? std::string() : "gives " + codeUnits(result) + ", not " + codeUnits(expected);
    };
    for (int round = 0; round < 400; ++round) {
        Trial trial;
        for (qsizetype i = pick(1, 5); i > 0; --i) {
            QStringList folder;
            for (qsizetype j = pick(0, 4); j > 0; --j)
                folder << pieces.at(pick(0, pieces.size() - 1));
            trial.folders << folder;
        }
        trial.target = pick(0, trial.folders.size() - 1);
        trial.kind = kKinds[pick(0, std::size(kKinds) - 1)];
        std::string failure = check(trial);
        if (failure.empty())
            continue;
        // Leave out pieces, then folders other than the one replaced, while it still fails.
        for (bool shrunk = true; shrunk;) {
            shrunk = false;
            for (qsizetype i = 0; i < trial.folders.size(); ++i) {
                for (qsizetype j = 0; j < trial.folders[i].size(); ++j) {
                    Trial fewer = trial;
                    fewer.folders[i].removeAt(j);
                    if (const std::string still = check(fewer); !still.empty()) {
                        trial = fewer;
                        failure = still;
                        shrunk = true;
                    }
                }
            }
            for (qsizetype i = 0; i < trial.folders.size() && trial.folders.size() > 1; ++i) {
                if (i == trial.target)
                    continue;
                Trial fewer = trial;
                fewer.folders.removeAt(i);
                if (fewer.target > i)
                    --fewer.target;
                if (const std::string still = check(fewer); !still.empty()) {
                    trial = fewer;
                    failure = still;
                    shrunk = true;
                }
            }
        }
        FAIL() << "seed " << seed << ", " << kindName(trial.kind) << " of folder " << trial.target << " in "
               << codeUnits(pathOf(trial, -1)) << ": " << failure;
    }
}
