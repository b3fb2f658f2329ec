// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokenui/ControlRole.h"
#include "tokenui/TokenString+AttributedText.h"
#include "tokenui/TokenString+Pasteboard.h"
#include "tokenui/TokenTextAttachment.h"
#include "tokenui/TokenTextAttachmentCell.h"
#include "tokenui/TokenTextAttachmentImageFactory.h"
#include "tokenui/TokenTextFieldEditor.h"
#include "tokenui/TransformDialogTextField.h"

#include "TestClock.h"
#include "core/AppNotification.h"
#include "core/DelayedUpdateWorker.h"
#include "platform/Clock.h"
#include "support/NotificationRecorder.h"
#include "support/Palettes.h"
#include "support/TestEnvironment.h"
#include "uikit/Appearance.h"
#include "uikit/QColor+contrast.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Builds the value most tests load: the text "ab", a date-modified attribute chip, then the text
// "cd". In a document that takes five characters, 2 + 1 + 2, so the chip sits at character 2,
// position 3 is just after it and position 4 is after the "c".
TokenString sample()
{
    return TokenString(QList<TokenItem> { TokenItem::string(QStringLiteral("ab")), TokenItem::attribute(QStringLiteral("date-modified")),
        TokenItem::string(QStringLiteral("cd")) });
}

TEST(TokenAttributedText, tokenStringRoundTripsThroughTheDocument)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    TokenItem regex(TokenType::REGEX, QStringLiteral("regex"));
    // Adds a regex chip to the sample, giving the items ab, date chip, cd and regex chip.
    const TokenString original = sample() + regex;
    TokenStringText::append(cursor, original);
    // characterCount also counts the paragraph separator that every QTextDocument ends with, hence
    // the minus one: 2 + 1 + 2 + 1 = 6.
    EXPECT_EQ(document.characterCount() - 1, 6); // two texts of 2 and two chips
    // The whole token string must come back equal; the chip's id is checked on its own on the next
    // line.
    EXPECT_EQ(TokenStringText::tokenString(document), original);
    // Copies of the chips keep their items' ids.
    EXPECT_EQ(TokenStringText::tokenString(document).items()[1].id, original.items()[1].id);
}

// The document compares a new format with every earlier one of equal hash,
// and hashes a value of a type of ours by the type's name alone: a chip format
// that held its token (or its id) collided with every other chip's, and a text
// of 20,000 tokens took most of a minute to load. Every value a chip's format
// holds is one that the document hashes by value.
TEST(TokenAttributedText, chipFormatsHoldOnlyValuesHashedByValue)
{
    TokenItem regex(TokenType::REGEX, QStringLiteral("regex"));
    TokenItem dated = TokenItem::attribute(QStringLiteral("date-modified"));
    dated.dateFormat = QStringLiteral("yyyy");
    QTextDocument document;
    QTextCursor cursor(&document);
    // Four chips go in: the sample's date chip, the regex chip, the chip dated "yyyy" and a second
    // date-modified attribute that has its own id.
    TokenStringText::append(cursor, sample() + regex + dated + TokenItem::attribute(QStringLiteral("date-modified")));
    // The metatypes whose values the document hashes by content; any other type in a chip's format
    // would fall back to hashing by type name.
    const QList<int> hashedByValue = { QMetaType::Int, QMetaType::Double, QMetaType::Bool, QMetaType::QString,
        QMetaType::Float, QMetaType::QColor, QMetaType::QBrush, QMetaType::QPen };
    int chips = 0;
    // allFormats lists each distinct format the document holds, block and character formats as
    // well, so everything that is not a chip attachment is skipped.
    for (const QTextFormat& format : document.allFormats()) {
        if (!TokenTextAttachment::isAttachment(format))
            continue;
        ++chips;
        // The map goes from property id to value; the failure message names both the key and the
        // offending type.
        const QMap<int, QVariant> properties = format.properties();
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            EXPECT_TRUE(hashedByValue.contains(it.value().metaType().id()))
                << "property " << it.key() << " holds a " << it.value().metaType().name();
    }
    // Four distinct formats: the last date chip does not share the sample's format, because it has
    // its own id (the first case of the next test expects the same thing).
    EXPECT_EQ(chips, 4);
}

