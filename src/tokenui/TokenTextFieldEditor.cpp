// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokenui/TokenTextFieldEditor.h"

#include "core/DelayedUpdateWorker.h"
#include "rules/RuleBounds.h"
#include "tokenui/TextLengthValidator.h"
#include "tokenui/TokenFieldHost.h"
#include "tokenui/TokenString+AttributedText.h"
#include "tokenui/TokenString+Pasteboard.h"
#include "tokenui/TokenTextAttachment.h"
#include "tokenui/TokenTextAttachmentCell.h"
#include "tokenui/TokenTextAttachmentImageFactory.h"
#include "tokenui/TokenTextFieldAccessible.h"
#include "tokenui/TransformDialogTextField.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

TokenTextFieldEditor::TokenTextFieldEditor(QWidget* parent)
    : QTextEdit(parent)
{
    // Line wrapping, both scroll bars and the fixed vertical size policy together keep the field
    // to one line of sizeHint's height.
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab is handled in keyPressEvent: the focus moves after the key, not inside it.
    setTabChangesFocus(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(2);
    // Typing is a step of the window's history, saved with the rule: the
    // field keeps none of its own, so nothing can undo it behind the window.
    document()->setUndoRedoEnabled(false);
    // Mouse tracking lets mouseMoveEvent see moves with no button held, so the pointer can change
    // over chips.
    viewport()->setMouseTracking(true);
    TokenTextAttachmentCell::install(this);
    TokenTextFieldAccessible::install();

    // Every real edit schedules a delayed update. m_loading keeps the reload in setTokenString
    // from counting as one, and a change that reports nothing removed and nothing added is
    // ignored.
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        if (!m_loading && (removed || added))
            DelayedUpdateWorker::scheduleDelayedUpdate(false);
    });
    // Chips change their look with the selection.
    connect(this, &QTextEdit::selectionChanged, viewport(), qOverload<>(&QWidget::update));
}

void TokenTextFieldEditor::setTokenString(const TokenString& tokenString)
{
    // The flag is set before clear() and cleared only after the append, so neither step schedules
    // an update.
    m_loading = true;
    // The formats that name an earlier chip go with the text they were made in.
    clear();
    // The kept items are dropped only after clear() has removed every format that named them. Undo
    // is disabled in the constructor, so no history still refers to them.
    TokenTextAttachment::forgetTokenItems(*document());
    QTextCursor cursor(document());
    TokenStringText::append(cursor, tokenString);
    m_loading = false;
}

TokenString TokenTextFieldEditor::tokenString() const
{
    return TokenStringText::tokenString(*document());
}

TokenString TokenTextFieldEditor::selectedRangeAsTokenString() const
{
    // With no selection the whole field is taken, so a copy then yields the entire token string.
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return tokenString();
    return TokenStringText::tokenString(*document(), cursor.selectionStart(), cursor.selectionEnd());
}

// Runs `change`, then checks the resulting token string against RuleBounds. If the change pushed a
// text that was within bounds over them, the earlier token string is reloaded, the cursor's anchor
// and position are put back, refuse reports the excess, and the function returns false. Otherwise
// it returns true.
bool TokenTextFieldEditor::changeWithinBounds(const std::function<void()>& change)
{
    // Checked on the text the change made: where plain runs split is the
    // document's to say.
    const TokenString before = tokenString();
    const QTextCursor cursor = textCursor();
    const int anchor = cursor.anchor();
    const int position = cursor.position();
    change();
    const std::optional<QString> excess = RuleBounds::excess(tokenString());
    // A text that was already over the bounds lets any change through, so a field loaded beyond
    // the bounds can still be edited.
    if (!excess || RuleBounds::excess(before))
        return true;
    // Put back whole.
    setTokenString(before);
    QTextCursor restored(document());
    restored.setPosition(anchor);
    restored.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(restored);
    TextLengthValidator::refuse(*excess);
    return false;
}

// The frame runs from the cursor rect before the character to the one after it, so its width is
// the character's advance and its bottom is the lower of the two. cursorRect gives viewport
// coordinates, so the frame is in viewport coordinates too.
QRectF TokenTextFieldEditor::chipFrame(int position) const
{
    QTextCursor cursor(document());
    cursor.setPosition(position);
    const QRect before = cursorRect(cursor);
    cursor.setPosition(position + 1);
    const QRect after = cursorRect(cursor);
    return QRectF(QPointF(before.left(), before.top()), QPointF(after.left(), std::max(before.bottom(), after.bottom())));
}

