// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "app/CommandLineProcessor.h"
#include "app/OpenFolderEventHandler.h"
#include "app/OpenRecipeMenuAction.h"
#include "app/RecentRecipeList.h"
#include "app/SaveRecipeMenuAction.h"
#include "core/AppNotification+Typed.h"
#include "core/DelayedUpdateWorker.h"
#include "core/Preference.h"
#include "core/UserInputBlockObserver.h"
#include "platform/Clock.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationQueue.h"
#include "rules/Recipe.h"
#include "rules/Transformers.h"
#include "ruleui/ButtonCollectionView.h"
#include "ruleui/ButtonCollectionViewItem.h"
#include "ruleui/ButtonViewController.h"
#include "ruleui/ButtonViewDelegate.h"
#include "ruleui/FindTextTransformerViewController.h"
#include "ruleui/DescriptionEditView.h"
#include "ruleui/NumberingTransformerViewController.h"
#include "ruleui/SidePanelViewController.h"
#include "ruleui/TransformViewController.h"
#include "ruleui/TransformViewDialogController.h"
#include <QCheckBox>
#include "tokenui/LookupTablePanelController.h"
#include "tokenui/TokenAttributePanelController.h"
#include "tokenui/TokenTextFieldEditor.h"
#include "tokenui/TransformDialogTextField.h"
#include "uikit/IntegerField.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace {

// A token text as one line: literal text as it is, a token as <id>.
QString describe(const TokenString& text)
{
    QString line;
    for (const TokenItem& item : text.items())
        line += item.type == TokenType::STRING ? item.value : QStringLiteral("<%1>").arg(item.value);
    return line;
}

TokenString withChip(const QString& text)
{
    return TokenString(QList<TokenItem> { TokenItem::string(text), TokenItem::attribute(QStringLiteral("file-size")) });
}

// One field of a rule editor: how a rule holds its text, and how the field shows it.
struct Field {
    const char* name;
    TransformerType kind;
    std::function<void(TransformerProperties&, const QString&)> put;
    std::function<QString(const TransformerProperties&)> stored;
    std::function<QWidget*(TransformerView*)> control;
    std::function<QString(QWidget*)> shown;
    // The texts of the rule before the recipe, of the recipe's rule, and typed after it.
    QString before;
    QString loaded;
    QString typed;
    // Typed after a pause, as a second edit.
    QString typedNext = QStringLiteral("q");
    // A number box saves what was typed when Return ends the edit, not after a pause.
    bool returnEndsEdit = false;
};

FindTextTransformerViewController* findText(TransformerView* view)
{
    return dynamic_cast<FindTextTransformerViewController*>(view);
}

NumberingTransformerViewController* numbering(TransformerView* view)
{
    return dynamic_cast<NumberingTransformerViewController*>(view);
}

QString tokenFieldText(QWidget* control)
{
    return describe(static_cast<TransformDialogTextField*>(control)->tokenString());
}

// The token fields (plain find text, and text with a chip) and the plain boxes
// (a line and a number with its stepper).
const QList<Field>& fields()
{
    static const QList<Field> all {
        { "the Replace rule's Find field", TransformerType::simple,
            // With a replacement, the rule is complete as a recipe holds it:
            // the editor shows it as it is and saves nothing when it is shown.
            [](TransformerProperties& p, const QString& text) {
                p.simpleFindText = text;
                p.simpleReplaceText = TokenString::string(QStringLiteral("_"));
            },
            [](const TransformerProperties& p) { return p.simpleFindText.value_or(QString()); },
            [](TransformerView* view) -> QWidget* { return findText(view) ? findText(view)->findTextField() : nullptr; },
            tokenFieldText, "old", "IMG", "X" },
        { "the Prefix rule's Find field", TransformerType::prefix,
            [](TransformerProperties& p, const QString& text) { p.prefixFindText = text; },
            [](const TransformerProperties& p) { return p.prefixFindText.value_or(QString()); },
            [](TransformerView* view) -> QWidget* { return findText(view) ? findText(view)->findTextField() : nullptr; },
            tokenFieldText, "old", "found", "xy" },
        { "the Prefix rule's text field with a chip", TransformerType::prefix,
            [](TransformerProperties& p, const QString& text) { p.prefixText = withChip(text); },
            [](const TransformerProperties& p) { return describe(p.prefixText.value_or(TokenString())); },
            [](TransformerView* view) -> QWidget* { return findText(view) ? findText(view)->textField() : nullptr; },
            tokenFieldText, "old<file-size>", "new_<file-size>", "ab" },
        { "the Numbering rule's separator box", TransformerType::numbering,
            [](TransformerProperties& p, const QString& text) { p.numberSeparatorText = text; },
            [](const TransformerProperties& p) { return p.numberSeparatorText.value_or(QString()); },
            [](TransformerView* view) -> QWidget* { return numbering(view) ? numbering(view)->numberSeparatorText() : nullptr; },
            [](QWidget* control) { return static_cast<QLineEdit*>(control)->text(); }, "+", "--", "=" },
        { "the Numbering rule's start box", TransformerType::numbering,
            [](TransformerProperties& p, const QString& text) { p.numberStart = text.toLongLong(); },
            [](const TransformerProperties& p) { return QString::number(p.numberStart.value_or(1)); },
            [](TransformerView* view) -> QWidget* { return numbering(view) ? numbering(view)->numberStart() : nullptr; },
            [](QWidget* control) { return static_cast<IntegerField*>(control)->text(); }, "7", "42", "5", "3", true },
    };
    return all;
}

// The text a field's rule is made with; a chip field's texts name their chip.
QString plain(const QString& text)
{
    return QString(text).remove(QStringLiteral("<file-size>"));
}

} // namespace

