// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "HeardFocus.h"
#include "rules/Transformers.h"
#include "ruleui/TransformViewDialogController.h"
#include "ruleui/TransformerView.h"
#include "tokenui/TokenTextFieldEditor.h"
#include "tokenui/TransformDialogTextField.h"

#include <QApplication>
#include <QComboBox>

#include <QAbstractButton>
#include <QAccessible>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

namespace {

// The controls a user works: each needs a name a screen reader can say.
bool isControl(QAccessible::Role role)
{
    // Tables, lists and trees count as one control each; their rows and cells are left out further
    // down.
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::PageTabList:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ProgressBar:
        return true;
    default:
        return false;
    }
}

// Every shown control below `node` without a name, as "Role (class)".
void collectUnnamed(QAccessibleInterface* node, QStringList& unnamed, int depth = 0)
{
    // A hidden node ends the walk for its whole subtree; the depth bound stops the recursion on a
    // very deep tree.
    if (!node || depth > 40 || node->state().invisible)
        return;
    // A menu bar is skipped with all its menus, as a table's rows and cells are.
    const QAccessible::Role role = node->role();
    // Rows and cells of the table name themselves from their content.
    if (role == QAccessible::Row || role == QAccessible::Cell || role == QAccessible::ColumnHeader
        || role == QAccessible::RowHeader || role == QAccessible::MenuBar)
        return;
    // A name of only spaces counts as none.
    if (isControl(role) && node->text(QAccessible::Name).trimmed().isEmpty()) {
        const QObject* object = node->object();
        // Each entry gives the role as its number, then class and object name; "?" stands for the
        // class when no QObject is behind the interface.
        unnamed << QStringLiteral("%1 (%2 %3)")
                       .arg(int(role))
                       .arg(object ? object->metaObject()->className() : "?")
                       .arg(object ? object->objectName() : QString());
    }
    // A button labelled by an icon, a sign or a short word says what it does in a tool tip.
    if (const auto* button = qobject_cast<const QAbstractButton*>(node->object())) {
        // Ampersands go first so a mnemonic marker adds no length: "&Go" becomes "Go", two
        // characters, which needs a tool tip, as does an empty text on an icon-only button.
        const QString label = QString(button->text()).remove(QLatin1Char('&'));
        static const QStringList shortWords { "Wildcards", "RegEx", "Case", "First" };
        if ((label.size() <= 2 || shortWords.contains(label)) && button->toolTip().isEmpty())
            unnamed << QStringLiteral("no tool tip on \"%1\" (%2)").arg(label, button->accessibleName());
    }
    // Children are walked even below an unnamed control, each one level deeper.
    for (int i = 0; i < node->childCount(); ++i)
        collectUnnamed(node->child(i), unnamed, depth + 1);
}

// Every control below `view` that takes the focus, as a screen reader meets
// it: without a name or with no role of its own, as "class name: problem".
QStringList focusableWithoutNameOrRole(QWidget* view)
{
    QStringList faults;
    // findChildren is recursive, so every descendant is checked; the view is put first so it is
    // checked too.
    QList<QWidget*> widgets = view->findChildren<QWidget*>();
    widgets.prepend(view);
    for (QWidget* widget : std::as_const(widgets)) {
        // A field whose inner editor takes its focus is named on that editor.
        if (widget->focusPolicy() == Qt::NoFocus || widget->focusProxy() || !widget->isVisibleTo(view->window()))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        const QString label = QStringLiteral("%1 %2").arg(widget->metaObject()->className(), widget->objectName());
        // Without an interface neither name nor role can be read, so the widget gets this one
        // fault and the loop moves on.
        if (!accessible) {
            faults << label + QStringLiteral(": no accessible interface");
            continue;
        }
        if (accessible->text(QAccessible::Name).trimmed().isEmpty())
            faults << label + QStringLiteral(": no name");
        // Client and NoRole both count as no role; the name, even empty, is quoted to tell which
        // widget it is.
        if (accessible->role() == QAccessible::Client || accessible->role() == QAccessible::NoRole)
            faults << label + QStringLiteral(": no role (\"%1\")").arg(accessible->text(QAccessible::Name));
    }
    return faults;
}

} // namespace

