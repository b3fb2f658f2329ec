// SPDX-License-Identifier: GPL-3.0-or-later
#include "Palettes.h"
#include "TestEnvironment.h"
#include "NotificationRecorder.h"

#include "core/AppNotification.h"
#include "core/DelayedUpdateWorker.h"
#include "platform/MainWindowLocator.h"
#include "platform/NotificationQueue.h"
#include "platform/UndoManager.h"
#include "rules/RuleBounds.h"
#include "rules/Transformers.h"
#include "ruleui/ConversionTransformerViewController.h"
#include "ruleui/DescriptionEditView.h"
#include "ruleui/NumberingTransformerViewController.h"
#include "ruleui/RegexTransformerViewController.h"
#include "ruleui/SegmentedControl.h"
#include "ruleui/SelectTransformerViewController.h"
#include "ruleui/TransformViewDialogController.h"
#include "ruleui/TrimTransformerViewController.h"
#include "tokenui/TokenTextFieldEditor.h"
#include "tokenui/TransformDialogTextField.h"
#include "uikit/IntegerField.h"
#include "uikit/NamedComboBox.h"
#include "uikit/QColor+contrast.h"
#include "uikit/ScriptedAlertPresenter.h"
#include "uikit/ViewTree.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <limits>

namespace {

using P = TransformerProperties;

// A stored rule that lacks every field of the five kinds (fresh properties
// hold false flags instead).
P absentFields()
{
    P p;
    // Clearing each optional flag to nullopt stands for a record that never stored these fields,
    // so the editors must supply their own defaults and cannot read a plain false.
    p.numberFindWildcards = p.numberFindRegex = p.numberFindCaseInsensitive = p.numberFindFirst = std::nullopt;
    p.conversionFindWildcards = p.conversionFindRegex = p.conversionFindCaseInsensitive = p.conversionFindFirst = std::nullopt;
    p.conversionLookupAnchorStart = p.conversionLookupAnchorEnd = std::nullopt;
    p.trimFindWildcards = p.trimFindRegex = p.trimFindCaseInsensitive = p.trimFindFirst = std::nullopt;
    // The Regex kind has only two find flags; it has no wildcard or regex switch to clear.
    p.regexCaseInsensitive = p.regexFindFirst = std::nullopt;
    return p;
}

// Builds a find pattern with a REGEX builder chip between two literal pieces, so the round trip
// covers a token string whose middle item is not plain text.
TokenString regexChips()
{
    // The chip's value is just a label; only its type marks it as a builder chip.
    TokenItem builder(TokenType::REGEX, QStringLiteral("regex"));
    return TokenString(QList<TokenItem> { TokenItem::string(QStringLiteral("^a")), builder, TokenItem::string(QStringLiteral("z")) });
}

// Every field of the five kinds set, none at its default.
P everyFieldSet()
{
    // Starting from absentFields means any optional this function does not set stays nullopt
    // instead of taking a fresh record's false.
    P p = absentFields();
    p.numberFindText = QStringLiteral("img");
    // Each flag is the opposite of the default that absentFieldsGiveTheDefaults expects: wildcards
    // default to true, regex to false, case-insensitive and first to true.
    p.numberFindWildcards = false;
    p.numberFindRegex = true;
    p.numberFindCaseInsensitive = false;
    p.numberFindFirst = false;
    p.numberPosition = QStringLiteral("start");
    // A negative offset and, below, a negative skip check that signed values are kept as they are.
    p.numberPositionOffset = -3;
    p.numberSeparatorText = QStringLiteral(" - ");
    p.numberFormat = QStringLiteral("roman");
    p.numberDigits = 4;
    // One below the qint64 maximum checks that the start value keeps all 64 bits through load and
    // save.
    p.numberStart = std::numeric_limits<qint64>::max() - 1;
    p.numberSkip = -2;
    p.numberRepeatCount = 3;
    // A reset count of 7 with random numbers on is what the numbering test reloads to check that
    // the reset field stays greyed.
    p.numberResetCount = 7;
    p.numberResetEveryDirectoryChange = true;
    p.numberRandom = true;
    p.numberUpdateStart = true;

    p.conversionFindText = QStringLiteral("x*");
    p.conversionFindWildcards = false;
    p.conversionFindRegex = true;
    p.conversionFindCaseInsensitive = false;
    p.conversionFindFirst = false;
    p.conversionType = ConversionType::lookup;
    // The lookup table is filled in but must survive untouched: no editor's saveState writes it.
    p.conversionLookup = QList<QStringList> { { QStringLiteral("a"), QStringLiteral("b") } };
    p.conversionLookupCaseInsensitive = true;
    p.conversionLookupAnchorStart = true;
    p.conversionLookupAnchorEnd = true;

    p.trimFindText = QStringLiteral("[0-9]+");
    p.trimFindWildcards = false;
    p.trimFindRegex = true;
    p.trimFindCaseInsensitive = false;
    p.trimFindFirst = false;
    p.trimPosition = QStringLiteral("aroundeach");
    // Larger than 32 bits, so the trim offset must be kept as a 64-bit value.
    p.trimOffset = 123456789012LL;
    p.trimCount = -4;
    p.trimMatch = QStringLiteral("keepanyexcept");
    p.trimCharacters = QStringLiteral("_-");
    p.trimLeadingTrailingSpaces = false;

    p.selectType = QStringLiteral("notmatching");
    p.selectMatch = QStringLiteral("\\.jpe?g$");

    p.regexFindText = regexChips();
    // The replacement mixes a literal with an attribute token, so both item kinds must come back.
    p.regexReplaceText = TokenString(QList<TokenItem> { TokenItem::string(QStringLiteral("$1-")), TokenItem::attribute(QStringLiteral("file-size")) });
    p.regexCaseInsensitive = false;
    p.regexFindFirst = false;
    return p;
}

// One row per editor kind: a name for failure messages, the kind it edits, and a factory that
// makes a fresh editor each time it is called.
struct KindCase {
    const char* name;
    TransformerType type;
    std::function<std::unique_ptr<TransformerView>()> make;
};

const QList<KindCase>& kinds()
{
    // A function-local static is built on first use and shared by every test that walks the kinds.
    static const QList<KindCase> cases {
        { "Numbering", TransformerType::numbering, [] { return std::make_unique<NumberingTransformerViewController>(); } },
        { "Conversion", TransformerType::conversion, [] { return std::make_unique<ConversionTransformerViewController>(); } },
        { "Trim", TransformerType::trim, [] { return std::make_unique<TrimTransformerViewController>(); } },
        { "Select", TransformerType::select, [] { return std::make_unique<SelectTransformerViewController>(); } },
        { "Regex", TransformerType::regex, [] { return std::make_unique<RegexTransformerViewController>(); } },
    };
    return cases;
}

// The editor's own group of a saved record; the lookup table is never the
// Conversion editor's to write.
P group(const P& p, TransformerType type)
{
    // Narrows a record to one kind's fields through copy(type), then drops the lookup table so
    // comparisons ignore it; callers check the table on its own.
    P only = p.copy(type);
    only.conversionLookup.reset();
    return only;
}

class Editors : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Waits until the default notification queue is empty, so notifications posted by one
        // test's editors are not delivered while the next test runs.
        TestEnvironment::processEventsUntil([] { return NotificationQueue::defaultQueue().pendingCount() == 0; });
    }
};

