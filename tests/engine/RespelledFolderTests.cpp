// SPDX-License-Identifier: GPL-3.0-or-later
#include "CodeUnits.h"
#include "ExfatImage.h"
#include "RunTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

// A folder and the items that go into it arrive at one folder, in the bytes
// of the folder's own new name, however the rules spell it for each row: two
// spellings that look the same would make two folders side by side.

namespace {

Transformer regexRule(const QString& find, const QString& replace)
{
    Transformer rule = Transformer::newTransformer();
    rule.type = TransformerType::regex;
    rule.transformScope = TransformScope::fullPath;
    rule.properties.regexFindText = TokenString::string(find);
    rule.properties.regexReplaceText = TokenString::string(replace);
    return rule;
}

// Moves every listed item from the folder "q" to "n".
Transformer fromQToN()
{
    return regexRule(QStringLiteral("^(.*)/q/"), QStringLiteral("$1/n/"));
}

const QString kDottedI = QStringLiteral("\u0130");
const QString kDecomposedDottedI = QStringLiteral("I\u0307");

} // namespace

class RespelledFolderTest : public EngineRunTest {
protected:
    // What the rows show, relative to the root.
    QStringList shownPaths() const
    {
        QStringList shown;
        for (const File& file : fileDataSource->getAllFiles())
            shown << file.transformed.transformedFullPath().sliced(root.path().size() + 1);
        return shown;
    }

    // Capitalize first word of each row's last component, then all to "n":
    // the folder "İ" keeps its capital as it was, so the folder and its file
    // arrive at one "n/İ". `base` ("" or a folder ending in "/") holds "q".
    void expectCapitalizingKeepsTheFolderWithItsFile(const QString& base)
    {
        mkdir(base + "q/" + kDottedI);
        listFiles({ base + "q/" + kDottedI, base + "q/" + kDottedI + "/a.txt" });
        Transformer capitalize = Transformer::newTransformer();
        capitalize.type = TransformerType::conversion;
        capitalize.transformScope = TransformScope::fullPath;
        capitalize.properties.conversionFindText = QStringLiteral("/[^/]*$");
        capitalize.properties.conversionFindRegex = true;
        capitalize.properties.conversionType = ConversionType::capitalizefirst;
        setRules({ capitalize, fromQToN() });
        TestEnvironment::drainEvents();
        runPreview();
        const QStringList expected { base + "n/" + kDottedI, base + "n/" + kDottedI + "/A.txt" };
        EXPECT_EQ(codeUnits(shownPaths()), codeUnits(expected));

        runRename();
        TestEnvironment::drainEvents();
        EXPECT_EQ(codeUnits(entries(base + "n")), codeUnits({ kDottedI }));
        EXPECT_EQ(codeUnits(entries(base + "n/" + kDottedI)), codeUnits({ QStringLiteral("A.txt") }));
        EXPECT_EQ(codeUnits(shownPaths()), codeUnits(expected));
        EXPECT_TRUE(delegate->partialCompletions.empty());
    }

    // The user's own rule spells the folder of some rows otherwise than the
    // folder's own new name: those rows follow the folder's bytes, in the
    // preview and on disk.
    void expectItemsFollowTheirFolder(const QString& base)
    {
        struct Case {
            const char* what;
            QString folder;
            QStringList inside; // listed, below the folder; "/" ends a folder
            Transformer respelling;
            QString arrival; // the folder's new name in "n"
        };
        const Case cases[] = {
            { "the file's folder decomposed", kDottedI, { "a.txt" },
                regexRule("/n/" + kDottedI + "/", "/n/" + kDecomposedDottedI + "/"), kDottedI },
            { "the folder decomposed", kDottedI, { "a.txt" },
                regexRule("/n/" + kDottedI + "$", "/n/" + kDecomposedDottedI), kDecomposedDottedI },
            { "the folder written with the Kelvin sign", QStringLiteral("K"), { "a.txt" },
                regexRule(QStringLiteral("/n/K$"), QStringLiteral("/n/\u212A")), QStringLiteral("\u212A") },
            { "a folder inside, with its file", kDottedI, { "sub/", "sub/b.txt" },
                regexRule("/n/" + kDottedI + "$", "/n/" + kDecomposedDottedI), kDecomposedDottedI },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            QDir(path(base + "q")).removeRecursively();
            QDir(path(base + "n")).removeRecursively();
            mkdir(base + "q/" + c.folder);
            // Listed inside out: the order of the list tells nothing here.
            QStringList listed;
            QStringList expected;
            for (const QString& item : c.inside) {
                const QString relative = item.endsWith(QLatin1Char('/')) ? item.chopped(1) : item;
                if (item.endsWith(QLatin1Char('/')))
                    mkdir(base + "q/" + c.folder + "/" + relative);
                listed.prepend(base + "q/" + c.folder + "/" + relative);
                expected.prepend(base + "n/" + c.arrival + "/" + relative);
            }
            listed << base + "q/" + c.folder;
            expected << base + "n/" + c.arrival;
            listFiles(listed);
            setRules({ fromQToN(), c.respelling });
            TestEnvironment::drainEvents();
            runPreview();
            EXPECT_EQ(codeUnits(shownPaths()), codeUnits(expected));

            runRename();
            TestEnvironment::drainEvents();
            EXPECT_EQ(codeUnits(entries(base + "n")), codeUnits({ c.arrival }));
            EXPECT_EQ(codeUnits(shownPaths()), codeUnits(expected));
            for (const QString& path : expected)
                EXPECT_TRUE(exists(path)) << codeUnits(path);
            EXPECT_TRUE(delegate->partialCompletions.empty());
            delegate->partialCompletions.clear();
        }
    }

