// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineTestSupport.h"
#include "engine/DiskMove.h"
#include "engine/FileRenameError.h"
#include "engine/RenameError.h"
#include "engine/TransformationUtil.h"
#include "files/Directory.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// What a folder holds: relative paths with their contents; a folder is
// "name/" with no content.
using Layout = std::map<QString, QByteArray>;

// The system's calls, but moves for which `when` holds fail with `error`.
DiskMove::Calls failingMoves(std::function<bool(const QString& from, const QString& to, unsigned int flags)> when, int error)
{
    DiskMove::Calls calls = DiskMove::systemCalls();
    calls.rename = [when, error, system = calls.rename](const QString& from, const QString& to, unsigned int flags) {
        return when(from, to, flags) ? error : system(from, to, flags);
    };
    return calls;
}

bool endsWith(const QString& path, const char* name)
{
    return path.endsWith(QLatin1Char('/') + QLatin1String(name));
}

// The name at the end of `path`. A fault looks only at the names inside the
// test's own folder, never at the path above it, which may hold anything.
QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Another program saves `content` at `path`: written beside it and moved over
// whatever is there, so that it is a new item even when a file was there.
void plant(const QString& path, const QByteArray& content)
{
    QFile file(path + QStringLiteral(".saving"));
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    file.close();
    ::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData());
}

// Another item takes the place of "a", which lives on as "a.listed": its
// inode number is not freed for a new file to get back.
void replaceKeepingTheListedItem(const QString& base)
{
    ::rename(QFile::encodeName(base + "/a").constData(), QFile::encodeName(base + "/a.listed").constData());
    plant(base + "/a", "other");
}

// A file system that refuses RENAME_NOREPLACE (EINVAL), and hard links too
// when `links` is false.
DiskMove::Calls withoutNoReplace(bool links)
{
    DiskMove::Calls calls = failingMoves([](const QString&, const QString&, unsigned int flags) { return flags & RENAME_NOREPLACE; }, EINVAL);
    if (!links)
        calls.link = [](const QString&, const QString&) { return EPERM; };
    return calls;
}

// Whether a descriptor of this process holds the item `status` describes.
bool isHeldOpen(const struct statx& status)
{
    DIR* descriptors = ::opendir("/proc/self/fd");
    if (!descriptors)
        return false;
    bool held = false;
    while (const dirent* entry = ::readdir(descriptors)) {
        struct stat open {};
        if (entry->d_name[0] != '.' && ::fstat(std::atoi(entry->d_name), &open) == 0 && open.st_ino == status.stx_ino
            && open.st_dev == makedev(status.stx_dev_major, status.stx_dev_minor))
            held = true;
    }
    ::closedir(descriptors);
    return held;
}

// A file system through FUSE that refuses RENAME_NOREPLACE and hard links,
// where the plain moves to a destination for which `when` holds fail with
// `error`. The kernel then drops that destination's entry, and an item that
// nothing holds open gets a new inode number at its next lookup.
DiskMove::Calls renumberingAfterFailedMoves(std::function<bool(const QString& to)> when, int error)
{
    DiskMove::Calls calls = withoutNoReplace(false);
    auto dropped = std::make_shared<QSet<QString>>();
    auto renumbered = std::make_shared<QSet<QString>>();
    calls.rename = [=, system = calls.rename](const QString& from, const QString& to, unsigned int flags) {
        if (flags & RENAME_NOREPLACE || !when(to))
            return system(from, to, flags);
        dropped->insert(to);
        return error;
    };
    calls.look = [=, system = DiskMove::systemCalls().look](const QString& path, struct statx& status) {
        const int result = system(path, status);
        if (result == 0 && dropped->remove(path) && !isHeldOpen(status))
            renumbered->insert(path);
        if (result == 0 && renumbered->contains(path))
            status.stx_ino += 1'000'000;
        return result;
    };
    return calls;
}

// exFAT through FUSE, where the listed "A" has since left (moved to "p"):
// a lookup still finds "A" (as "p" now), the file system itself does not,
// and a plain move from "A" moves the entry its fold finds there now, "a"
// if there is one, refusing RENAME_NOREPLACE and hard links.
DiskMove::Calls staleSpellingOnACard()
{
    DiskMove::Calls calls = withoutNoReplace(false);
    const DiskMove::Calls system = DiskMove::systemCalls();
    calls.look = [look = system.look](const QString& path, struct statx& status) {
        return look(endsWith(path, "A") ? path.chopped(1) + QLatin1Char('p') : path, status);
    };
    calls.rename = [rename = calls.rename](const QString& from, const QString& to, unsigned int flags) {
        if (flags & RENAME_NOREPLACE || !endsWith(from, "A"))
            return rename(from, to, flags);
        const QString entry = from.chopped(1) + QLatin1Char('a');
        return QFileInfo::exists(entry) ? rename(entry, to, flags) : ENOENT;
    };
    return calls;
}

// Through FUSE, where "f" was looked up under another spelling of its folder:
// once it left, a plain lookup still finds it there (an empty file stands for
// what the kernel remembers), while the file system itself finds nothing
// there, and answering so clears what was remembered.
DiskMove::Calls staleAfterLeaving()
{
    DiskMove::Calls calls = DiskMove::systemCalls();
    calls.rename = [system = calls.rename](const QString& from, const QString& to, unsigned int flags) {
        const int result = system(from, to, flags);
        if (result == 0 && endsWith(from, "f"))
            plant(from, "");
        return result;
    };
    calls.lookAfresh = [system = calls.lookAfresh](const QString& path, struct statx& status) {
        if (endsWith(path, "f") && QFileInfo(path).isFile() && QFileInfo(path).size() == 0) {
            QFile::remove(path);
            return ENOENT;
        }
        return system(path, status);
    };
    return calls;
}

