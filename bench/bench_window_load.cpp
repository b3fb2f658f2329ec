// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowBenchMain.h"
#include "app/AppDelegate.h"
#include "app/MainWindow.h"
#include "app/SplitViewController.h"
#include "core/AppNotification.h"
#include "core/DependencyInjectionRegistry.h"
#include "rules/Transformers.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <functional>

#include <benchmark/benchmark.h>

namespace {

// How long the main thread stays busy once a rule list is loaded into the
// window: every turn of the event loop that does work is timed until the
// window has been quiet for a while (the rule editor's delayed save included).
struct Busy {
    double longestMs = 0;
    double totalMs = 0;
};

Busy settleAfter(const std::function<void()>& change)
{
    constexpr qint64 QUIET_MS = 1500;
    constexpr qint64 WORK_MS = 2;
    Busy busy;
    QElapsedTimer turn;
    turn.start();
    change();
    QApplication::processEvents();
    double first = double(turn.nsecsElapsed()) / 1e6;
    busy = { first, first };
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < QUIET_MS) {
        turn.restart();
        QApplication::processEvents();
        const double ms = double(turn.nsecsElapsed()) / 1e6;
        if (ms < WORK_MS) {
            QThread::msleep(1);
            continue;
        }
        busy.longestMs = std::max(busy.longestMs, ms);
        busy.totalMs += ms;
        quiet.restart();
    }
    return busy;
}

Busy loadAndSettle(Transformers& transformers, const QList<Transformer>& rules)
{
    return settleAfter([&] { transformers.load(rules); });
}

// The shared objects of start-up and a shown window around them.
struct Window {
    struct Registry {
        Registry() { AppDelegate::initDependencyRegistry(); }
    };
    Window()
    {
        transformers = DependencyInjectionRegistry::get<Transformers>(QStringLiteral("bench"), QStringLiteral("bench"), __LINE__);
        window.setContentViewController(new SplitViewController);
        window.resize(1000, 600);
        window.show();
        transformers->reset();
        QApplication::processEvents();
    }
    Registry registry;
    MainWindow window;
    std::shared_ptr<Transformers> transformers;
};

void report(benchmark::State& state, const Busy& busy)
{
    state.counters["longest_busy_ms"] = busy.longestMs;
    state.counters["total_busy_ms"] = busy.totalMs;
}

QList<Transformer> prefixRules(int64_t count)
{
    QList<Transformer> rules;
    for (int64_t k = 0; k < count; ++k) {
        Transformer rule = Transformer::newTransformer();
        rule.type = TransformerType::prefix;
        rule.properties.prefixText = TokenString::string(QStringLiteral("a"));
        rules << rule;
    }
    return rules;
}

// A recipe of n one-letter Prefix rules, as the window opens it.
void BM_OpenManyRules(benchmark::State& state)
{
    const QList<Transformer> rules = prefixRules(state.range(0));
    Window window;
    Busy busy;
    for (auto _ : state)
        busy = loadAndSettle(*window.transformers, rules);
    report(state, busy);
}
BENCHMARK(BM_OpenManyRules)->Arg(1000)->Arg(3000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The first of n rules deleted: every button after it shows another rule.
void BM_DeleteFirstOfManyRules(benchmark::State& state)
{
    Window window;
    loadAndSettle(*window.transformers, prefixRules(state.range(0)));
    Busy busy;
    for (auto _ : state)
        busy = settleAfter([&] {
            window.transformers->deleteTransformer(0);
            AppNotification::post(NotificationName::transformButtonUpdated);
        });
    report(state, busy);
}
BENCHMARK(BM_DeleteFirstOfManyRules)->Arg(1000)->Arg(3000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A recipe of one rule opened after one of n rules.
void BM_OpenOneRuleAfterMany(benchmark::State& state)
{
    Window window;
    loadAndSettle(*window.transformers, prefixRules(state.range(0)));
    Busy busy;
    for (auto _ : state)
        busy = loadAndSettle(*window.transformers, prefixRules(1));
    report(state, busy);
}
BENCHMARK(BM_OpenOneRuleAfterMany)->Arg(1000)->Arg(3000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One Prefix rule of n date tokens, shown by the rule editor.
void BM_OpenManyTokens(benchmark::State& state)
{
    QList<TokenItem> items;
    for (int64_t k = 0; k < state.range(0); ++k)
        items << TokenItem::attribute(QStringLiteral("date-modified"));
    Transformer rule = Transformer::newTransformer();
    rule.type = TransformerType::prefix;
    rule.properties.prefixText = TokenString(items);
    Window window;
    Busy busy;
    for (auto _ : state)
        busy = loadAndSettle(*window.transformers, { rule });
    report(state, busy);
}
BENCHMARK(BM_OpenManyTokens)->Arg(20000)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One Prefix rule of a plain text of n bytes, shown by the rule editor.
void BM_OpenLongText(benchmark::State& state)
{
    Transformer rule = Transformer::newTransformer();
    rule.type = TransformerType::prefix;
    rule.properties.prefixText = TokenString::string(QString(qsizetype(state.range(0)), QLatin1Char('a')));
    Window window;
    Busy busy;
    for (auto _ : state)
        busy = loadAndSettle(*window.transformers, { rule });
    report(state, busy);
}
BENCHMARK(BM_OpenLongText)->Arg(1 << 20)->Arg(3 << 20)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The window reads and writes its settings: never the user's own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    return runWindowBenchmarks(argc, argv);
}
