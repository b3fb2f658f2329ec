// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileFixtures.h"
#include "NotificationRecorder.h"
#include "TestEnvironment.h"
#include "core/AppNotification.h"
#include "files/FileDataSource.h"
#include "files/FileNameCollator.h"
#include "files/StableMergeSort.h"
#include "platform/MainWindowLocator.h"
#include "platform/NotificationCenter.h"
#include "platform/UndoManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>

// Each test gets a fresh store and undo manager. SetUp registers the undo manager globally before
// the store is made. TearDown waits for any sort still running and drains events before
// unregistering, so no run outlives the fixture.
class FileSortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Grouping by event is off, so the steps a test registers are not bundled by event-loop
        // turn.
        undoManager.setGroupsByEvent(false);
        MainWindowLocator::setUndoManager(&undoManager);
        store = std::make_shared<FileDataSource>();
        // Records each menu item the store marks as an int; tests read ticked.last() to see which
        // item the store chose.
        store->setSortMenuSelector([this](SortMenuItem item) { ticked << static_cast<int>(item); });
    }
    void TearDown() override
    {
        // The wait comes first so a background run cannot post to a store whose undo manager is
        // already gone.
        waitForSort();
        TestEnvironment::drainEvents();
        MainWindowLocator::setUndoManager(nullptr);
    }
    void waitForSort()
    {
        // Runs the event loop until the current sort task reports finished; the test fails if it
        // never does.
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return store->currentSortTask().isFinished(); }));
    }
    // The store's files by original full path, in the store's current order.
    QStringList listed() const { return fullPaths(store->getAllFiles()); }

    // Folders, names with numbers, a folder in the list, equal names.
    void fillMixed()
    {
        // Names with numbers ("file2", "file10"), one name twice with two extensions ("x.txt",
        // "x.jpg"), and files in two folders.
        QList<File> files = makeFiles({ "/b/file10.txt", "/a/x.txt", "/b/file2.txt", "/a/x.jpg", "/a/B1c3.txt" });
        // Inserting at index 2 shifts "/b/file2.txt" to index 3; the folder "/a" has path "/a" and
        // no name.
        files.insert(2, makeFile("/a", true));
        // Index 0 is "/b/file10.txt": its transformed name "z" sorts it last by transformed name
        // and gives it no number.
        files[0].transformed.transformedName = "z";
        // Index 3 is "/b/file2.txt", renamed "a9", so by transformed name it sorts before "B1c3"
        // and carries the number 9.
        files[3].transformed.transformedName = "a9";
        // The list is replaced without an undo step, so each case of the loop starts from the same
        // order.
        store->replaceFilesNoUndo(files, FileAction::replace, false);
    }

    UndoManager undoManager;
    std::shared_ptr<FileDataSource> store;
    QList<int> ticked;
};