TEST_F(Editors, everyFieldSetLoadsAndSavesBackUnchanged)
{
    const P full = everyFieldSet();
    for (const KindCase& kind : kinds()) {
        // Each kind gets a fresh editor, so no widget state carries over from the previous kind.
        auto editor = kind.make();
        editor->loadState(full);
        // The target starts with every field absent; any field the editor writes outside its own
        // kind then shows up as a value where nullopt was expected.
        P saved = absentFields();
        editor->saveState(saved);
        // Compares only this kind's fields, without the lookup table, against what was loaded.
        EXPECT_EQ(group(saved, kind.type), group(full, kind.type)) << kind.name;
        EXPECT_EQ(saved.conversionLookup, std::nullopt) << kind.name << ": the lookup table is left alone";
        // Only its own group is written.
        for (const KindCase& other : kinds())
            if (other.type != kind.type)
                EXPECT_EQ(group(saved, other.type), group(absentFields(), other.type)) << kind.name << " wrote " << other.name;
    }
}

// Each editor is loaded with the full record first and the absent one second, so a default that
// came from leftover widgets (for example "start" or "roman") would fail here.
TEST_F(Editors, absentFieldsGiveTheDefaults)
{
    const P absent = absentFields();

    NumberingTransformerViewController numbering;
    numbering.loadState(everyFieldSet());
    numbering.loadState(absent);
    // Saving over the absent record shows exactly what the editor writes when it has nothing to
    // read.
    P n = absent;
    numbering.saveState(n);
    EXPECT_EQ(n.numberFindText, QString());
    EXPECT_EQ(n.numberFindWildcards, true);
    EXPECT_EQ(n.numberFindRegex, false);
    EXPECT_EQ(n.numberFindCaseInsensitive, true);
    EXPECT_EQ(n.numberFindFirst, true);
    EXPECT_EQ(n.numberPositionOffset, 0);
    EXPECT_EQ(n.numberStart, 1);
    EXPECT_EQ(n.numberDigits, 1);
    EXPECT_EQ(n.numberSkip, 1);
    EXPECT_EQ(n.numberRepeatCount, 1);
    // No reset count is saved when the rule has none; the reset checkbox below is unchecked and
    // its field greyed to match.
    EXPECT_EQ(n.numberResetCount, std::nullopt);
    EXPECT_EQ(n.numberSeparatorText, QString());
    EXPECT_EQ(n.numberRandom, false);
    EXPECT_EQ(n.numberResetEveryDirectoryChange, false);
    EXPECT_EQ(n.numberUpdateStart, false);
    // What the rule does without them, not the previous rule's "start" and "roman".
    EXPECT_EQ(n.numberPosition, QStringLiteral("end"));
    EXPECT_EQ(n.numberFormat, QStringLiteral("decimal"));
    EXPECT_FALSE(numbering.numberResetEvery()->isChecked());
    EXPECT_FALSE(numbering.numberResetEveryText()->isEnabled());

    ConversionTransformerViewController conversion;
    conversion.loadState(everyFieldSet());
    conversion.loadState(absent);
    P c = absent;
    conversion.saveState(c);
    EXPECT_EQ(c.conversionFindText, QString());
    EXPECT_EQ(c.conversionFindWildcards, true);
    EXPECT_EQ(c.conversionFindCaseInsensitive, true);
    EXPECT_EQ(c.conversionFindFirst, true);
    EXPECT_EQ(c.conversionLookupCaseInsensitive, false) << "the lookup is case-sensitive unless the rule says otherwise";
    EXPECT_EQ(c.conversionLookupAnchorStart, false);
    EXPECT_EQ(c.conversionLookupAnchorEnd, false);
    EXPECT_EQ(c.conversionType, ConversionType::lowercase);
    // The default conversion is lowercase, not lookup, so the lookup table button stays hidden.
    EXPECT_TRUE(conversion.lookupTableButton()->isHidden());

    TrimTransformerViewController trim;
    trim.loadState(everyFieldSet());
    trim.loadState(absent);
    P t = absent;
    trim.saveState(t);
    EXPECT_EQ(t.trimPosition, QStringLiteral("start"));
    EXPECT_EQ(t.trimOffset, 0);
    EXPECT_EQ(t.trimCount, 0);
    EXPECT_EQ(t.trimMatch, QStringLiteral("trimany"));
    EXPECT_EQ(t.trimCharacters, QString());
    EXPECT_EQ(t.trimLeadingTrailingSpaces, true);
    // With the default match "trimany" the characters field and its label are greyed.
    EXPECT_FALSE(trim.charactersText()->isEnabled());
    EXPECT_FALSE(trim.charactersLabel()->isEnabled());

    SelectTransformerViewController select;
    select.loadState(everyFieldSet());
    select.loadState(absent);
    P s = absent;
    select.saveState(s);
    EXPECT_EQ(s.selectType, QStringLiteral("matching"));
    EXPECT_EQ(s.selectMatch, QString());
    // The default select type "matching" keeps the expression field enabled.
    EXPECT_TRUE(select.matchText()->isEnabled());

    RegexTransformerViewController regex;
    regex.loadState(everyFieldSet());
    regex.loadState(absent);
    P r = absent;
    regex.saveState(r);
    EXPECT_EQ(r.regexFindText, TokenString());
    EXPECT_EQ(r.regexReplaceText, TokenString());
    EXPECT_EQ(r.regexCaseInsensitive, true);
    EXPECT_EQ(r.regexFindFirst, true);
}

