// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RenameOrder.h"

#include "core/HashSort.h"
#include "core/String+path.h"
#include "engine/DiskMove.h"
#include "engine/FileSystemCrossing.h"
#include "platform/ConcurrentChunks.h"

#include <QHash>

#include <algorithm>
#include <atomic>

#include <numeric>
#include <utility>
#include <vector>

namespace RenameOrder {

namespace {

// The folder part of a path ("" for an item in "/").
QStringView folderOf(QStringView path)
{
    return path.left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 0));
}

// The folder and the folders above it, nearest first, "/" excluded.
QList<QStringView> withAncestors(QStringView folder)
{
    QList<QStringView> list;
    for (; folder.size() > 1; folder = folderOf(folder))
        list << folder;
    return list;
}

// The folder a listed item is in. A file's record holds it already, as one
// string shared with its neighbours.
QStringView sourceFolderOf(const ExtendedFileInfo& info)
{
    return info.isDirectory ? folderOf(info.fullPath) : QStringView(info.path);
}

// Whether any file of the run may have to wait for another: its target, or a
// folder above its target or its source, is the place of a listed item that
// moves, or a folder moves at all. Mostly none may: told on all cores by
// sorted hashes of the places, without the tables the ordering builds. A hash
// met is only a maybe.
bool mayWait(const QList<File>& files, const QList<QString>& targets)
{
    constexpr qsizetype CHUNK_SIZE = 4096;
    const qsizetype count = files.size();
    // A file without a target stays: its place is no one's to wait for.
    const auto moves = [&](qsizetype i) { return !targets[i].isNull(); };
    std::vector<size_t> places(count);
    std::atomic<bool> folderMoves = false;
    forEachChunkConcurrently(count, CHUNK_SIZE, [&] {
        return [&](qsizetype begin, qsizetype end) {
            for (qsizetype i = begin; i < end; ++i) {
                if (!moves(i))
                    continue;
                places[i] = qHash(QStringView(files[i].source.fileInfo->fullPath));
                if (files[i].isDirectory())
                    folderMoves = true;
            }
            return true;
        };
    });
    if (folderMoves)
        return true;
    // The movers' places alone. A counting predicate would count wrong where
    // an algorithm copies it, as the standard allows.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (moves(i))
            places[kept++] = places[i];
    }
    places.resize(kept);
    sortHashes(places);
    const auto isPlace = [&](QStringView path) { return std::binary_search(places.cbegin(), places.cend(), qHash(path)); };
    std::atomic<bool> met = false;
    forEachChunkConcurrently(count, CHUNK_SIZE, [&] {
        return [&](qsizetype begin, qsizetype end) {
            // The files of one folder come together: its folders are asked once a run.
            QStringView lastTargetFolder;
            QStringView lastSourceFolder;
            const auto anyAbove = [&](QStringView folder, QStringView& last) {
                if (!last.isNull() && folder == last)
                    return false;
                last = folder;
                for (const QStringView above : withAncestors(folder)) {
                    if (isPlace(above))
                        return true;
                }
                return false;
            };
            for (qsizetype i = begin; i < end && !met; ++i) {
                if (!moves(i))
                    continue;
                if (isPlace(targets[i]) || anyAbove(folderOf(targets[i]), lastTargetFolder)
                    || anyAbove(sourceFolderOf(*files[i].source.fileInfo), lastSourceFolder)) {
                    met = true;
                    return false;
                }
            }
            return true;
        };
    });
    return met;
}

// Whether `path` lies inside the folder `folder` (at any depth).
bool isInside(QStringView path, QStringView folder)
{
    return path.size() > folder.size() && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
}

// A cycle of waits that no order keeps: each file goes inside the place the
// next must leave first, or inside where the next must arrive first.
using Stuck = QList<qsizetype>;

struct Ordering {
    QList<qsizetype> order;
    QList<Stuck> stuck;
};

