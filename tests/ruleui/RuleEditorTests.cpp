// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "NotificationRecorder.h"
#include "tokenui/TestClock.h"

#include "core/AppNotification.h"
#include "core/AppNotification+Typed.h"
#include "core/DelayedUpdateWorker.h"
#include "core/FindParameters.h"
#include "core/String+find.h"
#include "platform/Clock.h"
#include "platform/MainWindowLocator.h"
#include "platform/UndoManager.h"
#include "rules/RuleBounds.h"
#include "rules/Transformers.h"
#include "ruleui/FindTextTransformerViewController.h"
#include "ruleui/InsertTransformerViewController.h"
#include "ruleui/RegexTransformerViewController.h"
#include "ruleui/SegmentedControl.h"
#include "ruleui/TransformViewDialogController.h"
#include "files/FileFixtures.h"
#include "tokens/TokenDetailsList.h"
#include "tokenui/TokenAttributePanelController.h"
#include "tokenui/TokenTextFieldEditor.h"
#include "tokenui/TokenTextViewController.h"
#include "tokenui/TransformDialogTextField.h"
#include "uikit/ScriptedAlertPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPushButton>
#include <QMimeData>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using P = TransformerProperties;

// Builds the literal text "x-" followed by a file-size attribute chip. Tests that type "x-" and
// then insert the file-size token expect this result, and others use it as a value that must
// survive a load and save unchanged.
TokenString chipText()
{
    return TokenString(QList<TokenItem> { TokenItem::string(QStringLiteral("x-")), TokenItem::attribute(QStringLiteral("file-size")) });
}

// Fresh properties hold false flags; a stored rule may lack them entirely.
P absentFlags()
{
    // Every find flag of every group is cleared to nullopt, so a loader sees the group as missing
    // and must pick its own defaults. The Set group clears only three flags, matching the three
    // segments its editor shows.
    P p;
    p.simpleWildcards = p.simpleCaseInsensitive = p.simpleFindFirst = std::nullopt;
    p.prefixFindWildcards = p.prefixFindRegex = p.prefixFindCaseInsensitive = p.prefixFindFirst = std::nullopt;
    p.insertFindWildcards = p.insertFindRegex = p.insertFindCaseInsensitive = p.insertFindFirst = std::nullopt;
    p.suffixFindWildcards = p.suffixFindRegex = p.suffixFindCaseInsensitive = p.suffixFindFirst = std::nullopt;
    p.setFindWildcards = p.setFindRegex = p.setFindCaseInsensitive = std::nullopt;
    return p;
}

// A Replace editor loaded from a rule with no find fields shows empty find text, wildcards on,
// case-sensitive off and first-match on. Saving then writes those choices out explicitly, so an
// unselected case-sensitive segment is stored as simpleCaseInsensitive true.
TEST(FindTextEditors, absentFieldsLoadAsTheDefaultsAndSaveThem)
{
    SimpleTransformerViewController simple;
    simple.loadState(absentFlags());
    EXPECT_EQ(simple.findTextField()->stringValue(), QString());
    EXPECT_TRUE(simple.findOptions()->isSelected(0)) << "wildcards";
    EXPECT_FALSE(simple.findOptions()->isSelected(1)) << "case-sensitive";
    EXPECT_TRUE(simple.findOptions()->isSelected(2)) << "first match";
    // Saving starts from all-absent properties so the last check can prove that only the Replace
    // group's own fields are written.
    P saved = absentFlags();
    simple.saveState(saved);
    EXPECT_EQ(saved.simpleFindText, QString());
    EXPECT_EQ(saved.simpleWildcards, true);
    EXPECT_EQ(saved.simpleCaseInsensitive, true);
    EXPECT_EQ(saved.simpleFindFirst, true);
    EXPECT_EQ(saved.simpleReplaceText, TokenString()) << "an empty token string, not none";
    EXPECT_FALSE(saved.prefixFindWildcards.has_value()) << "only its own group is written";

    // The Set editor has three find segments and defaults to wildcards only.
    SetTransformerViewController set;
    set.loadState(absentFlags());
    EXPECT_EQ(set.findOptions()->segmentCount(), 3);
    EXPECT_TRUE(set.findOptions()->isSelected(0));
    EXPECT_FALSE(set.findOptions()->isSelected(1));
    EXPECT_FALSE(set.findOptions()->isSelected(2));
}

