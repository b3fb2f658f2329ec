// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileFixtures.h"
#include "NotificationRecorder.h"
#include "TestEnvironment.h"
#include "core/AppNotification+Typed.h"
#include "files/FileDataSource.h"
#include "platform/MainWindowLocator.h"
#include "platform/Task.h"
#include "platform/UndoManager.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

// Each test gets a fresh FileDataSource and its own UndoManager, registered through
// MainWindowLocator, so every undo step the store records lands in undoManager, where the tests
// read names, counts and costs.
class FileDataSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Some tests count the main thread's hops: what an earlier test set off
        // must not hop in between.
        ASSERT_TRUE(TestEnvironment::waitForBackgroundPool());
        TestEnvironment::drainEvents();
        // The tests expect one step per store call, even when several calls run in one test body
        // without an event in between; the history test, for one, counts three steps after three
        // calls.
        undoManager.setGroupsByEvent(false);
        MainWindowLocator::setUndoManager(&undoManager);
        // The store is held by shared_ptr so worker lambdas can take their own copy and keep it
        // alive past a test that gives up waiting.
        store = std::make_shared<FileDataSource>();
    }
    void TearDown() override
    {
        // Work set off by the test finishes, and the events it posts run, while the undo manager
        // is still registered; only then is it unset.
        EXPECT_TRUE(TestEnvironment::waitForBackgroundPool());
        TestEnvironment::drainEvents();
        // undoManager is a member destroyed with the fixture, so the locator must not keep
        // pointing at it after this test.
        MainWindowLocator::setUndoManager(nullptr);
    }
    // Replaces the whole list without an undo step; as the generation test shows, each such
    // replacement raises fileGenerationId by two.
    void fill(const QStringList& paths) { store->replaceFilesNoUndo(makeFiles(paths), FileAction::replace, false); }
    // Full paths in display order, so updateOrderedIndex and move show up here while storage order
    // does not.
    QStringList listed() const { return fullPaths(store->getAllFiles()); }

    UndoManager undoManager;
    std::shared_ptr<FileDataSource> store;
};

// Checks the empty state and that a write to an empty store is refused without any "updateFiles"
// log line.
TEST_F(FileDataSourceTest, ANewStoreIsEmpty)
{
    EXPECT_EQ(store->count(), 0);
    EXPECT_EQ(store->fileGenerationId(), 0);
    EXPECT_EQ(store->sortOrder(), FileSortOrder::defaultSort);
    EXPECT_TRUE(store->getAllFiles().isEmpty());
    EXPECT_FALSE(store->hasFilesToRename());
    LogCapture log;
    EXPECT_FALSE(store->updateFiles({ makeFile("/a") }, allFileComponents(), "Brackenfold/Test.cpp"));
    EXPECT_TRUE(log.lines().filter("updateFiles").isEmpty()) << log.lines().join('\n').toStdString();
}

// Trace: the fill takes the generation from 0 to 2, the append from 2 to 4, and each copy read
// afterwards carries 4.
TEST_F(FileDataSourceTest, GenerationRisesByTwoPerReplacementAndOnePerSourceWriteBack)
{
    fill({ "/a/1.txt", "/a/2.txt" });
    EXPECT_EQ(store->fileGenerationId(), 2);
    store->replaceFilesNoUndo(makeFiles({ "/a/3.txt" }), FileAction::append, false);
    EXPECT_EQ(store->fileGenerationId(), 4);

    QList<File> files = store->getAllFiles();
    for (const File& file : files)
        EXPECT_EQ(file.fileGenerationId, 4);
    files[0].transformed.transformedName = "one";
    // A write of the transformed facet alone is accepted and leaves the generation at 4.
    EXPECT_TRUE(store->updateFiles(files, FileComponentMutation::transformed, "Brackenfold/Test.cpp"));
    EXPECT_EQ(store->fileGenerationId(), 4);
    EXPECT_EQ(store->getFile(0)->transformed.transformedName.value(), "one");

    // The full set of components writes the source back, which raises the generation by one, from
    // 4 to 5.
    EXPECT_TRUE(store->updateFiles(files, allFileComponents(), "Brackenfold/Test.cpp"));
    EXPECT_EQ(store->fileGenerationId(), 5);

    // Neither single writes nor the display order touch the generation.
    store->mutate(store->getFile(1).value(), allFileComponents());
    // The destination 3 equals the count, so the move goes to the end; neither this nor the
    // reorder above changes the generation.
    store->updateOrderedIndex({ 2, 1, 0 });
    store->move({ 0 }, 3);
    EXPECT_EQ(store->fileGenerationId(), 5);

    // A copy read before the source write-back is stale now.
    EXPECT_FALSE(store->updateFiles(files, FileComponentMutation::transformed, "Brackenfold/Test.cpp"));
}

// The check covers the batch as a whole: one bad file means no file in it is written.
TEST_F(FileDataSourceTest, AStaleWriteIsRefusedAsAWhole)
{
    fill({ "/a/1.txt", "/a/2.txt", "/a/3.txt" });
    QList<File> files = store->getAllFiles();
    for (File& file : files)
        file.transformed.transformedName = "new";
    // A single file with no generation id is enough to abort the write of all three.
    files[2].fileGenerationId = std::nullopt;
    LogCapture log;
    EXPECT_FALSE(store->updateFiles(files, FileComponentMutation::transformed, "Brackenfold/TransformationService.cpp"));
    // The log prefix comes from the caller tag passed in, here the stem of
    // "Brackenfold/TransformationService.cpp".
    EXPECT_TRUE(log.contains("TransformationService: updateFiles: Aborted, due to fileGenerationId mismatch"));
    for (const File& file : store->getAllFiles())
        EXPECT_NE(file.transformed.transformedName.value(), "new");

    // A newer generation than the store's is accepted.
    files[2].fileGenerationId = store->fileGenerationId() + 5;
    EXPECT_TRUE(store->updateFiles(files, FileComponentMutation::transformed, "Brackenfold/Test.cpp"));
}