TEST_F(Editors, ruleBLackingAsValuesNeverShowsThem)
{
    // Rule B holds values the popups cannot show; the rule reads them as its defaults.
    P unknown = absentFields();
    // None of these strings is an entry the popups offer; each editor must map it to a value it
    // can show.
    unknown.numberPosition = QStringLiteral("beginning");
    unknown.numberFormat = QStringLiteral("octal");
    unknown.trimPosition = QStringLiteral("middle");
    unknown.trimMatch = QStringLiteral("trimsome");
    unknown.selectType = QStringLiteral("some");

    NumberingTransformerViewController numbering;
    TrimTransformerViewController trim;
    SelectTransformerViewController select;
    // The full record is loaded first, so a value left over from it would also fail the checks.
    for (TransformerView* editor : std::initializer_list<TransformerView*> { &numbering, &trim, &select }) {
        editor->loadState(everyFieldSet());
        editor->loadState(unknown);
    }
    P saved = absentFields();
    numbering.saveState(saved);
    trim.saveState(saved);
    select.saveState(saved);
    // Numbering falls back to "end" and "decimal", as with an absent field, while an unknown trim
    // position is saved as "around" and an unknown select type as "notmatching", not as the
    // absent-field defaults "start" and "matching".
    EXPECT_EQ(saved.numberPosition, QStringLiteral("end"));
    EXPECT_EQ(saved.numberFormat, QStringLiteral("decimal"));
    EXPECT_EQ(saved.trimPosition, QStringLiteral("around"));
    EXPECT_EQ(saved.trimMatch, QStringLiteral("trimany"));
    EXPECT_EQ(saved.selectType, QStringLiteral("notmatching"));
}

TEST_F(Editors, numberingResetAndRandomKeepTheCountersConsistent)
{
    NumberingTransformerViewController editor;
    editor.loadState(absentFields());
    // Input starts unblocked so the enabled state seen below comes only from the rule's settings.
    editor.enableControls(true);
    // Records only the save and random-reset notifications, whose order is checked at the end.
    NotificationRecorder recorder({ NotificationName::transformButtonSave, NotificationName::resetRandomNumbers });

    // Reset switched on from 0 starts at every 2 files; off puts 0 back; 5 stays.
    editor.numberResetEvery()->click();
    // Switching the reset on when its count is 0 sets it to 2 and enables the field.
    EXPECT_EQ(editor.numberResetEveryText()->value(), 2);
    EXPECT_TRUE(editor.numberResetEveryText()->isEnabled());
    editor.numberResetEvery()->click();
    EXPECT_EQ(editor.numberResetEveryText()->value(), 0);
    // The value is set while the reset is off; switching it on must keep a nonzero count instead
    // of replacing it with 2.
    editor.numberResetEveryText()->setValue(5);
    editor.numberResetEvery()->click();
    EXPECT_EQ(editor.numberResetEveryText()->value(), 5);

    // Random numbers grey every counter, the reset count included, and
    // free the Generate button; loading such a rule does the same.
    editor.numberRandom()->click();
    // Each counter-related widget, the start label included, must be greyed while random numbers
    // are on.
    for (QWidget* counter : std::initializer_list<QWidget*> { editor.numberStart(), editor.numberSkip(),
             editor.numberRepeatCount(), editor.numberResetEvery(), editor.numberResetEveryText(),
             editor.resetEveryDirectoryCheckbox(), editor.numberUpdateStartAfterRename(), editor.numberStartLabel() })
        EXPECT_FALSE(counter->isEnabled()) << counter->accessibleName().toStdString();
    EXPECT_TRUE(editor.numberGenerateButton()->isEnabled());
    // Loading a rule with random numbers on and a reset of 7 must grey the reset field the same
    // way, while its checkbox still shows the saved setting.
    editor.loadState(everyFieldSet());
    EXPECT_FALSE(editor.numberResetEveryText()->isEnabled()) << "reset 7 with random numbers on";
    EXPECT_TRUE(editor.numberResetEvery()->isChecked());

    // Blocked input greys the Generate button too; released, the rule's own state comes back.
    editor.enableControls(false);
    EXPECT_FALSE(editor.numberGenerateButton()->isEnabled());
    EXPECT_FALSE(editor.numberRandom()->isEnabled());
    editor.enableControls(true);
    EXPECT_TRUE(editor.numberGenerateButton()->isEnabled());
    // Unblocking returns each control to the state the rule calls for, so the start field stays
    // greyed under random numbers.
    EXPECT_FALSE(editor.numberStart()->isEnabled());

    // Queued events are drained before clearing, so notifications from the setup above are not
    // counted.
    TestEnvironment::drainEvents();
    recorder.received.clear();
    editor.numberGenerateButton()->click();
    TestEnvironment::drainEvents();
    // Generate posts the random-number reset before the save, in this order.
    EXPECT_EQ(recorder.names(), (QStringList { NotificationName::resetRandomNumbers, NotificationName::transformButtonSave }));
}

