// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/MovedRecordWriter.h"

#include "engine/Renamable.h"

#include <system_error>

MovedRecordWriter::MovedRecordWriter(QList<File>& files)
    : m_files(files.data())
{
}

MovedRecordWriter::~MovedRecordWriter()
{
    finish();
}

void MovedRecordWriter::add(qsizetype position, const QString& target, QStringList warnings)
{
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        m_pending.push_back({ position, target, std::move(warnings) });
        wake = m_pending.size() == BATCH;
    }
    if (!wake)
        return;
    if (!m_thread.joinable()) {
        try {
            m_thread = std::jthread([this](std::stop_token stop) { work(stop); });
        } catch (const std::system_error&) {
            // No thread to be had: the batch is written here.
            finish();
            return;
        }
    }
    m_wake.notify_one();
}

void MovedRecordWriter::finish()
{
    std::unique_lock lock(m_mutex);
    // The thread's batch is waited for; what is left is written here rather
    // than handed to the thread and waited for again.
    m_written.wait(lock, [&] { return !m_writing; });
    std::vector<Moved> batch;
    batch.swap(m_pending);
    lock.unlock();
    write(batch);
}

void MovedRecordWriter::write(const std::vector<Moved>& batch) const
{
    for (const Moved& moved : batch)
        Renamable::recordMove(m_files[moved.position], moved.target, moved.warnings);
}

void MovedRecordWriter::work(std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_wake.wait(lock, stop, [&] { return m_pending.size() >= BATCH; }))
            return; // stopped: finish() has written everything before
        std::vector<Moved> batch;
        batch.swap(m_pending);
        m_pending.reserve(BATCH);
        m_writing = true;
        lock.unlock();
        write(batch);
        batch.clear();
        lock.lock();
        m_writing = false;
        m_written.notify_all();
    }
}
