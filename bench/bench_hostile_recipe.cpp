// SPDX-License-Identifier: GPL-3.0-or-later
// Opening hostile recipes in the window, as a user opens one someone gave
// them: a long Prefix with a few hundred files listed, thousands of rules, a
// text of thousands of tokens. For each: the peak resident memory over what
// the window held before, the longest single event of the main thread while
// the recipe was read, applied, shown and previewed, and the time until all
// of that was done. Which recipes run: the names given as arguments (all when
// none). BENCH_PREFIX_MIB sets the long Prefix (30), BENCH_FILES the listed
// files (300); a recipe that takes the process past BENCH_RSS_LIMIT_MIB (6144)
// is stopped there and the program ends, saying so.
#include "BenchHome.h"
#include "ResidentMemory.h"
#include "TimedApplication.h"
#include "app/AppDelegate.h"
#include "app/MainWindow.h"
#include "app/OpenFolderEventHandler.h"
#include "app/SplitViewController.h"
#include "core/AppNotification+Typed.h"
#include "core/DependencyInjectionRegistry.h"
#include "core/Preference.h"
#include "files/FileDataSource.h"
#include "platform/BackgroundPool.h"
#include "platform/DefaultsStore.h"
#include "platform/GlobalActors.h"
#include "rules/Transformers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include <unistd.h>

namespace {

int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

void turnLoopUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Until our pool and the four executors are idle and their posted results
// handled, twice in a row: the recipe applied, its preview made and shown.
void settle()
{
    for (int round = 0; round < 2; ++round) {
        // Waited for on a thread of its own: a job of the pool may wait for the main thread.
        std::atomic<bool> poolDone = false;
        std::jthread waiting([&] {
            BackgroundPool::waitForDone();
            poolDone = true;
        });
        turnLoopUntil([&] { return poolDone.load(); });
        auto left = std::make_shared<std::atomic_int>(4);
        for (SerialExecutor* executor : { &GlobalActors::transformation(), &GlobalActors::validation(),
                 &GlobalActors::transformationQueue(), &GlobalActors::fileAttributes() })
            executor->submit([left] { --*left; });
        turnLoopUntil([&] { return left->load() == 0; });
        QCoreApplication::processEvents();
    }
}

QJsonObject rule(const QString& type, const QJsonObject& properties, int n)
{
    return { { "id", QStringLiteral("transformer_%1").arg(n) }, { "type", type }, { "properties", properties } };
}

QByteArray recipeOf(const QJsonArray& rules)
{
    return QJsonDocument(QJsonObject { { "recipe_format_version", "9.1" }, { "transformers", rules } })
        .toJson(QJsonDocument::Compact);
}

QByteArray longPrefix(qsizetype length)
{
    const QJsonArray text { QJsonObject { { "string", QString(length, QLatin1Char('x')) } } };
    return recipeOf({ rule("prefix", { { "prefixText", text } }, 1) });
}

QByteArray manyRules(int count, qsizetype length = 1)
{
    const QJsonArray text { QJsonObject { { "string", QString(length, QLatin1Char('a')) } } };
    QJsonArray rules;
    for (int n = 0; n < count; ++n)
        rules.append(rule("prefix", { { "prefixText", text } }, n + 1));
    return recipeOf(rules);
}

QByteArray manyTokens(int count)
{
    const QJsonObject date { { "type", "attribute" }, { "value", "file.creationDate" } };
    QJsonArray text;
    for (int n = 0; n < count; ++n)
        text.append(date);
    return recipeOf({ rule("prefix", { { "prefixText", text } }, 1) });
}

// The most a recipe may hold of long texts: up to `ruleCount` rules of four
// long texts each, up to the largest file read as a recipe.
QByteArray largestWithinBounds(int ruleCount, qsizetype textLength, qsizetype fileSize)
{
    const QString text(textLength, QLatin1Char('x'));
    const QJsonArray tokens { QJsonObject { { "string", text } } };
    QJsonArray rules;
    qsizetype size = 0;
    for (int n = 1; n <= ruleCount && size + 4 * textLength + 200 < fileSize; ++n) {
        rules.append(rule("simple",
            { { "simpleFindText", text }, { "simpleReplaceText", tokens }, { "prefixFindText", text },
                { "suffixFindText", text } },
            n));
        size += 4 * textLength + 200;
    }
    return recipeOf(rules);
}

struct Case {
    const char* name;
    std::function<QByteArray()> recipe;
};

} // namespace

