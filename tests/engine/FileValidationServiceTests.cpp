// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineTestSupport.h"
#include "NotificationRecorder.h"
#include "core/AppNotification+Typed.h"
#include "core/DependencyInjectionRegistry.h"
#include "engine/FileValidationService.h"
#include "engine/FileValidationUtil.h"
#include "files/FileDataSource.h"
#include "platform/Task.h"

// Fixture for the service tests: validateFromWorker calls validateFiles off the main thread and
// keeps the main event loop running, so store write-backs and notifications land before the
// assertions read them.
class FileValidationServiceTest : public EngineTest {
protected:
    // Runs the service from a worker, as the transformations do, and waits on the main thread.
    void validateFromWorker(const QList<File>& files, std::stop_token stop = {})
    {
        // The task owns what it uses: a wait that gives up leaves it nothing dangling.
        const auto done = std::make_shared<std::atomic<bool>>(false);
        // The lambda's own stop_token is ignored. Cancelling is driven only by the captured
        // `stop`, which defaults to a token that never stops.
        TaskHandle task = TaskHandle::detached([files, stop, done](std::stop_token) {
            FileValidationService::validateFiles(files, stop);
            *done = true;
        });
        // The wait gives up after sixty seconds. On timeout the ASSERT fails the test and returns
        // from this helper, while the detached task may still be running.
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return done->load(); }, std::chrono::seconds(60)));
        // Once the flag is seen, drainEvents delivers what the worker posted just before
        // finishing, such as the validationResult and hideProgressIndicator notifications the
        // tests count.
        TestEnvironment::drainEvents();
    }
};

TEST_F(FileValidationServiceTest, ChunksJoinInListOrderSoTheFirstFileKeepsTheName)
{
    QList<File> files;
    // The list holds 4097 files, and only those at index 0 and index 4096 share a target. The
    // first in list order must keep the name and the last must take " 2", however the concurrent
    // run divides the work.
    for (int i = 0; i < 4097; ++i) {
        File file(QUrl::fromLocalFile(path(QStringLiteral("f%1.txt").arg(i))), false);
        file.transformed.setTransformedFullPath(path(QStringLiteral("n%1.txt").arg(i)));
        files << file;
    }
    files[0].transformed.setTransformedFullPath(path(QStringLiteral("same.txt")));
    files[4096].transformed.setTransformedFullPath(path(QStringLiteral("same.txt")));

    // The run is repeated three times because the order in which concurrent work finishes may vary
    // between runs, and every run must give the same answer.
    for (int run = 0; run < 3; ++run) {
        std::optional<QList<File>> validated = FileValidationService::validateFilesConcurrent(files);
        ASSERT_TRUE(validated);
        ASSERT_EQ(validated->size(), files.size());
        // This checks that results come back in input order: position 4096 still holds the same
        // source.
        EXPECT_EQ(validated->at(4096).source.id, files[4096].source.id);
        EXPECT_EQ(validated->at(0).transformed.uniqueSuffix, QString()) << "run " << run;
        EXPECT_EQ(validated->at(4096).transformed.uniqueSuffix, QStringLiteral(" 2")) << "run " << run;
    }
}

// Each file's own rules are applied before the list-wide check counts on who
// moves: a file its own rules keep in place keeps its place taken.
TEST_F(FileValidationServiceTest, AFileItsOwnRulesKeepInPlaceHoldsItsPlaceAgainstTheOthers)
{
    File kept(QUrl::fromLocalFile(touch(QStringLiteral("a.txt"))), false);
    // The tab breaks this file's own name rule, so it gets an error and stays at a.txt, keeping
    // that place taken.
    kept.transformed.transformedName = QStringLiteral("bad\tname");
    File mover(QUrl::fromLocalFile(touch(QStringLiteral("b.txt"))), false);
    // The second file wants a.txt, which the first file still holds.
    mover.transformed.setTransformedFullPath(path(QStringLiteral("a.txt")));

    std::optional<QList<File>> validated = FileValidationService::validateFilesConcurrent({ kept, mover });
    ASSERT_TRUE(validated);
    EXPECT_FALSE(validated->at(0).validation.hasNoErrors());
    const File& second = validated->at(1);
    // Both a counter and an error are accepted. Either one means b.txt does not overwrite the file
    // that stays.
    EXPECT_TRUE(!second.transformed.uniqueSuffix.isEmpty() || !second.validation.hasNoErrors())
        << "b.txt would replace a.txt, which stays";
}

TEST_F(FileValidationServiceTest, ACancelledRunGivesNothing)
{
    std::stop_source source;
    // Stop is requested before the call, so the run returns no list and logs that pending chunks
    // are cancelled.
    source.request_stop();
    LogCapture log;
    QList<File> files { File(QUrl::fromLocalFile(touch(QStringLiteral("a.txt"))), false) };
    EXPECT_FALSE(FileValidationService::validateFilesConcurrent(files, source.get_token()));
    EXPECT_TRUE(log.contains(QStringLiteral("Cancelling all pending validation chunks.")));
    // An empty list with no stop request still returns a value, an empty list, rather than
    // nullopt.
    EXPECT_TRUE(FileValidationService::validateFilesConcurrent({}).value().isEmpty());
}

