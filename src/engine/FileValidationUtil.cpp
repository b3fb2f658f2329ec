// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileValidationUtil.h"

#include "core/AppNotification+Typed.h"
#include "core/HashSort.h"
#include "core/Preference.h"
#include "core/RegularExpression.h"
#include "core/String+path.h"
#include "platform/ConcurrentChunks.h"
#include "engine/CaseFolding.h"
#include "engine/RenameOrder.h"
#include "engine/DiskMove.h"
#include "engine/FreePaths.h"
#include "files/DirectoryValidator.h"
#include "files/FileManagerError.h"
#include "files/FileTransform.h"
#include "platform/Log.h"

#include <QFile>
#include <QScopeGuard>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace FileValidationUtil {

namespace Message {
QString suffixAdded(const QString& suffix)
{
    // Made in one allocation: every counted file of a clash gets one.
    const QLatin1StringView before("Filename is not unique. A numeric suffix '");
    const QLatin1StringView after("' has been added.");
    const QStringView counter = QStringView(suffix).trimmed();
    QString message;
    message.reserve(before.size() + counter.size() + after.size());
    message += before;
    message += counter;
    message += after;
    return message;
}

QString invalidCharactersNamed(const QStringList& characters)
{
    return invalidCharacters + QStringLiteral(": ") + characters.join(QStringLiteral(", "));
}
} // namespace Message

namespace {

constexpr int MAX_COUNTER = 99999;

const std::optional<RegularExpression>& emptyPattern()
{
    static const auto pattern = RegularExpression::compile(QStringLiteral("(?m)^[\\s.]*$"), {});
    return pattern;
}

const std::optional<RegularExpression>& lineBreakPattern()
{
    static const auto pattern = RegularExpression::compile(QStringLiteral("(?m)[\\t\\r\\n]"), {});
    return pattern;
}

// None when the pattern cannot be used.
std::optional<bool> matches(const std::optional<RegularExpression>& pattern, const QString& text)
{
    if (!pattern)
        return std::nullopt;
    QString error;
    const auto match = pattern->firstMatch(text, &error);
    if (!error.isEmpty())
        return std::nullopt;
    return match.has_value();
}

// A line break cannot be read in a name; Linux stores neither "/" nor NUL.
// Named in words: most of them show as nothing.
void nameInvalidCharacters(const QString& text, bool lineBreaks, QStringList& found)
{
    static const std::pair<QChar, const char*> names[] = {
        { QLatin1Char('\t'), "tab" },
        { QLatin1Char('\r'), "carriage return" },
        { QLatin1Char('\n'), "line feed" },
        { QLatin1Char('/'), "\u201c/\u201d" },
        { QChar(0), "NUL" },
    };
    for (const auto& [character, name] : names) {
        const bool isLineBreak = character != QLatin1Char('/') && character != QChar(0);
        if ((isLineBreak && !lineBreaks) || !text.contains(character))
            continue;
        // Made only for a character found: the check runs for every file.
        const QString word = QString::fromUtf8(name);
        if (!found.contains(word))
            found << word;
    }
}

// The file system counts bytes; a character is at least one, so bytes decide.
// Counted in place: asked for every file.
bool isTooLong(const QString& component)
{
    qsizetype bytes = 0;
    for (const QChar c : component) {
        const char16_t unit = c.unicode();
        // A surrogate pair is four bytes, two a half; a lone half is encoded as U+FFFD.
        bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        if (c.isSurrogate())
            return component.toUtf8().size() > MAX_FILENAME_LENGTH;
    }
    return bytes > MAX_FILENAME_LENGTH;
}

// How many UTF-16 units a file's name on disk takes, its counter included.
qsizetype nameUnits(const FileTransform& transformed)
{
    return transformed.transformedName.value().size() + transformed.uniqueSuffix.size() + transformed.extSeparator().size()
        + transformed.transformedExt.value().size();
}

// No character takes more than three bytes a UTF-16 unit: a name of at most a
// third of the limit in units is not too long, whatever its characters.
bool mayBeTooLong(qsizetype units)
{
    return units * 3 > MAX_FILENAME_LENGTH;
}

// Whether a file's name on disk may be too long, or be "." or "..".
bool mayBeTooLongOrDots(const FileTransform& transformed)
{
    const qsizetype units = nameUnits(transformed);
    return units <= 2 || mayBeTooLong(units);
}

// Whether the file's name on disk, its counter included, may be too long. A
// folder's name is the last part of its new path.
bool mayBeTooLong(const File& file)
{
    const FileTransform& transformed = file.transformed;
    return mayBeTooLong(file.isDirectory() ? transformed.transformedPath.value().size() + transformed.uniqueSuffix.size()
                                           : nameUnits(transformed));
}

bool hasErrors(const File& file)
{
    return !file.validation.errors.isEmpty();
}

} // namespace