// A file whose index no longer matches its stored record aborts the write, and the warning lists
// only the fields that differ.
TEST_F(FileDataSourceTest, AnInconsistentFileIsRefusedAndLogged)
{
    fill({ "/a/1.txt", "/a/2.txt" });
    QList<File> files = store->getAllFiles();
    File lost = files[1];
    lost.index = std::nullopt;
    LogCapture log;
    EXPECT_FALSE(store->updateFiles({ files[0], lost }, FileComponentMutation::validation, "Brackenfold/Test.cpp"));
    const QString line = log.lines().join("\n");
    EXPECT_TRUE(line.contains("⚠️ WARNING: updateFiles detected a data inconsistency:"));
    // The log shows the field name "index" followed by the two differing values; the source id
    // matches, so it is not listed.
    EXPECT_TRUE(line.contains("index:\n-1\n2"));
    EXPECT_FALSE(line.contains("source.id:"));

    // Another file at the index: refused unless the source itself is written.
    File other = makeFile("/b/other.txt");
    other.index = 0;
    other.fileGenerationId = store->fileGenerationId();
    EXPECT_FALSE(store->updateFiles({ other }, FileComponentMutation::attributes, "Brackenfold/Test.cpp"));
    EXPECT_TRUE(store->updateFiles({ other }, FileComponentMutation::source, "Brackenfold/Test.cpp"));
    EXPECT_EQ(store->getFile(0)->source.fileInfo->fullPath, "/b/other.txt");
}

// setFileAttributes initializes the attributes; mutate with nullopt leaves them in place, while
// updateFiles with nullopt clears them.
TEST_F(FileDataSourceTest, AttributesAreClearedByUpdateButKeptByMutate)
{
    fill({ "/a/1.txt" });
    File file = store->getFile(0).value();
    file.attributes = FileAttributes {};
    store->setFileAttributes(file);
    EXPECT_TRUE(store->isFileAttributeInitialized(store->getFile(0).value()));
    file.attributes = std::nullopt;
    store->mutate(file, FileComponentMutation::attributes);
    EXPECT_TRUE(store->getFile(0)->attributesInitialized());
    EXPECT_TRUE(store->updateFiles({ file }, FileComponentMutation::attributes, "Brackenfold/Test.cpp"));
    EXPECT_FALSE(store->getFile(0)->attributesInitialized());
}

// A copy taken before the list was replaced cannot be written through mutate, even though its
// index 0 still exists.
TEST_F(FileDataSourceTest, MutateOfAReplacedSlotIsRefused)
{
    fill({ "/a/1.txt" });
    File old = store->getFile(0).value();
    fill({ "/b/2.txt" });
    old.transformed.transformedName = "stale";
    old.attributes = FileAttributes {};
    store->mutate(old, allFileComponents());
    const File now = store->getFile(0).value();
    EXPECT_EQ(now.source.fileInfo->fullPath, "/b/2.txt");
    // The slot keeps its initial name "2" (the base name of /b/2.txt), and none of the stale
    // copy's fields land.
    EXPECT_EQ(now.transformed.transformedName.value(), "2");
    EXPECT_FALSE(now.attributesInitialized());
    // getLatestGeneration finds nothing for the old copy because the record it came from was
    // replaced.
    EXPECT_FALSE(store->getLatestGeneration(old).has_value());

    // A copy read after the replacement is accepted through the same slot.
    File current = now;
    current.transformed.transformedName = "fresh";
    store->mutate(current, FileComponentMutation::transformed);
    EXPECT_EQ(store->getFile(0)->transformed.transformedName.value(), "fresh");
}

// Swaps the list while a worker's write-back waits for the main thread: the
// write finds a newer generation at the moment it would land, and drops it.
class ReplaceBeforeSecondHop : public QObject {
public:
    // Run inside the filter on the main thread, before the second queued call is delivered to its
    // receiver.
    std::function<void()> action;
    // Counts every MetaCall event seen on qApp, not only the store's, so a test that expects an
    // exact count needs a quiet event queue, which SetUp provides.
    int hops = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The check uses == 2, so the action runs at most once, however many hops follow.
        if (watched == qApp && event->type() == QEvent::MetaCall && ++hops == 2 && action)
            action();
        // Returning false lets the event through, so the worker's call still lands, just after the
        // action.
        return false;
    }
};

// The worker's write is checked once when it is prepared and again on the main thread; the
// replacement in between makes the second check fail.
TEST_F(FileDataSourceTest, AWriteBackIsCheckedAgainWhenItLands)
{
    fill({ "/a/1.txt", "/a/2.txt" });
    QList<File> files = store->getAllFiles();
    for (File& file : files)
        file.transformed.transformedName = "stale";

    ReplaceBeforeSecondHop interposer;
    // The replacement raises the store's generation, so the snapshot the worker merged into is out
    // of date when its swap arrives.
    interposer.action = [&] { fill({ "/b/3.txt", "/b/4.txt" }); };
    qApp->installEventFilter(&interposer);
    // The worker owns what it uses, and the filter goes before any ASSERT can
    // return: a wait that gives up leaves nothing dangling.
    const auto result = std::make_shared<std::atomic<int>>(-1);
    TaskHandle worker = TaskHandle::detached([store = store, files, result](std::stop_token) {
        *result = store->updateFiles(files, FileComponentMutation::transformed, "Brackenfold/Test.cpp") ? 1 : 0;
    });
    // Pumps the main loop so the worker's queued calls get delivered; result leaves -1 only once
    // updateFiles has returned.
    const bool landed = TestEnvironment::processEventsUntil([&] { return result->load() >= 0; });
    qApp->removeEventFilter(&interposer);
    ASSERT_TRUE(landed);

    EXPECT_EQ(result->load(), 0);
    // Exactly two hops: after the refused swap the write is dropped, not retried, because the
    // store's generation is newer than the files.
    EXPECT_EQ(interposer.hops, 2);
    EXPECT_EQ(listed(), (QStringList { "/b/3.txt", "/b/4.txt" }));
    for (const File& file : store->getAllFiles())
        EXPECT_NE(file.transformed.transformedName.value(), "stale");
}