int main(int argc, char** argv)
{
    BenchHome home;
    if (!home.isValid())
        return 1;
    TimedApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.quendrel.brackenfold.*=false"));
    DefaultsStore defaults(home.filePath(QStringLiteral("defaults.json")));
    Preference::setStore(&defaults);
    Preference::initDefaults();

    const int prefixMiB = envInt("BENCH_PREFIX_MIB", 30);
    const int fileCount = envInt("BENCH_FILES", 300);
    const long limitKiB = long(envInt("BENCH_RSS_LIMIT_MIB", 6144)) * 1024;

    // The window as the application assembles it, with its rule bar and rule editor.
    AppDelegate::initDependencyRegistry();
    AppDelegate::installServiceHooks();
    const auto transformers = DependencyInjectionRegistry::get<Transformers>(QStringLiteral("bench"), QStringLiteral("main"), __LINE__);
    const auto store = DependencyInjectionRegistry::get<FileDataSource>(QStringLiteral("bench"), QStringLiteral("main"), __LINE__);
    QStringList alerts;
    // Alerts are kept, not shown: a modal alert would wait for a click.
    transformers->setAlertPresenter([&](const QString& message, const QString& informative) {
        alerts << message + QStringLiteral(": ") + informative.left(200);
    });
    MainWindow window;
    window.setContentViewController(new SplitViewController);
    window.resize(1200, 800);
    window.show();
    OpenFolderEventHandler openFolders;

    const QString folder = home.filePath(QStringLiteral("files"));
    QDir().mkpath(folder);
    for (int i = 0; i < fileCount; ++i)
        QFile(QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(i, 4, 10, QLatin1Char('0'))).open(QIODevice::WriteOnly);
    AppNotification::OpenFolder::post({ QUrl::fromLocalFile(folder) }, false, FileAction::replace);
    turnLoopUntil([&] { return store->count() == fileCount && !openFolders.openFilesTask().isValid(); });
    settle();

    const Case cases[] = {
        { "prefix", [&] { return longPrefix(qsizetype(prefixMiB) * 1024 * 1024); } },
        // The longest text a recipe may hold, in one rule and in each of as many rules as it may hold.
        { "prefix16k", [] { return longPrefix(16384); } },
        { "rules1000x16k", [] { return manyRules(1000, 16384); } },
        { "rules1000", [] { return manyRules(1000); } },
        { "rules3000", [] { return manyRules(3000); } },
        { "rules10000", [] { return manyRules(10000); } },
        { "tokens1000", [] { return manyTokens(1000); } },
        { "tokens20000", [] { return manyTokens(20000); } },
        { "largest", [] { return largestWithinBounds(1000, 16384, 64 * 1024 * 1024); } },
    };
    QStringList chosen;
    for (int i = 1; i < argc; ++i)
        chosen << QString::fromLocal8Bit(argv[i]);

    std::printf("%d files listed; peak resident memory over the window before, longest main-thread event, time to settle\n",
        fileCount);
    for (const Case& c : cases) {
        if (!chosen.isEmpty() && !chosen.contains(QLatin1String(c.name)))
            continue;
        const QString path = home.filePath(QStringLiteral("%1.recipe").arg(QLatin1String(c.name)));
        {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(c.recipe());
        }
        const qint64 recipeBytes = QFileInfo(path).size();
        alerts.clear();
        settle();
        resetPeakResident();
        const long baseline = statusKilobytes("VmRSS:");
        timedApp()->takeLongestStall();

        // A watchdog: past the limit the process ends before it takes the machine.
        std::atomic<bool> finished = false;
        QElapsedTimer timer;
        timer.start();
        std::jthread watchdog([&] {
            while (!finished) {
                const long resident = statusKilobytes("VmRSS:");
                if (resident > limitKiB) {
                    std::printf("  %-12s %9.1f MiB recipe: stopped at %ld MiB resident after %.1f s\n", c.name,
                        recipeBytes / 1048576.0, resident / 1024, timer.elapsed() / 1000.0);
                    std::fflush(stdout);
                    std::_Exit(2);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        transformers->loadRecipe(QUrl::fromLocalFile(path));
        turnLoopUntil([&] { return !transformers->isLoadingRecipe(); });
        settle();
        const double seconds = timer.elapsed() / 1000.0;
        finished = true;
        watchdog.join();
        const long peak = statusKilobytes("VmHWM:");
        std::printf("  %-12s %9.2f MiB recipe: peak +%7.1f MiB, longest event %9.1f ms, settled in %7.2f s, %lld rules%s%s\n",
            c.name, recipeBytes / 1048576.0, (peak - baseline) / 1024.0, timedApp()->takeLongestStall(), seconds,
            qlonglong(transformers->list().size()), alerts.isEmpty() ? "" : "; alert: ",
            alerts.isEmpty() ? "" : qPrintable(alerts.join(QStringLiteral(" | ")).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        std::fflush(stdout);
        // Back to an empty list with no history, so the next recipe starts where this one did.
        window.undoManager().removeAllActions();
        transformers->load({});
        settle();
    }
    Preference::setStore(nullptr);
    return 0;
}
