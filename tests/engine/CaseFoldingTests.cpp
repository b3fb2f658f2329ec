// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/String+path.h"
#include "core/String+utilities.h"
#include "engine/CaseFolding.h"
#include "engine/FileSystemKind.h"
#include "engine/TakenPaths.h"

#include <QList>
#include <QtGlobal>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace {

using Fold = CaseFolding::Fold;

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Spellings of one letter that exFAT's letter pairs take for one.
const QList<QStringList> letterPairs {
    { "a", "A" }, { "k", "K" }, { "s", "S" }, { "i", "I" }, { "\u00E9", "\u00C9" }, { "\u01C6", "\u01C4" },
    { "\u03C2", "\u03C3", "\u03A3" }, { "\u1F80", "\u1F88" }, { "\u00FF", "\u0178" },
};
// Spellings that Unicode folding takes for one and the letter pairs keep
// apart, beside those of `letterPairs`.
const QList<QStringList> unicodeOnly {
    { "\u00DF", "\u1E9E", "ss" }, { "\u212A", "k" }, { "\u00B5", "\u03BC" }, { "\u017F", "s" }, { "\u01C5", "\u01C6" },
    { "\u00E9", "e\u0301" }, { "\U00010428", "\U00010400" }, { "\uAB70", "\u13A0" },
};
// Letters no folder takes for another spelling of anything here.
const QStringList alone { "\u0131", "\u0130", "1", ".", " ", "x" };

// A folder on a staged disk: the names it lists, in order, and how the disk folds.
struct StagedFolder {
    QStringList names;
    Fold fold;

    // The names `folder` lists: the folder "/card/Folder" in "/card", the
    // folder "日本" in it, and `names` in that.
    std::optional<QStringList> listing(const QString& folder) const
    {
        if (folder == inner)
            return names;
        if (folder == QLatin1String("/card/Folder"))
            return QStringList { String::lastPathComponent(inner) };
        if (folder == QLatin1String("/card"))
            return QStringList { QStringLiteral("Folder") };
        return std::nullopt;
    }
    // The folder whose names are `names`; the one above it has no ASCII letter.
    inline static const QString inner = QStringLiteral("/card/Folder/\u65E5\u672C");

    CaseFolding::Lookups lookups() const
    {
        return { [*this](const QString& folder, const QString& name) {
                    for (const QString& listed : listing(folder).value_or(QStringList())) {
                        if (listed == name || (fold != Fold::none && CaseFolding::folded(listed, fold) == CaseFolding::folded(name, fold)))
                            return true;
                    }
                    return false;
                },
            [*this](const QString& folder) { return listing(folder); },
            [*this](const QString&) { return fold == Fold::unicode; },
            // One disk of no kind the engine knows: its names tell.
            [*this](const QString& folder) {
                return listing(folder) ? std::optional(CaseFolding::Mount { 1, 1 }) : std::nullopt;
            },
            [](const QString&) { return QString(); } };
    }
};

// A fresh seed each run; BF_FOLDING_SEED replays the one a failure printed.
quint32 seed()
{
    bool given = false;
    const quint32 replayed = qEnvironmentVariable("BF_FOLDING_SEED").toUInt(&given);
    return given ? replayed : std::random_device {}();
}

std::string shown(const QStringList& names)
{
    return names.join(QStringLiteral(" | ")).toStdString();
}

} // namespace

// The folder answers how it folds whatever names it lists first: on exFAT
// "ß.txt" is not found as "SS.TXT", nor "ı.txt" as "I.TXT", "ǅ.txt" as
// "Ǆ.TXT", "İ" as "i̇" or "ẞ" as "ß", yet the folder folds letter case. A
// folder without a name of ASCII letters, in a folder whose name has none
// either, is answered by the nearest name above that has them.
TEST(CaseFoldingTest, AFolderAnswersHowItFoldsWhateverNamesItListsFirst)
{
    const QList<QStringList> listings {
        { "\u0131.txt", "x.txt", "g" }, { "\u00DF.txt", "x.txt" }, { "\u01C5.txt", "b" }, { "\u0130", "x" }, { "\u1E9E", "x" },
        { "\u0131.txt" }, { "\u1E9E" }, { "\u00DF" }, { "123", "\u00E9" }, {},
    };
    for (const QStringList& names : listings) {
        for (const Fold fold : { Fold::none, Fold::letterCase, Fold::unicode }) {
            SCOPED_TRACE(shown(names) + ", folding " + std::to_string(int(fold)));
            const CaseFolding::ScopedLookups staged(StagedFolder { names, fold }.lookups());
            EXPECT_EQ(CaseFolding().foldOf(StagedFolder::inner), fold);
            EXPECT_EQ(CaseFolding().foldOf(StagedFolder::inner + QStringLiteral("/not yet made")), fold);
        }
    }
}