// One case for the next test: the items appended to a fresh document, and the number of chip
// formats expected from them.
struct ChipCase {
    const char* name;
    QList<TokenItem> items;
    // How many chip formats the document holds for them.
    int formats;
};

// A chip keeps its own item, id included, however alike the chips are; the
// same item (its id too) shares one format.
TEST(TokenAttributedText, everyChipKeepsItsOwnItem)
{
    // date and otherDate are built by the same call, yet the first case below expects two formats
    // for them, one per id.
    const TokenItem date = TokenItem::attribute(QStringLiteral("date-modified"));
    // A copy of date whose date format is then changed; this is the "item changed under its id"
    // case.
    TokenItem yearOnly = date;
    yearOnly.dateFormat = QStringLiteral("yyyy");
    const TokenItem otherDate = TokenItem::attribute(QStringLiteral("date-modified"));
    // Counts traced: date and otherDate give 2, the "-" text is no chip and the repeated date
    // reuses its format; three of one item give 1; date, yearOnly and date give 2; regex plus date
    // give 2.
    const QList<ChipCase> cases = {
        { "alike chips with their own ids", { date, otherDate, TokenItem::string(QStringLiteral("-")), date }, 2 },
        { "one item again and again", { date, date, date }, 1 },
        { "an item changed under its id", { date, yearOnly, date }, 2 },
        { "a pattern and an attribute", { TokenItem(TokenType::REGEX, QStringLiteral("regex")), date }, 2 },
    };
    for (const ChipCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        QTextCursor cursor(&document);
        TokenStringText::append(cursor, TokenString(c.items));
        const TokenString back = TokenStringText::tokenString(document);
        // Asserted rather than expected, so the loop below never indexes past the end of back.
        ASSERT_EQ(back.items().size(), c.items.size());
        for (int k = 0; k < c.items.size(); ++k) {
            EXPECT_EQ(back.items()[k], c.items[k]) << k;
            // Ids are compared only for chips, the items the document keeps through their formats.
            if (TokenStringText::isChip(c.items[k]))
                EXPECT_EQ(back.items()[k].id, c.items[k].id) << k;
        }
        // Only attachment formats are counted, which is the number each case states.
        int formats = 0;
        for (const QTextFormat& format : document.allFormats())
            formats += TokenTextAttachment::isAttachment(format) ? 1 : 0;
        EXPECT_EQ(formats, c.formats);
        // A format names its item in its own document only.
        QTextDocument other;
        QTextCursor otherCursor(&other);
        // The other document gets text but no chips, so every lookup of a format from the first
        // document must yield nullopt.
        otherCursor.insertText(QStringLiteral("x"));
        for (const QTextFormat& format : document.allFormats())
            if (TokenTextAttachment::isAttachment(format))
                EXPECT_EQ(TokenTextAttachment::tokenItem(other, format), std::nullopt);
    }
}

// A field loaded again, and a chip edited in place, show their own items.
TEST(TokenFieldEditor, chipsAfterAReloadAndAnEditShowTheirItems)
{
    TokenTextFieldEditor editor;
    const TokenItem date = TokenItem::attribute(QStringLiteral("date-modified"));
    // The first load puts date first; the second reverses the order, and the field must show the
    // new items, not the ones the earlier formats held.
    editor.setTokenString(TokenString(QList<TokenItem> { date, TokenItem::attribute(QStringLiteral("file-size")) }));
    const TokenString second(QList<TokenItem> { TokenItem::attribute(QStringLiteral("file-size")), date });
    editor.setTokenString(second);
    EXPECT_EQ(editor.tokenString(), second);
    TokenItem yearOnly = date;
    yearOnly.dateFormat = QStringLiteral("yyyy");
    // replaceTokenItem takes the chip's index, the item it must hold now and its replacement; here
    // chip 1 holds date, so the swap succeeds.
    ASSERT_TRUE(editor.replaceTokenItem(1, date, yearOnly));
    EXPECT_EQ(editor.tokenString(), TokenString(QList<TokenItem> { second.items()[0], yearOnly }));
    EXPECT_FALSE(editor.replaceTokenItem(1, date, yearOnly)) << "the chip holds another item now";
    // Neither loading nor replacing leaves any undo step in the editor's document.
    EXPECT_FALSE(editor.document()->isUndoAvailable()) << "the field keeps no history of its own";
}