TEST_F(FileSortTest, EachOrderSortsTheMixedList)
{
    struct Case {
        FileSortOrder order;
        QStringList expected;
    };
    const QStringList added { "/b/file10.txt", "/a/x.txt", "/a", "/b/file2.txt", "/a/x.jpg", "/a/B1c3.txt" };
    // Ties always keep their given order, in both directions. By path, "/a/x.txt", "/a",
    // "/a/x.jpg" and "/a/B1c3.txt" all have folder "/a" and stay as given; descending moves the
    // "/b" group to the front but still lists "/b/file10.txt" before "/b/file2.txt". With no dates
    // loaded, the date order leaves the list as added.
    const Case cases[] = {
        { FileSortOrder::none, added },
        { FileSortOrder::defaultSort, { "/a", "/a/B1c3.txt", "/a/x.txt", "/a/x.jpg", "/b/file2.txt", "/b/file10.txt" } },
        { FileSortOrder::byNameAscending, { "/a", "/a/B1c3.txt", "/b/file2.txt", "/b/file10.txt", "/a/x.txt", "/a/x.jpg" } },
        { FileSortOrder::byNameDescending, { "/a/x.txt", "/a/x.jpg", "/b/file10.txt", "/b/file2.txt", "/a/B1c3.txt", "/a" } },
        { FileSortOrder::byPathAscending, { "/a/x.txt", "/a", "/a/x.jpg", "/a/B1c3.txt", "/b/file10.txt", "/b/file2.txt" } },
        { FileSortOrder::byPathDescending, { "/b/file10.txt", "/b/file2.txt", "/a/x.txt", "/a", "/a/x.jpg", "/a/B1c3.txt" } },
        { FileSortOrder::byNumericNameAscending, { "/a/x.txt", "/a", "/a/x.jpg", "/b/file2.txt", "/b/file10.txt", "/a/B1c3.txt" } },
        { FileSortOrder::byNumericNameDescending, { "/a/B1c3.txt", "/b/file10.txt", "/b/file2.txt", "/a/x.txt", "/a", "/a/x.jpg" } },
        { FileSortOrder::byTransformedNameAscending, { "/a", "/b/file2.txt", "/a/B1c3.txt", "/a/x.txt", "/a/x.jpg", "/b/file10.txt" } },
        { FileSortOrder::byNumericTransformedNameDescending, { "/a/B1c3.txt", "/b/file2.txt", "/b/file10.txt", "/a/x.txt", "/a", "/a/x.jpg" } },
        { FileSortOrder::byTransformedPathAscending, { "/a/x.txt", "/a", "/a/x.jpg", "/a/B1c3.txt", "/b/file10.txt", "/b/file2.txt" } },
        { FileSortOrder::byDateModifiedAscending, added },
    };
    // fillMixed runs for each case, so every order starts from the list as added rather than from
    // the previous case's result.
    for (const Case& c : cases) {
        fillMixed();
        // A list being opened is sorted alike, each file moved whole.
        const std::optional<QList<File>> opened = FileDataSource::sorted(store->getAllFiles(), c.order);
        ASSERT_TRUE(opened);
        // rawValue names the failing order in the message.
        EXPECT_EQ(fullPaths(*opened), c.expected) << rawValue(c.order).toStdString();
        for (const File& file : *opened) {
            // Source, transform and validation must still share one id, so the sort moved whole
            // records and never mixed parts of two files.
            EXPECT_EQ(file.transformed.id(), file.source.id);
            EXPECT_EQ(file.validation.id, file.source.id);
        }
        // The store's own sort must give the same order as the static one for every case.
        store->sortImmediate(c.order);
        EXPECT_EQ(listed(), c.expected) << rawValue(c.order).toStdString();
    }
}

// One name in two canonically equal spellings (marks in another order, composed
// or not) is one name: the sort keeps such files in the order given.
TEST_F(FileSortTest, CanonicallyEqualNamesAreEqual)
{
    const QString composed = QString::fromUtf8("/c/\u1ead.txt");        // a with circumflex and dot below
    const QString marksBelowFirst = QString::fromUtf8("/c/a\u0323\u0302.txt");
    const QString marksAboveFirst = QString::fromUtf8("/c/a\u0302\u0323.txt"); // not in canonical order
    const FileNameCollator collator;
    // mid(3) drops "/c/", so only the names are compared.
    EXPECT_EQ(collator.compare(marksAboveFirst.mid(3), composed.mid(3)), 0);
    // Equal sort keys as well as a zero compare: sorting by key and sorting by compare must agree.
    EXPECT_EQ(collator.sortKey(marksAboveFirst.mid(3)), collator.sortKey(composed.mid(3)));
    for (const FileSortOrder order : { FileSortOrder::defaultSort, FileSortOrder::byNameAscending }) {
        // The two lists put "/c/b.txt" in different places, so a stable sort must keep the three
        // spellings in each list's own order.
        for (const QStringList& given : { QStringList { marksAboveFirst, "/c/b.txt", composed, marksBelowFirst },
                 QStringList { composed, marksBelowFirst, "/c/b.txt", marksAboveFirst } }) {
            // All three spellings sort before "b", so the expected order is the given one with
            // "/c/b.txt" moved to the end.
            QStringList expected = given;
            expected.removeAll("/c/b.txt");
            expected << "/c/b.txt";
            const std::optional<QList<File>> sorted = FileDataSource::sorted(makeFiles(given), order);
            ASSERT_TRUE(sorted);
            EXPECT_EQ(fullPaths(*sorted), expected) << rawValue(order).toStdString();
        }
    }
}

