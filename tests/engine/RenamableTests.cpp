// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineTestSupport.h"
#include "core/String+path.h"
#include "core/TextOffsets.h"
#include "engine/CaseFolding.h"
#include "engine/DiskMove.h"
#include "engine/FileRenameError.h"
#include "engine/Renamable.h"
#include "files/FileManagerError.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QRandomGenerator>

#include <climits>

#include <fcntl.h>
#include <stdio.h>

class RenamableTest : public EngineTest {
protected:
    // Renames and answers the error kind, or none on success.
    std::optional<FileRenameError::Kind> renameExpectingFailure(File& file)
    {
        try {
            Renamable::rename(file);
        } catch (const FileRenameError& error) {
            return error.kind();
        }
        return std::nullopt;
    }
};

TEST_F(RenamableTest, TakenTargetsGoToTheNextFreeCounter)
{
    struct Case {
        const char* label;
        QStringList existing; // besides the source
        QString source;
        QString target;
        QString expected;
    };
    const Case cases[] = {
        { "free target", {}, "in/x.pdf", "report.pdf", "report.pdf" },
        { "taken once", { "report.pdf" }, "in/x.pdf", "report.pdf", "report 2.pdf" },
        { "taken twice", { "report.pdf", "report 2.pdf" }, "in/x.pdf", "report.pdf", "report 3.pdf" },
        { "no extension", { "notes" }, "in/x", "notes", "notes 2" },
        { "already counted by validation", { "report 2.pdf" }, "in/x.pdf", "report 2.pdf", "report 2 2.pdf" },
        { "dangling link at the target", {}, "in/x.pdf", "link.pdf", "link 2.pdf" },
    };
    for (const Case& c : cases) {
        QTemporaryDir caseRoot(path(QStringLiteral("case-XXXXXX")));
        const QString base = QFileInfo(caseRoot.path()).fileName() + QLatin1Char('/');
        touch(base + QStringLiteral("keep")); // keeps the case folder from being removed
        for (const QString& name : c.existing)
            touch(base + name, "foreign");
        if (c.target == QLatin1String("link.pdf"))
            ASSERT_EQ(::symlink("nowhere", QFile::encodeName(path(base + c.target)).constData()), 0);
        touch(base + c.source, "mine");

        File file = fileTo(base + c.source, base + c.target);
        Renamable::rename(file);
        EXPECT_EQ(content(base + c.expected), QByteArray("mine")) << c.label;
        EXPECT_FALSE(exists(base + c.source)) << c.label;
        EXPECT_EQ(file.source.fileInfo->fullPath, path(base + c.expected)) << c.label << ": the record keeps the path actually used";
        for (const QString& name : c.existing)
            EXPECT_EQ(content(base + name), QByteArray("foreign")) << c.label << ": never overwritten";
    }
}

// The paths reach the system calls in its encoding, however long: the source
// is found as listed, the move lands on the previewed name, a taken one is seen.
TEST_F(RenamableTest, NamesBeyondAsciiAndLongPathsMoveAsPreviewed)
{
    const QString deep = QStringList(5, QString(120, QChar(0xE9))).join(QLatin1Char('/')); // over 1,200 bytes
    struct Case {
        const char* label;
        QString source;
        QString target;
        QString taken; // besides the source, when not empty
        QString expected;
    };
    const Case cases[] = {
        { "accents", "café.txt", "crème brûlée.txt", {}, "crème brûlée.txt" },
        { "other scripts", "日本語.txt", "Ελληνικά.txt", {}, "Ελληνικά.txt" },
        { "outside the basic plane", "a.txt", "😀 b.txt", {}, "😀 b.txt" },
        { "taken target", "x.txt", "été.txt", "été.txt", "été 2.txt" },
        { "long path", deep + "/a.txt", deep + "/ü.txt", {}, deep + "/ü.txt" },
    };
    for (const Case& c : cases) {
        QTemporaryDir caseRoot(path(QStringLiteral("case-XXXXXX")));
        const QString base = QFileInfo(caseRoot.path()).fileName() + QLatin1Char('/');
        touch(base + QStringLiteral("keep"));
        if (!c.taken.isEmpty())
            touch(base + c.taken, "foreign");
        touch(base + c.source, "mine");

        File file = fileTo(base + c.source, base + c.target);
        ASSERT_NO_THROW(Renamable::rename(file)) << c.label;
        EXPECT_EQ(content(base + c.expected), QByteArray("mine")) << c.label;
        EXPECT_FALSE(exists(base + c.source)) << c.label;
        EXPECT_EQ(file.source.fileInfo->fullPath, path(base + c.expected)) << c.label;
        if (!c.taken.isEmpty())
            EXPECT_EQ(content(base + c.taken), QByteArray("foreign")) << c.label;
    }
}