TEST(TokenAttributedText, adjacentTextMergesAndEmptyTextDisappears)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    // The empty text item is dropped and the "a" and "b" on either side of it join into one text
    // item.
    TokenStringText::append(cursor, TokenString(QList<TokenItem> { TokenItem::string(QStringLiteral("a")), TokenItem::string(QString()),
                                        TokenItem::string(QStringLiteral("b")) }));
    EXPECT_EQ(TokenStringText::tokenString(document), TokenString::string(QStringLiteral("ab")));

    QTextDocument emptyDocument;
    QTextCursor emptyCursor(&emptyDocument);
    // Appending an empty token string leaves the document empty, and reading it back gives no
    // items at all rather than one empty text.
    TokenStringText::append(emptyCursor, TokenString());
    EXPECT_TRUE(emptyDocument.isEmpty());
    EXPECT_TRUE(TokenStringText::tokenString(emptyDocument).items().isEmpty());
}

TEST(TokenAttributedText, olderKindsShowAsText)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    // A PARENT_DIRECTORY item goes in as the text of its value, so the document reads "1" with no
    // chip character.
    TokenStringText::append(cursor, TokenString(TokenItem(TokenType::PARENT_DIRECTORY, QStringLiteral("1"))));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("1"));
}

TEST(TokenChip, sizeIsTheLabelPlusPaddingAndMargins)
{
    // With no label the width is the fixed padding-and-margin allowance of 18, and the height is
    // the chip font's line height plus 4.
    const QSizeF empty = TokenTextAttachmentImageFactory::imageSize(QString());
    const QFontMetricsF metrics(TokenTextAttachmentImageFactory::font());
    EXPECT_DOUBLE_EQ(empty.width(), 18.0);
    EXPECT_DOUBLE_EQ(empty.height(), metrics.height() + 4);
    const QSizeF label = TokenTextAttachmentImageFactory::imageSize(QStringLiteral("size ▼"));
    // A label adds its advance in the chip font to the same 18.
    EXPECT_DOUBLE_EQ(label.width(), metrics.horizontalAdvance(QStringLiteral("size ▼")) + 18);
    const QImage image = TokenTextAttachmentImageFactory::createImage(QStringLiteral("x"), TokenDrawStyle::normal);
    const QSizeF expected = TokenTextAttachmentImageFactory::imageSize(QStringLiteral("x"));
    // The image is the computed size rounded up to whole pixels.
    EXPECT_EQ(image.size(), QSize(int(std::ceil(expected.width())), int(std::ceil(expected.height()))));
    // The pill's corner stays transparent, its centre is painted.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    // The centre pixel must be painted at all, whatever its colour.
    EXPECT_GT(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 0);
}

// Each chip in a field takes the width of its own label, however many chips
// share a label.
TEST(TokenChip, eachChipInAFieldIsAsWideAsItsLabel)
{
    TokenTextFieldEditor editor;
    TokenItem yearOnly = TokenItem::attribute(QStringLiteral("date-modified"));
    yearOnly.dateFormat = QStringLiteral("yyyy");
    const QList<TokenItem> chips = { TokenItem::attribute(QStringLiteral("date-modified")), TokenItem::attribute(QStringLiteral("file-size")),
        TokenItem::attribute(QStringLiteral("date-modified")), yearOnly, TokenItem(TokenType::REGEX, QStringLiteral("regex")) };
    editor.setTokenString(TokenString(chips));
    // A width of 2000 leaves room for all five chips on one line.
    editor.resize(2000, editor.sizeHint().height());
    for (int k = 0; k < chips.size(); ++k) {
        // Each chip is measured against the size of its own displayValue. The tolerance of 1
        // covers the image width, which is the size rounded up.
        const QSizeF label = TokenTextAttachmentImageFactory::imageSize(chips[k].displayValue());
        EXPECT_NEAR(editor.chipFrame(k).width(), label.width(), 1.0) << chips[k].displayValue().toStdString();
    }
}