bool isChanged(const File& file)
{
    return File::differsFromDisk(file.source, file.transformed);
}

bool isInPlace(const File& file)
{
    return file.transformed.isFullPath(file.source.fileInfo->fullPath);
}

void validateFile(File& file, const DirectoryRoots& roots)
{
    DirectoryValidator directoryValidator(roots);
    validateFile(file, directoryValidator);
}

bool validateFile(File& file, DirectoryValidator& directoryValidator)
{
    FileValidation& validation = file.validation;
    validation.clearValidationResults();
    for (const QString& warning : file.transformed.resolutionWarnings)
        validation.insertWarning(warning);
    // A name no rule changed is the one the disk holds: nothing to refuse.
    if (!isChanged(file))
        return false;
    const QString& name = file.transformed.transformedName.value();
    const QString& ext = file.transformed.transformedExt.value();

    // A name of printable ASCII holds no line break, and its only white space
    // is the space: the patterns need not be asked. Asked for every file.
    const bool printableAscii = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
    if (!file.isDirectory()) {
        const auto onlyDots = printableAscii
            ? std::optional<bool>(std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('.'); }))
            : matches(emptyPattern(), name);
        if (!onlyDots) {
            validation.insertError(Message::validationFailed);
            return true;
        }
        if (name.isEmpty() || *onlyDots)
            validation.insertError(Message::empty);
    }

    // A folder's name is checked with its path. Most names are too short to
    // be too long and too long to be "." or "..": they are not made whole.
    const QString fileName
        = file.isDirectory() || !mayBeTooLongOrDots(file.transformed) ? QString() : file.transformed.targetFileName();
    if (isTooLong(fileName))
        validation.insertError(Message::tooLong);

    QStringList invalid;
    if (!name.isEmpty()) {
        const auto lineBreak = printableAscii ? std::optional<bool>(false) : matches(lineBreakPattern(), name);
        if (!lineBreak) {
            validation.insertError(Message::validationFailed);
            return true;
        }
        nameInvalidCharacters(name, *lineBreak, invalid);
    }
    nameInvalidCharacters(ext, false, invalid);
    if (!invalid.isEmpty())
        validation.insertError(Message::invalidCharactersNamed(invalid));
    if (fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        validation.insertError(Message::empty);

    validation.insertErrors(directoryValidator.validatePath(file.transformed.transformedPath.value(), file.source.fileInfo->path));
    return true;
}

void validateFiles(QList<File>& files)
{
    DirectoryValidator directoryValidator;
    for (File& file : files)
        validateFile(file, directoryValidator);
}

namespace {

// The key of a path by its folder and its folded name: two paths that may
// name one entry have the same.
size_t foldedPathHash(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QStringView folder = QStringView(path).first(slash + 1);
    const QStringView name = QStringView(path).sliced(slash + 1);
    // An ASCII name folds to its lower case, hashed here without making the folded text.
    QVarLengthArray<char16_t, 256> lowered;
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80)
            return qHashMulti(0, folder, QStringView(CaseFolding::folded(name.toString())));
        lowered.append(unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit);
    }
    return qHashMulti(0, folder, QStringView(lowered.constData(), lowered.size()));
}

// Whether two ascending lists have an element in common.
bool sharesAnElement(const std::vector<size_t>& a, const std::vector<size_t>& b)
{
    auto i = a.cbegin();
    auto j = b.cbegin();
    while (i != a.cend() && j != b.cend()) {
        if (*i == *j)
            return true;
        if (*i < *j)
            ++i;
        else
            ++j;
    }
    return false;
}

// The paths taken so far, found by the key of their folded path: in a folder
// that folds case "A.txt" takes "a.txt", and the folder is asked only when two
// paths meet under one key. One key answers both whether the path itself and
// whether another spelling of it is taken: a clash of thousands of files asks
// for a path or more each.
class TakenPaths {
public:
    explicit TakenPaths(CaseFolding& folding)
        : m_folding(folding)
    {
    }

