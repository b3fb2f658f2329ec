// SPDX-License-Identifier: GPL-3.0-or-later
// The Conversion rule's lookup table at its largest: the time one name takes
// through 100,000 rows, for a table of short words, which many names hold, and
// for a table of names that few hold. Beside it, the peak memory of importing
// a table from a CSV file of one line at the largest size an import reads,
// against the file's size.
#include "ResidentMemory.h"

#include "rules/ConversionTransformer.h"
#include "tokenui/LookupTablePanelController.h"

#include <QTemporaryDir>

#include <malloc.h>
#include <random>

#include <benchmark/benchmark.h>

namespace {

constexpr int ROW_COUNT = 100000;

QString word(std::mt19937& random)
{
    QString text;
    const int length = 3 + int(random() % 6);
    for (int i = 0; i < length; ++i)
        text += QChar(char16_t(u'a' + random() % 26));
    return text;
}

void BM_LookupTable(benchmark::State& state)
{
    const bool words = state.range(0) == 0;
    std::mt19937 random(1);
    QList<QStringList> rows;
    rows.reserve(ROW_COUNT);
    for (int i = 0; i < ROW_COUNT; ++i)
        rows << (words ? QStringList { word(random), word(random) }
                       : QStringList { QStringLiteral("Client %1").arg(i), QStringLiteral("C-%1").arg(i) });
    TransformerProperties properties;
    properties.conversionType = ConversionType::lookup;
    properties.conversionLookup = rows;
    qint64 changed = 0;
    qint64 names = 0;
    for (auto _ : state) {
        const QString name = QStringLiteral("IMG_%1 ").arg(names) + word(random) + QLatin1Char(' ') + word(random);
        changed += ConversionTransformer::convertText(name, properties) != name;
        ++names;
    }
    state.counters["changed_share"] = names ? double(changed) / names : 0;
    state.SetLabel(words ? "100000 rows of short words" : "100000 rows of client names");
}
BENCHMARK(BM_LookupTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One line of 16 MiB: separators only, or 8 Mi one-letter fields. A lookup
// row keeps two fields, so the peak should stay a small multiple of the file.
void BM_ImportOneLineCsv(benchmark::State& state)
{
    constexpr qsizetype fileBytes = 16 * 1024 * 1024;
    const bool separators = state.range(0) == 0;
    const QByteArray line = separators ? QByteArray(fileBytes, ';') : QByteArray("a,").repeated(fileBytes / 2);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("table.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(line) != line.size()) {
        state.SkipWithError("cannot write the CSV file");
        return;
    }
    file.close();
    long peakKiB = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        resetPeakResident();
        const long before = statusKilobytes("VmRSS:");
        state.ResumeTiming();
        const LookupTablePanelController::ImportedRows imported = LookupTablePanelController::readRows(path);
        rows = imported.rows.size();
        peakKiB = std::max(peakKiB, statusKilobytes("VmHWM:") - before);
    }
    state.counters["rows"] = double(rows);
    state.counters["file_MiB"] = double(fileBytes) / (1024 * 1024);
    state.counters["peak_MiB"] = double(peakKiB) / 1024;
    state.counters["peak_per_file_byte"] = double(peakKiB) * 1024 / fileBytes;
    state.SetLabel(separators ? "one line of 16 MiB of \";\"" : "one line of 8 Mi \"a,\"");
}
BENCHMARK(BM_ImportOneLineCsv)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