    // The folder "İ" is not listed: the folder above takes it along to "n",
    // and a file sent into it under other bytes goes into it all the same.
    void expectAFileFollowsAFolderTakenAlong(const QString& base)
    {
        touch(base + "q/" + kDottedI + "/a.txt");
        touch(base + "q/" + kDottedI + "/b.txt");
        listFiles({ base + "q", base + "q/" + kDottedI + "/a.txt" });
        setRules({ regexRule(QStringLiteral("/q$"), QStringLiteral("/n")),
            regexRule("/q/" + kDottedI + "/a", "/n/" + kDecomposedDottedI + "/A") });
        TestEnvironment::drainEvents();
        runPreview();
        const QStringList expected { base + "n", base + "n/" + kDottedI + "/A.txt" };
        EXPECT_EQ(codeUnits(shownPaths()), codeUnits(expected));

        runRename();
        TestEnvironment::drainEvents();
        EXPECT_EQ(codeUnits(entries(base + "n")), codeUnits({ kDottedI }));
        EXPECT_EQ(codeUnits(entries(base + "n/" + kDottedI)), codeUnits({ QStringLiteral("A.txt"), QStringLiteral("b.txt") }));
        EXPECT_EQ(codeUnits(shownPaths()), codeUnits(expected));
        EXPECT_TRUE(delegate->partialCompletions.empty());
    }

    // The same where nothing inside the folder taken along is listed: a file
    // from elsewhere, sent into it under other bytes, goes into it, and no
    // look-alike is made beside it.
    void expectAFileFollowsAFolderTakenAlongWithNothingListed(const QString& base)
    {
        struct Case {
            const char* what;
            QString folder; // taken along from "q" to "n"
            QString spelled; // as the rule sends the file into it
        };
        const Case cases[] = {
            { "decomposed", kDottedI, kDecomposedDottedI },
            { "the Kelvin sign", QStringLiteral("\u212A"), QStringLiteral("K") },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            QDir(path(base + "n")).removeRecursively();
            touch(base + "q/" + c.folder + "/b.txt");
            touch(base + "x.txt");
            listFiles({ base + "q", base + "x.txt" });
            setRules({ regexRule(QStringLiteral("/q$"), QStringLiteral("/n")),
                regexRule(QStringLiteral("/x\\.txt$"), "/n/" + c.spelled + "/x.txt") });
            TestEnvironment::drainEvents();
            runPreview();
            const QStringList expected { base + "n", base + "n/" + c.folder + "/x.txt" };
            EXPECT_EQ(codeUnits(shownPaths()), codeUnits(expected));

            runRename();
            TestEnvironment::drainEvents();
            EXPECT_EQ(codeUnits(entries(base + "n")), codeUnits({ c.folder }));
            EXPECT_EQ(codeUnits(entries(base + "n/" + c.folder)), codeUnits({ QStringLiteral("b.txt"), QStringLiteral("x.txt") }));
            EXPECT_EQ(codeUnits(shownPaths()), codeUnits(expected));
            EXPECT_TRUE(delegate->partialCompletions.empty());
            delegate->partialCompletions.clear();
        }
    }
};

TEST_F(RespelledFolderTest, CapitalizingTheLastComponentKeepsTheFolderWithItsFile)
{
    expectCapitalizingKeepsTheFolderWithItsFile(QString());
}

TEST_F(RespelledFolderTest, ItemsGoIntoTheirFolderAsTheFolderIsSpelled)
{
    expectItemsFollowTheirFolder(QString());
}

TEST_F(RespelledFolderTest, AFileGoesIntoAFolderTakenAlongAsThatFolderIsSpelled)
{
    expectAFileFollowsAFolderTakenAlong(QString());
}