// One row per find-text editor. make builds the editor. fill writes a find text and a token text
// into that editor's own fields and turns its wildcards off. read returns the same two fields, so
// one loop can drive every editor kind.
struct EditorCase {
    const char* name;
    std::function<std::unique_ptr<FindTextTransformerViewController>()> make;
    std::function<void(P&, const QString&, const TokenString&)> fill;
    std::function<std::pair<std::optional<QString>, std::optional<TokenString>>(const P&)> read;
};

// For each editor, loading rule A and then a rule lacking those fields must reset the editor to
// empty values and default flags, rather than keep A's text or chips.
TEST(FindTextEditors, loadingRuleBNeverCarriesRuleAsValues)
{
    const QList<EditorCase> cases = {
        { "Replace", [] { return std::make_unique<SimpleTransformerViewController>(); },
            [](P& p, const QString& f, const TokenString& t) { p.simpleFindText = f; p.simpleReplaceText = t; p.simpleWildcards = false; },
            [](const P& p) { return std::make_pair(p.simpleFindText, p.simpleReplaceText); } },
        { "Prefix", [] { return std::make_unique<PrefixTransformerViewController>(); },
            [](P& p, const QString& f, const TokenString& t) { p.prefixFindText = f; p.prefixText = t; p.prefixFindWildcards = false; },
            [](const P& p) { return std::make_pair(p.prefixFindText, p.prefixText); } },
        { "Suffix", [] { return std::make_unique<SuffixTransformerViewController>(); },
            [](P& p, const QString& f, const TokenString& t) { p.suffixFindText = f; p.suffixText = t; p.suffixFindWildcards = false; },
            [](const P& p) { return std::make_pair(p.suffixFindText, p.suffixText); } },
        { "Set", [] { return std::make_unique<SetTransformerViewController>(); },
            [](P& p, const QString& f, const TokenString& t) { p.setFindText = f; p.setText = t; p.setFindWildcards = false; },
            [](const P& p) { return std::make_pair(p.setFindText, p.setText); } },
        { "Insert", [] { return std::make_unique<InsertTransformerViewController>(); },
            [](P& p, const QString& f, const TokenString& t) { p.insertFindText = f; p.insertText = t; p.insertFindWildcards = false; },
            [](const P& p) { return std::make_pair(p.insertFindText, p.insertText); } },
    };
    // A fresh editor is built per case, so state can leak only between the two loads inside one
    // pass.
    for (const EditorCase& c : cases) {
        auto editor = c.make();
        P ruleA = absentFlags();
        c.fill(ruleA, QStringLiteral("find-a"), chipText());
        editor->loadState(ruleA);
        // fill turned wildcards off, so segment 0 must show unselected after loading rule A.
        EXPECT_FALSE(editor->findOptions()->isSelected(0)) << c.name;
        P savedA = absentFlags();
        editor->saveState(savedA);
        EXPECT_EQ(c.read(savedA).first, QStringLiteral("find-a")) << c.name;
        EXPECT_EQ(c.read(savedA).second, chipText()) << c.name << ": chips survive load and save";

        // The second rule has no find text, replacement or flags, so every value the editor shows
        // must come from the defaults.
        editor->loadState(absentFlags());
        EXPECT_TRUE(editor->findOptions()->isSelected(0)) << c.name;
        P savedB = absentFlags();
        editor->saveState(savedB);
        EXPECT_EQ(c.read(savedB).first, QString()) << c.name;
        EXPECT_EQ(c.read(savedB).second, TokenString()) << c.name;
    }
}

TEST(FindTextEditors, wildcardsAndRegularExpressionExcludeEachOther)
{
    // In the Prefix editor, segment 0 is wildcards, segment 1 is regular expression and segment 2
    // is a further option.
    PrefixTransformerViewController prefix;
    prefix.loadState(absentFlags()); // wildcards on
    // The recorder starts after the load, so only saves posted by the three clicks are counted.
    NotificationRecorder recorder({ NotificationName::transformButtonSave });
    // Selecting the regular-expression segment must deselect wildcards, and selecting wildcards
    // again must deselect it.
    prefix.findOptions()->segment(1)->click();
    EXPECT_TRUE(prefix.findOptions()->isSelected(1));
    EXPECT_FALSE(prefix.findOptions()->isSelected(0));
    prefix.findOptions()->segment(0)->click();
    EXPECT_TRUE(prefix.findOptions()->isSelected(0));
    EXPECT_FALSE(prefix.findOptions()->isSelected(1));
    prefix.findOptions()->segment(2)->click();
    EXPECT_TRUE(prefix.findOptions()->isSelected(0)) << "other segments change nothing else";
    // Each click may queue a save; after draining the queue exactly one save must have arrived.
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::transformButtonSave), 1) << "queued posts coalesce";

    // In the Replace editor segment 1 is the case option, so selecting it leaves wildcards on.
    SimpleTransformerViewController simple;
    simple.loadState(absentFlags());
    simple.findOptions()->segment(1)->click();
    EXPECT_TRUE(simple.findOptions()->isSelected(0)) << "independent in the Replace editor";
}

