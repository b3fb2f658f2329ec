// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokenui/TokenFieldHost.h"
#include "tokenui/TokenString+Pasteboard.h"
#include "tokenui/TokenTextFieldEditor.h"
#include "tokenui/TransformDialogTextField.h"

#include "TestClock.h"
#include "rules/RuleBounds.h"
#include "uikit/ScriptedAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Failures show the token string's items.
void PrintTo(const TokenString& tokenString, std::ostream* out)
{
    *out << tokenString.debugDescription().toStdString();
}

namespace {

// Put on the clipboard before every test. Comparing against it shows that a copy, cut or drag left
// the clipboard untouched.
const QString clipboardBefore = QStringLiteral("clipboard before");

TokenItem dateChip()
{
    return TokenItem::attribute(QStringLiteral("date-modified"));
}

// "ab", a chip, "cd": the chip is character 2.
TokenString sample()
{
    // Positions: "a" 0, "b" 1, chip 2, "c" 3, "d" 4, end 5. Drops and selections in the tests
    // count on these numbers.
    return TokenString(QList<TokenItem> { TokenItem::string(QStringLiteral("ab")), dateChip(), TokenItem::string(QStringLiteral("cd")) });
}

TokenString text(const QString& value)
{
    return TokenString::string(value);
}

// The QMimeData is allocated with new. Callers hand it to QClipboard::setMimeData, which takes
// ownership.
QMimeData* tokenStringData(const TokenString& tokenString)
{
    auto* mimeData = new QMimeData;
    TokenStringPasteboard::write(*mimeData, tokenString);
    return mimeData;
}

// from is the anchor and to the cursor position; from equal to to gives an empty selection.
void select(TokenTextFieldEditor* editor, int from, int to)
{
    QTextCursor cursor(editor->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

// The centre of the cursor rectangle at that position. A drop at this point lands at that
// position, which is how the drop tests aim between characters.
QPoint pointAt(TokenTextFieldEditor* editor, int position)
{
    QTextCursor cursor(editor->document());
    cursor.setPosition(position);
    return editor->cursorRect(cursor).center();
}

// Stands in for the rule editor: the fields sit in it and it names the scope.
class RuleEditorStandIn : public QWidget, public TokenFieldHost {
public:
    // Changed between drops in the file-row test. The field asks the host for it through
    // currentScopeValue.
    TransformScope scope = TransformScope::filename;
    TransformScope currentScopeValue() const override { return scope; }
};

// An editor whose drags do not run the platform's loop: the drop lands at
// `dropAt` in the editor itself, or, without one, the drag ends elsewhere
// with `actionElsewhere`.
class DraggingEditor : public TokenTextFieldEditor {
public:
    std::optional<QPoint> dropAt;
    Qt::DropAction actionElsewhere = Qt::IgnoreAction;
    int drags = 0;

protected:
    // Replaces the blocking platform drag with a direct enter and drop on this editor's own
    // viewport. The return value is what the editor treats as the drag's outcome. A MoveAction
    // returned here makes the editor remove the dragged chip, as the last case of the
    // drop-from-elsewhere test shows.
    Qt::DropAction execDrag(QDrag& drag) override
    {
        ++drags;
        // No drop point: the drag is reported as ending elsewhere with the chosen action.
        if (!dropAt)
            return actionElsewhere;
        // Both copy and move are offered, so the editor picks one when it accepts the enter.
        QDragEnterEvent enter(*dropAt, Qt::CopyAction | Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(viewport(), &enter);
        if (!enter.isAccepted())
            return Qt::IgnoreAction;
        QDropEvent drop(QPointF(*dropAt), Qt::CopyAction | Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
        // The drop carries the action the editor chose on enter, as a real drag would.
        drop.setDropAction(enter.dropAction());
        QApplication::sendEvent(viewport(), &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }
};

class TokenTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        finishDelayedUpdate();
        // The layout is parented to host; addField and the tests reach it later through
        // host.layout().
        new QVBoxLayout(&host);
        QApplication::clipboard()->setText(clipboardBefore);
    }
    void TearDown() override { finishDelayedUpdate(); }

    // Each call adds another field to the same host, so a test can have several fields side by
    // side.
    TransformDialogTextField* addField(const QList<TokenType>& types)
    {
        auto* field = new TransformDialogTextField(&host);
        field->setSupportedTokenTypes(types);
        host.layout()->addWidget(field);
        return field;
    }
    bool show()
    {
        host.resize(500, 200);
        host.show();
        // Reports whether the window is exposed; callers ASSERT on it before any mouse work.
        return QTest::qWaitForWindowExposed(&host);
    }
    // A drag that enters the editor and drops there.
    static void drop(TokenTextFieldEditor* editor, const QMimeData& mimeData, const QPoint& at, Qt::DropActions actions,
        bool* accepted = nullptr)
    {
        // Enter comes first so the editor can accept the data and choose an action. The drop then
        // carries that action. accepted reports whether the editor took the drop.
        QDragEnterEvent enter(at, actions, &mimeData, Qt::LeftButton, {});
        QApplication::sendEvent(editor->viewport(), &enter);
        QDropEvent event(QPointF(at), actions, &mimeData, Qt::LeftButton, {});
        event.setDropAction(enter.dropAction());
        QApplication::sendEvent(editor->viewport(), &event);
        if (accepted)
            *accepted = event.isAccepted();
    }
    static bool dragEnters(TokenTextFieldEditor* editor, const QMimeData& mimeData)
    {
        // The point only needs to lie inside the viewport; acceptance depends on the data's types.
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mimeData, Qt::LeftButton, {});
        QApplication::sendEvent(editor->viewport(), &event);
        return event.isAccepted();
    }
    // Presses on the chip at `position` and moves far enough to start a drag.
    static void dragChip(TokenTextFieldEditor* editor, int position)
    {
        const QPoint start = editor->chipFrame(position).center().toPoint();
        QTest::mousePress(editor->viewport(), Qt::LeftButton, {}, start);
        // Two pixels past the start-drag distance, so the editor sees a drag gesture and not a
        // click.
        const QPoint away = start + QPoint(QApplication::startDragDistance() + 2, 0);
        // Sent directly so the event carries the held left button in its buttons state. With
        // DraggingEditor, the whole drag and drop runs inside this move.
        QMouseEvent move(QEvent::MouseMove, away, editor->viewport()->mapToGlobal(away), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(editor->viewport(), &move);
        // Ends the press after the drag has finished.
        QTest::mouseRelease(editor->viewport(), Qt::LeftButton, {}, away);
    }

    // Parent of every field; the file-row test checks that a field finds it as its TokenFieldHost.
    RuleEditorStandIn host;
};

TEST_F(TokenTransfer, copiedChipsPasteAsChipsWhereTheFieldTakesThemAndAsTextElsewhere)
{
    TransformDialogTextField* source = addField({ TokenType::STRING, TokenType::ATTRIBUTE });
    TransformDialogTextField* chips = addField({ TokenType::STRING, TokenType::ATTRIBUTE });
    TransformDialogTextField* plain = addField({ TokenType::STRING });
    source->setTokenString(sample());

    // Copies the whole sample; the clipboard is then expected to carry the token string as well as
    // text.
    source->tokenTextFieldEditor()->selectAll();
    source->tokenTextFieldEditor()->copy();
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    ASSERT_NE(clipboard, nullptr);
    ASSERT_TRUE(TokenStringPasteboard::tokenStrings(*clipboard).has_value());
    EXPECT_EQ(TokenStringPasteboard::tokenStrings(*clipboard)->first(), sample());

    chips->tokenTextFieldEditor()->paste();
    EXPECT_EQ(chips->tokenString(), sample());

    plain->tokenTextFieldEditor()->paste();
    // The plain field takes only text, so the chip arrives as its value "date-modified" between
    // "ab" and "cd".
    EXPECT_EQ(plain->tokenString(), text(QStringLiteral("abdate-modifiedcd"))) << "the chip arrives as its value";
    // 2 + 13 + 2 = 17 characters, so the cursor ends right after all of them.
    EXPECT_EQ(plain->tokenTextFieldEditor()->textCursor().position(), 17) << "after the pasted text";
}

struct ConversionCase {
    const char* name;
    QList<TokenType> supported;
    TokenString pasted;
    TokenString expected;
};

TEST_F(TokenTransfer, tokensOfKindsTheFieldDoesNotTakeArriveAsTheirValue)
{
    const TokenItem regex(TokenType::REGEX, QStringLiteral("[0-9]+"));
    const TokenItem size = TokenItem::attribute(QStringLiteral("file-size"));
    // Each kind the field does not take becomes a text holding its value; kinds it does take stay
    // tokens. For example, a field taking text and attributes turns the pattern "[0-9]+" into a
    // text but keeps the file-size chip.
    const QList<ConversionCase> cases = {
        { "text only", { TokenType::STRING }, TokenString(QList<TokenItem> { size, regex }), text(QStringLiteral("file-size[0-9]+")) },
        { "attributes", { TokenType::STRING, TokenType::ATTRIBUTE }, TokenString(QList<TokenItem> { regex, size }),
            TokenString(QList<TokenItem> { TokenItem::string(regex.value), size }) },
        { "patterns", { TokenType::STRING, TokenType::REGEX }, TokenString(QList<TokenItem> { size, regex }),
            TokenString(QList<TokenItem> { TokenItem::string(size.value), regex }) },
        { "both", { TokenType::STRING, TokenType::ATTRIBUTE, TokenType::REGEX }, TokenString(QList<TokenItem> { size, regex }),
            TokenString(QList<TokenItem> { size, regex }) },
    };
    for (const ConversionCase& c : cases) {
        // A new field per case, each starting empty, so the pasted string is the whole result.
        TransformDialogTextField* field = addField(c.supported);
        QApplication::clipboard()->setMimeData(tokenStringData(c.pasted));
        field->tokenTextFieldEditor()->paste();
        EXPECT_EQ(field->tokenString(), c.expected) << c.name;
    }
}

struct PlainCase {
    const char* name;
    std::function<QMimeData*()> data;
    TokenString expected;
};

TEST_F(TokenTransfer, pastedTextStaysOnOneLineAndNothingUsableChangesNothing)
{
    // Returns a maker, not data, so each case builds its own QMimeData when run; the clipboard
    // takes ownership of what it gets.
    auto plain = [](const QString& value) {
        return [value] {
            auto* mimeData = new QMimeData;
            mimeData->setText(value);
            return mimeData;
        };
    };
    const QList<PlainCase> cases = {
        { "line breaks within", plain(QStringLiteral("a\nb\r\nc\u2029d")), text(QStringLiteral("xa b c dx")) },
        { "line breaks at the ends", plain(QStringLiteral("\r\nname\n")), text(QStringLiteral("xnamex")) },
        { "empty text", plain(QString()), text(QStringLiteral("xx")) },
        { "an empty token string", [] { return tokenStringData(TokenString()); }, text(QStringLiteral("xx")) },
        { "only a type the field does not read",
            [] {
                auto* mimeData = new QMimeData;
                mimeData->setHtml(QStringLiteral("<b>bold</b>"));
                return mimeData;
            },
            text(QStringLiteral("xx")) },
    };
    for (const PlainCase& c : cases) {
        TransformDialogTextField* field = addField({ TokenType::STRING });
        field->setStringValue(QStringLiteral("xx"));
        QTextCursor cursor(field->tokenTextFieldEditor()->document());
        // Pastes between the two x's, so whatever is inserted shows between them.
        cursor.setPosition(1);
        field->tokenTextFieldEditor()->setTextCursor(cursor);
        QApplication::clipboard()->setMimeData(c.data());
        field->tokenTextFieldEditor()->paste();
        EXPECT_EQ(field->tokenString(), c.expected) << c.name;
    }
}

TEST_F(TokenTransfer, pasteOverASelectionInsertsAtItsStartAndKeepsTheSelectedText)
{
    TransformDialogTextField* field = addField({ TokenType::STRING });
    field->setStringValue(QStringLiteral("abcd"));
    select(field->tokenTextFieldEditor(), 1, 3);
    QApplication::clipboard()->setText(QStringLiteral("X"));
    field->tokenTextFieldEditor()->paste();
    // "X" goes in at the selection's start (1), and the selected "bc" stays in place.
    EXPECT_EQ(field->stringValue(), QStringLiteral("aXbcd"));
    // The cursor ends after the pasted "X", at 1 + 1.
    EXPECT_EQ(field->tokenTextFieldEditor()->textCursor().position(), 2);
}

TEST_F(TokenTransfer, copyOrCutWithoutASelectionLeavesTheClipboardAlone)
{
    TransformDialogTextField* field = addField({ TokenType::STRING, TokenType::ATTRIBUTE });
    field->setTokenString(sample());
    // An empty selection at 1. Neither copy nor cut may touch the clipboard or the text.
    select(field->tokenTextFieldEditor(), 1, 1);
    field->tokenTextFieldEditor()->copy();
    field->tokenTextFieldEditor()->cut();
    EXPECT_EQ(QApplication::clipboard()->text(), clipboardBefore);
    EXPECT_EQ(field->tokenString(), sample());

    // With a selection, cut takes it out and puts it on the clipboard.
    select(field->tokenTextFieldEditor(), 1, 3);
    field->tokenTextFieldEditor()->cut();
    // Cutting "b" and the chip leaves "a" and "cd", which join into one text.
    EXPECT_EQ(field->stringValue(), QStringLiteral("acd"));
    EXPECT_EQ(TokenStringPasteboard::tokenStrings(*QApplication::clipboard()->mimeData())->first(),
        TokenString(QList<TokenItem> { TokenItem::string(QStringLiteral("b")), dateChip() }));
}

TEST_F(TokenTransfer, droppedFileRowInsertsThePartOfTheNameTheRuleScopeNames)
{
    TransformDialogTextField* field = addField({ TokenType::STRING });
    ASSERT_TRUE(show());
    EXPECT_EQ(field->transformDialogController(), static_cast<TokenFieldHost*>(&host));
    QMimeData row;
    // A file-row drop carries the file's URL under its own type. The plain text "not this" is
    // there to show that the row wins over the text.
    row.setData(TokenStringPasteboard::fileTableViewRowUrlType, QUrl::fromLocalFile(QStringLiteral("/srv/photos/beach.jpg")).toEncoded());
    row.setText(QStringLiteral("not this"));
    // For each scope, the part of the file name a drop inserts. The path is the directory without
    // its trailing slash, and the extension comes without its dot.
    const QList<std::pair<TransformScope, QString>> cases = {
        { TransformScope::filename, QStringLiteral("beach") },
        { TransformScope::path, QStringLiteral("/srv/photos") },
        { TransformScope::ext, QStringLiteral("jpg") },
        { TransformScope::fullPath, QStringLiteral("/srv/photos/beach.jpg") },
    };
    for (const auto& [scope, expected] : cases) {
        host.scope = scope;
        // Reset to "[]" for each case, so the drop at position 1 lands between the brackets.
        field->setStringValue(QStringLiteral("[]"));
        TokenTextFieldEditor* editor = field->tokenTextFieldEditor();
        EXPECT_TRUE(dragEnters(editor, row));
        bool accepted = false;
        drop(editor, row, pointAt(editor, 1), Qt::CopyAction | Qt::MoveAction, &accepted);
        EXPECT_TRUE(accepted);
        EXPECT_EQ(field->stringValue(), QLatin1Char('[') + expected + QLatin1Char(']')) << rawValue(scope).toStdString();
        // The cursor ends after the inserted part, e.g. at 1 + 5 = 6 for "beach".
        EXPECT_EQ(editor->textCursor().position(), 1 + expected.size()) << "after the dropped text";
    }
    // Entering a drag gives the field the focus, which may only show after later events.
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return field->isBeingEdited(); })) << "a drag entering takes the focus";
}

TEST_F(TokenTransfer, dragTypesFollowTheKindsTheFieldTakes)
{
    TransformDialogTextField* field = addField({ TokenType::STRING });
    // A field taking only text registers the plain-string and file-row types, not the token-string
    // type.
    const QStringList plainTypes = { TokenStringPasteboard::stringType, TokenStringPasteboard::fileTableViewRowUrlType };
    EXPECT_EQ(field->registeredDragTypes(), plainTypes);

    // A token string without its plain-text form.
    QMimeData tokensOnly;
    tokensOnly.setData(TokenStringPasteboard::tokenStringType,
        *TokenStringPasteboard::propertyList(sample(), TokenStringPasteboard::tokenStringType));
    EXPECT_FALSE(dragEnters(field->tokenTextFieldEditor(), tokensOnly));
    // Drags and pastes differ here. A drag of this data is refused, while a paste takes the text
    // items out of it.
    EXPECT_TRUE(field->accepts(tokensOnly)) << "a paste takes its text items";

    // Supporting a second token kind adds the token-string type to the registered types, between
    // the other two.
    field->setSupportedTokenTypes({ TokenType::STRING, TokenType::REGEX });
    EXPECT_EQ(field->registeredDragTypes(), (QStringList { TokenStringPasteboard::stringType,
                                                TokenStringPasteboard::tokenStringType, TokenStringPasteboard::fileTableViewRowUrlType }));
    EXPECT_TRUE(dragEnters(field->tokenTextFieldEditor(), tokensOnly)) << "its text items are taken";

    QMimeData html;
    html.setHtml(QStringLiteral("<i>x</i>"));
    // HTML alone matches no registered type, so the drag is refused.
    EXPECT_FALSE(dragEnters(field->tokenTextFieldEditor(), html));
}

struct MoveCase {
    const char* name;
    // A position in the sample as laid out before the chip moves. insertionPoint is where the
    // cursor should be afterwards.
    int dropPosition; // before the move
    TokenString expected;
    int insertionPoint;
};

TEST_F(TokenTransfer, dragWithinTheFieldMovesTheChipAndLeavesTheClipboardAlone)
{
    TransformDialogTextField* field = addField({ TokenType::STRING, TokenType::ATTRIBUTE });
    auto* editor = new DraggingEditor;
    editor->setControlView(field);
    host.layout()->addWidget(editor);
    ASSERT_TRUE(show());
    // Dropping at 5 puts the chip after "abcd", with the cursor after it at 5. Dropping at 0 puts
    // it first, with the cursor at 1. Dropping at 2, its own place, changes nothing and leaves the
    // cursor just after the chip at 3.
    const QList<MoveCase> cases = {
        { "to the end", 5, TokenString(QList<TokenItem> { TokenItem::string(QStringLiteral("abcd")), dateChip() }), 5 },
        { "to the start", 0, TokenString(QList<TokenItem> { dateChip(), TokenItem::string(QStringLiteral("abcd")) }), 1 },
        { "onto itself", 2, sample(), 3 },
    };
    for (const MoveCase& c : cases) {
        // Reset per case, because each case moves the chip out of its sample place.
        editor->setTokenString(sample());
        editor->dropAt = pointAt(editor, c.dropPosition);
        // Counted before the gesture, so the ASSERT confirms that exactly one drag ran and the
        // result is not left over from earlier.
        const int drags = editor->drags;
        dragChip(editor, 2);
        ASSERT_EQ(editor->drags, drags + 1) << c.name;
        EXPECT_EQ(editor->tokenString(), c.expected) << c.name;
        EXPECT_FALSE(editor->textCursor().hasSelection()) << c.name;
        EXPECT_EQ(editor->textCursor().position(), c.insertionPoint) << c.name;
        EXPECT_EQ(QApplication::clipboard()->text(), clipboardBefore) << c.name;
    }
}

TEST_F(TokenTransfer, aDropFromElsewhereIsNeverTakenForAMoveOfEarlierText)
{
    TransformDialogTextField* field = addField({ TokenType::STRING, TokenType::ATTRIBUTE });
    auto* editor = new DraggingEditor;
    editor->setControlView(field);
    host.layout()->addWidget(editor);
    ASSERT_TRUE(show());
    QMimeData foreign;
    foreign.setText(QStringLiteral("X"));

    // A cut, then a drop that offers only a move.
    editor->setTokenString(sample());
    select(editor, 0, 1);
    editor->cut();
    ASSERT_EQ(editor->tokenString(), TokenString(QList<TokenItem> { TokenItem::string(QStringLiteral("b")), dateChip(),
                                         TokenItem::string(QStringLiteral("cd")) }));
    // Only a move is offered, as an outside drag might offer. The text must be inserted at
    // position 4, the end, without removing anything, even though a cut just ran.
    drop(editor, foreign, pointAt(editor, 4), Qt::MoveAction);
    EXPECT_EQ(editor->tokenString(), TokenString(QList<TokenItem> { TokenItem::string(QStringLiteral("b")), dateChip(),
                                         TokenItem::string(QStringLiteral("cdX")) }));

    // A drag of the chip that ended outside the window, then a drop.
    editor->setTokenString(sample());
    // No drop point: the chip drag ends outside the editor with IgnoreAction, and the text must
    // stay as it was.
    editor->dropAt.reset();
    editor->actionElsewhere = Qt::IgnoreAction;
    dragChip(editor, 2);
    EXPECT_EQ(editor->tokenString(), sample());
    // A later move-only drop from elsewhere must still just insert "X" at the start. No earlier
    // chip drag may be taken as its source.
    drop(editor, foreign, pointAt(editor, 0), Qt::MoveAction);
    EXPECT_EQ(editor->tokenString(), TokenString(QList<TokenItem> { TokenItem::string(QStringLiteral("Xab")), dateChip(),
                                         TokenItem::string(QStringLiteral("cd")) }));

    // A chip moved into another application leaves the field.
    editor->setTokenString(sample());
    // A move accepted elsewhere removes the chip, and "ab" and "cd" merge into one text.
    editor->actionElsewhere = Qt::MoveAction;
    dragChip(editor, 2);
    EXPECT_EQ(editor->tokenString(), text(QStringLiteral("abcd")));
}


TokenString chips(qsizetype count)
{
    // count copies of the same date chip, each one item; the token tests build their counts from
    // it.
    return TokenString(QList<TokenItem>(count, dateChip()));
}

// A text beyond the bounds of a recipe could be saved but never opened again:
// whatever would bring it there leaves it as it was, and says why.
TEST_F(TokenTransfer, nothingBringsATextBeyondTheBounds)
{
    ScriptedAlertPresenter alerts;
    TransformDialogTextField* field = addField({ TokenType::STRING, TokenType::ATTRIBUTE });
    TokenTextFieldEditor* editor = field->tokenTextFieldEditor();
    ASSERT_TRUE(show());
    const qsizetype maxLength = RuleBounds::MAX_TEXT_LENGTH;
    const qsizetype maxTokens = RuleBounds::MAX_TOKENS;
    struct Base {
        const char* name;
        TokenString text;
        // Why "y" at its end is refused; none when it is taken.
        QString refusal;
        TokenString after; // when it is taken
    };
    // "y" after a text grows its length; after a chip it is one more item.
    const Base bases[] = {
        { "a text one short of the longest", text(QString(maxLength - 1, 'x')), {},
            text(QString(maxLength - 1, 'x') + QStringLiteral("y")) },
        { "the longest text", text(QString(maxLength, 'x')), "holds 16385 characters; a text may hold at most 16384" },
        { "one token short of the most", chips(maxTokens - 1), {}, chips(maxTokens - 1) + TokenItem::string(QStringLiteral("y")) },
        { "the most tokens", chips(maxTokens), "holds 1001 tokens; a text may hold at most 1000" },
    };
    struct Road {
        const char* name;
        std::function<void()> insert;
    };
    // Every road inserts at the end, so "y" follows the last x or the last chip.
    const auto atEnd = [editor] { editor->moveCursor(QTextCursor::End); };
    // Whether the last drop was taken: a refused one taken as a move would
    // have its source delete the text.
    std::optional<bool> dropTaken;
    // Every way text can enter the field is tried against every base: typing, an input-method
    // commit, a paste and a drop.
    const Road roads[] = {
        { "typing", [&] { atEnd(); QTest::keyClicks(editor, QStringLiteral("y")); } },
        { "an input method", [&] {
             atEnd();
             QInputMethodEvent event;
             event.setCommitString(QStringLiteral("y"));
             QApplication::sendEvent(editor, &event);
         } },
        { "a paste", [&] {
             atEnd();
             QApplication::clipboard()->setText(QStringLiteral("y"));
             editor->paste();
         } },
        { "a drop", [&] {
             atEnd();
             QMimeData mimeData;
             mimeData.setText(QStringLiteral("y"));
             bool accepted = false;
             // Dropped at the cursor rectangle's centre, which the atEnd step has just moved to
             // the end.
             drop(editor, mimeData, editor->cursorRect().center(), Qt::CopyAction | Qt::MoveAction, &accepted);
             dropTaken = accepted;
         } },
    };
    for (const Base& base : bases) {
        for (const Road& road : roads) {
            SCOPED_TRACE(testing::Message() << road.name << " into " << base.name);
            editor->setTokenString(base.text);
            alerts.notices.clear();
            dropTaken.reset();
            road.insert();
            // Only the drop road records this. A taken drop must match whether the base allows the
            // "y".
            if (dropTaken)
                EXPECT_EQ(*dropTaken, base.refusal.isEmpty());
            if (base.refusal.isEmpty()) {
                EXPECT_EQ(editor->tokenString(), base.after);
                EXPECT_FALSE(RuleBounds::excess(editor->tokenString()));
                EXPECT_TRUE(alerts.notices.empty());
                continue;
            }
            EXPECT_EQ(editor->tokenString(), base.text);
            // QTextDocument counts a final paragraph separator in characterCount, so the end
            // position is characterCount − 1. The cursor stays there after a refusal.
            EXPECT_EQ(editor->textCursor().position(), editor->document()->characterCount() - 1) << "where it was";
            EXPECT_EQ(alerts.notices.size(), 1u);
            // EXPECT does not stop the test, so this guard keeps notices[0] from being read from
            // an empty list.
            if (alerts.notices.empty())
                continue;
            EXPECT_EQ(alerts.notices[0].messageText, QStringLiteral("The text was not changed"));
            EXPECT_EQ(alerts.notices[0].informativeText.toStdString(),
                QStringLiteral("With it, the text %1.").arg(base.refusal).toStdString());
        }
    }
}

// A chip moved into a plain text splits it in two: at the most tokens, the
// move is refused as well.
TEST_F(TokenTransfer, aMoveThatSplitsATextStopsAtTheMostTokens)
{
    ScriptedAlertPresenter alerts;
    TransformDialogTextField* field = addField({ TokenType::STRING, TokenType::ATTRIBUTE });
    auto* editor = new DraggingEditor;
    editor->setControlView(field);
    host.layout()->addWidget(editor);
    ASSERT_TRUE(show());
    for (const qsizetype items : { RuleBounds::MAX_TOKENS - 1, RuleBounds::MAX_TOKENS }) {
        SCOPED_TRACE(items);
        alerts.notices.clear();
        // The text "abcd" plus items − 1 chips makes items tokens. Positions: a 0, b 1, c 2, d 3,
        // first chip 4.
        const TokenString before = text(QStringLiteral("abcd")) + chips(items - 1);
        editor->setTokenString(before);
        editor->moveCursor(QTextCursor::Start);
        editor->dropAt = pointAt(editor, 2);
        // Drags the first chip to position 2. This splits "abcd" into "ab" and "cd" and adds one
        // token in all.
        dragChip(editor, 4);
        // Three items plus items − 2 chips gives items + 1 tokens. That fits below the most, but
        // at the most it would overrun, so the move is refused with one notice.
        const TokenString moved = text(QStringLiteral("ab")) + dateChip() + text(QStringLiteral("cd")) + chips(items - 2);
        const bool room = items < RuleBounds::MAX_TOKENS;
        EXPECT_EQ(editor->tokenString(), room ? moved : before);
        EXPECT_EQ(alerts.notices.size(), room ? 0u : 1u);
    }
}

} // namespace
