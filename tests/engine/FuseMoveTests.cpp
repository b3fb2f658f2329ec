// SPDX-License-Identifier: GPL-3.0-or-later
#include "BindfsMount.h"
#include "EngineTestSupport.h"
#include "FatImage.h"
#include "FuseProgramMount.h"
#include "NtfsImage.h"
#include "RcloneMount.h"
#include "engine/DiskMove.h"
#include "engine/FileRenameError.h"
#include "engine/FileValidationUtil.h"
#include "engine/TransformationUtil.h"
#include "files/FilesAndDirectories.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QScopeGuard>

#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Rows on a disk through FUSE, in a folder of their own; paths are relative
// to it. Each file holds its own path.
struct MoveCase {
    const char* name;
    QStringList folders;
    QStringList files;
    QList<std::pair<QString, QString>> links; // where, and where it leads
    QList<std::pair<QString, QString>> rows;
    // The folder afterwards: "d/" a folder, "f=content" a file, "l->target" a link.
    QStringList endsAt;
    bool needsLinks = false;
    bool needsCaseApart = false;
    // The one row is a link the user opens by name, listed as the folder it leads to.
    bool openedByName = false;
    // The row that fails, its target taken on disk.
    QString fails;
    bool needsLongNames = false;
    bool needsFolderMoves = false;
    // Another program puts its own file at the name of the placeholder the
    // move made, while the disk is asked whether it keeps a time given.
    bool otherProgramAtThePlaceholder = false;
};

// Rows on a disk served by rclone, in a folder of their own made before
// rclone serves it; paths are relative to it. Each file holds its own path.
struct RcloneCase {
    const char* name;
    QStringList files; // with their folders
    QList<std::pair<QString, QString>> rows;
    // The sources of the rows the preview refuses: files, which rclone may lose.
    QStringList refused;
    // The folder afterwards: "d/" a folder, "f=content" a file.
    QStringList endsAt;
    // A folder another program makes once the preview is shown, where the one row goes.
    QString takenAfterThePreview;
};

// What a disk through FUSE takes.
struct FuseDisk {
    bool holdsLinks = true;
    bool keepsCaseApart = true;
    // Names of 255 bytes: fusefat takes no more than 255 UTF-16 units, and
    // fuse-overlayfs 251 bytes. fusefat loses what a moved folder holds.
    bool takesLongNames = true;
    bool movesFolders = true;
    // A file moves onto a placeholder, whose disk is asked whether it keeps a time.
    bool datesAPlaceholder = true;
    // fusefat dates every entry it moves itself.
    bool datesMovedFiles = false;
    DiskMove::Numbering numbering = DiskMove::Numbering::names;
};

// Calls that make `change` once, right before the run first looks at or
// moves the item at `at`: another program at work while the run is.
DiskMove::Calls changedBeforeFirstCallAt(const QString& at, std::function<void()> change)
{
    const auto pending = std::make_shared<std::function<void()>>(std::move(change));
    const auto before = [pending, at](const QString& path) {
        if (path == at && *pending)
            std::exchange(*pending, nullptr)();
    };
    const DiskMove::Calls system = DiskMove::systemCalls();
    DiskMove::Calls calls;
    calls.look = [before, look = system.look](const QString& path, struct statx& status) {
        before(path);
        return look(path, status);
    };
    calls.lookAfresh = [before, lookAfresh = system.lookAfresh](const QString& path, struct statx& status) {
        before(path);
        return lookAfresh(path, status);
    };
    calls.rename = [before, rename = system.rename](const QString& from, const QString& to, unsigned int flags) {
        before(from);
        return rename(from, to, flags);
    };
    return calls;
}

// `bytes` letters `letter`.
QString letters(char letter, int bytes)
{
    return QString(bytes, QLatin1Char(letter));
}

