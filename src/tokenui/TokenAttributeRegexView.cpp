// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokenui/TokenAttributeRegexView.h"

#include "tokens/RegExpResolver.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace {
// A count field's number; text that is no number counts as 0.
qint64 integerOf(const QLineEdit* field)
{
    // Trims the text first, so " 12 " reads as 12, while "1e3", "" or a number too large for
    // qint64 read as 0, since integerValue returns no value for them.
    return TokenAttributeViewController::integerValue(field->text().trimmed()).value_or(0);
}

// Returns the same button so it can be created and assigned in one expression. The accessible name
// drops the mnemonic ampersand, so "At the &start" is read as "At the start".
template <typename Button>
Button* named(Button* button, const QString& tooltip)
{
    button->setAccessibleName(button->text().remove(QLatin1Char('&')));
    button->setToolTip(tooltip);
    return button;
}
} // namespace

// Builds the rows top to bottom in the base class's form. Every control is a descendant of this
// popover, so the findChildren loops at the end of the constructor reach all of them, including
// the count fields inside the two row containers.
TokenAttributeRegexView::TokenAttributeRegexView(QWidget* parent)
    : TokenAttributeViewController(parent)
{
    setAccessibleName(QStringLiteral("Pattern token settings"));
    // At the start and At the end are independent boxes; getUpdatedTokenItem folds the two into
    // one RegExpAnchor value.
    auto* anchors = new QHBoxLayout;
    anchoredStart = named(new QCheckBox(QStringLiteral("At the &start"), this), QStringLiteral("The match must begin the text"));
    anchoredEnd = named(new QCheckBox(QStringLiteral("At the &end"), this), QStringLiteral("The match must end the text"));
    anchors->addWidget(anchoredStart);
    anchors->addWidget(anchoredEnd);
    form()->addRow(QStringLiteral("Anchored:"), anchors);

    auto* matches = new QHBoxLayout;
    matchesAny = named(new QRadioButton(QStringLiteral("&Any of"), this), QStringLiteral("Matches characters of the chosen kinds"));
    matchesExcept = named(new QRadioButton(QStringLiteral("Any e&xcept"), this), QStringLiteral("Matches characters other than the chosen kinds"));
    // The group keeps exactly one of Any of and Any except checked; viewDidLoad always checks one
    // of them.
    auto* matchGroup = new QButtonGroup(this);
    matchGroup->addButton(matchesAny);
    matchGroup->addButton(matchesExcept);
    matches->addWidget(matchesAny);
    matches->addWidget(matchesExcept);
    form()->addRow(QStringLiteral("Matches:"), matches);

    auto* kinds = new QHBoxLayout;
    charactersAlphabetic = named(new QCheckBox(QStringLiteral("&Letters"), this), QStringLiteral("Letters"));
    charactersNumbers = named(new QCheckBox(QStringLiteral("&Digits"), this), QStringLiteral("Digits"));
    charactersPunctuation = named(new QCheckBox(QStringLiteral("P&unctuation"), this), QStringLiteral("Punctuation"));
    charactersWhitespace = named(new QCheckBox(QStringLiteral("&White space"), this), QStringLiteral("Blanks and tabs"));
    charactersDiacritics = named(new QCheckBox(QStringLiteral("Diacri&tics"), this), QStringLiteral("Accents and other marks"));
    for (QCheckBox* box : { charactersAlphabetic, charactersNumbers, charactersPunctuation, charactersWhitespace, charactersDiacritics })
        kinds->addWidget(box);
    form()->addRow(QStringLiteral("Characters:"), kinds);
    // A setting field gets the default length bound only; it is not counted with the prefix and
    // suffix fields of the token text.
    matchesCustom = addTextField(QStringLiteral("&Custom characters:"), QStringLiteral("Custom characters"), FieldKind::setting);
    phrase1 = addTextField(QStringLiteral("Phrase &1:"), QStringLiteral("First phrase"), FieldKind::setting);
    phrase2 = addTextField(QStringLiteral("Phrase &2:"), QStringLiteral("Second phrase"), FieldKind::setting);
    phrase3 = addTextField(QStringLiteral("Phrase &3:"), QStringLiteral("Third phrase"), FieldKind::setting);
    phraseDiacriticInsensitive = named(new QCheckBox(QStringLiteral("Phrases ignore diacritics"), this),
        QStringLiteral("Phrases match with or without accents"));
    form()->addRow(QString(), phraseDiacriticInsensitive);

    auto* counts = new QHBoxLayout;
    countZeroOrMore = named(new QRadioButton(QStringLiteral("&Zero or more"), this), QStringLiteral("Zero or more times"));
    countOneOrMore = named(new QRadioButton(QStringLiteral("&One or more"), this), QStringLiteral("One or more times"));
    countExactly = named(new QRadioButton(QStringLiteral("Exactl&y"), this), QStringLiteral("Exactly n times"));
    countBetween = named(new QRadioButton(QStringLiteral("&Between"), this), QStringLiteral("Between n and m times"));
    auto* countGroup = new QButtonGroup(this);
    for (QRadioButton* button : { countZeroOrMore, countOneOrMore, countExactly, countBetween }) {
        countGroup->addButton(button);
        counts->addWidget(button);
    }
    form()->addRow(QStringLiteral("Count:"), counts);
    // Shown only while Exactly is checked (see updateViewState); zero margins line its field up
    // with the other controls of the form.
    countExactlyStackView = new QWidget(this);
    auto* exactly = new QHBoxLayout(countExactlyStackView);
    exactly->setContentsMargins(0, 0, 0, 0);
    count = new QLineEdit(countExactlyStackView);
    count->setAccessibleName(QStringLiteral("Times"));
    count->setToolTip(QStringLiteral("Times (Up and Down arrows step it)"));
    // The base class's eventFilter steps the number by one on Up and Down.
    count->installEventFilter(this);
    exactly->addWidget(count);
    exactly->addWidget(new QLabel(QStringLiteral("times"), countExactlyStackView));
    form()->addRow(QString(), countExactlyStackView);
    countBetweenStackView = new QWidget(this);
    auto* between = new QHBoxLayout(countBetweenStackView);
    between->setContentsMargins(0, 0, 0, 0);
    countBetweenMin = new QLineEdit(countBetweenStackView);
    countBetweenMin->setAccessibleName(QStringLiteral("At least"));
    countBetweenMax = new QLineEdit(countBetweenStackView);
    countBetweenMax->setAccessibleName(QStringLiteral("At most"));
    for (QLineEdit* field : { countBetweenMin, countBetweenMax }) {
        field->setToolTip(field->accessibleName() + QStringLiteral(" (Up and Down arrows step it)"));
        field->installEventFilter(this);
    }
    between->addWidget(countBetweenMin);
    between->addWidget(new QLabel(QStringLiteral("and"), countBetweenStackView));
    between->addWidget(countBetweenMax);
    between->addWidget(new QLabel(QStringLiteral("times"), countBetweenStackView));
    form()->addRow(QString(), countBetweenStackView);
    // Hidden until updateViewState finds a Between range whose least count is larger than its
    // most.
    countError = new QLabel(QStringLiteral("⚠ The least count is larger than the most: the count stays as it was."), this);
    countError->setWordWrap(true);
    countError->setAccessibleName(QStringLiteral("Count error"));
    countError->hide();
    form()->addRow(QString(), countError);

    auto* patternRow = new QHBoxLayout;
    infoButton = new QToolButton(this);
    infoButton->setText(QStringLiteral("ⓘ"));
    infoButton->setAccessibleName(QStringLiteral("Show or hide the pattern"));
    infoButton->setToolTip(QStringLiteral("Show or hide the pattern"));
    regexLabel = new QLabel(this);
    // Plain text, so characters of the pattern such as '<' are never taken as rich-text markup.
    regexLabel->setTextFormat(Qt::PlainText);
    regexLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    regexLabel->setAccessibleName(QStringLiteral("Pattern"));
    patternRow->addWidget(infoButton);
    patternRow->addWidget(regexLabel, 1);
    form()->addRow(QStringLiteral("Pattern:"), patternRow);
    // Each click flips the label between shown and hidden; it does not rebuild the pattern.
    connect(infoButton, &QToolButton::clicked, this, [this] { regexLabel->setVisible(regexLabel->isHidden()); });

    // Connected last, so building the controls fires nothing. Afterwards any toggle or edit
    // rebuilds the pattern preview and the count rows. Switching radio buttons fires toggled
    // twice, once for the button going off and once for the one going on. The info button is left
    // out because it only shows or hides the label.
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        if (button != infoButton)
            connect(button, &QAbstractButton::toggled, this, &TokenAttributeRegexView::updateViewState);
    for (QLineEdit* field : findChildren<QLineEdit*>())
        connect(field, &QLineEdit::textChanged, this, &TokenAttributeRegexView::updateViewState);
}

