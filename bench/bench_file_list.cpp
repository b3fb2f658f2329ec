// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchFiles.h"
#include "files/FileDataSource.h"
#include "platform/BackgroundPool.h"
#include "platform/MainWindowLocator.h"
#include "platform/UndoManager.h"

#include <QCoreApplication>
#include <QFile>

#include <malloc.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// Builds a store of FILE_COUNT records whose names come in a scrambled order; each benchmark makes
// its own, so no run inherits another's order or edits.
std::shared_ptr<FileDataSource> filledStore()
{
    // Names out of order, so that a sort has work to do.
    QList<File> files = freshFiles();
    for (qsizetype i = 0; i < files.size(); ++i) {
        ExtendedFileInfo& info = files[i].source.fileInfo.edit();
        // 7919 shares no factor with 100000, so i * 7919 mod 100000 visits every number once and
        // the names stay unique: i = 1 gives IMG_7919, i = 13 gives 102947 % 100000 = IMG_2947.
        // The product stays under 8e8, well inside the index type.
        info.name = QStringLiteral("IMG_%1").arg((i * 7919) % FILE_COUNT);
        // freshFiles baked the old name into fullPath, so it is rebuilt to match the new one.
        info.fullPath = info.path + QLatin1Char('/') + info.name + QStringLiteral(".jpg");
        // The transformed facet is remade from the edited info, so the proposed names start from
        // the scrambled names too.
        files[i].transformed = FileTransform::initial(files[i].source.id, info, std::nullopt);
    }
    auto store = std::make_shared<FileDataSource>();
    store->replaceFilesNoUndo(files, FileAction::replace, false);
    return store;
}

void BM_Snapshot(benchmark::State& state)
{
    const auto store = filledStore();
    // The store is filled once outside the loop; only the snapshot is timed.
    for (auto _ : state) {
        FileComponents components = store->getAllComponents();
        benchmark::DoNotOptimize(components);
    }
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMicrosecond);