// Rows to names long enough that ntfs-3g, where it keeps the item a rename
// replaces under its name and 19 characters more, cuts that name short (a
// placeholder left behind), and the same with a user's file at the short
// name (the move failed, and with counters on the row got one).
QList<MoveCase> longNameCases()
{
    QList<MoveCase> cases;
    for (const int bytes : { 236, 237, 238, 240, 245, 250, 254, 255 }) {
        const QString name = letters('k', bytes);
        MoveCase file { "a file renamed to a long name", {}, { "x.txt" }, {}, { { "x.txt", name } }, { name + QStringLiteral("=x.txt") } };
        file.needsLongNames = true;
        cases << file;
        if (bytes >= 240) {
            const QString shortened = letters('k', bytes + 19 - 256);
            MoveCase beside { "a file renamed to a long name beside a user's file of its start", {}, { "x.txt", shortened }, {}, { { "x.txt", name } },
                { name + QStringLiteral("=x.txt"), shortened + QLatin1Char('=') + shortened } };
            beside.needsLongNames = true;
            cases << beside;
        }
    }
    for (const int bytes : { 237, 238, 250, 255 }) {
        const QString name = letters('g', bytes);
        MoveCase folder { "a folder renamed to a long name", { "d" }, { "d/i.txt" }, {}, { { "d", name } },
            { name + QLatin1Char('/'), name + QStringLiteral("/i.txt=d/i.txt") } };
        folder.needsLongNames = folder.needsFolderMoves = true;
        cases << folder;
        if (bytes >= 240) {
            const QString shortened = letters('g', bytes + 19 - 256);
            MoveCase beside { "a folder renamed to a long name beside a user's file of its start", { "d" }, { "d/i.txt", shortened }, {},
                { { "d", name } }, { name + QLatin1Char('/'), name + QStringLiteral("/i.txt=d/i.txt"), shortened + QLatin1Char('=') + shortened } };
            beside.needsLongNames = beside.needsFolderMoves = true;
            cases << beside;
        }
    }
    return cases;
}

} // namespace

class FuseMoveTest : public EngineTest {
protected:
    // Every case on the disk, made at `below` (which the disk shows at
    // `shown`) and listed at `shown`: each file and link ends where its row
    // shows it, under that name only, keeping its time; a row that fails
    // leaves its file under its own name only. `dateInThePast`, where given,
    // dates the fixture instead of utimensat.
    void expectRenamedAsShown(const QString& below, const QString& shown, const FuseDisk& disk, const std::function<void()>& dateInThePast = {})
    {
        setPreference(PreferenceKey::autoResolveDuplicates, false);
        // Only a disk that dates what it moves has a file's time taken for
        // the disk's after a move: elsewhere a time that changed tells
        // another file.
        {
            touch(below + QStringLiteral("/0/p.txt"));
            const DiskMove::FolderScope scope;
            bool dated = !disk.datesMovedFiles;
            ASSERT_EQ(DiskMove::moveNoReplace(path(shown + QStringLiteral("/0/p.txt")), path(shown + QStringLiteral("/0/q.txt")), &dated), 0);
            EXPECT_EQ(dated, disk.datesMovedFiles);
        }
        MoveCase race { "another program's file put at the placeholder's name", {}, { "x.txt" }, {}, { { "x.txt", "y.txt" } },
            { "x.txt=x.txt", "y.txt=other" }, false, false, false, "x.txt" };
        race.otherProgramAtThePlaceholder = true;
        const QList<MoveCase> cases = QList<MoveCase> {
            { "a file renamed", {}, { "x.txt" }, {}, { { "x.txt", "y.txt" } }, { "y.txt=x.txt" } },
            { "a file into a new folder", {}, { "x.txt" }, {}, { { "x.txt", "d/x.txt" } }, { "d/", "d/x.txt=x.txt" } },
            { "a file into a folder that is there", { "d" }, { "x.txt" }, {}, { { "x.txt", "d/x.txt" } }, { "d/", "d/x.txt=x.txt" } },
            { "two files swapped", {}, { "a.txt", "b.txt" }, {}, { { "a.txt", "b.txt" }, { "b.txt", "a.txt" } }, { "a.txt=b.txt", "b.txt=a.txt" } },
            { "two names in case only renamed apart", {}, { "A.txt", "a.txt" }, {}, { { "A.txt", "p.txt" }, { "a.txt", "Q.txt" } },
                { "Q.txt=a.txt", "p.txt=A.txt" }, false, true },
            { "a link to a folder renamed", { "t" }, { "t/i.txt" }, { { "l", "t" } }, { { "l", "l2" } }, { "l2->t", "t/", "t/i.txt=t/i.txt" }, true },
            { "a link to a file renamed", {}, { "x.txt" }, { { "k", "x.txt" } }, { { "k", "k2" } }, { "k2->x.txt", "x.txt=x.txt" }, true },
            { "a link to a folder opened by name renamed", { "e" }, {}, { { "l", "e" } }, { { "l", "l2" } }, { "e/", "l2->e" }, true, false, true },
            { "a link to a folder moved into another folder", { "m/t" }, { "m/t/i.txt" }, { { "m/l", "t" } }, { { "m/l", "m/e/l" } },
                { "m/", "m/e/", "m/e/l->t", "m/t/", "m/t/i.txt=m/t/i.txt" }, true },
            { "a link to a folder opened by name moved into another folder", { "m/t" }, {}, { { "m/l", "t" } }, { { "m/l", "m/e/l" } },
                { "m/", "m/e/", "m/e/l->t", "m/t/" }, true, false, true },
            { "a file whose target is taken on disk", {}, { "x.txt", "y.txt" }, {}, { { "x.txt", "y.txt" } }, { "x.txt=x.txt", "y.txt=y.txt" },
                false, false, false, "x.txt" },
            race,
        } + longNameCases();
        int round = 0;
        for (const MoveCase& c : cases) {
            if ((c.needsLinks && !disk.holdsLinks) || (c.needsCaseApart && !disk.keepsCaseApart) || (c.needsLongNames && !disk.takesLongNames)
                || (c.needsFolderMoves && !disk.movesFolders) || (c.otherProgramAtThePlaceholder && !disk.datesAPlaceholder))
                continue;
            SCOPED_TRACE(c.name);
            const QString made = QStringLiteral("%1/%2").arg(below).arg(++round);
            const QString listed = QStringLiteral("%1/%2").arg(shown).arg(round);
            mkdir(made);
            for (const QString& folder : c.folders)
                mkdir(made + QLatin1Char('/') + folder);
            for (const QString& file : c.files)
                touch(made + QLatin1Char('/') + file, file.toUtf8());
            for (const auto& [at, to] : c.links)
                ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(path(made + QLatin1Char('/') + at)).constData()), 0);
            qint64 listedTime = LONG_AGO;
            if (dateInThePast) {
                dateInThePast();
                struct stat status {};
                ASSERT_EQ(::lstat(QFile::encodeName(path(made + QLatin1Char('/') + c.files.first())).constData(), &status), 0);
                listedTime = status.st_mtim.tv_sec;
                ASSERT_LT(listedTime, QDateTime::currentSecsSinceEpoch() - 86400);
            } else {
                for (const QString& file : c.files)
                    dateLongAgo(made + QLatin1Char('/') + file);
                for (const auto& [at, to] : c.links)
                    dateLongAgo(made + QLatin1Char('/') + at);
            }
            EXPECT_EQ(DiskMove::numberingIn(path(listed)), disk.numbering);

