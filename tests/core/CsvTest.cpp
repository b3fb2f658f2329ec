// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/String+csv.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Collects every row that the callback receives, in order.
QList<QStringList> parse(const QString& text)
{
    QList<QStringList> rows;
    String::parseCSV(text, [&](const QStringList& row) { rows.append(row); });
    return rows;
}

// A field is quoted only when it holds the given separator, a quote, a line feed or a carriage
// return, with inner quotes doubled. A comma under ";" stays bare, and an empty field stays empty.
TEST(Csv, escapedForCSV)
{
    const struct { QString field; QString separator; QString expected; } cases[] = {
        { "abc", ";", "abc" },
        { "a;b", ";", "\"a;b\"" },
        { "a,b", ";", "a,b" },
        { "a,b", ",", "\"a,b\"" },
        { "say \"hi\";", ";", "\"say \"\"hi\"\";\"" },
        { "a\nb", ";", "\"a\nb\"" },
        { "a\rb", ";", "\"a\rb\"" },
        { "", ";", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(String::escapedForCSV(c.field, c.separator), c.expected) << c.field.toStdString();
    // The one-argument form quotes a semicolon, as the ";" cases do.
    EXPECT_EQ(String::escapedForCSV("a;b"), "\"a;b\"");
}

// The rows parseCSV yields: the first candidate seen picks the separator, so in "a,b;c" the comma
// splits and the semicolon stays in a field. A row of one field gets an empty second field. A lone
// quote gives no row, an empty line gives two empty fields, and text after a closing quote joins
// the field.
TEST(Csv, parseCSV)
{
    using Rows = QList<QStringList>;
    const struct { const char* name; QString text; Rows expected; } cases[] = {
        { "empty text", "", {} },
        { "final line end adds no row", "a;b\nc;d\n", { { "a", "b" }, { "c", "d" } } },
        { "first candidate is the separator", "a,b;c", { { "a", "b;c" } } },
        { "tab", "x\ty", { { "x", "y" } } },
        { "quoted separator", "\"a;b\";c", { { "a;b", "c" } } },
        { "doubled quote", "\"say \"\"hi\"\"\";x", { { "say \"hi\"", "x" } } },
        { "quoted line feed", "\"a\nb\";c", { { "a\nb", "c" } } },
        { "single field", "single", { { "single", "" } } },
        { "crlf and an empty line", "a;b\r\n\r\nc;d", { { "a", "b" }, { "", "" }, { "c", "d" } } },
        { "trailing separator", "a;b;", { { "a", "b", "" } } },
        { "lone quote", "\"", {} },
        { "text after closing quote", "\"ab\"cd;e", { { "abcd", "e" } } },
        { "quote inside a field is ordinary", "a\"b;c", { { "a\"b", "c" } } },
        { "round trip", String::escapedForCSV("x;\"y\"\nz") + ";w", { { "x;\"y\"\nz", "w" } } },
        // Marks that join the character before them never join a separator,
        // a quote or a line end.
        { "combining mark after the separator", u"x;\u0301abc"_s, { { "x", u"\u0301abc"_s } } },
        { "joiner after the separator", u"x;\u200Dy"_s, { { "x", u"\u200Dy"_s } } },
        { "combining mark after an opening quote", u"\"\u0301a;b\";c"_s, { { u"\u0301a;b"_s, "c" } } },
        { "combining mark after a doubled quote", u"\"a\"\"\u0301\";c"_s, { { u"a\"\u0301"_s, "c" } } },
        { "combining mark after a closing quote", u"\"a\"\u0301;c"_s, { { u"a\u0301"_s, "c" } } },
        { "combining mark after a line end", u"a;b\r\n\u0301c;d"_s, { { "a", "b" }, { u"\u0301c"_s, "d" } } },
        { "combining mark on a tab separator", u"x\t\u0308y"_s, { { "x", u"\u0308y"_s } } },
        { "emoji sequences stay whole", u"\U0001F469\u200D\U0001F467;\U0001F1E9\U0001F1EA"_s,
            { { u"\U0001F469\u200D\U0001F467"_s, u"\U0001F1E9\U0001F1EA"_s } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.text), c.expected) << c.name;
}

// A reader that keeps the first fields of a row sees the same rows as the
// whole reader, cut after those fields, and the number of fields they had.
TEST(Csv, parseCSVLeadingFieldsKeepsTheFirstFieldsAndCountsTheRest)
{
    // The last two texts give rows of 100000 and 50000 fields, so reading past the kept fields is
    // exercised at length.
    const QString texts[] = {
        "a;b;c;d\ne;f",
        "a,b;c,\"x,\ny\",d\r\nlast",
        // A quote inside a dropped field is ordinary; a quoted one may hold
        // separators and line ends, which end nothing.
        "a;b;c\"d;e\nf;g",
        "a;b;\"c;\n\"\"d\";e\nf;g",
        "a;b;\"\"\";c",
        "a;b;\"ab\"cd;\"\"\n;;;\n\n",
        "only\n\"q\"",
        "a;b;",
        "a;b;c;\"",
        "\"",
        "",
        QString(100000, u';'),
        QString("a,").repeated(50000),
    };
    for (const QString& text : texts) {
        const QList<QStringList> whole = parse(text);
        for (qsizetype kept : { 0, 1, 2, 3 }) {
            QList<QStringList> rows;
            QList<qsizetype> counts;
            String::parseCSVLeadingFields(text, kept, [&](const QStringList& fields, qsizetype count) {
                rows << fields;
                counts << count;
            });
            const std::string name = text.left(40).toStdString() + " keeping " + std::to_string(kept);
            ASSERT_EQ(rows.size(), whole.size()) << name;
            for (qsizetype i = 0; i < whole.size(); ++i) {
                // The expected row is the whole row's first max(kept, 2) fields, with fields from
                // kept onward emptied. For "a;b;c;d", keeping 0 gives {"", ""} and keeping 3 gives
                // {"a", "b", "c"}; for "e;f", keeping 3 gives {"e", "f"}.
                QStringList expected = whole.at(i).mid(0, std::max<qsizetype>(kept, 2));
                for (qsizetype f = kept; f < expected.size(); ++f)
                    expected[f].clear();
                EXPECT_EQ(rows.at(i), expected) << name << ", row " << i;
                // The whole reader fills a row of one field up to two.
                EXPECT_EQ(std::max<qsizetype>(counts.at(i), 2), whole.at(i).size()) << name << ", row " << i;
                // Even an empty line counts as one field.
                EXPECT_GE(counts.at(i), 1) << name << ", row " << i;
            }
        }
    }
}

} // namespace
