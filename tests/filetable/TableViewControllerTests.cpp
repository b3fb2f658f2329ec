// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileTableFixture.h"
#include "platform/NotificationCenter.h"
#include "NotificationRecorder.h"
#include "core/AppNotification+Typed.h"
#include "filetable/FileTableModel.h"
#include "filetable/TableViewController.h"
#include "uikit/AppTextStyle.h"

#include <QAccessible>
#include <QAction>
#include <QFontMetricsF>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Numbers are padded to five digits, so file 42 is /data/file00042.txt and names such as
// file05000.txt can be written out in expectations.
QList<File> numberedFiles(int count)
{
    QList<File> files;
    files.reserve(count);
    for (int i = 0; i < count; ++i)
        files << settled(makeFile(QStringLiteral("/data/file%1.txt").arg(i, 5, 10, QLatin1Char('0'))));
    return files;
}

// The rows are sorted ascending so that comparisons do not depend on the order the selection model
// reports them in.
QList<int> selectedRows(const TableViewController& controller)
{
    QList<int> rows;
    for (const QModelIndex& index : controller.fileTableView()->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A checkable action tagged with a selector string under MENU_SELECTOR_PROPERTY; validateMenuItem
// reads it to decide enabling and check state, and the parent owns the action.
QAction* menuItem(QObject* parent, const char* selector)
{
    auto* item = new QAction(parent);
    item->setCheckable(true);
    item->setProperty(TableViewController::MENU_SELECTOR_PROPERTY, QString::fromLatin1(selector));
    return item;
}

} // namespace

// Same life cycle as the drag fixture: a fresh controller in SetUp, destroyed before the fixture's
// own teardown.
class TableViewControllerTest : public FileTableFixture {
protected:
    void SetUp() override
    {
        FileTableFixture::SetUp();
        controller = std::make_unique<TableViewController>();
    }
    void TearDown() override
    {
        controller.reset();
        FileTableFixture::TearDown();
    }
    // Loads the view at a known size and shows the files.
    FileTableView* show(const QList<File>& files, QSize size = QSize(1000, 400))
    {
        fill(files);
        QWidget* view = controller->view();
        view->resize(size);
        view->show();
        TestEnvironment::drainEvents();
        return controller->fileTableView();
    }
    // Clears the selection first, then selects each given row whole through its column 0 index, so
    // only the listed rows end up selected.
    void select(QList<int> rows)
    {
        auto* selection = controller->fileTableView()->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(controller->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    std::unique_ptr<TableViewController> controller;
};

TEST_F(TableViewControllerTest, LoadsTheStoreAndStartsWithThePathColumnsCollapsed)
{
    FileTableView* table = show(numberedFiles(3));
    EXPECT_EQ(controller->fileDataSource(), store);
    EXPECT_EQ(controller->numberOfRows(), 3);
    auto* header = controller->fileTableHeaderView();
    // Both path columns start collapsed, leaving the original and transformed name columns to
    // share the width.
    EXPECT_TRUE(header->isCollapsed(FileTableColumn::originalPath));
    EXPECT_TRUE(header->isCollapsed(FileTableColumn::transformedPath));
    EXPECT_EQ(header->minimumColumnWidth(1), 200);
    EXPECT_EQ(table->focusPolicy(), Qt::StrongFocus);
    // The name columns share the table's width, also after it changes.
    for (int width : { 1000, 1600, 700 }) {
        controller->view()->resize(width, 400);
        TestEnvironment::drainEvents();
        // Each name column gets about half of the viewport width, within 2 pixels, after the view
        // grows to 1600 and also after it shrinks to 700.
        const int available = table->viewport()->width();
        EXPECT_NEAR(header->sectionSize(1), available / 2, 2) << width;
        EXPECT_NEAR(header->sectionSize(3), available / 2, 2) << width;
    }
}

TEST_F(TableViewControllerTest, DoubleClickOnAColumnDividerFitsTheColumnToItsLongestText)
{
    FileTableView* table = show(numberedFiles(2));
    store->longestOriginalName = QString(60, QLatin1Char('n'));
    controller->recalculateFittingColumnWidths();
    auto* header = controller->fileTableHeaderView();
    const int divider = header->sectionViewportPosition(1) + header->sectionSize(1);
    // Double-clicks one pixel left of the right edge of column 1, on its divider; the
    // recalculation just before reads the 60-letter longest name, giving a width above 500.
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(divider - 1, header->height() / 2));
    EXPECT_EQ(header->sectionSize(1), table->sizeHintForColumn(1));
    EXPECT_GT(header->sectionSize(1), 500);
    // Fitting a column leaves the collapsed path column collapsed.
    EXPECT_TRUE(header->isCollapsed(FileTableColumn::originalPath));
}

TEST_F(TableViewControllerTest, AnEmptyTableTakesNoFocus)
{
    // With no rows the table neither accepts first responder nor takes focus, the reverse of the
    // StrongFocus a filled table has.
    FileTableView* table = show({});
    EXPECT_FALSE(table->acceptsFirstResponder());
    EXPECT_EQ(table->focusPolicy(), Qt::NoFocus);
}

// An empty table says how files get in; one whose files the filters all hide
// says so instead.
TEST_F(TableViewControllerTest, AnEmptyTableSaysWhetherNothingIsListedOrNothingMatches)
{
    // The hint is both the placeholder and the accessible description of an empty table.
    FileTableView* table = show({});
    EXPECT_EQ(table->placeholderText(), FileTableView::EMPTY_HINT);
    EXPECT_EQ(table->accessibleDescription(), FileTableView::EMPTY_HINT) << "a screen reader reads it too";

    // One renamed and one unchanged file: with rows present there is no hint, and hiding unchanged
    // files still leaves the renamed row.
    fill({ makeFile("/a/same.txt"), renamed(makeFile("/a/old.txt"), "new") });
    controller->reloadData();
    EXPECT_EQ(table->placeholderText(), QString());
    EXPECT_EQ(table->accessibleDescription(), QString());
    controller->hideNotRenamedFilesMenuHandler(nullptr);
    TestEnvironment::drainEvents();
    EXPECT_EQ(controller->numberOfRows(), 1);
    EXPECT_EQ(table->placeholderText(), QString());

    // The not-renamed filter is still on, so the only, unchanged file is hidden: zero rows gives
    // the no-match hint, and turning the filter off again removes it.
    fill({ makeFile("/a/same.txt") });
    controller->reloadData();
    EXPECT_EQ(controller->numberOfRows(), 0);
    EXPECT_EQ(table->placeholderText(), FileTableView::NO_MATCH_HINT);
    EXPECT_EQ(table->accessibleDescription(), FileTableView::NO_MATCH_HINT);
    controller->hideNotRenamedFilesMenuHandler(nullptr);
    TestEnvironment::drainEvents();
    EXPECT_EQ(table->placeholderText(), QString());
}

// A screen reader hears, on whichever cell of a row it lands, the row's
// status and its reasons: what a sighted user takes from the status icon, its
// tool tip and the dimmed new name.
TEST_F(TableViewControllerTest, EveryCellOfARowTellsAScreenReaderItsStatusAndReasons)
{
    // A renamed file flagged lateUpdateRequired is described as "Pending Validation" rather than
    // "Will be renamed".
    File pending = renamed(makeFile("/a/pending.txt"), "later");
    pending.transformed.lateUpdateRequired = true;
    // Folders count as renamed when their transformed path differs from their source path; "taken"
    // also gets an error below.
    File folder = settled(makeFile("/a/Photos", true));
    folder.transformed.transformedPath = QStringLiteral("/a/Pictures");
    File taken = settled(makeFile("/a/Films", true));
    taken.transformed.transformedPath = QStringLiteral("/a/Movies");
    struct Case {
        const char* what;
        File file;
        QString description;
    };
    // A warning is described only when there is no error, and each error gets its own line.
    const Case cases[] = {
        { "renamed", renamed(makeFile("/a/x.txt"), "y"), "Will be renamed" },
        { "unchanged", settled(makeFile("/a/same.txt")), "Not renamed" },
        { "renamed folder", folder, "Will be renamed" },
        { "unchanged folder", settled(makeFile("/a/Music", true)), "Not renamed" },
        { "a warning",
            withWarning(renamed(makeFile("/a/photo.jpg"), "# 2"), "No DateTimeOriginal: the file has no such value"),
            "Warning: No DateTimeOriginal: the file has no such value" },
        { "two errors and a warning",
            withWarning(withError(withError(renamed(makeFile("/a/b.txt"), "c"), "Too long"), "Empty part"), "Odd"),
            "Error: Empty part\nError: Too long" },
        { "a folder with an error", withError(taken, "Name taken"), "Error: Name taken" },
        { "waiting for its new name", pending, "Pending Validation" },
    };
    QList<File> files;
    for (const Case& c : cases)
        files << c.file;
    FileTableView* table = show(files);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(table);
    ASSERT_NE(accessible, nullptr);
    QAccessibleTableInterface* cells = accessible->tableInterface();
    ASSERT_NE(cells, nullptr);
    ASSERT_EQ(cells->rowCount(), int(std::size(cases)));
    // Table rows need not follow the order of the cases, so each row's case is found by its full
    // path.
    for (int row = 0; row < cells->rowCount(); ++row) {
        const File shown = *controller->model()->fileAt(row);
        const auto c = std::find_if(std::begin(cases), std::end(cases),
            [&](const Case& c) { return c.file.source.fileInfo->fullPath == shown.source.fileInfo->fullPath; });
        ASSERT_NE(c, std::end(cases));
        // All four columns carry the same status description, while each cell's name stays the
        // model's cell text for that column.
        for (int column = 0; column < 4; ++column) {
            QAccessibleInterface* cell = cells->cellAt(row, column);
            ASSERT_NE(cell, nullptr) << c->what << " column " << column;
            EXPECT_EQ(cell->text(QAccessible::Description).toStdString(), c->description.toStdString())
                << c->what << " column " << column;
            EXPECT_EQ(cell->text(QAccessible::Name),
                FileTableModel::cellText(shown, *FileTableColumns::fromRawValue(column)))
                << c->what << ": the name stays the cell's text";
        }
    }
}

TEST_F(TableViewControllerTest, SpaceShowsQuickLookForTheSelectedFileOnly)
{
    FileTableView* table = show(numberedFiles(3));
    NotificationRecorder recorder({ NotificationName::showOrHideQuickLook });
    // With nothing selected, Space posts nothing.
    QTest::keyClick(table, Qt::Key_Space);
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::showOrHideQuickLook), 0);

    // With row 1 selected, Space posts one notification carrying the table as responder and that
    // row's file.
    select({ 1 });
    QTest::keyClick(table, Qt::Key_Space);
    TestEnvironment::drainEvents();
    ASSERT_EQ(recorder.received.size(), 1u);
    const Notification& n = recorder.received.front();
    EXPECT_EQ(AppNotification::ShowHideQuickLook::getResponder(n), table);
    const auto file = AppNotification::ShowHideQuickLook::getFile(n);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->value<File>().source.fileInfo->fullPath, QStringLiteral("/data/file00001.txt"));

    // Blocked input drops every key, also those the table would handle itself.
    NotificationCenter::defaultCenter().post({ NotificationName::disableUserInput, {}, std::nullopt });
    // The controller turns input off as soon as the notification is posted, without waiting for
    // events.
    EXPECT_FALSE(controller->userInputEnabled());
    // The current row is set to 1 without selecting, so an accepted Down key would move it to 2.
    table->selectionModel()->setCurrentIndex(controller->model()->index(1, 1), QItemSelectionModel::NoUpdate);
    QTest::keyClick(table, Qt::Key_Space);
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Delete);
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.received.size(), 1u);
    // Down was dropped, so the current row is still 1, and the Space and Delete keys posted
    // nothing either.
    EXPECT_EQ(table->currentIndex().row(), 1);
    NotificationCenter::defaultCenter().post({ NotificationName::enableUserInput, {}, std::nullopt });
    EXPECT_TRUE(controller->userInputEnabled());
    // Once input is on again, Down moves the current row from 1 to 2.
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->currentIndex().row(), 2);
}

