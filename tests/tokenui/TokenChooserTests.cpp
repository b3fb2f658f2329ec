// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokenui/TokenTextViewController.h"
#include "tokenui/TokenAttributePanelController.h"

#include "core/AppNotification+Typed.h"
#include "platform/DefaultsStore.h"
#include "support/NotificationRecorder.h"
#include "support/TestEnvironment.h"
#include "tokens/TokenDetailsList.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Scans the table's data rows in order and returns the index of the first whose token id matches,
// or -1 when no row has it.
int rowOf(const TokenTableView& table, const QString& tokenId)
{
    for (int row = 0; row < table.data().size(); ++row)
        if (table.data().at(row)->tokenId() == tokenId)
            return row;
    return -1;
}

// Each test gets a fresh chooser, shown and made the active window before the test body runs, and
// a recorder of the notifications the chooser posts.
class TokenChooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Events queued before this test are handled first, so they do not arrive once the new
        // chooser is visible.
        TestEnvironment::drainEvents();
        chooser.show();
        QApplication::setActiveWindow(&chooser);
        // The key tests depend on the window being active; ASSERT stops the test here if
        // activation never comes.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
    }
    // The token ids the chooser sent to the rule editor so far.
    QStringList inserted()
    {
        // Notifications can arrive through the event queue, so pending events are processed before
        // the recorder is read.
        TestEnvironment::drainEvents();
        QStringList ids;
        // Only insertToken notifications count, in the order they arrived; one whose payload
        // cannot be read adds an empty string instead of being dropped, so the list still shows
        // that it was sent.
        for (const Notification& n : recorder.received)
            if (n.name == NotificationName::insertToken)
                ids << AppNotification::InsertToken::get(n).value_or(QString());
        return ids;
    }
    // Tab 0 lists the file category, the first entry of the tab list checked below.
    TokenTableView* fileTable() { return chooser.tableView(0); }

    TokenTextViewController chooser;
    // Built with the two names these tests read, the inserts and the rule editor's save.
    NotificationRecorder recorder { { NotificationName::insertToken, NotificationName::transformButtonSave } };
};

TEST_F(TokenChooser, eachTabListsOneCategoryOfTheCatalog)
{
    const TokenDetailsList& catalog = TokenDetailsList::shared();
    // Each pair is the objectName expected on a tab's table and the size of the catalog list it
    // should show, in tab order.
    const QList<std::pair<QString, qsizetype>> tabs = {
        { "file", catalog.basicTokenDetails.size() },
        { "exif", catalog.exifTokenDetails.size() },
        { "gps", catalog.gpsTokenDetails.size() },
        { "id3", catalog.id3TokenDetails.size() },
        { "flac", catalog.flacTokenDetails.size() },
        { "av", catalog.avTokenDetails.size() },
    };
    // ASSERT rather than EXPECT, because the loop below indexes this list by the chooser's tab
    // count.
    ASSERT_EQ(chooser.tabView()->count(), tabs.size());
    for (int tab = 0; tab < tabs.size(); ++tab) {
        TokenTableView* table = chooser.tableView(tab);
        EXPECT_EQ(table->objectName(), tabs.at(tab).first);
        EXPECT_EQ(table->rowCount(), tabs.at(tab).second) << tabs.at(tab).first.toStdString();
    }
    // A table named for a category missing from the list gets no rows, so it has no selected token
    // either.
    TokenTableView unknown(QStringLiteral("media"));
    EXPECT_EQ(unknown.rowCount(), 0);
    EXPECT_FALSE(unknown.selectedTokenString().has_value());
}

TEST_F(TokenChooser, namesEachCategoryAsTheTokenPanelDoes)
{
    // A separate attribute panel supplies the segment titles the tab titles are compared against.
    TokenAttributePanelController panel;
    QStringList segments;
    for (QAbstractButton* button : panel.buttonBar()->buttons())
        segments << button->text();
    for (int tab = 0; tab < chooser.tabView()->count(); ++tab) {
        const TokenTableView* table = chooser.tableView(tab);
        // first() below needs at least one row.
        ASSERT_FALSE(table->data().isEmpty()) << table->objectName().toStdString();
        const QString title = chooser.tabView()->tabText(tab);
        // The title names the category of the tokens the tab lists.
        EXPECT_EQ(title, TokenCategories::rawValue(table->data().first()->category())) << table->objectName().toStdString();
        EXPECT_TRUE(segments.contains(title)) << title.toStdString() << " is not a segment of the panel";
        EXPECT_EQ(table->accessibleName(), title + " tokens");
    }
}

