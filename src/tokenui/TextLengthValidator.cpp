// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokenui/TextLengthValidator.h"

#include "rules/RuleBounds.h"
#include "uikit/Alert.h"

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>

#include <limits>

TextLengthValidator::TextLengthValidator(QLineEdit* field, TextLength textLength)
    : QValidator(field)
    , m_textLength(std::move(textLength))
{
}

TextLengthValidator* TextLengthValidator::install(QLineEdit* field, TextLength textLength)
{
    // The field is the validator's parent, so the validator is deleted with the field.
    auto* validator = new TextLengthValidator(field, std::move(textLength));
    // The box's own limit would cut a paste short before it is measured.
    field->setMaxLength(std::numeric_limits<int>::max());
    field->setValidator(validator);
    field->installEventFilter(validator);
    // When validate refuses, the box emits inputRejected, and the notice is given there rather
    // than inside the const validate.
    connect(field, &QLineEdit::inputRejected, validator, &TextLengthValidator::inputRejected);
    return validator;
}

void TextLengthValidator::refuse(const QString& excess)
{
    QApplication::beep();
    Alert::notice(QStringLiteral("The text was not changed"), QStringLiteral("With it, the text %1.").arg(excess));
}

qsizetype TextLengthValidator::measured(qsizetype boxLength) const
{
    // Without a length function, the box's length is used as it is, so a box holding 10 characters
    // measures 10.
    return m_textLength ? m_textLength(boxLength) : boxLength;
}

QValidator::State TextLengthValidator::validate(QString& input, int&) const
{
    // The whole proposed text is measured and Intermediate is never returned, so a change past the
    // bound is refused whole rather than cut short.
    const qsizetype length = measured(input.size());
    if (length <= RuleBounds::MAX_TEXT_LENGTH)
        return Acceptable;
    // Kept so that inputRejected, which receives no length, can name the excess.
    m_refusedLength = length;
    return Invalid;
}

bool TextLengthValidator::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && event->type() == QEvent::Drop && !field->isReadOnly()) {
        auto* drop = static_cast<QDropEvent*>(event);
        // The box inserts the dropped text at the drop point, replacing nothing.
        const QString dropped = drop->mimeData() ? drop->mimeData()->text() : QString();
        // A drop only inserts text, so the result measures the current text plus the dropped text,
        // for example 5 + 3 = 8.
        const auto excess = RuleBounds::lengthExcess(measured(field->text().size() + dropped.size()));
        // A drop with no text at all is left to the box.
        if (!dropped.isNull() && excess) {
            // IgnoreAction tells the drag source that nothing was taken, so a move keeps its text.
            drop->setDropAction(Qt::IgnoreAction);
            drop->ignore();
            refuse(*excess);
            return true;
        }
    }
    return QValidator::eventFilter(watched, event);
}

void TextLengthValidator::inputRejected()
{
    const qsizetype length = m_refusedLength;
    // Cleared before reporting, so each refused length is reported at most once.
    m_refusedLength = 0;
    if (const auto excess = RuleBounds::lengthExcess(length))
        refuse(*excess);
}