TEST_F(RenamableTest, AFolderGetsItsCounterAtTheEnd)
{
    mkdir(QStringLiteral("Photos"));
    touch(QStringLiteral("Other/a.jpg"));
    File folder = fileTo(QStringLiteral("Other"), QStringLiteral("Photos"));
    Renamable::rename(folder);
    EXPECT_TRUE(exists(QStringLiteral("Photos 2/a.jpg")));
    EXPECT_TRUE(exists(QStringLiteral("Photos")));
}

TEST_F(RenamableTest, WithoutAutoResolveATakenTargetFailsAndNothingMoves)
{
    setPreference(PreferenceKey::autoResolveDuplicates, false);
    touch(QStringLiteral("report.pdf"), "foreign");
    touch(QStringLiteral("x.pdf"), "mine");
    File file = fileTo(QStringLiteral("x.pdf"), QStringLiteral("report.pdf"));
    try {
        Renamable::rename(file);
        FAIL() << "the rename should have failed";
    } catch (const FileRenameError& error) {
        EXPECT_EQ(error.kind(), FileRenameError::Kind::targetAlreadyExists);
        EXPECT_EQ(error.url(), QUrl::fromLocalFile(path(QStringLiteral("report.pdf"))));
    }
    EXPECT_EQ(content(QStringLiteral("x.pdf")), QByteArray("mine"));
    EXPECT_EQ(content(QStringLiteral("report.pdf")), QByteArray("foreign"));
    EXPECT_EQ(file.source.fileInfo->fullPath, path(QStringLiteral("x.pdf")));
}

TEST_F(RenamableTest, AMissingSourceFailsAndCreatesNothing)
{
    touch(QStringLiteral("gone.txt"));
    File file = fileTo(QStringLiteral("gone.txt"), QStringLiteral("new/deeper/name.txt"));
    QFile::remove(path(QStringLiteral("gone.txt")));
    EXPECT_EQ(renameExpectingFailure(file), FileRenameError::Kind::sourceDoesNotExist);
    EXPECT_FALSE(exists(QStringLiteral("new")));
}

