// SPDX-License-Identifier: GPL-3.0-or-later
#include "CodeUnits.h"
#include "RuleFixtures.h"

#include "core/CanonicalText.h"
#include "rules/ConversionTransformer.h"

#include <random>

// A case conversion writes a letter it leaves in its case with the code points
// it had: "İ" (U+0130) never comes back as "I" and a combining dot, which looks
// the same and is another name on disk. A letter whose case changes takes its
// Unicode mapping.

namespace {

const ConversionType kCaseConversions[] = { ConversionType::uppercase, ConversionType::lowercase,
    ConversionType::capitalizefirst, ConversionType::capitalizeall, ConversionType::titlecase };

QString converted(ConversionType type, const QString& text)
{
    TransformerProperties properties;
    properties.conversionType = type;
    return ConversionTransformer::convertText(text, properties);
}

} // namespace

TEST_F(RulesTest, CaseConversionsKeepTheCodePointsOfLettersWhoseCaseStays)
{
    struct Case {
        ConversionType type;
        QString text;
        QString expected;
    };
    const QString dottedI = QStringLiteral("\u0130");
    const QString dottedLower = QStringLiteral("i\u0307");
    const Case cases[] = {
        // A capital that stays a capital keeps its code point.
        { ConversionType::capitalizefirst, dottedI, dottedI },
        { ConversionType::capitalizefirst, "/" + dottedI, "/" + dottedI },
        { ConversionType::capitalizefirst, dottedI + "STANBUL", dottedI + "stanbul" },
        { ConversionType::titlecase, dottedI + "STANBUL", dottedI + "stanbul" },
        { ConversionType::titlecase, "the " + dottedI, "The " + dottedI },
        { ConversionType::capitalizeall, dottedI + "zmir " + dottedI, dottedI + "zmir " + dottedI },
        { ConversionType::uppercase, dottedI + "i", dottedI + "I" },
        { ConversionType::capitalizefirst, "\u1E9Ea", "\u1E9Ea" },
        { ConversionType::titlecase, "\u1E9E", "\u1E9E" },
        { ConversionType::uppercase, "\u1E9E", "\u1E9E" },
        // Title-case digraphs are already capitalised; an upper-case one is capitalised to them.
        { ConversionType::capitalizefirst, "\u01C5emal", "\u01C5emal" },
        { ConversionType::capitalizefirst, "\u01C4EMAL", "\u01C5emal" },
        { ConversionType::capitalizefirst, "\u01C6emal", "\u01C5emal" },
        { ConversionType::titlecase, "\u01C8ubljana \u01CBego \u01F2ak", "\u01C8ubljana \u01CBego \u01F2ak" },
        { ConversionType::capitalizeall, "\u01C5", "\u01C5" },
        // A letter whose case changes takes its full mapping.
        { ConversionType::capitalizefirst, "Q" + dottedI, "Q" + dottedLower },
        { ConversionType::lowercase, dottedI, dottedLower },
        { ConversionType::lowercase, "\u1E9E", "\u00DF" },
        { ConversionType::uppercase, "\u01C5", "\u01C4" },
        { ConversionType::uppercase, "\u0149", "\u02BCN" },
        { ConversionType::uppercase, "\uFB00", "FF" },
        { ConversionType::uppercase, "\u0390", "\u0399\u0308\u0301" },
        // Capitalising gives the title case of the first letter.
        { ConversionType::capitalizefirst, "\u0149a", "\u02BCNa" },
        { ConversionType::capitalizefirst, "\uFB00e", "Ffe" },
        { ConversionType::capitalizefirst, "\u00DFa", "Ssa" },
        // A final sigma is told by its neighbours in the whole name.
        { ConversionType::capitalizefirst, "\u039F\u0394\u039F\u03A3", "\u039F\u03B4\u03BF\u03C2" },
        { ConversionType::titlecase, "\u039F\u0394\u039F\u03A3 \u03A3\u039F\u03A6\u039F\u03A3", "\u039F\u03B4\u03BF\u03C2 \u03A3\u03BF\u03C6\u03BF\u03C2" },
        { ConversionType::lowercase, "\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2" },
        // A decomposed capital keeps its marks where they are.
        { ConversionType::capitalizefirst, "E\u0301COLE", "E\u0301cole" },
        { ConversionType::titlecase, "E\u0301COLE", "E\u0301cole" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.type).toStdString() + ": " + codeUnits(c.text));
        EXPECT_EQ(codeUnits(converted(c.type, c.text)), codeUnits(c.expected));
    }
}

// For any name: a case conversion that leaves the name as it looks (the same
// text canonically) leaves its code points as they are.
TEST_F(RulesTest, ACaseConversionThatChangesNothingVisibleChangesNoCodePoint)
{
    const QString pieces[] = { "a", "Q", "i", "I", "\u0130", "\u0131", "\u0307", "\u1E9E", "\u00DF", "\u01C4",
        "\u01C5", "\u01C6", "\u01C8", "\u01CB", "\u01F2", "\u03A3", "\u03C3", "\u03C2", "\u039F", "\u0149",
        "\uFB00", "\u0390", "\u00C9", "E\u0301", "\u212A", "\u212B", " ", "-", "/", "the ", " of ", "." };
    const auto shownAsIs = [](ConversionType type, const QString& text) {
        const QString result = converted(type, text);
        return CanonicalText::nfc(result) != CanonicalText::nfc(text) || result == text;
    };
    const unsigned firstSeed = 7600;
    for (unsigned seed = firstSeed; seed < firstSeed + 3000; ++seed) {
        std::mt19937 random(seed);
        QStringList name;
        for (int length = 1 + int(random() % 6); length > 0; --length)
            name.append(pieces[random() % std::size(pieces)]);
        for (const ConversionType type : kCaseConversions) {
            if (shownAsIs(type, name.join(QString())))
                continue;
            // Shrunk: pieces dropped while the conversion still respells the name.
            for (qsizetype i = 0; i < name.size();) {
                QStringList shorter = name;
                shorter.removeAt(i);
                if (!shorter.isEmpty() && !shownAsIs(type, shorter.join(QString())))
                    name = shorter;
                else
                    ++i;
            }
            const QString text = name.join(QString());
            FAIL() << "seed " << seed << ", " << rawValue(type).toStdString() << ": " << codeUnits(text) << " gives "
                   << codeUnits(converted(type, text));
        }
    }
}