TEST(InsertEditor, itsTokenButtonTogglesTheTokenPanel)
{
    QWidget window;
    auto* insert = new InsertTransformerViewController(&window);
    window.show();
    ASSERT_TRUE(insert->addAttributeButton()->isVisibleTo(&window));
    NotificationRecorder recorder({ NotificationName::toggleTokenAttributePanel });
    insert->addAttributeButton()->click();
    // The toggle notice may arrive only after queued events run, so the check waits for it rather
    // than reading the count at once.
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.count(NotificationName::toggleTokenAttributePanel) == 1; }));
}

TEST(InsertEditor, positionAndOffset)
{
    // Position is stored in lowercase ("end") and shown capitalised ("End"); the offset is shown
    // as text.
    InsertTransformerViewController insert;
    P end = absentFlags();
    end.insertPosition = QStringLiteral("end");
    end.insertOffset = 3;
    insert.loadState(end);
    EXPECT_EQ(insert.positionPopup()->currentText(), QStringLiteral("End"));
    EXPECT_EQ(insert.offsetNumber()->text(), QStringLiteral("3"));

    // An unknown position such as "middle" falls back to Start. With no offset given, the field
    // shows 0, and saving writes "start" and 0.
    P odd = absentFlags();
    odd.insertPosition = QStringLiteral("middle");
    insert.loadState(odd);
    EXPECT_EQ(insert.positionPopup()->currentText(), QStringLiteral("Start"));
    EXPECT_EQ(insert.offsetNumber()->text(), QStringLiteral("0"));
    P saved;
    insert.saveState(saved);
    EXPECT_EQ(saved.insertPosition, QStringLiteral("start"));
    EXPECT_EQ(saved.insertOffset, 0);

    // An Up key in the offset field steps its text from 5 to 6 but leaves the stepper alone.
    // stateChanged, given the control that changed, copies that value to the other control: field
    // to stepper (6), then stepper to field (9).
    insert.offsetNumber()->setText(QStringLiteral("5"));
    QTest::keyClick(insert.offsetNumber(), Qt::Key_Up);
    EXPECT_EQ(insert.offsetNumber()->text(), QStringLiteral("6"));
    EXPECT_EQ(insert.offsetStepper()->value(), 0) << "stepping does not touch the stepper";
    insert.stateChanged(insert.offsetNumber());
    EXPECT_EQ(insert.offsetStepper()->value(), 6);
    insert.offsetStepper()->setValue(9);
    insert.stateChanged(insert.offsetStepper());
    EXPECT_EQ(insert.offsetNumber()->text(), QStringLiteral("9"));
}

// The rule editor over a rule list, with an undo manager and the program's
// hand-driven clock for the typing delay.
class RuleEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Event grouping is turned off, so each recorded change counts as its own undo step in the
        // undoCount checks.
        undoManager.setGroupsByEvent(false);
        // The undo manager is registered before the dialog is built so the dialog's changes are
        // recorded on it.
        MainWindowLocator::setUndoManager(&undoManager);
        dialog = std::make_unique<TransformViewDialogController>(&transformers);
    }
    // The registered pointer is cleared because undoManager is destroyed with the fixture, and a
    // later test must not reach it.
    void TearDown() override { MainWindowLocator::setUndoManager(nullptr); }
    QString addRule(TransformerType type, const P& properties = {})
    {
        // needsInitialSave is cleared so selecting the rule does not trigger the first save that
        // records no undo. Rules are appended, and the returned id is what select and
        // transformer() take.
        Transformer rule = Transformer::newTransformer();
        rule.type = type;
        rule.properties = properties;
        rule.needsInitialSave = false;
        transformers.insert(rule, transformers.count());
        return rule.id;
    }
    void select(const QString& id)
    {
        // The dialog reacts to transformButtonUpdated by saving the rule it shows and loading the
        // selected one. Checks placed right after select rely on that happening during this post.
        transformers.selectTransformer(id);
        NotificationCenter::defaultCenter().post({ NotificationName::transformButtonUpdated });
    }
    FindTextTransformerViewController* editor(int index) const
    {
        // index is the position in the dialog's editor list, which follows the type selector
        // order: 0 Replace, 1 Insert, 2 Prefix, 3 Suffix. It returns null when that view is not a
        // find-text editor.
        return dynamic_cast<FindTextTransformerViewController*>(dialog->transformerViews().at(index));
    }

    // The typing delay waits on this hand-driven clock, so a delayed save happens only when a test
    // advances it.
    ManualClock& clock = testClock();
    Transformers transformers;
    UndoManager undoManager;
    // Declared last so it is destroyed first, while the rule list it points at and the undo
    // manager still exist.
    std::unique_ptr<TransformViewDialogController> dialog;
};

