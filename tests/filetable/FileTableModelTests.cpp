// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileTableFixture.h"
#include "filetable/AttributedStringIcon.h"
#include "filetable/FileTableModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Collects the warnings the model tester reports instead of failing at once.
class WarningCapture {
public:
    // Installs handler as the process-wide Qt message handler and keeps the one it replaces.
    // s_current points the static handler at this instance, so only one capture can be active at a
    // time: a second one would overwrite s_current.
    WarningCapture() { s_current = this, m_previous = qInstallMessageHandler(handler); }
    // Restores the earlier handler before clearing s_current, so no message can reach a capture
    // that is being destroyed.
    ~WarningCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    // Every message at warning level or above that arrived while this capture was alive, in
    // arrival order.
    QStringList warnings;

private:
    // Keeps any message whose type compares at or above QtWarningMsg, so debug messages are
    // dropped. Captured messages are not passed on to the previous handler, so they do not appear
    // in the test output.
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (s_current && type >= QtWarningMsg)
            s_current->warnings << message;
    }
    // Static because a Qt message handler is a plain function pointer with no user data. It is
    // null when no capture is alive, and the handler then drops everything.
    static inline WarningCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// Reads the display text of one column for every row, top to bottom, so a whole column can be
// compared with a list. rawValue turns the enum into the model's column number. The list is empty
// when the model has no rows.
QStringList column(const FileTableModel& model, FileTableColumn column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, FileTableColumns::rawValue(column)).data().toString();
    return texts;
}

} // namespace

using FileTableModelTest = FileTableFixture;

TEST_F(FileTableModelTest, StaysAConsistentModelThroughResetsFilterTogglesAndRemovals)
{
    WarningCapture capture;
    FileTableModel model;
    // In Warning mode the tester reports broken model rules through qWarning. The capture above
    // collects them all, so they are checked together at the end instead of stopping the test at
    // the first one.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    // With no data source set yet, a reload still leaves an empty model, and hasFilesView stays
    // false until a source is attached.
    model.reloadData();
    EXPECT_FALSE(model.hasFilesView());
    EXPECT_EQ(model.rowCount(), 0);

    model.setFileDataSource(store);
    // Five files, two of them renamed. Under the default filter the dot file /a/.3 is left out, so
    // four rows remain, in store order.
    fill({ settled(makeFile("/a/1.txt")), renamed(makeFile("/a/2.txt"), "two"), settled(makeFile("/a/.3")),
        renamed(makeFile("/a/4.txt"), "four"), settled(makeFile("/a/5.txt")) });
    EXPECT_TRUE(model.reloadData());
    EXPECT_EQ(column(model, FileTableColumn::originalName), QStringList({ "1.txt", "2.txt", "4.txt", "5.txt" }));

    // With only to-be-changed files shown, the two renamed files remain. The new-name column keeps
    // the original extension, so "two" becomes "two.txt".
    model.filter.toggleToBeChanged();
    EXPECT_TRUE(model.reloadData());
    EXPECT_EQ(column(model, FileTableColumn::transformedName), QStringList({ "two.txt", "four.txt" }));
    // To-be-changed is switched back off and hidden files on, so all five files are shown, /a/.3
    // included.
    model.filter.toggleToBeChanged();
    model.filter.toggleHiddenFiles();
    model.reloadData();
    EXPECT_EQ(model.rowCount(), 5);

    // Storage indexes 0 and 2 are /a/1.txt and /a/.3. Hidden files are still shown, yet only three
    // rows remain, starting at 2.txt.
    store->removeFiles({ 0, 2 });
    EXPECT_TRUE(model.reloadData());
    EXPECT_EQ(column(model, FileTableColumn::originalName), QStringList({ "2.txt", "4.txt", "5.txt" }));

    // The same rows again: refreshed in place, given rows only.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Indexes 2 and 0, given in that order, give one dataChanged each, checked below as row 0 and
    // then row 2. The false return and the absent modelReset show that the row set was left alone.
    EXPECT_FALSE(model.reloadData(IndexSet { 2, 0 }));
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.at(1).at(0).toModelIndex().row(), 2);

    // Clearing the store empties the table, but the model keeps its data source, so hasFilesView
    // stays true with zero rows.
    store->replaceFilesNoUndo({}, FileAction::clear, false);
    model.reloadData();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.hasFilesView());
    // Joining the warnings into the failure message shows every broken model rule from all the
    // steps above at once.
    EXPECT_TRUE(capture.warnings.isEmpty()) << capture.warnings.join('\n').toStdString();
}

