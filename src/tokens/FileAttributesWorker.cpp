// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokens/FileAttributesWorker.h"

#include "core/AppNotification+Typed.h"
#include "core/DependencyInjectionRegistry.h"
#include "files/FileAttributeLoader.h"
#include "files/FileDataSource.h"
#include "platform/GlobalActors.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "tokens/FileAttributeUtil.h"

namespace {

constexpr auto BACKGROUND = Log::Category::background;
// During a preload, applyChanges is posted at most once per two seconds, plus once at the end.
constexpr qint64 APPLY_CHANGES_INTERVAL_MS = 2000;
const QString FUNCTION = QStringLiteral("preloadAttributes(for:)");

// Attributes are read on the calling worker thread, not on the main thread.
FileAttributes load(const QUrl& url)
{
    // The installed reader when there is one (tests install their own).
    if (auto attributes = FileAttributeLoader::load(url))
        return FileAttributes { std::move(*attributes) };
    return FileAttributes { FileAttributeUtil::loadAttributes(url) };
}

} // namespace

FileAttributesWorker& FileAttributesWorker::shared()
{
    static FileAttributesWorker worker;
    return worker;
}

void FileAttributesWorker::setRuleUsage(RuleUsage usage)
{
    std::lock_guard lock(m_mutex);
    m_ruleUsage = std::move(usage);
}

void FileAttributesWorker::setClock(Clock* clock)
{
    std::lock_guard lock(m_mutex);
    m_clock = clock;
}

Clock& FileAttributesWorker::clock() const
{
    std::lock_guard lock(m_mutex);
    // When no clock has been set, the system clock is used. A clock that has been set must outlive
    // its use by running preloads.
    return m_clock ? *m_clock : Clock::system();
}

TaskHandle FileAttributesWorker::currentTask() const
{
    std::lock_guard lock(m_mutex);
    return m_task;
}

// The rule usage is copied under the lock and then called on the main thread. Without a data
// source, without a usage, or when the usage returns false, the result is an empty list.
QList<FileAttributesWorker::Entry> FileAttributesWorker::getFilesToPreload()
{
    RuleUsage ruleUsage;
    {
        std::lock_guard lock(m_mutex);
        ruleUsage = m_ruleUsage;
    }
    std::optional<FileComponents> components;
    MainThread::runBlocking([&] {
        const auto fileDataSource = Inject<FileDataSource>().get();
        if (!fileDataSource || !ruleUsage || !ruleUsage())
            return;
        // Shared copies of the facet lists: nothing per file on the main thread.
        components = fileDataSource->getAllComponents();
    });
    QList<Entry> files;
    if (!components)
        return files;
    const qsizetype n = components->orderedIndex.size();
    // Lists whose lengths disagree yield no entries at all, not a partial list.
    if (components->fileSources.size() != n || components->fileAttributes.size() != n)
        return files;
    // Entries follow orderedIndex, so files load in list order. Files that already have
    // attributes, and indices out of range, are skipped. Each entry keeps the generation id so the
    // store can recognise a replaced list.
    for (int storageIndex : components->orderedIndex) {
        if (storageIndex < 0 || storageIndex >= n || components->fileAttributes.at(storageIndex))
            continue;
        files.append({ storageIndex, components->fileGenerationId, components->fileSources.at(storageIndex).fileInfo->url(),
            std::nullopt });
    }
    return files;
}

void FileAttributesWorker::preloadAllAttributes()
{
    // When called from the main thread, the work moves to a detached task, so the main thread
    // never waits for the blocking list read.
    if (MainThread::isCurrent()) {
        TaskHandle::detached([this](std::stop_token) { preloadAllAttributes(); });
        return;
    }
    // m_decision serialises concurrent calls, so two of them cannot both find no task running and
    // both start one.
    std::lock_guard decision(m_decision);
    // A running preload is asked first: read after the list, it may have ended
    // in between with its last values still on their way to the store, and those
    // files would be read again. When it ends it posts applyChanges, whose pass
    // decides again on the list as it then is.
    {
        std::lock_guard lock(m_mutex);
        if (m_task.isValid() && !m_task.isCancelled())
            return;
    }
    QList<Entry> files = getFilesToPreload();
    if (files.isEmpty())
        return;
    Log::debug(BACKGROUND, "🔹 preloadAllAttributes for %ld files.", files.size());
    startNewPreloadAttributesTask(std::move(files));
}

