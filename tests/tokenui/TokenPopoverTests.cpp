// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokenui/TokenAttributeDateView.h"
#include "tokenui/TokenAttributeGPSView.h"
#include "tokenui/TokenAttributeRegexView.h"
#include "tokenui/TokenAttributeViewController.h"
#include "tokenui/TokenTextFieldEditor.h"
#include "tokenui/TransformDialogTextField.h"

#include "TestClock.h"
#include "core/AppNotification.h"
#include "support/NotificationRecorder.h"
#include "support/TestEnvironment.h"
#include "rules/RuleBounds.h"
#include "tokens/RegExpResolver.h"
#include "uikit/ScriptedAlertPresenter.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A token field in a shown window holding "a", one chip and "b".
class TokenPopover : public ::testing::Test {
protected:
    // Builds the one window that every test in this fixture uses, with the field inside a layout.
    // It then waits until the window is active, because the simulated double-clicks and the focus
    // checks only make sense in a shown, focused window. ASSERT_TRUE ends the test at once if
    // activation never happens.
    void SetUp() override
    {
        finishDelayedUpdate();
        auto* layout = new QVBoxLayout(&window);
        field = new TransformDialogTextField(&window);
        layout->addWidget(field);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Runs the same pending-update step as SetUp, so each test ends as it began, whatever the test
    // left queued.
    void TearDown() override { finishDelayedUpdate(); }

    // Double-clicks the chip made of `item`; answers the popover it opened.
    template <typename View>
    View* open(const TokenItem& item)
    {
        // The token is placed between two one-character texts, so it is item 1 of the token string
        // and also sits at character position 1. Both chipFrame(1) below and close()'s
        // items().at(1) rely on this layout.
        field->setTokenString(TokenString(QList<TokenItem> { TokenItem::string("a"), item, TokenItem::string("b") }));
        TokenTextFieldEditor* editor = field->tokenTextFieldEditor();
        const QPoint chip = editor->chipFrame(1).center().toPoint();
        // A double-click on the chip's centre is what opens its popover. The popover is looked for
        // afterwards rather than returned by any call.
        QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, chip);
        // findChild searches all descendants of the window and takes the first match of the
        // requested view type. This works only while at most one popover of that type is open,
        // which close() checks.
        View* view = window.findChild<View*>();
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void. Each caller repeats the check with ASSERT_NE before using the
        // pointer.
        EXPECT_NE(view, nullptr);
        return view;
    }
    // Closes the popover; answers the chip's item afterwards.
    TokenItem close(TokenAttributeViewController* view)
    {
        // A QPointer becomes null once its object is destroyed. It lets the loop below tell when
        // hiding the popover has led to its deletion, which may only happen later in the event
        // loop.
        QPointer<TokenAttributeViewController> watched(view);
        view->hide();
        // The chip is written only when the popover closes, so the token string is read only after
        // the popover is gone.
        TestEnvironment::processEventsUntil([&] { return watched.isNull(); });
        EXPECT_TRUE(watched.isNull()) << "one popover per double click";
        // Item 1 is the slot that open() filled. Tests that replace the token string keep the same
        // three-item shape, so this index still names the chip.
        return field->tokenString().items().at(1);
    }

    // The parent of the field. open() searches its descendants for the popover, so a popover shown
    // anywhere else would not be found.
    QWidget window;
    TransformDialogTextField* field = nullptr;
};