    // Whether the path, or another spelling of its entry, is taken; `key` is its foldedPathHash.
    bool contains(const QString& path, size_t key) const
    {
        return forEachWithKey(key, [&](const QString& other) { return other == path || m_folding.areOneEntry(other, path); });
    }
    void insert(const QString& path, size_t key)
    {
        if (!forEachWithKey(key, [&](const QString& other) { return other == path; }))
            add(key, path);
    }
    // Takes the path unless it is taken or `isHeld(path)` says so (asked only
    // for a path no file has taken); answers whether it took it, and `held`
    // whether it was held.
    template <typename Held>
    bool claim(const QString& path, size_t key, Held isHeld, bool& held)
    {
        held = false;
        if (contains(path, key) || (held = isHeld(path)))
            return false;
        add(key, path);
        return true;
    }
    // Takes the path unless it is taken; answers whether it was free.
    bool claim(const QString& path, size_t key)
    {
        bool held = false;
        return claim(path, key, [](const QString&) { return false; }, held);
    }
    // The taken paths that name the same entry as `path`: itself, and in a
    // folder that folds case its other spellings.
    QStringList entriesOf(const QString& path, size_t key) const
    {
        QStringList entries;
        forEachWithKey(key, [&](const QString& other) {
            if (other == path || m_folding.areOneEntry(other, path))
                entries << other;
            return false;
        });
        return entries;
    }
    void reserve(qsizetype count) { m_first.reserve(count); }

private:
    // Most keys have one path: it is kept in the table itself, and only
    // further paths of the same key take a node of their own.
    void add(size_t key, const QString& path)
    {
        if (m_first.contains(key))
            m_more.insert(key, path);
        else
            m_first.emplace(key, path);
    }
    // Calls `found` with each path of the key until it answers true; answers whether one did.
    template <typename Found>
    bool forEachWithKey(size_t key, Found found) const
    {
        const auto single = m_first.constFind(key);
        if (single == m_first.cend())
            return false;
        if (found(*single))
            return true;
        for (auto it = m_more.constFind(key); it != m_more.cend() && it.key() == key; ++it) {
            if (found(*it))
                return true;
        }
        return false;
    }

    CaseFolding& m_folding;
    QHash<size_t, QString> m_first;
    QMultiHash<size_t, QString> m_more;
};

// A path files want, with the key the check made of it. The length of the
// extension tells "a.b" + "c" from "a" + "b.c".
struct WantedPath {
    QString path;
    qsizetype extLength;
    size_t key;

    bool operator==(const WantedPath& other) const { return extLength == other.extLength && path == other.path; }
};

size_t qHash(const WantedPath& wanted, size_t seed)
{
    return qHashMulti(seed, wanted.key, wanted.extLength);
}

// Where the search for a free counter of one wanted path stands. Every counter
// below `next` was found in the set of taken paths, which only grows, or held
// on disk: those are kept apart and asked again for each file, since what is
// there may be that file itself. So a clash costs what is new to try, not
// the counters every earlier clash of the same name went through.
struct CounterSearch {
    int next = 2;
    std::vector<int> heldOnDisk; // ascending
};