            QList<File> files;
            if (c.openedByName) {
                DirectoryRoots roots;
                roots.homeDirectory = root.path();
                const FilesAndDirectories opened({ QUrl::fromLocalFile(path(listed + QLatin1Char('/') + c.rows.first().first)) }, false, true, roots);
                files = opened.allFiles();
                ASSERT_EQ(files.size(), 1);
                ASSERT_TRUE(files.first().isDirectory());
                files.first().transformed.transformedPath = path(listed + QLatin1Char('/') + c.rows.first().second);
            } else {
                for (const auto& [source, target] : c.rows)
                    files << fileTo(listed + QLatin1Char('/') + source, listed + QLatin1Char('/') + target);
            }
            DiskMove::Calls calls;
            if (c.otherProgramAtThePlaceholder) {
                const QString target = path(listed + QLatin1Char('/') + c.rows.first().second);
                calls.date = [this, target, system = DiskMove::systemCalls().date](int item, const struct timespec& modified, struct statx& status) {
                    // Dated as the user's files: the run gives it no time either.
                    if (QFile::exists(target) && QFileInfo(target).size() == 0) {
                        const QString relative = target.mid(root.path().size() + 1);
                        QFile::remove(target);
                        touch(relative, "other");
                        dateLongAgo(relative);
                    }
                    return system(item, modified, status);
                };
            }
            RenameContext context;
            {
                const DiskMove::ScopedCalls scoped(calls);
                context = TransformationUtil::renameFiles(RenameContext::make(files));
            }