// The store, the registry and the window all come from AppTest.
class AccessibilityTest : public AppTest { };

TEST_F(AccessibilityTest, EveryControlOfTheWindowHasAName)
{
    makeWindow();
    // The Transformers is reset only when the registry returns one; the test goes on either way.
    if (const auto transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0))
        transformers->reset();
    window->show();
    // The tree is read only once the window is exposed and the posted events are drained.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    TestEnvironment::drainEvents();
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window.get());
    ASSERT_NE(root, nullptr);
    QStringList unnamed;
    collectUnnamed(root, unnamed);
    // The failure message lists every fault, one per line.
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char('\n')).toStdString();
}

TEST_F(AccessibilityTest, EveryFocusableControlOfEveryEditorHasANameAndARole)
{
    makeWindow();
    const auto transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0);
    const auto dialog = DependencyInjectionRegistry::get<TransformViewDialogController>("test", "test", 0);
    // The test stops at once if either registry lookup returns nothing.
    ASSERT_TRUE(transformers && dialog);
    Transformer rule = Transformer::newTransformer();
    transformers->load({ rule });
    transformers->selectTransformerAt(0);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    TestEnvironment::drainEvents();
    // Each index below the number of transformer views is used as a selector index; the handler
    // runs right after, and its posted events are drained before the check.
    for (int kind = 0; kind < dialog->transformerViews().size(); ++kind) {
        dialog->typeSelector()->setCurrentIndex(kind);
        dialog->typeSelectorChanged();
        TestEnvironment::drainEvents();
        // The whole window is checked, not only the current view.
        const QStringList faults = focusableWithoutNameOrRole(window.get());
        // The kind's name from the selector heads its list of faults.
        EXPECT_TRUE(faults.isEmpty()) << dialog->typeSelector()->itemText(kind).toStdString() << ":\n"
                                      << faults.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(AccessibilityTest, EveryTokenPopoverIsInTheTreeWhileShownWithNamedControls)
{
    makeWindow();
    const auto transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0);
    const auto dialog = DependencyInjectionRegistry::get<TransformViewDialogController>("test", "test", 0);
    ASSERT_TRUE(transformers && dialog);
    Transformer rule = Transformer::newTransformer();
    // The rule is a regex one, and the dialog's current view is then used as its editor.
    rule.type = TransformerType::regex;
    transformers->load({ rule });
    transformers->selectTransformerAt(0);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    TestEnvironment::drainEvents();
    auto* regexEditor = dialog->currentTransformerView();
    ASSERT_NE(regexEditor, nullptr);
    TransformDialogTextField* field = regexEditor->insertTokenField();
    ASSERT_NE(field, nullptr);
    // The supported types cover strings, attributes and regular expressions, the kinds the cases
    // below use.
    field->setSupportedTokenTypes({ TokenType::STRING, TokenType::ATTRIBUTE, TokenType::REGEX });

    struct Case {
        const char* name;
        TokenItem item;
    };
    // Each case puts one token in the field and opens the options of that chip.
    const Case cases[] = {
        { "date", TokenItem::attribute(QStringLiteral("date-modified")) },
        { "GPS", TokenItem::attribute(QStringLiteral("{GPS}.Latitude")) },
        { "text", TokenItem::attribute(QStringLiteral("kind")) },
        { "number", TokenItem::attribute(QStringLiteral("media-width")) },
        { "regular expression", TokenItem(TokenType::REGEX, QStringLiteral("regex")) },
    };
    // The application's interface has the top-level windows as its children.
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(application, nullptr);
    // Reads the top-level objects afresh on each call: once while the popover shows and once after
    // it closes.
    const auto topLevelsInTree = [&] {
        QList<QObject*> objects;
        for (int i = 0; i < application->childCount(); ++i)
            if (QAccessibleInterface* child = application->child(i))
                objects << child->object();
        return objects;
    };
    for (const Case& c : cases) {
        field->setTokenString(TokenString(c.item));
        // A false return stops the test, with the case's name.
        ASSERT_TRUE(field->tokenTextFieldEditor()->editChip(0)) << c.name;
        // The popover is found as the active popup widget, so it must be a popup.
        QWidget* popover = QApplication::activePopupWidget();
        ASSERT_NE(popover, nullptr) << c.name;
        EXPECT_TRUE(topLevelsInTree().contains(popover)) << c.name << ": the shown popover is not in the tree";
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(popover);
        ASSERT_NE(accessible, nullptr);
        // The popover itself must carry a name, as well as its controls.
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << c.name;
        const QStringList faults = focusableWithoutNameOrRole(popover);
        EXPECT_TRUE(faults.isEmpty()) << c.name << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
        // Closing, then draining the events, lets the tree drop the popover before it is looked
        // for again.
        popover->close();
        TestEnvironment::drainEvents();
        EXPECT_FALSE(topLevelsInTree().contains(popover)) << c.name << ": a closed popover stays in the tree";
    }
}

