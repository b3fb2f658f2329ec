// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tokenui/TokenTextAttachmentInfo.h"

#include <QFrame>

#include <optional>

class QFormLayout;
class QLineEdit;

// A popover that edits one chip of a token field. It fills its controls from
// the chip when shown, writes them back when it closes, then asks the rule
// editor to save and gives the keyboard focus back to the field. When the chip
// is no longer where it was (the rule changed meanwhile), nothing is written.
class TokenAttributeViewController : public QFrame {
    Q_OBJECT
public:
    // The popover of the chip's kind of token.
    static TokenAttributeViewController* makeControllerForTokenItem(const TokenTextAttachmentInfo& info);

    const std::optional<TokenTextAttachmentInfo>& tokenAttachmentInfo() const { return m_info; }
    void setTokenAttachmentInfo(const TokenTextAttachmentInfo& info) { m_info = info; }

    // Fills the controls and shows the popover under the chip.
    void present();

    // The digits of a text: an optional sign and ASCII digits only; none otherwise.
    static std::optional<qint64> integerValue(const QString& text);

protected:
    explicit TokenAttributeViewController(QWidget* parent = nullptr);

    // The item shown: the chip's, when there is one.
    virtual void viewDidLoad(const TokenItem& item) = 0;
    // Writes the controls into the chip's item.
    virtual void writeBack(TokenItem& item) = 0;

    // What a text field of the form holds.
    enum class FieldKind {
        // A setting of the token (a date pattern, a phrase): at most as long
        // as a text of a rule.
        setting,
        // Text put around the token's value (prefix, suffix): it counts in
        // the length of the whole token text, with the other such fields.
        aroundValue,
        // A number: Up and Down add and take one.
        number,
    };

    QFormLayout* form() const { return m_form; }
    // A labelled text field of the form.
    QLineEdit* addTextField(const QString& label, const QString& accessibleName, FieldKind kind);
    // Keeps a text field within its kind's bound.
    void boundLength(QLineEdit* field, FieldKind kind);

    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void viewWillDisappear();
    // Names the popover and its text fields for the token they edit.
    void nameForToken(const QString& tokenName);

    // The length the token text would have with `field` holding `length` units.
    qsizetype textLength(const QLineEdit* field, qsizetype length) const;

    std::optional<TokenTextAttachmentInfo> m_info;
    QFormLayout* m_form;
    // The fields around the token's value, and the length of the rest of
    // the token text, known once the popover is filled.
    QList<QLineEdit*> m_aroundValueFields;
    qsizetype m_restOfTextLength = 0;
    // The text fields and their names without the token's.
    QList<std::pair<QLineEdit*, QString>> m_textFields;
    bool m_loaded = false;
    bool m_closed = false;
};

// Prefix and suffix of a text attribute.
class TokenAttributeStringView : public TokenAttributeViewController {
    Q_OBJECT
public:
    explicit TokenAttributeStringView(QWidget* parent = nullptr);
    QLineEdit* prefixTextField;
    QLineEdit* suffixTextField;

protected:
    void viewDidLoad(const TokenItem& item) override;
    void writeBack(TokenItem& item) override;
};

// Prefix, suffix and the number of digits of a number attribute.
class TokenAttributeNumberView : public TokenAttributeStringView {
    Q_OBJECT
public:
    explicit TokenAttributeNumberView(QWidget* parent = nullptr);
    QLineEdit* digitsText;

protected:
    void viewDidLoad(const TokenItem& item) override;
    void writeBack(TokenItem& item) override;
};