            QStringList endsAt = c.endsAt;
            endsAt.sort();
            EXPECT_EQ(layout(listed).join(QLatin1Char(' ')).toStdString(), endsAt.join(QLatin1Char(' ')).toStdString());
            if (c.fails.isEmpty()) {
                EXPECT_EQ(context.errorDetails ? context.errorDetails->error.message.toStdString() : "no error", "no error");
                EXPECT_EQ(context.totalSuccess, c.rows.size());
            } else {
                const QString target = path(listed + QLatin1Char('/') + c.rows.first().second);
                EXPECT_EQ(context.errorDetails ? context.errorDetails->error.message.toStdString() : "no error",
                    FileRenameError::targetAlreadyExists(QUrl::fromLocalFile(target)).message().toStdString());
                EXPECT_EQ(context.totalSuccess, 0);
            }
            EXPECT_EQ(undated(listed, listedTime).join(QLatin1Char(' ')).toStdString(), "") << "a rename keeps an item's time";
        }
    }

    // The table on the image `image` mounted at "disk".
    void expectRenamedAsShownOn(const LoopImage& image, const FuseDisk& disk)
    {
        ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what the image needs, yet " << image.failure.toStdString();
        if (!image.isMounted())
            GTEST_SKIP() << "no image could be mounted: " << image.why.toStdString();
        expectRenamedAsShown(QStringLiteral("disk"), QStringLiteral("disk"), disk);
    }

    // During the run another program moves a listed item aside and puts
    // an item of its own under its name, working on `below` (which the disk
    // shows at `shown`): a link where a folder was listed, a folder where a
    // link the user opened by name was. Where the disk numbers names, the
    // new item answers the listed number. The row is refused as replaced,
    // and both items stay as the other program left them.
    void expectAnotherProgramsItemLeftAlone(const QString& below, const QString& shown)
    {
        setPreference(PreferenceKey::autoResolveDuplicates, false);
        const struct {
            const char* name;
            QStringList folders;
            QList<std::pair<QString, QString>> links;
            bool openedByName;
            // The other program's own item at the listed name: a folder, or a link to `elsewhere`.
            bool putsAFolder;
            QStringList endsAt;
        } cases[] = {
            { "a link where a listed folder was", { "d/in", "elsewhere" }, {}, false, false, { "d->elsewhere", "elsewhere/", "moved/", "moved/in/" } },
            { "a folder where a link opened by name was", { "t" }, { { "d", "t" } }, true, true, { "d/", "moved->t", "t/" } },
        };
        int round = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const QString made = QStringLiteral("%1/r%2").arg(below).arg(++round);
            const QString listed = QStringLiteral("%1/r%2").arg(shown).arg(round);
            for (const QString& folder : c.folders)
                mkdir(made + QLatin1Char('/') + folder);
            for (const auto& [at, to] : c.links)
                ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(path(made + QLatin1Char('/') + at)).constData()), 0);
            const QString source = path(listed + QStringLiteral("/d"));
            File file = fileTo(listed + QStringLiteral("/d"), listed + QStringLiteral("/e"));
            if (c.openedByName) {
                DirectoryRoots roots;
                roots.homeDirectory = root.path();
                const QList<File> opened = FilesAndDirectories({ QUrl::fromLocalFile(source) }, false, true, roots).allFiles();
                ASSERT_EQ(opened.size(), 1);
                file = opened.first();
                file.transformed.transformedPath = path(listed + QStringLiteral("/e"));
            }
            ASSERT_TRUE(file.isDirectory());

            // Held by another program (a file manager showing it, say), the
            // item stays known to the kernel: a FUSE program that numbers
            // names keeps its name's number for whatever comes under it.
            const int held = ::open(QFile::encodeName(source).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            ASSERT_GE(held, 0);
            const auto release = qScopeGuard([held] { ::close(held); });
            const QByteArray ownName = QFile::encodeName(path(made + QStringLiteral("/d")));
            DiskMove::ScopedCalls otherProgram(changedBeforeFirstCallAt(source, [&] {
                ASSERT_EQ(::rename(ownName.constData(), QFile::encodeName(path(made + QStringLiteral("/moved"))).constData()), 0);
                ASSERT_EQ(c.putsAFolder ? ::mkdir(ownName.constData(), 0777) : ::symlink("elsewhere", ownName.constData()), 0);
            }));
            const RenameContext context = TransformationUtil::renameFiles(RenameContext::make({ file }));

            EXPECT_EQ(layout(listed).join(QLatin1Char(' ')).toStdString(), c.endsAt.join(QLatin1Char(' ')).toStdString());
            EXPECT_EQ(context.errorDetails ? context.errorDetails->error.message.toStdString() : "no error",
                FileRenameError::sourceReplaced(file.source.fileInfo->url()).message().toStdString());
            EXPECT_EQ(context.totalSuccess, 0);
        }
    }

    // Every case on `below` served by rclone with `options`: the preview
    // refuses every file's move, saying why, and the run moves every folder
    // as shown, with what it holds and its files' times; a folder whose new
    // name another program takes fails, keeping both; and a file the run's
    // move is asked for all the same stays. So it is seen through the mount,
    // and again on `below` once rclone has ended, with nothing left in its
    // cache to write later.
    void expectNothingLostOnRclone(const QStringList& options)
    {
        setPreference(PreferenceKey::autoResolveDuplicates, false);
        const QString mayLoseAFile = QStringLiteral(
            "Not renamed: the program that serves this disk (rclone) renames a file only by replacing whatever has the new name, and may later write an empty file over the renamed one.");
        const QList<RcloneCase> cases {
            { "a file renamed", { "p.txt" }, { { "p.txt", "r.txt" } }, { "p.txt" }, { "p.txt=p.txt" } },
            { "a file into a new folder", { "x.txt" }, { { "x.txt", "d/x.txt" } }, { "x.txt" }, { "x.txt=x.txt" } },
            { "two files swapped", { "a.txt", "b.txt" }, { { "a.txt", "b.txt" }, { "b.txt", "a.txt" } }, { "a.txt", "b.txt" },
                { "a.txt=a.txt", "b.txt=b.txt" } },
            { "three files in a cycle", { "a.txt", "b.txt", "c.txt" }, { { "a.txt", "b.txt" }, { "b.txt", "c.txt" }, { "c.txt", "a.txt" } },
                { "a.txt", "b.txt", "c.txt" }, { "a.txt=a.txt", "b.txt=b.txt", "c.txt=c.txt" } },
            { "a folder renamed", { "g/f.txt" }, { { "g", "h" } }, {}, { "h/", "h/f.txt=g/f.txt" } },
            { "a folder renamed in case only", { "g/f.txt" }, { { "g", "G" } }, {}, { "G/", "G/f.txt=g/f.txt" } },
            { "a folder into a new folder", { "g/f.txt" }, { { "g", "n/g" } }, {}, { "n/", "n/g/", "n/g/f.txt=g/f.txt" } },
            { "a folder into a folder that is there", { "g/f.txt", "d/e.txt" }, { { "g", "d/g" } }, {},
                { "d/", "d/e.txt=d/e.txt", "d/g/", "d/g/f.txt=g/f.txt" } },
            { "two folders swapped", { "g/f.txt", "h/f.txt" }, { { "g", "h" }, { "h", "g" } }, {}, { "g/", "g/f.txt=h/f.txt", "h/", "h/f.txt=g/f.txt" } },
            { "three folders in a cycle", { "g/f.txt", "h/f.txt", "k/f.txt" }, { { "g", "h" }, { "h", "k" }, { "k", "g" } }, {},
                { "g/", "g/f.txt=k/f.txt", "h/", "h/f.txt=g/f.txt", "k/", "k/f.txt=h/f.txt" } },
            { "a folder renamed, and a file in it", { "g/f.txt" }, { { "g", "h" }, { "g/f.txt", "g/e.txt" } }, { "g/f.txt" }, { "h/", "h/f.txt=g/f.txt" } },
            { "a folder whose new name another program takes after the preview", { "g/f.txt" }, { { "g", "h" } }, {}, { "g/", "g/f.txt=g/f.txt", "h/" },
                "h" },
        };
        // rclone lists a folder once: what it serves is made before it starts.
        const QString below = QStringLiteral("below");
        mkdir(below);
        // And one more folder, for a file the run's move is asked for.
        touch(QStringLiteral("%1/%2/p.txt").arg(below).arg(cases.size() + 1), "p.txt");
        dateLongAgo(QStringLiteral("%1/%2/p.txt").arg(below).arg(cases.size() + 1));
        for (qsizetype n = 0; n < cases.size(); ++n) {
            for (const QString& file : cases[n].files) {
                const QString at = QStringLiteral("%1/%2/%3").arg(below).arg(n + 1).arg(file);
                touch(at, file.toUtf8());
                dateLongAgo(at);
            }
        }
        RcloneMount shown(path(below), path(QStringLiteral("shown")), path(QStringLiteral("rclone cache")), options);
        ASSERT_TRUE(shown.failure.isEmpty()) << "the machine has rclone, yet " << shown.failure.toStdString();
        if (!shown.isMounted())
            GTEST_SKIP() << "no folder could be served by rclone: " << shown.why.toStdString();
        for (qsizetype n = 0; n < cases.size(); ++n) {
            const RcloneCase& c = cases[n];
            SCOPED_TRACE(c.name);
            const QString listed = QStringLiteral("shown/%1").arg(n + 1);
            QList<File> files;
            for (const auto& [source, target] : c.rows)
                files << fileTo(listed + QLatin1Char('/') + source, listed + QLatin1Char('/') + target);
            FileValidationUtil::validateFiles(files);
            FileValidationUtil::validateUniquenessInterruptable(files);
            QList<File> toRename;
            for (qsizetype k = 0; k < files.size(); ++k) {
                const QString& source = c.rows[k].first;
                const QStringList errors(files[k].validation.errors.cbegin(), files[k].validation.errors.cend());
                EXPECT_EQ(errors.join(QLatin1Char('|')).toStdString(), c.refused.contains(source) ? mayLoseAFile.toStdString() : "")
                    << source.toStdString();
                if (files[k].validation.errors.isEmpty())
                    toRename << files[k];
            }
            if (!c.takenAfterThePreview.isEmpty())
                mkdir(listed + QLatin1Char('/') + c.takenAfterThePreview);
            const RenameContext context = TransformationUtil::renameFiles(RenameContext::make(toRename));

            EXPECT_EQ(layout(listed).join(QLatin1Char(' ')).toStdString(), c.endsAt.join(QLatin1Char(' ')).toStdString());
            if (c.takenAfterThePreview.isEmpty()) {
                EXPECT_EQ(context.errorDetails ? context.errorDetails->error.message.toStdString() : "no error", "no error");
                EXPECT_EQ(context.totalSuccess, toRename.size());
            } else {
                const QString target = path(listed + QLatin1Char('/') + c.takenAfterThePreview);
                EXPECT_EQ(context.errorDetails ? context.errorDetails->error.message.toStdString() : "no error",
                    FileRenameError::targetAlreadyExists(QUrl::fromLocalFile(target)).message().toStdString());
                EXPECT_EQ(context.totalSuccess, 0);
            }
            EXPECT_EQ(undated(listed, LONG_AGO).join(QLatin1Char(' ')).toStdString(), "") << "a rename keeps a file's time";
        }
        // A file that reaches the run's move all the same stays, and its
        // new name is not taken.
        {
            SCOPED_TRACE("a file the preview did not refuse");
            const QString folder = path(QStringLiteral("shown/%1").arg(cases.size() + 1));
            EXPECT_NE(DiskMove::moveNoReplace(folder + QStringLiteral("/p.txt"), folder + QStringLiteral("/r.txt")), 0);
            EXPECT_EQ(layout(QStringLiteral("shown/%1").arg(cases.size() + 1)).join(QLatin1Char(' ')).toStdString(), "p.txt=p.txt");
        }
        // Once rclone has ended, what it wrote late is on the folder; what
        // its cache still holds, it would write at its next start.
        shown.unmount();
        EXPECT_EQ(layout(QStringLiteral("%1/%2").arg(below).arg(cases.size() + 1)).join(QLatin1Char(' ')).toStdString(), "p.txt=p.txt")
            << "a file the preview did not refuse, once rclone has ended";
        for (qsizetype n = 0; n < cases.size(); ++n) {
            SCOPED_TRACE(std::string(cases[n].name) + ", once rclone has ended");
            const QString made = QStringLiteral("%1/%2").arg(below).arg(n + 1);
            EXPECT_EQ(layout(made).join(QLatin1Char(' ')).toStdString(), cases[n].endsAt.join(QLatin1Char(' ')).toStdString());
            EXPECT_EQ(undated(made, LONG_AGO).join(QLatin1Char(' ')).toStdString(), "");
        }
        EXPECT_EQ(shown.waitingInTheCache().join(QLatin1Char(' ')).toStdString(), "") << "rclone would write these over the folder at its next start";
    }

    QStringList layout(const QString& folder) const
    {
        QStringList found;
        const QString base = path(folder);
        for (QDirIterator it(base, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories); it.hasNext();) {
            const QString entry = it.next();
            const QString relative = entry.mid(base.size() + 1);
            if (it.fileInfo().isSymLink())
                found << relative + QStringLiteral("->") + QFile::symLinkTarget(entry).mid(QFileInfo(entry).absolutePath().size() + 1);
            else if (it.fileInfo().isDir())
                found << relative + QLatin1Char('/');
            else
                found << relative + QLatin1Char('=') + QString::fromUtf8(content(folder + QLatin1Char('/') + relative));
        }
        found.sort();
        return found;
    }

    // The files and links below `folder` whose time is not `listedTime`.
    QStringList undated(const QString& folder, qint64 listedTime) const
    {
        QStringList found;
        for (QDirIterator it(path(folder), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories); it.hasNext();) {
            const QString entry = it.next();
            struct stat status {};
            if (::lstat(QFile::encodeName(entry).constData(), &status) == 0 && !S_ISDIR(status.st_mode) && status.st_mtim.tv_sec != listedTime)
                found << QFileInfo(entry).fileName();
        }
        return found;
    }
};