// Undo and Redo pressed in a rule's field, in the window, with the keys: a
// text the editor put in is no step; what was typed in the field is the
// newest step, and the key does what the Edit menu names.
class FieldUndoTest : public AppTest {
protected:
    void SetUp() override
    {
        store = std::make_unique<DefaultsStore>(settings.filePath(QStringLiteral("defaults.json")));
        Preference::setStore(store.get());
        AppTest::SetUp();
        // Typing saves after a pause, on this test's clock; one left by an
        // earlier test ends first.
        ASSERT_TRUE(TestEnvironment::processEventsUntil([] { return !DelayedUpdateWorker::isPending(); }));
        DelayedUpdateWorker::setClock(&clock);
        makeWindow();
        transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0);
        ruleBar = DependencyInjectionRegistry::get<TransformViewController>("test", "test", 0);
        dialog = DependencyInjectionRegistry::get<TransformViewDialogController>("test", "test", 0);
        ASSERT_TRUE(transformers && ruleBar && dialog);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        pause();
        DelayedUpdateWorker::setClock(nullptr);
        settle();
        AppTest::TearDown();
        Preference::setStore(nullptr);
    }

    // A rule as the editor saves it, every value of its kind filled in, as a
    // recipe the window saved holds it.
    Transformer rule(const Field& field, const QString& text, const QString& id)
    {
        Transformer made = Transformer::newTransformer();
        made.id = id;
        made.type = field.kind;
        field.put(made.properties, plain(text));
        transformers->load({ made });
        settle();
        const auto saved = transformers->transformer(id);
        EXPECT_TRUE(saved && !saved->needsInitialSave);
        return saved.value_or(made);
    }

    // The rule before, then a recipe opened over it (one undo step, "Open
    // Recipe") whose first rule is shown; a second rule of the same kind stands beside it.
    void openRecipeOver(const Field& field)
    {
        const Transformer before = rule(field, field.before, QStringLiteral("transformer_before"));
        Recipe recipe;
        recipe.recipeFormatVersion = Recipe::RECIPE_FORMAT_VERSION.description();
        recipe.transformers = QList<Transformer> { rule(field, field.loaded, QStringLiteral("transformer_loaded")),
            rule(field, field.before, QStringLiteral("transformer_beside")) };
        transformers->load({ before });
        transformers->setRecipeUrl(std::nullopt);
        settle();
        recipePath = makeFolder({}) + QStringLiteral("/doc.recipe");
        QFile file(recipePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(recipe.getData());
        file.close();
        window->undoManager().removeAllActions();
        transformers->loadRecipe(QUrl::fromLocalFile(recipePath));
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !transformers->isLoadingRecipe(); }));
        settle();
        ASSERT_EQ(openRecipe(), recipePath.toStdString());
        ASSERT_EQ(shown(field), field.loaded.toStdString()) << field.name;
    }

    // Another rule chosen in the bar, then the recipe's rule again.
    void selectAnotherRuleAndBack()
    {
        ButtonCollectionView* bar = ruleBar->buttonViewController()->collectionView();
        for (int index : { 1, 0 }) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->item(index)->geometry().center());
            settle();
        }
        ASSERT_EQ(dialog->currentTransformerId().toStdString(), "transformer_loaded");
    }

    // The two roads by which the field is loaded after the recipe opens: none
    // more, or the rule chosen again in the bar.
    std::vector<std::pair<const char*, std::function<void()>>> loadRoads()
    {
        return { { "opened", [] {} }, { "chosen again in the bar", [this] { selectAnotherRuleAndBack(); } } };
    }

    QWidget* control(const Field& field) const { return field.control(dialog->currentTransformerView()); }
    std::string shown(const Field& field) const
    {
        QWidget* widget = control(field);
        return (widget ? field.shown(widget) : QStringLiteral("(no such field)")).toStdString();
    }

    // A click into the field, then End: the insertion point after its text.
    void clickInto(const Field& field)
    {
        QWidget* widget = control(field);
        ASSERT_NE(widget, nullptr) << field.name;
        QWidget* target = widget;
        if (auto* tokenField = qobject_cast<TransformDialogTextField*>(widget))
            target = tokenField->tokenTextFieldEditor()->viewport();
        else if (auto* line = widget->findChild<QLineEdit*>())
            target = line; // the line inside a number box, away from its arrows
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(6, target->height() / 2));
        ASSERT_TRUE(widget == QApplication::focusWidget() || widget->isAncestorOf(QApplication::focusWidget()))
            << field.name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    }

    void press(Qt::KeyboardModifiers modifiers)
    {
        // The Edit menu's keys reach only the active window.
        EXPECT_TRUE(window->isActiveWindow());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, modifiers);
        settle();
    }
    void undo() { press(Qt::ControlModifier); }
    void redo() { press(Qt::ControlModifier | Qt::ShiftModifier); }

    // The pause after an edit passes: the rule editor saves what the fields hold.
    void pause()
    {
        while (DelayedUpdateWorker::isPending()) {
            clock.advance(std::chrono::seconds(1));
            settle();
        }
    }
    std::string stored(const Field& field, const QString& id) const
    {
        const auto found = transformers->transformer(id);
        return (found ? field.stored(found->properties) : QStringLiteral("(no such rule)")).toStdString();
    }
    std::string openRecipe() const
    {
        const auto url = transformers->recipeUrl();
        return url ? url->toLocalFile().toStdString() : "(none)";
    }
    bool titleMarksChanges() const { return window->windowTitle().startsWith(QLatin1Char('*')); }

    QTemporaryDir settings;
    std::unique_ptr<DefaultsStore> store;
    // No alert window takes the window's activation.
    ScriptedAlertPresenter alerts;
    ManualClock clock;
    std::shared_ptr<Transformers> transformers;
    std::shared_ptr<TransformViewController> ruleBar;
    std::shared_ptr<TransformViewDialogController> dialog;
    QString recipePath;
};

// Just opened, the recipe's text is what the field holds: Undo undoes the
// open, as the Edit menu says, and Redo opens it again. The texts the
// window's undo and redo put back are no steps of the field either.
TEST_F(FieldUndoTest, UndoInAJustLoadedFieldUndoesWhatTheEditMenuNames)
{
    for (const Field& field : fields()) {
        SCOPED_TRACE(field.name);
        openRecipeOver(field);
        ASSERT_EQ(window->undoAction()->text().toStdString(), "Undo Open Recipe");
        clickInto(field);
        undo();
        EXPECT_EQ(shown(field), field.before.toStdString());
        EXPECT_EQ(openRecipe(), "(none)") << "the recipe is closed again";
        pause();
        EXPECT_EQ(stored(field, "transformer_before"), field.before.toStdString());

        ASSERT_EQ(window->undoAction()->text().toStdString(), "Undo") << "nothing left to undo";
        ASSERT_EQ(window->redoAction()->text().toStdString(), "Redo Open Recipe");
        clickInto(field);
        redo();
        EXPECT_EQ(shown(field), field.loaded.toStdString());
        EXPECT_EQ(openRecipe(), recipePath.toStdString());
        pause();
        EXPECT_EQ(stored(field, "transformer_loaded"), field.loaded.toStdString());
        EXPECT_FALSE(titleMarksChanges()) << window->windowTitle().toStdString();

        // Put back by the window's redo, the text is no step of the field either.
        clickInto(field);
        undo();
        EXPECT_EQ(shown(field), field.before.toStdString());
        EXPECT_EQ(openRecipe(), "(none)");
    }
}

// With nothing to undo in the window either, Undo changes nothing: the field
// keeps what was loaded, the rule is not saved empty, the recipe stays saved.
// Loaded by opening the recipe, or by choosing the rule again in the bar.
TEST_F(FieldUndoTest, UndoWithNothingToUndoKeepsTheLoadedText)
{
    for (const auto& [road, take] : loadRoads()) {
        for (const Field& field : fields()) {
            SCOPED_TRACE(std::string(field.name) + ", " + road);
            openRecipeOver(field);
            window->undoManager().removeAllActions();
            take();
            ASSERT_EQ(shown(field), field.loaded.toStdString());
            ASSERT_EQ(window->undoAction()->text().toStdString(), "Undo");
            clickInto(field);
            undo();
            EXPECT_EQ(shown(field), field.loaded.toStdString());
            redo();
            EXPECT_EQ(shown(field), field.loaded.toStdString());
            pause();
            EXPECT_EQ(stored(field, "transformer_loaded"), field.loaded.toStdString());
            EXPECT_FALSE(transformers->hasUnsavedChanges());
            EXPECT_FALSE(titleMarksChanges()) << window->windowTitle().toStdString();
        }
    }
}

// Typed in the field: Undo takes back the typing only, Redo types it again;
// the next Undo goes back further, to Open Recipe.
TEST_F(FieldUndoTest, UndoAfterTypingUndoesTheTypingOnly)
{
    for (const auto& [road, take] : loadRoads()) {
        for (const Field& field : fields()) {
            SCOPED_TRACE(std::string(field.name) + ", " + road);
            openRecipeOver(field);
            take();
            clickInto(field);
            QTest::keyClicks(QApplication::focusWidget(), field.typed);
            ASSERT_EQ(shown(field), (field.loaded + field.typed).toStdString());
            undo();
            EXPECT_EQ(shown(field), field.loaded.toStdString());
            EXPECT_EQ(window->undoAction()->text().toStdString(), "Undo Open Recipe") << "the window's step is still there";
            EXPECT_EQ(openRecipe(), recipePath.toStdString());
            redo();
            EXPECT_EQ(shown(field), (field.loaded + field.typed).toStdString());
            undo();
            pause();
            EXPECT_EQ(stored(field, "transformer_loaded"), field.loaded.toStdString());
            EXPECT_FALSE(titleMarksChanges()) << window->windowTitle().toStdString();

            // The typing undone, the step before it is next.
            clickInto(field);
            undo();
            EXPECT_EQ(shown(field), field.before.toStdString());
            EXPECT_EQ(openRecipe(), "(none)");
        }
    }
}

// A token chosen in the token panel goes into the field as typing does: Undo
// takes back the token, and keeps what was typed before it.
TEST_F(FieldUndoTest, UndoTakesBackATokenChosenInThePanel)
{
    const Field& field = fields().at(2);
    openRecipeOver(field);
    clickInto(field);
    QTest::keyClicks(QApplication::focusWidget(), field.typed);
    AppNotification::InsertToken::post(QStringLiteral("file-size"));
    settle();
    ASSERT_EQ(shown(field), (field.loaded + field.typed + "<file-size>").toStdString());
    undo();
    EXPECT_EQ(shown(field), (field.loaded + field.typed).toStdString());
    undo();
    EXPECT_EQ(shown(field), field.loaded.toStdString());
}