// m_item is stored first because each setChecked and setText below can fire updateViewState, which
// builds the preview from m_item. A missing flag reads as false, so a token with no containing
// value opens with Any except checked.
void TokenAttributeRegexView::viewDidLoad(const TokenItem& item)
{
    m_item = item;
    const RegExpToken& token = item.regexp;
    const RegExpAnchor anchor = token.anchor.value_or(RegExpAnchor::none);
    anchoredStart->setChecked(anchor == RegExpAnchor::start || anchor == RegExpAnchor::startEnd);
    anchoredEnd->setChecked(anchor == RegExpAnchor::end || anchor == RegExpAnchor::startEnd);
    (token.containing.value_or(false) ? matchesAny : matchesExcept)->setChecked(true);
    charactersAlphabetic->setChecked(token.alphabetic.value_or(false));
    charactersNumbers->setChecked(token.numeric.value_or(false));
    charactersPunctuation->setChecked(token.punctuation.value_or(false));
    charactersWhitespace->setChecked(token.whitespace.value_or(false));
    charactersDiacritics->setChecked(token.diacritics.value_or(false));
    matchesCustom->setText(token.custom.value_or(QString()));
    setPhrases(token.phrases);
    setCount(token.count);
    // Called explicitly because a control already in its target state emits no signal, so the
    // preview might otherwise never be filled.
    updateViewState();
}