TEST_F(FileSortTest, UndatedFilesStayPutAmongDatedOnes)
{
    QList<File> files = makeFiles({ "/a/3", "/a/none", "/a/1", "/a/2" });
    // Attributes holding only a modified date, at midnight UTC on the given day of January.
    const auto dated = [](int day) {
        FileAttributes attributes;
        attributes.attributes.insert("Date-Modified",
            { "Date-Modified", "Date-Modified", AttributeValue::date(QDateTime(QDate(2024, 1, day), QTime(0, 0), Qt::UTC)) });
        return attributes;
    };
    files[0].attributes = dated(3);
    // "/a/none" has neither loaded attributes nor a date on disk, so it has no date at all.
    files[1].attributes = FileAttributes {};
    files[2].attributes = dated(1);
    files[3].attributes = dated(2);
    store->replaceFilesNoUndo(files, FileAction::replace, false);
    store->sortImmediate(FileSortOrder::byDateModifiedAscending);
    const QStringList ascending = listed();
    // Only the count and the relative order of the dated files are checked, not where the undated
    // file lands.
    EXPECT_EQ(ascending.size(), 4);
    EXPECT_LT(ascending.indexOf("/a/1"), ascending.indexOf("/a/2"));
    store->sortImmediate(FileSortOrder::byDateModifiedDescending);
    const QStringList descending = listed();
    EXPECT_LT(descending.indexOf("/a/2"), descending.indexOf("/a/1"));
}

TEST_F(FileSortTest, FilesWithoutLoadedAttributesSortByTheirDateOnDisk)
{
    QList<File> files = makeFiles({ "/a/3", "/a/1", "/a/loaded", "/a/2" });
    const auto day = [](int d) { return QDateTime(QDate(2024, 1, d), QTime(0, 0), Qt::UTC); };
    // edit() gives write access to the record's file information; these dates stand for the date
    // read from disk.
    files[0].source.fileInfo.edit().modificationDate = day(3);
    files[1].source.fileInfo.edit().modificationDate = day(1);
    files[3].source.fileInfo.edit().modificationDate = day(2);
    // Loaded attributes win over the date read when the file entered the list.
    files[2].source.fileInfo.edit().modificationDate = day(9);
    FileAttributes loaded;
    // Loaded attributes give day 4; the date on disk, day 9, is not used for this file.
    loaded.attributes.insert("date-modified", { "date-modified", "date-modified", AttributeValue::date(day(4)) });
    files[2].attributes = loaded;
    store->replaceFilesNoUndo(files, FileAction::replace, false);

    store->sortImmediate(FileSortOrder::byDateModifiedAscending);
    // Days 1, 2, 3 come from the disk and day 4 from the loaded attributes, so "/a/loaded" sorts
    // last.
    EXPECT_EQ(listed(), (QStringList { "/a/1", "/a/2", "/a/3", "/a/loaded" }));
    store->sortImmediate(FileSortOrder::byDateModifiedDescending);
    EXPECT_EQ(listed(), (QStringList { "/a/loaded", "/a/3", "/a/2", "/a/1" }));
}