TEST_F(RespelledFolderTest, AFileGoesIntoAFolderTakenAlongWithNothingListedAsThatFolderIsSpelled)
{
    expectAFileFollowsAFolderTakenAlongWithNothingListed(QString());
}

// A card keeps look-alike names apart as ext4 does.
TEST_F(RespelledFolderTest, AFolderAndItsItemsArriveAtOneFolderOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    {
        SCOPED_TRACE("capitalized");
        expectCapitalizingKeepsTheFolderWithItsFile(QStringLiteral("card/"));
    }
    {
        SCOPED_TRACE("respelled by the user's rule");
        expectItemsFollowTheirFolder(QStringLiteral("card/"));
    }
    {
        SCOPED_TRACE("taken along");
        QDir(path(QStringLiteral("card/n"))).removeRecursively();
        expectAFileFollowsAFolderTakenAlong(QStringLiteral("card/"));
    }
    {
        SCOPED_TRACE("taken along with nothing listed");
        expectAFileFollowsAFolderTakenAlongWithNothingListed(QStringLiteral("card/"));
    }
    // The list lets go of the files before the image is unmounted.
    fileDataSource->replaceFilesNoUndo({}, FileAction::replace, false);
    waitForExecutors();
}

// Two folders the rules send to two spellings of one name are two folders
// (the disk keeps them apart): each takes its own file, as spelled.
TEST_F(RespelledFolderTest, FoldersSentToTwoSpellingsKeepTheirOwnFiles)
{
    mkdir(QStringLiteral("q/a"));
    mkdir(QStringLiteral("q/b"));
    listFiles({ QStringLiteral("q/a"), QStringLiteral("q/a/x.txt"), QStringLiteral("q/b"), QStringLiteral("q/b/y.txt") });
    setRules({ fromQToN(), regexRule(QStringLiteral("/n/a"), "/n/" + kDottedI),
        regexRule(QStringLiteral("/n/b"), "/n/" + kDecomposedDottedI) });
    TestEnvironment::drainEvents();
    runPreview();
    const QStringList expected { "n/" + kDottedI, "n/" + kDottedI + "/x.txt", "n/" + kDecomposedDottedI,
        "n/" + kDecomposedDottedI + "/y.txt" };
    EXPECT_EQ(codeUnits(shownPaths()), codeUnits(expected));

    runRename();
    TestEnvironment::drainEvents();
    EXPECT_EQ(codeUnits(entries("n/" + kDottedI)), codeUnits({ QStringLiteral("x.txt") }));
    EXPECT_EQ(codeUnits(entries("n/" + kDecomposedDottedI)), codeUnits({ QStringLiteral("y.txt") }));
}

// A symbolic link the arriving folder takes along is no folder a new path
// goes into: a file sent to another spelling of the link's name goes into a
// folder made as the rule spells it, beside the link, and nothing reaches
// the folder the link leads to.
TEST_F(RespelledFolderTest, AFileSentToAnotherSpellingOfALinkTakenAlongGoesIntoAFolderOfItsOwn)
{
    mkdir(QStringLiteral("t"));
    mkdir(QStringLiteral("q"));
    ASSERT_EQ(::symlink("../t", QFile::encodeName(path("q/" + kDottedI)).constData()), 0);
    touch(QStringLiteral("x.txt"));
    listFiles({ QStringLiteral("q"), QStringLiteral("x.txt") });
    setRules({ regexRule(QStringLiteral("/q$"), QStringLiteral("/n")),
        regexRule(QStringLiteral("/x\\.txt$"), "/n/" + kDecomposedDottedI + "/x.txt") });
    TestEnvironment::drainEvents();
    runPreview();
    const QStringList expected { QStringLiteral("n"), "n/" + kDecomposedDottedI + "/x.txt" };
    EXPECT_EQ(codeUnits(shownPaths()), codeUnits(expected));

    runRename();
    TestEnvironment::drainEvents();
    QStringList inN = entries(QStringLiteral("n"));
    inN.sort();
    EXPECT_EQ(codeUnits(inN), codeUnits({ kDecomposedDottedI, kDottedI }));
    EXPECT_TRUE(QFileInfo(path("n/" + kDottedI)).isSymLink());
    EXPECT_FALSE(QFileInfo(path("n/" + kDecomposedDottedI)).isSymLink());
    EXPECT_EQ(codeUnits(entries("n/" + kDecomposedDottedI)), codeUnits({ QStringLiteral("x.txt") }));
    EXPECT_TRUE(entries(QStringLiteral("t")).isEmpty());
    EXPECT_EQ(codeUnits(shownPaths()), codeUnits(expected));
    EXPECT_TRUE(delegate->partialCompletions.empty());
}
