// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokenui/TransformDialogTextField.h"

#include "tokenui/TokenAttributeViewController.h"
#include "tokenui/TokenFieldHost.h"
#include "tokenui/TokenString+Pasteboard.h"
#include "tokenui/TokenTextFieldEditor.h"
#include "uikit/AppTextStyle.h"
#include "uikit/ViewTree.h"

#include <QApplication>
#include <algorithm>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPointer>
#include <QTextCharFormat>
#include <QTimer>

TransformDialogTextField::TransformDialogTextField(QWidget* parent)
    : QWidget(parent)
    , m_editor(new TokenTextFieldEditor(this))
{
    // The editor finds its field through this link. A double click on a chip presents the popover
    // controller for that chip; the lambda ignores the view kind the signal also carries.
    m_editor->setControlView(this);
    connect(m_editor, &TokenTextFieldEditor::tokenEditRequested, this, [](const TokenTextAttachmentInfo& info) {
        TokenAttributeViewController::makeControllerForTokenItem(info)->present();
    });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    // Focus given to the field goes on to the editor.
    setFocusProxy(m_editor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMonoFont();
    updateRegisteredDragTypes();
}

TokenFieldHost* TransformDialogTextField::transformDialogController() const
{
    return ViewTree::superview<TokenFieldHost>(this);
}

void TransformDialogTextField::setSupportedTokenTypes(const QList<TokenType>& types)
{
    m_supportedTokenTypes = types;
    updateRegisteredDragTypes();
}

bool TransformDialogTextField::accepts(const QList<TokenType>& tokenTypes) const
{
    // True when any type offered is one this field supports; when either list is empty, it is
    // false.
    return std::any_of(m_supportedTokenTypes.cbegin(), m_supportedTokenTypes.cend(),
        [&](TokenType type) { return tokenTypes.contains(type); });
}

bool TransformDialogTextField::accepts(const QMimeData& mimeData) const
{
    // Data is accepted when it carries a token type the field supports, or when it has a plain
    // text or file-row format even without one.
    if (accepts(TokenStringPasteboard::tokenTypes(mimeData)))
        return true;
    const QStringList types = supportedPasteboardTypes();
    return std::any_of(types.cbegin(), types.cend(), [&](const QString& type) { return mimeData.hasFormat(type); });
}

QStringList TransformDialogTextField::supportedTokenPasteboardTypes()
{
    return { TokenStringPasteboard::stringType, TokenStringPasteboard::tokenStringType,
        TokenStringPasteboard::fileTableViewRowUrlType };
}

QStringList TransformDialogTextField::supportedPasteboardTypes()
{
    return { TokenStringPasteboard::stringType, TokenStringPasteboard::fileTableViewRowUrlType };
}

bool TransformDialogTextField::takesChips() const
{
    // Only attribute and regex tokens are drawn as chips.
    return m_supportedTokenTypes.contains(TokenType::ATTRIBUTE) || m_supportedTokenTypes.contains(TokenType::REGEX);
}

QString TransformDialogTextField::chipOptionsHint()
{
    return QStringLiteral("Alt+Down or F2 opens the options of the selected token or the one before the cursor");
}

void TransformDialogTextField::updateRegisteredDragTypes()
{
    // A field with chips also takes token-string data, and its editor's accessible description
    // names the keys that open a chip's options; any other field gets an empty description.
    m_registeredDragTypes = takesChips() ? supportedTokenPasteboardTypes() : supportedPasteboardTypes();
    m_editor->setAccessibleDescription(takesChips() ? chipOptionsHint() : QString());
}

void TransformDialogTextField::setMonoFont()
{
    m_editor->setFont(AppTextStyle::monoSpacedFont());
    // No colour of its own: text without one is drawn in the palette's text
    // colour of the moment, so it follows a switch to a dark palette.
    QTextCharFormat format = m_editor->currentCharFormat();
    format.clearForeground();
    m_editor->setCurrentCharFormat(format);
}

TokenString TransformDialogTextField::tokenString() const
{
    return m_editor->tokenString();
}

void TransformDialogTextField::setTokenString(const TokenString& tokenString)
{
    m_editor->setTokenString(tokenString);
}

QString TransformDialogTextField::stringValue() const
{
    return m_editor->toPlainText();
}

void TransformDialogTextField::setStringValue(const QString& text)
{
    m_editor->setTokenString(TokenString::string(text));
}

bool TransformDialogTextField::isBeingEdited() const
{
    return m_editor->hasFocus();
}

void TransformDialogTextField::selectText()
{
    // characterCount includes the document's closing paragraph separator, so the text "abc" gives
    // 4 and a length of 3.
    const int length = m_editor->document()->characterCount() - 1;
    QTextCursor cursor = m_editor->textCursor();
    int anchor = length;
    int position = length;
    // A field already being edited keeps its selection, clamped to the text; otherwise the caret
    // goes to the end with nothing selected.
    if (isBeingEdited() && length > 0) {
        anchor = std::clamp(cursor.anchor(), 0, length);
        position = std::clamp(cursor.position(), 0, length);
    }
    m_editor->setFocus(Qt::OtherFocusReason);
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    m_editor->setTextCursor(cursor);
}

void TransformDialogTextField::acquireFocus()
{
    QPointer<TransformDialogTextField> field(this);
    // Deferred to the event loop and guarded by QPointer, so a field deleted in the meantime is
    // skipped, as is one that is its own window or is hidden.
    QTimer::singleShot(0, qApp, [field] {
        if (field && field->window() && field->window() != field && field->isVisible())
            field->setFocus(Qt::OtherFocusReason);
    });
}