// The same for every listing: random names of letters that both folds take
// for one, that only Unicode does, or that neither does, on each kind of
// disk. Prints the seed and the shortest failing listing.
TEST(CaseFoldingTest, AFolderAnswersHowItFoldsForEveryListing)
{
    const quint32 seed = ::seed();
    std::mt19937 random(seed);
    QStringList letters = alone;
    for (const QList<QStringList>* classes : { &letterPairs, &unicodeOnly }) {
        for (const QStringList& spellings : *classes)
            letters << spellings;
    }
    const auto answer = [](const QStringList& names, Fold fold) {
        const CaseFolding::ScopedLookups staged(StagedFolder { names, fold }.lookups());
        return CaseFolding().foldOf(StagedFolder::inner);
    };
    for (int round = 0; round < 2000; ++round) {
        const Fold fold = Fold(std::uniform_int_distribution(0, 2)(random));
        // A folding disk never lists two names it takes for one.
        QStringList names;
        QStringList folded;
        for (int n = std::uniform_int_distribution(1, 4)(random); n > 0; --n) {
            QString name;
            for (int k = std::uniform_int_distribution(1, 5)(random); k > 0; --k)
                name += letters[std::uniform_int_distribution<qsizetype>(0, letters.size() - 1)(random)];
            if (!folded.contains(CaseFolding::folded(name, fold))) {
                names << name;
                folded << CaseFolding::folded(name, fold);
            }
        }
        if (answer(names, fold) == fold)
            continue;
        // Shrunk: names dropped while the answer stays wrong.
        for (qsizetype k = names.size() - 1; k >= 0; --k) {
            QStringList fewer = names;
            fewer.removeAt(k);
            if (!fewer.isEmpty() && answer(fewer, fold) != fold)
                names = fewer;
        }
        FAIL() << "seed " << seed << ": a folder folding " << int(fold) << " that lists " << shown(names) << " answers "
               << int(answer(names, fold));
    }
}

// Disks mounted one inside another, staged: "/home", on a disk that folds by
// `outer`, holds the mount point "/home/card" of a disk of the kind `kind`
// that folds by `inner`; the card's top lists `names`, its folder "1" only
// "2". How a disk folds shows in what it finds; one that folds ASCII only
// finds no other letter under another case. The card's mount is another
// device, or a bind mount of a folder of the same one.
struct StagedMounts {
    Fold outer;
    QString kind;
    Fold inner;
    bool asciiOnly;
    QStringList names;
    CaseFolding::Mount cardMount = { 2, 20 };

    inline static const QString card = QStringLiteral("/home/card");
    static bool onCard(const QString& folder) { return folder == card || folder.startsWith(card + QLatin1Char('/')); }

    std::optional<QStringList> listing(const QString& folder) const
    {
        if (folder == QLatin1String("/"))
            return QStringList { QStringLiteral("home") };
        if (folder == QLatin1String("/home"))
            return QStringList { QStringLiteral("card"), QStringLiteral("Notes") };
        if (folder == card)
            return names;
        if (folder == card + QStringLiteral("/1"))
            return QStringList { QStringLiteral("2") };
        return std::nullopt;
    }

    CaseFolding::Lookups lookups() const
    {
        return { [*this](const QString& folder, const QString& name) {
                    const Fold fold = onCard(folder) ? inner : outer;
                    if (fold != Fold::none && asciiOnly && onCard(folder) && !String::isAscii(name))
                        return listing(folder).value_or(QStringList()).contains(name);
                    for (const QString& listed : listing(folder).value_or(QStringList())) {
                        if (listed == name || (fold != Fold::none && CaseFolding::folded(listed, fold) == CaseFolding::folded(name, fold)))
                            return true;
                    }
                    return false;
                },
            [*this](const QString& folder) { return listing(folder); },
            [*this](const QString& folder) { return (onCard(folder) ? inner : outer) == Fold::unicode; },
            [*this](const QString& folder) -> std::optional<CaseFolding::Mount> {
                if (!listing(folder))
                    return std::nullopt;
                return onCard(folder) ? cardMount : CaseFolding::Mount { 1, 10 };
            },
            [*this](const QString& folder) { return onCard(folder) ? kind : QString(); } };
    }
};