// Covers the text popover (prefix kept, a blank suffix kept as typed, a save notice, focus back in
// the field) and how the number popover reads its digits box.
TEST_F(TokenPopover, TextAndNumberPopoversWriteBackAndSave)
{
    TokenItem title = TokenItem::attribute("id3-title");
    title.prefix = "[";
    auto* text = open<TokenAttributeStringView>(title);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->prefixTextField->text(), "[");
    // The recorder starts after the popover is open and before it closes, so only notices caused
    // by closing are counted.
    NotificationRecorder recorder({ NotificationName::transformButtonSave });
    text->suffixTextField->setText("  ");
    const TokenItem written = close(text);
    EXPECT_EQ(written.prefix, "[");
    EXPECT_EQ(written.suffix, "  ") << "blanks are kept";
    // processEventsUntil reports whether its condition came true. The save notice may arrive only
    // after further events, so the test waits instead of counting at once.
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.count(NotificationName::transformButtonSave) >= 1; }));
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return window.focusWidget() == field->tokenTextFieldEditor(); }))
        << "the field has the focus again";

    // Each typed text paired with the digit count the chip should end up with. "+4" gives 4, "-3"
    // gives -3 and "007" gives 7. The empty text, letters, "3.5", a leading blank and an
    // eleven-digit value all give 1.
    const struct {
        const char* typed;
        int digits;
    } cases[] = { { "", 1 }, { "abc", 1 }, { "3.5", 1 }, { " 4", 1 }, { "+4", 4 }, { "-3", -3 }, { "007", 7 }, { "99999999999", 1 } };
    for (const auto& c : cases) {
        // A fresh popover on a fresh token for each case, so digits from one case never carry into
        // the next.
        auto* number = open<TokenAttributeNumberView>(TokenItem::attribute("media-width"));
        ASSERT_NE(number, nullptr);
        number->digitsText->setText(c.typed);
        EXPECT_EQ(close(number).numberDigits, c.digits) << c.typed;
    }
}

// A popover's boxes take no more than the token text may hold: a setting as
// long as a text of a rule, a prefix or suffix as long as the rest of the
// token text leaves. A paste past the bound is refused whole, and typing
// stops at it, each time with a notice naming the bound, as in the field.
TEST_F(TokenPopover, BoxesTakeNoMoreThanTheTokenTextMayHold)
{
    ScriptedAlertPresenter alerts;
    // The length bound for a whole text. Each box's room below is worked out from it.
    const qsizetype bound = RuleBounds::MAX_TEXT_LENGTH;
    // "a" and "b" stand around the chip in the field.
    const qsizetype rest = 2;
    TokenItem title = TokenItem::attribute("id3-title");
    // The two units of this suffix also count against the prefix box. So the prefix's room is
    // bound − 2 − 2, while the suffix box itself gets bound − 2.
    title.suffix = "]]";
    TokenItem date = TokenItem::attribute("date-modified");
    date.dateFormat = "yy_MM"; // a custom pattern: its box is enabled
    // One unit, so the date suffix box gets bound − 2 − 1.
    date.prefix = "(";
    TokenItem regex(TokenType::REGEX, "regex");
    // Only a matches-any token enables the phrase boxes, as the regular expression test shows.
    // Without this, phrase2 would be disabled and the ASSERT below would fail.
    regex.regexp.containing = true;
    struct Box {
        const char* name;
        std::function<TokenAttributeViewController*()> open;
        std::function<QLineEdit*(TokenAttributeViewController*)> box;
        // A setting such as the custom pattern or a phrase is measured against the whole bound. A
        // prefix or suffix is measured against what the field's other text and the token's other
        // affix leave.
        qsizetype room; // the most units the box may hold
    };
    const Box boxes[] = {
        { "a text token's prefix", [&] { return open<TokenAttributeStringView>(title); },
            [](auto* view) { return static_cast<TokenAttributeStringView*>(view)->prefixTextField; }, bound - rest - 2 },
        { "a text token's suffix", [&] { return open<TokenAttributeStringView>(title); },
            [](auto* view) { return static_cast<TokenAttributeStringView*>(view)->suffixTextField; }, bound - rest },
        { "a date token's suffix", [&] { return open<TokenAttributeDateView>(date); },
            [](auto* view) { return static_cast<TokenAttributeDateView*>(view)->suffixTextField; }, bound - rest - 1 },
        { "a date token's custom pattern", [&] { return open<TokenAttributeDateView>(date); },
            [](auto* view) { return static_cast<TokenAttributeDateView*>(view)->customDateFormat; }, bound },
        { "a pattern token's phrase", [&] { return open<TokenAttributeRegexView>(regex); },
            [](auto* view) { return static_cast<TokenAttributeRegexView*>(view)->phrase2; }, bound },
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.name);
        // One presenter serves every box, so its notices are cleared to count only this box's.
        alerts.notices.clear();
        TokenAttributeViewController* view = b.open();
        ASSERT_NE(view, nullptr);
        QLineEdit* box = b.box(view);
        // A disabled box takes no keys; the ASSERT keeps that from showing up as puzzling length
        // failures further down.
        ASSERT_TRUE(box->isEnabled());
        // Empties any text the token brought, such as the custom pattern "yy_MM", so the box holds
        // exactly room − 1 units after the insert.
        box->clear();
        // Leaves one free unit. The two-unit paste then overruns by one and must be refused whole.
        // "y" fills the last unit and "z" overruns again: two refusals, so two notices.
        box->insert(QString(b.room - 1, QLatin1Char('x')));
        QApplication::clipboard()->setText(QStringLiteral("yz"));
        QTest::keySequence(box, QKeySequence::Paste);
        EXPECT_EQ(box->text().size(), b.room - 1) << "a paste past the bound is refused whole";
        QTest::keyClick(box, Qt::Key_Y);
        EXPECT_EQ(box->text().size(), b.room) << "typing up to the bound";
        QTest::keyClick(box, Qt::Key_Z);
        EXPECT_EQ(box->text().size(), b.room) << "and no further";
        EXPECT_EQ(alerts.notices.size(), 2u);
        for (const AlertRequest& notice : alerts.notices) {
            EXPECT_EQ(notice.messageText, QStringLiteral("The text was not changed"));
            // The notice text is expected to be the same for every box, whatever its own room.
            EXPECT_EQ(notice.informativeText.toStdString(),
                "With it, the text holds 16385 characters; a text may hold at most 16384.");
        }
        // Read before closing, because closing deletes the box.
        const QString typed = box->text();
        const TokenItem written = close(view);
        // The chip and its box text together must still fit the rule's bounds once written back.
        EXPECT_FALSE(RuleBounds::excess(field->tokenString())) << "the text as the rule will hold it";
        // Each box writes to a different part of the token. The check accepts whichever of the
        // prefix, suffix, date format or phrases holds the typed text.
        EXPECT_TRUE(written.prefix == typed || written.suffix == typed || written.dateFormat == typed
            || (written.regexp.phrases && written.regexp.phrases->phrases.contains(typed)))
            << "the box's text is in the chip";
    }
}