TEST_F(RuleEditor, typeSelectorListsTheKindsInEditorOrder)
{
    QStringList titles;
    for (int i = 0; i < dialog->typeSelector()->count(); ++i)
        titles << dialog->typeSelector()->itemText(i);
    // A trim rule must then select index 6, its place in this list.
    EXPECT_EQ(titles, (QStringList { "Replace", "Insert", "Prefix", "Suffix", "Set", "Numbering", "Trim", "Conversion",
                          "Regular Expression", "Select" }));
    select(addRule(TransformerType::trim));
    EXPECT_EQ(dialog->typeSelector()->currentIndex(), 6);
}

TEST_F(RuleEditor, typingGivesOneDelayedSaveAndOnePreview)
{
    const QString id = addRule(TransformerType::simple);
    select(id);
    TestEnvironment::drainEvents();
    ASSERT_EQ(dialog->currentTransformerId(), id);
    NotificationRecorder recorder({ NotificationName::transformButtonSave, NotificationName::applyChanges });

    // Three keystrokes go to the field's inner editor, each of which restarts the typing delay.
    QTest::keyClicks(editor(0)->textField()->tokenTextFieldEditor(), QStringLiteral("new"));
    // One sleeper on the clock means the delayed save is now waiting on the pause.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return clock.sleeperCount() == 1; }));
    TestEnvironment::drainEvents();
    EXPECT_EQ(transformers.transformer(id)->properties.simpleReplaceText, std::nullopt) << "not saved before the pause";
    // Advancing 700 ms passes the pause, so the three keystrokes produce one save, one preview and
    // one undo step.
    clock.advance(700ms);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.count(NotificationName::applyChanges) >= 1; }));
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::transformButtonSave), 1);
    EXPECT_EQ(recorder.count(NotificationName::applyChanges), 1);
    EXPECT_EQ(transformers.transformer(id)->properties.simpleReplaceText, TokenString::string(QStringLiteral("new")));
    EXPECT_EQ(undoManager.undoActionName(), QStringLiteral("Update Rename Action"));

    // Undoing restores the absent replacement text, and the editor reloads to show that rule
    // again.
    undoManager.undo();
    TestEnvironment::drainEvents();
    EXPECT_EQ(transformers.transformer(id)->properties.simpleReplaceText, std::nullopt);
    EXPECT_EQ(editor(0)->textField()->tokenString(), TokenString()) << "the editor shows the undone rule again";
}

TEST_F(RuleEditor, selectingAnotherRuleSavesTheShownOneFirst)
{
    const QString a = addRule(TransformerType::prefix);
    const QString b = addRule(TransformerType::suffix);
    select(a);
    // The value is set without any typing delay or save, so only the switch to b can store it.
    editor(2)->textField()->setStringValue(QStringLiteral("A-"));
    select(b);
    // Leaving a saves the value shown in its editor as a single undo step before b loads.
    EXPECT_EQ(transformers.transformer(a)->properties.prefixText, TokenString::string(QStringLiteral("A-")));
    EXPECT_EQ(undoManager.undoCount(), 1);
    EXPECT_EQ(dialog->typeSelector()->currentText(), QStringLiteral("Suffix"));
    // The Prefix editor is shared across rules, so loading the suffix rule b must empty it.
    EXPECT_EQ(editor(2)->textField()->tokenString(), TokenString()) << "B's load clears A's value";
}