// A disk answers how it folds by itself, never by the disk it is mounted
// on (nor a bind mount by the folder it is bound into): a card whose top lists no name with an ASCII letter is asked by a
// letter every folding disk pairs with its other case, and where it lists
// none, by its kind (exFAT, FAT and FUSE of a kind not told fold). Two names
// it lists that differ in ASCII case only tell that it keeps case apart. Its
// folders and those still
// to be made answer as it does.
TEST(CaseFoldingTest, ADiskMountedInAFolderAnswersByItselfAlone)
{
    const struct {
        const char* label;
        StagedMounts disks;
    } cases[] = {
        { "exFAT holding 1 and é, in a folder that keeps case apart", { Fold::none, "exfat", Fold::letterCase, false, { "1", "é" } } },
        { "exFAT holding only 1", { Fold::none, "exfat", Fold::letterCase, false, { "1" } } },
        { "exFAT holding 2023 and 2024", { Fold::none, "exfat", Fold::letterCase, false, { "2023", "2024" } } },
        { "exFAT holding Фото and Музыка",
            { Fold::none, "exfat", Fold::letterCase, false, { "Фото", "Музыка" } } },
        { "exFAT holding ä and ö", { Fold::none, "exfat", Fold::letterCase, false, { "ä", "ö" } } },
        { "empty exFAT", { Fold::none, "exfat", Fold::letterCase, false, {} } },
        { "NTFS ignoring case, holding 1 and É", { Fold::none, "ntfs", Fold::letterCase, false, { "1", "É" } } },
        { "FAT folding ASCII only, holding é", { Fold::none, "vfat", Fold::letterCase, true, { "é" } } },
        { "FUSE of a kind not told holding 2023 and \u0561", { Fold::none, FileSystemKind::unknownFuse, Fold::letterCase, false, { "2023", "\u0561" } } },
        { "FUSE of a kind not told holding A.txt and a.txt", { Fold::none, FileSystemKind::unknownFuse, Fold::none, false, { "A.txt", "a.txt" } } },
        { "FUSE of a kind not told holding D, 1 and d", { Fold::letterCase, FileSystemKind::unknownFuse, Fold::none, false, { "D", "1", "d" } } },
        { "FUSE of a kind not told holding \u00E9 and \u00C9, folding ASCII only",
            { Fold::none, FileSystemKind::unknownFuse, Fold::letterCase, true, { "\u00E9", "\u00C9" } } },
        { "a disk that keeps case apart holding 1, in a folder of a card", { Fold::letterCase, "", Fold::none, false, { "1" } } },
        { "a disk that keeps case apart holding é, in a folder of a card", { Fold::letterCase, "", Fold::none, false, { "é" } } },
        { "a disk that keeps case apart holding 2023, in a case-folding folder", { Fold::unicode, "", Fold::none, false, { "2023" } } },
        { "a folder that keeps case apart holding 2023, bound into a case-folding folder of its disk",
            { Fold::unicode, "", Fold::none, false, { "2023" }, { 1, 30 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const CaseFolding::ScopedLookups staged(c.disks.lookups());
        CaseFolding folding;
        EXPECT_EQ(folding.foldOf(QStringLiteral("/home")), c.disks.outer);
        for (const QString& folder : { StagedMounts::card, StagedMounts::card + QStringLiteral("/1"), StagedMounts::card + QStringLiteral("/new/deeper") })
            EXPECT_EQ(folding.foldOf(folder), c.disks.inner) << folder.toStdString();
        // Asked first, the card answers alike.
        EXPECT_EQ(CaseFolding().foldOf(StagedMounts::card + QStringLiteral("/1")), c.disks.inner);
    }
}

// Each fold takes for one what its disk does, no more and no less, and the
// Unicode fold, which keys the lookups, is the widest.
TEST(CaseFoldingTest, EachFoldTakesForOneWhatItsDiskDoes)
{
    struct Pair {
        const char* a;
        const char* b;
        bool letterCase;
        bool unicode;
    };
    const Pair pairs[] = {
        { "abc.txt", "ABC.TXT", true, true },
        { "\u00E9t\u00E9", "\u00C9T\u00C9", true, true },
        { "\u01C6", "\u01C4", true, true },
        { "\u03C2", "\u03A3", true, true },
        { "\u1F80", "\u1F88", true, true },
        { "\u00DF", "SS", false, true },
        { "\u00DF", "\u1E9E", false, true },
        { "\u0131", "I", false, false },
        { "\u0130", "i", false, false },
        { "\u01C5", "\u01C4", false, true },
        { "\u212A", "k", false, true },
        { "\u00B5", "\u039C", false, true },
        { "\u017F", "S", false, true },
        { "e\u0301", "\u00E9", false, true },
        { "E\u0301", "\u00E9", false, true },
        { "\U00010428", "\U00010400", false, true },
        { "\uAB70", "\u13A0", false, true },
        { "a", "b", false, false },
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(std::string(pair.a) + " and " + pair.b);
        const QString a = text(pair.a);
        const QString b = text(pair.b);
        EXPECT_EQ(CaseFolding::folded(a, Fold::letterCase) == CaseFolding::folded(b, Fold::letterCase), pair.letterCase);
        EXPECT_EQ(CaseFolding::folded(a, Fold::unicode) == CaseFolding::folded(b, Fold::unicode), pair.unicode);
        EXPECT_EQ(CaseFolding::folded(a, Fold::none) == CaseFolding::folded(b, Fold::none), a == b);
    }
}

// For every name: a respelling by letter pairs is one entry for both folds;
// one by Unicode only is one entry for the Unicode fold and apart for the
// letter pairs; either way both paths have one key, so the lookups meet
// them. Prints the seed and the shortest failing name.
TEST(CaseFoldingTest, EveryRespellingHasTheKeyOfItsName)
{
    const quint32 seed = ::seed();
    std::mt19937 random(seed);
    // A name as a list of letters, each respelled within its class or kept.
    struct Letter {
        const QStringList* spellings;
        bool unicodeOnly;
        qsizetype respelled; // the spelling it takes
    };
    const auto respell = [](const QList<Letter>& name, QString& original, QString& respelled, bool& byUnicodeOnly) {
        original.clear();
        respelled.clear();
        byUnicodeOnly = false;
        for (const Letter& letter : name) {
            const QString& first = letter.spellings->first();
            const QString& other = (*letter.spellings)[letter.respelled];
            original += first;
            respelled += other;
            byUnicodeOnly = byUnicodeOnly || (letter.unicodeOnly && other != first);
        }
    };
    const auto fault = [](const QString& original, const QString& respelled, bool byUnicodeOnly) -> std::string {
        const bool letterCase = CaseFolding::folded(original, Fold::letterCase) == CaseFolding::folded(respelled, Fold::letterCase);
        const bool unicode = CaseFolding::folded(original, Fold::unicode) == CaseFolding::folded(respelled, Fold::unicode);
        if (!unicode)
            return "the Unicode fold keeps them apart";
        if (letterCase == byUnicodeOnly && original != respelled)
            return letterCase ? "the letter pairs take them for one" : "the letter pairs keep them apart";
        const QString folder = QStringLiteral("/card/") + original + QLatin1Char('/');
        if (foldedPathHash(folder + original) != foldedPathHash(QStringLiteral("/card/") + respelled + QLatin1Char('/') + respelled))
            return "their paths have keys of their own";
        return {};
    };
    QList<QStringList> alones;
    for (const QString& letter : alone)
        alones << QStringList { letter };
    for (int round = 0; round < 5000; ++round) {
        QList<Letter> name;
        for (int k = std::uniform_int_distribution(1, 6)(random); k > 0; --k) {
            const int kind = std::uniform_int_distribution(0, 2)(random);
            const QList<QStringList>& classes = kind == 0 ? letterPairs : kind == 1 ? unicodeOnly : alones;
            const QStringList& spellings = classes[std::uniform_int_distribution<qsizetype>(0, classes.size() - 1)(random)];
            name << Letter { &spellings, kind == 1, std::uniform_int_distribution<qsizetype>(0, spellings.size() - 1)(random) };
        }
        QString original, respelled;
        bool byUnicodeOnly = false;
        respell(name, original, respelled, byUnicodeOnly);
        if (fault(original, respelled, byUnicodeOnly).empty())
            continue;
        // Shrunk: letters dropped while the name still fails.
        for (qsizetype k = name.size() - 1; k >= 0 && name.size() > 1; --k) {
            QList<Letter> shorter = name;
            shorter.removeAt(k);
            QString o, r;
            bool u = false;
            respell(shorter, o, r, u);
            if (!fault(o, r, u).empty())
                name = shorter;
        }
        respell(name, original, respelled, byUnicodeOnly);
        FAIL() << "seed " << seed << ": " << original.toStdString() << " and " << respelled.toStdString() << ": "
               << fault(original, respelled, byUnicodeOnly);
    }
}