// A selection from anchor to position, and the style that the chip at character 2 must then be
// drawn in.
struct StyleCase {
    int anchor;
    int position;
    TokenDrawStyle expected;
};

TEST(TokenChip, drawnSelectedExactlyWhenTheSelectionCoversIt)
{
    TokenTextFieldEditor editor;
    editor.setTokenString(sample()); // the chip is character 2
    // The chip occupies positions 2 to 3; it is drawn selected only when the selection spans that
    // whole range. An empty cursor at 2, or a range over "cd", leaves it normal.
    const QList<StyleCase> cases = {
        { 2, 2, TokenDrawStyle::normal },   // insertion point before the chip
        { 2, 3, TokenDrawStyle::selected }, // the chip alone
        { 1, 4, TokenDrawStyle::selected }, // from inside the text to after the chip
        { 3, 5, TokenDrawStyle::normal },   // after the chip
    };
    for (const StyleCase& c : cases) {
        QTextCursor cursor(editor.document());
        cursor.setPosition(c.anchor);
        cursor.setPosition(c.position, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
        EXPECT_EQ(TokenTextAttachmentCell::drawStyle(2, &editor), c.expected) << c.anchor << "-" << c.position;
    }
    // Without an editor there is no selection to consult, and the style is normal.
    EXPECT_EQ(TokenTextAttachmentCell::drawStyle(2, nullptr), TokenDrawStyle::normal);
}

TEST(TokenChip, popoverKindFollowsTheToken)
{
    // The kind follows the attribute name: date-modified gives date, a name in the {GPS} group
    // gives gps, media-width gives number and kind gives string. A REGEX item is regex even when
    // its value is "date-modified".
    EXPECT_EQ(tokenAttributeViewKind(TokenItem::attribute(QStringLiteral("date-modified"))), TokenAttributeViewKind::date);
    EXPECT_EQ(tokenAttributeViewKind(TokenItem::attribute(QStringLiteral("{GPS}.Latitude"))), TokenAttributeViewKind::gps);
    EXPECT_EQ(tokenAttributeViewKind(TokenItem(TokenType::REGEX, QStringLiteral("date-modified"))), TokenAttributeViewKind::regex);
    EXPECT_EQ(tokenAttributeViewKind(TokenItem::attribute(QStringLiteral("media-width"))), TokenAttributeViewKind::number);
    EXPECT_EQ(tokenAttributeViewKind(TokenItem::attribute(QStringLiteral("kind"))), TokenAttributeViewKind::string);
}

TEST(TokenFieldEditor, selectionAsTokenStringTakesPartOfTheTextAndWholeChips)
{
    TokenTextFieldEditor editor;
    editor.setTokenString(sample());
    QTextCursor cursor(editor.document());
    // Selecting 1 to 3 covers the "b" of "ab" and the chip; the text is cut at the selection and
    // the chip comes out whole.
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    EXPECT_EQ(editor.selectedRangeAsTokenString(),
        TokenString(QList<TokenItem> { TokenItem::string(QStringLiteral("b")), TokenItem::attribute(QStringLiteral("date-modified")) }));
    // A fresh cursor has no selection, and then the whole field's value comes back.
    editor.setTextCursor(QTextCursor(editor.document()));
    EXPECT_EQ(editor.selectedRangeAsTokenString(), sample());
}

TEST(TokenFieldEditor, clickSelectsAChipAndDoubleClickAsksForItsPopover)
{
    TransformDialogTextField field;
    field.resize(400, 40);
    // The field is shown and exposed first, so that chip frames have real geometry and mouse
    // events reach the viewport.
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    TokenTextFieldEditor* editor = field.tokenTextFieldEditor();
    editor->setTokenString(sample());
    // Argument 1 of each recorded tokenEditRequested is the view kind for the popover.
    QSignalSpy requests(editor, &TokenTextFieldEditor::tokenEditRequested);

    const QPoint onChip = editor->chipFrame(2).center().toPoint();
    ASSERT_EQ(editor->chipAt(onChip), 2);
    // A single click on the chip's label selects the chip, range 2 to 3, without asking for its
    // popover.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, onChip);
    EXPECT_EQ(editor->textCursor().selectionStart(), 2);
    EXPECT_EQ(editor->textCursor().selectionEnd(), 3);

    // The double click asks once, with the date kind, and the editor records the chip's location
    // and item as the edited token.
    QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, onChip);
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.first().at(1).value<TokenAttributeViewKind>(), TokenAttributeViewKind::date);
    ASSERT_TRUE(editor->editedToken().has_value());
    EXPECT_EQ(editor->editedToken()->location, 2);
    EXPECT_EQ(editor->editedToken()->tokenItem, TokenItem::attribute(QStringLiteral("date-modified")));

    // A double click on plain text opens nothing.
    const QPoint onText = editor->chipFrame(0).topLeft().toPoint() + QPoint(2, 4);
    EXPECT_FALSE(editor->chipAt(onText).has_value());
    QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, onText);
    EXPECT_EQ(requests.count(), 1);
}