TEST_F(TableViewControllerTest, DeleteKeepsTheFirstSelectedRowAndRemovesTheStorageIndexes)
{
    FileTableView* table = show(numberedFiles(6));
    store->move({ 5 }, 0); // display order 5,0,1,2,3,4
    NotificationCenter::defaultCenter().post({ NotificationName::dataSourceUpdated, {}, std::nullopt });
    // In display order 5, 0, 1, 2, 3, 4, rows 0, 2 and 4 hold files 5, 1 and 3.
    select({ 0, 2, 4 });
    NotificationRecorder recorder({ NotificationName::removeFiles });
    QTest::keyClick(table, Qt::Key_Delete);
    // Delete narrows the selection to the first selected row at once, before events are handled.
    EXPECT_EQ(selectedRows(*controller), QList<int>({ 0 }));
    TestEnvironment::drainEvents();
    ASSERT_EQ(recorder.received.size(), 1u);
    // The notification carries storage indexes, not table rows: rows 0, 2, 4 become {5, 1, 3}.
    EXPECT_EQ(AppNotification::RemoveFiles::get(recorder.received.front()), QSet<int>({ 5, 1, 3 }));
    // The store removes them and the table follows.
    EXPECT_EQ(controller->numberOfRows(), 3);
    // Files 0, 2 and 4 remain, so the first row now shows file00000.txt.
    EXPECT_EQ(controller->model()->index(0, 1).data().toString(), QStringLiteral("file00000.txt"));
}