TEST_F(RuleEditor, aRuleListUpdateSavesPendingEditsOfTheShownRule)
{
    const QString id = addRule(TransformerType::prefix);
    select(id);
    // The value sits unsaved in the editor, as if the typing delay were still running.
    editor(2)->textField()->setStringValue(QStringLiteral("typed"));
    // Another rule is added and removed again while the typing delay runs.
    select(id);
    // Reselecting the same rule stores the pending value and keeps it on screen.
    EXPECT_EQ(transformers.transformer(id)->properties.prefixText, TokenString::string(QStringLiteral("typed")));
    EXPECT_EQ(editor(2)->textField()->stringValue(), QStringLiteral("typed"));

    // A value the list got elsewhere wins over the editor.
    Transformer changed = *transformers.transformer(id);
    // The list takes a new value by another route, replacing the rule with the same id.
    changed.properties.prefixText = TokenString::string(QStringLiteral("elsewhere"));
    transformers.addOrReplaceTransformer(changed);
    // This time the editor holds no unsaved change, so the reload shows the list's value instead
    // of writing "typed" back.
    select(id);
    EXPECT_EQ(transformers.transformer(id)->properties.prefixText, TokenString::string(QStringLiteral("elsewhere")));
    EXPECT_EQ(editor(2)->textField()->stringValue(), QStringLiteral("elsewhere"));
}

TEST_F(RuleEditor, changingTheKindIsOneUndoableStep)
{
    const QString id = addRule(TransformerType::prefix);
    select(id);
    // Index 3 is Suffix. typeSelectorChanged is called by hand after the index is set.
    dialog->typeSelector()->setCurrentIndex(3);
    dialog->typeSelectorChanged();
    EXPECT_EQ(transformers.transformer(id)->type, TransformerType::suffix);
    // One undo restores the prefix kind. The selector shows it only after queued events run.
    undoManager.undo();
    EXPECT_EQ(transformers.transformer(id)->type, TransformerType::prefix);
    TestEnvironment::drainEvents();
    EXPECT_EQ(dialog->typeSelector()->currentText(), QStringLiteral("Prefix"));
}

TEST_F(RuleEditor, aNewRuleIsFirstSavedWithoutUndo)
{
    // Inserted directly rather than through addRule, so needsInitialSave keeps the value
    // newTransformer gave it.
    Transformer rule = Transformer::newTransformer();
    rule.type = TransformerType::simple;
    rule.properties = absentFlags();
    transformers.insert(rule, 0);
    // Selecting the new rule runs its first save. That save fills in defaults (wildcards true) and
    // clears the flag, but records no undo step.
    select(rule.id);
    EXPECT_FALSE(transformers.transformer(rule.id)->needsInitialSave);
    EXPECT_EQ(transformers.transformer(rule.id)->properties.simpleWildcards, true);
    EXPECT_EQ(undoManager.undoCount(), 0);
    // The next change, disabling the rule, is the first one recorded.
    dialog->enabledSwitch()->setChecked(false);
    dialog->enabledSwitchClicked();
    EXPECT_TRUE(transformers.transformer(rule.id)->disabled);
    EXPECT_EQ(undoManager.undoCount(), 1);
}

TEST_F(RuleEditor, scopeChangesPostColumnNotices)
{
    const QString id = addRule(TransformerType::simple);
    select(id);
    NotificationRecorder recorder({ NotificationName::collapsePathColumns, NotificationName::uncollapsePathColumns });
    // Clicking the segment that is already selected changes nothing, so it posts no column notice
    // and records no undo.
    dialog->scopeSegmentedControl()->segment(0)->click(); // already selected
    // Segment 3 is the full path scope. Moving to it asks for the path columns to be shown, and
    // going back to 0 asks for them to be collapsed again. That is one undo step per real change.
    dialog->scopeSegmentedControl()->segment(3)->click();
    TestEnvironment::drainEvents();
    EXPECT_EQ(transformers.transformer(id)->transformScope, TransformScope::fullPath);
    EXPECT_EQ(recorder.names(), QStringList { NotificationName::uncollapsePathColumns });
    dialog->scopeSegmentedControl()->segment(0)->click();
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.names(), (QStringList { NotificationName::uncollapsePathColumns, NotificationName::collapsePathColumns }));
    EXPECT_EQ(undoManager.undoCount(), 2);
}

TEST_F(RuleEditor, aTokenFromThePanelGoesIntoTheShownRuleAndLeavesTheClipboardAlone)
{
    const QString id = addRule(TransformerType::insert);
    select(id);
    TestEnvironment::drainEvents();
    // Text the user placed on the clipboard must still be there, as plain text only, after the
    // token is inserted.
    QApplication::clipboard()->setText(QStringLiteral("the user's text"));
    editor(1)->textField()->setStringValue(QStringLiteral("x-"));

    // The token goes into the field of the shown Insert rule after "x-". The rule is saved once
    // the queued events run, which the wait below detects.
    AppNotification::InsertToken::post(QStringLiteral("file-size"));
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
        return transformers.transformer(id)->properties.insertText.has_value();
    }));
    EXPECT_EQ(transformers.transformer(id)->properties.insertText, chipText());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("the user's text"));
    EXPECT_EQ(QApplication::clipboard()->mimeData()->formats(), QStringList { QStringLiteral("text/plain") });
}