TEST(TokenFieldEditor, aChipsOptionsOpenOnASingleClickOfItsArrowOrFromTheKeyboard)
{
    TransformDialogTextField field;
    field.resize(400, 40);
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    TokenTextFieldEditor* editor = field.tokenTextFieldEditor();
    editor->setTokenString(sample());
    QSignalSpy requests(editor, &TokenTextFieldEditor::tokenEditRequested);

    const QRectF chip = editor->chipFrame(2);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, chip.center().toPoint());
    EXPECT_EQ(requests.count(), 0) << "a click on the label only selects the chip";
    // A point 12 pixels in from the chip's right edge, on its vertical centre, is taken as the
    // arrow, and it still counts as the chip.
    const QPoint onArrow(int(chip.right()) - 12, int(chip.center().y()));
    ASSERT_EQ(editor->chipAt(onArrow), 2);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, onArrow);
    ASSERT_EQ(requests.count(), 1) << "a single click on the arrow opens the options";
    EXPECT_EQ(editor->editedToken()->location, 2);

    // A key press and whether it should open the options of the chip before the caret.
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    };
    // F2 and Alt+Down open the options; a plain Down does not.
    const Case cases[] = {
        { "F2", Qt::Key_F2, Qt::NoModifier, true },
        { "Alt+Down", Qt::Key_Down, Qt::AltModifier, true },
        { "Down", Qt::Key_Down, Qt::NoModifier, false },
    };
    for (const Case& c : cases) {
        // The spy is cleared so each case counts only its own request.
        requests.clear();
        editor->setFocus();
        QTextCursor cursor = editor->textCursor();
        // With the caret at 3, just after the chip, these keys act on that chip.
        cursor.setPosition(3); // just after the chip
        editor->setTextCursor(cursor);
        QTest::keyClick(editor, c.key, c.modifiers);
        EXPECT_EQ(requests.count(), c.opens ? 1 : 0) << c.name;
    }
}

TEST(TokenField, eachFieldHasItsOwnEditor)
{
    TransformDialogTextField a;
    TransformDialogTextField b;
    ASSERT_NE(a.tokenTextFieldEditor(), nullptr);
    EXPECT_NE(a.tokenTextFieldEditor(), b.tokenTextFieldEditor());
    // The editor points back to the field that owns it.
    EXPECT_EQ(a.tokenTextFieldEditor()->controlView(), &a);
    // A new field supports only plain text tokens until told otherwise.
    EXPECT_EQ(a.supportedTokenTypes(), QList<TokenType> { TokenType::STRING });
}