// The system's calls, but just before the first move for which `when` holds
// another program saves "other" at the move's source (or at its destination).
DiskMove::Calls racingMoves(std::function<bool(const QString& from, const QString& to, unsigned int flags)> when, bool atDestination = false)
{
    DiskMove::Calls calls = DiskMove::systemCalls();
    auto raced = std::make_shared<bool>(false);
    calls.rename = [when, atDestination, raced, system = calls.rename](const QString& from, const QString& to, unsigned int flags) {
        if (!*raced && when(from, to, flags)) {
            *raced = true;
            plant(atDestination ? to : from, "other");
        }
        return system(from, to, flags);
    };
    return calls;
}

// A file system through FUSE whose driver numbers the names it is asked,
// not the items: a name's number goes along with the run's own moves, and
// whatever another program puts under that name answers it. It keeps no
// birth times.
class NamesNumbered {
public:
    quint64 numberOf(const QString& path)
    {
        auto found = m_numbers->find(path);
        if (found == m_numbers->end())
            found = m_numbers->insert(path, m_numbers->size() + 1);
        return *found;
    }

    DiskMove::Calls calls()
    {
        DiskMove::Calls calls = DiskMove::systemCalls();
        calls.fileSystemType = [](int) { return long(FUSE_SUPER_MAGIC); };
        const auto numbered = [this](const std::function<int(const QString&, struct statx&)>& system) {
            return [this, system](const QString& path, struct statx& status) {
                const int result = system(path, status);
                if (result == 0) {
                    status.stx_ino = numberOf(path);
                    status.stx_mask &= ~STATX_BTIME;
                }
                return result;
            };
        };
        calls.look = numbered(calls.look);
        calls.lookAfresh = numbered(calls.lookAfresh);
        calls.reserve = [this, system = calls.reserve](const QString& path, bool isDirectory, DiskMove::Identity& made) {
            const int result = system(path, isDirectory, made);
            made.inode = numberOf(path);
            made.birthMilliseconds.reset();
            return result;
        };
        calls.rename = [this, system = calls.rename](const QString& from, const QString& to, unsigned int flags) {
            const int result = system(from, to, flags);
            if (result == 0 && !(flags & RENAME_EXCHANGE)) {
                const quint64 number = numberOf(from);
                m_numbers->remove(from);
                m_numbers->insert(to, number);
            }
            return result;
        };
        return calls;
    }

private:
    std::shared_ptr<QHash<QString, quint64>> m_numbers = std::make_shared<QHash<QString, quint64>>();
};

// One rename run under a fault. Each source holds its own relative path; a
// source ending in "/" is a folder. The loop is called once, as a run whose
// user answers Abort at the first failure that is not ignored.
struct FaultCase {
    const char* label;
    QList<std::pair<QString, QString>> moves;
    std::function<void(const QString& base)> fault; // after the names were computed
    std::function<DiskMove::Calls()> calls;
    RenameErrorCodes ignored;
    Layout expected;
    qint64 renamed = 0;
    qint64 failed = 0;
    qsizetype stranded = 0;
    bool counters = true; // a taken name gets a counter
};

} // namespace

class RenameFaultTest : public EngineTest {
protected:
    Layout layout(const QString& base) const
    {
        Layout found;
        QDirIterator it(base, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            const QString relative = entry.mid(base.size() + 1);
            if (relative == QLatin1String("keep"))
                continue;
            if (it.fileInfo().isDir() && !it.fileInfo().isSymLink()) {
                found[relative + QLatin1Char('/')] = QByteArray();
            } else {
                QFile file(entry);
                found[relative] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
            }
        }
        return found;
    }

    static std::string describe(const Layout& layout)
    {
        std::string text;
        for (const auto& [name, content] : layout)
            text += name.toStdString() + "=" + content.toStdString() + " ";
        return text;
    }
};