namespace {

// How the rule with the field came to be shown, and what the step before the
// typing is.
struct Road {
    const char* name;
    // The Edit menu's name of the step before the typing.
    const char* stepBefore;
};

const std::vector<Road>& roads()
{
    static const std::vector<Road> all { { "opened from a recipe", "Open Recipe" },
        { "opened, then chosen again in the bar", "Open Recipe" }, { "added", "Add Rename Action" } };
    return all;
}

// The rules as a recipe holds them: every stored value, in order.
QByteArray rulesOf(const Transformers& transformers)
{
    Recipe recipe;
    recipe.recipeFormatVersion = Recipe::RECIPE_FORMAT_VERSION.description();
    recipe.transformers = transformers.list();
    return recipe.getData();
}

} // namespace

// One history: typing is a step of the window's, saved after a pause or when
// Undo, Redo or the Edit menu comes first. Each Undo goes further back and
// never puts back what an earlier one took away; Redo walks forward the same
// way; the Edit menu names the next step each time.
class OneHistoryTest : public FieldUndoTest {
protected:
    // The rule with the field shown, on one of the roads; its id.
    QString takeRoad(const Road& road, const Field& field)
    {
        openRecipeOver(field);
        if (road.name == roads().at(1).name)
            selectAnotherRuleAndBack();
        if (road.name == roads().at(2).name) {
            QAction* add = nullptr;
            for (QAction* item : window->findChildren<QAction*>())
                if (item->property(MainMenu::RULE_KIND_PROPERTY).toString() == rawValue(field.kind))
                    add = item;
            if (!add)
                return {};
            add->trigger();
            settle();
        }
        return dialog->currentTransformerId();
    }

    // The Edit menu opened as the user opens it; `whileOpen` sees it open,
    // then it is closed (if still open) and the window is active again.
    void withEditMenuOpen(const std::function<void(QMenu&)>& whileOpen)
    {
        QMenu* edit = nullptr;
        for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
            if (menu->title() == QLatin1String("&Edit"))
                edit = menu;
        ASSERT_NE(edit, nullptr);
        edit->popup(window->mapToGlobal(QPoint(10, 10)));
        whileOpen(*edit);
        edit->close();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
    }

    // The names of the Edit menu's Undo and Redo as the user sees them, "-"
    // for an item that is off.
    std::pair<std::string, std::string> editMenu()
    {
        const auto name = [](const QAction* item) { return item->isEnabled() ? item->text().toStdString() : "-"; };
        std::pair<std::string, std::string> names { "(no menu)", "(no menu)" };
        withEditMenuOpen([&](QMenu&) { names = { name(window->undoAction()), name(window->redoAction()) }; });
        return names;
    }

    // The Edit menu's Undo (or Redo) clicked, as the user clicks it.
    void chooseInEditMenu(bool redo)
    {
        withEditMenuOpen([&](QMenu& edit) {
            QAction* item = redo ? window->redoAction() : window->undoAction();
            QTest::mouseClick(&edit, Qt::LeftButton, {}, edit.actionGeometry(item).center());
        });
    }

    void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }

    // An edit ends: a pause passes (a number box takes Return first).
    void endEdit(const Field& field)
    {
        if (field.returnEndsEdit)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        pause();
    }

    // The token panel beside a Find field shown, its search box empty with
    // nothing to undo, and focused; null if it could not be.
    QLineEdit* focusTheTokenSearchBox()
    {
        auto* find = qobject_cast<FindTextTransformerViewController*>(dialog->currentTransformerView()->viewController());
        if (!find)
            return nullptr;
        QPointer<TokenAttributePanelController> panel = window->findChild<TokenAttributePanelController*>();
        if (!panel || !panel->isVisible()) {
            QTest::mouseClick(find->addAttributeButton(), Qt::LeftButton);
            const bool shown = TestEnvironment::processEventsUntil([&] {
                panel = window->findChild<TokenAttributePanelController*>();
                return panel && panel->isVisible();
            });
            if (!shown)
                return nullptr;
        }
        QLineEdit* search = panel->searchBox();
        search->setText(QString()); // and no history
        search->setFocus(Qt::TabFocusReason);
        return QApplication::focusWidget() == search ? search : nullptr;
    }

    std::string undoName() const { return window->undoAction()->text().toStdString(); }
    std::string redoName() const { return window->redoAction()->text().toStdString(); }
};

// The issue's own steps: a recipe whose Replace rule finds IMG; X typed at
// the end of Find; the save runs between the presses.
TEST_F(OneHistoryTest, SecondUndoGoesBackToTheRecipeNotToTheTyping)
{
    const Field& field = fields().at(0);
    openRecipeOver(field);
    clickInto(field);
    type(QStringLiteral("X"));
    pause();
    ASSERT_EQ(shown(field), "IMGX");
    undo();
    pause();
    EXPECT_EQ(shown(field), "IMG");
    EXPECT_EQ(stored(field, QStringLiteral("transformer_loaded")), "IMG");
    undo();
    pause();
    EXPECT_EQ(openRecipe(), "(none)") << "the second press undoes Open Recipe";
    EXPECT_EQ(shown(field), "old");
    EXPECT_EQ(stored(field, QStringLiteral("transformer_before")), "old");
    EXPECT_EQ(undoName(), "Undo");
}

