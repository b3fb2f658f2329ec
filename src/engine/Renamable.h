// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/DirectoryRoots.h"
#include "files/File.h"

#include <QSet>

#include <functional>
#include <optional>
#include <QString>
#include <QStringList>

class CaseFolding;

// Carries one file's new name out on disk.
namespace Renamable {

// What the rename run tells a rename and hears back from it.
struct Options {
    // Folders never removed as emptied (listed folders, folders the run made).
    std::function<bool(const QString& folder)> keepFolder;
    // Receives the folders created for the target; a folder made for a move
    // that then failed is removed again while empty, and leaves the set.
    QSet<QString>* createdFolders = nullptr;
    // Receives a sentence for each item left under a name that is neither its
    // own nor its target (a move back that failed), naming where it is now.
    QStringList* strandedReports = nullptr;
    // The home folder and mounted volumes, never removed as emptied: read
    // once for the options of a run, not once for each file that leaves a folder.
    DirectoryRoots roots = DirectoryRoots::fromMachine();
    // How the folders of the run fold, each asked once; where none is
    // given, a folder is asked at each move that needs it.
    CaseFolding* caseFolding = nullptr;
    // Asked before a move into another folder than the item's own, before any
    // folder is made: throws where the folder the disk finds there is not the
    // one the plan meant.
    std::function<void(const File& file, const QString& target)> checkTargetFolder;
};

// Throws FileRenameError when the item at the file's place is not the listed
// one any more (gone, or another item under its name), FileManagerError when
// it cannot be looked at.
void checkSource(const File& file);
// The same check as an answer.
bool isListedItemInPlace(const File& file);
// Whether the item at `path` is the file's listed item.
bool isListedItemAt(const File& file, const QString& path);
// Where the file is to go: its new full path.
QString targetPath(const File& file);

// Creates the target's folder, moves the item to `target` (or to a counted
// name when the target is taken and autoResolveDuplicates allows it),
// re-points the symbolic links that led to it and removes the folder it left
// when that is now empty. Never replaces anything at the target, and moves
// only the listed item: what moved is looked at, and another item goes back
// (where a folder is made, the source is looked at first as well).
//
// Throws FileRenameError or FileManagerError when the item was not moved; the
// file then still describes the old place. After a move the file describes the
// item where it landed, and what failed afterwards (a link, the emptied folder)
// or differs from the preview (a counted name) is answered as warnings, also
// added to the file's validation warnings.
QStringList rename(File& file, const QString& target, const Options& options = {});
// The same to the file's targetPath().
QStringList rename(File& file, const Options& options = {});

// Who rewrites the file's record after a move: the rename itself, or a caller
// that rewrites many records at once later, through recordMove() with the
// target and the answered warnings.
enum class RecordUpdate { now, byCaller };

// The same as far as the target is free: answers none, with nothing moved, when
// something is at the target, so that the caller may clear it and rename().
std::optional<QStringList> renameIfFree(
    File& file, const QString& target, const Options& options = {}, RecordUpdate update = RecordUpdate::now);

// Swaps two files whose targets are each other's places in one step, so that
// no instant has one of them under a third name. Answers the warnings, or none
// when `second` is not its listed item or the file system cannot swap; throws
// for `first` when it is not its listed item or the swap fails otherwise.
// Nothing moved unless warnings are answered.
std::optional<QStringList> exchange(File& first, File& second, const Options& options = {});

// Moves the item at `from` to `to` without replacing anything, then checks
// that what moved is the file's listed item: another item at `from` goes
// back. Answers 0 when the listed item moved, else the errno of the move, or
// ENOENT when another item moved; one that cannot go back is reported
// through `options`. An item a file system of layers copied up in the move
// is the listed one, and the record takes its new identity.
int moveListedItem(File& file, const QString& from, const QString& to, const Options& options = {});

// Where the item at `from` waits under a parking name (DiskMove::park), and
// whether it is the file's listed item; `at` is none when it could not move.
struct ParkedItem {
    std::optional<QString> at;
    bool isListed;
};
ParkedItem park(File& file, const QString& from);

// The steps after the item of `file` went from `source` to `used` by other
// means than rename(): links, the emptied folder, the record.
QStringList finishMove(File& file, const QString& source, const QString& used, const Options& options = {});

// The record of a file whose item is now at `used`, with the warnings its move answered.
void recordMove(File& file, const QString& used, const QStringList& warnings);

} // namespace Renamable