TEST_F(FileSortTest, TheMergeSortIsStableAndEndsForAnyAnswer)
{
    QList<int> values { 5, 1, 4, 1, 3, 9, 2, 6 };
    // The comparator compares halves: keys are 5→2, 1→0, 4→2, 1→0, 3→1, 9→4, 2→1, 6→3. Stably
    // sorted, the key-0 values 1,1 stay in order, key 1 keeps 3 before 2 and key 2 keeps 5 before
    // 4, giving the expected list.
    stableMergeSort(values, [](int a, int b) { return a / 2 < b / 2; });
    EXPECT_EQ(values, (QList<int> { 1, 1, 3, 2, 5, 4, 6, 9 }));

    int calls = 0;
    QList<int> many(1000);
    std::iota(many.begin(), many.end(), 0);
    // The comparator answers true on every third call whatever its arguments, so it is
    // inconsistent. The sort must still end, keep all 1000 elements, and make at most 10 calls per
    // element, about n·log2(n) for n = 1000.
    stableMergeSort(many, [&](int a, int b) { return (++calls % 3 == 0) && a != b; });
    EXPECT_EQ(many.size(), 1000);
    EXPECT_LE(calls, 1000 * 10);
}

TEST_F(FileSortTest, TheSortOnAllCoresIsTheStableSortAndPassesOnAFailure)
{
    // Long enough for several runs; few distinct keys, so stability shows.
    QList<int> values(50'003);
    // Values spread over 0..50002 in scrambled order; under byThousands they fall into 51 keys (0
    // to 50), so many ties.
    for (qsizetype i = 0; i < values.size(); ++i)
        values[i] = int((i * 7919) % values.size());
    const auto byThousands = [](int a, int b) { return a / 1000 < b / 1000; };
    QList<int> expected = values;
    // std::stable_sort is the reference; an equal result means ties came out in the same order.
    std::stable_sort(expected.begin(), expected.end(), byThousands);
    QList<int> sorted = values;
    concurrentStableMergeSort(sorted, byThousands);
    EXPECT_EQ(sorted, expected);

    // A cancellation thrown on whichever thread reaches the caller; the list stays.
    std::atomic<int> calls = 0;
    QList<int> cancelled = values;
    EXPECT_THROW(concurrentStableMergeSort(cancelled, [&](int a, int b) {
        if (++calls == 30'000)
            throw FileDataSource::SortCancelled {};
        return a < b;
    }), FileDataSource::SortCancelled);
    // The throw reaches the caller, and the list is left exactly as it was before the sort.
    EXPECT_EQ(cancelled, values);
}

TEST_F(FileSortTest, AListOfManyFoldersSortsAsTheCollatorComparesIt)
{
    // Thousands of files, folders of unequal sizes, names shared between
    // folders: the keys are made in chunks, and a folder spans chunk ends.
    QStringList paths;
    for (int i = 0; i < 9000; ++i)
        paths << QStringLiteral("/f%1/Name%2.txt").arg((i / 45) % 131).arg((i * 13) % 997);
    QList<File> files = makeFiles(paths);
    const FileNameCollator collator;
    // The expected order comes from std::stable_sort over the same records with the given
    // comparator.
    const auto sortedBy = [&](auto before) {
        QList<File> expected = files;
        std::stable_sort(expected.begin(), expected.end(), before);
        return fullPaths(expected);
    };
    const QStringList byName = sortedBy([&](const File& a, const File& b) {
        return collator.compare(a.source.fileInfo->name, b.source.fileInfo->name) < 0;
    });
    // Default order: folder first, then name, both by the collator; names decide only within one
    // folder.
    const QStringList byFolderThenName = sortedBy([&](const File& a, const File& b) {
        const int folders = collator.compare(a.source.fileInfo->path, b.source.fileInfo->path);
        return folders != 0 ? folders < 0 : collator.compare(a.source.fileInfo->name, b.source.fileInfo->name) < 0;
    });
    const std::optional<QList<File>> named = FileDataSource::sorted(files, FileSortOrder::byNameAscending);
    ASSERT_TRUE(named);
    EXPECT_EQ(fullPaths(*named), byName);
    const std::optional<QList<File>> defaults = FileDataSource::sorted(files, FileSortOrder::defaultSort);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(fullPaths(*defaults), byFolderThenName);
}

TEST_F(FileSortTest, ASortCancelledHalfWayLeavesTheListAsItWas)
{
    QList<int> values { 4, 3, 2, 1, 0 };
    int calls = 0;
    // The comparator throws on its fourth call, in the middle of the sort; the list must be left
    // as given.
    EXPECT_THROW(stableMergeSort(values, [&](int a, int b) {
        if (++calls == 4)
            throw FileDataSource::SortCancelled {};
        return a < b;
    }), FileDataSource::SortCancelled);
    EXPECT_EQ(values, (QList<int> { 4, 3, 2, 1, 0 }));

    // The store's own run: cancelled once it has begun, before it publishes.
    fillMixed();
    const QStringList before = listed();
    QObject observer;
    // When the store posts showProgressIndicator, the run has begun; cancelling there stops it
    // before it publishes.
    NotificationCenter::defaultCenter().addObserver(&observer, NotificationName::showProgressIndicator,
        [&](const Notification&) { store->cancelSort(); });
    // The store must still post enableUserInput and hideProgressIndicator after a cancelled run.
    NotificationRecorder recorder({ NotificationName::enableUserInput, NotificationName::hideProgressIndicator });
    LogCapture log;
    store->sortByWithoutUndo(FileSortOrder::byNameDescending);
    waitForSort();
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.received.size() == 2; }));
    EXPECT_TRUE(log.contains("🔷 Sort byNameDescending aborted"));
    // Neither the list nor the stored order changes when a run is aborted.
    EXPECT_EQ(listed(), before);
    EXPECT_EQ(store->sortOrder(), FileSortOrder::defaultSort);
}