// Field i shows phrase i (0 to 2). With no phrases, all three fields are emptied and the
// diacritics box is unchecked.
void TokenAttributeRegexView::setPhrases(const std::optional<RegExpTokenPhrases>& phrases)
{
    const QList<QLineEdit*> fields { phrase1, phrase2, phrase3 };
    for (qsizetype i = 0; i < fields.size(); ++i)
        fields[i]->setText(phrases ? (*phrases)[i].value_or(QString()) : QString());
    phraseDiacriticInsensitive->setChecked(phrases && phrases->diacriticInsensitive);
}

// With no quantifier, or one none of the four buttons describes (such as at least n), no count
// button is checked; getCount then returns nothing and the token keeps its count. Example: exactly
// 3 sets the field to "3"; between 2 and 5 sets "2" and "5".
void TokenAttributeRegexView::setCount(const std::optional<RegExpTokenQuantifier>& quantifier)
{
    if (!quantifier)
        return;
    if (quantifier->isZeroOrMore())
        countZeroOrMore->setChecked(true);
    else if (quantifier->isOneOrMore())
        countOneOrMore->setChecked(true);
    else if (quantifier->isExactly()) {
        countExactly->setChecked(true);
        count->setText(QString::number(*quantifier->min));
    } else if (quantifier->isBetween()) {
        countBetween->setChecked(true);
        countBetweenMin->setText(QString::number(*quantifier->min));
        countBetweenMax->setText(QString::number(*quantifier->max));
    }
}