std::optional<int> TokenTextFieldEditor::chipAt(const QPoint& viewportPosition) const
{
    const QPointF documentPoint = viewportPosition + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // FuzzyHit returns the nearest cursor position, and a point on a chip can land on either side
    // of it. That is why both hit - 1 and hit are tried, each kept only if its frame spans the
    // point's x.
    const int hit = document()->documentLayout()->hitTest(documentPoint, Qt::FuzzyHit);
    for (int position : { hit - 1, hit }) {
        // The last real character sits at characterCount() - 2. The last position belongs to the
        // closing separator.
        if (position < 0 || position >= document()->characterCount() - 1)
            continue;
        QTextCursor cursor(document());
        cursor.setPosition(position + 1);
        if (!TokenTextAttachment::isAttachment(cursor.charFormat()))
            continue;
        const QRectF frame = chipFrame(position);
        if (viewportPosition.x() >= frame.left() && viewportPosition.x() < frame.right())
            return position;
    }
    return std::nullopt;
}

void TokenTextFieldEditor::beginTokenEdit(const TokenTextAttachmentInfo& info)
{
    // The edited chip is remembered so that replaceTokenItem can keep its item current while the
    // edit goes on.
    m_editedToken = info;
    emit tokenEditRequested(info, tokenAttributeViewKind(info.tokenItem));
}

bool TokenTextFieldEditor::replaceTokenItem(int location, const TokenItem& original, const TokenItem& updated)
{
    // Succeeds only when `location` still holds an object character whose item equals `original`.
    // If the text has changed under an open edit, nothing is touched and the function returns
    // false.
    if (location < 0 || location + 1 >= document()->characterCount())
        return false;
    QTextCursor cursor(document());
    cursor.setPosition(location);
    cursor.setPosition(location + 1, QTextCursor::KeepAnchor);
    if (cursor.selectedText() != QString(QChar::ObjectReplacementCharacter))
        return false;
    QTextCursor after(document());
    after.setPosition(location + 1);
    if (TokenTextAttachment::tokenItem(*document(), after.charFormat()) != original)
        return false;
    // Only the character's format changes, so the text length and every position stay the same.
    cursor.setCharFormat(TokenTextAttachment::format(*document(), updated));
    if (m_editedToken && m_editedToken->location == location)
        m_editedToken->tokenItem = updated;
    return true;
}

void TokenTextFieldEditor::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
        // Tab and Backtab never insert a tab; they move the focus out of the field.
        moveFocus(true);
        return;
    case Qt::Key_Backtab:
        moveFocus(false);
        return;
    case Qt::Key_Down:
        if (!(event->modifiers() & Qt::AltModifier)) {
            QTextEdit::keyPressEvent(event);
            return;
        }
        [[fallthrough]]; // Alt+Down opens the chip's ▼ as it opens a list
    case Qt::Key_F2: {
        // The keyboard's double click: the chip selected or just before the insertion point.
        const QTextCursor cursor = textCursor();
        // With a selection the candidate chip is its first character; without one it is the
        // character before the insertion point. The chip opens only when the selection is at most
        // one character long. Otherwise, or when that character is no chip, the key gets
        // QTextEdit's normal handling.
        const int chip = cursor.hasSelection() ? cursor.selectionStart() : cursor.position() - 1;
        if ((!cursor.hasSelection() || cursor.selectionEnd() - cursor.selectionStart() == 1) && chip >= 0 && editChip(chip))
            return;
        QTextEdit::keyPressEvent(event);
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // One line only: Return belongs to the window (default buttons, sheets).
        event->ignore();
        return;
    default:
        // Only a key that types can grow the text.
        if (!event->text().isEmpty() && event->text().at(0).isPrint())
            changeWithinBounds([&] { QTextEdit::keyPressEvent(event); });
        else
            QTextEdit::keyPressEvent(event);
    }
}

// Only committed text can grow the field. Preedit updates pass through unchecked.
void TokenTextFieldEditor::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty())
        changeWithinBounds([&] { QTextEdit::inputMethodEvent(event); });
    else
        QTextEdit::inputMethodEvent(event);
}