TEST_F(TokenPopover, ArrowsStepTheDigits)
{
    auto* number = open<TokenAttributeNumberView>(TokenItem::attribute("media-width"));
    ASSERT_NE(number, nullptr);
    number->digitsText->setText("7");
    // The arrow keys step the value in the digits box: 7 goes up to 8, then two steps down give 6.
    QTest::keyClick(number->digitsText, Qt::Key_Up);
    EXPECT_EQ(number->digitsText->text(), "8");
    QTest::keyClick(number->digitsText, Qt::Key_Down);
    QTest::keyClick(number->digitsText, Qt::Key_Down);
    EXPECT_EQ(number->digitsText->text(), "6");
    number->prefixTextField->setText("ab");
    // The cursor sits inside the text, so an Up key that changed anything beyond cursor movement
    // would show as a changed text.
    number->prefixTextField->setCursorPosition(1);
    QTest::keyClick(number->prefixTextField, Qt::Key_Up);
    EXPECT_EQ(number->prefixTextField->text(), "ab") << "a text field is no number";
    close(number);
}

TEST_F(TokenPopover, APopoverWhoseChipWentAwayWritesNothing)
{
    auto* text = open<TokenAttributeStringView>(TokenItem::attribute("id3-title"));
    ASSERT_NE(text, nullptr);
    // The rule was reloaded meanwhile: another token stands there now.
    field->setTokenString(TokenString(QList<TokenItem> { TokenItem::string("a"), TokenItem::attribute("kind"), TokenItem::string("b") }));
    NotificationRecorder recorder({ NotificationName::transformButtonSave });
    // An edit made after the chip was replaced; it must not land on the new "kind" chip.
    text->prefixTextField->setText("X");
    const TokenItem after = close(text);
    EXPECT_EQ(after.value, "kind");
    EXPECT_EQ(after.prefix, "");
    // Lets any late notice arrive, so a save sent after closing would still be counted as
    // non-zero.
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::transformButtonSave), 0);
}