// bindfs passes on the numbers of the folder below, and takes no
// RENAME_NOREPLACE; a link to a folder is a link there, not the folder.
TEST_F(FuseMoveTest, FilesAndLinksAreRenamedAsShownAndKeepTheirTimesOnBindfs)
{
    mkdir(QStringLiteral("below"));
    BindfsMount shown(path(QStringLiteral("below")), path(QStringLiteral("shown")));
    ASSERT_TRUE(shown.failure.isEmpty()) << "the machine has bindfs, yet " << shown.failure.toStdString();
    if (!shown.isMounted())
        GTEST_SKIP() << "no folder could be shown through bindfs: " << shown.why.toStdString();
    expectRenamedAsShown(QStringLiteral("below"), QStringLiteral("shown"), {});
}

// unionfs-fuse and sshfs take hard links but number each name apart.
TEST_F(FuseMoveTest, FilesAndLinksAreRenamedAsShownUnderOneNameAndKeepTheirTimesOnUnionfsFuse)
{
    mkdir(QStringLiteral("below"));
    FuseProgramMount shown(QStringLiteral("unionfs"), { QStringLiteral("-o"), QStringLiteral("cow"), path(QStringLiteral("below")) + QStringLiteral("=RW") },
        path(QStringLiteral("shown")), QStringLiteral("unionfs-fuse"));
    ASSERT_TRUE(shown.failure.isEmpty()) << "the machine has unionfs-fuse, yet " << shown.failure.toStdString();
    if (!shown.isMounted())
        GTEST_SKIP() << "no folder could be shown through unionfs-fuse: " << shown.why.toStdString();
    expectRenamedAsShown(QStringLiteral("below"), QStringLiteral("shown"), {});
}