// A list handed over gives its records to the store. When the store's list
// changed meanwhile, the merge is done again: the records taken by the first
// one must be back in the files for it.
TEST_F(FileDataSourceTest, AHandedOverListIsStoredWholeWhenItsMergeIsDoneAgain)
{
    fill({ "/a/1.txt", "/a/2.txt", "/a/3.txt" });
    // Both facets are written together, as the validation pass does.
    const FileComponentMutations components = FileComponentMutations(FileComponentMutation::transformed) | FileComponentMutation::validation;
    // Builds a copy of the list in which every file is named prefix plus its base name and carries
    // a single warning, the prefix itself.
    const auto named = [&](const QString& prefix) {
        QList<File> files = store->getAllFiles();
        for (File& file : files) {
            file.transformed.transformedName = prefix + file.source.fileInfo->name;
            file.validation.clearValidationResults();
            file.validation.insertWarning(prefix);
        }
        return files;
    };
    // Checks that every stored file has the prefixed name and exactly one warning, the prefix.
    const auto expectStored = [&](const QString& prefix) {
        const QList<File> stored = store->getAllFiles();
        ASSERT_EQ(stored.size(), 3);
        for (const File& file : stored) {
            EXPECT_EQ(file.transformed.transformedName.value(), prefix + file.source.fileInfo->name);
            EXPECT_EQ(file.validation.warnings, QSet<QString> { prefix });
        }
    };
    // The first write runs on the main thread, so no hop is involved and the merge succeeds at
    // once.
    ASSERT_TRUE(store->updateFiles(named("first "), components, "Brackenfold/Test.cpp"));
    expectStored("first ");

    // One element written on the main thread while the worker's write waits:
    // the store's list is no longer the one the worker merged into.
    ReplaceBeforeSecondHop interposer;
    // The write leaves file 0 as it is, yet it replaces the store's list, so the worker's merge no
    // longer fits and must be done again.
    interposer.action = [&] {
        const File unchanged = store->getFile(0).value();
        store->mutate(unchanged, FileComponentMutation::transformed);
    };
    qApp->installEventFilter(&interposer);
    const auto result = std::make_shared<std::atomic<int>>(-1);
    // The lambda is mutable so files can be moved into updateFiles: the list is handed over, not
    // copied.
    TaskHandle worker = TaskHandle::detached([store = store, files = named("second "), result](std::stop_token) mutable {
        *result = store->updateFiles(std::move(files), FileComponentMutations(FileComponentMutation::transformed) | FileComponentMutation::validation,
                      "Brackenfold/Test.cpp")
            ? 1
            : 0;
    });
    const bool landed = TestEnvironment::processEventsUntil([&] { return result->load() >= 0; });
    qApp->removeEventFilter(&interposer);
    ASSERT_TRUE(landed);

    EXPECT_EQ(result->load(), 1);
    // More than two hops shows the merge was redone after the first swap was refused.
    EXPECT_GT(interposer.hops, 2);
    // Every file holds "second", so the records the first merge took from the handed-over list
    // were restored before it was merged again.
    expectStored("second ");
}

// Only the given file is merged; the others keep the facets they had.
TEST_F(FileDataSourceTest, AWriteOfSomeFilesLeavesTheOthersAsTheyWere)
{
    fill({ "/a/1.txt", "/a/2.txt", "/a/3.txt" });
    QList<File> files = store->getAllFiles();
    for (File& file : files) {
        file.transformed.transformedName = "first " + file.source.fileInfo->name;
        file.validation.insertWarning("first");
    }
    const FileComponentMutations components = FileComponentMutations(FileComponentMutation::transformed) | FileComponentMutation::validation;
    ASSERT_TRUE(store->updateFiles(files, components, "Brackenfold/Test.cpp"));

    File second = store->getFile(1).value();
    second.transformed.transformedName = "second";
    second.validation.clearValidationResults();
    // Only file 1 is passed in, with its validation cleared and a new name.
    ASSERT_TRUE(store->updateFiles({ second }, components, "Brackenfold/Test.cpp"));

    const QList<File> stored = store->getAllFiles();
    EXPECT_EQ(stored[0].transformed.transformedName.value(), "first 1");
    EXPECT_EQ(stored[1].transformed.transformedName.value(), "second");
    EXPECT_EQ(stored[2].transformed.transformedName.value(), "first 3");
    EXPECT_EQ(stored[0].validation.warnings, QSet<QString> { "first" });
    // Its cleared validation replaces the stored one rather than being merged with it.
    EXPECT_TRUE(stored[1].validation.warnings.isEmpty());
    // An untouched file keeps its transform paired with its source by id.
    EXPECT_EQ(stored[2].transformed.id(), stored[2].source.id);
}

// The validation writes the new names again with its verdicts: names that are
// as stored keep the stored list, a counter alone is written.
TEST_F(FileDataSourceTest, VerdictsWithTheStoredNamesKeepTheNamesAndACounterAloneIsWritten)
{
    // This test works with file names only: each file is renamed "new" plus its base name, and the
    // store's transform list is then compared as a whole.
    fill({ "/a/1.txt", "/a/2.txt" });
    QList<File> files = store->getAllFiles();
    for (File& file : files)
        file.transformed.transformedName = "new " + file.source.fileInfo->name;
    ASSERT_TRUE(store->updateFiles(files, FileComponentMutation::transformed, "Brackenfold/Test.cpp"));
    const FileComponentMutations components = FileComponentMutations(FileComponentMutation::transformed) | FileComponentMutation::validation;

    files = store->getAllFiles();
    files[0].validation.insertWarning("checked");
    const QList<FileTransform> namesBefore = store->unorderedFileTransforms();
    ASSERT_TRUE(store->updateFiles(files, components, "Brackenfold/Test.cpp"));
    // isSharedWith shows the implicitly shared Qt list was kept as it was, not rebuilt, because
    // every name equals the stored one.
    EXPECT_TRUE(store->unorderedFileTransforms().isSharedWith(namesBefore));
    EXPECT_EQ(store->getFile(0)->validation.warnings, QSet<QString> { "checked" });

    files = store->getAllFiles();
    files[1].transformed.uniqueSuffix = " 2";
    ASSERT_TRUE(store->updateFiles(files, components, "Brackenfold/Test.cpp"));
    // Worked path: folder "/a", name "new 2", suffix " 2" and extension ".txt" give "/a/new 2
    // 2.txt"; file 0 has no suffix.
    EXPECT_EQ(store->getFile(1)->transformed.transformedFullPath(), "/a/new 2 2.txt");
    EXPECT_EQ(store->getFile(0)->transformed.transformedFullPath(), "/a/new 1.txt");
}