void TokenTextFieldEditor::moveFocus(bool forward)
{
    // The walk starts from m_controlView, not the editor, so the editor and every widget inside
    // the control view are skipped. So are widgets that are hidden, disabled or not tab-focusable.
    QWidget* start = m_controlView ? static_cast<QWidget*>(m_controlView.data()) : nullptr;
    if (!start)
        return;
    QWidget* candidate = forward ? start->nextInFocusChain() : start->previousInFocusChain();
    while (candidate && candidate != start) {
        const bool insideField = candidate == this || start->isAncestorOf(candidate);
        if (!insideField && candidate->isVisible() && candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus))
            break;
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
    }
    // If the walk comes back to its start, no other widget takes focus and nothing happens.
    if (!candidate || candidate == start)
        return;
    // After the key event has been handled, never inside it.
    QPointer<QWidget> target(candidate);
    const Qt::FocusReason reason = forward ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    // The focus change runs from the event loop. The QPointer and the timer's context object make
    // sure a target deleted in the meantime is never touched.
    QTimer::singleShot(0, target, [target, reason] {
        if (target && target->window())
            target->setFocus(reason);
    });
}

void TokenTextFieldEditor::mousePressEvent(QMouseEvent* event)
{
    // Press state is reset on every press, so nothing from an earlier gesture carries over.
    m_dragStartPosition.reset();
    m_pressedOnChip = false;
    m_pressedOnChipArrow = false;
    if (event->button() == Qt::LeftButton) {
        const QPoint position = event->position().toPoint();
        // A left press on a chip selects just that chip and records where the press was made, so a
        // move can drag the chip. It also records whether the press landed on the chip's ▼. The
        // event is not passed to QTextEdit.
        if (auto chip = chipAt(position)) {
            QTextCursor cursor(document());
            cursor.setPosition(*chip);
            cursor.setPosition(*chip + 1, QTextCursor::KeepAnchor);
            setTextCursor(cursor);
            setFocus(Qt::MouseFocusReason);
            m_dragStartPosition = position;
            m_pressedOnChip = true;
            m_pressedOnChipArrow = isOnChipArrow(*chip, position);
            return;
        }
        // A press without Shift inside the current selection keeps that selection, since it may
        // start a drag; QTextEdit would collapse it. mouseReleaseEvent places the insertion point
        // if no drag follows.
        if (!(event->modifiers() & Qt::ShiftModifier) && pressIsInSelection(position)) {
            setFocus(Qt::MouseFocusReason);
            m_dragStartPosition = position;
            return;
        }
    }
    QTextEdit::mousePressEvent(event);
}

bool TokenTextFieldEditor::isOnChipArrow(int chip, const QPoint& viewportPosition) const
{
    // The ▼ ends the chip's label: its glyph and the chip's right padding.
    const QRectF frame = chipFrame(chip);
    // The arrow zone is measured leftward from the frame's right edge: the advance of " ▼" in the
    // chip font, plus the right padding and the right margin.
    const qreal arrowWidth = QFontMetricsF(TokenTextAttachmentImageFactory::font()).horizontalAdvance(QStringLiteral(" \u25BC"))
        + TokenTextAttachmentImageFactory::paddingRight + TokenTextAttachmentImageFactory::marginRight;
    return viewportPosition.x() >= frame.right() - arrowWidth && viewportPosition.x() < frame.right();
}

bool TokenTextFieldEditor::pressIsInSelection(const QPoint& viewportPosition) const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return false;
    const QPointF documentPoint = viewportPosition + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const int position = layout->hitTest(documentPoint, Qt::FuzzyHit);
    // ExactHit rules out points off the text. The fuzzy position is compared with both ends
    // included, so a press just past the last selected character still counts as inside.
    return layout->hitTest(documentPoint, Qt::ExactHit) != -1 && position >= cursor.selectionStart()
        && position <= cursor.selectionEnd();
}

void TokenTextFieldEditor::mouseReleaseEvent(QMouseEvent* event)
{
    // m_dragStartPosition is still set only if mouseMoveEvent never started a drag, because
    // starting a drag resets it.
    if (m_dragStartPosition && event->button() == Qt::LeftButton) {
        // No drag came of the press: a chip stays selected, a click in
        // selected text puts the insertion point there.
        m_dragStartPosition.reset();
        if (!m_pressedOnChip)
            setTextCursor(cursorForPosition(event->position().toPoint()));
        else if (m_pressedOnChipArrow)
            editChip(textCursor().selectionStart()); // a click on the chip's ▼ opens its options
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
}

void TokenTextFieldEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (auto chip = chipAt(event->position().toPoint())) {
            editChip(*chip);
            return;
        }
    }
    QTextEdit::mouseDoubleClickEvent(event);
}