TEST_F(RenameFaultTest, NoFileIsLostHiddenOrMovedInAnotherFilesName)
{
    const FaultCase cases[] = {
        { "cycle of three, the middle file deleted, then Abort",
            { { "a", "b" }, { "b", "c" }, { "c", "a" } },
            [](const QString& base) { QFile::remove(base + "/b"); }, {}, {},
            { { "a", "c" }, { "b", "a" } }, 2, 1, 0 },
        { "cycle of three, the middle file refused (read-only), then Abort: the cycle is undone",
            { { "a", "b" }, { "b", "c" }, { "c", "a" } }, {},
            [] { return failingMoves([](const QString& from, const QString&, unsigned int) { return endsWith(from, "b"); }, EACCES); },
            {}, { { "a", "a" }, { "b", "b" }, { "c", "c" } }, 0, 1, 0 },
        { "cycle of three, the refused member's place cannot be freed: only the parked file stays, reported",
            { { "a", "b" }, { "b", "c" }, { "c", "a" } }, {},
            [] {
                return failingMoves([](const QString& from, const QString& to, unsigned int) {
                    return endsWith(from, "b") || (endsWith(from, "a") && endsWith(to, "c"));
                }, EACCES);
            },
            {}, { { "a", "c" }, { "b", "b" }, { "a (renaming)", "a" } }, 1, 1, 1 },
        // "c" moves first and parks "a", then its own move fails: "b" waits
        // for it, so the cycle cannot close.
        { "cycle of three, the first mover refused (read-only) after the park, then Abort: the cycle goes back",
            { { "a", "b" }, { "b", "c" }, { "c", "a" } }, {},
            [] { return failingMoves([](const QString& from, const QString& to, unsigned int) { return endsWith(from, "c") && !QFileInfo::exists(to); }, EACCES); },
            {}, { { "a", "a" }, { "b", "b" }, { "c", "c" } }, 0, 1, 0 },
        { "the same with an ignored error: the cycle goes back, none of it under a counter",
            { { "a", "b" }, { "b", "c" }, { "c", "a" } }, {},
            [] { return failingMoves([](const QString& from, const QString& to, unsigned int) { return endsWith(from, "c") && !QFileInfo::exists(to); }, EACCES); },
            { RenameError::codeForErrno(EACCES) }, { { "a", "a" }, { "b", "b" }, { "c", "c" } }, 0, 1, 0 },
        { "the same without counters",
            { { "a", "b" }, { "b", "c" }, { "c", "a" } }, {},
            [] { return failingMoves([](const QString& from, const QString& to, unsigned int) { return endsWith(from, "c") && !QFileInfo::exists(to); }, EACCES); },
            { RenameError::codeForErrno(EACCES) }, { { "a", "a" }, { "b", "b" }, { "c", "c" } }, 0, 1, 0, false },
        { "cycle of four, a file between refused (read-only) after the first move: the cycle goes back",
            { { "a", "b" }, { "b", "c" }, { "c", "d" }, { "d", "a" } }, {},
            [] { return failingMoves([](const QString& from, const QString&, unsigned int) { return endsWith(from, "c"); }, EACCES); },
            { RenameError::codeForErrno(EACCES) }, { { "a", "a" }, { "b", "b" }, { "c", "c" }, { "d", "d" } }, 0, 1, 0 },
        { "cycle of three, the parked file's move fails with an ignored EXDEV",
            { { "a", "b" }, { "b", "c" }, { "c", "a" } }, {},
            [] { return failingMoves([](const QString&, const QString& to, unsigned int) { return endsWith(to, "b"); }, EXDEV); },
            { RenameError::codeForErrno(EXDEV) }, { { "a", "c" }, { "c", "b" }, { "a (renaming)", "a" } }, 2, 1, 1 },
        // A folder takes a file's place while the file waits parked to go
        // inside the folder's old place; an unrelated file fails between.
        { "a file no part of an open cycle refused (read-only), then Abort: the cycle closes first",
            { { "n/", "y.txt" }, { "x", "z" }, { "y.txt", "n/ab/y.txt" } }, {},
            [] { return failingMoves([](const QString& from, const QString&, unsigned int) { return endsWith(from, "x"); }, EACCES); },
            {}, { { "n/", "" }, { "n/ab/", "" }, { "n/ab/y.txt", "y.txt" }, { "x", "x" }, { "y.txt/", "" } }, 2, 1, 0 },
        { "the folder of that cycle refused (read-only), then Abort: the parked file goes back",
            { { "n/", "y.txt" }, { "x", "z" }, { "y.txt", "n/ab/y.txt" } }, {},
            [] {
                return failingMoves([](const QString& from, const QString& to, unsigned int) {
                    return endsWith(from, "n") && !QFileInfo::exists(to);
                }, EACCES);
            },
            {}, { { "n/", "" }, { "x", "x" }, { "y.txt", "y.txt" } }, 0, 1, 0 },
        // The cycle's folder's name begins with the failed file's name.
        { "a file no part of an open cycle whose folder's name begins with its own refused, then Abort: the cycle closes first",
            { { "na/", "y.txt" }, { "n", "z" }, { "y.txt", "na/ab/y.txt" } }, {},
            [] { return failingMoves([](const QString& from, const QString&, unsigned int) { return endsWith(from, "n"); }, EACCES); },
            {}, { { "na/", "" }, { "na/ab/", "" }, { "na/ab/y.txt", "y.txt" }, { "n", "n" }, { "y.txt/", "" } }, 2, 1, 0 },
        { "a file no part of an open cycle refused with an ignored error: the cycle closes",
            { { "n/", "y.txt" }, { "x", "z" }, { "y.txt", "n/ab/y.txt" } }, {},
            [] { return failingMoves([](const QString& from, const QString&, unsigned int) { return endsWith(from, "x"); }, EACCES); },
            { RenameError::codeForErrno(EACCES) }, { { "n/", "" }, { "n/ab/", "" }, { "n/ab/y.txt", "y.txt" }, { "x", "x" }, { "y.txt/", "" } }, 2, 1, 0 },
        { "swap with one side deleted",
            { { "a", "b" }, { "b", "a" } },
            [](const QString& base) { QFile::remove(base + "/a"); }, {}, {},
            { { "a", "b" } }, 1, 1, 0 },
        { "swap with one side replaced by another file",
            { { "a", "b" }, { "b", "a" } },
            [](const QString& base) {
                // Saved beside it and moved over it, as editors save: a new
                // file made after a plain delete may get the freed inode back
                // within one timestamp tick and pass for the listed one.
                QFile other(base + "/a.new");
                other.open(QIODevice::WriteOnly);
                other.write("other");
                other.close();
                ::rename(QFile::encodeName(base + "/a.new").constData(), QFile::encodeName(base + "/a").constData());
            },
            {}, {}, { { "a", "other" }, { "a 2", "b" } }, 1, 1, 0 },
        { "a renamed folder whose listed child then moves out stays",
            { { "D/", "E" }, { "D/f", "g" } }, {}, {}, {},
            { { "E/", "" }, { "g", "D/f" } }, 2, 0, 0 },
        // The failed file no longer goes into the folder: nothing keeps it.
        { "a folder a failed file was to go into is removed once a later move empties it",
            { { "x", "d/x" }, { "d/g", "g" } }, {},
            [] { return failingMoves([](const QString& from, const QString&, unsigned int) { return endsWith(from, "x"); }, EIO); },
            { RenameError::codeForErrno(EIO) }, { { "x", "x" }, { "g", "d/g" } }, 1, 1, 0 },
        { "a file created during the emptied-folder check stays, and so does its folder",
            { { "x/f", "f" } }, {},
            [] {
                DiskMove::Calls calls;
                calls.onlyIgnoredNames = [](const QString& folder) {
                    std::optional<QByteArrayList> names = Directory::onlyIgnoredNames(folder);
                    QFile late(folder + "/late");
                    late.open(QIODevice::WriteOnly);
                    late.write("late");
                    return names;
                };
                return calls;
            },
            {}, { { "f", "x/f" }, { "x/", "" }, { "x/late", "late" } }, 1, 0, 0 },
        { "a target taken on disk after the names were computed",
            { { "a", "b" } },
            [](const QString& base) {
                QFile foreign(base + "/b");
                foreign.open(QIODevice::WriteOnly);
                foreign.write("foreign");
            },
            {}, {}, { { "b", "foreign" }, { "b 2", "a" } }, 1, 0, 0 },
        { "a file system that refuses RENAME_NOREPLACE (EINVAL)",
            { { "a", "b" }, { "c", "d" } },
            [](const QString& base) {
                QFile foreign(base + "/d");
                foreign.open(QIODevice::WriteOnly);
                foreign.write("foreign");
            },
            [] { return failingMoves([](const QString&, const QString&, unsigned int flags) { return flags & RENAME_NOREPLACE; }, EINVAL); },
            {}, { { "b", "a" }, { "d", "foreign" }, { "d 2", "c" } }, 2, 0, 0 },
        { "a file system that refuses RENAME_NOREPLACE and hard links",
            { { "a", "b" }, { "F/", "G" } }, {}, [] { return withoutNoReplace(false); },
            {}, { { "b", "a" }, { "G/", "" } }, 2, 0, 0 },
        { "no RENAME_NOREPLACE, no links: a cycle parks and closes",
            { { "a", "b" }, { "b", "c" }, { "c", "a" } }, {}, [] { return withoutNoReplace(false); },
            {}, { { "a", "c" }, { "b", "a" }, { "c", "b" } }, 3, 0, 0 },
        { "no RENAME_NOREPLACE, no links: a file created at the target just before the reservation",
            { { "a", "b" } }, {},
            [] {
                DiskMove::Calls calls = withoutNoReplace(false);
                calls.link = [](const QString&, const QString& to) {
                    if (endsWith(to, "b"))
                        plant(to, "other");
                    return EPERM;
                };
                return calls;
            },
            {}, { { "b", "other" }, { "b 2", "a" } }, 1, 0, 0 },
        { "no RENAME_NOREPLACE, no links: the placeholder replaced by another file",
            { { "a", "b" }, { "F/", "G" } }, {},
            [] {
                DiskMove::Calls calls = withoutNoReplace(false);
                calls.reserve = [system = DiskMove::systemCalls().reserve](const QString& path, bool isDirectory, DiskMove::Identity& made) {
                    const int result = system(path, isDirectory, made);
                    if (result == 0 && !nameOf(path).contains(QLatin1Char(' '))) {
                        if (isDirectory)
                            ::rmdir(QFile::encodeName(path).constData());
                        plant(path, "other");
                    }
                    return result;
                };
                return calls;
            },
            {}, { { "b", "other" }, { "b 2", "a" }, { "G", "other" }, { "G 2/", "" } }, 2, 0, 0 },
        // The disk is asked through the placeholder whether it keeps a time
        // given; only then is the placeholder checked, right before the move.
        { "no RENAME_NOREPLACE, no links: the placeholder replaced by another file while the disk is asked whether it keeps a time",
            { { "a", "b" } }, {},
            [] {
                DiskMove::Calls calls = withoutNoReplace(false);
                calls.date = [system = DiskMove::systemCalls().date, acted = std::make_shared<bool>(false)](
                                 int item, const struct timespec& modified, struct statx& status) {
                    const QString placeholder = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(item));
                    if (!*acted && endsWith(placeholder, "b")) {
                        *acted = true;
                        plant(placeholder, "other");
                    }
                    return system(item, modified, status);
                };
                return calls;
            },
            {}, { { "b", "other" }, { "b 2", "a" } }, 1, 0, 0 },
        { "no RENAME_NOREPLACE, no links: a file put in the placeholder folder",
            { { "F/", "G" } }, {},
            [] {
                DiskMove::Calls calls = withoutNoReplace(false);
                calls.reserve = [system = DiskMove::systemCalls().reserve](const QString& path, bool isDirectory, DiskMove::Identity& made) {
                    const int result = system(path, isDirectory, made);
                    if (result == 0 && endsWith(path, "G"))
                        plant(path + QStringLiteral("/inside"), "other");
                    return result;
                };
                return calls;
            },
            {}, { { "G/", "" }, { "G/inside", "other" }, { "G 2/", "" } }, 1, 0, 0 },
        { "no RENAME_NOREPLACE, no links, no placeholder can be made: refused, nothing moves",
            { { "a", "b" } }, {},
            [] {
                DiskMove::Calls calls = withoutNoReplace(false);
                calls.reserve = [](const QString&, bool, DiskMove::Identity&) { return EROFS; };
                return calls;
            },
            {}, { { "a", "a" } }, 0, 1, 0 },
        // Only the placeholder the move made goes, whatever number the disk gives it.
        { "no RENAME_NOREPLACE, no links, through FUSE: the moves onto the placeholders fail, and another program saves its own file at one",
            { { "a", "b" }, { "c", "d" } }, {},
            [] {
                return renumberingAfterFailedMoves([](const QString& to) {
                    if (endsWith(to, "d"))
                        plant(to, "");
                    return endsWith(to, "b") || endsWith(to, "d");
                }, EIO);
            },
            { RenameError::codeForErrno(EIO) }, { { "a", "a" }, { "c", "c" }, { "d", "" } }, 0, 2, 0 },
        { "no RENAME_NOREPLACE, no links: a source a lookup still finds after it left, under a spelling of the placeholder's name",
            { { "A", "a" } },
            [](const QString& base) { ::rename(QFile::encodeName(base + "/A").constData(), QFile::encodeName(base + "/p").constData()); },
            staleSpellingOnACard, {}, { { "p", "A" } }, 0, 1, 0 },
        { "through FUSE: a folder made where a file left, which a lookup still finds there",
            { { "f", "g" }, { "x", "f/x" } }, {}, staleAfterLeaving, {}, { { "g", "f" }, { "f/", "" }, { "f/x", "x" } }, 2, 0, 0 },
        { "no RENAME_NOREPLACE: the source replaced between the link and the unlink",
            { { "a", "b" } }, {},
            [] {
                DiskMove::Calls calls = withoutNoReplace(true);
                calls.link = [system = DiskMove::systemCalls().link](const QString& from, const QString& to) {
                    const int result = system(from, to);
                    plant(from, "other");
                    return result;
                };
                return calls;
            },
            {}, { { "a", "other" }, { "b", "a" } }, 1, 0, 0 },
        { "the source replaced just before its move",
            { { "a", "b" } }, {},
            [] { return racingMoves([](const QString& from, const QString&, unsigned int) { return endsWith(from, "a"); }); },
            {}, { { "a", "other" } }, 0, 1, 0 },
        { "the source replaced before the run: it is moved, found not to be the listed item, and goes back",
            { { "a", "b" } }, replaceKeepingTheListedItem, {}, {},
            { { "a", "other" }, { "a.listed", "a" } }, 0, 1, 0 },
        { "the source replaced before the run, and its name taken again right after the move: reported where it is",
            { { "a", "b" } }, replaceKeepingTheListedItem,
            [] {
                DiskMove::Calls calls = DiskMove::systemCalls();
                calls.rename = [system = calls.rename](const QString& from, const QString& to, unsigned int flags) {
                    const int result = system(from, to, flags);
                    if (result == 0 && endsWith(from, "a"))
                        plant(from, "third");
                    return result;
                };
                return calls;
            },
            {}, { { "a", "third" }, { "a.listed", "a" }, { "b", "other" } }, 0, 1, 1 },
        { "the swap partner replaced just before the exchange",
            { { "a", "b" }, { "b", "a" } }, {},
            [] { return racingMoves([](const QString&, const QString&, unsigned int flags) { return flags & RENAME_EXCHANGE; }, true); },
            {}, { { "a", "other" }, { "a 2", "b" } }, 1, 1, 0 },
        { "the file to park replaced just before the park",
            { { "a", "b" }, { "b", "c" }, { "c", "a" } }, {},
            [] {
                return racingMoves([](const QString&, const QString& to, unsigned int) { return nameOf(to).contains(QStringLiteral("(renaming)")); });
            },
            { RenameError::codeForErrno(ENOENT) }, { { "a", "other" }, { "a 2", "c" }, { "c", "b" } }, 2, 1, 0 },
        // Only another spelling of its name is tried as the item itself.
        { "a file taken for its own second spelling (a hard link) cannot go back: the run stops there",
            { { "h", "H" } },
            [](const QString& base) {
                ::link(QFile::encodeName(base + "/h").constData(), QFile::encodeName(base + "/H").constData());
            },
            [] {
                return failingMoves([](const QString& from, const QString&, unsigned int) {
                    const QString name = nameOf(from);
                    if (!name.contains(QStringLiteral("(renaming)")))
                        return false;
                    // Another program creates a file under the old name meanwhile.
                    plant(from.chopped(name.size()) + name.left(name.indexOf(QLatin1Char(' '))), "other");
                    return true;
                }, EACCES);
            },
            {}, { { "h", "other" }, { "h (renaming)", "h" }, { "H", "h" } }, 0, 1, 1 },
        { "a move into a folder the run made fails (EXDEV): the folders go again",
            { { "a", "new/deeper/b" }, { "c", "new/d" } }, {},
            [] { return failingMoves([](const QString& from, const QString&, unsigned int) { return endsWith(from, "a"); }, EXDEV); },
            { RenameError::codeForErrno(EXDEV) }, { { "a", "a" }, { "new/", "" }, { "new/d", "c" } }, 1, 1, 0 },
        { "a move into a folder the run made fails (ENAMETOOLONG): the folders go again",
            { { "a", "new/deeper/b" } }, {},
            [] { return failingMoves([](const QString&, const QString& to, unsigned int) { return endsWith(to, "new/deeper/b"); }, ENAMETOOLONG); },
            {}, { { "a", "a" } }, 0, 1, 0 },
    };

    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir caseDir(path(QStringLiteral("case-XXXXXX")));
        const QString base = caseDir.path();
        touch(QFileInfo(base).fileName() + QStringLiteral("/keep"));
        QList<File> files;
        for (const auto& [from, to] : c.moves) {
            const QString source = QFileInfo(base).fileName() + QLatin1Char('/') + from;
            if (from.endsWith(QLatin1Char('/')))
                mkdir(source);
            else if (!QFileInfo::exists(path(source)))
                touch(source, from.toUtf8());
            files << fileTo(source.endsWith(QLatin1Char('/')) ? source.chopped(1) : source,
                QFileInfo(base).fileName() + QLatin1Char('/') + to);
        }
        if (c.fault)
            c.fault(base);

        setPreference(PreferenceKey::autoResolveDuplicates, c.counters);
        RenameContext context = RenameContext::make(files);
        context.ignoredErrorCodes = c.ignored;
        {
            std::optional<DiskMove::ScopedCalls> calls;
            if (c.calls)
                calls.emplace(c.calls());
            context = TransformationUtil::renameFiles(context);
        }

        const Layout found = layout(base);
        EXPECT_EQ(found, c.expected) << describe(found);
        EXPECT_TRUE(context.parkedFiles.isEmpty()) << "nothing stays parked when the loop returns";
        EXPECT_EQ(context.totalSuccess, c.renamed);
        EXPECT_EQ(context.totalErrors, c.failed);
        EXPECT_EQ(context.strandedReports.size(), c.stranded);
        // Every record describes where its file is.
        for (const File& file : std::as_const(context.files)) {
            if (file.validation.errors.isEmpty())
                EXPECT_TRUE(exists(file.source.fileInfo->fullPath.mid(root.path().size() + 1))) << file.source.fileInfo->fullPath.toStdString();
        }
    }
}