TEST_F(TokenPopover, DatePopoverKeepsItsZoneUnlessOneIsPicked)
{
    TokenItem date = TokenItem::attribute("date-modified");
    // A format listed in the popup, so the custom box stays disabled and empty, as the next checks
    // show.
    date.dateFormat = "yyyy-MM-dd HH:mm";
    date.timeZone = "Pacific/Chatham";
    auto* view = open<TokenAttributeDateView>(date);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isCustomDateFormat());
    EXPECT_FALSE(view->customDateFormat->isEnabled());
    EXPECT_EQ(view->customDateFormat->text(), "");
    TokenItem written = close(view);
    EXPECT_EQ(written.timeZone, "Pacific/Chatham") << "opening and closing changes nothing";
    EXPECT_EQ(written.dateFormat, "yyyy-MM-dd HH:mm");

    // A format the popup does not list is taken as custom: its box is enabled and shows the
    // pattern.
    date.dateFormat = "yy_MM";
    // A zone identifier not in the list. Closing without touching the list must leave it as it is.
    date.timeZone = "No/Such_Zone";
    view = open<TokenAttributeDateView>(date);
    EXPECT_TRUE(view->isCustomDateFormat());
    EXPECT_TRUE(view->customDateFormat->isEnabled());
    EXPECT_EQ(view->customDateFormat->text(), "yy_MM");
    written = close(view);
    EXPECT_EQ(written.dateFormat, "yy_MM");
    EXPECT_EQ(written.timeZone, "No/Such_Zone") << "an unknown zone is not replaced by the first listed";

    // Reopens the token that still carries the unknown zone. Picking a listed zone does replace
    // it.
    view = open<TokenAttributeDateView>(date);
    view->dateFormatPopup->setCurrentIndex(view->dateFormatPopup->findText("yyyy"));
    // The list is filtered first, so its first row is the Tokyo zone the click below selects.
    view->filterTimeZones("tokyo");
    ASSERT_FALSE(view->filteredTimeZones().isEmpty());
    // A click at the centre of the first row's rectangle, in viewport coordinates, selects it as a
    // user would.
    QTest::mouseClick(view->timeZoneList->viewport(), Qt::LeftButton, {}, view->timeZoneList->visualItemRect(view->timeZoneList->item(0)).center());
    written = close(view);
    EXPECT_EQ(written.dateFormat, "yyyy");
    EXPECT_EQ(written.timeZone, "Asia/Tokyo");
}

TEST_F(TokenPopover, TimeZoneSearch)
{
    auto* view = open<TokenAttributeDateView>(TokenItem::attribute("date-modified"));
    ASSERT_NE(view, nullptr);
    // The unfiltered count; a blank or all-matching query must give back exactly this many rows.
    const qsizetype all = TokenAttributeDateView::allTimeZones().size();
    // Rebuilt at each call, so it reflects whichever filter was applied last.
    const auto identifiers = [&] {
        QStringList list;
        for (const auto& zone : view->filteredTimeZones())
            list << zone.identifier;
        return list;
    };
    // A query of blanks only filters nothing.
    view->filterTimeZones("  ");
    EXPECT_EQ(view->filteredTimeZones().size(), all);
    // A query that every row matches. The rows' text holds "(GMT", so none is filtered out.
    view->filterTimeZones("gmt");
    EXPECT_EQ(view->filteredTimeZones().size(), all) << "every row holds (GMT";
    // Upper case still finds "Europe/…" identifiers, so matching ignores case.
    view->filterTimeZones("EUROPE");
    EXPECT_TRUE(identifiers().contains("Europe/Paris"));
    EXPECT_FALSE(identifiers().contains("Asia/Tokyo"));
    // Abbreviations in another spelling than the one shown are found too.
    view->filterTimeZones("CET");
    EXPECT_TRUE(identifiers().contains("Europe/Berlin"));
    view->filterTimeZones("PST");
    EXPECT_TRUE(identifiers().contains("America/Los_Angeles"));
    view->filterTimeZones("no such place");
    EXPECT_TRUE(view->filteredTimeZones().isEmpty());
    close(view);
}