TEST_F(Editors, typingADigitCountSavesAndDrawsNewRandomNumbers)
{
    NumberingTransformerViewController editor;
    editor.loadState(absentFields());
    // The editor is shown so it can take keyboard focus and the key clicks reach the field.
    editor.show();
    NotificationRecorder recorder({ NotificationName::transformButtonSave, NotificationName::resetRandomNumbers });
    // The same count again changes nothing.
    editor.numberDigits()->setFocus();
    // Committing the unchanged digit count must post neither a save nor a random-number reset.
    QTest::keyClick(editor.numberDigits(), Qt::Key_Return);
    TestEnvironment::drainEvents();
    EXPECT_TRUE(recorder.names().isEmpty());

    // Select-all comes first so the typed 3 replaces the old count instead of being appended to
    // it.
    QTest::keyClick(editor.numberDigits(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor.numberDigits(), QStringLiteral("3"));
    QTest::keyClick(editor.numberDigits(), Qt::Key_Return);
    TestEnvironment::drainEvents();
    // A new count draws new random numbers exactly once and saves at least once.
    EXPECT_EQ(recorder.count(NotificationName::resetRandomNumbers), 1);
    EXPECT_GE(recorder.count(NotificationName::transformButtonSave), 1);
    P saved;
    editor.saveState(saved);
    EXPECT_EQ(saved.numberDigits, 3);
}

TEST_F(Editors, conversionClosesTheLookupTableOnlyWhenLeavingLookup)
{
    ConversionTransformerViewController editor;
    P other = absentFields();
    other.conversionType = ConversionType::uppercase;
    // A first load and drain happen before the recorder starts, so only the second load's
    // notifications are counted.
    editor.loadState(other);
    TestEnvironment::drainEvents();
    NotificationRecorder recorder({ NotificationName::hideLookupTable, NotificationName::updateLookupTable,
        NotificationName::toggleLookupTable, NotificationName::transformButtonSave });

    // Loading and saving rules that never used the lookup leaves the side panel alone.
    editor.loadState(other);
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::hideLookupTable), 0);
    // Reloading posts one lookup table update and never hides the side panel.
    EXPECT_EQ(recorder.count(NotificationName::updateLookupTable), 1);

    // Choosing Lookup shows its controls and closes nothing.
    editor.conversionSelector()->setCurrentIndex(7);
    editor.stateChanged();
    EXPECT_FALSE(editor.lookupTableButton()->isHidden());
    EXPECT_FALSE(editor.lookupOptions()->isHidden());
    // The table button toggles the side panel and does not hide it.
    editor.lookupTableButton()->click();
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::hideLookupTable), 0);
    EXPECT_EQ(recorder.count(NotificationName::toggleLookupTable), 1);

    // Leaving it closes the table once.
    editor.conversionSelector()->setCurrentIndex(2);
    editor.stateChanged();
    TestEnvironment::drainEvents();
    EXPECT_TRUE(editor.lookupTableButton()->isHidden());
    EXPECT_EQ(recorder.count(NotificationName::hideLookupTable), 1);
    P saved;
    editor.saveState(saved);
    EXPECT_EQ(saved.conversionType, ConversionType::capitalizeall) << "\"Capitalize Each Word\"";
}

TEST_F(Editors, trimCharactersFieldFollowsTheMatchAndTheInput)
{
    TrimTransformerViewController editor;
    editor.loadState(absentFields());
    editor.enableControls(true);
    // Six match entries are walked; entries 0 and 3 take no character set, so only they grey the
    // characters field and its label.
    for (int i = 0; i < 6; ++i) {
        editor.matchingSelector()->setCurrentIndex(i);
        editor.matchingSelectorChanged();
        const bool usesSet = i != 0 && i != 3;
        EXPECT_EQ(editor.charactersText()->isEnabled(), usesSet) << i;
        EXPECT_EQ(editor.charactersLabel()->isEnabled(), usesSet) << i;
    }
    // Entry 1 uses the set, so the field's state below depends only on whether input is blocked.
    editor.matchingSelector()->setCurrentIndex(1);
    editor.enableControls(false);
    EXPECT_FALSE(editor.charactersText()->isEnabled());
    editor.enableControls(true);
    EXPECT_TRUE(editor.charactersText()->isEnabled());
}