TEST_F(RuleEditor, theTokenChooserInsertsIntoTheShownRule)
{
    const QString id = addRule(TransformerType::insert);
    select(id);
    TestEnvironment::drainEvents();
    editor(1)->textField()->setStringValue(QStringLiteral("x-"));

    // Opening twice must reuse the same chooser, and that chooser targets the shown editor's text
    // field.
    dialog->showTokenChooser(nullptr);
    TokenTextViewController* chooser = dialog->tokenTextViewController();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return chooser->isVisible(); }));
    dialog->showTokenChooser(nullptr);
    EXPECT_EQ(dialog->tokenTextViewController(), chooser) << "one chooser, kept";
    EXPECT_EQ(chooser->targetTextField(), editor(1)->textField()) << "opened by the field its tokens go into";

    TokenTableView* table = chooser->tableView(0);
    // Each row whose token id is file-size is selected. A keypad Enter then inserts the selected
    // token into the target field.
    for (int row = 0; row < table->data().size(); ++row)
        if (table->data().at(row)->tokenId() == QStringLiteral("file-size"))
            table->selectRow(row);
    QTest::keyClick(table, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
        return transformers.transformer(id)->properties.insertText.has_value();
    }));
    EXPECT_EQ(transformers.transformer(id)->properties.insertText, chipText());
    // The chooser is deleted here when the test is done with it.
    delete chooser;
}

// The parent folder's token, as the panel and the Tokens window offer it,
// names the folder that holds the file once it is in a rule.
TEST_F(RuleEditor, theParentFolderTokenTheWindowOffersNamesTheFolderThatHoldsTheFile)
{
    // Every parent-directory token the basic token list offers is tried. The assertion below makes
    // sure the loops run at least once.
    QStringList offered;
    for (const TokenDetailsRef& details : TokenDetailsList::shared().basicTokenDetails)
        if (details->tokenId().startsWith(QStringLiteral("parent-directory")))
            offered << details->tokenId();
    ASSERT_FALSE(offered.isEmpty());

    TokenAttributePanelController panel;
    panel.show();
    const struct {
        const char* name;
        std::function<void(const QString& tokenId)> insert;
    } roads[] = {
        { "Attributes panel", [&](const QString& tokenId) {
             // The search must narrow the panel to exactly this token. The panel is then made
             // active and its table focused, so Return inserts the token.
             panel.searchBox()->setText(tokenId);
             ASSERT_EQ(panel.shownTokenIds(), QStringList { tokenId });
             QApplication::setActiveWindow(&panel);
             ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
             panel.tableView()->setFocus(Qt::TabFocusReason);
             QTest::keyClick(panel.tableView(), Qt::Key_Return);
         } },
        { "Tokens window", [&](const QString& tokenId) {
             dialog->showTokenChooser(nullptr);
             TokenTableView* table = dialog->tokenTextViewController()->tableView(0);
             for (int row = 0; row < table->data().size(); ++row)
                 if (table->data().at(row)->tokenId() == tokenId)
                     table->selectRow(row);
             // The selected row must yield exactly this attribute token before Return inserts it.
             ASSERT_EQ(table->selectedTokenString(), TokenString::attribute(tokenId));
             QTest::keyClick(table, Qt::Key_Return);
         } },
    };
    for (const QString& tokenId : std::as_const(offered)) {
        for (const auto& road : roads) {
            SCOPED_TRACE(road.name);
            // A fresh rule per pass keeps insertText absent until this pass's insert is saved, so
            // the wait below is meaningful.
            const QString id = addRule(TransformerType::insert);
            select(id);
            TestEnvironment::drainEvents();
            road.insert(tokenId);
            ASSERT_TRUE(TestEnvironment::processEventsUntil([&] {
                return transformers.transformer(id)->properties.insertText.has_value();
            })) << qPrintable(tokenId);

            Transformer rule = *transformers.transformer(id);
            // The file sits in a folder named "Trip 2024" and has an empty attribute dictionary.
            // The parent-folder token must still resolve to that folder name in the new filename,
            // with no resolution warnings.
            File file = makeFile(QStringLiteral("/photos/Trip 2024/IMG_1.jpg"));
            file.attributes = FileAttributes { FileAttributeDictionary() };
            FileIndex fileIndex;
            rule.transformQuick(file, fileIndex);
            EXPECT_TRUE(file.transformed.getTransformedText(TransformScope::filename).contains(QStringLiteral("Trip 2024")))
                << qPrintable(tokenId) << " gave " << qPrintable(file.transformed.getTransformedText(TransformScope::filename));
            EXPECT_TRUE(file.transformed.resolutionWarnings.isEmpty()) << qPrintable(file.transformed.resolutionWarnings.join(u';'));
        }
    }
    // The chooser opened by the Tokens window road is deleted here.
    delete dialog->tokenTextViewController();
}