TEST_F(FuseMoveTest, FilesAndLinksAreRenamedAsShownUnderOneNameAndKeepTheirTimesOnSshfs)
{
    mkdir(QStringLiteral("below"));
    QFile script(path(QStringLiteral("sftp-server.sh")));
    QString why;
    const QStringList arguments = FuseProgramMount::sshfsArguments(path(QStringLiteral("below")), script, &why);
    if (arguments.isEmpty())
        GTEST_SKIP() << why.toStdString();
    FuseProgramMount shown(QStringLiteral("sshfs"), arguments, path(QStringLiteral("shown")), QStringLiteral("sshfs"));
    ASSERT_TRUE(shown.failure.isEmpty()) << "the machine has sshfs and an SFTP server, yet " << shown.failure.toStdString();
    if (!shown.isMounted())
        GTEST_SKIP() << "no folder could be shown through sshfs: " << shown.why.toStdString();
    expectRenamedAsShown(QStringLiteral("below"), QStringLiteral("shown"), {});
}

// On the test's own disk each item has a number of its own.
TEST_F(FuseMoveTest, AnItemAnotherProgramPutsUnderAListedNameDuringTheRunIsLeftAloneOnTheTestDisk)
{
    expectAnotherProgramsItemLeftAlone(QStringLiteral("disk"), QStringLiteral("disk"));
}

