// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowBenchMain.h"
#include "BenchFiles.h"
#include "app/MainWindow.h"
#include "app/NewDocumentMenuAction.h"
#include "core/DependencyInjectionRegistry.h"
#include "files/FileDataSource.h"
#include "platform/BackgroundPool.h"
#include "rules/Transformers.h"


#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// What File ▸ New keeps, round after round of "open 100,000 files, then New"
// in the window: the heap each round leaves in use beyond the empty window.
// New's step keeps the whole list it emptied until the window's history drops
// it, so the growth levels off where that history's bound is reached.
void BM_NewRoundsMemory(benchmark::State& state)
{
    constexpr int ROUNDS = 8;
    // The pool's jobs may wait for the main thread: it runs its events while
    // a thread of its own waits for them.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            std::atomic_bool done = false;
            std::thread waiter([&done] {
                BackgroundPool::waitForDone();
                done = true;
            });
            while (!done)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            waiter.join();
            QApplication::processEvents();
        }
    };
    std::vector<double> heapGrowth;
    for (auto _ : state) {
        auto store = std::make_shared<FileDataSource>();
        auto transformers = std::make_shared<Transformers>();
        DependencyInjectionRegistry::shared().registerInstance(store);
        DependencyInjectionRegistry::shared().registerInstance(transformers);
        transformers->reset();
        MainWindow window;
        NewDocumentMenuAction newDocument;
        settle();
        const qint64 heapEmpty = heapBytes();
        heapGrowth.clear();
        for (int round = 0; round < ROUNDS; ++round) {
            store->replaceFiles(freshFiles(), FileAction::replace);
            settle();
            newDocument.newDocument(nullptr);
            settle();
            if (store->count() != 0) {
                state.SkipWithError("New left files in the list");
                return;
            }
            heapGrowth.push_back(double(heapBytes() - heapEmpty));
        }
        window.undoManager().removeAllActions();
        settle();
    }
    constexpr double MiB = 1024.0 * 1024.0;
    for (int round = 0; round < ROUNDS; ++round)
        state.counters["round" + std::to_string(round + 1) + "_heap_MiB"] = heapGrowth.at(round) / MiB;
}
BENCHMARK(BM_NewRoundsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWindowBenchmarks(argc, argv);
}