// Another item under the listed name is never moved in the listed item's
// place: neither a file saved over it (a new inode) nor one that got the freed
// inode number back, which only its birth time tells apart.
TEST_F(RenamableTest, AnotherItemUnderTheListedNameStaysWhereItIs)
{
    struct Case {
        const char* label;
        std::function<void(File& listed, const QString& relative)> replace;
    };
    const Case cases[] = {
        { "saved over from beside",
            [this](File&, const QString& relative) {
                touch(relative + QStringLiteral(".new"), "other");
                ASSERT_EQ(::rename(QFile::encodeName(path(relative + QStringLiteral(".new"))).constData(),
                              QFile::encodeName(path(relative)).constData()), 0);
            } },
        { "the inode number given to a later file",
            [this](File& listed, const QString& relative) {
                // The listing saw an item born earlier with this inode number.
                QFile::remove(path(relative));
                touch(relative, "other");
                const std::optional<DiskMove::Identity> now = DiskMove::identity(path(relative));
                ASSERT_TRUE(now.has_value());
                if (!now->birthMilliseconds)
                    GTEST_SKIP() << "this file system keeps no birth times";
                ExtendedFileInfo& info = listed.source.fileInfo.edit();
                info.device = now->device;
                info.inode = now->inode;
                info.creationDate = QDateTime::fromMSecsSinceEpoch(*now->birthMilliseconds - 1000, Qt::UTC);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir caseRoot(path(QStringLiteral("case-XXXXXX")));
        const QString base = QFileInfo(caseRoot.path()).fileName() + QLatin1Char('/');
        touch(base + QStringLiteral("keep"));
        touch(base + QStringLiteral("a.txt"), "mine");
        File file = fileTo(base + QStringLiteral("a.txt"), base + QStringLiteral("b.txt"));
        c.replace(file, base + QStringLiteral("a.txt"));
        if (HasFatalFailure() || IsSkipped())
            return;

        EXPECT_FALSE(Renamable::isListedItemInPlace(file));
        EXPECT_EQ(renameExpectingFailure(file), FileRenameError::Kind::sourceReplaced);
        EXPECT_EQ(content(base + QStringLiteral("a.txt")), QByteArray("other"));
        EXPECT_FALSE(exists(base + QStringLiteral("b.txt")));
    }
}

// Another item that moved in the listed one's place and cannot go back (its
// old name was taken again meanwhile) is reported where it is; the failed move
// back is never taken for a taken target, so no further counted name is tried
// with whatever stands at the source then.
TEST_F(RenamableTest, AnItemThatCannotGoBackEndsTheRenameThere)
{
    touch(QStringLiteral("keep"));
    touch(QStringLiteral("a.txt"), "mine");
    touch(QStringLiteral("b.txt"), "foreign");
    File file = fileTo(QStringLiteral("a.txt"), QStringLiteral("b.txt"));
    QStringList tried;
    DiskMove::Calls calls = DiskMove::systemCalls();
    calls.rename = [&, system = calls.rename](const QString& from, const QString& to, unsigned int flags) {
        tried << QFileInfo(to).fileName();
        if (QFileInfo(to).fileName() == QLatin1String("b 2.txt")) {
            // Just before the move to the first counted name, another program
            // puts its own file in the listed one's place (the listed one lives
            // on beside it), and right after it saves a third at the old name.
            ::rename(QFile::encodeName(from).constData(), QFile::encodeName(path(QStringLiteral("a.listed"))).constData());
            touch(QStringLiteral("a.txt"), "other");
            const int result = system(from, to, flags);
            touch(QStringLiteral("a.txt"), "third");
            return result;
        }
        return system(from, to, flags);
    };
    QStringList stranded;
    Renamable::Options options;
    options.strandedReports = &stranded;
    {
        const DiskMove::ScopedCalls scoped(calls);
        EXPECT_THROW(Renamable::rename(file, options), std::exception);
    }
    EXPECT_EQ(tried, (QStringList { "b.txt", "b 2.txt", "a.txt" })) << tried.join(", ").toStdString();
    EXPECT_EQ(content(QStringLiteral("b 2.txt")), QByteArray("other"));
    EXPECT_EQ(content(QStringLiteral("a.txt")), QByteArray("third"));
    EXPECT_EQ(content(QStringLiteral("a.listed")), QByteArray("mine"));
    EXPECT_EQ(content(QStringLiteral("b.txt")), QByteArray("foreign"));
    EXPECT_EQ(stranded.size(), 1);
}

TEST_F(RenamableTest, MissingTargetFoldersAreCreated)
{
    touch(QStringLiteral("stay"));
    touch(QStringLiteral("a.txt"));
    File file = fileTo(QStringLiteral("a.txt"), QStringLiteral("x/y/z/b.txt"));
    Renamable::rename(file);
    EXPECT_TRUE(exists(QStringLiteral("x/y/z/b.txt")));
}

TEST_F(RenamableTest, CaseOnlyChanges)
{
    // This file system keeps both spellings apart: a case-only change is an
    // ordinary rename, and another file with the new spelling is taken.
    touch(QStringLiteral("keep"));
    touch(QStringLiteral("a.txt"), "mine");
    File alone = fileTo(QStringLiteral("a.txt"), QStringLiteral("A.txt"));
    Renamable::rename(alone);
    EXPECT_EQ(entries(), (QStringList { QStringLiteral("A.txt"), QStringLiteral("keep") }));

    touch(QStringLiteral("b.txt"), "mine");
    touch(QStringLiteral("B.txt"), "foreign");
    File withForeign = fileTo(QStringLiteral("b.txt"), QStringLiteral("B.txt"));
    Renamable::rename(withForeign);
    EXPECT_EQ(content(QStringLiteral("B.txt")), QByteArray("foreign"));
    EXPECT_EQ(content(QStringLiteral("B 2.txt")), QByteArray("mine"));

    // One inode under both spellings, but two entries (a hard link): the new
    // spelling is another name in the folder, so it is taken too.
    touch(QStringLiteral("c.txt"), "linked");
    ASSERT_EQ(::link(QFile::encodeName(path(QStringLiteral("c.txt"))).constData(),
                  QFile::encodeName(path(QStringLiteral("C.txt"))).constData()), 0);
    File hardLinked = fileTo(QStringLiteral("c.txt"), QStringLiteral("C.txt"));
    Renamable::rename(hardLinked);
    EXPECT_TRUE(exists(QStringLiteral("C.txt")));
    EXPECT_EQ(content(QStringLiteral("C 2.txt")), QByteArray("linked"));
    EXPECT_FALSE(exists(QStringLiteral("c.txt")));
    EXPECT_EQ(entries().filter(QStringLiteral(".bf-rename")), QStringList()) << "no temporary name is left";
}

TEST_F(RenamableTest, EmptiedFoldersAreRemovedUpToTheAllowedRoot)
{
    touch(QStringLiteral("deep/er/est/a.txt"));
    touch(QStringLiteral("deep/er/est/.DS_Store"));
    File file = fileTo(QStringLiteral("deep/er/est/a.txt"), QStringLiteral("b.txt"));
    Renamable::rename(file);
    EXPECT_TRUE(exists(QStringLiteral("b.txt")));
    EXPECT_FALSE(exists(QStringLiteral("deep"))) << "folders holding only ignored files go, up the chain";
    EXPECT_TRUE(QFileInfo::exists(root.path()));

    // An allowed root stays even when the move empties it.
    store->setValue(PreferenceKey::customDirectories.rawValue, QJsonArray { path(QStringLiteral("custom")) });
    touch(QStringLiteral("custom/sub/c.txt"));
    File inCustom = fileTo(QStringLiteral("custom/sub/c.txt"), QStringLiteral("c.txt"));
    Renamable::rename(inCustom);
    EXPECT_FALSE(exists(QStringLiteral("custom/sub")));
    EXPECT_TRUE(exists(QStringLiteral("custom")));
}

TEST_F(RenamableTest, KeptFoldersStayWhenEmptied)
{
    touch(QStringLiteral("listed/a.txt"));
    File file = fileTo(QStringLiteral("listed/a.txt"), QStringLiteral("a.txt"));
    const QString listed = path(QStringLiteral("listed"));
    Renamable::rename(file, { [&](const QString& folder) { return folder == listed; } });
    EXPECT_TRUE(exists(QStringLiteral("listed")));
}

TEST_F(RenamableTest, SymbolicLinksFollowTheMovedItem)
{
    touch(QStringLiteral("real.txt"), "real");
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("real.txt"))).constData(),
                  QFile::encodeName(path(QStringLiteral("alias.txt"))).constData()), 0);
    File file(QUrl::fromLocalFile(path(QStringLiteral("alias.txt"))), true);
    ASSERT_EQ(file.source.fileInfo->fullPath, path(QStringLiteral("real.txt")));
    file.transformed.setTransformedFullPath(path(QStringLiteral("moved.txt")));
    Renamable::rename(file);
    EXPECT_EQ(QFileInfo(path(QStringLiteral("alias.txt"))).symLinkTarget(), path(QStringLiteral("moved.txt")));
    EXPECT_EQ(content(QStringLiteral("alias.txt")), QByteArray("real"));
}