// The same with the presses in one go, no turn of the event loop between
// them: the second press comes before the editor shows the rule again.
TEST_F(OneHistoryTest, PressesInOneGoGoBackAsFarAsTheyAreMany)
{
    const Field& field = fields().at(0);
    openRecipeOver(field);
    clickInto(field);
    type(QStringLiteral("X"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    pause();
    EXPECT_EQ(openRecipe(), "(none)");
    EXPECT_EQ(transformers->currentTransformerId().value_or(QString()).toStdString(), "transformer_before");
    EXPECT_FALSE(dialog->isHidden());
    EXPECT_EQ(shown(field), "old");
    EXPECT_EQ(undoName(), "Undo");
    EXPECT_EQ(redoName(), "Redo Open Recipe");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    pause();
    EXPECT_EQ(shown(field), "IMGX");
    EXPECT_EQ(stored(field, QStringLiteral("transformer_loaded")), "IMGX");
    EXPECT_EQ(redoName(), "Redo");
}

// Two edits typed in a field, then Undo three times and Redo three times,
// with the save running between the presses or with quick presses: in every
// field kind, on every road to the rule.
TEST_F(OneHistoryTest, UndoGoesBackStepByStepAndRedoComesForward)
{
    for (const bool quick : { false, true }) {
        for (const Road& road : roads()) {
            for (const Field& field : fields()) {
                SCOPED_TRACE(std::string(field.name) + ", " + road.name + (quick ? ", quick presses" : ", saved between presses"));
                const QString id = takeRoad(road, field);
                ASSERT_FALSE(id.isEmpty());
                const std::string start = shown(field);
                const std::string first = start + field.typed.toStdString();
                const std::string second = first + field.typedNext.toStdString();
                const auto between = [&] {
                    if (!quick)
                        pause();
                };
                const auto expectShownAndStored = [&](const std::string& text) {
                    EXPECT_EQ(shown(field), text);
                    EXPECT_EQ(stored(field, id), text);
                };
                ASSERT_EQ(undoName(), std::string("Undo ") + road.stepBefore);
                clickInto(field);
                type(field.typed);
                endEdit(field);
                expectShownAndStored(first);
                EXPECT_EQ(undoName(), "Undo Update Rename Action") << "the first edit is a step";
                type(field.typedNext);
                between();

                undo();
                expectShownAndStored(first);
                EXPECT_EQ(undoName(), "Undo Update Rename Action");
                EXPECT_EQ(redoName(), "Redo Update Rename Action");
                between();
                undo();
                expectShownAndStored(start);
                EXPECT_EQ(undoName(), std::string("Undo ") + road.stepBefore);
                between();
                undo();
                EXPECT_EQ(redoName(), std::string("Redo ") + road.stepBefore);
                EXPECT_NE(stored(field, id), first) << "an earlier press's undo is never put back";
                EXPECT_NE(stored(field, id), second);
                if (road.stepBefore == std::string("Open Recipe")) {
                    EXPECT_EQ(openRecipe(), "(none)");
                    EXPECT_EQ(shown(field), field.before.toStdString());
                } else {
                    EXPECT_FALSE(transformers->transformer(id)) << "the added rule is gone";
                }
                between();

                redo();
                expectShownAndStored(start);
                EXPECT_EQ(redoName(), "Redo Update Rename Action");
                between();
                redo();
                expectShownAndStored(first);
                between();
                redo();
                expectShownAndStored(second);
                EXPECT_EQ(redoName(), "Redo");
                EXPECT_EQ(undoName(), "Undo Update Rename Action");
                between();
                undo();
                expectShownAndStored(first);
                pause();
                expectShownAndStored(first);
            }
        }
    }
}

// Typed and not saved yet, the typing is what the Edit menu's Undo names.
TEST_F(OneHistoryTest, TheEditMenuNamesTypingNotSavedYet)
{
    const Field& field = fields().at(0);
    openRecipeOver(field);
    clickInto(field);
    type(field.typed);
    ASSERT_TRUE(DelayedUpdateWorker::isPending());
    EXPECT_EQ(editMenu(), std::make_pair(std::string("Undo Update Rename Action"), std::string("-")));
    EXPECT_EQ(stored(field, QStringLiteral("transformer_loaded")), "IMGX");
    EXPECT_FALSE(DelayedUpdateWorker::isPending());
}

// Every step the Edit menu offers undone, then every step redone: the rules
// end exactly as they were, and each redo brings back the rules the matching
// undo left. Two edits of a field and one of the enabled switch.
TEST_F(OneHistoryTest, UndoingEveryStepThenRedoingEveryStepEndsWhereItStarted)
{
    for (const Road& road : roads()) {
        for (const Field& field : { fields().at(0), fields().at(3) }) {
            SCOPED_TRACE(std::string(field.name) + ", " + road.name);
            ASSERT_FALSE(takeRoad(road, field).isEmpty());
            clickInto(field);
            type(field.typed);
            endEdit(field);
            QTest::mouseClick(static_cast<QWidget*>(dialog->enabledSwitch()), Qt::LeftButton, {}, QPoint(6, dialog->enabledSwitch()->height() / 2));
            settle();
            clickInto(field);
            type(field.typedNext);
            // The Edit menu looked at: the typing is the newest step it offers.
            EXPECT_EQ(editMenu().first, "Undo Update Rename Action");
            std::vector<QByteArray> walkedBack { rulesOf(*transformers) };
            while (window->undoAction()->isEnabled()) {
                if (QApplication::focusWidget()) {
                    undo();
                } else {
                    window->undoAction()->trigger();
                    settle();
                }
                walkedBack.push_back(rulesOf(*transformers));
                ASSERT_LT(walkedBack.size(), 20u) << "Undo never runs out";
            }
            while (window->redoAction()->isEnabled()) {
                window->redoAction()->trigger();
                settle();
                walkedBack.pop_back();
                ASSERT_FALSE(walkedBack.empty());
                EXPECT_EQ(rulesOf(*transformers).toStdString(), walkedBack.back().toStdString());
            }
            EXPECT_EQ(walkedBack.size(), 1u) << "as many redos as undos";
            EXPECT_EQ(rulesOf(*transformers).toStdString(), walkedBack.front().toStdString());
        }
    }
}

// A cell of the lookup table, in a Conversion rule a recipe opened: one edit
// is one step, whether the cell was left before Undo or Undo was pressed in
// it, and the save may run between the presses or not.
TEST_F(OneHistoryTest, OneEditOfALookupCellIsOneStep)
{
    const int duration = SidePanelViewController::animationDuration;
    SidePanelViewController::animationDuration = 0;
    Field lookup { "the lookup table's first Replace cell", TransformerType::conversion,
        [](TransformerProperties& p, const QString& text) {
            p.conversionType = ConversionType::lookup;
            p.conversionLookup = QList<QStringList> { { QStringLiteral("a"), text } };
        },
        [](const TransformerProperties& p) { return p.conversionLookup.value_or(QList<QStringList>()).value(0).value(1); },
        // The table is in the side panel: the setup looks at the rule the editor shows.
        [](TransformerView* view) -> QWidget* { return view ? view->viewController() : nullptr; },
        [this](QWidget*) {
            const auto rule = transformers->transformer(dialog->currentTransformerId());
            return rule ? rule->properties.conversionLookup.value_or(QList<QStringList>()).value(0).value(1) : QString();
        },
        "0", "1", "2" };
    for (const bool leaveTheCell : { true, false }) {
        for (const bool quick : { false, true }) {
            SCOPED_TRACE(std::string(leaveTheCell ? "cell left" : "Undo pressed in the cell") + (quick ? ", quick presses" : ", saved between presses"));
            openRecipeOver(lookup);
            AppNotification::post(NotificationName::showLookupTable);
            QPointer<LookupTablePanelController> panel;
            ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
                panel = window->findChild<LookupTablePanelController*>();
                return panel && panel->isVisible();
            }));
            settle();
            const auto cell = [&] {
                return panel ? panel->lookupTable()->tableView()->model()->index(0, 1).data().toString().toStdString() : "(no table)";
            };
            const auto storedCell = [&] { return stored(lookup, QStringLiteral("transformer_loaded")); };
            ASSERT_EQ(cell(), "1");
            const int steps = window->undoManager().undoCount();

            QTableView* table = panel->lookupTable()->tableView();
            // The cell opened as a double click opens it; the typing goes in by the keys.
            table->setCurrentIndex(table->model()->index(0, 1));
            table->edit(table->currentIndex());
            settle();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
            type(QStringLiteral("2"));
            ASSERT_TRUE(qobject_cast<QLineEdit*>(QApplication::focusWidget())) << "typing opened the cell";
            if (leaveTheCell)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            settle();
            if (!quick)
                pause();
            undo();
            EXPECT_EQ(window->undoManager().undoCount(), steps) << "the edit was one step, and it is undone";
            EXPECT_EQ(redoName(), "Redo Update Lookup Table");
            EXPECT_EQ(undoName(), "Undo Open Recipe");
            EXPECT_EQ(storedCell(), "1");
            EXPECT_EQ(cell(), "1");
            pause();
            EXPECT_EQ(window->undoManager().undoCount(), steps) << "nothing saved again behind the undo";
            EXPECT_EQ(storedCell(), "1");
            redo();
            EXPECT_EQ(storedCell(), "12");
            EXPECT_EQ(cell(), "12");
            EXPECT_EQ(undoName(), "Undo Update Lookup Table");
            pause();
            undo();
            undo();
            EXPECT_EQ(openRecipe(), "(none)");
            AppNotification::post(NotificationName::hideLookupTable);
            settle();
        }
    }
    SidePanelViewController::animationDuration = duration;
}

namespace {

struct UnchangedDescription {
    const char* name;
    std::optional<QString> description;
    // Typed, then taken back with Backspace.
    QString typedAndErased;
    bool bin;
};

// The rules' ids in order, as the list holds them and as the bar's buttons show them.
std::string order(const Transformers& rules)
{
    QStringList ids;
    for (const Transformer& rule : rules.list())
        ids << rule.id;
    return ids.join(' ').toStdString();
}

std::string shownOrder(const ButtonCollectionView* bar)
{
    QStringList ids;
    for (int k = 0; k + 1 < bar->numberOfItems(); ++k)
        ids << (bar->item(k)->transformer() ? bar->item(k)->transformer()->id : QStringLiteral("(none)"));
    return ids.join(' ').toStdString();
}

} // namespace