// " <counter>", as a name carries it, written into `room` without allocating.
QStringView counterSuffix(int counter, std::array<char16_t, 16>& room)
{
    qsizetype at = room.size();
    unsigned value = unsigned(counter);
    do {
        room[--at] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    room[--at] = u' ';
    return QStringView(room.data() + at, room.size() - at);
}

QString counterSuffix(int counter)
{
    std::array<char16_t, 16> room;
    return counterSuffix(counter, room).toString();
}

// The path a file would take with the counter, its name made in one piece: a
// clash of thousands of files makes one candidate or more for each.
QString counterCandidate(const File& file, int counter)
{
    const FileTransform& transformed = file.transformed;
    std::array<char16_t, 16> room;
    const QStringView suffix = counterSuffix(counter, room);
    // A folder's full path is its new path: the suffix goes at its end.
    if (file.isDirectory()) {
        QString path = transformed.transformedPath.value();
        return path.append(suffix);
    }
    return String::stringByAppendingPathComponent(transformed.transformedPath.value(),
        { transformed.transformedName.value(), suffix, transformed.extSeparator(), transformed.transformedExt.value() });
}

std::optional<QString> findUniqueSuffix(const File& file, TakenPaths& taken, std::stop_token stop,
    const std::function<bool(const QString&)>& isTakenOnDisk, CounterSearch& search)
{
    // Each candidate is looked up and taken in one go: a clash of thousands
    // of files tries a candidate or more for each.
    const auto onDisk = [&](const QString& candidate) { return isTakenOnDisk && isTakenOnDisk(candidate); };
    bool held = false;
    for (const int counter : search.heldOnDisk) {
        if (stop.stop_requested())
            return std::nullopt;
        const QString candidate = counterCandidate(file, counter);
        if (taken.claim(candidate, foldedPathHash(candidate), onDisk, held))
            return counterSuffix(counter);
    }
    for (; search.next < MAX_COUNTER + 1; ++search.next) {
        if (stop.stop_requested())
            return std::nullopt;
        const QString candidate = counterCandidate(file, search.next);
        if (taken.claim(candidate, foldedPathHash(candidate), onDisk, held))
            return counterSuffix(search.next++);
        if (held)
            search.heldOnDisk.push_back(search.next);
    }
    return std::nullopt;
}

// Whether an item other than the file itself holds `path` on disk, where no
// file of the run is leaving. The file itself is its own entry under another
// spelling in a folder that folds case; another entry of the same inode (a
// hard link) is an item of its own, which the move would not replace.
bool isHeldOnDisk(const File& file, const QString& path, const QSet<QString>& leaving, CaseFolding& folding)
{
    if (leaving.contains(path) || !DiskMove::exists(path))
        return false;
    return !folding.areOneEntry(file.source.fileInfo->fullPath, path);
}

// Why the run could not write the file's target into its folder, in the words
// the run would use; none where it can. Asked once per folder.
class FolderWriteCheck {
public:
    std::optional<QString> refusal(const QString& target)
    {
        // Files of one folder come one after another: their folder is made
        // out and looked up once for all of them. A target ending in "/"
        // loses that slash first, so it is always made out anew.
        const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
        const QStringView prefix = QStringView(target).first(std::max<qsizetype>(slash, 0));
        if (!m_hasLast || prefix != m_lastPrefix || target.endsWith(QLatin1Char('/'))) {
            const QString folder = String::stringByDeletingLastPathComponent(target);
            auto known = m_refusals.constFind(folder);
            if (known == m_refusals.cend())
                known = m_refusals.insert(folder, refusalOf(folder));
            m_last = *known;
            m_lastPrefix = prefix.toString();
            m_hasLast = true;
        }
        if (!m_last.code)
            return std::nullopt;
        // A folder still to be made fails where the run makes the first missing one.
        return m_last.missingFolder.isEmpty() ? FileManagerError(m_last.code, target, QStringLiteral("move")).message()
                                              : FileManagerError(m_last.code, m_last.missingFolder, QStringLiteral("create folder")).message();
    }

private:
    struct Refusal {
        int code = 0;
        QString missingFolder; // the outermost folder to be made; empty when the folder is there
    };

    static Refusal refusalOf(const QString& folder)
    {
        QString missing;
        QString at = folder;
        while (!DiskMove::exists(at)) {
            const QString parent = String::stringByDeletingLastPathComponent(at);
            if (parent == at || parent.isEmpty())
                return {};
            missing = at;
            at = parent;
        }
        if (::faccessat(AT_FDCWD, QFile::encodeName(at).constData(), W_OK, AT_EACCESS) == 0)
            return {};
        return { errno, missing };
    }

    QHash<QString, Refusal> m_refusals;
    bool m_hasLast = false;
    QString m_lastPrefix; // what stands before the last "/" of the last target
    Refusal m_last;
};

// How many files go into each folder, told from their new folders alone: which
// of them move is worked out meanwhile, and the count only tells which folders
// are worth reading whole.
QHash<QString, qsizetype> filesPerNewFolder(const File* files, qsizetype count)
{
    QHash<QString, qsizetype> counts;
    // Files of one folder come one after another, mostly sharing its text.
    const QString* runFolder = nullptr;
    qsizetype runLength = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const FileTransform& transformed = files[i].transformed;
        const QString& path = transformed.transformedPath.value();
        if (transformed.isDirectory()) {
            // A folder's new path is its own: it goes into the folder above.
            if (const QStringView folder = FreePaths::folderOf(path); !folder.isNull())
                ++counts[folder.toString()];
            continue;
        }
        if (runLength > 0 && (path.isSharedWith(*runFolder) || path == *runFolder)) {
            ++runLength;
            continue;
        }
        if (runLength > 0)
            counts[*runFolder] += runLength;
        runFolder = &path;
        runLength = 1;
    }
    if (runLength > 0)
        counts[*runFolder] += runLength;
    return counts;
}

