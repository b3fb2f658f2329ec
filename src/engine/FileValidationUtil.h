// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileValidationResult.h"
#include "files/DirectoryRoots.h"
#include "files/DirectoryValidator.h"
#include "files/File.h"

#include <QList>
#include <QStringList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

// The rules that decide whether a file's new name can be applied on disk. The
// verdicts go into the file's validation facet: errors keep a file from being
// renamed, warnings do not.
namespace FileValidationUtil {

inline constexpr int MAX_FILENAME_LENGTH = 255;
// Files one thread of a pass over the list takes at a time.
inline constexpr qsizetype CHUNK_SIZE = 4096;

namespace Message {
inline const QString empty = QStringLiteral("Filename is empty");
inline const QString tooLong = QStringLiteral("Filename is longer than 255 bytes");
// The same for a disk that takes names of at most `bytes` bytes.
QString tooLongFor(int bytes);
inline const QString pathTooLong = QStringLiteral("Path is longer than 4095 bytes");
// The new path fits, but the move of a folder above goes first and takes the
// item where its path, as the run moves it from there, does not.
inline const QString pathTooLongWhereItsFolderTakesIt
    = QStringLiteral("Not renamed: the move of a folder above it goes first, and takes it where its path is longer than 4095 bytes.");
inline const QString invalidCharacters = QStringLiteral("Filename contains invalid characters");
// The sentence above followed by the characters found, by name: "…: tab, “/”".
QString invalidCharactersNamed(const QStringList& characters);
// The name of a character in these texts: a word for one that shows as
// nothing ("tab", "U+001B"), else the character in quotes.
QString characterName(QChar character);
// `name` (of the file, or of a folder to be made on the way) holds characters
// the disk of its folder does not take.
QString refusedByDisk(const QString& name, const QList<QChar>& characters);
// `name` stands for the device `device` on a disk that keeps Windows names.
QString deviceNameRefusedByDisk(const QString& name, const QString& device);
// `name` ends with `last`, a dot or a space, which the disk does not take.
QString endRefusedByDisk(const QString& name, QChar last);
inline const QString validationFailed = QStringLiteral("Validation Failed");
inline const QString notUnique = QStringLiteral("Filename is not unique.");
inline const QString alreadyExists = QStringLiteral("An item with this name already exists");
QString suffixAdded(const QString& suffix);
inline const QString insideItself = QStringLiteral("Not renamed: the new place is inside the item itself.");
// On disk the new path's folder `through` (a symbolic link, or a name the
// disk finds under another spelling) leads into `folder`, which the run moves.
QString folderReachedUnderAnotherName(const QString& through, const QString& folder);
// `name` is the file in the way.
QString underAFile(const QString& name);
// `name` is the new name others go inside.
QString othersGoInside(const QString& name);
// Where folders fold case, a folder on the way to the new place is another
// spelling of one that a folder of the run leaves, or arrives at (`folder`
// names that one): the order of moves cannot keep both spellings apart.
// `spelled` and `place` are the paths from the first component spelled otherwise.
QString folderLeavesUnderAnotherSpelling(const QString& spelled, const QString& folder);
QString folderArrivesUnderAnotherSpelling(const QString& spelled, const QString& place, const QString& folder);
} // namespace Message

// Clears the file's errors and warnings, then applies the per-file rules.
// `roots` are the machine's folders for the folder rules; read once per list.
void validateFile(File& file, const DirectoryRoots& roots = DirectoryRoots::fromMachine());
// The same with a validator that serves the whole list (one per thread): the
// folder rules then ask the disk once per folder. Answers isChanged(file).
bool validateFile(File& file, DirectoryValidator& directoryValidator);
void validateFiles(QList<File>& files);

// Whether the new path, name or extension differs from the one on disk
// (canonical comparison, with case).
bool isChanged(const File& file);
// Whether the new full path, counter included, is exactly where the file is
// already: such a file needs no move and is no rename, whatever its parts say.
bool isInPlace(const File& file);
// Whether the file's name on disk, its counter included, is longer than a
// file system takes.
bool isNameTooLong(const File& file);
// Whether the file's new full path, its counter included, is longer than the
// system takes (PATH_MAX with its NUL).
bool isPathTooLong(const File& file);

// The duplicate check over the whole list, after the per-file rules: the first
// file in list order keeps a path, later ones get a counter suffix. A path held
// on disk by an item that is not leaving in this run is taken too. Where no
// counter is given (duplicates are not resolved automatically, or none is
// free) the file gets the error the run would stop at: notUnique when a listed
// file takes the path, alreadyExists for an item on disk. A file with an error
// stays where it is, so its place is taken as well. In a folder that folds
// case two spellings of one name are one path. A file whose folder the run
// could not write gets the run's refusal as an error. Counters of an earlier
// check are looked for afresh. Returns early at cancellation.
// With `EachFile::checkedHere`, each file's own rules (validateFile) are
// applied first, in the same pass that first reads every file.
// Answers the counts of the list as checked, as countFiles tells them.
enum class EachFile { checkedAlready, checkedHere };
FileValidationResult validateUniquenessInterruptable(
    QList<File>& files, std::stop_token stop = {}, EachFile eachFile = EachFile::checkedAlready);

// The counts of a list.
FileValidationResult countFiles(const QList<File>& files);
// The counts of a list, logged.
FileValidationResultRef makeValidationResult(const QList<File>& files);
QString description(const FileValidationResult& result);
// Builds the counts, logs them and posts validationResult.
void reportValidationResults(const QList<File>& files, const QString& function);
// Logs counts made before and posts them.
void reportValidationResult(const FileValidationResultRef& result, const QString& function);

} // namespace FileValidationUtil