TEST_F(TableViewControllerTest, DoubleClickOnARowShowsTheInspector)
{
    FileTableView* table = show(numberedFiles(2));
    NotificationRecorder recorder({ NotificationName::showFileInspector });
    const QRect firstRow = table->visualRect(controller->model()->index(0, 1));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, firstRow.center());
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::showFileInspector), 1);

    // A double-click at y = 300, below both rows, hits no row: clickedRow is -1 and no second
    // inspector request is posted.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, QPoint(firstRow.center().x(), 300));
    TestEnvironment::drainEvents();
    EXPECT_EQ(table->clickedRow(), -1);
    EXPECT_EQ(recorder.count(NotificationName::showFileInspector), 1);
}

TEST_F(TableViewControllerTest, SelectionPostsQuickLookAndInspectorUpdatesButClearingPostsNothing)
{
    show(numberedFiles(3));
    NotificationRecorder recorder({ NotificationName::updateQuickLook, NotificationName::updateFileInspector });
    select({ 2 });
    TestEnvironment::drainEvents();
    // Selecting a row posts the Quick Look update first, then the inspector update.
    EXPECT_EQ(recorder.names(), QStringList({ NotificationName::updateQuickLook, NotificationName::updateFileInspector }));
    ASSERT_TRUE(controller->selectedFile());
    EXPECT_EQ(controller->selectedFile()->source.fileInfo->fullPath, QStringLiteral("/data/file00002.txt"));

    recorder.received.clear();
    controller->fileTableView()->clearSelection();
    TestEnvironment::drainEvents();
    // Clearing the selection posts neither, and no file is reported as selected.
    EXPECT_TRUE(recorder.received.empty());
    EXPECT_FALSE(controller->selectedFile());
}