// A preview's copy starts where a reset would: the initial new names, no
// verdicts but those no pass may clear (a listed item gone or replaced).
TEST_F(FileDataSourceTest, FilesToTransformStartFromTheInitialTransformAndKeepTheListedItemError)
{
    // A dot-file is included to show that even a name without a plain extension starts from its
    // own initial transform.
    fill({ "/a/1.txt", "/a/.hidden" });
    QList<File> files = store->getAllFiles();
    for (File& file : files) {
        file.transformed.transformedName = "new";
        file.validation.insertWarning("old warning");
        file.validation.insertRuleError("old rule error");
    }
    // listedItemError marks a listed item as gone or replaced, which no validation pass clears.
    files[1].validation.listedItemError = "The item is gone.";
    const FileComponentMutations components = FileComponentMutations(FileComponentMutation::transformed) | FileComponentMutation::validation;
    ASSERT_TRUE(store->updateFiles(files, components, "Brackenfold/Test.cpp"));

    // filesToTransformOf builds the starting copy from the store's components, not from the stored
    // names or verdicts.
    const QList<File> fresh = FileDataSource::filesToTransformOf(store->getAllComponents());
    ASSERT_EQ(fresh.size(), 2);
    for (const File& file : fresh) {
        // The expected value is rebuilt from the same id and file info, with no third argument,
        // the way the store builds it on load.
        const FileTransform initial = FileTransform::initial(file.source.id, *file.source.fileInfo, std::nullopt);
        EXPECT_EQ(file.transformed.transformedFullPath(), initial.transformedFullPath());
        EXPECT_TRUE(file.transformed.isDirty);
        EXPECT_TRUE(file.validation.warnings.isEmpty());
        EXPECT_TRUE(file.validation.ruleErrors.isEmpty());
    }
    // Old warnings, rule errors and plain errors are all dropped; only the listed-item error comes
    // through, as an error.
    EXPECT_TRUE(fresh[0].validation.errors.isEmpty());
    EXPECT_EQ(fresh[1].validation.errors, QSet<QString> { "The item is gone." });
}

// The folder a preview's copy starts from is the one each file's own initial
// transform has, whatever the folder text: none at all (the first file read
// without one), empty (an item in "/"), shared by neighbours or in need of
// making out.
TEST(FilesToTransformTest, EveryFileStartsFromItsOwnInitialFolder)
{
    // Components are built by hand, without a store, so the folder text can be null, empty or
    // unusual.
    FileComponents components;
    const QString shared = QStringLiteral("/a");
    // Six folders: null, empty, "/a" twice (shared), "/b//c/" with doubled and trailing slashes,
    // and null again at the end.
    for (const QString& folder : { QString(), QStringLiteral(""), shared, shared, QStringLiteral("/b//c/"), QString() }) {
        ExtendedFileInfo info;
        info.path = folder;
        info.name = QStringLiteral("n");
        info.ext = QStringLiteral("txt");
        info.fullPath = folder + QStringLiteral("/n.txt");
        const QUuid id = QUuid::createUuid();
        // Display order is storage order, and each file's transform and validation share its id.
        components.orderedIndex << int(components.fileSources.size());
        components.fileSources << FileSource(id, info);
        components.fileTransforms << FileTransform::initial(id, info, std::nullopt);
        components.fileValidations << FileValidation { id, {}, {} };
        components.fileAttributes << std::nullopt;
    }
    const QList<File> fresh = FileDataSource::filesToTransformOf(components);
    ASSERT_EQ(fresh.size(), components.fileSources.size());
    for (const File& file : fresh) {
        const FileTransform initial = FileTransform::initial(file.source.id, *file.source.fileInfo, std::nullopt);
        // The message prints the folder text and whether it was null, since a null string and an
        // empty one print the same.
        EXPECT_EQ(file.transformed.transformedPath.value(), initial.transformedPath.value())
            << "folder text \"" << file.source.path().toStdString() << "\" null " << file.source.path().isNull();
    }
}

// A preview's write-back of file 0 and a single write to file 1 made while it is under way both
// survive.
TEST_F(FileDataSourceTest, AWriteBackKeepsSingleWritesMadeMeanwhile)
{
    fill({ "/a/1.txt", "/a/2.txt" });
    QList<File> files = store->getAllFiles();
    files[0].transformed.transformedName = "from preview";

    ReplaceBeforeSecondHop interposer;
    interposer.action = [&] {
        File second = store->getFile(1).value();
        second.transformed.transformedName = "from queue";
        store->mutate(second, FileComponentMutation::transformed);
    };
    qApp->installEventFilter(&interposer);
    const auto result = std::make_shared<std::atomic<int>>(-1);
    // Only file 0 goes to the worker, so file 1's write from the queue must come through the swap
    // untouched.
    TaskHandle worker = TaskHandle::detached([store = store, file = files[0], result](std::stop_token) {
        *result = store->updateFiles({ file }, FileComponentMutation::transformed, "Brackenfold/Test.cpp") ? 1 : 0;
    });
    const bool landed = TestEnvironment::processEventsUntil([&] { return result->load() >= 0; });
    qApp->removeEventFilter(&interposer);
    ASSERT_TRUE(landed);

    EXPECT_EQ(result->load(), 1);
    EXPECT_EQ(store->getFile(0)->transformed.transformedName.value(), "from preview");
    EXPECT_EQ(store->getFile(1)->transformed.transformedName.value(), "from queue");
    // Snapshot, refused swap, snapshot, swap: the main thread never writes file by file.
    EXPECT_EQ(interposer.hops, 4);
}