TEST_F(RenamableTest, ALinkToALinkIsRepointedToTheFinalItem)
{
    touch(QStringLiteral("real.txt"), "real");
    ASSERT_EQ(::symlink("real.txt", QFile::encodeName(path(QStringLiteral("inner"))).constData()), 0);
    ASSERT_EQ(::symlink("inner", QFile::encodeName(path(QStringLiteral("outer"))).constData()), 0);
    File file(QUrl::fromLocalFile(path(QStringLiteral("outer"))), true);
    ASSERT_EQ(file.source.fileInfo->fullPath, path(QStringLiteral("real.txt")));
    file.transformed.setTransformedFullPath(path(QStringLiteral("moved.txt")));
    Renamable::rename(file);
    EXPECT_EQ(QFileInfo(path(QStringLiteral("outer"))).symLinkTarget(), path(QStringLiteral("moved.txt")));
    EXPECT_EQ(content(QStringLiteral("outer")), QByteArray("real"));
}

TEST_F(RenamableTest, ALinkReplacedAfterTheListingIsLeftAlone)
{
    touch(QStringLiteral("real.txt"), "real");
    touch(QStringLiteral("other.txt"), "other");
    const QByteArray alias = QFile::encodeName(path(QStringLiteral("alias.txt")));
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("real.txt"))).constData(), alias.constData()), 0);
    File file(QUrl::fromLocalFile(path(QStringLiteral("alias.txt"))), true);
    file.transformed.setTransformedFullPath(path(QStringLiteral("moved.txt")));
    // Another program puts a link of its own there. Made beside the old one and
    // moved over it, so it cannot get the freed inode back within the same
    // timestamp tick and pass for the listed link.
    const QByteArray replacement = QFile::encodeName(path(QStringLiteral("replacement.txt")));
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("other.txt"))).constData(), replacement.constData()), 0);
    ASSERT_EQ(::rename(replacement.constData(), alias.constData()), 0);

    const QStringList warnings = Renamable::rename(file);
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(content(QStringLiteral("moved.txt")), QByteArray("real"));
    EXPECT_EQ(content(QStringLiteral("alias.txt")), QByteArray("other"));
}