TEST_F(TableViewControllerTest, MenuItemsFollowTheListTheSelectionAndTheFilter)
{
    show({});
    QObject owner;
    QAction* remove = menuItem(&owner, "delete:");
    QAction* notRenamed = menuItem(&owner, "hideNotRenamedFilesMenuHandler:");
    QAction* hidden = menuItem(&owner, "hideHiddenFilesMenuHandler:");
    QAction* csv = menuItem(&owner, "exportFilesToCsv:");
    QAction* quickLook = menuItem(&owner, "quickLookAction:");
    // An action without a selector property is refused, like every known selector on an empty
    // table.
    QAction* none = new QAction(&owner);
    for (QAction* item : { remove, notRenamed, hidden, csv, quickLook, none })
        EXPECT_FALSE(controller->validateMenuItem(item)) << item->property("selector").toString().toStdString();

    fill({ renamed(makeFile("/a/x.txt"), "y"), settled(makeFile("/a/.hidden")), settled(makeFile("/a/z.txt")) });
    TestEnvironment::drainEvents();
    // Delete stays disabled while no row is selected, even with files listed.
    EXPECT_FALSE(controller->validateMenuItem(remove));
    EXPECT_TRUE(controller->validateMenuItem(notRenamed));
    EXPECT_FALSE(notRenamed->isChecked());
    EXPECT_TRUE(controller->validateMenuItem(hidden));
    // Checked means hidden files are being hidden, the filter state in which filter().hiddenFiles
    // is false.
    EXPECT_TRUE(hidden->isChecked()); // hidden files are being hidden
    EXPECT_TRUE(controller->validateMenuItem(csv));
    EXPECT_FALSE(controller->validateMenuItem(quickLook));
    // Selecting a row turns on both Delete and Quick Look.
    select({ 0 });
    EXPECT_TRUE(controller->validateMenuItem(remove));
    EXPECT_TRUE(controller->validateMenuItem(quickLook)); // the preview, as Space gives it
}