constexpr qsizetype DISK_CHUNK_SIZE = 4096;
// Counted files whose warnings one thread writes at a time: a clash of a few
// thousand files is spread over all cores.
constexpr qsizetype WARNING_CHUNK_SIZE = 256;

} // namespace

FileValidationResult validateUniquenessInterruptable(QList<File>& files, std::stop_token stop, EachFile checked)
{
    const qsizetype count = files.size();
    // Detached once here (a list the caller still shares), never inside the passes below.
    File* const first = files.data();
    const std::optional<DirectoryRoots> roots
        = checked == EachFile::checkedHere ? std::optional(DirectoryRoots::fromMachine()) : std::nullopt;
    // What each thread of a pass asks the disk through: once per folder.
    struct DiskAsker {
        FreePaths::Probe probe;
        FolderWriteCheck writeCheck;
        std::optional<DirectoryValidator> directoryValidator;
    };
    const auto eachFile = [&](const auto& work) {
        return forEachChunkConcurrently(count, DISK_CHUNK_SIZE, [&] {
            auto asker = std::make_shared<DiskAsker>();
            if (roots)
                asker->directoryValidator.emplace(*roots);
            return [&, asker](qsizetype begin, qsizetype end) {
                for (qsizetype i = begin; i < end; ++i) {
                    if (stop.stop_requested())
                        return false;
                    work(i, *asker);
                }
                return true;
            };
        });
    };

    // The folders the files go to are read meanwhile: nothing below needs them
    // before the disk is asked about the new paths.
    std::optional<FreePaths> listing;
    std::jthread reading([&] { listing.emplace(filesPerNewFolder(first, count)); });
    // Which files move, to begin with; a file that cannot go where it wants
    // stays after all. A counter of an earlier check is looked for afresh.
    std::vector<char> moves(count);
    std::vector<QString> paths(count);
    // Counted as the check goes, not in a pass of their own: the files with
    // errors after each file's own rules, the movers that then stay with an
    // error, and the movers already where their new path says.
    std::atomic<qint64> errorsOfTheirOwn = 0;
    qint64 errorsFromTheList = 0;
    std::vector<char> inPlace(count);
    const auto counts = [&] {
        FileValidationResult result;
        result.totalCount = count;
        result.errorCount = errorsOfTheirOwn + errorsFromTheList;
        for (qsizetype i = 0; i < count; ++i)
            result.renameCount += moves[i] && !inPlace[i];
        return result;
    };
    // Made on all cores, and freed so whichever way the check ends: one
    // thread freeing them all is a stall of its own.
    const auto freePathsAtEnd = qScopeGuard([&] { clearConcurrently(paths); });
    // Mostly no new path may meet another or the place of any file of the
    // list, told by sorted keys of folded paths, made in the same pass: then
    // no file waits for another to leave, and every mover keeps its path.
    // The same keys find the paths among the taken ones below.
    std::vector<size_t> pathKeys(count);
    std::vector<size_t> placeKeys(count);
    // A file the run would be refused to write where it goes stays: the
    // preview says so in the run's words.
    if (!eachFile([&](qsizetype i, DiskAsker& asker) {
            File& file = first[i];
            // Each file's own rules tell whether its name changed on the way.
            const std::optional<bool> changed
                = asker.directoryValidator ? std::optional(validateFile(file, *asker.directoryValidator)) : std::nullopt;
            const QString& place = file.source.fileInfo->fullPath;
            placeKeys[i] = foldedPathHash(place);
            const bool withErrors = hasErrors(file);
            if (withErrors)
                ++errorsOfTheirOwn;
            moves[i] = !withErrors && (changed ? *changed : isChanged(file));
            if (!file.transformed.uniqueSuffix.isEmpty())
                file.transformed.uniqueSuffix.clear();
            if (!moves[i])
                return;
            paths[i] = file.transformed.transformedFullPath();
            if (const auto refusal = asker.writeCheck.refusal(paths[i])) {
                file.validation.insertError(*refusal);
                ++errorsOfTheirOwn;
                moves[i] = false;
                return;
            }
            inPlace[i] = paths[i] == place;
            pathKeys[i] = foldedPathHash(paths[i]);
        }))
        return {};
    // The movers' keys alone, sorted. A counting predicate would count wrong
    // where an algorithm copies it, as the standard allows.
    std::vector<size_t> targetKeys;
    targetKeys.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        if (moves[i])
            targetKeys.push_back(pathKeys[i]);
    }
    std::vector<size_t> sortedPlaceKeys;
    {
        std::jthread sorting([&] {
            sortedPlaceKeys = placeKeys;
            sortHashes(sortedPlaceKeys);
        });
        sortHashes(targetKeys);
    }
    // Only a new path that is some file's place can make a file wait for
    // another; new paths that meet each other are a clash, which waits for no one.
    const bool mayChain = sharesAnElement(targetKeys, sortedPlaceKeys);
    const bool mayMeet = mayChain || std::adjacent_find(targetKeys.cbegin(), targetKeys.cend()) != targetKeys.cend();
    for (const RenameOrder::Refusal& refusal : RenameOrder::refusals(files, paths, moves, mayChain)) {
        files[refusal.position].validation.insertError(refusal.reason);
        errorsFromTheList += moves[refusal.position];
        moves[refusal.position] = false;
    }
    CaseFolding folding;
    // The places the files that move leave: free for the others. Needed only
    // where something is found on disk.
    std::optional<QSet<QString>> leavingPaths;
    const auto leaving = [&]() -> const QSet<QString>& {
        if (!leavingPaths) {
            leavingPaths.emplace();
            leavingPaths->reserve(count);
            for (qsizetype i = 0; i < count; ++i) {
                if (moves[i])
                    leavingPaths->insert(first[i].source.fileInfo->fullPath);
            }
        }
        return *leavingPaths;
    };

    // The disk is asked for every new path at once, in parallel; only the
    // numbered candidates of a clash are asked for one by one below.
    reading.join();
    const FreePaths& freePaths = *listing;
    std::vector<char> heldOnDisk(count);
    std::atomic<bool> anyFound = false;
    bool probed = eachFile([&](qsizetype i, DiskAsker& asker) {
        heldOnDisk[i] = moves[i] && !freePaths.isSurelyFree(paths[i], asker.probe);
        if (heldOnDisk[i])
            anyFound = true;
    });
    if (probed && anyFound) {
        const QSet<QString>& left = leaving();
        probed = eachFile([&](qsizetype i, DiskAsker&) {
            heldOnDisk[i] = heldOnDisk[i] && isHeldOnDisk(first[i], paths[i], left, folding);
        });
    }
    if (!probed)
        return {};
    // Nothing in the way on disk either: the sets of taken paths below are not needed.
    if (!anyFound && !mayMeet)
        return counts();

    TakenPaths taken(folding);
    taken.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        if (!moves[i])
            taken.insert(first[i].source.fileInfo->fullPath, placeKeys[i]);
    }

    const bool autoResolveDuplicates = Preference::boolFor(PreferenceKey::autoResolveDuplicates);
    // The searches by wanted path, shared by the files that want it.
    QHash<WantedPath, CounterSearch> searches;
    FreePaths::Probe candidateProbe;
    // Which mover claimed a path; kept once a file has stayed, whose place a
    // mover may have claimed while it was still leaving.
    std::optional<QHash<QString, qsizetype>> claimedBy;
    const auto claimed = [&](qsizetype i) {
        if (claimedBy)
            claimedBy->insert(first[i].transformed.transformedFullPath(), i);
    };
    std::vector<qsizetype> stayed;
    // A file that cannot go where it wants stays where it is, and its place
    // is taken: the run would refuse a mover that counts on it.
    const auto stay = [&](qsizetype i) {
        if (!claimedBy) {
            claimedBy.emplace();
            for (qsizetype j = 0; j < i; ++j) {
                if (moves[j])
                    claimed(j);
            }
        }
        // Only a mover stays, with the error that made it stay.
        ++errorsFromTheList;
        moves[i] = false;
        const QString& place = first[i].source.fileInfo->fullPath;
        if (leavingPaths)
            leavingPaths->remove(place);
        taken.insert(place, placeKeys[i]);
        stayed.push_back(i);
    };
    // Gives a mover whose path is taken a counter, or makes it stay with the
    // error the run would stop at.
    const auto resolve = [&](qsizetype i, bool listed) {
        File& file = first[i];
        std::optional<QString> suffix;
        if (autoResolveDuplicates) {
            // A counted name is looked up in the folder's listing first, where it was read.
            suffix = findUniqueSuffix(file, taken, stop,
                [&](const QString& candidate) {
                    return !freePaths.isSurelyFree(candidate, candidateProbe) && isHeldOnDisk(file, candidate, leaving(), folding);
                },
                searches[{ paths[i], file.isDirectory() ? -1 : file.transformed.transformedExt.value().size(), pathKeys[i] }]);
        }
        if (!suffix) {
            file.validation.insertError(listed ? Message::notUnique : Message::alreadyExists);
            stay(i);
            return;
        }
        // Its warning is written once all counters are settled, on all cores.
        file.transformed.uniqueSuffix = *suffix;
        claimed(i);
        // The counter is part of the name on disk and counts towards its length.
        if (mayBeTooLong(file) && isTooLong(file.transformed.targetFileName())) {
            file.validation.insertError(Message::tooLong);
            stay(i);
        }
    };
    // A mover that claimed the place of a file that stays looks again.
    const auto settle = [&] {
        while (!stayed.empty()) {
            const qsizetype s = stayed.back();
            stayed.pop_back();
            for (const QString& path : taken.entriesOf(first[s].source.fileInfo->fullPath, placeKeys[s])) {
                const qsizetype c = claimedBy->value(path, -1);
                if (c < 0 || c == s || !moves[c])
                    continue;
                claimedBy->remove(path);
                first[c].transformed.uniqueSuffix.clear();
                resolve(c, true);
            }
        }
    };

    for (qsizetype i = 0; i < count; ++i) {
        if (stop.stop_requested())
            return {};
        if (!moves[i])
            continue;
        if (!heldOnDisk[i] && taken.claim(paths[i], pathKeys[i])) {
            claimed(i);
            continue;
        }
        resolve(i, !heldOnDisk[i] || taken.contains(paths[i], pathKeys[i]));
        settle();
    }
    // A counted file says so: its own message, its own set, made on all cores.
    forEachChunkConcurrently(count, WARNING_CHUNK_SIZE, [&] {
        return [&](qsizetype begin, qsizetype end) {
            for (qsizetype i = begin; i < end; ++i) {
                if (const QString& suffix = first[i].transformed.uniqueSuffix; !suffix.isEmpty()) {
                    first[i].validation.insertWarning(Message::suffixAdded(suffix));
                    // A counter can bring a new name back to the old one.
                    inPlace[i] = isInPlace(first[i]);
                }
            }
            return true;
        };
    });
    return counts();
}