TEST_F(RenamableTest, AFailureAfterTheMoveIsAWarningNotAFailure)
{
    touch(QStringLiteral("real.txt"), "real");
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("real.txt"))).constData(),
                  QFile::encodeName(path(QStringLiteral("alias.txt"))).constData()), 0);
    File file(QUrl::fromLocalFile(path(QStringLiteral("alias.txt"))), true);
    file.transformed.setTransformedFullPath(path(QStringLiteral("moved.txt")));
    // The link is replaced by a plain file before the rename: it cannot be re-pointed.
    QFile::remove(path(QStringLiteral("alias.txt")));
    touch(QStringLiteral("alias.txt"), "not a link");

    QStringList warnings;
    ASSERT_NO_THROW(warnings = Renamable::rename(file));
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(content(QStringLiteral("moved.txt")), QByteArray("real"));
    EXPECT_EQ(content(QStringLiteral("alias.txt")), QByteArray("not a link")) << "a file is never replaced by a link";
    EXPECT_EQ(file.source.fileInfo->fullPath, path(QStringLiteral("moved.txt")));
    EXPECT_TRUE(file.validation.warnings.contains(warnings.first()));
}

TEST_F(RenamableTest, AReadOnlyFolderRefusesTheMoveAsUser)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders; the errno mapping is tested on its own";
    touch(QStringLiteral("locked/a.txt"));
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("locked"))).constData(), 0555), 0);
    File file = fileTo(QStringLiteral("locked/a.txt"), QStringLiteral("locked/b.txt"));
    try {
        Renamable::rename(file);
        ADD_FAILURE() << "the move should have been refused";
    } catch (const FileManagerError& error) {
        EXPECT_EQ(error.code(), EACCES);
    }
    ::chmod(QFile::encodeName(path(QStringLiteral("locked"))).constData(), 0755);
    EXPECT_TRUE(exists(QStringLiteral("locked/a.txt")));
}

// A folder that may be written but not read cannot be watched: it is not
// held, and its moves go by path, also after another program moved it away.
TEST_F(RenamableTest, AFolderThatCannotBeReadIsNotHeldAsUser)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    touch(QStringLiteral("drop/a.txt"));
    mkdir(QStringLiteral("elsewhere"));
    const QByteArray drop = QFile::encodeName(path(QStringLiteral("drop")));
    ASSERT_EQ(::chmod(drop.constData(), 0300), 0);
    {
        const DiskMove::FolderScope held;
        EXPECT_TRUE(DiskMove::exists(path(QStringLiteral("drop/a.txt"))));
        EXPECT_EQ(DiskMove::moveNoReplace(path(QStringLiteral("drop/a.txt")), path(QStringLiteral("drop/b.txt"))), 0);
        ASSERT_EQ(::rename(drop.constData(), QFile::encodeName(path(QStringLiteral("elsewhere/drop"))).constData()), 0);
        EXPECT_EQ(DiskMove::moveNoReplace(path(QStringLiteral("drop/b.txt")), path(QStringLiteral("drop/c.txt"))), ENOENT);
    }
    ::chmod(QFile::encodeName(path(QStringLiteral("elsewhere/drop"))).constData(), 0755);
    EXPECT_EQ(entries(QStringLiteral("elsewhere/drop")), QStringList { QStringLiteral("b.txt") });
}