// A step undone, then the rule's description opened and closed with the text
// it showed: that makes no step, and Redo still redoes the step.
TEST_F(OneHistoryTest, ADescriptionClosedUnchangedKeepsRedo)
{
    const QList<UnchangedDescription> cases {
        { "none, Return", std::nullopt, QString(), false },
        { "none, typed and erased, Return", std::nullopt, QStringLiteral("ab"), false },
        { "none, bin", std::nullopt, QString(), true },
        { "a description, Return", QStringLiteral("trip"), QString(), false },
    };
    for (const UnchangedDescription& c : cases) {
        SCOPED_TRACE(c.name);
        Transformer made = Transformer::newTransformer();
        made.type = TransformerType::prefix;
        made.description = c.description;
        transformers->load({ made });
        settle();
        pause();
        window->undoManager().removeAllActions();
        QTest::mouseClick(dialog->enabledSwitch(), Qt::LeftButton);
        settle();
        undo();
        ASSERT_EQ(editMenu(), std::make_pair(std::string("-"), std::string("Redo Update Rename Action")));
        ASSERT_FALSE(transformers->list().at(0).disabled);

        QTest::mouseClick(dialog->descriptionButton(), Qt::LeftButton);
        DescriptionEditView* popover = dialog->descriptionEditView();
        ASSERT_NE(popover, nullptr);
        QLineEdit* line = popover->tooltipTextField();
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return line->hasFocus(); }));
        QTest::keyClicks(line, c.typedAndErased);
        for (qsizetype i = 0; i < c.typedAndErased.size(); ++i)
            QTest::keyClick(line, Qt::Key_Backspace);
        if (c.bin)
            QTest::mouseClick(popover->binButton(), Qt::LeftButton);
        else
            QTest::keyClick(line, Qt::Key_Return);
        settle();
        ASSERT_EQ(dialog->descriptionEditView(), nullptr) << "closed";
        EXPECT_EQ(transformers->list().at(0).description, c.description);
        EXPECT_EQ(editMenu(), std::make_pair(std::string("-"), std::string("Redo Update Rename Action")));

        redo();
        EXPECT_TRUE(transformers->list().at(0).disabled) << "redone";
        EXPECT_EQ(undoName(), "Undo Update Rename Action");
    }
}