Ordering orderOf(const QList<File>& files, const QList<QString>& targets)
{
    const qsizetype count = files.size();
    if (!mayWait(files, targets)) {
        QList<qsizetype> order(count);
        std::iota(order.begin(), order.end(), qsizetype(0));
        return { order, {} };
    }
    // Views of the records' own paths: the files stay unchanged while sorting.
    QHash<QStringView, qsizetype> bySource;
    QHash<QStringView, qsizetype> byFolderTarget;
    bySource.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        if (targets[i].isNull())
            continue;
        bySource.insert(files[i].source.fileInfo->fullPath, i);
        if (files[i].isDirectory())
            byFolderTarget.insert(targets[i], i);
    }

    // before[i]: the files that must be on disk in their new place before file i moves.
    QList<QList<qsizetype>> before(count);
    auto require = [&](qsizetype i, std::optional<qsizetype> other) {
        if (other && *other != i)
            before[i] << *other;
    };
    auto find = [](const QHash<QStringView, qsizetype>& map, QStringView key) -> std::optional<qsizetype> {
        const auto found = map.constFind(key);
        return found == map.cend() ? std::nullopt : std::optional<qsizetype>(*found);
    };
    // What a folder and those above it require is the same for every file in
    // it: found once per folder, and the files of one folder mostly come one
    // after the other.
    struct Above {
        QHash<QString, QList<qsizetype>> byFolder;
        QString lastFolder;
        QList<qsizetype> last;
    };
    Above aboveTarget;
    Above aboveSource;
    auto requiredAbove = [&](Above& cache, QStringView folder, bool arrivingFolders) -> const QList<qsizetype>& {
        if (!cache.lastFolder.isNull() && folder == cache.lastFolder)
            return cache.last;
        cache.lastFolder = folder.toString();
        auto known = cache.byFolder.constFind(cache.lastFolder);
        if (known == cache.byFolder.cend()) {
            QList<qsizetype> required;
            bool mapped = false;
            for (const QStringView above : withAncestors(folder)) {
                if (const auto held = find(bySource, above))
                    required << *held;
                if (!arrivingFolders)
                    continue;
                const auto arriving = find(byFolderTarget, above);
                if (!arriving)
                    continue;
                required << *arriving;
                if (std::exchange(mapped, true))
                    continue;
                // What the nearest arriving folder brings along is there
                // until it leaves: the folders in it that move go first.
                const QString& arrivingFrom = files[*arriving].source.fileInfo->fullPath;
                const QString carriedFrom = arrivingFrom + folder.mid(above.size()).toString();
                for (const QStringView inside : withAncestors(carriedFrom)) {
                    if (inside.size() <= arrivingFrom.size())
                        break;
                    if (const auto leaving = find(bySource, inside))
                        required << *leaving;
                }
            }
            known = cache.byFolder.insert(cache.lastFolder, required);
        }
        cache.last = *known;
        return cache.last;
    };
    // heldTarget[i]: the first of before[i] is the file that holds i's target.
    std::vector<char> heldTarget(count);
    for (qsizetype i = 0; i < count; ++i) {
        if (targets[i].isNull())
            continue;
        // The target, or a folder above it, is still held by a file that leaves,
        // or a folder is still to arrive where this file goes.
        require(i, find(bySource, targets[i]));
        heldTarget[i] = !before[i].isEmpty();
        for (const qsizetype other : requiredAbove(aboveTarget, folderOf(targets[i]), true))
            require(i, other);
        // A folder above the source moves first; the source is then rebased.
        for (const qsizetype other : requiredAbove(aboveSource, sourceFolderOf(*files[i].source.fileInfo), false))
            require(i, other);
    }
    // Whether file i waits for `folder` only because i is inside it: moved
    // out first, i leaves the folder, which then moves without it. Not where
    // i's target lies in the folder at its place, or where a moving folder
    // above takes it before it moves: i would go back inside.
    const auto waitsOnlyAsInside = [&](qsizetype i, qsizetype folder) {
        const QString& place = files[folder].source.fileInfo->fullPath;
        if (!isInside(files[i].source.fileInfo->fullPath, place))
            return false;
        if (files[folder].isDirectory() && isInside(targets[i], targets[folder]))
            return false;
        const auto goesInto = [&](QStringView at) { return targets[i] == at || isInside(targets[i], at); };
        if (goesInto(place))
            return false;
        for (const QStringView above : withAncestors(folderOf(place))) {
            const auto carrier = find(bySource, above);
            if (carrier && files[*carrier].isDirectory() && goesInto(targets[*carrier] + place.mid(above.size())))
                return false;
        }
        return true;
    };

    // Depth first, roots in list order; an edge back into the path closes a
    // cycle. Two kinds of wait may be left out: a file that waits for another
    // to leave its target (the loop moves that one aside for a while), and a
    // file that waits for a folder it is in. Where the edge back is of
    // another kind, such a wait of the cycle is left out instead and the walk
    // goes on from there; a cycle without one cannot be kept by any order and
    // leaves out the edge back.
    enum class State { unvisited, visiting, done };
    Ordering result;
    QList<qsizetype>& order = result.order;
    order.reserve(count);
    QList<State> state(count, State::unvisited);
    // Each file on the path, and how many of its waits were taken up.
    std::vector<std::pair<qsizetype, qsizetype>> stack;
    const auto mayLeaveOut = [&](qsizetype k) {
        const auto& [node, next] = stack[k];
        return (next == 1 && heldTarget[node]) || waitsOnlyAsInside(node, before[node][next - 1]);
    };
    // Leaves out the wait the file at stack position k is following; the
    // files above it on the path are walked again.
    const auto leaveOut = [&](qsizetype k) {
        for (qsizetype j = qsizetype(stack.size()) - 1; j > k; --j)
            state[stack[j].first] = State::unvisited;
        stack.resize(k + 1);
        auto& [node, next] = stack.back();
        --next;
        if (next == 0)
            heldTarget[node] = false;
        before[node].removeAt(next);
    };
    for (qsizetype root = 0; root < count; ++root) {
        if (state[root] != State::unvisited)
            continue;
        state[root] = State::visiting;
        stack.push_back({ root, 0 });
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            if (next < before[node].size()) {
                const qsizetype dependency = before[node][next++];
                if (state[dependency] == State::unvisited) {
                    state[dependency] = State::visiting;
                    stack.push_back({ dependency, 0 });
                } else if (state[dependency] == State::visiting && !mayLeaveOut(qsizetype(stack.size()) - 1)) {
                    // The path from `dependency` up to here is the cycle.
                    qsizetype from = qsizetype(stack.size()) - 1;
                    while (stack[from].first != dependency)
                        --from;
                    qsizetype breakable = qsizetype(stack.size()) - 2;
                    while (breakable >= from && !mayLeaveOut(breakable))
                        --breakable;
                    if (breakable >= from) {
                        leaveOut(breakable);
                    } else {
                        Stuck cycle;
                        for (qsizetype k = from; k < qsizetype(stack.size()); ++k)
                            cycle << stack[k].first;
                        result.stuck << cycle;
                    }
                }
                continue;
            }
            state[node] = State::done;
            order << node;
            stack.pop_back();
        }
    }
    return result;
}

} // namespace