// The reader builds one copy of the folder path a file; the store keeps one a
// folder, also for a file renamed within its folder.
TEST_F(FileDataSourceTest, FilesOfOneFolderShareOneCopyOfItsPath)
{
    // Equal text alone is not enough: the data pointers must match too, meaning one shared Qt
    // string buffer.
    const auto same = [](const QString& a, const QString& b) { return a == b && a.constData() == b.constData(); };
    const QList<File> files = makeFiles({ "/a/1.txt", "/a/2.txt", "/b/3.txt", "/a/4.txt" });
    // makeFiles gives each file its own copy of the folder text; the store is what makes them
    // share one.
    ASSERT_FALSE(same(files[0].source.fileInfo->path, files[1].source.fileInfo->path));
    // Loading through components dedups folder strings: files 0, 1 and 3 in "/a" end up on one
    // buffer, and the transform's path shares it as well.
    store->replaceFilesFromComponents(FileDataSource::componentsOf(files), FileAction::replace);
    const QList<FileSource>& sources = store->unorderedFileSources();
    EXPECT_TRUE(same(sources[0].fileInfo->path, sources[1].fileInfo->path));
    EXPECT_TRUE(same(sources[0].fileInfo->path, sources[3].fileInfo->path));
    EXPECT_TRUE(same(sources[1].fileInfo->path, store->unorderedFileTransforms()[1].transformedPath.value()));
    EXPECT_EQ(sources[2].fileInfo->path, "/b");

    File renamed = store->getFile(1).value();
    // The new file info comes from a separate makeFile, so its "/a" is a separate buffer before
    // the write.
    const File moved = makeFile("/a/9.txt");
    renamed.source.fileInfo = *moved.source.fileInfo;
    renamed.transformed = FileTransform::initial(renamed.source.id, *moved.source.fileInfo, std::nullopt);
    ASSERT_FALSE(same(renamed.source.fileInfo->path, sources[0].fileInfo->path));
    // Writing source and transform together renames the file within its folder.
    ASSERT_TRUE(store->updateFiles({ renamed }, FileComponentMutations(FileComponentMutation::source) | FileComponentMutation::transformed,
        "Brackenfold/Test.cpp"));
    EXPECT_EQ(store->getFile(1)->source.fileInfo->fullPath, "/a/9.txt");
    // After the write, its path and its transform's path share the folder's single buffer again.
    EXPECT_TRUE(same(store->unorderedFileSources()[1].fileInfo->path, store->unorderedFileSources()[0].fileInfo->path));
    EXPECT_TRUE(same(store->unorderedFileTransforms()[1].transformedPath.value(), store->unorderedFileSources()[0].fileInfo->path));
}

