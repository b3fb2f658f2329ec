// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokenui/TokenAttributeViewController.h"

#include "core/AppNotification.h"
#include "rules/RuleBounds.h"
#include "tokenui/TextLengthValidator.h"
#include "tokenui/TokenAttributeDateView.h"
#include "tokenui/TokenAttributeGPSView.h"
#include "tokenui/TokenAttributeRegexView.h"
#include "tokenui/TokenTextFieldEditor.h"
#include "tokenui/TransformDialogTextField.h"
#include "uikit/ViewTree.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <limits>

// A Qt::Popup frame is its own top-level window and closes when the user clicks outside it; that
// hide runs hideEvent, which writes back and deletes the popover.
TokenAttributeViewController::TokenAttributeViewController(QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_form(new QFormLayout(this))
{
    setFrameShape(QFrame::StyledPanel);
}

// The concrete view is chosen from the chip's item. Its controls stay empty until present(), which
// fills them from the stored info.
TokenAttributeViewController* TokenAttributeViewController::makeControllerForTokenItem(const TokenTextAttachmentInfo& info)
{
    // Owned by the field's window, so it never outlives it.
    QWidget* parent = info.controlView ? info.controlView->window() : nullptr;
    TokenAttributeViewController* controller = nullptr;
    switch (tokenAttributeViewKind(info.tokenItem)) {
    case TokenAttributeViewKind::date:
        controller = new TokenAttributeDateView(parent);
        break;
    case TokenAttributeViewKind::gps:
        controller = new TokenAttributeGPSView(parent);
        break;
    case TokenAttributeViewKind::regex:
        controller = new TokenAttributeRegexView(parent);
        break;
    case TokenAttributeViewKind::number:
        controller = new TokenAttributeNumberView(parent);
        break;
    case TokenAttributeViewKind::string:
        controller = new TokenAttributeStringView(parent);
        break;
    }
    controller->setTokenAttachmentInfo(info);
    return controller;
}

// The first call fills the controls once, guarded by m_loaded; later calls only reposition and
// show the popover.
void TokenAttributeViewController::present()
{
    if (!m_loaded && m_info) {
        m_loaded = true;
        // The token's own prefix and suffix are what the fields will hold.
        if (auto* editor = ViewTree::thisOrSuperview<TokenTextFieldEditor>(m_info->controlView.data())) {
            // For example, a token text of 40 units with a 3-unit prefix and a 2-unit suffix
            // leaves 35. textLength adds the current prefix and suffix lengths back to this.
            m_restOfTextLength = RuleBounds::textLength(editor->tokenString()) - m_info->tokenItem.prefix.size()
                - m_info->tokenItem.suffix.size();
        }
        viewDidLoad(m_info->tokenItem);
        // Runs once, so the names get " of <token>" only once. The popover's own name comes from
        // the subclass constructor, for example "Token settings".
        nameForToken(m_info->tokenItem.chipName());
    }
    if (m_info && m_info->controlView) {
        QWidget* field = m_info->controlView;
        // The popup is top-level, so the chip's frame (in field coordinates) is mapped to the
        // screen, 2 pixels below the chip's bottom edge. adjustSize runs first so the popover
        // opens at its content size.
        const QPoint below = field->mapToGlobal(QPoint(int(m_info->frame.left()), int(m_info->frame.bottom()) + 2));
        adjustSize();
        move(below);
    }
    show();
    // Focuses the first control in the tab chain, but only if that widget lies inside the popover.
    if (QWidget* first = nextInFocusChain(); first && isAncestorOf(first))
        first->setFocus(Qt::PopupFocusReason);
}

// The scan accepts a sign only as the first character and only ASCII digits, so " 5", "1 2" and
// "5-" are refused before conversion. A lone "+" or "-" passes the scan but fails toLongLong, and
// so does an overflowing value such as 20 nines; both give no value.
std::optional<qint64> TokenAttributeViewController::integerValue(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool sign = i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-'));
        if (!sign && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Number fields get Up/Down stepping and no length bound; other kinds get a length bound instead.
// Each field's bare name is kept so nameForToken can add the token's name to it later.
QLineEdit* TokenAttributeViewController::addTextField(const QString& label, const QString& accessibleName, FieldKind kind)
{
    auto* field = new QLineEdit(this);
    field->setAccessibleName(accessibleName);
    field->setToolTip(accessibleName);
    if (kind == FieldKind::number) {
        field->installEventFilter(this);
        field->setToolTip(accessibleName + QStringLiteral(" (Up and Down arrows step it)"));
    } else {
        boundLength(field, kind);
    }
    m_form->addRow(label, field);
    m_textFields << std::make_pair(field, accessibleName);
    return field;
}

// A setting field gets the validator's default bound. An around-value field is bounded by the
// whole token text via textLength, and is recorded so the other such fields count its length.
void TokenAttributeViewController::boundLength(QLineEdit* field, FieldKind kind)
{
    if (kind != FieldKind::aroundValue) {
        TextLengthValidator::install(field);
        return;
    }
    m_aroundValueFields << field;
    TextLengthValidator::install(field, [this, field](qsizetype length) { return textLength(field, length); });
}

// Example: with 35 units for the rest of the text, a suffix field holding 2 and a prefix edit
// proposing 6, the result is 35 + 6 + 2 = 43.
qsizetype TokenAttributeViewController::textLength(const QLineEdit* field, qsizetype length) const
{
    qsizetype total = m_restOfTextLength + length;
    for (const QLineEdit* other : m_aroundValueFields)
        if (other != field)
            total += other->text().size();
    return total;
}

void TokenAttributeViewController::nameForToken(const QString& tokenName)
{
    // A screen reader tells "Prefix of DateTimeOriginal" from the rule's own Prefix field.
    setAccessibleName(QStringLiteral("%1 of %2").arg(accessibleName(), tokenName));
    for (const auto& [field, name] : std::as_const(m_textFields))
        field->setAccessibleName(QStringLiteral("%1 of %2").arg(name, tokenName));
}

// Up adds one and Down subtracts one, stopping at the qint64 limits. For example, Up on "abc"
// gives "1". Returning true consumes the key, so the line edit never sees it; every other event
// goes to QFrame.
bool TokenAttributeViewController::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // Text that is no number counts as 0; the step stops at the ends of the range.
            const qint64 value = integerValue(field->text()).value_or(0);
            const qint64 stepped = key == Qt::Key_Up ? (value == std::numeric_limits<qint64>::max() ? value : value + 1)
                                                     : (value == std::numeric_limits<qint64>::min() ? value : value - 1);
            field->setText(QString::number(stepped));
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// m_closed makes the write-back and deleteLater run only on the first hide, even if the popover is
// hidden again before it is deleted.
void TokenAttributeViewController::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    if (!m_closed) {
        m_closed = true;
        viewWillDisappear();
        // One popover per double click.
        deleteLater();
    }
}

// A popover that was never filled has nothing to write. The chip is replaced only if the editor
// still finds the old item at the stored location; otherwise nothing else happens. On success the
// stored info holds the new item, a save is requested, and focus returns to the field on the next
// event loop turn. The QPointer skips that step if the field is gone by then.
void TokenAttributeViewController::viewWillDisappear()
{
    if (!m_info || !m_loaded)
        return;
    // The chip's view is the field's editor or lies inside it (its viewport).
    auto* editor = ViewTree::thisOrSuperview<TokenTextFieldEditor>(m_info->controlView.data());
    if (!editor)
        return;
    TokenItem item = m_info->tokenItem;
    writeBack(item);
    if (!editor->replaceTokenItem(m_info->location, m_info->tokenItem, item))
        return;
    m_info->tokenItem = item;
    TransformDialogTextField* field = editor->controlView();
    if (!field)
        return;
    AppNotification::post(NotificationName::transformButtonSave, {}, std::nullopt, QStringLiteral("viewWillDisappear()"));
    QPointer<TransformDialogTextField> weakField(field);
    QTimer::singleShot(0, field, [weakField] {
        if (weakField && weakField->window())
            weakField->acquireFocus();
    });
}

// Both fields are around-value fields, so together with the rest of the token text they share one
// length bound.
TokenAttributeStringView::TokenAttributeStringView(QWidget* parent)
    : TokenAttributeViewController(parent)
    , prefixTextField(addTextField(QStringLiteral("&Prefix:"), QStringLiteral("Prefix"), FieldKind::aroundValue))
    , suffixTextField(addTextField(QStringLiteral("&Suffix:"), QStringLiteral("Suffix"), FieldKind::aroundValue))
{
    setAccessibleName(QStringLiteral("Token settings"));
}

void TokenAttributeStringView::viewDidLoad(const TokenItem& item)
{
    prefixTextField->setText(item.prefix);
    suffixTextField->setText(item.suffix);
}

void TokenAttributeStringView::writeBack(TokenItem& item)
{
    item.prefix = prefixTextField->text();
    item.suffix = suffixTextField->text();
}

// The digits field is a number field, so it steps with Up and Down and has no length bound.
TokenAttributeNumberView::TokenAttributeNumberView(QWidget* parent)
    : TokenAttributeStringView(parent)
    , digitsText(addTextField(QStringLiteral("&Digits:"), QStringLiteral("Number of digits"), FieldKind::number))
{
}

void TokenAttributeNumberView::viewDidLoad(const TokenItem& item)
{
    TokenAttributeStringView::viewDidLoad(item);
    digitsText->setText(QString::number(item.numberDigits));
}

// "3" gives 3 and "-2" gives -2; "abc", an empty field or "3000000000" (beyond the range of int)
// give 1.
void TokenAttributeNumberView::writeBack(TokenItem& item)
{
    TokenAttributeStringView::writeBack(item);
    const std::optional<qint64> digits = integerValue(digitsText->text());
    // A number that does not fit the token's field is no number either.
    item.numberDigits = digits && *digits >= std::numeric_limits<int>::min() && *digits <= std::numeric_limits<int>::max()
        ? int(*digits)
        : 1;
}
