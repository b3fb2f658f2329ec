// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "filetable/FileTableHeaderView.h"
#include "filetable/FileTableView.h"
#include "rules/Transformers.h"
#include "ruleui/TransformViewDialogController.h"
#include "ruleui/SegmentedControl.h"

#include <QToolButton>
#include <QAction>
#include <QMenuBar>
#include <QTest>

#include <functional>

namespace {

// Where a column lies on screen, in the table's viewport.
struct Span {
    int left = 0;
    int right = 0; // one past the last pixel
};

} // namespace

// The path columns in the real window: whichever road hides them, the two
// name columns are drawn side by side from the left edge to the right edge,
// as at start-up.
class PathColumnsWindowTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        makeWindow();
        transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0);
        dialog = DependencyInjectionRegistry::get<TransformViewDialogController>("test", "test", 0);
        table = DependencyInjectionRegistry::get<TableViewController>("test", "test", 0);
        ASSERT_TRUE(transformers && dialog && table);
        transformers->load({ Transformer::newTransformer() });
        transformers->selectTransformerAt(0);
        window->resize(1100, 600);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        TestEnvironment::drainEvents();
    }

    FileTableView* view() const { return table->fileTableView(); }
    FileTableHeaderView* header() const { return table->fileTableHeaderView(); }

    // The drawn place of a column: where the header paints its section and
    // where the table paints a cell of it.
    Span headerSpan(int column) const
    {
        const int left = header()->sectionViewportPosition(column);
        return { left, left + header()->sectionSize(column) };
    }
    Span cellSpan(int column) const
    {
        const QRect cell = view()->visualRect(view()->model()->index(0, column));
        return { cell.left(), cell.left() + cell.width() };
    }

    void chooseMenuItem(const QString& notificationName)
    {
        for (QAction* action : window->menuBar()->findChildren<QAction*>())
            if (action->objectName() == notificationName) {
                window->validateMenuItems();
                action->trigger();
            }
        TestEnvironment::drainEvents();
    }

    void chooseScope(int segment)
    {
        dialog->scopeSegmentedControl()->segment(segment)->click();
        TestEnvironment::drainEvents();
    }

    std::shared_ptr<Transformers> transformers;
    std::shared_ptr<TransformViewDialogController> dialog;
    std::shared_ptr<TableViewController> table;
};

TEST_F(PathColumnsWindowTest, HiddenPathColumnsGiveTheirRoomBackToTheNames)
{
    const QString folder = makeFolder({ "a.txt" });
    dataSource->replaceFiles({ File(QUrl::fromLocalFile(folder + "/a.txt"), false) }, FileAction::replace);
    ASSERT_TRUE(settleBackgroundWork());
    ASSERT_EQ(view()->model()->rowCount(), 1);
    const int width = view()->viewport()->width();
    ASSERT_GT(width, 600);
    constexpr int originalName = 1;
    constexpr int transformedName = 3;
    const auto namesFillTheTable = [&](const char* road) {
        SCOPED_TRACE(road);
        EXPECT_TRUE(header()->isCollapsed(FileTableColumn::originalPath));
        EXPECT_TRUE(header()->isCollapsed(FileTableColumn::transformedPath));
        for (const auto& span : { headerSpan(originalName), cellSpan(originalName) })
            EXPECT_EQ(span.left, 0) << "Original Name starts at the left edge";
        const Span original = headerSpan(originalName);
        for (const auto& span : { headerSpan(transformedName), cellSpan(transformedName) }) {
            EXPECT_EQ(span.left, original.right) << "Transformed Name follows Original Name";
            EXPECT_EQ(span.right, width) << "Transformed Name ends at the right edge";
        }
        EXPECT_NEAR(header()->sectionSize(originalName), width / 2.0, 1) << "the names share the width";
        // Nothing of the table lies beyond what is shown: no scrolling to reach the new names.
        EXPECT_EQ(header()->length(), width);
    };
    namesFillTheTable("at start-up");

    struct Road {
        const char* name;
        std::function<void()> show;
        std::function<void()> hide;
    };
    const Road roads[] = {
        { "scope Path, then Filename", [&] { chooseScope(1); }, [&] { chooseScope(0); } },
        { "scope Full Path, then Extension", [&] { chooseScope(3); }, [&] { chooseScope(2); } },
        { "scope Path, then View > Hide Path Columns", [&] { chooseScope(1); },
            [&] { chooseMenuItem(NotificationName::collapsePathColumns); } },
        { "View > Show Path Columns, then Hide", [&] { chooseMenuItem(NotificationName::uncollapsePathColumns); },
            [&] { chooseMenuItem(NotificationName::collapsePathColumns); } },
    };
    // Each road twice: showing and hiding again and again never shifts the names.
    for (const Road& road : { roads[0], roads[1], roads[2], roads[3], roads[0], roads[1], roads[2], roads[3] }) {
        road.show();
        ASSERT_FALSE(header()->isCollapsed(FileTableColumn::originalPath)) << road.name;
        for (int column = 0; column < 4; ++column)
            EXPECT_GE(cellSpan(column).right - cellSpan(column).left, 200) << road.name << ": column " << column;
        road.hide();
        namesFillTheTable(road.name);
        // Back to the filename scope for the next road.
        chooseScope(0);
        chooseMenuItem(NotificationName::collapsePathColumns);
    }
}
