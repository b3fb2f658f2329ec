// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CanonicalSpelling.h"
#include "core/CanonicalText.h"

#include "CodeUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

using Form = CanonicalSpelling::Form;

QString normalForm(const QString& text, Form form)
{
    return form == Form::composed ? CanonicalText::nfc(text) : CanonicalText::nfd(text);
}

// The range of `needle` in the normal form of `text`: the cases name what they
// replace rather than count units.
TextRange rangeOf(const CanonicalSpelling& spelling, const QString& needle, qsizetype from = 0)
{
    const qsizetype at = spelling.normalized().indexOf(needle, from);
    EXPECT_GE(at, 0) << codeUnits(needle) << " in " << codeUnits(spelling.normalized());
    return { at, at + needle.size() };
}

} // namespace

// What a replacement leaves alone keeps its code units, whatever normalising
// would make of them; what it meets in part of a respelled sequence is
// written composed, with that whole sequence.
TEST(CanonicalSpellingTest, OnlyWhatIsReplacedIsRewritten)
{
    struct Edit {
        QString needle; // in the normal form; an empty one at `at`
        QString text;
        qsizetype at = -1;
    };
    struct Case {
        const char* label;
        QString original;
        Form form;
        QList<Edit> edits;
        QString expected;
    };
    const Case cases[] = {
        { "a decomposed accent in a folder", "Cafe\u0301/a.txt", Form::composed, { { "a.txt", "b.txt" } },
            "Cafe\u0301/b.txt" },
        { "the Kelvin sign", "\u212A/a.txt", Form::composed, { { "a.txt", "b.txt" } }, "\u212A/b.txt" },
        { "a compatibility ideograph", "\uF900\uF901/a.txt", Form::composed, { { "a.txt", "b.txt" } },
            "\uF900\uF901/b.txt" },
        { "Hangul letters that compose", "\u1100\u1161/a.txt", Form::composed, { { "a.txt", "b.txt" } },
            "\u1100\u1161/b.txt" },
        { "marks out of order", "e\u0301\u0323/a", Form::composed, { { "a", "b" } }, "e\u0301\u0323/b" },
        { "a composed accent searched decomposed", "caf\u00E9/a", Form::decomposed, { { "/a", "/b" } },
            "caf\u00E9/b" },
        { "replaced next to a respelled sequence", "Cafe\u0301", Form::composed, { { "Caf", "K" } }, "Ke\u0301" },
        { "a respelled sequence replaced whole", "Cafe\u0301/x", Form::composed, { { "\u00E9", "e" } }, "Cafe/x" },
        { "one of two compatibility ideographs", "\uF900\uF901", Form::composed, { { "\u8C48", "X" } }, "X\uF901" },
        { "the base letter of a composed accent", "\u00E9/a", Form::decomposed, { { "e", "x" } }, "x\u0301/a" },
        { "a mark inside a sequence out of order", "e\u0301\u0323/a", Form::decomposed, { { "\u0323", "" } },
            "\u00E9/a" },
        { "two replacements in one sequence", "\u00E9/a", Form::decomposed, { { "e", "a" }, { "\u0301", "\u0300" } },
            "\u00E0/a" },
        { "an insertion inside a sequence", "\u00E9/a", Form::decomposed, { { "", "-", 1 } }, "e-\u0301/a" },
        { "an insertion between sequences", "e\u0301e\u0301", Form::composed, { { "", "-", 1 } },
            "e\u0301-e\u0301" },
        { "several, the rest kept", "\u212A/a/\uF900/a/e\u0301", Form::composed, { { "a", "b" }, { "a", "c", 4 } },
            "\u212A/b/\uF900/c/e\u0301" },
        { "nothing replaced", "Cafe\u0301", Form::composed, {}, "Cafe\u0301" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CanonicalSpelling spelling(c.original, c.form);
        EXPECT_EQ(spelling.normalized(), normalForm(c.original, c.form));
        QList<RangeReplacement> replacements;
        qsizetype from = 0;
        for (const Edit& edit : c.edits) {
            const TextRange range = edit.at >= 0 && edit.needle.isEmpty()
                ? TextRange { edit.at, edit.at }
                : rangeOf(spelling, edit.needle, edit.at >= 0 ? edit.at : from);
            replacements.append({ range, edit.text });
            from = range.end;
        }
        EXPECT_EQ(codeUnits(spelling.replacing(replacements)), codeUnits(c.expected));
    }
}

// A group's text as the original spells it where the group has whole
// sequences, composed where it ends inside one.
TEST(CanonicalSpellingTest, AGroupIsSpelledAsTheOriginalWhereItHasWholeSequences)
{
    const CanonicalSpelling decomposedFolder("Cafe\u0301/a", Form::composed);
    EXPECT_EQ(codeUnits(decomposedFolder.spelled(rangeOf(decomposedFolder, "Caf\u00E9"))), codeUnits("Cafe\u0301"));
    EXPECT_EQ(codeUnits(decomposedFolder.spelledFrom(5)({ 0, 1 })), "a");

    const CanonicalSpelling composedFolder("caf\u00E9/a", Form::decomposed);
    EXPECT_EQ(codeUnits(composedFolder.spelled(rangeOf(composedFolder, "cafe\u0301"))), codeUnits("caf\u00E9"));
    EXPECT_EQ(codeUnits(composedFolder.spelled(rangeOf(composedFolder, "cafe"))), "cafe");
    EXPECT_EQ(codeUnits(composedFolder.spelled(rangeOf(composedFolder, "\u0301/"))), codeUnits("\u0301/"));
}

// Random texts of pieces that each begin where normalising may split a text
// (so no piece joins the one before it), some spelled in no normal form;
// random replacements in the normal form, at any position. Whatever lies in
// pieces no replacement reaches keeps its code units, before the first and
// after the last; the whole is canonically what replacing in the normal form
// gives. Prints the seed and a shortest failing case.
TEST(CanonicalSpellingTest, TextNoReplacementReachesKeepsItsCodeUnits)
{
    const QStringList pieces = { "a", "b", "/", ".", "e\u0301", "\u00E9", "e\u0301\u0323", "e\u0323\u0301",
        "\u1EB9\u0301", "\u212A", "\u212B", "A\u030A", "\uF900", "\uF901", "\u8C48", "\u1100\u1161", "\u1100\u1161\u11A8",
        "\uAC00", "\U0001F600", "\u0915\u093C", "\u0958", "o\u0308\u0304", "\u022B", "x\u0345\u0301" };
    const unsigned seed = std::random_device {}();
    std::mt19937 random(seed);
    const auto pick = [&](qsizetype low, qsizetype high) {
        return std::uniform_int_distribution<qsizetype>(low, high)(random);
    };

    struct Trial {
        QStringList text; // pieces
        Form form;
        QList<std::pair<qsizetype, qsizetype>> ranges; // in the normal form, as picked
    };
    // Empty when the trial holds; else what went wrong.
    const auto check = [&](const Trial& trial) -> std::string {
        const QString original = trial.text.join(QString());
        const CanonicalSpelling spelling(original, trial.form);
        const QString& normalized = spelling.normalized();
        // Where each piece lies in the normal form: the pieces normalise apart.
        QList<qsizetype> pieceStarts { 0 };
        for (const QString& piece : trial.text)
            pieceStarts << pieceStarts.back() + normalForm(piece, trial.form).size();
        if (pieceStarts.back() != normalized.size())
            return "the pieces do not normalise apart";
        QList<RangeReplacement> replacements;
        QString expected;
        qsizetype done = 0;
        for (const auto& [start, end] : trial.ranges) {
            if (start < done || end > normalized.size())
                continue; // shrinking left a range beyond the text
            const QString replacement = QStringLiteral("<%1>").arg(replacements.size());
            replacements.append({ { start, end }, replacement });
            expected += normalized.mid(done, start - done) + replacement;
            done = end;
        }
        expected += normalized.mid(done);
        const QString result = spelling.replacing(replacements);
        if (CanonicalText::nfc(result) != CanonicalText::nfc(expected))
            return "gives " + codeUnits(result) + ", not canonically " + codeUnits(expected);
        if (replacements.isEmpty())
            return result == original ? std::string() : "rewrites " + codeUnits(original) + " as " + codeUnits(result);
        // The pieces before the first replacement's piece and after the last one's.
        const auto pieceAt = [&](qsizetype position) {
            qsizetype piece = 0;
            while (piece + 1 < pieceStarts.size() && pieceStarts[piece + 1] <= position)
                ++piece;
            return piece;
        };
        const TextRange first = replacements.front().range;
        const TextRange last = replacements.back().range;
        const qsizetype keptBefore = pieceAt(first.start);
        qsizetype keptAfter = pieceAt(last.end);
        if (pieceStarts[keptAfter] < last.end)
            ++keptAfter; // the last range ends inside that piece
        const QString before = trial.text.mid(0, keptBefore).join(QString());
        const QString after = trial.text.mid(keptAfter).join(QString());
        if (!result.startsWith(before) || !result.endsWith(after) || result.size() < before.size() + after.size())
            return "gives " + codeUnits(result) + ": it should begin with " + codeUnits(before) + " and end with "
                + codeUnits(after);
        return {};
    };
    const auto describe = [&](const Trial& trial) {
        std::string ranges;
        for (const auto& [start, end] : trial.ranges)
            ranges += " [" + std::to_string(start) + ", " + std::to_string(end) + ")";
        return "text " + codeUnits(trial.text.join(QString())) + (trial.form == Form::composed ? " composed" : " decomposed")
            + ", ranges" + ranges;
    };

    for (int round = 0; round < 4000; ++round) {
        Trial trial;
        trial.form = pick(0, 1) ? Form::composed : Form::decomposed;
        for (qsizetype i = pick(1, 10); i > 0; --i)
            trial.text << pieces.at(pick(0, pieces.size() - 1));
        const QString normalized = normalForm(trial.text.join(QString()), trial.form);
        // Positions between code points, in order; a range may be empty.
        QList<qsizetype> positions;
        for (qsizetype i = pick(0, 3) * 2; i > 0; --i) {
            qsizetype at = pick(0, normalized.size());
            if (at > 0 && at < normalized.size() && normalized.at(at).isLowSurrogate())
                --at;
            positions << at;
        }
        std::sort(positions.begin(), positions.end());
        for (qsizetype i = 0; i + 1 < positions.size(); i += 2)
            trial.ranges.append({ positions[i], positions[i + 1] });

        std::string failure = check(trial);
        if (failure.empty())
            continue;
        // Leave out ranges, then pieces, while it still fails.
        const auto leaveOut = [&](auto listOf) {
            bool shrunk = false;
            for (qsizetype i = 0; i < listOf(trial).size(); ++i) {
                Trial fewer = trial;
                listOf(fewer).removeAt(i);
                if (const std::string still = check(fewer); !still.empty()) {
                    trial = fewer;
                    failure = still;
                    shrunk = true;
                }
            }
            return shrunk;
        };
        while (leaveOut([](Trial& t) -> auto& { return t.ranges; }) | leaveOut([](Trial& t) -> auto& { return t.text; })) {
        }
        FAIL() << "seed " << seed << ", " << describe(trial) << ": " << failure;
    }
}