TEST_F(TableViewControllerTest, HideTogglesFlipTheFilterAndReloadAfterwards)
{
    show({ renamed(makeFile("/a/x.txt"), "y"), settled(makeFile("/a/.hidden")), settled(makeFile("/a/z.txt")) });
    EXPECT_EQ(controller->numberOfRows(), 2);
    QObject owner;
    QAction* hidden = menuItem(&owner, "hideHiddenFilesMenuHandler:");
    // The handler unchecks the item and sets hiddenFiles to true, meaning hidden files are shown;
    // the row count goes from 2 to 3 only after events are drained.
    controller->hideHiddenFilesMenuHandler(hidden);
    EXPECT_FALSE(hidden->isChecked());
    EXPECT_TRUE(controller->filter().hiddenFiles);
    EXPECT_EQ(controller->numberOfRows(), 2); // the reload runs after the action
    TestEnvironment::drainEvents();
    EXPECT_EQ(controller->numberOfRows(), 3);

    // Hiding unchanged files leaves only the renamed x.txt; toggling again brings all three back.
    QAction* notRenamed = menuItem(&owner, "hideNotRenamedFilesMenuHandler:");
    controller->hideNotRenamedFilesMenuHandler(notRenamed);
    EXPECT_TRUE(notRenamed->isChecked());
    TestEnvironment::drainEvents();
    EXPECT_EQ(controller->numberOfRows(), 1);
    controller->hideNotRenamedFilesMenuHandler(notRenamed);
    EXPECT_FALSE(notRenamed->isChecked());
    TestEnvironment::drainEvents();
    EXPECT_EQ(controller->numberOfRows(), 3);
}

TEST_F(TableViewControllerTest, FoldersFollowThePreferenceAtTheNextReload)
{
    show({ settled(makeFile("/a/Photos", true)), settled(makeFile("/a/z.txt")) });
    EXPECT_EQ(controller->numberOfRows(), 2);
    // The preference is read again on the data source update, which reloads at once: the folder
    // row is gone without draining events.
    Preference::set(false, PreferenceKey::renameEmptyFolders);
    NotificationCenter::defaultCenter().post({ NotificationName::dataSourceUpdated, {}, std::nullopt });
    EXPECT_EQ(controller->numberOfRows(), 1);
}