QList<qsizetype> sorted(const QList<File>& files, const QList<QString>& targets)
{
    return orderOf(files, targets).order;
}

namespace {

QString nameOf(const File& file)
{
    return String::lastPathComponent(file.source.fileInfo->fullPath);
}

// The cycles of renames among the files that move: each waits for the next
// to leave its target, `next[i]` (-1 for none).
QList<QList<qsizetype>> renameCycles(const QList<File>& files, const std::vector<QString>& targets, const std::vector<char>& moves,
    std::vector<qsizetype>& next)
{
    const qsizetype count = files.size();
    QHash<QStringView, qsizetype> bySource;
    bySource.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        if (moves[i])
            bySource.insert(files[i].source.fileInfo->fullPath, i);
    }
    next.assign(count, -1);
    bool anyChain = false;
    for (qsizetype i = 0; i < count; ++i) {
        if (!moves[i])
            continue;
        const auto holder = bySource.constFind(targets[i]);
        if (holder != bySource.cend() && *holder != i) {
            next[i] = *holder;
            anyChain = true;
        }
    }
    if (!anyChain)
        return {};

    // Each file has one next, so a walk that comes back onto itself has found one.
    QList<QList<qsizetype>> cycles;
    enum : char { unseen, onWalk, seen };
    std::vector<char> state(count, unseen);
    for (qsizetype start = 0; start < count; ++start) {
        QList<qsizetype> walk;
        qsizetype at = start;
        for (; at >= 0 && state[at] == unseen; at = next[at]) {
            state[at] = onWalk;
            walk << at;
        }
        if (at >= 0 && state[at] == onWalk)
            cycles << walk.mid(walk.indexOf(at));
        for (const qsizetype j : std::as_const(walk))
            state[j] = seen;
    }
    return cycles;
}