TEST_F(TokenPopover, GPSPopoverChoosesTheForm)
{
    TokenItem latitude = TokenItem::attribute("{GPS}.Latitude");
    // The popup's entries carry the form as item data; the chosen form is read back through
    // currentData.
    latitude.gpsFormat = 1;
    auto* view = open<TokenAttributeGPSView>(latitude);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->gpsFormatPopup->currentData().toInt(), 1);
    view->gpsFormatPopup->setCurrentIndex(view->gpsFormatPopup->findData(0));
    EXPECT_EQ(close(view).gpsFormat, 0);

    // No popup entry carries this value. Closing without a choice must still write 5 back instead
    // of falling back to a listed form.
    latitude.gpsFormat = 5;
    view = open<TokenAttributeGPSView>(latitude);
    EXPECT_EQ(close(view).gpsFormat, 5) << "an unknown form is kept";
}

TEST_F(TokenPopover, RegularExpressionPopover)
{
    TokenItem token(TokenType::REGEX, "regex");
    // Anchored at both ends, so both anchor boxes are expected to be checked.
    token.regexp.anchor = RegExpAnchor::startEnd;
    // Not containing shows as matches-except, which disables the phrase boxes.
    token.regexp.containing = false;
    // A least count with no most. None of the four count buttons stands for that, so none is
    // checked.
    token.regexp.count = RegExpTokenQuantifier { 3, std::nullopt };
    auto* view = open<TokenAttributeRegexView>(token);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->anchoredStart->isChecked());
    EXPECT_TRUE(view->anchoredEnd->isChecked());
    EXPECT_TRUE(view->matchesExcept->isChecked());
    EXPECT_FALSE(view->phrase1->isEnabled()) << "phrases only with matches-any";
    for (QRadioButton* button : { view->countZeroOrMore, view->countOneOrMore, view->countExactly, view->countBetween })
        EXPECT_FALSE(button->isChecked()) << "a count of at least 3 has no button";

    // Each change maps onto one field checked after closing. Dropping the end anchor leaves start;
    // matches-any sets containing; numbers sets numeric; two phrases with phrase2 left empty; an
    // exact count of 4.
    view->anchoredEnd->setChecked(false);
    view->matchesAny->setChecked(true);
    view->charactersNumbers->setChecked(true);
    view->phrase1->setText("a");
    view->phrase3->setText("c");
    // Captured before the count changes, so the comparison shows that the label follows the count
    // edit in particular.
    const QString before = view->regexLabel->text();
    view->countExactly->setChecked(true);
    // Choosing exactly shows its own count box and hides the between boxes.
    EXPECT_TRUE(view->countExactlyStackView->isVisibleTo(view));
    EXPECT_FALSE(view->countBetweenStackView->isVisibleTo(view));
    view->count->setText("4");
    EXPECT_NE(view->regexLabel->text(), before) << "the pattern follows every change";
    // The chip still holds the original count while the popover is open.
    EXPECT_EQ(field->tokenString().items().at(1).regexp.count, token.regexp.count) << "the chip changes only on closing";
    // The info button hides the label that shows the pattern.
    QTest::mouseClick(view->infoButton, Qt::LeftButton);
    EXPECT_FALSE(view->regexLabel->isVisibleTo(view));
    TokenItem written = close(view);
    EXPECT_EQ(written.regexp.anchor, RegExpAnchor::start);
    EXPECT_EQ(written.regexp.containing, true);
    EXPECT_EQ(written.regexp.numeric, true);
    EXPECT_EQ(written.regexp.alphabetic, false);
    EXPECT_EQ(written.regexp.custom, QString(""));
    // The empty phrase2 is dropped, leaving two phrases in order.
    EXPECT_EQ(written.regexp.phrases->phrases, (QStringList { "a", "c" }));
    EXPECT_EQ(written.regexp.count, RegExpTokenQuantifier::exactly(4));

    // Opens the token just written, to check that every setting reads back the same way.
    view = open<TokenAttributeRegexView>(written);
    EXPECT_TRUE(view->countExactly->isChecked());
    EXPECT_EQ(view->count->text(), "4");
    EXPECT_EQ(view->phrase1->text(), "a");
    // The two phrases come back in consecutive boxes, so "c" now stands in phrase2.
    EXPECT_EQ(view->phrase2->text(), "c");
    view->matchesExcept->setChecked(true);
    written = close(view);
    // Switching to matches-except disables the phrase boxes but still writes their phrases.
    EXPECT_EQ(written.regexp.phrases->phrases, (QStringList { "a", "c" })) << "under except the phrases still count";
}