namespace {

// One line per heard focus: role, class, quoted name, then "(gone)" when its object is null and
// "(hidden)" when it was not shown.
QString heardText()
{
    QStringList lines;
    for (const HeardFocus& focus : heardFocus())
        lines << QStringLiteral("[%1 %2] '%3'%4%5").arg(focus.role, focus.objectClass, focus.name,
            focus.object ? QString() : QStringLiteral(" (gone)"), focus.shown ? QString() : QStringLiteral(" (hidden)"));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// What a screen reader hears as the focus moves: every focus it is told of
// names a control. Qt sends these events only while an accessibility bus
// listens: they run under xvfb with a bus of their own (app_accessible_events_xvfb).
class AccessibleEvents : public AppTest {
protected:
    void SetUp() override
    {
        // Without the variable the test is skipped before AppTest::SetUp, so nothing is registered
        // and no handler installed.
        if (qEnvironmentVariableIsEmpty("BRACKENFOLD_ACCESSIBILITY_BUS"))
            GTEST_SKIP() << "runs under xvfb with an accessibility bus, in app_accessible_events_xvfb";
        AppTest::SetUp();
        // The handler hears nothing until the bridge is active; the wait is bounded at twenty
        // seconds.
        ASSERT_TRUE(TestEnvironment::processEventsUntil([] { return QAccessible::isActive(); }, std::chrono::seconds(20)))
            << "the accessibility bridge never became active";
        // Focus from earlier tests is cleared; installUpdateHandler returns the handler it
        // replaces, kept for TearDown.
        heardFocus().clear();
        m_previous = QAccessible::installUpdateHandler(recordFocus);
    }
    void TearDown() override
    {
        // TearDown still runs after a skip in SetUp, so the same check keeps it from restoring a
        // handler never replaced.
        if (qEnvironmentVariableIsEmpty("BRACKENFOLD_ACCESSIBILITY_BUS"))
            return;
        QAccessible::installUpdateHandler(m_previous);
        AppTest::TearDown();
    }

private:
    QAccessible::UpdateHandler m_previous = nullptr;
};

// Every focus heard since the last look names a control that is still there
// and shown, and the last one is where the keyboard is.
void expectEveryFocusHeardIsThere(const char* when)
{
    SCOPED_TRACE(when);
    // The record is made into text once and printed with each failure.
    const std::string heard = heardText().toStdString();
    for (const HeardFocus& focus : heardFocus()) {
        EXPECT_TRUE(focus.object) << heard;
        EXPECT_FALSE(focus.name.isEmpty()) << heard;
        EXPECT_TRUE(focus.shown) << heard;
    }
    // The loop above passes on an empty record; this check fails it.
    ASSERT_FALSE(heardFocus().empty()) << "nothing heard";
    QObject* last = heardFocus().back().object;
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The last heard object may be the focus widget itself or a widget inside it.
    EXPECT_TRUE(last == focus || (last && last->isWidgetType() && focus->isAncestorOf(static_cast<QWidget*>(last))))
        << heard << "\nthe focus is on " << focus->metaObject()->className();
}

TEST_F(AccessibleEvents, EveryFocusHeardAtStartAndAfterNewIsOfAControlThatIsThere)
{
    // As the application starts.
    window = std::make_unique<MainWindow>();
    MainWindow& mainWindow = *window;
    mainWindow.resize(800, 500);
    AppDelegate delegate(&mainWindow);
    delegate.applicationWillFinishLaunching({ QStringLiteral("brackenfold") });
    mainWindow.show();
    delegate.applicationDidFinishLaunching();
    // The desktop makes the new window active (no window manager runs here).
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    QApplication::setActiveWindow(&mainWindow);
    // Background work and its posted results end before the heard focus is checked.
    ASSERT_TRUE(settleBackgroundWork());
    TestEnvironment::drainEvents();
    expectEveryFocusHeardIsThere("at start");

    // File > New while the keyboard is in the rule bar: the bar is made anew.
    const std::vector<HeardFocus> before = heardFocus();
    heardFocus().clear();
    QAction* newDocument = nullptr;
    // The action is found by its selector property; if several match, the last found is used.
    for (QAction* action : mainWindow.menuBar()->findChildren<QAction*>())
        if (action->property(MainMenu::SELECTOR_PROPERTY).toString() == "newDocument:")
            newDocument = action;
    ASSERT_NE(newDocument, nullptr);
    // The menu items are validated before the action is triggered.
    mainWindow.validateMenuItems();
    newDocument->trigger();
    ASSERT_TRUE(settleBackgroundWork());
    TestEnvironment::drainEvents();
    // Nothing new heard: what the screen reader holds is what it heard last.
    if (heardFocus().empty())
        heardFocus() = before;
    expectEveryFocusHeardIsThere("after File > New");
}

// A token's options open with the focus in their first field, the first
// thing a screen reader hears of them.
TEST_F(AccessibleEvents, ATokensOptionsAreHeardFromTheirFirstField)
{
    makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::setActiveWindow(window.get());
    const auto transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0);
    const auto dialog = DependencyInjectionRegistry::get<TransformViewDialogController>("test", "test", 0);
    ASSERT_TRUE(transformers && dialog);
    Transformer rule = Transformer::newTransformer();
    rule.type = TransformerType::simple;
    transformers->load({ rule });
    transformers->selectTransformerAt(0);
    TestEnvironment::drainEvents();
    TransformDialogTextField* field = dialog->currentTransformerView()->insertTokenField();
    ASSERT_NE(field, nullptr);
    struct Case {
        const char* name;
        TokenItem item;
        const char* firstHeard;
    };
    // Each case gives the name the first focus heard in its options must have.
    const Case cases[] = {
        { "date", TokenItem::attribute(QStringLiteral("date-modified")), "Prefix of date-modified" },
        { "text", TokenItem::attribute(QStringLiteral("kind")), "Prefix of kind" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->setTokenString(TokenString(c.item));
        // Focus enters the editor as by Tab; what is heard so far is then cleared so only what
        // follows F2 counts.
        field->tokenTextFieldEditor()->setFocus(Qt::TabFocusReason);
        TestEnvironment::drainEvents();
        heardFocus().clear();
        QTextCursor cursor = field->tokenTextFieldEditor()->textCursor();
        cursor.movePosition(QTextCursor::End);
        // The cursor goes to the end of the text before F2 is pressed.
        field->tokenTextFieldEditor()->setTextCursor(cursor);
        QTest::keyClick(field->tokenTextFieldEditor(), Qt::Key_F2);
        // The wait ends when a popup is active; the test stops if none opens.
        ASSERT_TRUE(TestEnvironment::processEventsUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        QWidget* popover = QApplication::activePopupWidget();
        TestEnvironment::drainEvents();
        ASSERT_FALSE(heardFocus().empty());
        // The first focus heard is compared, not the last.
        EXPECT_EQ(heardFocus().front().name.toStdString(), c.firstHeard) << heardText().toStdString();
        expectEveryFocusHeardIsThere(c.name);
        // Each popover is closed, and its events drained, before the next case.
        popover->close();
        TestEnvironment::drainEvents();
    }
}
