// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileValidationService.h"

#include "core/AppNotification+Typed.h"
#include "core/DependencyInjectionRegistry.h"
#include "platform/ConcurrentChunks.h"
#include "engine/FileValidationUtil.h"
#include "files/FileDataSource.h"
#include "platform/Clock.h"
#include "platform/GlobalActors.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/Task.h"

#include <future>
#include <mutex>

namespace FileValidationService {

namespace {

const QString FUNCTION = QStringLiteral("validateFiles(files:)");
const QString CALLER = QStringLiteral("Brackenfold/FileValidationService.cpp");

std::mutex& taskMutex()
{
    static std::mutex mutex;
    return mutex;
}

TaskHandle& validationTask()
{
    static TaskHandle task;
    return task;
}

// A run that ends clears the stored job only when it is that job.
void clearValidationTask(const std::stop_token& stop)
{
    std::lock_guard lock(taskMutex());
    if (validationTask().isValid() && validationTask().stopToken() == stop)
        validationTask() = TaskHandle();
}

// Whether the caller gets the validated files back, or the store takes the
// new names and verdicts out of them instead of copying them.
enum class Handed { back, toStore };

std::optional<QList<File>> run(QList<File> files, std::stop_token stop, Handed handed)
{
    std::shared_ptr<FileDataSource> fileDataSource;
    MainThread::runBlocking([&] { fileDataSource = Inject<FileDataSource>().get(); });
    if (!fileDataSource)
        return std::nullopt;

    Log::debug(Log::Category::process, "🔷 Validating %ld files.", files.size());
    QString messageId;
    MainThread::runBlocking([&] { messageId = AppNotification::ShowProgressIndicator::post(QStringLiteral("Validating..."), FUNCTION); });
    const qint64 startTime = Clock::system().nowMilliseconds();

    auto abort = [&] {
        Log::debug(Log::Category::process, "🔷 Validating files aborted.");
        clearValidationTask(stop);
        MainThread::runBlocking([&] { AppNotification::HideProgressIndicator::post(messageId, FUNCTION); });
    };

    if (stop.stop_requested()) {
        abort();
        return std::nullopt;
    }
    FileValidationResult counted;
    std::optional<QList<File>> validated = validateFilesConcurrent(std::move(files), stop, &counted);
    if (!validated || stop.stop_requested()) {
        abort();
        return std::nullopt;
    }
    const FileComponentMutations components = FileComponentMutations(FileComponentMutation::validation) | FileComponentMutation::transformed;
    const auto counts = std::make_shared<FileValidationResult>(counted);
    const bool stored = handed == Handed::back ? fileDataSource->updateFiles(*validated, components, CALLER, stop)
                                               : fileDataSource->updateFiles(std::move(*validated), components, CALLER, stop);
    if (!stored) {
        abort();
        return validated;
    }

    FileValidationUtil::reportValidationResult(counts, FUNCTION);
    MainThread::runBlocking([] { AppNotification::post(NotificationName::dataSourceUpdated, {}, std::nullopt, FUNCTION); });
    Log::debug(Log::Category::process, "🔷 Validating files finished in %ld ms.", Clock::system().nowMilliseconds() - startTime);
    clearValidationTask(stop);
    MainThread::runBlocking([&] { AppNotification::HideProgressIndicator::post(messageId, FUNCTION); });
    return validated;
}

// A run on the validation executor, waited for unless the caller is the main
// thread (then it answers none). A list the store took is not handed back:
// what is left of it is freed in the background.
std::optional<QList<File>> runOnExecutor(QList<File> files, std::stop_token stop, Handed handed)
{
    const auto job = [handed](QList<File> files, std::stop_token stop) -> std::optional<QList<File>> {
        std::optional<QList<File>> validated = run(std::move(files), stop, handed);
        if (handed == Handed::back || !validated)
            return validated;
        clearInBackground(*validated);
        return std::nullopt;
    };
    SerialExecutor& executor = GlobalActors::validation();
    if (executor.isCurrent())
        return job(std::move(files), stop);
    std::future<std::optional<QList<File>>> finished;
    {
        // Only the job holds the promise: a job the executor drops while the
        // process ends breaks it, and the wait below returns.
        auto done = std::make_shared<std::promise<std::optional<QList<File>>>>();
        finished = done->get_future();
        executor.submit([files = std::move(files), stop, done, job]() mutable { done->set_value(job(std::move(files), stop)); });
    }
    // The main thread never waits for a worker.
    if (MainThread::isCurrent())
        return std::nullopt;
    try {
        return finished.get();
    } catch (const std::future_error&) {
        return std::nullopt; // dropped while the process ends
    }
}

} // namespace

std::optional<QList<File>> validateFiles(QList<File> files, std::stop_token stop)
{
    return runOnExecutor(std::move(files), stop, Handed::back);
}

void validateAndStore(QList<File> files, std::stop_token stop)
{
    runOnExecutor(std::move(files), stop, Handed::toStore);
}

std::optional<QList<File>> validateFilesConcurrent(QList<File> files, std::stop_token stop, FileValidationResult* counts)
{
    if (files.isEmpty()) {
        if (counts)
            *counts = {};
        return QList<File> {};
    }

    // A list the caller still holds is copied on all cores, each its own part,
    // rather than all at once by one thread when the check first writes to it.
    QList<File> validated = files.isDetached()
        ? std::move(files)
        : listMadeConcurrently<File>(files.size(), CHUNK_SIZE, [&](qsizetype i) { return files.at(i); });
    // Each file's own rules in the duplicate check's first pass over the list:
    // a pass of their own read every file once more.
    const FileValidationResult counted
        = FileValidationUtil::validateUniquenessInterruptable(validated, stop, FileValidationUtil::EachFile::checkedHere);
    if (counts)
        *counts = counted;
    if (stop.stop_requested()) {
        Log::debug(Log::Category::process, "Cancelling all pending validation chunks.");
        return std::nullopt;
    }
    return validated;
}

void runValidationTask(const QList<File>& files)
{
    std::lock_guard lock(taskMutex());
    if (validationTask().isValid()) {
        Log::debug(Log::Category::background, "FileValidationService is cancelling existing task to start a new job");
        validationTask().cancel();
    }
    validationTask() = TaskHandle::detached([files](std::stop_token stop) { validateFiles(files, stop); });
}

void cancel()
{
    {
        std::lock_guard lock(taskMutex());
        if (validationTask().isValid()) {
            Log::debug(Log::Category::background, "FileValidationService cancelled");
            validationTask().cancel();
        }
    }
    TaskHandle::detached([](std::stop_token) {
        // The main thread only shares the lists; the files are made here, and
        // the lists let go of at once: a list still shared when the main thread
        // writes to it would be copied whole there.
        QList<File> files;
        {
            FileComponents components;
            MainThread::runBlocking([&] {
                if (auto fileDataSource = Inject<FileDataSource>().get())
                    components = fileDataSource->getAllComponents();
            });
            files = FileDataSource::filesOf(components);
        }
        FileValidationUtil::reportValidationResults(files, QStringLiteral("cancel()"));
    });
}

bool isReady()
{
    std::lock_guard lock(taskMutex());
    return !validationTask().isValid() || validationTask().isCancelled();
}

} // namespace FileValidationService
