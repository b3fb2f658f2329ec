// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QValidator>

#include <functional>

class QLineEdit;

// Keeps a text box within the length a text of a rule may have: a change that
// would take it past (typing, a paste, a drop) is refused whole, and the box
// says why with a beep and a notice naming the bound, as the token field
// does. A list holding a longer text could be saved but never opened again.
class TextLengthValidator : public QValidator {
    Q_OBJECT
public:
    // The length the bound applies to when the box holds a text of a given
    // length: more than the box's own where the box is part of a longer text.
    using TextLength = std::function<qsizetype(qsizetype boxLength)>;

    // Installs itself on `field`, measuring the box's text alone when
    // `textLength` is empty.
    static TextLengthValidator* install(QLineEdit* field, TextLength textLength = {});

    // Beeps and tells why a text was left as it was (`excess` as
    // RuleBounds words it).
    static void refuse(const QString& excess);

    State validate(QString& input, int& position) const override;

protected:
    // A drop past the bound is refused before the box takes it: the box
    // would accept it though it takes none of it, and a move would then
    // delete the text at its source.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TextLengthValidator(QLineEdit* field, TextLength textLength);
    qsizetype measured(qsizetype boxLength) const;
    void inputRejected();

    TextLength m_textLength;
    // The length of the text last refused; 0 when none is waiting to be told.
    mutable qsizetype m_refusedLength = 0;
};