// Opening and closing the popover changes nothing the user did not change.
TEST_F(TokenPopover, RegularExpressionPopoverKeepsWhatWasNotEdited)
{
    struct Case {
        const char* name;
        std::optional<RegExpTokenQuantifier> count;
    };
    // Counts with and without a button of their own. For each, the popover must write back exactly
    // the count it was given.
    const Case cases[] = {
        { "no count", std::nullopt },
        { "at least 3", RegExpTokenQuantifier { 3, std::nullopt } },
        { "at most 5", RegExpTokenQuantifier { std::nullopt, 5 } },
        { "zero or more", RegExpTokenQuantifier::zeroOrMore() },
        { "one or more", RegExpTokenQuantifier::oneOrMore() },
        { "exactly 2", RegExpTokenQuantifier::exactly(2) },
        { "between 2 and 7", RegExpTokenQuantifier::between(2, 7) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TokenItem token(TokenType::REGEX, "regex");
        token.regexp.anchor = RegExpAnchor::end;
        token.regexp.containing = false;
        // Every character class is turned off, leaving only the custom "_" and the phrases to make
        // up the pattern.
        token.regexp.alphabetic = token.regexp.numeric = token.regexp.punctuation = false;
        token.regexp.whitespace = token.regexp.diacritics = false;
        token.regexp.custom = QStringLiteral("_");
        // The true flag is read back as diacriticInsensitive below.
        token.regexp.phrases = RegExpTokenPhrases(true, { "ab", "cd" });
        token.regexp.count = c.count;
        // Opens and closes without any edit in between.
        const TokenItem written = close(open<TokenAttributeRegexView>(token));
        EXPECT_EQ(written.regexp.count, token.regexp.count);
        EXPECT_EQ(written.regexp.phrases->phrases, token.regexp.phrases->phrases);
        EXPECT_TRUE(written.regexp.phrases->diacriticInsensitive);
        // Comparing the resolved patterns also covers fields not checked one by one above.
        EXPECT_EQ(RegExpResolver::resolveRegExp(written).pattern, RegExpResolver::resolveRegExp(token).pattern);
    }
}

TEST_F(TokenPopover, RegularExpressionPopoverRefusesALeastCountAboveTheMost)
{
    TokenItem token(TokenType::REGEX, "regex");
    token.regexp.containing = true;
    token.regexp.numeric = true;
    token.regexp.count = RegExpTokenQuantifier::between(1, 3);
    auto* view = open<TokenAttributeRegexView>(token);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->countError->isVisibleTo(view));
    // 5 is above the most of 3. The error shows, and the max box gets an accessible description,
    // so screen readers hear about the conflict too.
    view->countBetweenMin->setText("5");
    EXPECT_TRUE(view->countError->isVisibleTo(view));
    EXPECT_FALSE(view->countBetweenMax->accessibleDescription().isEmpty());
    // A count left in conflict is not written; the chip keeps its last valid count.
    EXPECT_EQ(close(view).regexp.count, RegExpTokenQuantifier::between(1, 3)) << "the count stays as it was";

    view = open<TokenAttributeRegexView>(token);
    // Raising the most to 9 clears the conflict with the least of 1, so between 1 and 9 is
    // written.
    view->countBetweenMax->setText("9");
    EXPECT_FALSE(view->countError->isVisibleTo(view));
    EXPECT_EQ(close(view).regexp.count, RegExpTokenQuantifier::between(1, 9));
}