TEST_F(Editors, typingATrimOffsetSavesAfterThePause)
{
    TrimTransformerViewController editor;
    editor.loadState(absentFields());
    // Typing starts the delayed save, which is still pending when the next field is typed into.
    QTest::keyClicks(editor.offsetText(), QStringLiteral("7"));
    EXPECT_TRUE(DelayedUpdateWorker::isPending());
    QTest::keyClicks(editor.countText(), QStringLiteral("5"));
    // Saving right away, before the pause ends, still reads the values typed into both fields.
    P saved;
    editor.saveState(saved);
    EXPECT_EQ(saved.trimOffset, 7) << "\"07\" reads 7";
    EXPECT_EQ(saved.trimCount, 5);
}

TEST_F(Editors, selectAllGreysTheExpressionAndKeepsIt)
{
    SelectTransformerViewController editor;
    P rule = absentFields();
    rule.selectMatch = QStringLiteral("^x");
    editor.loadState(rule);
    // Index 0 is "All", which needs no expression.
    editor.typeSelector()->setCurrentIndex(0);
    editor.typeChanged();
    EXPECT_FALSE(editor.matchText()->isEnabled());
    EXPECT_FALSE(editor.matchLabel()->isEnabled());
    P saved;
    editor.saveState(saved);
    EXPECT_EQ(saved.selectType, QStringLiteral("all"));
    // The greyed expression is still saved, so switching back to matching brings it back.
    EXPECT_EQ(saved.selectMatch, QStringLiteral("^x"));
    // Loading a rule that is not "All" enables the field again, and reloading the saved rule
    // selects "All".
    editor.loadState(everyFieldSet());
    EXPECT_TRUE(editor.matchText()->isEnabled());
    editor.loadState(saved);
    EXPECT_EQ(editor.typeSelector()->currentText(), QStringLiteral("All"));
}

TEST_F(Editors, addExpressionPutsABuilderChipAtTheCaret)
{
    RegexTransformerViewController editor;
    P rule = absentFields();
    rule.regexFindText = TokenString::string(QStringLiteral("abcdef"));
    editor.loadState(rule);

    // Not being edited: appended at the end.
    editor.addRegexButtonAction();
    QList<TokenItem> items = editor.regexFindText()->tokenString().items();
    // The plain text stays one item and the chip is the second.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(1).type, TokenType::REGEX);

    // Being edited, with "def" selected after the caret at 3: the chip goes
    // in front of the selection, nothing is deleted, the caret follows it.
    editor.loadState(rule);
    // Showing and activating the window lets the token editor take focus, which the field needs to
    // count as being edited.
    editor.show();
    editor.activateWindow();
    TokenTextFieldEditor* field = editor.regexFindText()->tokenTextFieldEditor();
    field->setFocus();
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return editor.regexFindText()->isBeingEdited(); }));
    QTextCursor selection = field->textCursor();
    // Anchor at 3 and position at 6 select "def", with the caret at the start of the selection.
    selection.setPosition(3);
    selection.setPosition(6, QTextCursor::KeepAnchor);
    field->setTextCursor(selection);
    // Two clicks insert two chips in a row at the caret.
    editor.addRegexButtonAction();
    editor.addRegexButtonAction();
    items = editor.regexFindText()->tokenString().items();
    // The text is split around the insertion point: "abc", chip, chip, "def".
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items.at(0).value, QStringLiteral("abc"));
    EXPECT_EQ(items.at(1).type, TokenType::REGEX);
    EXPECT_EQ(items.at(2).type, TokenType::REGEX);
    // Each chip gets its own id, even when inserted back to back.
    EXPECT_NE(items.at(1).id, items.at(2).id);
    EXPECT_EQ(items.at(3).value, QStringLiteral("def"));
    // The caret ends at 5: three characters of "abc" plus one position for each of the two chips.
    EXPECT_EQ(field->textCursor().position(), 5);
    // After the insertion the field that receives inserted tokens is the replace field.
    EXPECT_EQ(editor.insertTokenField(), editor.regexReplaceText());
}

TEST_F(Editors, everyControlHasANameAndATip)
{
    for (const KindCase& kind : kinds()) {
        auto editor = kind.make();
        // Every control of each kind's view is checked for both an accessible name and a tool tip.
        for (QWidget* control : ViewTree::controls(editor->viewController())) {
            // The inner line edit of an integer field is named by its field.
            if (qobject_cast<IntegerField*>(control->parentWidget()))
                continue;
            // The find fields' editors speak for their field.
            if (qobject_cast<TokenTextFieldEditor*>(control))
                continue;
            EXPECT_FALSE(control->accessibleName().isEmpty()) << kind.name << " " << control->metaObject()->className();
            EXPECT_FALSE(control->toolTip().isEmpty()) << kind.name << " " << control->metaObject()->className();
        }
    }
}

TEST(IntegerFieldTest, holdsTheWholeRangeAndStopsAtItsEnds)
{
    IntegerField field;
    // Stepping 5 up from one below the maximum stops at the maximum instead of wrapping around.
    field.setValue(std::numeric_limits<qint64>::max() - 1);
    field.stepBy(5);
    EXPECT_EQ(field.value(), std::numeric_limits<qint64>::max());
    field.setValue(std::numeric_limits<qint64>::min());
    // Stepping down from the minimum stays at the minimum.
    field.stepBy(-1);
    EXPECT_EQ(field.value(), std::numeric_limits<qint64>::min());
    QString text = QStringLiteral("12a");
    int position = 0;
    // Letters make the text invalid outright, and digits past the 64-bit range are invalid too.
    EXPECT_EQ(field.validate(text, position), QValidator::Invalid);
    text = QStringLiteral("99999999999999999999");
    EXPECT_EQ(field.validate(text, position), QValidator::Invalid) << "beyond 64 bits";
    text = QStringLiteral("-");
    // A lone minus sign may still become a number, so it is only intermediate.
    EXPECT_EQ(field.validate(text, position), QValidator::Intermediate);
}