TEST(TokenField, tabbingInPutsTheInsertionPointAtTheEnd)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    auto* field = new TransformDialogTextField(&window);
    auto* after = new QLineEdit(&window);
    layout->addWidget(before);
    layout->addWidget(field);
    layout->addWidget(after);
    field->setStringValue(QStringLiteral("hello"));
    window.show();
    QApplication::setActiveWindow(&window);
    before->setFocus();
    // Keys are sent only once the window is active, since focus moves only within the active
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Focus arrives through events, so the test polls until the field is being edited.
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return field->isBeingEdited(); }));
    QTextCursor cursor = field->tokenTextFieldEditor()->textCursor();
    EXPECT_FALSE(cursor.hasSelection());
    // No selection, and the caret at 5, the length of "hello".
    EXPECT_EQ(cursor.position(), 5);

    // Tab leaves the field after the key has been handled.
    QTest::keyClick(field->tokenTextFieldEditor(), Qt::Key_Tab);
    // Straight after the key the field is still being edited; the focus reaches the line edit only
    // once events run.
    EXPECT_TRUE(field->isBeingEdited());
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return after->hasFocus(); }));
    // Backtab from the line edit below comes back into the field, and Backtab from the field then
    // leaves it for the line edit above.
    QTest::keyClick(after, Qt::Key_Backtab);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return field->isBeingEdited(); }));
    QTest::keyClick(field->tokenTextFieldEditor(), Qt::Key_Backtab);
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return before->hasFocus(); }));
}

namespace {
// A token field and a line edit in an active window, to move the focus between.
struct FieldBesideLineEdit {
    // The window owns both children, so no test frees them; members are built in declaration
    // order, so the window exists before the children are parented to it.
    QWidget window;
    TransformDialogTextField* field = new TransformDialogTextField(&window);
    QLineEdit* other = new QLineEdit(&window);

    // Lays out, shows and activates the window, and returns whether it became active, which
    // callers assert.
    bool activate()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }
};
} // namespace

TEST(TokenField, selectTextKeepsTheSelectionOrGoesToTheEnd)
{
    FieldBesideLineEdit shown;
    ASSERT_TRUE(shown.activate());
    TransformDialogTextField* field = shown.field;
    QLineEdit* other = shown.other;

    other->setFocus();
    // An empty field, with the focus elsewhere: selectText leaves the caret at 0.
    field->selectText();
    EXPECT_EQ(field->tokenTextFieldEditor()->textCursor().position(), 0) << "an empty field";

    field->setStringValue(QStringLiteral("abcdef"));
    QTextCursor cursor(field->tokenTextFieldEditor()->document());
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    field->tokenTextFieldEditor()->setTextCursor(cursor);
    // With the first call already run and 1 to 3 selected, selectText keeps that selection.
    field->selectText();
    EXPECT_EQ(field->tokenTextFieldEditor()->textCursor().selectionStart(), 1);
    EXPECT_EQ(field->tokenTextFieldEditor()->textCursor().selectionEnd(), 3);

    other->setFocus();
    // Once the focus has left again, selectText drops the selection and puts the caret at the end,
    // 6, the length of "abcdef".
    field->selectText();
    EXPECT_FALSE(field->tokenTextFieldEditor()->textCursor().hasSelection());
    EXPECT_EQ(field->tokenTextFieldEditor()->textCursor().position(), 6);
}

TEST(TokenField, acquireFocusOfAFieldOutsideItsWindowDoesNothing)
{
    FieldBesideLineEdit shown;
    ASSERT_TRUE(shown.activate());
    TransformDialogTextField* field = shown.field;
    QLineEdit* other = shown.other;
    other->setFocus();

    // acquireFocus only takes effect once events run, hence the check just before polling.
    field->acquireFocus();
    EXPECT_FALSE(field->isBeingEdited()) << "deferred";
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return field->isBeingEdited(); }));

    other->setFocus();
    // Taken out of its window, the field is a top-level widget that was never shown; acquireFocus
    // then does nothing, even after every pending event has run.
    field->setParent(nullptr);
    field->acquireFocus();
    TestEnvironment::drainEvents();
    EXPECT_FALSE(field->isBeingEdited());
    // With no parent left the window no longer owns the field, so it is freed here.
    delete field;
}

TEST(TokenField, roleTags)
{
    QLineEdit control;
    EXPECT_FALSE(ControlRole::hasRole(&control, RoleTag::attributeTokenSupport));
    EXPECT_FALSE(ControlRole::hasRole(&control, RoleTag::regexTokenSupport));
    // Assigning one role turns on that role only; attribute support stays off.
    ControlRole::assignRole(&control, RoleTag::regexTokenSupport);
    EXPECT_EQ(ControlRole::tag(&control), 4294967297LL);
    EXPECT_TRUE(ControlRole::hasRole(&control, RoleTag::regexTokenSupport));
    EXPECT_FALSE(ControlRole::hasRole(&control, RoleTag::attributeTokenSupport));
}

