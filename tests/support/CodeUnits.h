// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>

// Texts as their code units, for messages about texts that look alike:
// anything but printable ASCII is written as \uXXXX.
inline std::string codeUnits(const QString& text)
{
    std::string result;
    for (const QChar c : text) {
        if (c.unicode() < 0x80 && c.isPrint()) {
            result += char(c.unicode());
        } else {
            char code[12];
            std::snprintf(code, sizeof code, "\\u%04X", unsigned(c.unicode()));
            result += code;
        }
    }
    return result;
}

inline std::string codeUnits(const QStringList& texts)
{
    std::string result;
    for (const QString& text : texts)
        result += (result.empty() ? "" : ", ") + codeUnits(text);
    return result;
}