TEST_F(FileValidationServiceTest, VerdictsAreWrittenBackAndReported)
{
    auto store = std::make_shared<FileDataSource>();
    // Registering the store lets the service find it and write the verdicts back into it.
    DependencyInjectionRegistry::shared().registerInstance(store);
    store->replaceFilesNoUndo({ File(QUrl::fromLocalFile(touch(QStringLiteral("a.txt"))), false),
                                  File(QUrl::fromLocalFile(touch(QStringLiteral("b.txt"))), false) },
        FileAction::replace, false);
    TestEnvironment::drainEvents();
    QList<File> files = store->getAllFiles();
    // An empty name gives Message::empty. The other file renamed to "c" counts as a rename, giving
    // 1 error, 1 rename and 2 in total.
    files[0].transformed.transformedName = QString();
    files[1].transformed.transformedName = QStringLiteral("c");

    NotificationRecorder recorder({ NotificationName::validationResult, NotificationName::dataSourceUpdated,
        NotificationName::showProgressIndicator, NotificationName::hideProgressIndicator });
    LogCapture log;
    validateFromWorker(files);

    const QList<File> stored = store->getAllFiles();
    EXPECT_EQ(stored[0].validation.errors, QSet<QString> { FileValidationUtil::Message::empty });
    EXPECT_TRUE(stored[1].validation.errors.isEmpty());
    EXPECT_EQ(stored[1].transformed.transformedName.value(), QStringLiteral("c"));
    EXPECT_TRUE(log.contains(QStringLiteral("🔷 Validating 2 files.")));
    ASSERT_EQ(recorder.count(NotificationName::validationResult), 1);
    for (const Notification& n : recorder.received) {
        if (n.name != NotificationName::validationResult)
            continue;
        const FileValidationResultRef result = AppNotification::ValidationResult::get(n);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->errorCount, 1);
        EXPECT_EQ(result->renameCount, 1);
        EXPECT_EQ(result->totalCount, 2);
    }
    EXPECT_GE(recorder.count(NotificationName::dataSourceUpdated), 1);
    // The progress indicator is shown once and hidden once for the single run.
    EXPECT_EQ(recorder.count(NotificationName::showProgressIndicator), 1);
    EXPECT_EQ(recorder.count(NotificationName::hideProgressIndicator), 1);
    // After the run finishes, the service reports itself ready again.
    EXPECT_TRUE(FileValidationService::isReady());
}

TEST_F(FileValidationServiceTest, AResultForAReplacedListIsNeverReported)
{
    auto store = std::make_shared<FileDataSource>();
    DependencyInjectionRegistry::shared().registerInstance(store);
    store->replaceFilesNoUndo({ File(QUrl::fromLocalFile(touch(QStringLiteral("a.txt"))), false) }, FileAction::replace, false);
    const QList<File> old = store->getAllFiles();
    // Replacing the store's contents makes `old` a list the store no longer holds.
    store->replaceFilesNoUndo({ File(QUrl::fromLocalFile(touch(QStringLiteral("b.txt"))), false) }, FileAction::replace, false);
    TestEnvironment::drainEvents();

    NotificationRecorder recorder({ NotificationName::validationResult, NotificationName::hideProgressIndicator });
    LogCapture log;
    validateFromWorker(old);
    // Validating the stale list is aborted: it reports no result but still hides the progress
    // indicator.
    EXPECT_TRUE(log.contains(QStringLiteral("🔷 Validating files aborted.")));
    EXPECT_EQ(recorder.count(NotificationName::validationResult), 0);
    EXPECT_EQ(recorder.count(NotificationName::hideProgressIndicator), 1);
}

// Cancelling with no run going still tells the rule bar the counts of what
// the store holds, counted on a worker.
TEST_F(FileValidationServiceTest, CancelReportsTheCountsOfTheStore)
{
    auto store = std::make_shared<FileDataSource>();
    DependencyInjectionRegistry::shared().registerInstance(store);
    store->replaceFilesNoUndo({ File(QUrl::fromLocalFile(touch(QStringLiteral("a.txt"))), false),
                                  File(QUrl::fromLocalFile(touch(QStringLiteral("b.txt"))), false) },
        FileAction::replace, false);
    QList<File> files = store->getAllFiles();
    files[0].transformed.transformedName = QString();
    files[1].transformed.transformedName = QStringLiteral("c");
    // This first run writes verdicts into the store: one error for the empty name and one rename
    // for "c". The cancel below counts those.
    validateFromWorker(files);

    NotificationRecorder recorder({ NotificationName::validationResult });
    FileValidationService::cancel();
    // The counts are made on a worker and delivered through the event loop, so the test spins
    // until the one result arrives.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.count(NotificationName::validationResult) == 1; }));
    const FileValidationResultRef result = AppNotification::ValidationResult::get(recorder.received.front());
    EXPECT_EQ(result->errorCount, 1);
    EXPECT_EQ(result->renameCount, 1);
    EXPECT_EQ(result->totalCount, 2);
}