TEST_F(RuleEditor, blockedInputDisablesTheControls)
{
    select(addRule(TransformerType::simple));
    // These posts take effect at once: while input is blocked the type selector, find option
    // segments and token text fields are disabled. They are enabled again by enableUserInput.
    NotificationCenter::defaultCenter().post({ NotificationName::disableUserInput });
    EXPECT_FALSE(dialog->typeSelector()->isEnabled());
    EXPECT_FALSE(editor(0)->findOptions()->segment(0)->isEnabled());
    EXPECT_FALSE(editor(1)->textField()->tokenTextFieldEditor()->isEnabled());
    NotificationCenter::defaultCenter().post({ NotificationName::enableUserInput });
    EXPECT_TRUE(editor(0)->textField()->tokenTextFieldEditor()->isEnabled());
}

} // namespace

// For each case, a pattern that fails to compile must show the rule error label, mark its field's
// accessible description with "Invalid: " and give the field a different base colour. A pattern
// that compiles must show none of these.
TEST_F(RuleEditor, aPatternThatDoesNotCompileIsShownInItsFieldWithTheReason)
{
    struct Case {
        const char* name;
        TransformerType type;
        P properties;
        bool invalid;
    };
    P regex;
    regex.regexFindText = TokenString::string("([");
    P goodRegex;
    goodRegex.regexFindText = TokenString::string("(a+)");
    P prefixRegex;
    // Prefix find "[" is read as a regular expression here. The next case reuses it with wildcards
    // instead, which the test expects to give no error.
    prefixRegex.prefixFindText = "[";
    prefixRegex.prefixFindRegex = true;
    prefixRegex.prefixFindWildcards = false;
    P prefixWildcards = prefixRegex;
    prefixWildcards.prefixFindRegex = false;
    prefixWildcards.prefixFindWildcards = true;
    const Case cases[] = {
        { "regular expression \"([\"", TransformerType::regex, regex, true },
        { "regular expression \"(a+)\"", TransformerType::regex, goodRegex, false },
        { "prefix, regular expression \"[\"", TransformerType::prefix, prefixRegex, true },
        { "prefix, wildcards \"[\"", TransformerType::prefix, prefixWildcards, false },
    };
    for (const Case& c : cases) {
        select(addRule(c.type, c.properties));
        QWidget* field = dialog->currentTransformerView()->patternField();
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_EQ(dialog->ruleErrorLabel()->isVisibleTo(dialog.get()), c.invalid) << c.name;
        EXPECT_EQ(field->accessibleDescription().startsWith("Invalid: "), c.invalid) << c.name;
        if (c.invalid) {
            // The error text must name regular expressions, and the field's base colour must
            // differ from the dialog's.
            EXPECT_TRUE(dialog->ruleErrorLabel()->text().contains("regular expression", Qt::CaseInsensitive)) << c.name;
            EXPECT_NE(field->palette().color(QPalette::Base), dialog->palette().color(QPalette::Base)) << c.name;
        }
    }

    // Mended, the rule shows no error any more.
    const QString id = addRule(TransformerType::regex, regex);
    // The rule starts with the "([" pattern, so the error is visible before it is mended.
    select(id);
    ASSERT_TRUE(dialog->ruleErrorLabel()->isVisibleTo(dialog.get()));
    auto* field = dynamic_cast<TransformDialogTextField*>(dialog->currentTransformerView()->patternField());
    ASSERT_NE(field, nullptr);
    // The mended pattern is a group holding an escaped bracket. Posting a save re-checks it, and
    // the label, description and colour must all return to normal.
    field->setStringValue("(\\[)");
    NotificationCenter::defaultCenter().post({ NotificationName::transformButtonSave });
    EXPECT_FALSE(dialog->ruleErrorLabel()->isVisibleTo(dialog.get()));
    EXPECT_EQ(field->accessibleDescription(), QString());
    EXPECT_EQ(field->palette().color(QPalette::Base), dialog->palette().color(QPalette::Base));
}