// The reload decides most rows from the hidden flag alone; under every filter
// setting it must show exactly the rows the filter picks file by file.
TEST_F(FileTableModelTest, TheRowsAreTheOnesTheFilterPicksUnderEverySetting)
{
    // Settled, renamed and error files, visible and dot names, and a visible and a hidden folder,
    // so each filter setting meets a mix of name, status and kind.
    const QList<File> files { settled(makeFile("/a/1.txt")), renamed(makeFile("/a/2.txt"), "two"),
        settled(makeFile("/a/.3")), renamed(makeFile("/a/.4"), ".four"), withError(makeFile("/a/.5")),
        settled(makeFile("/a/sub", true)), settled(makeFile("/a/.hidden", true)), withError(makeFile("/a/6.txt")) };
    FileTableModel model;
    model.setFileDataSource(store);
    fill(files);
    for (int setting = 0; setting < 8; ++setting) {
        // The three bits of setting, 0 to 7, cover every combination of the three filter flags.
        // For example, setting 5 is binary 101, which turns on the first and third flags and
        // leaves the second off.
        model.filter = FileTableFilter { bool(setting & 1), bool(setting & 2), bool(setting & 4) };
        model.reloadData();
        QStringList expected;
        // The expected rows come from filterFile applied to each file in storage order. The
        // reload's own way of choosing rows must match this per-file rule, order included.
        for (const File& file : files) {
            if (model.filter.filterFile(file))
                expected << file.source.fileInfo->fullPath;
        }
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.fileAt(row)->source.fileInfo->fullPath;
        EXPECT_EQ(shown, expected) << "filter setting " << setting;
    }
}

TEST_F(FileTableModelTest, CellTextsShowNamesAsOnDiskAndFoldersByTheirOwnName)
{
    // A folder whose transformed path moves it from /a to /b, with colons in both names.
    File folder = settled(makeFile("/a/Pho:tos", true));
    folder.transformed.transformedPath = QStringLiteral("/b/Pic:tures");
    File counted = renamed(makeFile("/a/x.txt"), "new");
    // The suffix " 2" goes before the extension of a file ("new 2.txt") and after the whole name
    // of a folder ("Pic:tures 2"), as the cases below expect.
    counted.transformed.uniqueSuffix = QStringLiteral(" 2");
    File countedFolder = folder;
    countedFolder.transformed.uniqueSuffix = QStringLiteral(" 2");
    struct Case {
        File file;
        QStringList texts; // original path, original name, new path, new name
    };
    const Case cases[] = {
        // A colon is an ordinary character of a Linux name, shown as it is.
        { settled(makeFile("/a/b:c/x:y.txt")), { "/a/b:c", "x:y.txt", "/a/b:c", "x:y.txt" } },
        { settled(makeFile("/a/README")), { "/a", "README", "/a", "README" } },
        { folder, { "/a", "Pho:tos", "/b", "Pic:tures" } },
        { counted, { "/a", "x.txt", "/a", "new 2.txt" } },
        { countedFolder, { "/a", "Pho:tos", "/b", "Pic:tures 2" } },
    };
    for (const Case& c : cases) {
        QStringList texts;
        // cellText is static, so no model is needed. The texts come in the column order of
        // FileTableColumns::all, which is the order each case's texts field follows.
        for (FileTableColumn col : FileTableColumns::all)
            texts << FileTableModel::cellText(c.file, col);
        EXPECT_EQ(texts, c.texts) << c.file.source.fileInfo->fullPath.toStdString();
    }
}