// A click on an arrow saves at once; a key step waits for the edit to be
// committed, as typing does.
TEST(IntegerFieldTest, keyStepsAreSavedWhenTheEditIsCommitted)
{
    QWidget window;
    // Both widgets are children of the window and are deleted with it.
    auto* field = new IntegerField(&window);
    auto* other = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    // The window must be active for focus and key clicks to reach the field.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setValue(4);
    QList<qint64> edits;
    // Each valueEdited emission is recorded, so the test sees when a change is reported and with
    // what value.
    QObject::connect(field, &IntegerField::valueEdited, [&](qint64 value) { edits.append(value); });

    field->setFocus();
    // Up, up, down moves 4 to 5 in the field but emits nothing until the edit is committed.
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(field->value(), 5);
    EXPECT_TRUE(edits.isEmpty());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(edits, QList<qint64> { 5 });

    // Up moves 5 to 6; moving focus to the other box commits it.
    QTest::keyClick(field, Qt::Key_Up);
    other->setFocus(); // leaving the field commits too
    EXPECT_EQ(edits, (QList<qint64> { 5, 6 }));

    // Down then up returns to 6, the last committed value, so Return emits nothing.
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(edits, (QList<qint64> { 5, 6 })) << "back where it was: nothing to save";

    field->stepBy(1); // the arrow buttons step through stepBy outside a key press
    EXPECT_EQ(edits, (QList<qint64> { 5, 6, 7 }));
}

// The rule editor with the five editors over a rule list.
class RuleEditorKinds : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The undo manager is installed through the locator before the dialog is built, and
        // removed in TearDown.
        undoManager.setGroupsByEvent(false);
        MainWindowLocator::setUndoManager(&undoManager);
        dialog = std::make_unique<TransformViewDialogController>(&transformers);
    }
    void TearDown() override
    {
        TestEnvironment::processEventsUntil([] { return NotificationQueue::defaultQueue().pendingCount() == 0; });
        MainWindowLocator::setUndoManager(nullptr);
    }
    // Appends a rule of the given kind holding the given properties and returns its id for later
    // lookup.
    QString addRule(TransformerType type, const P& properties)
    {
        Transformer rule = Transformer::newTransformer();
        rule.type = type;
        rule.properties = properties;
        rule.needsInitialSave = false;
        // Inserting at count() puts the rule at the end of the list.
        transformers.insert(rule, transformers.count());
        return rule.id;
    }
    void select(const QString& id)
    {
        // Selecting is followed by an update notification, so the dialog picks up the selected
        // rule.
        transformers.selectTransformer(id);
        NotificationCenter::defaultCenter().post({ NotificationName::transformButtonUpdated });
    }

    // Members are destroyed in reverse order, so the dialog goes before the undo manager and the
    // rule list it was given.
    Transformers transformers;
    UndoManager undoManager;
    std::unique_ptr<TransformViewDialogController> dialog;
};

TEST_F(RuleEditorKinds, switchingTheKindShowsThatKindsEditor)
{
    // The rule starts as a simple rule with no kind-specific fields, so each switch below writes
    // that kind's settings for the first time.
    const QString id = addRule(TransformerType::simple, absentFields());
    select(id);
    dialog->show();
    // Indices 5 to 9 of the kind selector are the five editor kinds, in this order.
    const QList<std::pair<int, TransformerType>> switches { { 5, TransformerType::numbering }, { 6, TransformerType::trim },
        { 7, TransformerType::conversion }, { 8, TransformerType::regex }, { 9, TransformerType::select } };
    for (const auto& [index, type] : switches) {
        dialog->typeSelector()->setCurrentIndex(index);
        dialog->typeSelectorChanged();
        TransformerView* shown = dialog->currentTransformerView();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->transformViewInfo().transformerType, type);
        EXPECT_TRUE(shown->viewController()->isVisible()) << index;
        // Switching the kind in the dialog also changes the stored rule's type.
        EXPECT_EQ(transformers.transformer(id)->type, type);
        // The others are out of sight.
        for (TransformerView* view : dialog->transformerViews())
            if (view != shown)
                EXPECT_FALSE(view->viewController()->isVisible());
    }
    // The kind's settings were written when the rule first became that kind.
    EXPECT_EQ(transformers.transformer(id)->properties.numberStart, 1);
    EXPECT_EQ(transformers.transformer(id)->properties.selectType, QStringLiteral("matching"));
}

TEST_F(RuleEditorKinds, aRuleOfEachKindRoundTripsThroughTheRuleEditor)
{
    const P full = everyFieldSet();
    for (const KindCase& kind : kinds()) {
        // Every rule carries the full record, so a save by one kind's editor must leave the other
        // kinds' values as they were.
        const QString id = addRule(kind.type, full);
        select(id);
        // Posting the save notification makes the dialog write the selected rule through its
        // editor.
        NotificationCenter::defaultCenter().post({ NotificationName::transformButtonSave });
        const P stored = transformers.transformer(id)->properties;
        for (const KindCase& any : kinds())
            EXPECT_EQ(group(stored, any.type), group(full, any.type)) << kind.name << " rule, " << any.name << " values";
        // The lookup table must survive the save for every kind, Conversion included.
        EXPECT_EQ(stored.conversionLookup, full.conversionLookup) << kind.name;
    }
}

} // namespace

