// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/TextOffsets.h"

#include <QList>
#include <QString>

#include <unicode/locid.h>

#include <functional>

// Case mapping of names: full Unicode mappings ("ß" upper-cases to "SS"), the
// same in every locale, so a rule gives the same name on every machine.
// Each letter is mapped once, from the text as it is: a letter that a
// conversion leaves in its case keeps its code points ("İ" stays U+0130 and is
// never written as "I" with a combining dot, which looks the same).
namespace String {

QString uppercased(const QString& text);
QString lowercased(const QString& text);
// Every word with its first letter upper case and the rest lower case.
QString capitalized(const QString& text);

// The text in lower case (in `locale`), but with the ranges that `toCapitalize`
// picks in that lower-case text capitalised instead, each from the characters
// it came from. The ranges are ascending and do not overlap; one that cuts a
// character's lower case in two takes that whole character.
QString lowercasedCapitalizing(const QString& text, const icu::Locale& locale,
    const std::function<QList<TextRange>(const QString& lowered)>& toCapitalize);

} // namespace String