QString description(const FileValidationResult& result)
{
    return QStringLiteral("FileValidationResult: errorCount: %1 , renameCount: %2 , totalCount: %3")
        .arg(result.errorCount)
        .arg(result.renameCount)
        .arg(result.totalCount);
}

FileValidationResult countFiles(const QList<File>& files)
{
    std::atomic<qint64> errorCount = 0;
    std::atomic<qint64> renameCount = 0;
    forEachChunkConcurrently(files.size(), DISK_CHUNK_SIZE, [&] {
        return [&](qsizetype begin, qsizetype end) {
            qint64 errors = 0;
            qint64 renames = 0;
            for (qsizetype i = begin; i < end; ++i) {
                const File& file = files.at(i);
                if (hasErrors(file))
                    ++errors;
                else if (isChanged(file) && !isInPlace(file))
                    ++renames;
            }
            errorCount += errors;
            renameCount += renames;
            return true;
        };
    });
    FileValidationResult result;
    result.errorCount = errorCount;
    result.renameCount = renameCount;
    result.totalCount = files.size();
    return result;
}

FileValidationResultRef makeValidationResult(const QList<File>& files)
{
    auto result = std::make_shared<FileValidationResult>(countFiles(files));
    Log::debug(Log::Category::process, "%s", description(*result));
    return result;
}

void reportValidationResults(const QList<File>& files, const QString& function)
{
    reportValidationResult(makeValidationResult(files), function);
}

void reportValidationResult(const FileValidationResultRef& result, const QString& function)
{
    Log::debug(Log::Category::process, "%s: Reporting validation result: %s", function, description(*result));
    AppNotification::ValidationResult::post(result);
}

} // namespace FileValidationUtil