bool TokenTextFieldEditor::editChip(int position)
{
    QTextCursor cursor(document());
    // Reads the character at `position` through the cursor after it. A character that is no chip
    // of this document returns false, so callers can fall back.
    cursor.setPosition(position + 1);
    const std::optional<TokenItem> item = TokenTextAttachment::tokenItem(*document(), cursor.charFormat());
    if (!item)
        return false;
    TokenTextAttachmentInfo info;
    info.controlView = this;
    info.tokenItem = *item;
    info.location = position;
    // A chip is always one object character long.
    info.length = 1;
    info.frame = chipFrame(position);
    beginTokenEdit(info);
    return true;
}

void TokenTextFieldEditor::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragStartPosition && (event->buttons() & Qt::LeftButton)) {
        // A drag starts once the pointer has moved startDragDistance by Manhattan length. Shorter
        // moves are swallowed, so QTextEdit does not extend the selection during the press.
        if ((event->position().toPoint() - *m_dragStartPosition).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragStartPosition.reset();
            startDrag();
        }
        return;
    }
    QTextEdit::mouseMoveEvent(event);
    // The pointer becomes a hand over a chip and an I-beam everywhere else.
    viewport()->setCursor(chipAt(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void TokenTextFieldEditor::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    if (!hasFocus())
        return;
    // The frame's style draws no focus of its own: a ring in the accent colour.
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), FOCUS_RING_WIDTH));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the rectangle's edge, so an inset of half its width keeps the whole
    // ring inside the viewport.
    const qreal inset = FOCUS_RING_WIDTH / 2.0;
    painter.drawRect(QRectF(viewport()->rect()).adjusted(inset, inset, -inset, -inset));
}

void TokenTextFieldEditor::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    // Repaints so the focus ring drawn in paintEvent disappears.
    viewport()->update();
}

bool TokenTextFieldEditor::event(QEvent* event)
{
    // The chip options hint is shown only for a control view that takes chips, placed after any
    // tooltip of the field's own. Returning true stops the default tooltip.
    if (event->type() == QEvent::ToolTip && m_controlView && m_controlView->takesChips()) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTip().isEmpty() ? TransformDialogTextField::chipOptionsHint()
                                                : toolTip() + QLatin1Char('\n') + TransformDialogTextField::chipOptionsHint();
        QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QTextEdit::event(event);
}

void TokenTextFieldEditor::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    viewport()->update();
    // Tabbing in puts the insertion point at the end instead of selecting all.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
        QTextCursor cursor = textCursor();
        cursor.movePosition(QTextCursor::End);
        setTextCursor(cursor);
    }
}

QMimeData* TokenTextFieldEditor::createMimeDataFromSelection() const
{
    // The mime data is written through TokenStringPasteboard, so the chips travel along with the
    // text. The caller owns the returned object.
    auto* mimeData = new QMimeData;
    TokenStringPasteboard::write(*mimeData, selectedRangeAsTokenString());
    return mimeData;
}

QStringList TokenTextFieldEditor::readablePasteboardTypes()
{
    return { TokenStringPasteboard::fileTableViewRowUrlType, TokenStringPasteboard::tokenStringType,
        TokenStringPasteboard::stringType };
}

bool TokenTextFieldEditor::canInsertFromMimeData(const QMimeData* source) const
{
    // The control view alone decides which sources the field accepts. Without a control view,
    // nothing is accepted.
    return source && m_controlView && m_controlView->accepts(*source);
}

void TokenTextFieldEditor::insertFromMimeData(const QMimeData* source)
{
    // The pasted items go in at the start of the selection.
    if (canInsertFromMimeData(source))
        insertPastedItems(*source, textCursor().selectionStart());
}

