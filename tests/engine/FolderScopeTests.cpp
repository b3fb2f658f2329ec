// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineTestSupport.h"
#include "engine/DiskMove.h"
#include "engine/TransformationUtil.h"

#include <cerrno>
#include <map>
#include <set>

using Status = RenameContext::Status;

namespace {

// The system's watches, counted as the run asks for them; folders for which
// `refuse` holds get `refusal` instead, and with `instanceRefusal` set no
// instance can be made.
struct WatchLedger {
    std::function<bool(const QString& folder)> refuse = [](const QString&) { return false; };
    int refusal = ENOSPC;
    int instanceRefusal = 0;

    int instances = 0;
    std::map<QString, int> asked;
    std::set<std::pair<int, int>> live;
    size_t mostLive = 0;

    int askedInAll() const
    {
        int sum = 0;
        for (const auto& [folder, times] : asked)
            sum += times;
        return sum;
    }

    DiskMove::Calls calls()
    {
        const DiskMove::Calls system = DiskMove::systemCalls();
        DiskMove::Calls counted;
        counted.makeWatcher = [this, system](int& watcher) {
            ++instances;
            return instanceRefusal != 0 ? instanceRefusal : system.makeWatcher(watcher);
        };
        counted.addWatch = [this, system](int watcher, const QString& folder, int& watch) {
            ++asked[folder];
            if (refuse(folder))
                return refusal;
            const int result = system.addWatch(watcher, folder, watch);
            if (result == 0) {
                live.insert({ watcher, watch });
                mostLive = std::max(mostLive, live.size());
            }
            return result;
        };
        counted.removeWatch = [this, system](int watcher, int watch) {
            live.erase({ watcher, watch });
            system.removeWatch(watcher, watch);
        };
        return counted;
    }
};

enum class Watches { free, noneLeft, filesFoldersRefused, noInstance };

const char* labelOf(Watches watches)
{
    switch (watches) {
    case Watches::free:
        return "watches free";
    case Watches::noneLeft:
        return "no watch left for the user";
    case Watches::filesFoldersRefused:
        return "no watch for the folders that hold the files";
    case Watches::noInstance:
        return "no inotify instance left";
    }
    return "";
}

} // namespace

class FolderScopeTest : public EngineTest {
protected:
    // Stages `watches` on the ledger; the files are in folders named "folder-…".
    static void stage(WatchLedger& ledger, Watches watches)
    {
        if (watches == Watches::noneLeft)
            ledger.refuse = [](const QString&) { return true; };
        if (watches == Watches::filesFoldersRefused)
            ledger.refuse = [](const QString& folder) { return folder.section(QLatin1Char('/'), -1).startsWith(QLatin1String("folder-")); };
        if (watches == Watches::noInstance)
            ledger.instanceRefusal = EMFILE;
    }
    void moveAway(const QString& from, const QString& to) const
    {
        ASSERT_EQ(::rename(QFile::encodeName(path(from)).constData(), QFile::encodeName(path(to)).constData()), 0);
    }
    // The folders on the root's path, the root included ("/" aside).
    qsizetype rootDepth() const { return root.path().count(QLatin1Char('/')); }
};

// With no watch to be had, the run renames every file by path, and asks for a
// watch of a folder once, not again at every look inside it; with watches
// free it asks for one too.
TEST_F(FolderScopeTest, ARunWithoutWatchesRenamesByPathAndAsksOnceAsUser)
{
    constexpr int FOLDERS = 40;
    constexpr int PER_FOLDER = 25;
    for (const Watches watches : { Watches::free, Watches::noneLeft, Watches::filesFoldersRefused, Watches::noInstance }) {
        SCOPED_TRACE(labelOf(watches));
        QTemporaryDir caseDir(path(QStringLiteral("case-XXXXXX")));
        const QString base = QFileInfo(caseDir.path()).fileName();
        QList<File> files;
        for (int i = 0; i < FOLDERS * PER_FOLDER; ++i) {
            const QString folder = base + QStringLiteral("/folder-%1/").arg(i / PER_FOLDER);
            const QString name = QStringLiteral("%1.txt").arg(i);
            touch(folder + name, name.toUtf8());
            files << fileTo(folder + name, folder + QStringLiteral("renamed-") + name);
        }
        WatchLedger ledger;
        stage(ledger, watches);
        RenameContext result;
        {
            const DiskMove::ScopedCalls scoped(ledger.calls());
            result = TransformationUtil::renameFiles(RenameContext::make(files));
        }
        EXPECT_EQ(result.status, Status::done);
        EXPECT_EQ(result.totalSuccess, FOLDERS * PER_FOLDER);
        for (int i = 0; i < FOLDERS * PER_FOLDER; ++i) {
            const QString folder = base + QStringLiteral("/folder-%1/").arg(i / PER_FOLDER);
            const QString name = QStringLiteral("%1.txt").arg(i);
            ASSERT_EQ(content(folder + QStringLiteral("renamed-") + name), name.toUtf8()) << name.toStdString();
            ASSERT_FALSE(exists(folder + name)) << name.toStdString();
        }
        EXPECT_EQ(ledger.instances, 1) << "one inotify instance a run";
        for (const auto& [folder, times] : ledger.asked)
            EXPECT_LE(times, FOLDERS) << "asked for a watch as often as its files are looked at: " << folder.toStdString();
        for (int f = 0; f < FOLDERS && watches != Watches::noneLeft && watches != Watches::noInstance; ++f) {
            const QString folder = caseDir.path() + QStringLiteral("/folder-%1").arg(f);
            EXPECT_EQ(ledger.asked[folder], 1) << "a folder is asked for a watch once: " << folder.toStdString();
        }
        // A refusal of a folder above refuses the folder at once; the folders
        // above each one are asked for it while it is held.
        EXPECT_LE(ledger.askedInAll(), (FOLDERS + 1) * (rootDepth() + 2));
        EXPECT_TRUE(ledger.live.empty()) << "the run lets go of every watch";
    }
}