// The first rule dragged along the bar to the last place and let go over
// "Add": it stays where the bar shows it, as one step that Undo takes back
// and Redo makes again. The drag's events reach the bar as the desktop sends
// them while the pointer moves (the offscreen platform runs no drag itself).
TEST_F(OneHistoryTest, ARuleDroppedOnAddStaysAsOneMoveStep)
{
    QList<Transformer> made;
    for (TransformerType kind : { TransformerType::prefix, TransformerType::suffix, TransformerType::insert }) {
        made << Transformer::newTransformer();
        made.last().type = kind;
    }
    transformers->load(made);
    settle();
    pause();
    window->undoManager().removeAllActions();
    const std::string before = order(*transformers);
    const std::string moved = QStringList { made[1].id, made[2].id, made[0].id }.join(' ').toStdString();
    ButtonCollectionView* bar = ruleBar->buttonViewController()->collectionView();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->item(0)->geometry().center());
    settle();
    ASSERT_EQ(transformers->currentTransformerId(), made[0].id);

    ButtonViewDelegate* delegate = ruleBar->buttonViewController()->delegate();
    ASSERT_TRUE(delegate->canDragItemsAt(bar, { 0 }));
    delegate->willBeginAt(bar, { 0 });
    QMimeData data;
    data.setData(Transformer::pasteboardType, QByteArray());
    QDragEnterEvent enter(bar->item(0)->geometry().center(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &enter);
    ASSERT_TRUE(enter.isAccepted());
    const auto dragTo = [&](const QPoint& position) {
        QDragMoveEvent move(position, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        settle();
    };
    dragTo(bar->item(1)->geometry().center());
    dragTo(bar->item(2)->geometry().center());
    ASSERT_EQ(order(*transformers), moved);
    ASSERT_EQ(shownOrder(bar), moved) << "the bar shows it last";
    const QPoint add = bar->item(3)->geometry().center();
    dragTo(add);
    QDropEvent drop(QPointF(add), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &drop);
    delegate->endedAt(bar, bar->mapToGlobal(add));
    settle();
    pause();

    EXPECT_EQ(order(*transformers), moved);
    EXPECT_EQ(shownOrder(bar), moved);
    EXPECT_EQ(editMenu(), std::make_pair(std::string("Undo Move Rename Action"), std::string("-")));
    undo();
    EXPECT_EQ(order(*transformers), before);
    EXPECT_EQ(shownOrder(bar), before);
    EXPECT_EQ(editMenu(), std::make_pair(std::string("-"), std::string("Redo Move Rename Action")));
    redo();
    EXPECT_EQ(order(*transformers), moved);
    EXPECT_EQ(shownOrder(bar), moved);
    EXPECT_EQ(editMenu(), std::make_pair(std::string("Undo Move Rename Action"), std::string("-")));
}

// In the main window a field's context menu offers no Undo or Redo of its
// own: the Edit menu's are the only ones. A field in a popup keeps its own.
TEST_F(OneHistoryTest, ContextMenusOfTheWindowsFieldsOfferNoUndoOfTheirOwn)
{
    for (const Field& field : fields()) {
        SCOPED_TRACE(field.name);
        openRecipeOver(field);
        clickInto(field);
        type(field.typed);
        QWidget* target = QApplication::focusWidget();
        std::vector<std::string> undoItems;
        // A spin box's menu runs its own loop: looked at from inside it.
        QTimer::singleShot(0, window.get(), [&] {
            QWidget* popup = QApplication::activePopupWidget();
            if (auto* menu = qobject_cast<QMenu*>(popup)) {
                for (QAction* item : menu->actions()) {
                    const QString title = item->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
                    if (title == QLatin1String("Undo") || title == QLatin1String("Redo"))
                        undoItems.push_back(title.toStdString() + (item->isEnabled() ? " on" : " off"));
                }
                menu->close();
            }
        });
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(4, 4), target->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(target, &event);
        settle();
        EXPECT_EQ(undoItems, (std::vector<std::string> { "Undo off", "Redo off" }));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        pause();
    }

    // The description popover's line is in a window of its own.
    openRecipeOver(fields().at(0));
    dialog->descriptionEdit();
    settle();
    DescriptionEditView* popover = dialog->descriptionEditView();
    ASSERT_TRUE(popover);
    auto* line = popover->findChild<QLineEdit*>();
    ASSERT_TRUE(line && line->hasFocus());
    QTest::keyClicks(line, QStringLiteral("note"));
    QTest::keyClick(line, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(line->text().toStdString(), "") << "the line undid its own typing";
    EXPECT_EQ(openRecipe(), recipePath.toStdString()) << "the window's step stays";
    popover->close();
    settle();
}

// The token panel's search box is no part of the rules: its typing is no step
// of the window's, so Undo in it first takes back that typing, and only then
// the rules' steps, as the Edit menu names them.
TEST_F(OneHistoryTest, TheTokenSearchBoxUndoesItsOwnTypingBeforeTheRules)
{
    const int duration = SidePanelViewController::animationDuration;
    SidePanelViewController::animationDuration = 0;
    const Field& field = fields().at(0);
    openRecipeOver(field);
    clickInto(field);
    type(QStringLiteral("X"));
    pause();
    ASSERT_EQ(undoName(), "Undo Update Rename Action");

    QLineEdit* search = focusTheTokenSearchBox();
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(search, QStringLiteral("gps"));
    settle();

    undo();
    EXPECT_EQ(search->text().toStdString(), "") << "the box took back its own typing";
    EXPECT_EQ(shown(field), "IMGX");
    EXPECT_EQ(undoName(), "Undo Update Rename Action") << "the rules' step stays";
    EXPECT_EQ(window->undoManager().redoCount(), 0) << "the box's typing is no step of the window's";
    EXPECT_EQ(editMenu(), std::make_pair(std::string("Undo Update Rename Action"), std::string("Redo Typing")))
        << "the box's own redo comes first, as with its key";

    undo();
    pause();
    EXPECT_EQ(shown(field), "IMG") << "with nothing of its own to undo, the key is the window's";
    EXPECT_EQ(stored(field, QStringLiteral("transformer_loaded")), "IMG");
    EXPECT_EQ(window->undoManager().redoActionName().toStdString(), "Update Rename Action");
    SidePanelViewController::animationDuration = duration;
}

// In the search box the Edit menu's Undo and Redo do what their keys do, and
// name it: the box's own typing first, the rules' steps once the box has none
// in that direction. Walked with the keys and with the menu's items alike,
// also when the window has no step of its own.
TEST_F(OneHistoryTest, TheEditMenuDoesWhatTheKeysDoInTheTokenSearchBox)
{
    const int duration = SidePanelViewController::animationDuration;
    SidePanelViewController::animationDuration = 0;
    const Field& field = fields().at(0);
    using Names = std::pair<std::string, std::string>;
    for (const bool byMenu : { false, true }) {
        SCOPED_TRACE(byMenu ? "the Edit menu's items" : "the keys");
        const auto act = [&](bool redo) {
            if (byMenu)
                chooseInEditMenu(redo);
            else
                press(redo ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        };
        openRecipeOver(field);
        clickInto(field);
        type(QStringLiteral("X"));
        pause();
        QLineEdit* search = focusTheTokenSearchBox();
        ASSERT_NE(search, nullptr);
        type(QStringLiteral("gps"));
        settle();
        const auto expectNow = [&](const char* box, const char* rule, const Names& menu, int line) {
            SCOPED_TRACE(line);
            EXPECT_EQ(QApplication::focusWidget(), search);
            EXPECT_EQ(search->text().toStdString(), box);
            EXPECT_EQ(shown(field), rule);
            EXPECT_EQ(stored(field, QStringLiteral("transformer_loaded")), rule);
            EXPECT_EQ(editMenu(), menu);
        };
        expectNow("gps", "IMGX", { "Undo Typing", "-" }, __LINE__);
        act(false);
        expectNow("", "IMGX", { "Undo Update Rename Action", "Redo Typing" }, __LINE__);
        act(true);
        expectNow("gps", "IMGX", { "Undo Typing", "-" }, __LINE__);
        act(false);
        act(false);
        expectNow("", "IMG", { "Undo Open Recipe", "Redo Typing" }, __LINE__);
        act(true);
        expectNow("gps", "IMG", { "Undo Typing", "Redo Update Rename Action" }, __LINE__);
        act(true);
        expectNow("gps", "IMGX", { "Undo Typing", "-" }, __LINE__);

        // The window's Undo has nothing to take: the box's typing is still there to undo.
        window->undoManager().removeAllActions();
        settle();
        expectNow("gps", "IMGX", { "Undo Typing", "-" }, __LINE__);
        act(false);
        expectNow("", "IMGX", { "-", "Redo Typing" }, __LINE__);
        act(true);
        expectNow("gps", "IMGX", { "Undo Typing", "-" }, __LINE__);
        pause();
    }
    SidePanelViewController::animationDuration = duration;
}

// A key no shortcut of the window took goes to the focused field; in the main
// window it is still the window's Undo or Redo, not the field's: the
// desktop's other keys for them (Ctrl+Y where Redo has it too), and the
// menu's own key while its item is off. In every kind of field.
TEST_F(OneHistoryTest, UndoAndRedoKeysNoShortcutTookAreTheWindowsInEveryField)
{
    const auto othersOf = [](QKeySequence::StandardKey command, const QAction* item) {
        QList<QKeySequence> others = QKeySequence::keyBindings(command);
        for (const QKeySequence& held : item->shortcuts())
            others.removeAll(held);
        return others;
    };
    const QList<QKeySequence> otherUndoKeys = othersOf(QKeySequence::Undo, window->undoAction());
    const QList<QKeySequence> otherRedoKeys = othersOf(QKeySequence::Redo, window->redoAction());
    const auto pressKey = [&](const QKeySequence& key) {
        QTest::keySequence(QApplication::focusWidget(), key);
        settle();
    };
    for (const Field& field : fields()) {
        SCOPED_TRACE(field.name);
        const std::string loaded = field.loaded.toStdString();
        const std::string typed = (field.loaded + field.typed).toStdString();
        const auto expectShownAndStored = [&](const std::string& text) {
            EXPECT_EQ(shown(field), text);
            EXPECT_EQ(stored(field, QStringLiteral("transformer_loaded")), text);
        };

        openRecipeOver(field);
        clickInto(field);
        type(field.typed);
        endEdit(field);
        expectShownAndStored(typed);
        for (const QKeySequence& key : otherRedoKeys) {
            SCOPED_TRACE(key.toString().toStdString());
            undo();
            expectShownAndStored(loaded);
            pressKey(key);
            expectShownAndStored(typed);
            EXPECT_EQ(undoName(), "Undo Update Rename Action");
            EXPECT_EQ(redoName(), "Redo");
        }
        for (const QKeySequence& key : otherUndoKeys) {
            SCOPED_TRACE(key.toString().toStdString());
            pressKey(key);
            expectShownAndStored(loaded);
            EXPECT_EQ(redoName(), "Redo Update Rename Action");
            redo();
            expectShownAndStored(typed);
        }

        // Nothing to undo in the window: the Undo item is off, and its key,
        // pressed after typing, takes back that typing.
        openRecipeOver(field);
        window->undoManager().removeAllActions();
        settle();
        clickInto(field);
        type(field.typed);
        ASSERT_FALSE(window->undoAction()->isEnabled());
        undo();
        expectShownAndStored(loaded);
        EXPECT_EQ(redoName(), "Redo Update Rename Action");
        redo();
        expectShownAndStored(typed);
        pause();
    }
}

// Commands of the window right after typing in a rule's field, before the
// pause has saved it, or after: the command works on the rules as the field
// shows them, with the typing as a step of its own before the command's.
class TypingBeforeACommandTest : public OneHistoryTest {
protected:
    void TearDown() override
    {
        delegate.reset();
        OneHistoryTest::TearDown();
    }

    // A key pressed where the focus is; where nothing has it, the window
    // takes it, as the active window takes a key on the desktop.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {})
    {
        keyOpeningAPanel(k, modifiers);
        settle();
    }
    // The same, for a command whose file panel shows next: the panel's folder
    // view may keep the event loop busy while it shows.
    void keyOpeningAPanel(Qt::Key k, Qt::KeyboardModifiers modifiers)
    {
        if (!QApplication::focusWidget())
            window->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), k, modifiers);
    }

    // Ctrl+Z and Ctrl+Shift+Z, also where a command left no field with the
    // focus; pressed once a recipe the last step loaded is in and the window
    // takes input again, as a user sees it ready.
    void undo() { keyWhenReady(Qt::Key_Z, Qt::ControlModifier); }
    void redo() { keyWhenReady(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
    void keyWhenReady(Qt::Key k, Qt::KeyboardModifiers modifiers)
    {
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !transformers->isLoadingRecipe() && !inputBlock.isBlocked(); }));
        key(k, modifiers);
    }

    // The menu item of a command without a key of its own, chosen.
    void choose(const QString& selector)
    {
        chooseOpeningAPanel(selector);
        settle();
    }
    void chooseOpeningAPanel(const QString& selector)
    {
        QAction* found = nullptr;
        for (QAction* item : window->findChildren<QAction*>())
            if (item->property(MainMenu::SELECTOR_PROPERTY).toString() == selector
                && item->property(MainMenu::RULE_KIND_PROPERTY).toString().isEmpty())
                found = item;
        ASSERT_NE(found, nullptr) << selector.toStdString();
        window->validateMenuItems();
        found->trigger();
    }

    void backToTheWindow()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        if (!window->isVisible())
            window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
    }

    // The file panel of a command answered with `path`.
    void answerPanel(const std::function<QFileDialog*()>& panel, const QString& path)
    {
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return panel() != nullptr; }));
        panel()->setDirectory(QFileInfo(path).path());
        // The panel's name field takes a chosen file only while it has no focus.
        panel()->setFocus();
        panel()->selectFile(path);
        ASSERT_EQ(panel()->selectedFiles().join(QLatin1Char('|')).toStdString(), path.toStdString());
        // A question of the panel's own is a fault here: told, and closed.
        QTimer::singleShot(0, window.get(), [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << box->text().toStdString();
                box->reject();
            }
        });
        QMetaObject::invokeMethod(panel(), "accept");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        backToTheWindow();
    }
    void saveAs(const QString& path)
    {
        keyOpeningAPanel(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        answerPanel([] { return globalAction<SaveRecipeMenuAction>()->savePanel(); }, path);
    }

    bool opened(const QString& path)
    {
        return TestEnvironment::processEventsUntil(
            [&] { return !transformers->isLoadingRecipe() && transformers->recipeUrl() == QUrl::fromLocalFile(path); });
    }

    // A second recipe beside the first, with one rule of its own.
    QString writeOtherRecipe()
    {
        const QString path = QFileInfo(recipePath).dir().filePath(QStringLiteral("other.recipe"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"recipe_format_version":"9.1","transformers":[{"id":"transformer_other","type":"trim","properties":{}}]})");
        return path;
    }

    AppDelegate& appDelegate()
    {
        if (!delegate)
            delegate = std::make_unique<AppDelegate>(window.get());
        return *delegate;
    }

    ButtonCollectionView* bar() const { return ruleBar->buttonViewController()->collectionView(); }

    std::unique_ptr<AppDelegate> delegate;
    UserInputBlockObserver inputBlock { [](bool) {} };
};