namespace {

// A cycle of renames "m0" -> "m1" -> ... -> "m0" whose member `failing`
// cannot move once its target is free, listed among files of no cycle
// ("u0" -> "v0", ...), in `order`: cycle members as their index, the
// others as -1 - their index.
struct FailingCycle {
    int failing = 0;
    QList<bool> isFolder; // one for each member
    QList<int> order;
    bool ignored = false;
    bool counters = true;

    qsizetype length() const { return isFolder.size(); }

    std::string described() const
    {
        std::string text = "list";
        for (const int k : order)
            text += k >= 0 ? " m" + std::to_string(k) + (isFolder[k] ? "/" : "") : " u" + std::to_string(-1 - k);
        return text + ", m" + std::to_string(failing) + " fails, error " + (ignored ? "ignored" : "stops the run")
            + (counters ? "" : ", no counters");
    }
};

FailingCycle randomFailingCycle(std::mt19937& random)
{
    FailingCycle c;
    const int length = std::uniform_int_distribution(3, 6)(random);
    for (int k = 0; k < length; ++k) {
        c.isFolder << (std::uniform_int_distribution(0, 3)(random) == 0);
        c.order << k;
    }
    for (int k = std::uniform_int_distribution(0, 3)(random); k > 0; --k)
        c.order << -int(c.order.size() - length) - 1;
    std::shuffle(c.order.begin(), c.order.end(), random);
    c.failing = std::uniform_int_distribution(0, length - 1)(random);
    c.ignored = std::uniform_int_distribution(0, 1)(random);
    c.counters = std::uniform_int_distribution(0, 1)(random);
    return c;
}

// Smaller cases of the same kind: a file of no cycle fewer, a folder made a
// file, a member fewer.
QList<FailingCycle> smallerThan(const FailingCycle& c)
{
    QList<FailingCycle> smaller;
    for (qsizetype k = 0; k < c.order.size(); ++k) {
        if (c.order[k] < 0) {
            FailingCycle fewer = c;
            fewer.order.removeAt(k);
            smaller << fewer;
        }
    }
    for (qsizetype k = 0; k < c.length(); ++k) {
        if (c.isFolder[k]) {
            FailingCycle file = c;
            file.isFolder[k] = false;
            smaller << file;
        }
    }
    if (c.length() > 3) {
        const int last = int(c.length()) - 1;
        FailingCycle shorter = c;
        shorter.isFolder.removeLast();
        shorter.order.removeOne(last);
        if (shorter.failing == last)
            shorter.failing = last - 1;
        smaller << shorter;
    }
    return smaller;
}

} // namespace

