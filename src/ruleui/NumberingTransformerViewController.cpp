// SPDX-License-Identifier: GPL-3.0-or-later
#include "ruleui/NumberingTransformerViewController.h"

#include "tokenui/TextLengthValidator.h"

#include "core/AppNotification.h"
#include "ruleui/SegmentedControl.h"
#include "tokenui/TransformDialogTextField.h"
#include "uikit/AppTextStyle.h"
#include "uikit/DelayedUpdateTextField.h"
#include "uikit/IntegerField.h"
#include "uikit/NamedComboBox.h"
#include "uikit/ViewUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
using P = TransformerProperties;
// Points FindOptions::load and FindOptions::save at the numbering rule's own wildcard, regex, case
// and first-match properties. The shared find-options control then reads and writes these fields
// of TransformerProperties and no other rule's.
const FindOptions::Fields findFields { &P::numberFindWildcards, &P::numberFindRegex, &P::numberFindCaseInsensitive,
    &P::numberFindFirst };
// What the Numbering rule does with an absent or unknown value.
const QString DEFAULT_POSITION = QStringLiteral("end");
const QString DEFAULT_FORMAT = QStringLiteral("decimal");
} // namespace

// Maps each popup title to the value stored in the rule. The function-local static is built once,
// on the first call. saveState looks the shown title up here, and initControls takes the popup's
// titles from its keys.
const QMap<QString, QString>& NumberingTransformerViewController::numberPositions()
{
    static const QMap<QString, QString> map { { QStringLiteral("Start"), QStringLiteral("start") },
        { QStringLiteral("End"), QStringLiteral("end") } };
    return map;
}

// Sets the order of the format popup, starting with Decimal. The keys of numberFormats would come
// out sorted instead (Alphabetical first). Each title here must also be a key of numberFormats, or
// saveState stores the format as absent.
const QStringList& NumberingTransformerViewController::numberFormatItems()
{
    static const QStringList items { QStringLiteral("Decimal"), QStringLiteral("Alphabetical"),
        QStringLiteral("Hexadecimal"), QStringLiteral("Roman") };
    return items;
}

// Maps each format title to its stored value. saveState uses it forwards, and initControls inverts
// it for loadState.
const QMap<QString, QString>& NumberingTransformerViewController::numberFormats()
{
    static const QMap<QString, QString> map { { QStringLiteral("Decimal"), QStringLiteral("decimal") },
        { QStringLiteral("Alphabetical"), QStringLiteral("alphabetical") },
        { QStringLiteral("Hexadecimal"), QStringLiteral("hexadecimal") },
        { QStringLiteral("Roman"), QStringLiteral("roman") } };
    return map;
}