// What a screen reader meets in the rule editor: names that say what a
// control is for, whatever it shows, and the roles of what the controls do.
TEST_F(RuleEditorKinds, controlsAreNamedForWhatTheyAreAndTheScopesAreRadioButtons)
{
    select(addRule(TransformerType::numbering, absentFields()));
    dialog->show();
    // Wraps the Qt accessibility lookup so each check reads one accessible node.
    const auto accessible = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); };

    SegmentedControl* scope = dialog->scopeSegmentedControl();
    // Scope segments act as one choice, so each reports a radio button role.
    for (int i = 0; i < scope->segmentCount(); ++i)
        EXPECT_EQ(accessible(scope->segment(i))->role(), QAccessible::RadioButton) << i;

    NumberingTransformerViewController numbering;
    ConversionTransformerViewController conversion;
    struct ComboCase {
        const char* name;
        QComboBox* combo;
        QString expected;
    };
    // Each combo box has a fixed accessible name that does not change with the entry it shows.
    const QList<ComboCase> combos { { "kind", dialog->typeSelector(), QStringLiteral("Kind") },
        { "format", numbering.numberFormat(), QStringLiteral("Format") },
        { "conversion", conversion.conversionSelector(), QStringLiteral("Conversion") } };
    for (const ComboCase& c : combos) {
        ASSERT_GT(c.combo->count(), 1) << c.name;
        // Two different entries are shown in turn; the name must stay the same while the value
        // follows the shown text.
        for (int index : { 0, 1 }) {
            c.combo->setCurrentIndex(index);
            QAccessibleInterface* node = accessible(c.combo);
            EXPECT_EQ(node->role(), QAccessible::ComboBox) << c.name;
            EXPECT_EQ(node->text(QAccessible::Name), c.expected) << c.name << " showing " << index;
            EXPECT_EQ(node->text(QAccessible::Value), c.combo->currentText()) << c.name;
        }
    }

    NamedComboBox editable;
    editable.setEditable(true);
    editable.setAccessibleName(QStringLiteral("Pattern"));
    // An editable box exposes its line edit as its only accessible child.
    ASSERT_EQ(accessible(&editable)->childCount(), 1) << "an editable box keeps its text field";
    EXPECT_EQ(accessible(&editable)->child(0)->object(), editable.lineEdit());
    EXPECT_EQ(accessible(&editable)->indexOfChild(accessible(editable.lineEdit())), 0);

    // The find toggles are named by their word; the tool tip says more.
    for (SegmentedControl* toggles : { numbering.numberFindOptions(), conversion.conversionFindOptions() }) {
        // Both find option groups hold these four toggles in this order.
        const QStringList words { "Wildcards", "RegEx", "Case", "First" };
        ASSERT_EQ(toggles->segmentCount(), words.size());
        for (int i = 0; i < words.size(); ++i) {
            EXPECT_EQ(accessible(toggles->segment(i))->text(QAccessible::Name), words.at(i));
            EXPECT_EQ(accessible(toggles->segment(i))->role(), QAccessible::CheckBox) << "toggles stay check boxes";
            // The tool tip is longer than the toggle's name, so it adds to the word.
            EXPECT_GT(toggles->segment(i)->toolTip().size(), words.at(i).size());
        }
    }
}

// The expression builder button beside the find field takes the keyboard
// focus, in reading order, without taking it from the field on a click.
TEST_F(RuleEditorKinds, tabReachesTheAddExpressionButtonRightAfterItsField)
{
    RegexTransformerViewController regex;
    regex.show();
    // Tab stops are listed in keyboard order; the builder button must come right after the find
    // field.
    const QList<QWidget*> stops = ViewTree::tabStops(&regex);
    const qsizetype button = stops.indexOf(regex.addRegexButton());
    ASSERT_GE(button, 1);
    EXPECT_EQ(stops.at(button - 1), regex.regexFindText());
    // Without click focus, clicking the button leaves the keyboard focus in the find field.
    EXPECT_FALSE(regex.addRegexButton()->focusPolicy() & Qt::ClickFocus);
}

namespace {

QColor middleOf(QWidget* widget)
{
    // Samples the pixel three rows down at the horizontal middle, which lies inside the segment's
    // fill.
    return widget->grab().toImage().pixelColor(widget->width() / 2, 3);
}

QList<std::pair<const char*, QPalette>> bothPalettes()
{
    // The style's standard palette stands for light and Palettes::dark() for dark.
    return { { "light", QApplication::style()->standardPalette() }, { "dark", Palettes::dark() } };
}

} // namespace

// A toggle that is on stands out from one that is off at 3:1 at least, in
// light and dark palettes and after a switch between them.
TEST_F(RuleEditorKinds, togglesShowTheirStateAtThreeToOneInBothPalettes)
{
    // Palettes::Restore is held for the whole test while the application palette is switched.
    Palettes::Restore restore;
    select(addRule(TransformerType::regex, absentFields()));
    dialog->show();
    TestEnvironment::drainEvents();
    // The shown editor must be the Regex one; a null cast stops the test before its toggles are
    // used.
    auto* regex = dynamic_cast<RegexTransformerViewController*>(dialog->currentTransformerView());
    ASSERT_NE(regex, nullptr);
    SegmentedControl* toggles = regex->regexFindOptions();
    // Segment 0 is on and segment 1 off, giving one toggle in each state to compare.
    toggles->setSelected(0, true);
    toggles->setSelected(1, false);
    for (const auto& [name, palette] : bothPalettes()) {
        QApplication::setPalette(palette);
        TestEnvironment::drainEvents();
        const QColor on = middleOf(toggles->segment(0));
        const QColor off = middleOf(toggles->segment(1));
        // On against off must reach a 3:1 contrast ratio in each palette.
        EXPECT_GE(ColorContrast::ratio(on, off), 3.0) << name << ": " << on.name().toStdString() << " on "
                                                      << off.name().toStdString() << " off";
        // It is on in the accent colour, and stands out from the window too.
        const QColor accent = palette.color(QPalette::Highlight);
        // The on colour's hue stays within 6 degrees of the palette's highlight hue.
        EXPECT_NEAR(on.hsvHue(), accent.hsvHue(), 6) << name << ": " << on.name().toStdString() << " for the accent "
                                                     << accent.name().toStdString();
        EXPECT_GE(ColorContrast::ratio(on, palette.color(QPalette::Window)), 3.0) << name << ": " << on.name().toStdString();
    }
}