// A screen reader announces the window as a window with its name, not as a filler.
TEST_F(TokenChooser, isAnnouncedAsANamedWindow)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&chooser);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Window);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Token chooser"));
    // A plain child widget is the control case: it shows that the Window role comes from the
    // chooser rather than from any widget inside it.
    QWidget plain(&chooser);
    QAccessibleInterface* inside = QAccessible::queryAccessibleInterface(&plain);
    ASSERT_NE(inside, nullptr);
    EXPECT_NE(inside->role(), QAccessible::Window) << "a plain widget inside a window is no window";
}

// One key press with its modifiers, and whether that press should insert the selected token.
struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool inserts;
};

TEST_F(TokenChooser, enterOrReturnInsertsTheSelectedTokenUnlessShiftOrCtrlIsHeld)
{
    // Enter comes from the keypad, so every Enter case carries KeypadModifier. Alt still inserts;
    // only Shift or Ctrl stops the insert.
    const QList<KeyCase> cases = {
        { "Enter", Qt::Key_Enter, Qt::KeypadModifier, true },
        { "Enter with Alt", Qt::Key_Enter, Qt::KeypadModifier | Qt::AltModifier, true },
        { "Enter with Shift", Qt::Key_Enter, Qt::KeypadModifier | Qt::ShiftModifier, false },
        { "Enter with Ctrl", Qt::Key_Enter, Qt::KeypadModifier | Qt::ControlModifier, false },
        { "Return", Qt::Key_Return, Qt::NoModifier, true },
        { "Return with Shift", Qt::Key_Return, Qt::ShiftModifier, false },
        { "Return with Ctrl", Qt::Key_Return, Qt::ControlModifier, false },
    };
    TokenTableView* table = fileTable();
    // ASSERT_GE because selecting row -1 would leave nothing to insert and every case would fail
    // for the wrong reason.
    const int row = rowOf(*table, QStringLiteral("date-modified"));
    ASSERT_GE(row, 0);
    table->setFocus();
    for (const KeyCase& c : cases) {
        // The recorder is cleared and the row selected again before each press, so inserted()
        // reflects that single key alone.
        recorder.received.clear();
        table->selectRow(row);
        QTest::keyClick(table, c.key, c.modifiers);
        EXPECT_EQ(inserted(), c.inserts ? QStringList { "date-modified" } : QStringList {}) << c.name;
    }
    // Nothing chosen without a selected row.
    recorder.received.clear();
    // With the selection cleared, the same Enter that inserted above must send nothing.
    table->clearSelection();
    QTest::keyClick(table, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(inserted().isEmpty());
}

// Opened from the menu, the keyboard alone chooses a token: the focus is in
// the list, Return inserts the row it is on, Tab takes it to the next category.
TEST_F(TokenChooser, theKeyboardReachesTheListAndReturnInsertsTheRowWithTheFocus)
{
    // Hidden first so showTokenTextView opens the window afresh, as the menu does, and has to
    // place the focus itself.
    chooser.hide();
    chooser.showTokenTextView();
    TokenTableView* table = fileTable();
    // This check runs before activation, so the focus target comes from showTokenTextView; it is
    // checked again once the window is active and events are processed.
    EXPECT_EQ(chooser.focusWidget(), table) << "not the tab bar";
    QApplication::setActiveWindow(&chooser);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
    TestEnvironment::drainEvents();
    ASSERT_EQ(QApplication::focusWidget(), table);
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), table) << "no editor opens in the cell";
    // No row was selected or moved to, so Return inserts the first row, which is where the focus
    // sits.
    EXPECT_EQ(inserted(), QStringList { table->data().first()->tokenId() });

    recorder.received.clear();
    QTest::keyClick(table, Qt::Key_Down);
    // The press goes to whatever widget has the focus after Down, so the test fails if Down moved
    // the focus out of the table.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Down from row 0 puts the focus on row 1, and Return inserts that token rather than the first
    // one.
    EXPECT_EQ(inserted(), QStringList { table->data().at(1)->tokenId() }) << "the row the arrow moved to";

    recorder.received.clear();
    // Tab in the list switches to the next category rather than moving to another widget. Draining
    // lets the tab change and the focus move finish.
    QTest::keyClick(table, Qt::Key_Tab);
    TestEnvironment::drainEvents();
    TokenTableView* next = chooser.tableView(1);
    ASSERT_EQ(QApplication::focusWidget(), next) << "Tab shows the next category with the focus in its list";
    QTest::keyClick(next, Qt::Key_Return);
    EXPECT_EQ(inserted(), QStringList { next->data().first()->tokenId() });
}