// All child widgets are parented to this view and placed in one grid. initControls fills the
// popups before any signal is connected. The handlers below then route each edit to a save, with
// dedicated handlers where enabling or random numbers must change first.
NumberingTransformerViewController::NumberingTransformerViewController(QWidget* parent)
    : QWidget(parent)
    , m_numberFindText(new TransformDialogTextField(this))
    , m_numberFindOptions(FindOptions::makeControl(this))
    , m_numberPositionSelector(new NamedComboBox(this))
    , m_numberPositionOffset(new IntegerField(this))
    , m_numberSeparatorText(new DelayedUpdateTextField(this))
    , m_numberFormat(new NamedComboBox(this))
    , m_numberDigits(new IntegerField(this))
    , m_numberRandom(new QCheckBox(QStringLiteral("Random"), this))
    , m_numberGenerateButton(new QPushButton(QStringLiteral("Generate"), this))
    , m_numberStartLabel(new QLabel(QStringLiteral("Start"), this))
    , m_numberStart(new IntegerField(this))
    , m_numberSkipLabel(new QLabel(QStringLiteral("Skip"), this))
    , m_numberSkip(new IntegerField(this))
    , m_numberRepeatLabel(new QLabel(QStringLiteral("Repeat"), this))
    , m_numberRepeatCount(new IntegerField(this))
    , m_numberResetEvery(new QCheckBox(QStringLiteral("Reset every"), this))
    , m_numberResetEveryText(new IntegerField(this))
    , m_resetEveryDirectoryCheckbox(new QCheckBox(QStringLiteral("Reset in each folder"), this))
    , m_numberUpdateStartAfterRename(new QCheckBox(QStringLiteral("Continue after rename"), this))
{
    // A list holding more would not open again.
    TextLengthValidator::install(m_numberSeparatorText);
    // Row 6 and column 7 are left empty with stretch, so the controls stay packed in the top-left
    // corner however large the panel grows.
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Find"), this), 0, 0);
    layout->addWidget(m_numberFindText, 0, 1, 1, 3);
    layout->addWidget(m_numberFindOptions, 0, 4, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Position"), this), 1, 0);
    layout->addWidget(m_numberPositionSelector, 1, 1);
    layout->addWidget(m_numberPositionOffset, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Separator"), this), 1, 3);
    layout->addWidget(m_numberSeparatorText, 1, 4);
    layout->addWidget(new QLabel(QStringLiteral("Format"), this), 2, 0);
    layout->addWidget(m_numberFormat, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("Digits"), this), 2, 3);
    layout->addWidget(m_numberDigits, 2, 4);
    layout->addWidget(m_numberRandom, 2, 5);
    layout->addWidget(m_numberGenerateButton, 2, 6);
    layout->addWidget(m_numberStartLabel, 3, 0);
    layout->addWidget(m_numberStart, 3, 1);
    layout->addWidget(m_numberSkipLabel, 3, 3);
    layout->addWidget(m_numberSkip, 3, 4);
    layout->addWidget(m_numberRepeatLabel, 4, 0);
    layout->addWidget(m_numberRepeatCount, 4, 1);
    layout->addWidget(m_numberResetEvery, 4, 3);
    layout->addWidget(m_numberResetEveryText, 4, 4);
    layout->addWidget(m_resetEveryDirectoryCheckbox, 5, 1, 1, 2);
    layout->addWidget(m_numberUpdateStartAfterRename, 5, 3, 1, 2);
    layout->setRowStretch(6, 1);
    layout->setColumnStretch(7, 1);
    // The counter labels are kept as members and tied to their fields so that
    // enableDynamicControls can grey each label together with the field it names.
    m_numberStartLabel->setBuddy(m_numberStart);
    m_numberSkipLabel->setBuddy(m_numberSkip);
    m_numberRepeatLabel->setBuddy(m_numberRepeatCount);

    ViewUtil::describe(m_numberFindText, QStringLiteral("Find"), QStringLiteral("Where to put the number; empty: the whole name"));
    ViewUtil::describe(m_numberPositionSelector, QStringLiteral("Position"), QStringLiteral("Put the number at the start or the end"));
    ViewUtil::describe(m_numberPositionOffset, QStringLiteral("Offset"), QStringLiteral("Characters to move the number by"));
    ViewUtil::describe(m_numberSeparatorText, QStringLiteral("Separator"), QStringLiteral("Text between the name and the number"));
    ViewUtil::describe(m_numberFormat, QStringLiteral("Format"));
    ViewUtil::describe(m_numberDigits, QStringLiteral("Digits"), QStringLiteral("Minimum number of digits"));
    ViewUtil::describe(m_numberRandom, QStringLiteral("Random numbers"), QStringLiteral("Unique random numbers instead of a counter"));
    ViewUtil::describe(m_numberGenerateButton, QStringLiteral("Generate"), QStringLiteral("Draw new random numbers"));
    ViewUtil::describe(m_numberStart, QStringLiteral("Start"), QStringLiteral("The first number"));
    ViewUtil::describe(m_numberSkip, QStringLiteral("Skip"), QStringLiteral("Step between numbers"));
    ViewUtil::describe(m_numberRepeatCount, QStringLiteral("Repeat"), QStringLiteral("How many files share each number"));
    ViewUtil::describe(m_numberResetEvery, QStringLiteral("Reset every"), QStringLiteral("Start over after a number of files"));
    ViewUtil::describe(m_numberResetEveryText, QStringLiteral("Reset count"), QStringLiteral("Files before the numbers start over"));
    ViewUtil::describe(m_resetEveryDirectoryCheckbox, QStringLiteral("Reset in each folder"),
        QStringLiteral("Start over when a file lies in another folder"));
    ViewUtil::describe(m_numberUpdateStartAfterRename, QStringLiteral("Continue after rename"),
        QStringLiteral("After a rename, the next run starts with the next number"));
    // The find pattern takes plain text only. No attribute or regex-builder tokens can be inserted
    // into it.
    m_numberFindText->setSupportedTokenTypes({ TokenType::STRING });

    initControls();

    // The clicked segment goes to FindOptions::findOptionsChanged together with the control, which
    // handles the segment logic shared by the rules that have find options.
    connect(m_numberFindOptions, &SegmentedControl::segmentClicked, this,
        [this](int segment) { FindOptions::findOptionsChanged(m_numberFindOptions, segment); });
    // QComboBox::activated fires only on a user's choice, not on setCurrentText. Loading a rule in
    // loadState therefore posts no save.
    for (QComboBox* popup : { m_numberPositionSelector, m_numberFormat })
        connect(popup, &QComboBox::activated, this, &NumberingTransformerViewController::stateChanged);
    for (IntegerField* field : { m_numberPositionOffset, m_numberStart, m_numberSkip, m_numberRepeatCount, m_numberResetEveryText })
        connect(field, &IntegerField::valueEdited, this, &NumberingTransformerViewController::stateChanged);
    // The separator is saved when editing finishes (Return or loss of focus), not on each
    // keystroke.
    connect(m_numberSeparatorText, &QLineEdit::editingFinished, this, &NumberingTransformerViewController::stateChanged);
    // Digits get their own handler because a width change also asks for new random numbers.
    connect(m_numberDigits, &IntegerField::valueEdited, this, &NumberingTransformerViewController::numberDigitChanged);
    // QCheckBox::clicked is emitted only for user clicks, not for setChecked. The checkbox updates
    // in loadState and updateNumberResetState therefore do not re-enter these handlers.
    connect(m_numberResetEvery, &QCheckBox::clicked, this, &NumberingTransformerViewController::numberResetEveryChanged);
    connect(m_numberRandom, &QCheckBox::clicked, this, &NumberingTransformerViewController::numberRandomChanged);
    connect(m_numberGenerateButton, &QPushButton::clicked, this, &NumberingTransformerViewController::numberGenerateButtonAction);
    for (QCheckBox* box : { m_resetEveryDirectoryCheckbox, m_numberUpdateStartAfterRename })
        connect(box, &QCheckBox::clicked, this, &NumberingTransformerViewController::stateChanged);
}

// Clears both popups before filling them, so a second call leaves no duplicate entries. It also
// builds the value-to-title maps that loadState uses to choose the shown title from a stored
// value.
void NumberingTransformerViewController::initControls()
{
    m_numberPositionSelector->clear();
    // Descending title order gives "Start", "End".
    QStringList positions = numberPositions().keys();
    std::sort(positions.begin(), positions.end(), std::greater<>());
    m_numberPositionSelector->addItems(positions);
    m_numberPositionByValue = ViewUtil::mapByValue(numberPositions());
    m_numberFormat->clear();
    m_numberFormat->addItems(numberFormatItems());
    m_numberFormatByValue = ViewUtil::mapByValue(numberFormats());
    m_numberSeparatorText->setFont(AppTextStyle::monoSpacedFont());
}

// Registers this panel under the numbering transformer type with its short and long titles.
TransformViewInfo NumberingTransformerViewController::transformViewInfo()
{
    return { TransformerType::numbering, QStringLiteral("Number"), QStringLiteral("Numbering"), this };
}

// Plain edits change no local state. They only post a save request through FindOptions::postSave.
void NumberingTransformerViewController::stateChanged()
{
    FindOptions::postSave();
}

void NumberingTransformerViewController::numberDigitChanged()
{
    // A new width needs new random numbers of that width.
    AppNotification::post(NotificationName::transformButtonSave, {}, std::nullopt, QStringLiteral("numberDigitChanged(_:)"));
    // Posted between the two saves. The new width is saved before the random numbers are reset,
    // and another save follows the reset.
    AppNotification::post(NotificationName::resetRandomNumbers, {}, std::nullopt, QStringLiteral("numberDigitChanged(_:)"));
    AppNotification::post(NotificationName::transformButtonSave, {}, std::nullopt, QStringLiteral("numberDigitChanged(_:)"));
}

// By the time this runs, the click has already toggled the checkbox. updateNumberResetState then
// brings the count field in line with the new state before the save is posted.
void NumberingTransformerViewController::numberResetEveryChanged()
{
    updateNumberResetState(m_numberResetEvery->isChecked());
    FindOptions::postSave();
}

// The random checkbox changes countersUsable and the Generate button's state, so enabling is
// recomputed with the stored input state instead of a new one.
void NumberingTransformerViewController::numberRandomChanged()
{
    enableDynamicControls(m_inputEnabled);
    FindOptions::postSave();
}

// Asks for fresh random numbers and then saves, so the list is updated with the new draw.
void NumberingTransformerViewController::numberGenerateButtonAction()
{
    AppNotification::post(NotificationName::resetRandomNumbers, {}, std::nullopt, QStringLiteral("numberGenerateButtonAction(_:)"));
    AppNotification::post(NotificationName::transformButtonSave, {}, std::nullopt, QStringLiteral("numberGenerateButtonAction(_:)"));
}

// The counter controls (start, skip, repeat, reset) are active only while input is allowed and the
// counter mode is on, not random numbers.
bool NumberingTransformerViewController::countersUsable() const
{
    return m_inputEnabled && !m_numberRandom->isChecked();
}

// The count field is what saveState and loadState read, so the checkbox and the count are kept
// consistent. Turning the reset on with a count of 0 sets 2, and an existing count of 3 is kept.
// Turning it off with a count of 5 sets 0, which saveState stores as absent.
void NumberingTransformerViewController::updateNumberResetState(bool enabled)
{
    m_numberResetEvery->setChecked(enabled);
    // The reset count stays greyed with the other counters while random
    // numbers are on or input is blocked.
    m_numberResetEveryText->setEnabled(enabled && countersUsable());
    const qint64 value = m_numberResetEveryText->value();
    if (enabled && value == 0)
        m_numberResetEveryText->setValue(2);
    else if (!enabled && value >= 1)
        m_numberResetEveryText->setValue(0);
}

// Stores the input state so that later calls such as numberRandomChanged and loadState can
// re-apply it. The counter controls follow countersUsable, and the Generate button is active only
// with random numbers on.
void NumberingTransformerViewController::enableDynamicControls(bool enabled)
{
    m_inputEnabled = enabled;
    const bool counters = countersUsable();
    for (QWidget* control : std::initializer_list<QWidget*> { m_numberStartLabel, m_numberStart, m_numberSkipLabel,
             m_numberSkip, m_numberRepeatLabel, m_numberRepeatCount, m_numberResetEvery, m_resetEveryDirectoryCheckbox,
             m_numberUpdateStartAfterRename })
        control->setEnabled(counters);
    // The reset count needs both its checkbox and usable counters. With random numbers on, it
    // stays grey even while checked.
    m_numberResetEveryText->setEnabled(m_numberResetEvery->isChecked() && counters);
    m_numberGenerateButton->setEnabled(enabled && m_numberRandom->isChecked());
}

// The find field is the pattern field for this rule.
QWidget* NumberingTransformerViewController::patternField()
{
    return m_numberFindText;
}

// Missing properties fall back to fixed values: offset 0, start 1, digits 1, skip 1, repeat 1,
// reset count 0, and every checkbox off.
void NumberingTransformerViewController::loadState(const TransformerProperties& p)
{
    m_numberFindText->setStringValue(p.numberFindText.value_or(QString()));
    FindOptions::load(m_numberFindOptions, p, findFields);
    m_numberPositionOffset->setValue(p.numberPositionOffset.value_or(0));
    m_numberStart->setValue(p.numberStart.value_or(1));
    m_numberDigits->setValue(p.numberDigits.value_or(1));
    m_numberSkip->setValue(p.numberSkip.value_or(1));
    // An absent or unknown value shows what the rule does with it, never the
    // previous rule's choice.
    const QString position = p.numberPosition.value_or(QString());
    // An empty or unknown stored position finds no title, so the title of "end" is shown.
    // Likewise, an unknown format shows the title of "decimal".
    m_numberPositionSelector->setCurrentText(m_numberPositionByValue.value(position, m_numberPositionByValue.value(DEFAULT_POSITION)));
    m_numberSeparatorText->setText(p.numberSeparatorText.value_or(QString()));
    const QString format = p.numberFormat.value_or(QString());
    m_numberFormat->setCurrentText(m_numberFormatByValue.value(format, m_numberFormatByValue.value(DEFAULT_FORMAT)));
    m_numberRandom->setChecked(p.numberRandom.value_or(false));
    m_numberRepeatCount->setValue(p.numberRepeatCount.value_or(1));
    m_numberResetEveryText->setValue(p.numberResetCount.value_or(0));
    m_resetEveryDirectoryCheckbox->setChecked(p.numberResetEveryDirectoryChange.value_or(false));
    m_numberUpdateStartAfterRename->setChecked(p.numberUpdateStart.value_or(false));
    // Runs after every field is set, so it sees the loaded count. A count of 3 checks the reset
    // and keeps 3, while an absent count (0) unchecks it. enableDynamicControls then follows the
    // loaded random checkbox.
    updateNumberResetState(m_numberResetEveryText->value() >= 1);
    enableDynamicControls(m_inputEnabled);
}

// Writes every property from the fields as they stand. Position and format are looked up by their
// shown title, and a title missing from the maps is stored as absent.
void NumberingTransformerViewController::saveState(TransformerProperties& p)
{
    p.numberFindText = m_numberFindText->stringValue();
    FindOptions::save(m_numberFindOptions, p, findFields);
    p.numberDigits = m_numberDigits->value();
    p.numberSkip = m_numberSkip->value();
    p.numberStart = m_numberStart->value();
    const auto position = numberPositions().constFind(m_numberPositionSelector->currentText());
    p.numberPosition = position != numberPositions().constEnd() ? std::optional<QString>(*position) : std::nullopt;
    p.numberPositionOffset = m_numberPositionOffset->value();
    p.numberSeparatorText = m_numberSeparatorText->text();
    const auto format = numberFormats().constFind(m_numberFormat->currentText());
    p.numberFormat = format != numberFormats().constEnd() ? std::optional<QString>(*format) : std::nullopt;
    p.numberRandom = m_numberRandom->isChecked();
    p.numberRepeatCount = m_numberRepeatCount->value();
    const qint64 reset = m_numberResetEveryText->value();
    // A count below 1 is stored as absent. loadState reads absent as 0, which shows the reset as
    // off.
    p.numberResetCount = reset >= 1 ? std::optional<qint64>(reset) : std::nullopt;
    p.numberResetEveryDirectoryChange = m_resetEveryDirectoryCheckbox->isChecked();
    p.numberUpdateStart = m_numberUpdateStartAfterRename->isChecked();
}