// A screen reader names a popover's fields for the token they edit, never
// plainly "Prefix" as the rule's own field is named.
TEST_F(TokenPopover, EachPopoverAndItsTextFieldsAreNamedForTheTokenTheyEdit)
{
    const struct {
        const char* kind;
        TokenItem item;
        QStringList fieldNames;
    } cases[] = {
        { "text", TokenItem::attribute("id3-title"), { "Prefix of id3-title", "Suffix of id3-title" } },
        { "number", TokenItem::attribute("media-width"),
            { "Prefix of media-width", "Suffix of media-width", "Number of digits of media-width" } },
        { "date", TokenItem::attribute("{Exif}.DateTimeOriginal"),
            { "Prefix of DateTimeOriginal", "Suffix of DateTimeOriginal" } },
        { "GPS", TokenItem::attribute("{GPS}.Latitude"), { "Prefix of Latitude", "Suffix of Latitude" } },
    };
    // queryAccessibleInterface may give no interface; the name is then empty and will match no
    // expected name.
    const auto spokenName = [](QObject* object) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto* view = open<TokenAttributeViewController>(c.item);
        ASSERT_NE(view, nullptr);
        QStringList names;
        // Every line edit in the popover is collected, so the check does not depend on each view's
        // member names.
        for (QLineEdit* line : view->findChildren<QLineEdit*>())
            names << spokenName(line);
        for (const QString& expected : c.fieldNames)
            EXPECT_TRUE(names.contains(expected)) << qPrintable(expected) << " not among " << qPrintable(names.join(", "));
        // None of the bare labels may be spoken without the token's name.
        for (const char* bare : { "Prefix", "Suffix", "Number of digits" })
            EXPECT_FALSE(names.contains(QString::fromLatin1(bare))) << bare;
        // The popover's own spoken name ends with " of " and the chip name.
        EXPECT_TRUE(spokenName(view).endsWith(" of " + c.item.chipName())) << qPrintable(spokenName(view));
        // The first name listed for each kind is the field expected to have the focus right after
        // opening.
        EXPECT_EQ(spokenName(QApplication::focusWidget()).toStdString(), c.fieldNames.first().toStdString())
            << "the field that has the focus on opening";
        close(view);
    }

    TokenItem pattern(TokenType::REGEX, "regex");
    pattern.regexp.containing = true;
    auto* view = open<TokenAttributeRegexView>(pattern);
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(pattern.chipName().isEmpty());
    EXPECT_EQ(spokenName(view->phrase1).toStdString(), ("First phrase of " + pattern.chipName()).toStdString());
    close(view);
}

TEST_F(TokenPopover, F2OpensThePopoverOfTheSelectedChip)
{
    field->setTokenString(TokenString(QList<TokenItem> { TokenItem::string("a"), TokenItem::attribute("id3-title") }));
    TokenTextFieldEditor* editor = field->tokenTextFieldEditor();
    editor->setFocus();
    // With "a" at position 0 and the chip at position 1, the cursor at 2 stands right after the
    // chip with nothing selected. F2 must still open the chip's popover.
    QTextCursor cursor(editor->document());
    cursor.setPosition(2);
    editor->setTextCursor(cursor);
    QTest::keyClick(editor, Qt::Key_F2);
    auto* view = window.findChild<TokenAttributeStringView*>();
    ASSERT_NE(view, nullptr);
    close(view);
}

} // namespace
