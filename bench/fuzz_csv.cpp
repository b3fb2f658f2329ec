// SPDX-License-Identifier: GPL-3.0-or-later
// CSV text as the lookup table imports it: the bytes of a file decoded, then
// read row by row.
#include "fuzz/FuzzTarget.h"

#include "core/String+csv.h"
#include "core/String+encoding.h"

#include <algorithm>
#include <cstdlib>

FUZZ_DEFAULT_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<QString> text = String::decodedText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!text)
        return 0;
    QString written;
    QList<QStringList> rows;
    String::parseCSV(*text, [&written, &rows](const QStringList& fields) {
        rows << fields;
        for (const QString& field : fields)
            written += String::escapedForCSV(field) + QLatin1Char(';');
        written += QLatin1Char('\n');
    });
    String::parseCSV(written, [](const QStringList&) {});
    // The import keeps a row's first two fields: they are the whole reader's.
    qsizetype row = 0;
    String::parseCSVLeadingFields(*text, 2, [&rows, &row](const QStringList& fields, qsizetype count) {
        if (row >= rows.size() || fields != rows.at(row).mid(0, 2) || std::max<qsizetype>(count, 2) != rows.at(row).size())
            std::abort();
        ++row;
    });
    if (row != rows.size())
        std::abort();
    return 0;
}
