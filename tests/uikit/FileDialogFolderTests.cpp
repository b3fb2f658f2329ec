// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "core/Preference.h"
#include "platform/DefaultsStore.h"
#include "uikit/FileDialogFolder.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Checks which folder a file dialog opens in and what it remembers. Each test gets a temporary
// folder holding a DefaultsStore file, installed as the preferences store, plus the folders work
// and last. TearDown removes the store from Preference before the fixture frees it. startFolder is
// expected to prefer the context folder, then the remembered one, then home, skipping any folder
// that is gone, is not a folder, or is relative. attach sets a dialog's start folder and records
// the folder under the dialog's own key only when the dialog is accepted.
class FileDialogFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<DefaultsStore>(dir.filePath("defaults.json"));
        Preference::setStore(store.get());
        ASSERT_TRUE(QDir().mkpath(dir.filePath("work")) && QDir().mkpath(dir.filePath("last")));
    }
    void TearDown() override { Preference::setStore(nullptr); }

    QTemporaryDir dir;
    std::unique_ptr<DefaultsStore> store;
};

TEST_F(FileDialogFolderTest, TheFolderWorkedOnElseTheLastOneElseHome)
{
    const QString work = dir.filePath("work");
    const QString last = dir.filePath("last");
    const QString gone = dir.filePath("gone");
    // A file of the test's own: the settings file is there only once written.
    const QString file = dir.filePath("file.txt");
    {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* what;
        QString context;
        QString remembered;
        QString start;
    };
    const QList<Case> cases {
        { "the folder worked on", work, last, work },
        { "the last one", {}, last, last },
        { "the last one, the other gone", gone, last, last },
        { "home, nothing known", {}, {}, QDir::homePath() },
        { "home, both gone", gone, gone, QDir::homePath() },
        { "home, not a folder", file, "relative/last", QDir::homePath() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rewrites the remembered value, so no case depends on the one before it.
        store->setValue(FileDialogFolder::settingsKey("openFolder"), c.remembered);
        EXPECT_EQ(FileDialogFolder::startFolder("openFolder", c.context), c.start);
    }
    // Home is expected to lie under the test environment's home, so the home cases do not rely on
    // the machine's own home folder.
    ASSERT_TRUE(QDir::homePath().startsWith(TestEnvironment::homePath()));
}

// Each dialog remembers where it was accepted, and only then.
TEST_F(FileDialogFolderTest, EachDialogRemembersTheFolderItWasAcceptedIn)
{
    const QString last = dir.filePath("last");
    {
        QFileDialog dialog;
        FileDialogFolder::attach(&dialog, "exportCsv", {});
        EXPECT_EQ(QDir(dialog.directory()).absolutePath(), QDir::homePath());
        dialog.setDirectory(last);
        // The cast reaches QDialog's public done(); since it is virtual, the call still runs the
        // file dialog's own handling.
        static_cast<QDialog&>(dialog).done(QDialog::Rejected);
    }
    EXPECT_EQ(FileDialogFolder::startFolder("exportCsv", {}), QDir::homePath());
    {
        QFileDialog dialog;
        FileDialogFolder::attach(&dialog, "exportCsv", {});
        dialog.setDirectory(last);
        static_cast<QDialog&>(dialog).done(QDialog::Accepted);
    }
    EXPECT_EQ(FileDialogFolder::startFolder("exportCsv", {}), last);
    // A dialog with another key keeps its own start folder.
    EXPECT_EQ(FileDialogFolder::startFolder("openRecipe", {}), QDir::homePath());
    // Kept in the settings, for the next run.
    store->flush();
    // A second store reading the same file sees the value once flush has written it.
    EXPECT_EQ(DefaultsStore(store->filePath()).value(FileDialogFolder::settingsKey("exportCsv")).toString(), last);
}