// Whichever member of a cycle fails, before or after a file of the cycle was
// parked: the cycle goes back, none of it under another name, the files of
// no cycle before it in the list are renamed, the ones after it only when
// the run goes on. Prints the seed (BF_CYCLE_SEED replays it) and a shrunk case.
TEST_F(RenameFaultTest, AnyMemberOfACycleFailingPutsTheCycleBack)
{
    bool given = false;
    const quint32 replayed = qEnvironmentVariable("BF_CYCLE_SEED").toUInt(&given);
    const quint32 seed = given ? replayed : std::random_device {}();
    std::mt19937 random(seed);

    // What is wrong with the run of `c`, empty where nothing is.
    const auto wrongIn = [&](const FailingCycle& c) -> std::string {
        QTemporaryDir caseDir(path(QStringLiteral("cycle-XXXXXX")));
        const QString folder = QFileInfo(caseDir.path()).fileName() + QLatin1Char('/');
        const qsizetype length = c.length();
        const QString failing = QStringLiteral("m%1").arg(c.failing);
        const QString failingTarget = QStringLiteral("m%1").arg((c.failing + 1) % length);
        QList<File> files;
        Layout expected;
        qint64 renamed = 0;
        bool afterCycle = false;
        for (const int k : c.order) {
            if (k < 0) {
                const QString from = QStringLiteral("u%1").arg(-1 - k);
                const QString to = QStringLiteral("v%1").arg(-1 - k);
                touch(folder + from, from.toUtf8());
                files << fileTo(folder + from, folder + to);
                const bool moves = !afterCycle || c.ignored;
                expected[moves ? to : from] = from.toUtf8();
                renamed += moves;
                continue;
            }
            afterCycle = true;
            const QString from = QStringLiteral("m%1").arg(k);
            if (c.isFolder[k]) {
                touch(folder + from + QStringLiteral("/inside"), from.toUtf8());
                expected[from + QLatin1Char('/')] = QByteArray();
                expected[from + QStringLiteral("/inside")] = from.toUtf8();
            } else {
                touch(folder + from, from.toUtf8());
                expected[from] = from.toUtf8();
            }
            files << fileTo(folder + from, folder + QStringLiteral("m%1").arg((k + 1) % length));
        }
        setPreference(PreferenceKey::autoResolveDuplicates, c.counters);
        RenameContext context = RenameContext::make(files);
        if (c.ignored)
            context.ignoredErrorCodes = { RenameError::codeForErrno(EACCES) };
        {
            const DiskMove::ScopedCalls calls(failingMoves([&](const QString& from, const QString& to, unsigned int) {
                // Also from its parking name.
                return nameOf(from).section(QLatin1Char(' '), 0, 0) == failing && nameOf(to) == failingTarget && !QFileInfo::exists(to);
            }, EACCES));
            context = TransformationUtil::renameFiles(context);
        }
        const Layout found = layout(caseDir.path());
        if (found != expected)
            return "ends " + describe(found) + "instead of " + describe(expected);
        if (!context.parkedFiles.isEmpty())
            return "a file stays parked";
        if (context.totalSuccess != renamed || context.totalErrors != 1)
            return std::to_string(context.totalSuccess) + " renamed, " + std::to_string(context.totalErrors) + " failed";
        for (const File& file : std::as_const(context.files)) {
            const bool member = file.source.fileInfo->name.startsWith(QLatin1Char('m'));
            if (member && file.source.fileInfo->name != failing && file.validation.errors.isEmpty())
                return "the row of " + file.source.fileInfo->name.toStdString() + " says nothing";
        }
        return {};
    };

    for (int round = 0; round < 40; ++round) {
        FailingCycle c = randomFailingCycle(random);
        std::string wrong = wrongIn(c);
        if (wrong.empty())
            continue;
        for (bool shrunk = true; shrunk;) {
            shrunk = false;
            for (const FailingCycle& smaller : smallerThan(c)) {
                if (std::string smallerWrong = wrongIn(smaller); !smallerWrong.empty()) {
                    c = smaller;
                    wrong = smallerWrong;
                    shrunk = true;
                    break;
                }
            }
        }
        FAIL() << "seed " << seed << ", round " << round << ": " << c.described() << ": " << wrong;
    }
}