TEST_F(FileTableModelTest, TintIconAndToolTipFollowTheFileStatus)
{
    using Tint = FileTableTextTint;
    using namespace AttributedStringIcon;
    // Each case gives the tint for both original columns and for both new columns, the icon on the
    // original name, the status icon on the new name, and the tooltip on both new columns.
    struct Case {
        const char* what;
        File file;
        bool selectRuleLeavesItOut;
        Tint originalTint;
        Tint transformedTint;
        const QIcon* originalIcon;
        const QIcon* statusIcon;
        QString toolTip; // empty: none
    };
    File unselected = renamed(makeFile("/a/x.txt"), "y");
    unselected.transformed.isSelected = false;
    File folderRenamed = settled(makeFile("/a/Photos", true));
    folderRenamed.transformed.transformedPath = QStringLiteral("/a/Pictures");
    // An unchanged file dims its new columns. A dot file, and a file a Select rule leaves out, dim
    // the original columns and show the unchanged icon there. An error outranks a warning in tint,
    // icon and tooltip. Errors added as "B" and then "A" show as "A" above "B". A folder with an
    // error takes the unchanged-folder icon, while one with a warning keeps the folder icon.
    const Case cases[] = {
        { "unchanged file", settled(makeFile("/a/x.txt")), false, Tint::normal, Tint::dimmed, &file(), &fileUnchanged(), "" },
        { "renamed file", renamed(makeFile("/a/x.txt"), "y"), false, Tint::normal, Tint::normal, &file(), &fileOK(), "" },
        { "renamed file with a warning", withWarning(renamed(makeFile("/a/x.txt"), "y"), "Long"), false, Tint::normal,
            Tint::warning, &file(), &fileWarning(), "Long" },
        { "file with an error and a warning", withWarning(withError(renamed(makeFile("/a/x.txt"), "y"), "Bad"), "Long"),
            false, Tint::normal, Tint::error, &file(), &fileError(), "Bad" },
        { "file with two errors", withError(withError(renamed(makeFile("/a/x.txt"), "y"), "B"), "A"), false,
            Tint::normal, Tint::error, &file(), &fileError(), "A\nB" },
        { "renamed hidden file", renamed(makeFile("/a/.x"), ".y"), false, Tint::dimmed, Tint::normal, &fileUnchanged(),
            &fileOK(), "" },
        { "renamed file a Select rule leaves out", unselected, true, Tint::dimmed, Tint::dimmed, &fileUnchanged(),
            &fileOK(), "" },
        { "unchanged folder", settled(makeFile("/a/Photos", true)), false, Tint::normal, Tint::dimmed, &folder(),
            &folderUnchanged(), "" },
        { "renamed folder", folderRenamed, false, Tint::normal, Tint::normal, &folder(), &AttributedStringIcon::folder(),
            "" },
        { "renamed folder with an error", withError(folderRenamed, "Bad"), false, Tint::normal, Tint::error, &folder(),
            &folderUnchanged(), "Bad" },
        { "renamed folder with a warning", withWarning(folderRenamed, "Long"), false, Tint::normal, Tint::warning,
            &folder(), &AttributedStringIcon::folder(), "Long" },
    };
    for (const Case& c : cases) {
        // Only this case's file is loaded, and a fresh model is built for it; the row-count check
        // below confirms the single row.
        fill({ c.file });
        FileTableModel model;
        model.setFileDataSource(store);
        // The callback reports whether a Select rule is in force. Returning true lets the file's
        // isSelected flag count, which is how the unselected case gets dimmed.
        model.setSelectRuleInForce([&] { return c.selectRuleLeavesItOut; });
        model.reloadData();
        ASSERT_EQ(model.rowCount(), 1) << c.what;
        auto cell = [&](FileTableColumn col, int role) { return model.index(0, FileTableColumns::rawValue(col)).data(role); };
        EXPECT_EQ(cell(FileTableColumn::originalPath, FileTableModel::TintRole).toInt(), int(c.originalTint)) << c.what;
        EXPECT_EQ(cell(FileTableColumn::originalName, FileTableModel::TintRole).toInt(), int(c.originalTint)) << c.what;
        EXPECT_EQ(cell(FileTableColumn::transformedPath, FileTableModel::TintRole).toInt(), int(c.transformedTint))
            << c.what;
        EXPECT_EQ(cell(FileTableColumn::transformedName, FileTableModel::TintRole).toInt(), int(c.transformedTint))
            << c.what;
        // Icons are compared by cacheKey, so the cell must return a copy of the very icon the
        // AttributedStringIcon accessor gives, not just one that looks the same.
        EXPECT_EQ(cell(FileTableColumn::originalName, Qt::DecorationRole).value<QIcon>().cacheKey(),
            c.originalIcon->cacheKey())
            << c.what;
        EXPECT_EQ(cell(FileTableColumn::transformedName, Qt::DecorationRole).value<QIcon>().cacheKey(),
            c.statusIcon->cacheKey())
            << c.what;
        // An empty expected tooltip matches the empty string that toString gives for an absent
        // value.
        for (FileTableColumn col : { FileTableColumn::transformedPath, FileTableColumn::transformedName })
            EXPECT_EQ(cell(col, Qt::ToolTipRole).toString(), c.toolTip) << c.what;
        // The original name carries no tooltip value at all, not even an empty one.
        EXPECT_FALSE(cell(FileTableColumn::originalName, Qt::ToolTipRole).isValid()) << c.what;
    }
}