// Every command that reads, writes, replaces or removes the rules or the
// recipe, pressed right after "X" is typed at the end of the recipe's Find
// field (within the pause) or after the pause: the typing is in what it
// saves, asks about and takes away, and Undo brings it back as its own step.
TEST_F(TypingBeforeACommandTest, EveryCommandTakesTheTypingAsAStepFirst)
{
    const std::string typing = "Update Rename Action";
    const std::string question = "Do you want to save the changes made to the recipe “doc”?";
    struct Command {
        const char* name;
        // The answer to the question about unsaved changes; none asked when negative.
        int answer;
        // The Edit menu's name of the step the command makes (its start); none when empty.
        std::string step;
        std::function<void()> press;
        // What else holds after it.
        std::function<void()> check;
    };
    QString other;
    const auto typedIn = [](const QByteArray& recipe) { return recipe.contains("IMGX"); };
    // A click as the desktop delivers it: to the window under the pointer.
    const auto clickAt = [](QWidget* widget, QPoint at) {
        QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, widget->mapTo(widget->window(), at));
    };
    // The rule's kind chosen in its popup list with the pointer.
    const auto chooseKind = [&](const QString& kind) {
        QComboBox* kinds = dialog->typeSelector();
        clickAt(kinds, kinds->rect().center());
        QAbstractItemView* list = kinds->view();
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return list->isVisible(); }));
        const QModelIndex item = kinds->model()->index(kinds->findText(kind), 0);
        ASSERT_TRUE(item.isValid());
        clickAt(list->viewport(), list->visualRect(item).center());
    };
    // An item of the shown rule's button's context menu, opened with the
    // menu key on the button as Tab reaches it (the desktop delivers the key
    // to the window as a request for the focused control's menu) and chosen
    // with the pointer. (A right click selects the rule again first, which
    // saves the typing on its own.)
    const auto chooseInTheButtonsMenu = [&](const QString& title) {
        bar()->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(bar()->focusIndex(), std::optional<int>(0));
        const QPoint at = bar()->item(0)->geometry().center();
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, bar()->mapTo(window.get(), at), bar()->mapToGlobal(at));
        QCoreApplication::sendEvent(window->windowHandle(), &menuKey);
        QMenu* menu = nullptr;
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        }));
        QAction* found = nullptr;
        for (QAction* item : menu->actions())
            if (item->text() == title)
                found = item;
        ASSERT_TRUE(found && found->isEnabled()) << title.toStdString();
        clickAt(menu, menu->actionGeometry(found).center());
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !QApplication::activePopupWidget(); }));
        // The closed menu gives the window back its activation, as the desktop does.
        backToTheWindow();
    };
    const std::vector<Command> commands {
        { "File > Save Recipe (Ctrl+S)", -1, "", [&] { key(Qt::Key_S, Qt::ControlModifier); },
            [&] {
                EXPECT_TRUE(typedIn(contentsOf(recipePath))) << contentsOf(recipePath).toStdString();
                EXPECT_FALSE(titleMarksChanges()) << window->windowTitle().toStdString();
            } },
        { "File > Save Recipe As (Ctrl+Shift+S)", -1, "",
            [&] { saveAs(QFileInfo(recipePath).dir().filePath(QStringLiteral("kept.recipe"))); },
            [&] {
                const QString kept = QFileInfo(recipePath).dir().filePath(QStringLiteral("kept.recipe"));
                EXPECT_TRUE(typedIn(contentsOf(kept))) << contentsOf(kept).toStdString();
                EXPECT_FALSE(typedIn(contentsOf(recipePath)));
                EXPECT_EQ(openRecipe(), kept.toStdString());
            } },
        { "the window's close button, answered Save", 0, "", [&] { window->close(); },
            [&] {
                EXPECT_FALSE(window->isVisible());
                EXPECT_TRUE(typedIn(contentsOf(recipePath))) << contentsOf(recipePath).toStdString();
            } },
        { "File > Quit (Ctrl+Q), answered Save", 0, "", [&] { key(Qt::Key_Q, Qt::ControlModifier); },
            [&] {
                EXPECT_FALSE(window->isVisible());
                EXPECT_TRUE(typedIn(contentsOf(recipePath))) << contentsOf(recipePath).toStdString();
            } },
        { "File > Quit (Ctrl+Q), answered Cancel", 2, "", [&] { key(Qt::Key_Q, Qt::ControlModifier); },
            [&] {
                EXPECT_TRUE(window->isVisible());
                EXPECT_FALSE(typedIn(contentsOf(recipePath)));
            } },
        { "File > Open Recipe…, answered Don't Save", 1, "Open Recipe",
            [&] {
                chooseOpeningAPanel(QStringLiteral("openRecipe:"));
                answerPanel([] { return globalAction<OpenRecipeMenuAction>()->openPanel(); }, other);
                EXPECT_TRUE(opened(other));
            },
            [&] { EXPECT_FALSE(typedIn(contentsOf(recipePath))); } },
        { "File > Recent Recipes, answered Don't Save", 1, "Open Recipe",
            [&] {
                const auto recent = DependencyInjectionRegistry::get<RecentRecipeList>("test", "test", 0);
                ASSERT_TRUE(recent);
                recent->rememberRecipeAt(QUrl::fromLocalFile(other));
                QAction* entry = nullptr;
                for (QAction* item : window->findChildren<QAction*>())
                    if (item->objectName() == other)
                        entry = item;
                ASSERT_NE(entry, nullptr);
                entry->trigger();
                EXPECT_TRUE(opened(other));
            },
            {} },
        { "a recipe dropped on the application, answered Don't Save", 1, "Open Recipe",
            [&] {
                appDelegate().openFiles({ other });
                EXPECT_TRUE(opened(other));
            },
            {} },
        { "a recipe named on the command line, answered Don't Save", 1, "Open Recipe",
            [&] {
                CommandLineProcessor::openRecipe(other);
                EXPECT_TRUE(opened(other));
            },
            {} },
        { "File > New (Ctrl+N), answered Don't Save", 1, "New", [&] { key(Qt::Key_N, Qt::ControlModifier); },
            [&] { EXPECT_EQ(openRecipe(), "(none)"); } },
        { "Rules > Clear All Rename Actions", -1, "Clear All Transformers",
            [&] { choose(QStringLiteral("clearRenamingActions:")); }, {} },
        { "Rules > Add Rename Action (Ctrl+Shift+N)", -1, "Add Rename Action",
            [&] { key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier); }, {} },
        { "the rule bar's Add button", -1, "Add Rename Action",
            [&] {
                ButtonCollectionViewItem* add = bar()->item(int(transformers->count()));
                ASSERT_NE(add, nullptr);
                QTest::mouseClick(bar(), Qt::LeftButton, {}, add->geometry().center());
                settle();
            },
            {} },
        { "Rules > Delete Rename Action (Ctrl+Shift+Delete)", -1, "Delete",
            [&] { key(Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier); }, {} },
        { "Delete on the rule's button", -1, "Delete",
            [&] {
                // Reached as Tab reaches it: on the rule shown, nothing chosen again.
                bar()->setFocus(Qt::TabFocusReason);
                ASSERT_EQ(bar()->focusIndex(), std::optional<int>(0));
                key(Qt::Key_Delete);
            },
            {} },
        { "the rule dragged out of the bar", -1, "Delete",
            [&] {
                ButtonViewDelegate* drag = ruleBar->buttonViewController()->delegate();
                ASSERT_TRUE(drag->canDragItemsAt(bar(), { 0 }));
                drag->willBeginAt(bar(), { 0 });
                drag->endedAt(bar(), window->geometry().topLeft() - QPoint(400, 400));
                settle();
            },
            {} },
        { "Rules > Move Right (Ctrl+Shift+PgDown)", -1, "Move Rename Action",
            [&] { key(Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier); }, {} },
        { "Delete in the rule button's context menu", -1, "Delete", [&] { chooseInTheButtonsMenu(QStringLiteral("Delete")); },
            [&] { EXPECT_FALSE(transformers->transformer(QStringLiteral("transformer_loaded"))); } },
        { "Move Right in the rule button's context menu", -1, "Move Rename Action",
            [&] { chooseInTheButtonsMenu(QStringLiteral("Move Right")); },
            [&] { EXPECT_EQ(transformers->list().at(1).id.toStdString(), "transformer_loaded"); } },
        { "the rule's kind changed", -1, "Update Rename Action", [&] { chooseKind(QStringLiteral("Insert")); },
            [&] {
                const auto changed = transformers->transformer(QStringLiteral("transformer_loaded"));
                EXPECT_TRUE(changed && changed->type == TransformerType::insert);
            } },
        { "File > Export CSV (Ctrl+Shift+E)", -1, "", [&] { key(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier); },
            [&] { EXPECT_EQ(alerts.presented.size(), 1) << "the export panel shows"; } },
    };
    const Field& field = fields().at(0);
    for (const bool withinThePause : { true, false }) {
        for (const Command& command : commands) {
            SCOPED_TRACE(std::string(command.name) + (withinThePause ? ", within the pause" : ", after the pause"));
            backToTheWindow();
            openRecipeOver(field);
            other = writeOtherRecipe();
            if (std::string(command.name).find("Export") != std::string::npos) {
                // Files to export.
                OpenFolderEventHandler handler;
                AppNotification::OpenFolder::post({ QUrl::fromLocalFile(makeFolder({ "IMG_1.txt" })) }, false, FileAction::replace);
                ASSERT_TRUE(TestEnvironment::processEventsUntil(
                    [&] { return dataSource->count() == 1 && !handler.openFilesTask().isValid(); }));
                settle();
            }
            const int stepsBefore = window->undoManager().undoCount();
            clickInto(field);
            type(QStringLiteral("X"));
            ASSERT_EQ(shown(field), "IMGX");
            if (!withinThePause)
                pause();
            alerts.requests.clear();
            alerts.presented.clear();
            alerts.answer = std::max(command.answer, 0);

            command.press();
            settle();
            if (command.answer < 0) {
                EXPECT_TRUE(alerts.requests.empty()) << alerts.requests.front().messageText.toStdString();
            } else {
                EXPECT_EQ(alerts.requests.size(), 1u) << "the question is asked";
                if (!alerts.requests.empty())
                    EXPECT_EQ(alerts.requests[0].messageText.toStdString(), question);
            }
            if (command.check)
                command.check();
            if (!window->isVisible()) {
                EXPECT_EQ(window->undoManager().undoCount(), stepsBefore + 1);
                continue;
            }
            if (!command.step.empty()) {
                EXPECT_EQ(undoName().rfind("Undo " + command.step, 0), 0u) << undoName();
                undo();
                EXPECT_EQ(redoName().rfind("Redo " + command.step, 0), 0u) << redoName();
            }
            EXPECT_EQ(undoName(), "Undo " + typing) << "the typing is the step before";
            EXPECT_EQ(stored(field, QStringLiteral("transformer_loaded")), "IMGX");
            pause();
            EXPECT_EQ(window->undoManager().undoCount(), stepsBefore + 1) << "one step for the typing, no more";
            undo();
            EXPECT_EQ(stored(field, QStringLiteral("transformer_loaded")), "IMG");
            EXPECT_EQ(redoName(), "Redo " + typing);
        }
    }
}