// The phrase fields are disabled under Any except but are still read here.
RegExpTokenPhrases TokenAttributeRegexView::getPhrases() const
{
    // Kept under "except" too: there they are what the match must not begin with.
    return RegExpTokenPhrases(phraseDiacriticInsensitive->isChecked(), { phrase1->text(), phrase2->text(), phrase3->text() });
}

// Only a Between range can be refused, and an empty or non-number field counts as 0. Min "" with
// max "4" is valid (0 ≤ 4); min "5" with max "" is refused (5 > 0).
bool TokenAttributeRegexView::countIsValid() const
{
    return !countBetween->isChecked() || integerOf(countBetweenMin) <= integerOf(countBetweenMax);
}

// The buttons are checked in a fixed order. Exactly with the text "abc" gives exactly(0), since no
// check applies to that field.
std::optional<RegExpTokenQuantifier> TokenAttributeRegexView::getCount() const
{
    if (countZeroOrMore->isChecked())
        return RegExpTokenQuantifier::zeroOrMore();
    if (countOneOrMore->isChecked())
        return RegExpTokenQuantifier::oneOrMore();
    if (countExactly->isChecked())
        return RegExpTokenQuantifier::exactly(integerOf(count));
    if (countBetween->isChecked() && countIsValid())
        return RegExpTokenQuantifier::between(integerOf(countBetweenMin), integerOf(countBetweenMax));
    // No button shows the token's count (at least or at most n), or the
    // range is refused: the count stays as it was.
    return std::nullopt;
}

// Starts from a copy of the item, so fields this popover does not edit (id, prefix, suffix and
// others) are carried over unchanged. Anchor mapping: both boxes give startEnd, one box gives
// start or end, neither gives none. It serves both the live preview (on m_item) and writeBack (on
// the chip's item).
TokenItem TokenAttributeRegexView::getUpdatedTokenItem(const TokenItem& item) const
{
    TokenItem updated = item;
    RegExpToken& token = updated.regexp;
    const bool start = anchoredStart->isChecked();
    const bool end = anchoredEnd->isChecked();
    token.anchor = start && end ? RegExpAnchor::startEnd : start ? RegExpAnchor::start : end ? RegExpAnchor::end : RegExpAnchor::none;
    token.containing = matchesAny->isChecked();
    token.alphabetic = charactersAlphabetic->isChecked();
    token.numeric = charactersNumbers->isChecked();
    token.punctuation = charactersPunctuation->isChecked();
    token.whitespace = charactersWhitespace->isChecked();
    token.diacritics = charactersDiacritics->isChecked();
    token.custom = matchesCustom->text();
    token.phrases = getPhrases();
    // With no count, the copied item's count stays.
    if (const auto quantifier = getCount())
        token.count = quantifier;
    return updated;
}

// Returns early until the popover has attachment info. It only reads the controls and never
// changes m_item.
void TokenAttributeRegexView::updateViewState()
{
    if (!tokenAttachmentInfo())
        return;
    // The preview shows the pattern the resolver would build if the popover closed now.
    regexLabel->setText(RegExpResolver::resolveRegExp(getUpdatedTokenItem(m_item)).pattern);
    for (QLineEdit* phrase : { phrase1, phrase2, phrase3 })
        phrase->setEnabled(!matchesExcept->isChecked());
    countExactlyStackView->setVisible(countExactly->isChecked());
    countBetweenStackView->setVisible(countBetween->isChecked());
    countError->setVisible(!countIsValid());
    // The error text also becomes the accessible description of both range fields, so a screen
    // reader announces it there; it is empty while the range is valid.
    const QString invalid = countIsValid() ? QString() : countError->text();
    for (QLineEdit* field : { countBetweenMin, countBetweenMax })
        field->setAccessibleDescription(invalid);
}

// Replaces the whole item with the updated copy, so this view's fields overwrite the chip's and
// everything else is kept.
void TokenAttributeRegexView::writeBack(TokenItem& item)
{
    item = getUpdatedTokenItem(item);
}