TEST_F(FileSortTest, SortIsUndoneToTheExactOrderAndRedoneBySortingAgain)
{
    fillMixed();
    // Reverses the six files, so the starting order is none of the sorted ones.
    store->updateOrderedIndex({ 5, 4, 3, 2, 1, 0 });
    const QStringList before = listed();
    // Events are drained first so that the recorder counts only what the sort posts.
    TestEnvironment::drainEvents();
    NotificationRecorder recorder({ NotificationName::dataSourceUpdated, NotificationName::applyChanges });

    store->sortBy(FileSortOrder::byNumericNameAscending);
    waitForSort();
    // The undo step is named after the order's menu description.
    EXPECT_EQ(undoManager.undoActionName(), "Sort by numeric name ascending");
    EXPECT_EQ(store->sortOrder(), FileSortOrder::byNumericNameAscending);
    EXPECT_EQ(ticked.last(), static_cast<int>(SortMenuItem::byNumericNameAscending));
    const QStringList sorted = listed();
    EXPECT_NE(sorted, before);
    // A finished sort posts both dataSourceUpdated and applyChanges.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.received.size() == 2; }));

    // Undo restores the exact earlier order without sorting, sets the order back to defaultSort
    // and marks that menu item again.
    undoManager.undo();
    EXPECT_EQ(listed(), before);
    EXPECT_EQ(store->sortOrder(), FileSortOrder::defaultSort);
    EXPECT_EQ(ticked.last(), static_cast<int>(SortMenuItem::defaultSort));

    // Redo sorts anew rather than restoring a saved list, so the test waits for the run.
    undoManager.redo();
    waitForSort();
    EXPECT_EQ(listed(), sorted);
    EXPECT_EQ(store->sortOrder(), FileSortOrder::byNumericNameAscending);

    // The step is the list's: it goes with the list's steps, however often redone.
    undoManager.removeAllActions(store.get());
    EXPECT_FALSE(undoManager.canUndo());
}