// The other program works in the branch unionfs-fuse shows, or on the SFTP
// server's side. The kernel (and sshfs) keep nothing they found: as when the
// run comes a while after the preview, the change is seen at once.
TEST_F(FuseMoveTest, AnItemAnotherProgramPutsUnderAListedNameDuringTheRunIsLeftAloneOnUnionfsFuse)
{
    mkdir(QStringLiteral("below"));
    FuseProgramMount shown(QStringLiteral("unionfs"),
        { QStringLiteral("-o"), QStringLiteral("cow,entry_timeout=0,attr_timeout=0"), path(QStringLiteral("below")) + QStringLiteral("=RW") },
        path(QStringLiteral("shown")), QStringLiteral("unionfs-fuse"));
    ASSERT_TRUE(shown.failure.isEmpty()) << "the machine has unionfs-fuse, yet " << shown.failure.toStdString();
    if (!shown.isMounted())
        GTEST_SKIP() << "no folder could be shown through unionfs-fuse: " << shown.why.toStdString();
    expectAnotherProgramsItemLeftAlone(QStringLiteral("below"), QStringLiteral("shown"));
}

TEST_F(FuseMoveTest, AnItemAnotherProgramPutsUnderAListedNameDuringTheRunIsLeftAloneOnSshfs)
{
    mkdir(QStringLiteral("below"));
    QFile script(path(QStringLiteral("sftp-server.sh")));
    QString why;
    const QStringList arguments = FuseProgramMount::sshfsArguments(path(QStringLiteral("below")), script, &why);
    if (arguments.isEmpty())
        GTEST_SKIP() << why.toStdString();
    FuseProgramMount shown(QStringLiteral("sshfs"), QStringList { QStringLiteral("-o"), QStringLiteral("cache=no,entry_timeout=0,attr_timeout=0") } + arguments,
        path(QStringLiteral("shown")), QStringLiteral("sshfs"));
    ASSERT_TRUE(shown.failure.isEmpty()) << "the machine has sshfs and an SFTP server, yet " << shown.failure.toStdString();
    if (!shown.isMounted())
        GTEST_SKIP() << "no folder could be shown through sshfs: " << shown.why.toStdString();
    expectAnotherProgramsItemLeftAlone(QStringLiteral("below"), QStringLiteral("shown"));
}