// A run holds the watches of the folders it is in now, and of the folders
// above them, not of every folder it passed.
TEST_F(FolderScopeTest, ARunHoldsFewWatchesAtOnceAsUser)
{
    struct Case {
        const char* label;
        int folders;
        // The folder of the i-th file, under the case's folder.
        std::function<QString(int i)> folderOf;
        // The most watches that may be live at once, above the root's own.
        size_t allowed;
    };
    const Case cases[] = {
        { "2,000 folders, each in a folder of its own", 2000,
            [](int i) { return QStringLiteral("outer-%1/inner").arg(i); }, 6 },
        { "1,000 folders, each inside the one before", 1000,
            [](int i) { return QStringLiteral("d/").repeated(i + 1).chopped(1); }, 40 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir caseDir(path(QStringLiteral("case-XXXXXX")));
        const QString base = QFileInfo(caseDir.path()).fileName() + QLatin1Char('/');
        QList<File> files;
        for (int i = 0; i < c.folders; ++i) {
            const QString folder = base + c.folderOf(i) + QLatin1Char('/');
            touch(folder + QStringLiteral("f.txt"), QByteArray::number(i));
            files << fileTo(folder + QStringLiteral("f.txt"), folder + QStringLiteral("g.txt"));
        }
        WatchLedger ledger;
        RenameContext result;
        {
            const DiskMove::ScopedCalls scoped(ledger.calls());
            result = TransformationUtil::renameFiles(RenameContext::make(files));
        }
        EXPECT_EQ(result.status, Status::done);
        EXPECT_EQ(result.totalSuccess, c.folders);
        for (int i = 0; i < c.folders; ++i) {
            const QString folder = base + c.folderOf(i) + QLatin1Char('/');
            ASSERT_EQ(content(folder + QStringLiteral("g.txt")), QByteArray::number(i)) << i;
        }
        EXPECT_GT(ledger.mostLive, size_t(0)) << "the run held its folders";
        EXPECT_LE(ledger.mostLive, size_t(rootDepth()) + c.allowed);
        EXPECT_TRUE(ledger.live.empty()) << "the run lets go of every watch";
    }
}

// Whether its folder is watched or goes by path, a move goes where its path
// leads when another program moved that folder or one above it away, or
// removed it and made it again, also after the run let go of another folder
// under the same one; the moved folder keeps what it holds.
TEST_F(FolderScopeTest, AMoveFollowsThePathWhenItsFolderWasMovedAsUser)
{
    enum class Change { moved, movedAbove, movedAboveAfterLettingGo, removed };
    const std::pair<Change, const char*> changes[] = {
        { Change::moved, "moved away" },
        { Change::movedAbove, "folder above moved away" },
        { Change::movedAboveAfterLettingGo, "folder above moved away after another folder in it was let go" },
        { Change::removed, "removed and made again" },
    };
    for (const Watches watches : { Watches::free, Watches::noneLeft, Watches::noInstance }) {
        for (const auto& [change, label] : changes) {
            SCOPED_TRACE(std::string(labelOf(watches)) + ", " + label);
            touch(QStringLiteral("up/P/old.txt"));
            touch(QStringLiteral("up/Q/q.txt"));
            touch(QStringLiteral("other/R/r.txt"));
            mkdir(QStringLiteral("elsewhere"));
            WatchLedger ledger;
            stage(ledger, watches);
            {
                const DiskMove::ScopedCalls scoped(ledger.calls());
                const DiskMove::FolderScope held;
                // Two folders are held at a time: Q goes when R comes, P stays.
                QStringList looks { QStringLiteral("up/P/old.txt") };
                if (change == Change::movedAboveAfterLettingGo)
                    looks = QStringList { QStringLiteral("up/Q/q.txt"), QStringLiteral("up/P/old.txt"), QStringLiteral("other/R/r.txt") };
                for (const QString& look : std::as_const(looks))
                    ASSERT_TRUE(DiskMove::exists(path(look)));
                QString movedFile;
                if (change == Change::moved) {
                    moveAway(QStringLiteral("up/P"), QStringLiteral("elsewhere/P"));
                    movedFile = QStringLiteral("elsewhere/P/old.txt");
                } else if (change == Change::movedAbove || change == Change::movedAboveAfterLettingGo) {
                    moveAway(QStringLiteral("up"), QStringLiteral("elsewhere/up"));
                    movedFile = QStringLiteral("elsewhere/up/P/old.txt");
                } else {
                    QFile::remove(path(QStringLiteral("up/P/old.txt")));
                    ASSERT_EQ(::rmdir(QFile::encodeName(path(QStringLiteral("up/P"))).constData()), 0);
                }
                touch(QStringLiteral("up/P/old.txt"), "new");
                EXPECT_EQ(DiskMove::moveNoReplace(path(QStringLiteral("up/P/old.txt")), path(QStringLiteral("up/P/renamed.txt"))), 0);
                EXPECT_EQ(content(QStringLiteral("up/P/renamed.txt")), QByteArray("new"));
                EXPECT_FALSE(exists(QStringLiteral("up/P/old.txt")));
                if (!movedFile.isEmpty())
                    EXPECT_EQ(content(movedFile), QByteArray("x")) << "the moved folder keeps its file";
            }
            EXPECT_TRUE(ledger.live.empty()) << "the scope lets go of every watch";
            for (const char* folder : { "up", "other", "elsewhere" })
                QDir(path(QLatin1String(folder))).removeRecursively();
        }
    }
}