TEST_F(TokenChooser, aDoubleClickInsertsAndThePaneStaysForMore)
{
    TokenTableView* table = fileTable();
    // Scrolls the row into view so its cell rectangle lies in the viewport, then clicks once to
    // select and double-clicks the same point.
    const auto click = [&](const QString& tokenId) {
        const int row = rowOf(*table, tokenId);
        table->scrollToItem(table->item(row, 0));
        const QPoint at = table->visualItemRect(table->item(row, 0)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    };
    click(QStringLiteral("date-modified"));
    click(QStringLiteral("kind"));
    // Two double-clicks give two inserts in order, and the chooser stays open between them.
    EXPECT_EQ(inserted(), (QStringList { "date-modified", "kind" }));
    EXPECT_TRUE(chooser.isVisible());
    // Inserting alone posts no save; the rule editor is left to save in answer to the insert.
    EXPECT_EQ(recorder.count(NotificationName::transformButtonSave), 0) << "the rule editor saves on the insert";
}

TEST_F(TokenChooser, tabKeysSwitchCategoriesAndEscapeClosesWithoutInserting)
{
    TokenTableView* table = fileTable();
    table->setFocus();
    table->selectRow(0);
    // Backtab on the first tab stays at index 0 rather than wrapping to the last tab.
    QTest::keyClick(table, Qt::Key_Backtab);
    EXPECT_EQ(chooser.tabView()->currentIndex(), 0) << "no tab before the first";
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_EQ(chooser.tabView()->currentIndex(), 1);
    // Ctrl+Tab leaves the index at 1, so the pane does not handle that combination.
    QTest::keyClick(chooser.tableView(1), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(chooser.tabView()->currentIndex(), 1) << "Ctrl+Tab is not the pane's";
    // Shift with Backtab still goes back one tab, from 1 to 0.
    QTest::keyClick(chooser.tableView(1), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(chooser.tabView()->currentIndex(), 0);

    // Escape hides the chooser without posting anything: no insert, and no save either, since
    // received holds both names.
    QTest::keyClick(table, Qt::Key_Escape);
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_TRUE(inserted().isEmpty());
    EXPECT_TRUE(recorder.received.empty());

    // Shown again by its notification; dismissed by the other, which saves the rule.
    NotificationCenter::defaultCenter().post({ NotificationName::showTokenTextView });
    EXPECT_TRUE(chooser.isVisible());
    NotificationCenter::defaultCenter().post({ NotificationName::dismissTokenTextPane });
    EXPECT_FALSE(chooser.isVisible());
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.count(NotificationName::transformButtonSave) == 1; }));
}

TEST_F(TokenChooser, typingFindsATokenByItsIdFromTheFirstFullStop)
{
    TokenTableView* exif = chooser.tableView(1);
    chooser.tabView()->setCurrentIndex(1);
    exif->setFocus();
    // The exif ids begin with a bracketed group, so typing from the full stop, ".Mod", reaches
    // "{TIFF}.Model".
    QTest::keyClicks(exif, QStringLiteral(".Mod"));
    ASSERT_FALSE(exif->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(exif->selectedTokenString(), TokenString::attribute(QStringLiteral("{TIFF}.Model")));

    TokenTableView* file = fileTable();
    chooser.tabView()->setCurrentIndex(0);
    file->setFocus();
    // Waiting longer than the keyboard input interval makes the next keys start a new search
    // instead of extending ".Mod".
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClicks(file, QStringLiteral("date-m"));
    EXPECT_EQ(file->selectedTokenString(), TokenString::attribute(QStringLiteral("date-modified")));

    // The search string starts at the first full stop when the id has one ("{GPS}.Latitude" gives
    // ".Latitude"), otherwise it is the whole id ("kind").
    EXPECT_EQ(TokenTableView::typeSelectString(QStringLiteral("{GPS}.Latitude")), QStringLiteral(".Latitude"));
    EXPECT_EQ(TokenTableView::typeSelectString(QStringLiteral("kind")), QStringLiteral("kind"));
}

TEST_F(TokenChooser, rowsGrowWithTheirDescriptionUpToTheTablesHeight)
{
    TokenTableView* table = fileTable();
    int shortest = std::numeric_limits<int>::max();
    int tallest = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        // Every row's actual height must equal the height heightOfRow computes for it.
        EXPECT_EQ(table->rowHeight(row), table->heightOfRow(row));
        shortest = std::min(shortest, table->heightOfRow(row));
        tallest = std::max(tallest, table->heightOfRow(row));
    }
    EXPECT_LT(shortest, tallest) << "a longer description takes more lines";
    EXPECT_GT(shortest, 0);
    // Asking for the row just past the last one gives 0, not a height.
    EXPECT_EQ(table->heightOfRow(table->rowCount()), 0);
}