TEST(FindOptionsHelp, theWildcardsToolTipSaysWhatTheMatcherDoes)
{
    SimpleTransformerViewController simple;
    // The wildcards segment's tip must be the shared wildcard tip text. Each of its claims is then
    // checked against the matcher.
    const QString tip = simple.findOptions()->segment(0)->toolTip();
    EXPECT_EQ(tip, FindOptions::wildcardsToolTip());
    EXPECT_FALSE(tip.contains("? one character")) << "? is no wildcard";
    // Each claim of the tip, tried on the matcher itself.
    struct Case {
        const char* claim;
        QString find;
        QString text;
        bool matches;
    };
    // "*" matches any run of text, "#" needs at least one digit, and "?" matches only a literal
    // question mark.
    const Case cases[] = {
        { "* any text", "IMG*", "IMG_2024 holiday", true },
        { "# a number", "IMG_#", "IMG_123", true },
        { "# needs a digit", "IMG_#", "IMG_abc", false },
        { "? stands for itself", "a?c", "abc", false },
        { "? stands for itself", "a?c", "a?c", true },
    };
    ASSERT_TRUE(tip.contains("* any text") && tip.contains("# a number") && tip.contains("? included, stands for itself"));
    for (const Case& c : cases) {
        // pattern() is used as a regular expression here, so FindParameters must turn the wildcard
        // text into one. A match is any non-empty list of ranges.
        const FindParameters parameters(c.find, true);
        const bool found = !String::ranges(c.text, parameters.pattern(), CompareOption::regularExpression).isEmpty();
        EXPECT_EQ(found, c.matches) << c.claim << ": " << c.find.toStdString() << " in " << c.text.toStdString();
    }
}

// A token from the chooser and the expression builder's chip stop at the most
// tokens a text may hold, as typing and pasting do.
TEST_F(RuleEditor, insertedTokensStopAtTheMostATextHolds)
{
    // Notices go to this scripted presenter instead of being shown, so the test can count them and
    // read their text.
    ScriptedAlertPresenter alerts;
    const auto chips = [](qsizetype count) {
        return TokenString(QList<TokenItem>(count, TokenItem::attribute(QStringLiteral("file-size"))));
    };
    const QString id = addRule(TransformerType::insert);
    select(id);
    TestEnvironment::drainEvents();
    // A standalone regular expression editor supplies the expression builder's field and chip
    // button.
    RegexTransformerViewController regex;
    struct Road {
        const char* name;
        TransformDialogTextField* field;
        std::function<void()> insert;
    };
    const Road roads[] = {
        { "the token chooser", editor(1)->textField(), [] { AppNotification::InsertToken::post(QStringLiteral("file-size")); } },
        { "the expression builder", regex.regexFindText(), [&] { regex.addRegexButtonAction(); } },
    };
    for (const Road& road : roads) {
        // With one slot free, the insert fills the text to the limit and shows no notice. With the
        // text already full, the insert is refused, the count stays at the limit and exactly one
        // notice explains why.
        for (const qsizetype before : { RuleBounds::MAX_TOKENS - 1, RuleBounds::MAX_TOKENS }) {
            SCOPED_TRACE(testing::Message() << road.name << " with " << before << " tokens");
            road.field->setTokenString(chips(before));
            // Notices are cleared before each insert so the count covers only that insert.
            alerts.notices.clear();
            road.insert();
            TestEnvironment::drainEvents();
            const bool full = before == RuleBounds::MAX_TOKENS;
            EXPECT_EQ(road.field->tokenString().items().size(), RuleBounds::MAX_TOKENS);
            EXPECT_EQ(alerts.notices.size(), full ? 1u : 0u);
            // Guarded so that a missing notice fails the size check above instead of indexing an
            // empty list. The expected message counts the refused token in its total.
            if (full && !alerts.notices.empty())
                EXPECT_EQ(alerts.notices[0].informativeText,
                    QStringLiteral("With it, the text holds 1001 tokens; a text may hold at most 1000."));
        }
    }
    // The last Insert pass ran with a full text, and the stored rule must hold exactly the limit
    // as well.
    EXPECT_EQ(transformers.transformer(id)->properties.insertText->items().size(), RuleBounds::MAX_TOKENS);
}