void BM_GetAllFiles(benchmark::State& state)
{
    const auto store = filledStore();
    for (auto _ : state) {
        QList<File> files = store->getAllFiles();
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(BM_GetAllFiles)->Unit(benchmark::kMillisecond);

// The write-back of a preview: every file's transformed facet.
void BM_QuickWriteBack(benchmark::State& state)
{
    const auto store = filledStore();
    QList<File> files = store->getAllFiles();
    // The suffix is added once, outside the loop, so every iteration writes back the same list.
    for (File& file : files)
        file.transformed.transformedName = file.transformed.transformedName.value() + QStringLiteral("_new");
    for (auto _ : state) {
        const bool written = store->updateFiles(files, FileComponentMutation::transformed, QStringLiteral("Brackenfold/bench.cpp"));
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(BM_QuickWriteBack)->Unit(benchmark::kMillisecond);

void BM_Sort(benchmark::State& state)
{
    const auto store = filledStore();
    const auto order = static_cast<FileSortOrder>(state.range(0));
    for (auto _ : state) {
        // The index is reversed outside the timing, so each timed sort starts from an unsorted
        // order instead of the order the previous iteration left sorted.
        state.PauseTiming();
        QList<int> reversed = store->orderedIndex();
        std::reverse(reversed.begin(), reversed.end());
        store->updateOrderedIndex(reversed);
        state.ResumeTiming();
        store->sortImmediate(order);
    }
    state.SetLabel(rawValue(order).toStdString());
}
BENCHMARK(BM_Sort)
    ->Arg(static_cast<int>(FileSortOrder::defaultSort))
    ->Arg(static_cast<int>(FileSortOrder::byNameAscending))
    ->Arg(static_cast<int>(FileSortOrder::byNumericNameAscending))
    ->Unit(benchmark::kMillisecond);

qint64 residentBytes()
{
    // Freed heap pages go back to the system first, so the reading does not count memory the
    // allocator merely keeps.
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm is the resident size in pages: 25,000 pages of 4,096 bytes give
    // 102,400,000 bytes. An unreadable file or a short line gives 0.
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// The preview's write-back after every change, as the window does it: it
// detaches the facets the store shares with whatever still holds them.
void previewWriteBack(FileDataSource& store)
{
    QList<File> files = store.getAllFiles();
    for (File& file : files)
        file.transformed.transformedName = file.transformed.transformedName.value() + QStringLiteral("_new");
    store.updateFiles(files, FileComponentMutation::transformed, QStringLiteral("Brackenfold/bench.cpp"));
}

// The undo of a re-open, once its step holds the replaced list by identity:
// the main thread builds that list again from the one in effect. Beside it,
// BM_GetAllFiles copies a list of the same length.
void BM_UndoReopen(benchmark::State& state)
{
    UndoManager undoManager;
    undoManager.setGroupsByEvent(false);
    MainWindowLocator::setUndoManager(&undoManager);
    auto store = std::make_shared<FileDataSource>();
    // Two re-opens under a live undo manager, so the undo below has a replaced list to bring back.
    store->replaceFiles(freshFiles(), FileAction::replace);
    store->replaceFiles(freshFiles(), FileAction::replace);
    for (auto _ : state) {
        state.PauseTiming();
        // Background work and queued events left by the last redo are finished outside the timing,
        // so only the undo itself is measured.
        BackgroundPool::waitForDone();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        undoManager.undo();
        state.PauseTiming();
        BackgroundPool::waitForDone();
        QCoreApplication::processEvents();
        // The redo restores the second list untimed, so every iteration undoes the same step.
        undoManager.redo();
        state.ResumeTiming();
    }
    // The undo manager is local, so the locator is cleared before it goes out of scope.
    MainWindowLocator::setUndoManager(nullptr);
}
BENCHMARK(BM_UndoReopen)->Unit(benchmark::kMillisecond);

// What one undo step of the list keeps: the resident memory each further step
// adds, with the preview written back after every step, beside what the list
// itself takes. Arg 0: re-open the whole list; 1: append 100 files; 2: remove
// one file. The steps' reduction on the worker is awaited before each reading.
void BM_UndoStepMemory(benchmark::State& state)
{
    constexpr int STEPS = 5;
    const int kind = static_cast<int>(state.range(0));
    const auto settle = [] {
        BackgroundPool::waitForDone();
        QCoreApplication::processEvents();
        // Handling the queued events may start more background work, which this second wait covers
        // before memory is read.
        BackgroundPool::waitForDone();
    };
    std::vector<double> growth;
    std::vector<double> heapGrowth;
    double list = 0;
    double heapList = 0;
    for (auto _ : state) {
        UndoManager undoManager;
        MainWindowLocator::setUndoManager(&undoManager);
        // The baselines are taken before the store exists, so list and heapList hold what the
        // filled list and its first write-back take.
        const qint64 empty = residentBytes();
        const qint64 heapEmpty = heapBytes();
        auto store = std::make_shared<FileDataSource>();
        store->replaceFiles(freshFiles(), FileAction::replace);
        previewWriteBack(*store);
        settle();
        qint64 before = residentBytes();
        qint64 heapBefore = heapBytes();
        list = double(before - empty);
        heapList = double(heapBefore - heapEmpty);
        growth.clear();
        heapGrowth.clear();
        for (int step = 0; step < STEPS; ++step) {
            if (kind == 0)
                store->replaceFiles(freshFiles(), FileAction::replace);
            else if (kind == 1)
                store->replaceFiles(freshFiles(100, FILE_COUNT + step * 100), FileAction::append);
            else
                store->removeFiles({ store->orderedIndex().first() });
            previewWriteBack(*store);
            settle();
            const qint64 after = residentBytes();
            const qint64 heapAfter = heapBytes();
            growth.push_back(double(after - before));
            heapGrowth.push_back(double(heapAfter - heapBefore));
            // Each step is measured against the reading just before it, not against the list's
            // baseline.
            before = after;
            heapBefore = heapAfter;
        }
        // Cleared before the undo manager is destroyed at the end of the iteration.
        MainWindowLocator::setUndoManager(nullptr);
    }
    constexpr double MiB = 1024.0 * 1024.0;
    // With Iterations(1) the counters hold the one iteration's readings, in MiB; the steps appear
    // as step1_MiB through step5_MiB.
    state.counters["list_MiB"] = list / MiB;
    state.counters["list_heap_MiB"] = heapList / MiB;
    for (int step = 0; step < STEPS; ++step) {
        state.counters["step" + std::to_string(step + 1) + "_MiB"] = growth.at(step) / MiB;
        state.counters["step" + std::to_string(step + 1) + "_heap_MiB"] = heapGrowth.at(step) / MiB;
    }
    static const char* const kinds[] = { "re-open 100000 files", "append 100 files", "remove 1 file" };
    // kind indexes this table directly, so the benchmark must be registered only with the
    // arguments 0, 1 and 2.
    state.SetLabel(kinds[kind]);
}
BENCHMARK(BM_UndoStepMemory)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The application object is made before the benchmarks, which process its events and use the
    // background pool.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