// The tint that marks an invalid pattern is made again from the palette in
// force, so the field's text stays readable after a switch.
TEST_F(RuleEditorKinds, theInvalidPatternTintFollowsAPaletteSwitch)
{
    Palettes::Restore restore;
    // Starts from the light standard palette, so the dark palette applied first below is a real
    // switch.
    QApplication::setPalette(QApplication::style()->standardPalette());
    P p = absentFields();
    // An unclosed group and bracket make the pattern invalid, which the visible rule error label
    // confirms.
    p.regexFindText = TokenString::string(QStringLiteral("(["));
    select(addRule(TransformerType::regex, p));
    dialog->show();
    TestEnvironment::drainEvents();
    auto* regex = dynamic_cast<RegexTransformerViewController*>(dialog->currentTransformerView());
    ASSERT_NE(regex, nullptr);
    ASSERT_TRUE(dialog->ruleErrorLabel()->isVisibleTo(dialog.get()));
    QWidget* field = regex->regexFindText();
    // Dark comes first and light second, so the second pass checks a switch back as well.
    for (const auto& [name, palette] : { bothPalettes().at(1), bothPalettes().at(0) }) {
        QApplication::setPalette(palette);
        TestEnvironment::drainEvents();
        const QPalette shown = field->palette();
        // The field's base colour differs from the palette's, so the invalid tint is still applied
        // after the switch.
        EXPECT_NE(shown.color(QPalette::Base).rgb(), palette.color(QPalette::Base).rgb()) << name << ": still marked";
        // Text against the tinted base must reach 4.5:1.
        EXPECT_GE(ColorContrast::ratio(shown.color(QPalette::Text), shown.color(QPalette::Base)), 4.5)
            << name << ": " << shown.color(QPalette::Base).name().toStdString();
        const QPalette editor = regex->regexFindText()->tokenTextFieldEditor()->palette();
        // The inner token editor shows the same tinted base as its field.
        EXPECT_EQ(editor.color(QPalette::Base).rgb(), shown.color(QPalette::Base).rgb()) << name;
    }
}

// The plain text boxes of the editors take no more than a saved list may
// hold, whichever way the text comes in: a list holding more would be
// refused when it is opened again. A paste past the bound is refused whole,
// and the box says why, as the token fields do.
TEST_F(Editors, plainTextBoxesTakeNoMoreThanAListMayHold)
{
    // The scripted presenter collects alert requests in notices instead of showing them.
    ScriptedAlertPresenter alerts;
    TrimTransformerViewController trim;
    SelectTransformerViewController select;
    NumberingTransformerViewController numbering;
    DescriptionEditView description;
    const std::pair<const char*, QLineEdit*> boxes[] = { { "trim characters", trim.charactersText() },
        { "select expression", select.matchText() }, { "numbering separator", numbering.numberSeparatorText() },
        { "description", description.tooltipTextField() } };
    for (const auto& [name, box] : boxes) {
        SCOPED_TRACE(name);
        alerts.notices.clear();
        // Each box is enabled first, because some start greyed, such as the trim characters field
        // under the default match.
        box->setEnabled(true);
        box->clear();
        // The box is filled to one below the bound before the paste.
        box->insert(QString(RuleBounds::MAX_TEXT_LENGTH - 1, QLatin1Char('a')));
        QGuiApplication::clipboard()->setText(QStringLiteral("bc"));
        // The two pasted characters would go one past the bound, so the paste is refused and
        // nothing of it is inserted.
        QTest::keySequence(box, QKeySequence::Paste);
        EXPECT_EQ(box->text().size(), RuleBounds::MAX_TEXT_LENGTH - 1) << "a paste past the bound is refused whole";
        QTest::keyClick(box, Qt::Key_D);
        EXPECT_EQ(box->text().size(), RuleBounds::MAX_TEXT_LENGTH) << "typing up to the bound";
        // The key after the bound is refused, so the text ends with the "a" fill followed by the
        // "d" typed earlier.
        QTest::keyClick(box, Qt::Key_E);
        EXPECT_EQ(box->text().size(), RuleBounds::MAX_TEXT_LENGTH) << "and no further";
        EXPECT_TRUE(box->text().endsWith(QStringLiteral("ad")));
        // Two notices are expected, one for the paste and one for the refused key; each would have
        // left the text one character past the bound, so both carry the same message.
        EXPECT_EQ(alerts.notices.size(), 2u);
        for (const AlertRequest& notice : alerts.notices) {
            EXPECT_EQ(notice.messageText, QStringLiteral("The text was not changed"));
            EXPECT_EQ(notice.informativeText.toStdString(),
                "With it, the text holds 16385 characters; a text may hold at most 16384.");
        }
    }
}