TEST_F(RenameFaultTest, ARowSaysWhenTheNameOnDiskDiffersFromThePreview)
{
    touch(QStringLiteral("keep"));
    touch(QStringLiteral("a"), "a");
    QList<File> files { fileTo(QStringLiteral("a"), QStringLiteral("b")) };
    touch(QStringLiteral("b"), "foreign");
    const RenameContext context = TransformationUtil::renameFiles(RenameContext::make(files));
    ASSERT_EQ(context.files.size(), 1);
    EXPECT_EQ(context.files[0].source.fileInfo->fullPath, path(QStringLiteral("b 2")));
    EXPECT_EQ(context.files[0].validation.warnings,
        QSet<QString> { QStringLiteral("\"b\" was taken on disk: renamed to \"b 2\" instead.") });
}

// Through FUSE, where the driver numbers names rather than items, another
// program puts a file of its own under the name of the listed "a" (which
// lives on as "a.listed"): before the run, while the run moves the file
// listed before it, or just before the move of "a" itself. Whether it differs
// from the listed file in size or only in its modification time, it is never
// moved in the listed file's name, and the row says so.
TEST_F(RenameFaultTest, AnotherProgramsFileUnderAListedNameStaysWhereTheDiskNumbersNames)
{
    enum class When { beforeTheRun, whileTheRowBeforeMoves, justBeforeItsMove };
    struct Case {
        const char* label;
        When when;
        QString target;
        QByteArray other; // the other program's file; the listed one holds "mine"
        // The disk takes neither RENAME_NOREPLACE nor hard links, but times
        // it is given: the move goes onto a placeholder, and the time still tells.
        bool ontoPlaceholder = false;
    };
    const Case cases[] = {
        { "before the run, within its folder", When::beforeTheRun, "b", "other" },
        { "before the run, into another folder", When::beforeTheRun, "d/b", "other" },
        { "while the row before moves, within its folder", When::whileTheRowBeforeMoves, "b", "other" },
        { "while the row before moves, into another folder", When::whileTheRowBeforeMoves, "d/b", "other" },
        { "while the row before moves, of the same size", When::whileTheRowBeforeMoves, "d/b", "mind" },
        { "just before its move, within its folder", When::justBeforeItsMove, "b", "other" },
        { "just before its move, into another folder", When::justBeforeItsMove, "d/b", "other" },
        { "just before its move, of the same size", When::justBeforeItsMove, "b", "mind" },
        { "just before its move onto a placeholder, of the same size", When::justBeforeItsMove, "b", "mind", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir caseDir(path(QStringLiteral("case-XXXXXX")));
        const QString name = QFileInfo(caseDir.path()).fileName();
        const QString listed = touch(name + QStringLiteral("/a"), "mine");
        touch(name + QStringLiteral("/z"), "z");
        // Listed long before: a file saved now differs in its time.
        const struct timespec before[2] = { { 1'600'000'000, 0 }, { 1'600'000'000, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(listed).constData(), before, 0), 0);
        const auto otherProgramActs = [&] {
            ::rename(QFile::encodeName(listed).constData(), QFile::encodeName(listed + QStringLiteral(".listed")).constData());
            plant(listed, c.other);
        };
        NamesNumbered disk;
        QList<File> files { fileTo(name + QStringLiteral("/z"), name + QStringLiteral("/y")),
            fileTo(name + QStringLiteral("/a"), name + QLatin1Char('/') + c.target) };
        for (File& file : files) {
            ExtendedFileInfo& record = file.source.fileInfo.edit();
            record.inode = disk.numberOf(record.fullPath);
            record.creationDate.reset();
        }
        if (c.when == When::beforeTheRun)
            otherProgramActs();
        DiskMove::Calls calls = disk.calls();
        calls.rename = [&, acted = false, system = calls.rename](const QString& from, const QString& to, unsigned int flags) mutable {
            if (!acted && c.when == When::justBeforeItsMove && from == listed) {
                acted = true;
                otherProgramActs();
            }
            if (c.ontoPlaceholder && (flags & RENAME_NOREPLACE))
                return EINVAL;
            const int result = system(from, to, flags);
            if (!acted && c.when == When::whileTheRowBeforeMoves && result == 0 && endsWith(from, "z")) {
                acted = true;
                otherProgramActs();
            }
            return result;
        };
        if (c.ontoPlaceholder)
            calls.link = [](const QString&, const QString&) { return EPERM; };
        RenameContext context;
        {
            DiskMove::ScopedCalls scoped(calls);
            context = TransformationUtil::renameFiles(RenameContext::make(files));
        }

        EXPECT_EQ(entries(name).join(QLatin1Char(' ')).toStdString(), "a a.listed y");
        EXPECT_EQ(content(name + QStringLiteral("/a")), c.other);
        EXPECT_EQ(content(name + QStringLiteral("/a.listed")), QByteArray("mine"));
        EXPECT_EQ(context.totalSuccess, 1);
        EXPECT_EQ(context.totalErrors, 1);
        EXPECT_EQ(context.errorDetails ? context.errorDetails->error.message.toStdString() : "no error",
            FileRenameError::sourceReplaced(QUrl::fromLocalFile(listed)).message().toStdString());
    }
}

// A listed folder whose name another program gives to a file of the folder's
// time, where the disk numbers names: the file answers the folder's number, and
// only its kind tells it apart. It stays, and the row fails.
TEST_F(RenameFaultTest, AnotherProgramsFileInAListedFolderNameStaysWhereTheDiskNumbersNames)
{
    const QString listed = mkdir(QStringLiteral("d"));
    touch(QStringLiteral("d/in"), "in");
    NamesNumbered disk;
    QList<File> files { fileTo(QStringLiteral("d"), QStringLiteral("e")) };
    ExtendedFileInfo& record = files.first().source.fileInfo.edit();
    record.inode = disk.numberOf(record.fullPath);
    record.creationDate.reset();
    ASSERT_TRUE(record.modificationDate);
    ASSERT_EQ(::rename(QFile::encodeName(listed).constData(), QFile::encodeName(listed + QStringLiteral(".listed")).constData()), 0);
    const QString other = touch(QStringLiteral("d"), "other");
    const qint64 folderTime = record.modificationDate->toMSecsSinceEpoch();
    const struct timespec times[2] = { { folderTime / 1000, (folderTime % 1000) * 1000000 }, { folderTime / 1000, (folderTime % 1000) * 1000000 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(other).constData(), times, 0), 0);
    RenameContext context;
    {
        DiskMove::ScopedCalls scoped(disk.calls());
        context = TransformationUtil::renameFiles(RenameContext::make(files));
    }
    EXPECT_EQ(describe(layout(root.path())), "d=other d.listed/= d.listed/in=in ");
    EXPECT_EQ(context.totalSuccess, 0);
    EXPECT_EQ(context.errorDetails ? context.errorDetails->error.message.toStdString() : "no error",
        FileRenameError::sourceReplaced(QUrl::fromLocalFile(listed)).message().toStdString());
}

// A swap is one exchange, so no instant has either file under a third name;
// where the file system cannot exchange, the swap goes through a visible
// parking name and still ends as previewed.
TEST_F(RenameFaultTest, ASwapIsOneExchange)
{
    for (const bool canExchange : { true, false }) {
        SCOPED_TRACE(canExchange ? "exchange" : "no exchange");
        QTemporaryDir caseDir(path(QStringLiteral("case-XXXXXX")));
        const QString name = QFileInfo(caseDir.path()).fileName();
        touch(name + QStringLiteral("/a"), "a");
        touch(name + QStringLiteral("/b"), "b");
        QList<File> files { fileTo(name + QStringLiteral("/a"), name + QStringLiteral("/b")),
            fileTo(name + QStringLiteral("/b"), name + QStringLiteral("/a")) };
        QStringList seen;
        DiskMove::Calls calls = DiskMove::systemCalls();
        // The moves that changed the disk: a refused one changes nothing.
        calls.rename = [&, system = calls.rename](const QString& from, const QString& to, unsigned int flags) {
            const int result = !canExchange && (flags & RENAME_EXCHANGE) ? EINVAL : system(from, to, flags);
            if (result == 0) {
                seen << QStringLiteral("%1>%2 %3").arg(QFileInfo(from).fileName(), QFileInfo(to).fileName(),
                    flags & RENAME_EXCHANGE ? QStringLiteral("exchange") : QStringLiteral("move"));
            }
            return result;
        };
        RenameContext context;
        {
            DiskMove::ScopedCalls scoped(calls);
            context = TransformationUtil::renameFiles(RenameContext::make(files));
        }
        EXPECT_EQ(context.totalSuccess, 2);
        EXPECT_EQ(content(name + QStringLiteral("/a")), QByteArray("b"));
        EXPECT_EQ(content(name + QStringLiteral("/b")), QByteArray("a"));
        if (canExchange)
            EXPECT_EQ(seen, QStringList { QStringLiteral("b>a exchange") });
        else
            EXPECT_TRUE(seen.filter(QStringLiteral("(renaming)")).size() == 2) << seen.join(", ").toStdString();
    }
}