class TokenFieldTyping : public ::testing::Test {
protected:
    // Ends a delay that an earlier test left pending.
    void SetUp() override { finishDelayedUpdate(); }
    // Ends any delay this test leaves pending, so the next test starts with none.
    void TearDown() override { finishDelayedUpdate(); }
    // The shared manual clock: a delay sleeps on it and ends only when the test advances it.
    ManualClock& clock = testClock();
};

TEST_F(TokenFieldTyping, typingSavesOnceAfterThePause)
{
    TransformDialogTextField field;
    // Records both notifications, so the test can show that typing saves and does not apply.
    NotificationRecorder recorder({ NotificationName::transformButtonSave, NotificationName::applyChanges });
    field.setTokenString(sample());
    // Runs events from loading first, so that nothing the load caused is counted as typing.
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::transformButtonSave), 0) << "before typing";
    EXPECT_FALSE(DelayedUpdateWorker::isPending()) << "loading a value is no edit";

    QTest::keyClicks(field.tokenTextFieldEditor(), QStringLiteral("xyz"));
    // The clock is advanced only once the delay is sleeping on it; an advance made before that
    // would not count toward the delay.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return clock.sleeperCount() == 1; }));
    clock.advance(600ms);
    TestEnvironment::drainEvents();
    // After 600 ms nothing is saved yet; after another 100 ms one save comes, so the pause ends
    // between 600 and 700 ms.
    EXPECT_EQ(recorder.count(NotificationName::transformButtonSave), 0);
    clock.advance(100ms);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.count(NotificationName::transformButtonSave) == 1; }));
    // Runs events again, so that a second save would show up in the count.
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::transformButtonSave), 1);
    EXPECT_EQ(recorder.count(NotificationName::applyChanges), 0);

    // A change after the save starts a new delay.
    QTest::keyClicks(field.tokenTextFieldEditor(), QStringLiteral("q"));
    // The new delay is pending as soon as the key is handled, with no events run.
    EXPECT_TRUE(DelayedUpdateWorker::isPending());
}

} // namespace

namespace {

// The colour a run of the editor's text is drawn in: its own, or the palette's text colour.
QColor drawnColour(const TokenTextFieldEditor& editor, int position)
{
    QTextCursor cursor(editor.document());
    cursor.setPosition(position);
    // A cursor's charFormat is that of the character before it, so position 1 reads the first
    // letter and 3 the third.
    const QTextCharFormat format = cursor.charFormat();
    // With no explicit foreground the run is drawn in the palette's active text colour.
    return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                            : editor.palette().color(QPalette::Active, QPalette::Text);
}

} // namespace

// Text typed in a light palette reads after a switch to a dark one, and back.
TEST(TokenFieldPalette, typedTextFollowsAPaletteSwitch)
{
    // Puts the application palette back when the test ends.
    Palettes::Restore restore;
    // Starts from the style's standard palette, the light case.
    QApplication::setPalette(QApplication::style()->standardPalette());
    QWidget window;
    auto* field = new TransformDialogTextField(&window);
    window.show();
    field->tokenTextFieldEditor()->setFocus();
    QTest::keyClicks(field->tokenTextFieldEditor(), QStringLiteral("IMG"));
    ASSERT_EQ(field->stringValue(), QStringLiteral("IMG"));
    // Switches to dark and then back. Each time the first and last letters of "IMG" must contrast
    // with the base colour at a ratio of at least 4.5.
    for (const QPalette& palette : { Palettes::dark(), QApplication::style()->standardPalette() }) {
        QApplication::setPalette(palette);
        // Lets the palette change reach the editor before its colours are read.
        TestEnvironment::drainEvents();
        const TokenTextFieldEditor& editor = *field->tokenTextFieldEditor();
        for (int position : { 1, 3 })
            EXPECT_GE(ColorContrast::ratio(drawnColour(editor, position), editor.palette().color(QPalette::Base)), 4.5)
                << (Appearance::isDarkMode(palette) ? "dark" : "light") << " at " << position;
    }
}