TEST_F(TableViewControllerTest, TenThousandFilesKeepSelectionAndScrollPositionAcrossReloads)
{
    FileTableView* table = show(numberedFiles(10000));
    ASSERT_EQ(controller->numberOfRows(), 10000);
    select({ 5000, 5001, 5002, 9000 });
    // Scrolls halfway so that keeping the scroll position can be checked after each reload.
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 2);
    const int scroll = table->verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);

    // New names for every file: same rows, refreshed in place.
    QList<File> files = store->getAllFiles();
    for (File& file : files)
        file.transformed.transformedName = file.source.fileInfo->name + QStringLiteral("-new");
    // Only the transformed names change, so the reload refreshes rows in place, keeping the
    // selection and scroll position.
    ASSERT_TRUE(store->updateFiles(files, FileComponentMutation::transformed, QStringLiteral("Brackenfold/Test.cpp")));
    NotificationCenter::defaultCenter().post({ NotificationName::dataSourceUpdated, {}, std::nullopt });
    EXPECT_EQ(controller->model()->index(5000, 3).data().toString(), QStringLiteral("file05000-new.txt"));
    EXPECT_EQ(selectedRows(*controller), QList<int>({ 5000, 5001, 5002, 9000 }));
    EXPECT_EQ(table->verticalScrollBar()->value(), scroll);

    // Rows above the selection go: the selection stays with its files, which
    // moved up, and never lands on the files now at its old rows.
    QSet<int> removed;
    // Removing store rows 0 to 1499 shifts every later file up 1500 rows: 5000 becomes 3500 and
    // 9000 becomes 7500.
    for (int i = 0; i < 1500; ++i)
        removed << i;
    store->removeFiles(removed);
    TestEnvironment::drainEvents();
    ASSERT_EQ(controller->numberOfRows(), 8500);
    // Row 5000 now holds file06500, which the selection must not follow.
    EXPECT_EQ(selectedRows(*controller), QList<int>({ 3500, 3501, 3502, 7500 }));
    EXPECT_EQ(controller->model()->index(3500, 1).data().toString(), QStringLiteral("file05000.txt"));
    EXPECT_EQ(table->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(controller->model()->index(5000, 1).data().toString(), QStringLiteral("file06500.txt"));
}

TEST_F(TableViewControllerTest, FittingWidthsComeFromTheLongestTexts)
{
    const QFontMetricsF metrics(AppTextStyle::tableRowBold().font());
    // A fitting width is the advance of that many 'X' letters in the bold row font plus 4, so it
    // depends on character count, not on the actual text.
    auto width = [&](int letters) { return metrics.horizontalAdvance(QString(letters, QLatin1Char('X'))) + 4.0; };

    TableViewController withoutStore;
    // Without a store every column falls back to a width of 50 letters.
    withoutStore.recalculateFittingColumnWidths();
    for (int column = 0; column < 4; ++column)
        EXPECT_DOUBLE_EQ(withoutStore.fittingColumnWidth().value(column), width(50)) << column;
    // A column number outside the four columns gives 50.0.
    EXPECT_DOUBLE_EQ(withoutStore.sizeToFitWidthOfColumn(7), 50.0);

    show(numberedFiles(2));
    store->longestOriginalName = QStringLiteral("e\u0301te\u0301s"); // four characters, six code units
    store->longestTransformedPath = QStringLiteral("/a/b");
    controller->recalculateFittingColumnWidths();
    EXPECT_DOUBLE_EQ(controller->sizeToFitWidthOfColumn(1), width(4));
    EXPECT_DOUBLE_EQ(controller->sizeToFitWidthOfColumn(2), width(4));
    // The table's size hint is the fitting width rounded up to whole pixels.
    EXPECT_EQ(controller->fileTableView()->sizeHintForColumn(1), int(std::ceil(width(4))));
}

TEST_F(TableViewControllerTest, ADataSourceUpdateLogsTheFileCount)
{
    show(numberedFiles(4));
    LogCapture log;
    NotificationCenter::defaultCenter().post({ NotificationName::dataSourceUpdated, {}, std::nullopt });
    // A full update logs the total file count; an update of rows {3, 1} logs 2 of 4 files over the
    // range from the lowest row to the highest, 1 to 3.
    AppNotification::DataSourceUpdated::post(IndexSet { 3, 1 });
    EXPECT_TRUE(log.contains(QStringLiteral("TableView dataSourceUpdated 4 files")));
    EXPECT_TRUE(log.contains(QStringLiteral("TableView dataSourceUpdated 2 of 4 files at rows: 1 to 3")));
}