// The list is loaded on the caller's thread with the caller's stop token. No task handle is kept,
// so cancel() cannot stop this run.
void FileAttributesWorker::preloadAllAttributesNow(std::stop_token stop)
{
    cancel();
    QList<Entry> files;
    {
        std::lock_guard decision(m_decision);
        files = getFilesToPreload();
    }
    Log::debug(BACKGROUND, "🔹 preloadAllAttributesNow for %ld files.", files.size());
    preloadAttributes(files, stop);
}

void FileAttributesWorker::startNewPreloadAttributesTask(QList<Entry> files)
{
    std::lock_guard lock(m_mutex);
    if (m_task.isValid())
        m_task.cancel();
    // m_mutex is held until *handle is set, so the task's own comparison below, which takes the
    // same lock, always sees its filled handle.
    auto handle = std::make_shared<TaskHandle>();
    m_task = TaskHandle::start(GlobalActors::fileAttributes(), [this, files = std::move(files), handle](std::stop_token stop) {
        Log::debug(BACKGROUND, "🔹 startNewPreloadAttributesTask for %ld files.", files.size());
        preloadAttributes(files, stop);
        // Only our own handle: a successor started meanwhile keeps its own.
        std::lock_guard lock(m_mutex);
        if (m_task == *handle)
            m_task = TaskHandle();
    });
    *handle = m_task;
}

void FileAttributesWorker::cancel()
{
    std::lock_guard lock(m_mutex);
    if (!m_task.isValid())
        return;
    Log::debug(BACKGROUND, "🔹 Cancelling Preload Attributes.");
    m_task.cancel();
    // The handle is cleared, so the next preloadAllAttributes() call starts a fresh task.
    m_task = TaskHandle();
}

void FileAttributesWorker::cancelPreload()
{
    FileAttributesWorker& worker = shared();
    std::lock_guard lock(worker.m_mutex);
    // The handle is kept but marked cancelled. preloadAllAttributes() treats a cancelled handle as
    // finished and may start a new task.
    worker.m_task.cancel();
}

void FileAttributesWorker::preloadAttributes(const QList<Entry>& files, std::stop_token stop)
{
    if (files.isEmpty())
        return;
    std::shared_ptr<FileDataSource> fileDataSource;
    QString messageId;
    // The progress indicator is posted only when a data source exists. Without one, nothing is
    // loaded or posted.
    MainThread::runBlocking([&] {
        fileDataSource = Inject<FileDataSource>().get();
        if (fileDataSource)
            messageId = AppNotification::ShowProgressIndicator::post(QStringLiteral("Scanning..."), FUNCTION);
    });
    if (!fileDataSource)
        return;
    const auto postApplyChanges = [] {
        MainThread::post([] { AppNotification::post(NotificationName::applyChanges, {}, std::nullopt, FUNCTION); });
    };
    const auto hideIndicator = [messageId] {
        MainThread::post([messageId] { AppNotification::HideProgressIndicator::post(messageId, FUNCTION); });
    };

    Clock& time = clock();
    qint64 lastPost = time.nowMilliseconds();
    for (qsizetype i = 0; i < files.size(); ++i) {
        // A cancelled run hides the indicator but posts no applyChanges. Attributes already posted
        // still reach the store.
        if (stop.stop_requested()) {
            Log::debug(BACKGROUND, "🔹 Preloading attributes aborted, task cancelled.");
            hideIndicator();
            return;
        }
        const Entry& entry = files.at(i);
        File file;
        file.index = entry.index;
        file.fileGenerationId = entry.fileGenerationId;
        // Attributes carried by the entry are used as they are; only the others are read from the
        // URL.
        file.attributes = entry.attributes ? *entry.attributes : load(entry.url);
        // The store drops it when cancelled meanwhile, when the index is gone or
        // when the list was replaced since the entry was taken.
        MainThread::post([fileDataSource, file = std::move(file), stop] { fileDataSource->setFileAttributes(file, stop); });

        const qint64 now = time.nowMilliseconds();
        if (now - lastPost >= APPLY_CHANGES_INTERVAL_MS) {
            Log::debug(BACKGROUND, "🔹 Preloading attributes: %ld/%ld", i + 1, files.size());
            postApplyChanges();
            lastPost = now;
        }
    }
    // Sent after the loop, so the files loaded since the last timed post are also applied.
    postApplyChanges();
    hideIndicator();
}