TEST_F(FileTableModelTest, WithoutASelectRuleEveryRowCountsAsSelected)
{
    File unselected = renamed(makeFile("/a/x.txt"), "y");
    unselected.transformed.isSelected = false;
    // With no select-rule callback, and with one that returns false, the file's isSelected=false
    // is ignored. Only when the callback returns true does the flag decide the result.
    FileTableModel model;
    EXPECT_TRUE(model.getIsSelectedState(unselected));
    model.setSelectRuleInForce([] { return false; });
    EXPECT_TRUE(model.getIsSelectedState(unselected));
    model.setSelectRuleInForce([] { return true; });
    EXPECT_FALSE(model.getIsSelectedState(unselected));
}

TEST_F(FileTableModelTest, OnlyTheNewNameOfAnUnfinishedFileIsBusy)
{
    File late = renamed(makeFile("/a/late.txt"), "l");
    // The renamed file still waits for a late update.
    late.transformed.lateUpdateRequired = true;
    File dirty = makeFile("/a/dirty.txt"); // the preview has not run yet
    fill({ late, dirty, settled(makeFile("/a/done.txt")) });
    FileTableModel model;
    model.setFileDataSource(store);
    model.reloadData();
    // Busy applies to the late file (row 0) and to the file the preview never reached (row 1), but
    // not to the settled file. Row 0's first column is not busy, yet it still reports
    // LateUpdateRole.
    const int name = FileTableColumns::rawValue(FileTableColumn::transformedName);
    EXPECT_TRUE(model.index(0, name).data(FileTableModel::BusyRole).toBool());
    EXPECT_TRUE(model.index(1, name).data(FileTableModel::BusyRole).toBool());
    EXPECT_FALSE(model.index(2, name).data(FileTableModel::BusyRole).toBool());
    EXPECT_FALSE(model.index(0, 0).data(FileTableModel::BusyRole).toBool());
    EXPECT_TRUE(model.index(0, 0).data(FileTableModel::LateUpdateRole).toBool());
}

TEST_F(FileTableModelTest, RowsCarryTheirStorageIndexAndGeneration)
{
    fill(makeFiles({ "/a/1", "/a/2", "/a/3" }));
    store->move({ 2 }, 0);
    FileTableModel model;
    model.setFileDataSource(store);
    model.reloadData();
    // The row holds the file's storage index and the store's current generation. StorageIndexRole
    // gives the same index as a 64-bit integer.
    const auto first = model.fileAt(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->index, 2);
    EXPECT_EQ(first->fileGenerationId, store->fileGenerationId());
    EXPECT_EQ(model.index(0, 0).data(FileTableModel::StorageIndexRole).toLongLong(), 2);
    // A row past the end, or a negative row, yields an empty result instead of a file.
    EXPECT_FALSE(model.fileAt(3));
    EXPECT_FALSE(model.fileAt(-1));
}