TEST_F(FileDataSourceTest, EveryChangeIsUndoneAndRedoneToTheExactList)
{
    // Opening with a URL records an undo step named after the number of files and stores the URL
    // in openedUrls.
    store->replaceFiles(makeFiles({ "/a/1.txt", "/a/2.txt", "/a/3.txt" }), FileAction::replace, QList<QUrl> { QUrl::fromLocalFile("/a") });
    // A changed display order is part of what every undo below must bring back exactly.
    store->updateOrderedIndex({ 2, 0, 1 });
    const QStringList opened = listed();
    const QList<int> openedOrder = store->orderedIndex();
    EXPECT_EQ(undoManager.undoActionName(), "Open 3 files");

    struct Case {
        QString name;
        std::function<void()> change;
        QStringList after;
    };
    // Each case changes the list and then undoes, redoes and undoes again; all of them start from
    // the same opened list.
    const Case cases[] = {
        { "Append 3 files",
            [&] { store->replaceFiles(makeFiles({ "/a/1.txt", "/b/4.txt", "/b/4.txt" }), FileAction::append); },
            { "/a/3.txt", "/a/1.txt", "/a/2.txt", "/b/4.txt" } },
        // An undo puts back the storage order too: 0 is /a/1.txt, 2 is /a/3.txt.
        { "Remove 2 files", [&] { store->removeFiles({ 0, 2 }); }, { "/a/2.txt" } },
        { "Remove 1 files", [&] { store->removeFiles({ 1, 7 }); }, { "/a/3.txt", "/a/1.txt" } },
        { "Clear 3 files", [&] { store->clear(); }, {} },
        { "Open 1 files", [&] { store->replaceFiles(makeFiles({ "/c/5.txt" }), FileAction::replace); }, { "/c/5.txt" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Each step raises the generation by two, and its undo, itself a replacement, by two more.
        const qint64 generation = store->fileGenerationId();
        c.change();
        EXPECT_EQ(listed(), c.after);
        EXPECT_EQ(undoManager.undoActionName(), c.name);
        EXPECT_EQ(store->fileGenerationId(), generation + 2);
        undoManager.undo();
        EXPECT_EQ(listed(), opened);
        EXPECT_EQ(store->orderedIndex(), openedOrder);
        EXPECT_EQ(store->fileGenerationId(), generation + 4);
        undoManager.redo();
        EXPECT_EQ(listed(), c.after);
        undoManager.undo();
        EXPECT_EQ(listed(), opened);
    }
    // None of the cases passes URLs, so openedUrls stays as the first open set it, through every
    // undo and redo.
    EXPECT_EQ(store->openedUrls, QList<QUrl> { QUrl::fromLocalFile("/a") });
}

// Steps keep only what they changed, so the rows moved and the facets written
// after a step survive its undo and redo.
TEST_F(FileDataSourceTest, UndoPutsBackOnlyWhatTheStepChanged)
{
    fill({ "/a/0.txt", "/a/1.txt", "/a/2.txt", "/a/3.txt", "/a/4.txt" });
    store->updateOrderedIndex({ 4, 2, 0, 3, 1 });

    store->removeFiles({ 1, 3 });
    EXPECT_EQ(listed(), (QStringList { "/a/4.txt", "/a/2.txt", "/a/0.txt" }));
    QList<File> files = store->getAllFiles();
    files[0].transformed.transformedName = "four";
    // A name written after the removal belongs to a later change, so undoing the removal must not
    // touch it.
    ASSERT_TRUE(store->updateFiles(files, FileComponentMutation::transformed, "Brackenfold/Test.cpp"));
    undoManager.undo();
    // The removed files return to their old display rows, the order is back to 4,2,0,3,1, and /a/4
    // keeps "four".
    EXPECT_EQ(listed(), (QStringList { "/a/4.txt", "/a/2.txt", "/a/0.txt", "/a/3.txt", "/a/1.txt" }));
    EXPECT_EQ(store->orderedIndex(), (QList<int> { 4, 2, 0, 3, 1 }));
    EXPECT_EQ(store->getFile(0)->transformed.transformedName.value(), "four");
    undoManager.redo();
    EXPECT_EQ(listed(), (QStringList { "/a/4.txt", "/a/2.txt", "/a/0.txt" }));
    undoManager.undo();

    // Removed rows at the ends and in the middle go back to their rows.
    store->removeFiles({ 4, 1, 0 });
    EXPECT_EQ(listed(), (QStringList { "/a/2.txt", "/a/3.txt" }));
    undoManager.undo();
    EXPECT_EQ(store->orderedIndex(), (QList<int> { 4, 2, 0, 3, 1 }));

    store->replaceFiles(makeFiles({ "/b/5.txt", "/b/6.txt" }), FileAction::append);
    // move takes display rows: row 6 is /b/6.txt, the last one appended.
    store->move({ 6 }, 0); // a row move has no step of its own
    EXPECT_EQ(listed(), (QStringList { "/b/6.txt", "/a/4.txt", "/a/2.txt", "/a/0.txt", "/a/3.txt", "/a/1.txt", "/b/5.txt" }));
    // Undoing the append removes both new files, the moved one included, and leaves the older rows
    // as they were.
    undoManager.undo();
    EXPECT_EQ(listed(), (QStringList { "/a/4.txt", "/a/2.txt", "/a/0.txt", "/a/3.txt", "/a/1.txt" }));
    undoManager.redo();
    // Redo puts the appended files back at the end in their own order; the row move, having no
    // step, is not replayed.
    EXPECT_EQ(listed(), (QStringList { "/a/4.txt", "/a/2.txt", "/a/0.txt", "/a/3.txt", "/a/1.txt", "/b/5.txt", "/b/6.txt" }));
}

// A list laid out anew without a step of its own (as the undo of a new
// document does) must not make the append's undo take other files.
TEST_F(FileDataSourceTest, AnAppendIsUndoneByItsFilesWhereverTheyNowStand)
{
    store->replaceFiles(makeFiles({ "/a/1.txt", "/a/2.txt", "/a/3.txt" }), FileAction::replace);
    store->replaceFiles(makeFiles({ "/b/1.txt", "/b/2.txt" }), FileAction::append);
    store->updateOrderedIndex({ 4, 3, 2, 1, 0 });
    // Re-storing the same files in reversed display order rebuilds storage with no undo step, so
    // the append's step cannot rely on storage positions.
    store->replaceFilesNoUndo(store->getAllFiles(), FileAction::replace, false);
    ASSERT_EQ(listed(), (QStringList { "/b/2.txt", "/b/1.txt", "/a/3.txt", "/a/2.txt", "/a/1.txt" }));
    // The undo removes the two /b files by identity, wherever they now stand.
    undoManager.undo();
    EXPECT_EQ(listed(), (QStringList { "/a/3.txt", "/a/2.txt", "/a/1.txt" }));
    undoManager.redo();
    // Redo appends them again at the end, in the order they had when they were undone.
    EXPECT_EQ(listed(), (QStringList { "/a/3.txt", "/a/2.txt", "/a/1.txt", "/b/2.txt", "/b/1.txt" }));
}

// A re-open holds what the list it replaced has in common with the new one by
// identity only; its undo still brings back that list exactly: the same ids,
// facts, storage and display order, however the new list was laid out since.
TEST_F(FileDataSourceTest, AReplacedListComesBackWholeFromWhatItsStepHolds)
{
    // Waits for background work and drains events, so the store is still before the undo and the
    // redo.
    const auto settle = [] {
        ASSERT_TRUE(TestEnvironment::waitForBackgroundPool());
        TestEnvironment::drainEvents();
    };
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
    };
    const QList<Case> cases {
        { "as left", [] {} },
        { "laid out anew", [&] {
             QList<File> files = store->getAllFiles();
             std::reverse(files.begin(), files.end());
             store->replaceFilesNoUndo(files, FileAction::replace, false);
         } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty history, so the undo below reaches the re-open of this
        // case.
        undoManager.removeAllActions();
        QList<File> before = makeFiles({ "/a/1.txt", "/a/2.txt", "/a/3.txt", "/a/4.txt" });
        // /a/3.txt starts at size 10 and is read again at 20, so restoring the old facts can be
        // checked.
        before[2].source.fileInfo.edit().fileSize = 10;
        store->replaceFiles(before, FileAction::replace);
        store->updateOrderedIndex({ 3, 1, 0, 2 });
        const QList<File> opened = store->getAllFiles();

        // Read again: new ids, one file grown, one new.
        QList<File> again = makeFiles({ "/a/1.txt", "/a/2.txt", "/a/3.txt", "/a/4.txt", "/a/5.txt" });
        again[2].source.fileInfo.edit().fileSize = 20;
        store->replaceFiles(again, FileAction::replace);
        settle();
        c.meanwhile();
        const QList<File> inEffect = store->getAllFiles();

        // The undo must restore the old ids, the ids of each file's transform and validation, the
        // paths and the index fields.
        undoManager.undo();
        const QList<File> restored = store->getAllFiles();
        ASSERT_EQ(restored.size(), opened.size());
        for (qsizetype row = 0; row < opened.size(); ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(restored[row].source.id, opened[row].source.id);
            EXPECT_EQ(restored[row].transformed.id(), opened[row].source.id);
            EXPECT_EQ(restored[row].validation.id, opened[row].source.id);
            EXPECT_EQ(restored[row].source.fileInfo->fullPath, opened[row].source.fileInfo->fullPath);
            EXPECT_EQ(restored[row].index, opened[row].index);
        }
        // Display row 3 is storage 2 in order 3,1,0,2, which is /a/3.txt at its old size of 10.
        EXPECT_EQ(restored[3].source.fileInfo->fileSize, 10) << "the grown file comes back as it was";
        EXPECT_EQ(store->orderedIndex(), (QList<int> { 3, 1, 0, 2 }));

        // Redo brings back the list the undo took away, held the same way.
        settle();
        undoManager.redo();
        // Redo brings back the list as it stood when undone, including the reversed layout of the
        // second case.
        EXPECT_EQ(listed(), fullPaths(inEffect));
        EXPECT_EQ(store->getFile(0)->source.id, inEffect[0].source.id);
        settle();
        undoManager.undo();
        EXPECT_EQ(store->getAllFiles()[0].source.id, opened[0].source.id);
    }
}

// Each list step costs the files it holds; beyond the bound the oldest go and
// the newest stays, whatever it costs.
TEST_F(FileDataSourceTest, TheHistoryKeepsABoundedNumberOfFiles)
{
    // Trace: the costs 3, 2 and 1 add up to 6, exactly the limit, so three steps fit.
    undoManager.setCostLimit(6);
    store->replaceFiles(makeFiles({ "/a/1.txt", "/a/2.txt", "/a/3.txt" }), FileAction::replace); // 3
    store->replaceFiles(makeFiles({ "/b/1.txt", "/b/2.txt" }), FileAction::append);              // 2
    store->removeFiles({ 0 });                                                                   // 1
    EXPECT_EQ(undoManager.undoCount(), 3);
    EXPECT_EQ(undoManager.totalCost(), 6);
    // Adding 4 brings the total to 10; dropping the open alone leaves 7, which is still over, so
    // the append goes too and 1 + 4 = 5 remains.
    store->replaceFiles(makeFiles({ "/c/1.txt", "/c/2.txt" }), FileAction::replace);             // 4
    EXPECT_EQ(undoManager.undoCount(), 2);
    EXPECT_EQ(undoManager.undoActionName(), "Open 2 files");
    undoManager.undo();
    undoManager.undo();
    EXPECT_EQ(listed(), (QStringList { "/a/1.txt", "/a/2.txt", "/a/3.txt", "/b/1.txt", "/b/2.txt" }));
    // The steps dropped earlier cannot be reached, so the history ends at the list after the
    // append.
    EXPECT_FALSE(undoManager.canUndo());
    // The undone steps wait as redo steps at the same cost.
    EXPECT_EQ(undoManager.totalCost(), 5);
    // A new step with eight files replaces the redo steps, and it stays as the only step even
    // though it costs more than the limit.
    store->replaceFiles(makeFiles(QStringList(8, "/d/x.txt")), FileAction::replace);
    EXPECT_EQ(undoManager.undoCount(), 1);
    undoManager.undo();
    EXPECT_EQ(listed(), (QStringList { "/a/1.txt", "/a/2.txt", "/a/3.txt", "/b/1.txt", "/b/2.txt" }));
}

// A rename makes the list's steps stale: every one of them names the store.
TEST_F(FileDataSourceTest, EveryStepOfTheListNamesTheStore)
{
    bool foreignUndone = false;
    // This step is registered without the store, so removing the store's steps must leave it.
    undoManager.registerUndo([&] { foreignUndone = true; });
    store->replaceFiles(makeFiles({ "/a/1.txt", "/a/2.txt" }), FileAction::replace);
    store->replaceFiles(makeFiles({ "/a/3.txt" }), FileAction::append);
    store->removeFiles({ 0 });
    store->clear();
    // One foreign step plus four store steps: replace, append, remove and clear.
    ASSERT_EQ(undoManager.undoCount(), 5);
    // After the removal, only the foreign step is left to undo.
    undoManager.removeAllActions(store.get());
    EXPECT_EQ(undoManager.undoCount(), 1);
    undoManager.undo();
    EXPECT_TRUE(foreignUndone);
}

// openedUrls follows the steps that open files and their undo.
TEST_F(FileDataSourceTest, OpenedUrlsFollowOpensAndTheirUndo)
{
    const QUrl a = QUrl::fromLocalFile("/a"), b = QUrl::fromLocalFile("/b");
    store->replaceFiles(makeFiles({ "/a/1.txt" }), FileAction::replace, QList<QUrl> { a });
    store->replaceFiles(makeFiles({ "/b/2.txt" }), FileAction::append, QList<QUrl> { b });
    EXPECT_EQ(store->openedUrls, (QList<QUrl> { a, b }));
    store->clear();
    // clear leaves openedUrls as they were.
    EXPECT_EQ(store->openedUrls, (QList<QUrl> { a, b }));
    undoManager.undo();
    undoManager.undo();
    // Undoing the clear and then the append drops b, leaving the list and URLs of the first open.
    EXPECT_EQ(store->openedUrls, QList<QUrl> { a });
    EXPECT_EQ(listed(), QStringList { "/a/1.txt" });
}

TEST_F(FileDataSourceTest, AppendKeepsTheFirstOfDuplicatesAndReplaceKeepsThemAll)
{
    fill({ "/a/1.txt" });
    // The file already present is not added again, yet the generation still rises from 2 to 4.
    store->replaceFilesNoUndo(makeFiles({ "/a/1.txt" }), FileAction::append, false);
    EXPECT_EQ(listed(), QStringList { "/a/1.txt" });
    EXPECT_EQ(store->fileGenerationId(), 4);
    // With true, only one of the two duplicates is listed and /a/1.txt is no longer listed.
    store->replaceFilesNoUndo(makeFiles({ "/b/2.txt", "/b/2.txt" }), FileAction::append, true);
    EXPECT_EQ(listed(), QStringList { "/b/2.txt" });
    store->replaceFilesNoUndo(makeFiles({ "/b/2.txt", "/b/2.txt" }), FileAction::replace, false);
    // A replacement keeps both duplicates and lays them out in storage order.
    EXPECT_EQ(listed(), (QStringList { "/b/2.txt", "/b/2.txt" }));
    EXPECT_EQ(store->orderedIndex(), (QList<int> { 0, 1 }));
}

TEST_F(FileDataSourceTest, RemovingMatchesStorageIndexesNotRows)
{
    fill({ "/a/0.txt", "/a/1.txt", "/a/2.txt" });
    store->updateOrderedIndex({ 2, 0, 1 });
    // The notification carries storage indexes and is handled on the event loop, hence the wait
    // for the count to change.
    AppNotification::RemoveFiles::post({ 0, 2 });
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return store->count() == 1; }));
    // With order 2,0,1, storage 0 and 2 are /a/0 and /a/2; /a/1 remains and is reindexed to 0.
    EXPECT_EQ(listed(), QStringList { "/a/1.txt" });
    EXPECT_EQ(store->getFile(0)->index, 0);
    EXPECT_EQ(store->orderedIndex(), QList<int> { 0 });
    // A removal through the notification also records an undo step.
    EXPECT_EQ(undoManager.undoActionName(), "Remove 2 files");
}