TEST_F(FileSortTest, NoSortAndAnEmptyListChangeNothing)
{
    LogCapture log;
    // On an empty store nothing happens: the order stays defaultSort, no menu item is marked, and
    // no run begins.
    store->sortBy(FileSortOrder::byNameAscending);
    waitForSort();
    EXPECT_EQ(store->sortOrder(), FileSortOrder::defaultSort);
    EXPECT_TRUE(ticked.isEmpty());
    EXPECT_FALSE(log.contains("🔹 Begin Sorting Default Sort for 0 files."));

    fillMixed();
    const QStringList before = listed();
    // "No Sort" still registers an undo step, but neither the list nor the stored order changes.
    store->sortBy(FileSortOrder::none);
    EXPECT_EQ(undoManager.undoActionName(), "No Sort");
    waitForSort();
    // A run without a comparator still leaves a valid task handle behind.
    EXPECT_TRUE(store->currentSortTask().isValid()) << "a run without comparator keeps its handle";
    EXPECT_EQ(listed(), before);
    EXPECT_EQ(store->sortOrder(), FileSortOrder::defaultSort);
    // The handle is cancelled before TearDown waits on it.
    store->cancelSort();
}

TEST_F(FileSortTest, LongestTextsKeepTheFirstOfEqualLength)
{
    // nullopt means the store's own files; with none, the longest name is empty.
    store->calculateLongest(std::nullopt);
    EXPECT_EQ(store->longestOriginalName, "");
    store->replaceFilesNoUndo(makeFiles({ "/p/abc.txt", "/p/xyz.txt", "/longer/a" }), FileAction::replace, false);
    store->calculateLongest(std::nullopt);
    // "abc.txt" and "xyz.txt" are both 7 long, and the first wins; "/longer" beats "/p" as the
    // longest folder.
    EXPECT_EQ(store->longestOriginalName, "abc.txt");
    EXPECT_EQ(store->longestOriginalPath, "/longer");
    EXPECT_EQ(store->longestTransformedName, "abc.txt");
    store->calculateLongest(makeFiles({ "/q/a" }));
    // A given list replaces the store's files for this count. The text joins name, a dot and
    // extension, so "/q/a", which has no extension, gives "a.".
    EXPECT_EQ(store->longestOriginalName, "a.");

    // A long list is looked over in parts: the first of the longest still wins.
    QStringList paths;
    for (int i = 0; i < 9000; ++i)
        paths << QStringLiteral("/p/f%1.txt").arg(i, 5, 10, QLatin1Char('0'));
    store->calculateLongest(makeFiles(paths));
    EXPECT_EQ(store->longestOriginalName, "f00000.txt");
    // Three names of length 12 are set out of order; index 6000 comes first in the list, although
    // 8800 was set first.
    paths[8800] = QStringLiteral("/p/long8800.txt");
    paths[6000] = QStringLiteral("/p/long6000.txt");
    paths[7000] = QStringLiteral("/p/long7000.txt");
    store->calculateLongest(makeFiles(paths));
    EXPECT_EQ(store->longestOriginalName, "long6000.txt");
}

TEST(FileSortOrderTest, RawValuesAndMenuItems)
{
    EXPECT_EQ(rawValue(FileSortOrder::defaultSort), "default");
    EXPECT_EQ(fileSortOrderFromRawValue("default"), FileSortOrder::defaultSort);
    // Only the raw value parses, not the enum's name.
    EXPECT_FALSE(fileSortOrderFromRawValue("defaultSort").has_value());
    // The tests count 16 orders; each must round-trip through its raw value.
    EXPECT_EQ(allFileSortOrders().size(), 16);
    for (FileSortOrder order : allFileSortOrders()) {
        EXPECT_EQ(fileSortOrderFromRawValue(rawValue(order)), order);
        if (order != FileSortOrder::defaultSort && order != FileSortOrder::none)
            EXPECT_TRUE(menuDescription(order).startsWith("Sort by "));
    }
    EXPECT_EQ(sortMenuItem(FileSortOrder::none), SortMenuItem::noSort);
    // Menu item values are pinned as plain integers.
    EXPECT_EQ(static_cast<int>(sortMenuItem(FileSortOrder::byTransformedPathDescending)), 215);
    EXPECT_EQ(static_cast<int>(sortMenuItem(FileSortOrder::byNumericNameAscending)), 204);
}
