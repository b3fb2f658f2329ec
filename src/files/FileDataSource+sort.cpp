// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileDataSource.h"

#include "core/AppNotification+Typed.h"
#include "core/UndoManager+perform.h"
#include "files/FileNameCollator.h"
#include "core/String+path.h"
#include "core/String+utilities.h"
#include "core/TextOffsets.h"
#include "files/StableMergeSort.h"
#include "platform/ConcurrentChunks.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/MainWindowLocator.h"

#include <numeric>
#include <vector>


namespace {
constexpr auto FILES = Log::Category::files;
// Files whose sort keys one thread makes at a time.
constexpr qsizetype KEY_CHUNK_SIZE = 2048;

// The first text with the greatest character count. A text has no more
// characters than UTF-16 units, so most candidates are passed over uncounted.
struct Longest {
    // Empty until a candidate has at least one counted character, so an empty text is never taken.
    QString text;
    qsizetype count = 0;

    void consider(const QString& candidate)
    {
        // A tie in units never replaces the text held, so the first of equal length stays.
        if (candidate.size() > count)
            take(candidate);
    }
    // "name.ext", built only when it may be longer.
    void consider(const QString& name, const QString& ext)
    {
        // For name "ab" and ext "c" the bound is 2 + 1 + 1 = 4 units, counting the dot, so the
        // joined text is built only when those 4 units exceed count.
        if (name.size() + 1 + ext.size() > count)
            take(name + QLatin1Char('.') + ext);
    }

    // What a later part of the list found: the first of the longest stays.
    void merge(const Longest& later)
    {
        // Strictly greater: on a tie the earlier part wins, so merging in list order keeps the
        // first longest.
        if (later.count > count) {
            text = later.text;
            count = later.count;
        }
    }

private:
    void take(const QString& candidate)
    {
        // The unit count only made the candidate possible; it is taken only when its counted
        // characters really exceed count.
        if (const qsizetype characters = TextOffsets(candidate).characterCount(); characters > count) {
            text = candidate;
            count = characters;
        }
    }
};

// The longest texts of the columns a width is made for.
struct LongestTexts {
    Longest originalPath, originalName, transformedPath, transformedName;