TEST_F(FileDataSourceTest, AReplacementCancelsPendingWorkAndAnnouncesItself)
{
    int cancelled = 0;
    store->addPendingTaskCanceller([&] { ++cancelled; });
    // An empty canceller is accepted; the fill still runs the other one exactly once.
    store->addPendingTaskCanceller({});
    // Events left over from setup are delivered before recording starts, so they are not counted.
    TestEnvironment::drainEvents();
    NotificationRecorder recorder({ NotificationName::cancelPendingTransformationTasks,
        NotificationName::dataSourceUpdated, NotificationName::applyChanges });
    // The canceller runs synchronously inside the replacement; the notifications arrive only
    // through the event loop.
    fill({ "/a/1.txt" });
    EXPECT_EQ(cancelled, 1);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.received.size() == 3; }));
    EXPECT_EQ(recorder.names(), (QStringList { NotificationName::cancelPendingTransformationTasks,
                                    NotificationName::dataSourceUpdated, NotificationName::applyChanges }));
    // dataSourceUpdated carries no userInfo after a full replacement.
    EXPECT_FALSE(recorder.received[1].userInfo.has_value());
}

// Rows keep their relative order, and the destination is the row they go before, counted before
// the move.
TEST_F(FileDataSourceTest, MoveKeepsTheRelativeOrderAndReachesTheEnd)
{
    struct Case {
        QList<int> rows;
        int destination;
        QList<int> order;
    };
    const Case cases[] = {
        { { 0 }, 2, { 1, 0, 2, 3 } },
        { { 0, 2 }, 4, { 1, 3, 0, 2 } }, // to the end
        { { 3 }, 0, { 3, 0, 1, 2 } },
        { { 1, 2 }, 2, { 0, 1, 2, 3 } },
        { { 4 }, 0, { 0, 1, 2, 3 } }, // a row outside: nothing
        { { 0 }, 5, { 0, 1, 2, 3 } },
        { { 0 }, -1, { 0, 1, 2, 3 } },
    };
    for (const Case& c : cases) {
        // Each case refills the store, which resets the order to 0,1,2,3.
        fill({ "/a", "/b", "/c", "/d" });
        store->move(c.rows, c.destination);
        EXPECT_EQ(store->orderedIndex(), c.order) << "destination " << c.destination;
    }
}