// A screen reader hears each chip by its label, and its offsets are those of that text.
TEST(TokenFieldAccessibility, chipsReadAsTheirLabels)
{
    QWidget window;
    auto* field = new TransformDialogTextField(&window);
    field->setSupportedTokenTypes({ TokenType::STRING, TokenType::ATTRIBUTE });
    window.show();
    const TokenString value = sample();
    field->setTokenString(value);
    const QString label = value.items().at(1).displayValue();
    ASSERT_FALSE(label.isEmpty());
    TokenTextFieldEditor* editor = field->tokenTextFieldEditor();
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(editor);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role(), QAccessible::EditableText);
    EXPECT_EQ(node->childCount(), 0) << "no unnamed filler inside the field";
    // In the document the chip is one character; in the accessible text it is its whole label, so
    // the text is 2 + label.size() + 2 characters long.
    const QString spoken = QStringLiteral("ab") + label + QStringLiteral("cd");
    EXPECT_EQ(node->text(QAccessible::Value), spoken);
    QAccessibleTextInterface* text = node->textInterface();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->characterCount(), spoken.size());
    EXPECT_EQ(text->text(0, text->characterCount()), spoken);
    EXPECT_FALSE(text->text(0, text->characterCount()).contains(QChar::ObjectReplacementCharacter));

    // The caret after the chip is after its label; one set at the label's end lands after the chip.
    QTextCursor cursor = editor->textCursor();
    // Document position 3, after the chip, maps to accessible offset 2 + label.size().
    cursor.setPosition(3);
    editor->setTextCursor(cursor);
    EXPECT_EQ(text->cursorPosition(), 2 + label.size());
    // Traced the other way: offset 2 + label.size() + 1 is just after the "c", which is document
    // position 3 + 1 = 4.
    text->setCursorPosition(2 + label.size() + 1);
    EXPECT_EQ(editor->textCursor().position(), 4);
    // A selection that reaches into the label takes the whole chip.
    text->setSelection(0, 2, 3);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2 + label.size());
    EXPECT_EQ(editor->textCursor().selectionStart(), 2);
    EXPECT_EQ(editor->textCursor().selectionEnd(), 3);

    // The description names Alt+Down, one of the keys tested above.
    EXPECT_TRUE(node->text(QAccessible::Description).contains(QStringLiteral("Alt+Down")))
        << "the field says how the keyboard opens a chip's options";
    // A plain field supports only text tokens, and its description is empty.
    TransformDialogTextField plain;
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(plain.tokenTextFieldEditor())->text(QAccessible::Description).isEmpty())
        << "a field without chips has no chip options to tell of";
}

// A focused field shows it by a ring in the highlight colour.
TEST(TokenFieldFocus, theFocusedFieldDrawsAFocusRing)
{
    QWidget window;
    auto* field = new TransformDialogTextField(&window);
    auto* other = new QLineEdit(&window);
    // The layout is given the window as parent, which installs it, so the next lines reach it
    // through window.layout().
    new QVBoxLayout(&window);
    window.layout()->addWidget(field);
    window.layout()->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QColor highlight = field->palette().color(QPalette::Active, QPalette::Highlight);
    // Counts the pixels in the viewport's top row whose RGB exactly matches the highlight colour;
    // it runs events first so that the last focus change has been painted.
    const auto ringPixels = [&] {
        TestEnvironment::drainEvents();
        const QImage image = field->tokenTextFieldEditor()->viewport()->grab().toImage();
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, 0).rgb() == highlight.rgb() ? 1 : 0;
        return count;
    };
    other->setFocus();
    EXPECT_EQ(ringPixels(), 0);
    field->tokenTextFieldEditor()->setFocus();
    // When focused, more than half of the top row is drawn in the highlight colour.
    EXPECT_GT(ringPixels(), field->tokenTextFieldEditor()->viewport()->width() / 2);
    other->setFocus();
    EXPECT_EQ(ringPixels(), 0) << "the ring goes with the focus";
}