    void consider(const ExtendedFileInfo& info, const FileTransform& transformed)
    {
        originalPath.consider(info.path);
        originalName.consider(info.name, info.ext);
        transformedPath.consider(transformed.transformedPath.value());
        transformedName.consider(transformed.transformedName.value(), transformed.transformedExt.value());
    }
    void merge(const LongestTexts& later)
    {
        originalPath.merge(later.originalPath);
        originalName.merge(later.originalName);
        transformedPath.merge(later.transformedPath);
        transformedName.merge(later.transformedName);
    }
};

// The longest texts of `count` entries, `entry(i)` giving the file information
// and transform of the i-th: looked over on all cores, part by part, the
// parts merged in list order. Cancelled, what was found so far.
template <typename Entry>
LongestTexts longestOf(qsizetype count, Entry entry, std::stop_token stop, bool& cancelled)
{
    constexpr qsizetype CHUNK_SIZE = 4096;
    // One result per chunk, rounded up: 10000 entries give 3 parts; 0 entries give none, and an
    // empty result is returned.
    std::vector<LongestTexts> parts((count + CHUNK_SIZE - 1) / CHUNK_SIZE);
    const bool completed = forEachChunkConcurrently(count, CHUNK_SIZE, [&] {
        return [&](qsizetype begin, qsizetype end) {
            // Each chunk writes only its own part, found from where it begins, so no lock is
            // needed.
            LongestTexts& part = parts[begin / CHUNK_SIZE];
            for (qsizetype i = begin; i < end; ++i) {
                // Checked before each entry, so a cancellation stops a chunk part way through.
                if (stop.stop_requested())
                    return false;
                const auto [info, transformed] = entry(i);
                part.consider(*info, *transformed);
            }
            return true;
        };
    });
    cancelled = !completed;
    LongestTexts all;
    // Parts that were cancelled still hold what they found and are merged with the rest.
    for (const LongestTexts& part : parts)
        all.merge(part);
    return all;
}

// Texts that share their characters are equal without reading them.
bool sameText(const QString& a, const QString& b)
{
    // Lengths are compared first; texts that point to the same data are equal without comparing a
    // single character.
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// The facets the comparisons read: the store's lists, or the files of a list
// being opened. `owner` keeps them alive as long as a comparator.
struct SortItems {
    std::shared_ptr<const void> owner;
    const QList<File>* files = nullptr;
    const QList<FileSource>* sources = nullptr;
    const QList<FileTransform>* transforms = nullptr;
    const QList<std::optional<FileAttributes>>* attributes = nullptr;

    // The list of files is used when set; otherwise the three separate lists are read, and sources
    // must then be set.
    qsizetype size() const { return files ? files->size() : sources->size(); }
    const FileSource& source(int i) const { return files ? files->at(i).source : sources->at(i); }
    const FileTransform& transform(int i) const { return files ? files->at(i).transformed : transforms->at(i); }
    const std::optional<FileAttributes>& attributesAt(int i) const
    {
        return files ? files->at(i).attributes : attributes->at(i);
    }
};

using Comparator = FileDataSource::Comparator;
using SortCancelled = FileDataSource::SortCancelled;

// Gives nullopt for a `none` order and when building keys is cancelled; a comparator throws
// SortCancelled when the stop is requested during a sort.
std::optional<Comparator> comparatorFor(FileSortOrder order, SortItems givenItems, std::stop_token stop)
{
    // Shared by every comparator returned, so the lists stay readable as long as a comparator
    // lives.
    const auto context = std::make_shared<const SortItems>(std::move(givenItems));
    // A comparison can only answer true or false, so cancellation is thrown; the callers catch it
    // around the merge sort.
    const auto checkCancelled = [stop] {
        if (stop.stop_requested())
            throw SortCancelled {};
    };
    using Key = const QString& (*)(const SortItems&, int);
    const Key name = [](const SortItems& c, int i) -> const QString& { return c.source(i).fileInfo->name; };
    const Key path = [](const SortItems& c, int i) -> const QString& { return c.source(i).fileInfo->path; };
    const Key newName = [](const SortItems& c, int i) -> const QString& { return c.transform(i).transformedName.value(); };
    const Key newPath = [](const SortItems& c, int i) -> const QString& { return c.transform(i).transformedPath.value(); };

    // Each text's collation key and canonical form, made once per file instead
    // of once per comparison. None when cancelled.
    struct TextKeys {
        QList<QString> canonical;
        QList<QByteArray> sortKeys;
    };
    const auto keysOf = [&](Key key) -> std::shared_ptr<const TextKeys> {
        auto keys = std::make_shared<TextKeys>();
        const qsizetype n = context->size();
        keys->canonical.resize(n);
        keys->sortKeys.resize(n);
        // The lists are sized and their storage taken once, before the threads start, so each
        // chunk writes its own slots with no further allocation.
        QString* const canonical = keys->canonical.data();
        QByteArray* const sortKeys = keys->sortKeys.data();
        // On all cores, a collator each: one is not to be shared between threads.
        const bool completed = forEachChunkConcurrently(n, KEY_CHUNK_SIZE, [&] {
            // previous starts empty in every chunk, so the index i - 1 reused below always lies
            // within this chunk's own slots, written by this thread.
            return [&, collator = FileNameCollator()](qsizetype begin, qsizetype end) {
                if (stop.stop_requested())
                    return false;
                const QString* previous = nullptr;
                for (qsizetype i = begin; i < end; ++i) {
                    const QString& text = key(*context, int(i));
                    // The files of one folder come together and share their path: its
                    // keys are made once, and shared they compare without being read.
                    if (previous && sameText(text, *previous)) {
                        // Copies share the data of the previous slot, so sameText later finds the
                        // two equal by their pointers alone.
                        canonical[i] = canonical[i - 1];
                        sortKeys[i] = sortKeys[i - 1];
                        continue;
                    }
                    // Kept in canonical form so that texts with equal keys can still be told apart
                    // in the default order.
                    canonical[i] = text.normalized(QString::NormalizationForm_C);
                    sortKeys[i] = collator.sortKey(text);
                    previous = &text;
                }
                return true;
            };
        });
        if (!completed)
            return nullptr;
        return keys;
    };
    // Equal keys compare as neither less nor greater, in either direction, so tied files keep
    // their order in the stable sort.
    const auto textOrder = [&](Key key, bool ascending) -> std::optional<Comparator> {
        const auto keys = keysOf(key);
        if (!keys)
            return std::nullopt;
        return [keys, checkCancelled, ascending](int a, int b) {
            checkCancelled();
            const int result = keys->sortKeys.at(a).compare(keys->sortKeys.at(b));
            return ascending ? result < 0 : result > 0;
        };
    };
    // No keys are made in advance: each comparison reads both texts again.
    const auto numericOrder = [&](Key key, bool ascending) -> Comparator {
        return [context, checkCancelled, key, ascending](int a, int b) {
            checkCancelled();
            const quint64 first = String::numeric(key(*context, a));
            const quint64 second = String::numeric(key(*context, b));
            return ascending ? first < second : first > second;
        };
    };
    // Undated files are unordered against every other file, so this is no strict
    // weak order; the merge sort copes with that. A file whose attributes are not
    // loaded yet (attributes are read only while a rule uses them) is dated by
    // what the disk said when it entered the list.
    const auto dateOrder = [&](bool ascending) -> Comparator {
        return [context, checkCancelled, ascending](int a, int b) {
            checkCancelled();
            const auto dateOf = [&](int i) -> std::optional<QDateTime> {
                const auto& attributes = context->attributesAt(i);
                // With no attributes loaded, the date stored in the file information is used.
                if (!attributes)
                    return context->source(i).fileInfo->modificationDate;
                // Looked up case-insensitively; without that attribute, the file counts as
                // undated.
                const auto attribute = caseInsensitiveValue(attributes->attributes, QStringLiteral("date-modified"));
                return attribute ? attribute->attributeValue.dateValue() : std::nullopt;
            };
            const auto first = dateOf(a);
            const auto second = dateOf(b);
            // With either date missing, neither file precedes the other.
            if (!first || !second)
                return false;
            return ascending ? *first < *second : *first > *second;
        };
    };

    switch (order) {
    case FileSortOrder::none:
        return std::nullopt;
    case FileSortOrder::defaultSort: {
        // Names are keyed only when the paths completed; a cancellation in either step gives
        // nullopt.
        const auto paths = keysOf(path);
        const auto names = paths ? keysOf(name) : nullptr;
        if (!names)
            return std::nullopt;
        // Two files in one folder have equal path keys and the same canonical path, so the
        // comparison moves on to their names.
        return [paths, names, checkCancelled](int a, int b) {
            checkCancelled();
            // Texts of one canonical form have equal keys, so different keys
            // mean different texts; equal keys are told apart by the texts.
            for (const TextKeys* keys : { paths.get(), names.get() }) {
                const int order = keys->sortKeys.at(a).compare(keys->sortKeys.at(b));
                if (order != 0)
                    return order < 0;
                // Equal keys but different canonical texts count as a tie: neither file precedes
                // the other, and the pair keeps its order.
                if (!sameText(keys->canonical.at(a), keys->canonical.at(b)))
                    return false;
            }
            return false;
        };
    }
    case FileSortOrder::byNameAscending: return textOrder(name, true);
    case FileSortOrder::byNameDescending: return textOrder(name, false);
    case FileSortOrder::byTransformedNameAscending: return textOrder(newName, true);
    case FileSortOrder::byTransformedNameDescending: return textOrder(newName, false);
    case FileSortOrder::byPathAscending: return textOrder(path, true);
    case FileSortOrder::byPathDescending: return textOrder(path, false);
    case FileSortOrder::byTransformedPathAscending: return textOrder(newPath, true);
    case FileSortOrder::byTransformedPathDescending: return textOrder(newPath, false);
    case FileSortOrder::byDateModifiedAscending: return dateOrder(true);
    case FileSortOrder::byDateModifiedDescending: return dateOrder(false);
    case FileSortOrder::byNumericNameAscending: return numericOrder(name, true);
    case FileSortOrder::byNumericNameDescending: return numericOrder(name, false);
    case FileSortOrder::byNumericTransformedNameAscending: return numericOrder(newName, true);
    case FileSortOrder::byNumericTransformedNameDescending: return numericOrder(newName, false);
    }
    // Reached only for a value outside the listed orders.
    return std::nullopt;
}

} // namespace

void FileDataSource::sortBy(FileSortOrder order)
{
    // The order and index before this step are captured now, so undo puts back exactly this
    // arrangement without running a comparison again.
    const FileSortOrder previousOrder = m_sortOrder;
    const QList<int> previousIndexes = m_orderedIndex;
    // The undo and redo actions hold the source only weakly: once it is gone, either action does
    // nothing.
    const std::weak_ptr<FileDataSource> weakSelf = weak_from_this();
    // A step of the list: its order fits the list as it is now.
    const UndoManager::TargetScope listStep(MainWindowLocator::undoManager(), this);
    UndoManagerHelpers::perform(
        menuDescription(order),
        [weakSelf, order] {
            if (const auto self = weakSelf.lock())
                self->sortByWithoutUndo(order);
        },
        [weakSelf, previousOrder, previousIndexes] {
            if (const auto self = weakSelf.lock())
                self->setSortOrder(previousOrder, previousIndexes);
        });
}

void FileDataSource::sortByWithoutUndo(FileSortOrder order)
{
    // The task holds a strong reference, so the source stays alive until the sort has published or
    // given up.
    const auto self = shared_from_this();
    // The handle is shared with the task and filled in after the task is created; endSort compares
    // it with the current sort task to tell whether this run is still the current one.
    const auto run = std::make_shared<TaskHandle>();
    // The task reads its own handle only on the main thread, after this returns.
    TaskHandle task = TaskHandle::detached([self, order, run](std::stop_token stop) {
        self->doSortAndPublishResult(order, run, stop);
    });
    *run = task;
    updateCurrentSortTask(task);
}

void FileDataSource::sortImmediate(FileSortOrder order, std::stop_token stop)
{
    // Runs on the calling thread with no progress indicator or notifications; an empty list, a
    // `none` order or a cancellation leaves the order untouched.
    const std::optional<Comparator> comparator = getComparator(order, stop);
    if (!comparator)
        return;
    // Only the permutation of indexes is sorted; the store's lists themselves do not move.
    QList<int> sorted = m_orderedIndex;
    try {
        concurrentStableMergeSort(sorted, *comparator);
    } catch (const SortCancelled&) {
        return;
    }
    // The order and index change together, and only after a sort that ran to the end.
    setSortOrder(order);
    updateOrderedIndex(sorted);
}

std::optional<QList<File>> FileDataSource::sorted(QList<File> files, FileSortOrder order, std::stop_token stop)
{
    // The comparisons read the files where they are; then each moves to its place.
    const qsizetype n = files.size();
    // Starts as the identity, 0 to n-1, so the result tells for each place which original file
    // belongs there.
    QList<int> indexes(n);
    std::iota(indexes.begin(), indexes.end(), 0);
    {
        SortItems items;
        items.files = &files;
        const std::optional<Comparator> comparator = comparatorFor(order, std::move(items), stop);
        // No comparator means either cancellation or an order that sorts nothing; only the first
        // gives nullopt, the second returns the files as they came.
        if (!comparator && stop.stop_requested())
            return std::nullopt;
        if (!comparator)
            return files;
        try {
            concurrentStableMergeSort(indexes, *comparator);
        } catch (const SortCancelled&) {
            return std::nullopt;
        }
    }
    // Into place along the cycles of the order: no second list of files.
    File* const items = files.data();
    std::vector<bool> placed(n, false);
    for (qsizetype start = 0; start < n; ++start) {
        // Places already filled by an earlier cycle, and files already in their place, are
        // skipped, so each file moves once.
        if (placed[start] || indexes.at(start) == start)
            continue;
        File held = std::move(items[start]);
        qsizetype to = start;
        for (qsizetype from = indexes.at(to); from != start; from = indexes.at(to)) {
            items[to] = std::move(items[from]);
            placed[to] = true;
            to = from;
        }
        items[to] = std::move(held);
        placed[to] = true;
    }
    return files;
}

void FileDataSource::doSortAndPublishResult(FileSortOrder order, const std::shared_ptr<TaskHandle>& run,
    std::stop_token stop)
{
    // The comparator is made before anything is shown, so an empty list or a cancelled key build
    // returns without ever disabling input.
    const std::optional<Comparator> comparator = getComparator(order, stop);
    if (!comparator)
        return;
    QString messageId;
    // The sort notifications and the store's state are touched only on the main thread;
    // runBlocking waits, so messageId and sorted are set before they are used.
    MainThread::runBlocking([&] { messageId = beginSort(); });
    QList<int> sorted;
    MainThread::runBlocking([&] { sorted = m_orderedIndex; });
    try {
        concurrentStableMergeSort(sorted, *comparator);
    } catch (const SortCancelled&) {
        Log::debug(FILES, "🔷 Sort %{public}s aborted", rawValue(order));
        // An aborted sort still ends, so input is enabled again and the progress indicator is
        // hidden.
        MainThread::runBlocking([&] { endSort(messageId, *run); });
        return;
    }
    MainThread::runBlocking([&] {
        // The stop is checked once more on the main thread: a sort cancelled after finishing is
        // not published, but endSort runs either way.
        publishSortResult(sorted, order, stop);
        endSort(messageId, *run);
    });
}

std::optional<FileDataSource::Comparator> FileDataSource::getComparator(FileSortOrder order, std::stop_token stop)
{
    // The lists are assigned on the main thread, and the comparisons then read this snapshot on
    // other threads while the store can change.
    auto context = std::make_shared<SortingContext>();
    bool empty = true;
    MainThread::runBlocking([&] {
        empty = m_orderedIndex.isEmpty();
        context->fileSources = m_fileSources;
        context->fileTransforms = m_fileTransforms;
        context->fileAttributes = m_fileAttributes;
    });
    // An empty list needs no comparator; callers treat this the same way as a `none` order.
    if (empty)
        return std::nullopt;
    return getComparator(order, std::move(context), stop);
}

std::optional<FileDataSource::Comparator> FileDataSource::getComparator(FileSortOrder order,
    std::shared_ptr<const SortingContext> context, std::stop_token stop)
{
    SortItems items;
    items.sources = &context->fileSources;
    items.transforms = &context->fileTransforms;
    items.attributes = &context->fileAttributes;
    // The owner is moved in last, after the pointers into the context are taken; the moved-from
    // context is no longer read.
    items.owner = std::move(context);
    return comparatorFor(order, std::move(items), stop);
}

QString FileDataSource::beginSort()
{
    Log::debug(FILES, "🔹 Begin Sorting %s for %ld files.", menuDescription(m_sortOrder), m_orderedIndex.size());
    // Input stays disabled until endSort; each beginSort is paired with an endSort in
    // doSortAndPublishResult.
    AppNotification::post(NotificationName::disableUserInput, {}, std::nullopt, QStringLiteral("beginSort()"));
    // The returned id is what endSort later uses to hide this same indicator.
    return AppNotification::ShowProgressIndicator::post(QStringLiteral("Sorting..."), QStringLiteral("beginSort()"));
}

void FileDataSource::publishSortResult(const QList<int>& sortedIndexes, FileSortOrder order, std::stop_token stop)
{
    const qsizetype n = m_orderedIndex.size();
    if (stop.stop_requested()) {
        Log::debug(FILES, "🔷 finishSort cancelled for %ld files.", n);
        return;
    }
    Log::debug(FILES, "🔷 finishSort completed for %ld files.", n);
    setSortOrder(order);
    updateOrderedIndex(sortedIndexes);
    const QString function = QStringLiteral("publishSortResult(_:_:)");
    AppNotification::post(NotificationName::dataSourceUpdated, {}, std::nullopt, function);
    AppNotification::post(NotificationName::applyChanges, {}, std::nullopt, function);
}

void FileDataSource::endSort(const QString& messageId, const TaskHandle& run)
{
    // A newer sort may have replaced the current task in the meantime; only the run that is still
    // current is cleared, so a newer handle is never cancelled.
    if (m_currentSortTask == run) {
        m_currentSortTask.cancel();
        m_currentSortTask = TaskHandle();
    }
    AppNotification::post(NotificationName::enableUserInput, {}, std::nullopt, QStringLiteral("endSort(messageId:)"));
    AppNotification::HideProgressIndicator::post(messageId, QStringLiteral("endSort(messageId:)"));
}

// Used by undo: the saved order and index are put back as they were, with dataSourceUpdated posted
// but not applyChanges.
void FileDataSource::setSortOrder(FileSortOrder order, const QList<int>& sortedIndexes)
{
    setSortOrder(order);
    updateOrderedIndex(sortedIndexes);
    AppNotification::post(NotificationName::dataSourceUpdated, {}, std::nullopt,
        QStringLiteral("setSortOrder(sortOrder:sortedIndexes:)"));
}

void FileDataSource::calculateLongest(const std::optional<QList<File>>& files, std::stop_token stop)
{
    LongestTexts longest;
    bool cancelled = false;
    qsizetype count = 0;
    // Given files are looked over in their own order; otherwise the store's files are looked over
    // in the order of its ordered index.
    if (files) {
        count = files->size();
        longest = longestOf(count, [&](qsizetype i) {
            const File& file = files->at(i);
            // Pointers into the list, which outlives the scan, so no file information is copied.
            return std::pair(&*file.source.fileInfo, &file.transformed);
        }, stop, cancelled);
    } else {
        // The store's lists are shared, not copied: the main thread only hands them over.
        FileComponents snapshot;
        MainThread::runBlocking([&] { snapshot = getAllComponents(); });
        count = snapshot.orderedIndex.size();
        longest = longestOf(count, [&](qsizetype i) {
            const int index = snapshot.orderedIndex.at(i);
            return std::pair(&*snapshot.fileSources.at(index).fileInfo, &snapshot.fileTransforms.at(index));
        }, stop, cancelled);
    }
    // Even when cancelled, the longest texts found so far are published below.
    if (cancelled)
        Log::debug(FILES, "Cancelled calculateLongest for %ld files.", count);
    // The results are written on the main thread, where the store's other fields are read.
    MainThread::runBlocking([&] {
        longestOriginalPath = longest.originalPath.text;
        longestOriginalName = longest.originalName.text;
        longestTransformedPath = longest.transformedPath.text;
        longestTransformedName = longest.transformedName.text;
    });
}