// A window with a token field, the Tokens window's target.
class TokenChooserPlacement : public ::testing::Test {
protected:
    // The remembered offset is removed so each test starts with nothing stored. The field lies at
    // (20, 30) inside a 400 by 300 host placed at (100, 80).
    void SetUp() override
    {
        DefaultsStore::standard().remove(TokenTextViewController::OFFSET_KEY);
        field.setGeometry(20, 30, 200, 24);
        host.setGeometry(100, 80, 400, 300);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    // Removed again so an offset stored by one test does not reach the next one.
    void TearDown() override { DefaultsStore::standard().remove(TokenTextViewController::OFFSET_KEY); }

    // Opens a chooser by the field and gives its position relative to the field.
    QPoint openAt(TokenTextViewController& chooser)
    {
        // Returns the chooser's top-left minus the field's global top-left, so results do not
        // depend on where the host window lies.
        chooser.setTargetTextField(&field);
        chooser.showTokenTextView();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&chooser));
        return chooser.pos() - field.mapToGlobal(QPoint(0, 0));
    }
    // The screen's available area, the one holding the field, which every opened chooser must stay
    // inside.
    QRect screen() const { return field.screen()->availableGeometry(); }

    QWidget host;
    QLineEdit field { &host };
};

TEST_F(TokenChooserPlacement, opensJustBelowItsFieldAndWhereTheUserLeftItAfterwards)
{
    // The field is 24 high, so the default spot is (0, 28) from the field, 4 units below its lower
    // edge.
    const QPoint below(0, field.height() + 4);
    const QPoint moved(60, -20);
    {
        TokenTextViewController chooser(&host);
        EXPECT_EQ(openAt(chooser), below) << "below the field";
        chooser.close();
        EXPECT_EQ(openAt(chooser), below) << "not moved: nothing remembered";
        // Shifting by moved minus below, (60, -48), takes the offset from (0, 28) to (60, -20).
        chooser.move(chooser.pos() + moved - below);
        chooser.close();

        // The host moves by (30, 10), yet the expected offset stays (60, -20), because the
        // remembered place is relative to the field.
        host.move(host.pos() + QPoint(30, 10));
        TestEnvironment::drainEvents();
        EXPECT_EQ(openAt(chooser), moved) << "where it was left, beside the field that moved";
        chooser.close();
    }
    // A new controller reads the same offset back from DefaultsStore after the first one is
    // destroyed.
    TokenTextViewController next(&host);
    EXPECT_EQ(openAt(next), moved) << "remembered by the settings";
}

TEST_F(TokenChooserPlacement, staysOnScreen)
{
    struct Case {
        const char* name;
        QPoint hostAt; // relative to the screen's top-left
        std::optional<QPoint> stored;
    };
    const QRect area = screen();
    // Two cases push the default spot below or to the right of the screen edge; two store offsets
    // far outside the screen on either side.
    const QList<Case> cases = {
        { "field at the screen's bottom", QPoint(40, area.height() - 80), std::nullopt },
        { "field at the screen's right", QPoint(area.width() - 260, 40), std::nullopt },
        { "remembered far off", QPoint(40, 40), QPoint(5000, 5000) },
        { "remembered before the top-left", QPoint(40, 40), QPoint(-5000, -5000) },
    };
    for (const Case& c : cases) {
        if (c.stored)
            DefaultsStore::standard().setValue(TokenTextViewController::OFFSET_KEY,
                QJsonObject { { "x", c.stored->x() }, { "y", c.stored->y() } });
        else
            DefaultsStore::standard().remove(TokenTextViewController::OFFSET_KEY);
        // hostAt is added to the area's top-left, so each case lands in the same place on any
        // screen.
        host.move(area.topLeft() + c.hostAt);
        TestEnvironment::drainEvents();
        TokenTextViewController chooser(&host);
        const QPoint offset = openAt(chooser);
        EXPECT_TRUE(area.contains(chooser.frameGeometry())) << c.name;
        // With nothing stored and the field in the lower half, the chooser must sit entirely above
        // the field: its offset plus its height stays at or below 0.
        if (!c.stored && c.hostAt.y() > area.height() / 2)
            EXPECT_LE(offset.y() + chooser.frameGeometry().height(), 0) << c.name << ": above the field, not over it";
        chooser.close();
    }
}

} // namespace
