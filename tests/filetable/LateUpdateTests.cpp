// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileTableFixture.h"
#include "platform/NotificationCenter.h"
#include "filetable/FileTableModel.h"
#include "filetable/TableViewController.h"

#include <gtest/gtest.h>

namespace {

// One call to the late-update hook: the file's full path, the priority asked for, and whether the
// file was dirty when asked.
struct Request {
    QString path;
    LateUpdateRequester::Priority priority;
    bool dirty;
};

// A settled file flagged as needing a late update.
File late(const QString& path)
{
    File file = settled(makeFile(path));
    file.transformed.lateUpdateRequired = true;
    return file;
}

// Names are zero-padded to four digits, so i = 7 gives /late/0007.txt and the first file is
// /late/0000.txt.
QList<File> lateFiles(int count)
{
    QList<File> files;
    for (int i = 0; i < count; ++i)
        files << late(QStringLiteral("/late/%1.txt").arg(i, 4, 10, QLatin1Char('0')));
    return files;
}

} // namespace

class LateUpdateTest : public FileTableFixture {
protected:
    void SetUp() override
    {
        FileTableFixture::SetUp();
        // A fresh controller for each test, so no queued or remembered requests carry over.
        controller = std::make_unique<TableViewController>();
    }
    void TearDown() override
    {
        controller.reset();
        FileTableFixture::TearDown();
    }
    void installHook()
    {
        // Records each request instead of running an update, so tests can count requests and check
        // their priority and dirty flag.
        controller->setLateUpdateHook([this](const File& file, LateUpdateRequester::Priority priority) {
            requests.push_back({ file.source.fileInfo->fullPath, priority, file.transformed.isDirty });
        });
    }
    // The fixed 800 by 300 size keeps the visible row count small. drainEvents lets the show and
    // the store's notifications finish first.
    void show(const QList<File>& files)
    {
        fill(files);
        controller->view()->resize(800, 300);
        controller->view()->show();
        TestEnvironment::drainEvents();
    }
    // grab() renders the viewport, which paints the visible rows and so asks for the late files
    // among them.
    void paint() { controller->fileTableView()->viewport()->grab(); }
    // Posts dataSourceUpdated so the table reloads from the store.
    void announce() { NotificationCenter::defaultCenter().post({ NotificationName::dataSourceUpdated, {}, std::nullopt }); }
    // Counts from the row at the top of the viewport to the row at its last pixel line, both
    // included; rows 0 to 11 give 12.
    int visibleRows() const
    {
        FileTableView* table = controller->fileTableView();
        return table->rowAt(table->viewport()->height() - 1) - table->rowAt(0) + 1;
    }

    std::unique_ptr<TableViewController> controller;
    std::vector<Request> requests;
};

TEST_F(LateUpdateTest, APaintedLateFileIsRequestedOncePerGenerationAtTheFront)
{
    show(lateFiles(1000)); // the store's applyChanges arrives before the hook
    installHook();
    paint();
    paint();
    paint();
    const int visible = visibleRows();
    ASSERT_GT(visible, 3);
    ASSERT_LT(visible, 100);
    // Three paints of the same rows give exactly one request per visible row, each at high
    // priority, starting with the top row.
    EXPECT_EQ(int(requests.size()), visible);
    for (const Request& r : requests)
        EXPECT_EQ(r.priority, LateUpdateRequester::Priority::high);
    EXPECT_EQ(requests.front().path, QStringLiteral("/late/0000.txt"));

    // A reload of the same list asks for nothing new.
    announce();
    paint();
    EXPECT_EQ(int(requests.size()), visible);

    // A new generation of the list asks again, once: the store's applyChanges
    // queues the visible rows and painting them adds nothing.
    requests.clear();
    fill(store->getAllFiles());
    TestEnvironment::drainEvents();
    paint();
    EXPECT_EQ(int(requests.size()), visible);
    QSet<QString> paths;
    for (const Request& r : requests)
        paths << r.path;
    // As many distinct paths as visible rows means no row was requested twice in the new
    // generation.
    EXPECT_EQ(int(paths.size()), visible);
}

TEST_F(LateUpdateTest, AFileMarkedLateAgainAfterItsUpdateLandedIsRequestedAgain)
{
    installHook();
    show({ late("/late/a.txt"), late("/late/b.txt") });
    paint();
    ASSERT_EQ(requests.size(), 2u);

    QList<File> files = store->getAllFiles();
    files[0].transformed.lateUpdateRequired = false;
    // Clearing the flag on the first file, then setting it again in a later update, makes exactly
    // one more request, for that file.
    ASSERT_TRUE(store->updateFiles(files, FileComponentMutation::transformed, QStringLiteral("Brackenfold/Test.cpp")));
    announce();
    paint();
    files = store->getAllFiles();
    files[0].transformed.lateUpdateRequired = true;
    ASSERT_TRUE(store->updateFiles(files, FileComponentMutation::transformed, QStringLiteral("Brackenfold/Test.cpp")));
    announce();
    paint();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests.back().path, QStringLiteral("/late/a.txt"));
}

TEST_F(LateUpdateTest, ApplyChangesQueuesTheVisibleLateFilesAtTheBackMarkedDirty)
{
    show(lateFiles(500)); // painted without a hook: nothing queued, nothing remembered
    installHook();
    EXPECT_EQ(controller->lateUpdates().pendingCount(), 0);
    // applyChanges asks for every visible late file at normal priority, each marked dirty;
    // painting afterwards adds no requests.
    NotificationCenter::defaultCenter().post({ NotificationName::applyChanges, {}, std::nullopt });
    const int visible = visibleRows();
    ASSERT_EQ(int(requests.size()), visible);
    for (const Request& r : requests) {
        EXPECT_EQ(r.priority, LateUpdateRequester::Priority::normal);
        EXPECT_TRUE(r.dirty);
    }
    paint();
    EXPECT_EQ(int(requests.size()), visible);
}

TEST_F(LateUpdateTest, WithoutAHookNothingIsQueued)
{
    show(lateFiles(5));
    paint();
    NotificationCenter::defaultCenter().post({ NotificationName::applyChanges, {}, std::nullopt });
    EXPECT_EQ(controller->lateUpdates().pendingCount(), 0);
    // Even with nothing queued, the table still shows its spinner for the late files.
    EXPECT_TRUE(controller->fileTableView()->isSpinning());
}