TEST_F(FileDataSourceTest, ADisplayOrderOfTheWrongLengthIsRefused)
{
    fill({ "/a", "/b" });
    LogCapture log;
    // An order of three entries for two files is refused, logged, and the order stays as it was.
    store->updateOrderedIndex({ 1, 0, 2 });
    EXPECT_EQ(store->orderedIndex(), (QList<int> { 0, 1 }));
    EXPECT_TRUE(log.contains("🚩 RACE CONDITION: Update orderedIndex to 3 elements while the data source contains 2 elements"));
}

TEST_F(FileDataSourceTest, HasFilesToRenameComparesCanonicalFullPaths)
{
    // The second path holds "e" followed by a combining accent, the decomposed form of the same
    // character.
    fill({ "/a/b.txt", QString("/a/e\u0301.txt") });
    EXPECT_FALSE(store->hasFilesToRename());
    File file = store->getFile(1).value();
    // The precomposed é names the same file once both paths are normalized canonically, so there
    // is nothing to rename.
    file.transformed.transformedName = QString("\u00e9");
    store->mutate(file, FileComponentMutation::transformed);
    EXPECT_FALSE(store->hasFilesToRename());

    file = store->getFile(0).value();
    // Setting the extension it already has does not count as a rename.
    file.transformed.transformedExt = ".txt";
    store->mutate(file, FileComponentMutation::transformed);
    EXPECT_FALSE(store->hasFilesToRename());
    file.transformed.transformedName = "c";
    store->mutate(file, FileComponentMutation::transformed);
    // A new base name is a real rename.
    EXPECT_TRUE(store->hasFilesToRename());
    file.validation.insertError("Invalid");
    store->mutate(store->getFile(1).value().withDirtyFlag(true), FileComponentMutation::validation);
    // With an error on the only file to be renamed, hasFilesToRename turns false.
    store->mutate(file, FileComponentMutation::validation);
    EXPECT_FALSE(store->hasFilesToRename());
}

TEST_F(FileDataSourceTest, TheIteratorYieldsEveryRowThenNothing)
{
    fill({ "/a", "/b" });
    store->updateOrderedIndex({ 1, 0 });
    // The iterator follows display order, not storage order.
    auto iterator = store->makeAsyncIterator();
    EXPECT_EQ(iterator.next()->source.fileInfo->fullPath, "/b");
    EXPECT_EQ(iterator.next()->source.fileInfo->fullPath, "/a");
    // After the last row, next returns nothing.
    EXPECT_FALSE(iterator.next().has_value());
    // getFile returns nothing for a negative index or one past the end.
    EXPECT_FALSE(store->getFile(-1).has_value());
    EXPECT_FALSE(store->getFile(2).has_value());
}