// A folder listed through a symbolic link is not held: the folders above the
// link's target are not on its path, and one of them may move away.
TEST_F(RenamableTest, AFolderListedThroughALinkIsNotHeld)
{
    touch(QStringLiteral("real/P/old.txt"));
    mkdir(QStringLiteral("elsewhere"));
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("real/P"))).constData(),
                  QFile::encodeName(path(QStringLiteral("L"))).constData()),
        0);
    const DiskMove::FolderScope held;
    ASSERT_TRUE(DiskMove::exists(path(QStringLiteral("L/old.txt"))));
    ASSERT_EQ(::rename(QFile::encodeName(path(QStringLiteral("real"))).constData(),
                  QFile::encodeName(path(QStringLiteral("elsewhere/real"))).constData()),
        0);
    touch(QStringLiteral("real/P/new.txt"), "new");
    EXPECT_EQ(DiskMove::moveNoReplace(path(QStringLiteral("L/new.txt")), path(QStringLiteral("L/renamed.txt"))), 0);
    EXPECT_EQ(content(QStringLiteral("real/P/renamed.txt")), QByteArray("new"));
    EXPECT_EQ(entries(QStringLiteral("elsewhere/real/P")), QStringList { QStringLiteral("old.txt") });
}

// While a run holds its folder open, the looks and moves still go where the
// paths lead when another program moved that folder or one above it away, or
// removed it and made it again: the first call after that is a move, with no
// look before it that could let the folder go.
TEST_F(RenamableTest, AHeldFolderFollowsThePathWhenMovedOrMadeAgain)
{
    enum class Change { moved, movedAbove, removed };
    for (const Change change : { Change::moved, Change::movedAbove, Change::removed }) {
        SCOPED_TRACE(change == Change::moved ? "moved away" : change == Change::movedAbove ? "folder above moved away" : "removed");
        touch(QStringLiteral("up/P/old.txt"));
        mkdir(QStringLiteral("elsewhere"));
        const DiskMove::FolderScope held;
        ASSERT_TRUE(DiskMove::exists(path(QStringLiteral("up/P/old.txt"))));
        const auto moveAway = [&](const QString& from, const QString& to) {
            ASSERT_EQ(::rename(QFile::encodeName(path(from)).constData(), QFile::encodeName(path(to)).constData()), 0);
        };
        QString movedFile;
        if (change == Change::moved) {
            moveAway(QStringLiteral("up/P"), QStringLiteral("elsewhere/Q"));
            movedFile = QStringLiteral("elsewhere/Q/old.txt");
        } else if (change == Change::movedAbove) {
            moveAway(QStringLiteral("up"), QStringLiteral("elsewhere/up"));
            movedFile = QStringLiteral("elsewhere/up/P/old.txt");
        } else {
            QFile::remove(path(QStringLiteral("up/P/old.txt")));
            ASSERT_EQ(::rmdir(QFile::encodeName(path(QStringLiteral("up/P"))).constData()), 0);
        }
        touch(QStringLiteral("up/P/new.txt"), "new");
        EXPECT_EQ(DiskMove::moveNoReplace(path(QStringLiteral("up/P/new.txt")), path(QStringLiteral("up/P/renamed.txt"))), 0);
        EXPECT_EQ(content(QStringLiteral("up/P/renamed.txt")), QByteArray("new"));
        EXPECT_FALSE(DiskMove::exists(path(QStringLiteral("up/P/old.txt"))));
        if (!movedFile.isEmpty())
            EXPECT_EQ(content(movedFile), QByteArray("x")) << "the moved folder keeps its file";
        QDir(path(QStringLiteral("up"))).removeRecursively();
        QDir(path(QStringLiteral("elsewhere"))).removeRecursively();
    }
}