namespace {
// A field holds one line: pasted line breaks become blanks, and those at
// either end go.
QString singleLine(const QString& text)
{
    static const QRegularExpression atEnds(QStringLiteral("^[\\r\\n\\x{2028}\\x{2029}]+|[\\r\\n\\x{2028}\\x{2029}]+$"));
    static const QRegularExpression within(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]+"));
    // The breaks at either end are removed first, so no blank is left at an end. Any inner run of
    // breaks then becomes a single blank, so "\nab\r\ncd\n" becomes "ab cd".
    return QString(text).remove(atEnds).replace(within, QStringLiteral(" "));
}
} // namespace

// Returns the number of document positions the paste advanced, where each chip counts as one. It
// returns 0 when the source gives no token string, when everything pasted is empty text, or when
// changeWithinBounds refuses the result.
int TokenTextFieldEditor::insertPastedItems(const QMimeData& source, int location)
{
    const TokenFieldHost* host = m_controlView ? m_controlView->transformDialogController() : nullptr;
    // Without a host, the filename scope is used to read the pasteboard.
    const TransformScope scope = host ? host->currentScopeValue() : TransformScope::filename;
    const std::optional<TokenString> pasted = TokenStringPasteboard::getTokenString(source, readablePasteboardTypes(), scope);
    if (!pasted)
        return 0;
    const QList<TokenType> supported = m_controlView ? m_controlView->supportedTokenTypes() : QList<TokenType> {};
    QList<TokenItem> items;
    for (const TokenItem& item : pasted->items()) {
        // A kind the field does not take arrives as its text.
        if (item.type != TokenType::STRING && supported.contains(item.type))
            items << item;
        else
            items << TokenItem::string(singleLine(item.value));
    }
    const bool nothing = std::all_of(items.cbegin(), items.cend(),
        [](const TokenItem& item) { return item.type == TokenType::STRING && item.value.isEmpty(); });
    if (nothing)
        return 0;
    int inserted = 0;
    const bool kept = changeWithinBounds([&] {
        QTextCursor cursor(document());
        // The location is clamped to the last valid insertion point, just before the closing
        // separator.
        cursor.setPosition(std::clamp(location, 0, document()->characterCount() - 1));
        const int start = cursor.position();
        TokenStringText::append(cursor, TokenString(items));
        setTextCursor(cursor);
        inserted = cursor.position() - start;
    });
    return kept ? inserted : 0;
}

bool TokenTextFieldEditor::isOwnDrag(const QMimeData* mimeData) const
{
    // True only for the mime data this field created in startDrag, and only while that drag is
    // running, because startDrag clears m_outgoingDrag afterwards.
    return m_outgoingDrag && mimeData == m_outgoingDrag.data();
}