// Why file i of a stuck cycle is refused: it waits for `next`, which waits for it in turn.
QString stuckReason(const QList<File>& files, const std::vector<QString>& targets, qsizetype i, qsizetype next)
{
    if (isInside(targets[i], files[next].source.fileInfo->fullPath))
        return QStringLiteral("Not renamed: the new place is inside \"%1\", which has to move away first, and that waits for this file to move.")
            .arg(nameOf(files[next]));
    return QStringLiteral("Not renamed: the new place is inside where \"%1\" goes, which has to get there first, and that waits for this file to move.")
        .arg(nameOf(files[next]));
}

} // namespace

QList<Refusal> refusals(const QList<File>& files, const std::vector<QString>& targets, const std::vector<char>& moves,
    const QList<Refusal>& foldersThatStay, bool mayChain, bool mayNest)
{
    const qsizetype count = files.size();
    QList<Refusal> found;
    std::vector<char> refused(count);

    for (const Refusal& refusal : FileSystemCrossing::refusals(files, targets, moves, foldersThatStay)) {
        found << refusal;
        refused[refusal.position] = true;
    }

    if (!mayChain && !mayNest)
        return found;
    // next[i]: the file of the run that leaves the place file i goes to.
    std::vector<qsizetype> next;
    const QList<QList<qsizetype>> cycles = mayChain ? renameCycles(files, targets, moves, next) : QList<QList<qsizetype>>();
    if (cycles.isEmpty() && !mayNest)
        return found;

    // The run parks the file whose place the cycle's first mover needs.
    QList<QString> runTargets(count);
    for (qsizetype i = 0; i < count; ++i) {
        if (moves[i])
            runTargets[i] = targets[i];
    }
    const Ordering ordering = orderOf(files, runTargets);
    const QList<qsizetype>& order = ordering.order;
    std::vector<qsizetype> turn(count);
    for (qsizetype k = 0; k < order.size(); ++k)
        turn[order[k]] = k;

    for (const QList<qsizetype>& cycle : std::as_const(cycles)) {
        std::optional<qsizetype> blocking;
        for (const qsizetype j : cycle) {
            if (refused[j]) {
                blocking = j;
                break;
            }
        }
        if (!blocking) {
            const qsizetype firstMover = *std::min_element(cycle.cbegin(), cycle.cend(),
                [&](qsizetype a, qsizetype b) { return turn[a] < turn[b]; });
            const qsizetype parked = next[firstMover];
            const File& file = files[parked];
            // Two files swap in one step, without a temporary name.
            if (cycle.size() == 2 && !file.isDirectory() && !files[firstMover].isDirectory())
                continue;
            const QString& source = file.source.fileInfo->fullPath;
            bool anyFree = false;
            for (int attempt = 1; attempt <= DiskMove::PARKING_ATTEMPTS && !anyFree; ++attempt)
                anyFree = !DiskMove::exists(DiskMove::parkingPath(source, file.isDirectory(), attempt));
            if (anyFree)
                continue;
            found << Refusal { parked,
                QStringLiteral("Not renamed: in its cycle of renames this file has to wait under a temporary name, and \"%1\" to \"%2\" are all taken.")
                    .arg(String::lastPathComponent(DiskMove::parkingPath(source, file.isDirectory(), 1)),
                        String::lastPathComponent(DiskMove::parkingPath(source, file.isDirectory(), DiskMove::PARKING_ATTEMPTS))) };
            refused[parked] = true;
            blocking = parked;
        }
        const QString reason = QStringLiteral("Not renamed: this file is in a cycle of renames with \"%1\", which cannot move.").arg(nameOf(files[*blocking]));
        for (const qsizetype j : cycle) {
            if (!refused[j]) {
                found << Refusal { j, reason };
                refused[j] = true;
            }
        }
    }

    // Whichever of a stuck cycle moves first, a later move carries it away
    // or finds its new place taken.
    for (const Stuck& cycle : ordering.stuck) {
        for (qsizetype k = 0; k < cycle.size(); ++k) {
            const qsizetype j = cycle[k];
            if (!refused[j]) {
                found << Refusal { j, stuckReason(files, targets, j, cycle[(k + 1) % cycle.size()]) };
                refused[j] = true;
            }
        }
    }
    return found;
}

} // namespace RenameOrder