// fuse-overlayfs, every item made through it in its upper layer.
TEST_F(FuseMoveTest, FilesAndLinksAreRenamedAsShownAndKeepTheirTimesOnFuseOverlayfs)
{
    FuseProgramMount shown(QStringLiteral("fuse-overlayfs"), FuseProgramMount::overlayfsArguments(path(QStringLiteral("layers"))),
        path(QStringLiteral("shown")), QStringLiteral("fuse-overlayfs"));
    ASSERT_TRUE(shown.failure.isEmpty()) << "the machine has fuse-overlayfs, yet " << shown.failure.toStdString();
    if (!shown.isMounted())
        GTEST_SKIP() << "no folder could be shown through fuse-overlayfs: " << shown.why.toStdString();
    // It takes RENAME_NOREPLACE (no placeholder), and names of 251 bytes at most.
    expectRenamedAsShown(QStringLiteral("shown"), QStringLiteral("shown"), { .takesLongNames = false, .datesAPlaceholder = false });
}

// ntfs-3g numbers its records: files move by link and unlink, and a
// folder by a plain rename, which leave nothing behind at long names.
TEST_F(FuseMoveTest, FilesAndLinksAreRenamedAsShownAndKeepTheirTimesOnARealNtfsImage)
{
    expectRenamedAsShownOn(NtfsImage(path(QStringLiteral("disk.img")), path(QStringLiteral("disk"))), { .datesAPlaceholder = false, .numbering = DiskMove::Numbering::items });
}

TEST_F(FuseMoveTest, FilesAndLinksAreRenamedAsShownAndKeepTheirTimesOnARealNtfsImageMountedWithoutOptions)
{
    expectRenamedAsShownOn(PlainNtfsImage(path(QStringLiteral("disk.img")), path(QStringLiteral("disk"))), { .datesAPlaceholder = false, .numbering = DiskMove::Numbering::items });
}

TEST_F(FuseMoveTest, FilesAndLinksAreRenamedAsShownAndKeepTheirTimesOnARealNtfsImageIgnoringCase)
{
    expectRenamedAsShownOn(NtfsFoldingImage(path(QStringLiteral("disk.img")), path(QStringLiteral("disk"))), { .keepsCaseApart = false, .datesAPlaceholder = false, .numbering = DiskMove::Numbering::items });
}

// Mounted from its image file, as a user may: the mount names no subtype,
// and the image's boot sector tells NTFS.
TEST_F(FuseMoveTest, FilesAndLinksAreRenamedAsShownAndKeepTheirTimesOnARealNtfsImageMountedFromItsFileAsUser)
{
    expectRenamedAsShownOn(NtfsImage(path(QStringLiteral("disk.img")), path(QStringLiteral("disk")), NtfsImage::Source::imageFile), { .datesAPlaceholder = false, .numbering = DiskMove::Numbering::items });
}

// fusefat dates what it moves itself, and keeps a time given with both
// stamps: each file is given its own time back.
TEST_F(FuseMoveTest, FilesAreRenamedAsShownAndKeepTheirTimesOnARealFatImageThroughFusefat)
{
    FatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what a FAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no FAT image could be mounted through fusefat: " << image.why.toStdString();
    expectRenamedAsShown(QStringLiteral("card"), QStringLiteral("card"),
        { .holdsLinks = false, .keepsCaseApart = false, .takesLongNames = false, .movesFolders = false, .datesAPlaceholder = false, .datesMovedFiles = true },
        [&] { ASSERT_EQ(image.dateInThePast().toStdString(), ""); });
}

// rclone takes neither RENAME_NOREPLACE nor links, and replaces whatever
// holds a file's new name; a placeholder made there first it writes over the
// moved file later (at the release the kernel sends after close), and it
// moves no folder in place of another. Its default: no cache.
TEST_F(FuseMoveTest, NothingIsLostAndFoldersAreRenamedAsShownOnRclone)
{
    expectNothingLostOnRclone({});
}

// With its cache, rclone uploads every file made through it a while after,
// a placeholder too, over the file moved onto it.
TEST_F(FuseMoveTest, NothingIsLostAndFoldersAreRenamedAsShownOnRcloneWithItsCacheOfWrites)
{
    expectNothingLostOnRclone({ QStringLiteral("--vfs-cache-mode"), QStringLiteral("writes") });
}