Qt::DropAction TokenTextFieldEditor::execDrag(QDrag& drag)
{
    // Both copy and move are offered, with move as the default.
    return drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

// exec blocks until the drop finishes. During that time, dropEvent uses m_outgoingDrag,
// m_dragOrigin and m_droppedWithin to tell whether the drop landed in this same field. A drop
// within the field has already moved or copied the text there, so the origin is removed afterwards
// only when a move ended elsewhere. All three fields are cleared again before returning.
void TokenTextFieldEditor::startDrag()
{
    const QTextCursor selection = textCursor();
    if (!selection.hasSelection())
        return;
    // The QPointer lets deleteLater run only if the drag still exists after exec.
    QPointer<QDrag> drag = new QDrag(this);
    QMimeData* mimeData = createMimeDataFromSelection();
    drag->setMimeData(mimeData);
    const TokenString dragged = selectedRangeAsTokenString();
    if (dragged.items().size() == 1 && TokenStringText::isChip(dragged.items().first())) {
        const qreal ratio = devicePixelRatioF();
        QImage chip = TokenTextAttachmentImageFactory::createImage(dragged.items().first().displayValue(), TokenDrawStyle::selected, ratio);
        // Setting the ratio on the image makes the drag pixmap show at the chip's logical size.
        chip.setDevicePixelRatio(ratio);
        drag->setPixmap(QPixmap::fromImage(chip));
    }
    m_outgoingDrag = mimeData;
    m_dragOrigin = selection;
    m_droppedWithin = false;
    const Qt::DropAction action = execDrag(*drag);
    // Moved into another application: the text leaves this field.
    if (action == Qt::MoveAction && !m_droppedWithin && m_dragOrigin.hasSelection())
        m_dragOrigin.removeSelectedText();
    m_outgoingDrag = nullptr;
    m_dragOrigin = QTextCursor();
    m_droppedWithin = false;
    if (drag)
        drag->deleteLater();
}

namespace {
// Within the field the text moves; from elsewhere it is copied.
void chooseDropAction(QDropEvent* event, bool ownDrag)
{
    // The preferred action is used when the source offers it; otherwise the proposed action is
    // accepted.
    const Qt::DropAction action = ownDrag ? Qt::MoveAction : Qt::CopyAction;
    if (event->possibleActions() & action) {
        event->setDropAction(action);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}
} // namespace

void TokenTextFieldEditor::dragEnterEvent(QDragEnterEvent* event)
{
    const bool ownDrag = isOwnDrag(event->mimeData());
    // A foreign drag must carry one of the control view's registered types, or it is refused. The
    // field's own drag is always let in.
    if (!ownDrag) {
        const QStringList& types = m_controlView ? m_controlView->registeredDragTypes() : QStringList {};
        if (std::none_of(types.cbegin(), types.cend(), [&](const QString& type) { return event->mimeData()->hasFormat(type); })) {
            event->ignore();
            return;
        }
    }
    if (m_controlView)
        m_controlView->acquireFocus();
    QTextEdit::dragEnterEvent(event);
    if (event->isAccepted())
        chooseDropAction(event, ownDrag);
}

void TokenTextFieldEditor::dragMoveEvent(QDragMoveEvent* event)
{
    QTextEdit::dragMoveEvent(event);
    if (event->isAccepted())
        chooseDropAction(event, isOwnDrag(event->mimeData()));
}

void TokenTextFieldEditor::endDropFeedback()
{
    // A synthetic leave ends QTextEdit's drop feedback before the text changes.
    QDragLeaveEvent leave;
    QTextEdit::dragLeaveEvent(&leave);
}

void TokenTextFieldEditor::dropEvent(QDropEvent* event)
{
    endDropFeedback();
    const int location = cursorForPosition(event->position().toPoint()).position();
    // A move within the field rearranges the text here. m_droppedWithin stops startDrag from also
    // removing the origin.
    if (isOwnDrag(event->mimeData()) && event->dropAction() == Qt::MoveAction) {
        moveDraggedText(location);
        m_droppedWithin = true;
        event->accept();
        return;
    }
    // When nothing gets inserted, the drop is ignored.
    if (!canInsertFromMimeData(event->mimeData()) || insertPastedItems(*event->mimeData(), location) == 0) {
        event->ignore();
        return;
    }
    // The field's own drag dropped as a copy still counts as landing within, so startDrag keeps
    // the original text.
    if (isOwnDrag(event->mimeData()))
        m_droppedWithin = true;
    chooseDropAction(event, false);
    setFocus(Qt::OtherFocusReason);
}

void TokenTextFieldEditor::moveDraggedText(int location)
{
    QTextCursor origin = m_dragOrigin;
    if (!origin.hasSelection())
        return;
    const int start = origin.selectionStart();
    const int end = origin.selectionEnd();
    QTextCursor insertion(document());
    // A drop inside the dragged range, ends included, moves nothing and only places the insertion
    // point at the range's end.
    if (location >= start && location <= end) {
        // Dropped onto itself: nothing moves.
        insertion.setPosition(end);
        setTextCursor(insertion);
        return;
    }
    const TokenString moved = TokenStringText::tokenString(*document(), start, end);
    insertion.setPosition(location);
    // A chip moved into a text splits it: even a move may make more items.
    changeWithinBounds([&] {
        origin.beginEditBlock();
        origin.removeSelectedText();
        TokenStringText::append(insertion, moved);
        origin.endEditBlock();
        setTextCursor(insertion);
    });
}

QSize TokenTextFieldEditor::sizeHint() const
{
    // The height is the font's line height but at least 22, plus the 2-pixel document margin and
    // the frame width, each on both sides. With a font height of 17 this gives 22 + 4 + 2 ×
    // frameWidth.
    const int lineHeight = std::max(fontMetrics().height(), 22);
    return QSize(200, lineHeight + 2 * int(document()->documentMargin()) + 2 * frameWidth());
}

QSize TokenTextFieldEditor::minimumSizeHint() const
{
    // The minimum keeps the same height as sizeHint and lets the width shrink to 40.
    return QSize(40, sizeHint().height());
}