namespace {

// What a waiting name must be, for the name and folder it came from; empty
// when it is so.
QString parkingNameFault(const QString& folder, const QString& name, bool isDirectory, int attempt)
{
    const QString original = folder + QLatin1Char('/') + name;
    const QString parked = DiskMove::parkingPath(original, isDirectory, attempt);
    const QString parkedName = String::lastPathComponent(parked);
    const QString insert = attempt <= 1 ? QStringLiteral(" (renaming)") : QStringLiteral(" (renaming %1)").arg(attempt);
    if (String::stringByDeletingLastPathComponent(parked) != (folder.isEmpty() ? QStringLiteral("/") : folder))
        return QStringLiteral("left its folder: ") + parked;
    if (parkedName.toUtf8().size() > NAME_MAX)
        return QStringLiteral("%1 bytes: %2").arg(parkedName.toUtf8().size()).arg(parkedName);
    if (parked.toUtf8().size() >= PATH_MAX)
        return QStringLiteral("a path of %1 bytes").arg(parked.toUtf8().size());
    const qsizetype at = parkedName.indexOf(insert);
    if (at < 0)
        return QStringLiteral("no insert: ") + parkedName;
    // What stands before the insert is the start of the name, cut between characters.
    const QString kept = parkedName.left(at);
    const TextOffsets offsets(name);
    if (!name.startsWith(kept) || !offsets.characterOffset(kept.size()))
        return QStringLiteral("not a start of the name cut between characters: ") + kept;
    // A name with room for the insert keeps all of it.
    const QString ext = isDirectory ? QString() : String::pathExtension(name);
    const QString whole = (ext.isEmpty() ? name : String::stringByDeletingPathExtension(name)) + insert + (ext.isEmpty() ? QString() : "." + ext);
    if ((whole.toUtf8().size() <= NAME_MAX && (folder + "/" + whole).toUtf8().size() < PATH_MAX) != (parkedName == whole))
        return QStringLiteral("%1 where %2 fits").arg(parkedName, whole);
    return {};
}

} // namespace

// Whatever the name, the name it waits under while its cycle closes fits the
// disk, stays in its folder, says it is renaming and starts with as much of
// the name as fits, cut between characters.
TEST_F(RenamableTest, AWaitingNameFitsTheDiskAndKeepsTheStartOfTheName)
{
    const QString camera = QString::fromUtf8("\xF0\x9F\x93\xB7");
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"); // one character of 18 bytes
    const QString deep = "/" + QStringList(15, QString(255, 'd')).join('/') + "/" + QString(200, 'd'); // 4,056 bytes
    const struct {
        const char* label;
        QString folder;
        QString name;
        bool isDirectory;
    } cases[] = {
        { "short", "/a", "report.pdf", false },
        { "255 bytes", "/a", QString(251, 'r') + ".pdf", false },
        { "244 bytes keep all", "/a", QString(240, 'r') + ".pdf", false },
        { "four-byte characters", "/a", "r" + camera.repeated(63) + ".p", false },
        { "characters of many bytes", "/a", family.repeated(14), false },
        { "a long extension", "/a", "r." + QString(252, 'x'), false },
        { "a folder", "/a", QString(250, 'f') + ".d", true },
        { "in the root", "", QString(255, 'r'), false },
        { "a folder near the path limit", deep, QString(30, 'r') + ".pdf", false },
    };
    for (const auto& c : cases) {
        for (const int attempt : { 1, 2, DiskMove::PARKING_ATTEMPTS })
            EXPECT_EQ(parkingNameFault(c.folder, c.name, c.isDirectory, attempt).toStdString(), "") << c.label << ", attempt " << attempt;
    }

    const QStringList pieces { "a", "B", ".", " ", "é", "e\u0301", "日", camera, family, "x.txt" };
    const quint32 firstSeed = 7310;
    for (quint32 seed = firstSeed; seed < firstSeed + 3000; ++seed) {
        QRandomGenerator random(seed);
        const int depth = random.bounded(17);
        QString folder;
        for (int k = 0; k < depth; ++k)
            folder += "/" + QString(1 + random.bounded(255), QChar('a' + k));
        if (folder.toUtf8().size() > PATH_MAX - 40)
            continue;
        QString name;
        while (name.toUtf8().size() < 200 + random.bounded(56))
            name += pieces[random.bounded(pieces.size())];
        while (name.toUtf8().size() > NAME_MAX)
            name.chop(1);
        if (name.isEmpty() || name.back().isHighSurrogate() || name == "." || name == "..")
            continue;
        const bool isDirectory = random.bounded(2) == 1;
        const int attempt = 1 + random.bounded(DiskMove::PARKING_ATTEMPTS);
        if (parkingNameFault(folder, name, isDirectory, attempt).isEmpty())
            continue;
        // Shrunk: characters taken off the end while the fault stays.
        while (name.size() > 1 && !parkingNameFault(folder, name.chopped(1), isDirectory, attempt).isEmpty())
            name.chop(1);
        ADD_FAILURE() << "seed " << seed << ": " << parkingNameFault(folder, name, isDirectory, attempt).toStdString()
                      << "\n  folder of " << folder.toUtf8().size() << " bytes, name \"" << name.toStdString() << "\" ("
                      << name.toUtf8().size() << " bytes), " << (isDirectory ? "folder" : "file") << ", attempt " << attempt;
        break;
    }
}