// A recipe saved under another name, then Undo back past the step that set
// the recipe file (Open Recipe, Clear All, New) and Redo to the end: the
// window stays on the file it saved to, and the file it left keeps what it
// held. A file saved to while the step stands undone is where its Undo comes
// back to.
TEST_F(TypingBeforeACommandTest, UndoAndRedoKeepTheFileTheRecipeWasLastSavedTo)
{
    struct Step {
        const char* name;
        const char* undoName;
        // The step itself, after the recipe was opened.
        std::function<void()> take;
        // The file before the step.
        std::function<std::string()> fileBefore;
    };
    const Field& field = fields().at(0);
    const std::vector<Step> steps {
        { "Open Recipe", "Open Recipe", [] {}, [] { return std::string("(none)"); } },
        { "Clear All", "Clear All Transformers",
            [&] {
                choose(QStringLiteral("clearRenamingActions:"));
                key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
            },
            [&] { return recipePath.toStdString(); } },
        { "New", "New", [&] { key(Qt::Key_N, Qt::ControlModifier); }, [&] { return recipePath.toStdString(); } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        backToTheWindow();
        openRecipeOver(field);
        const QByteArray opened = contentsOf(recipePath);
        step.take();
        const QByteArray before = contentsOf(recipePath);
        if (step.name != std::string("Open Recipe"))
            EXPECT_EQ(openRecipe(), "(none)");
        // Typed in the rule shown, then saved elsewhere.
        clickInto(field);
        type(QStringLiteral("X"));
        pause();
        const QString kept = QFileInfo(recipePath).dir().filePath(QStringLiteral("kept.recipe"));
        QFile::remove(kept);
        saveAs(kept);
        ASSERT_EQ(openRecipe(), kept.toStdString());
        const QByteArray rules = rulesOf(*transformers);
        const QByteArray saved = contentsOf(kept);

        while (redoName() != std::string("Redo ") + step.undoName && window->undoAction()->isEnabled())
            undo();
        ASSERT_EQ(redoName(), std::string("Redo ") + step.undoName);
        EXPECT_EQ(openRecipe(), step.fileBefore());
        while (window->redoAction()->isEnabled())
            redo();
        EXPECT_EQ(openRecipe(), kept.toStdString()) << "Redo keeps the file saved to";
        EXPECT_EQ(window->windowTitle().toStdString(), "kept — Brackenfold");
        EXPECT_EQ(rulesOf(*transformers).toStdString(), rules.toStdString()) << "the rules as they were saved";
        if (!transformers->recipeUrl()) {
            // Save would ask for a file; told above already.
            window->undoManager().removeAllActions();
            continue;
        }
        ASSERT_TRUE(QFile::remove(kept));
        key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(contentsOf(recipePath).toStdString(), before.toStdString()) << "the file left keeps what it held";
        EXPECT_EQ(contentsOf(kept).toStdString(), saved.toStdString()) << "Save writes where the window says";

        // Undone again, and saved under a third name there: that is the file
        // this side comes back to, on both sides of a redo.
        while (redoName() != std::string("Redo ") + step.undoName && window->undoAction()->isEnabled())
            undo();
        const QString third = QFileInfo(recipePath).dir().filePath(QStringLiteral("third.recipe"));
        QFile::remove(third);
        saveAs(third);
        ASSERT_EQ(openRecipe(), third.toStdString());
        redo();
        EXPECT_EQ(openRecipe(), kept.toStdString());
        undo();
        EXPECT_EQ(openRecipe(), third.toStdString());
        EXPECT_FALSE(titleMarksChanges()) << window->windowTitle().toStdString();
        EXPECT_EQ(contentsOf(recipePath).toStdString(), (step.name == std::string("Open Recipe") ? opened : before).toStdString());
        window->undoManager().removeAllActions();
    }
}
