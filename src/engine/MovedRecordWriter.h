// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/File.h"

#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Rewrites the records of files the rename loop moved, on a thread of its
// own while the loop goes on moving: the loop itself only waits for the disk.
// The thread writes whole batches; finish() writes what is left, and is
// called wherever the loop reads records of files it has passed.
class MovedRecordWriter {
public:
    // `files` is the loop's list: not resized while records are handed over.
    explicit MovedRecordWriter(QList<File>& files);
    ~MovedRecordWriter();
    MovedRecordWriter(const MovedRecordWriter&) = delete;
    MovedRecordWriter& operator=(const MovedRecordWriter&) = delete;

    // The file at `position` is now at `target`; the move's `warnings` go
    // into its row once its record says so.
    void add(qsizetype position, const QString& target, QStringList warnings);

    // Every record handed over is written when this returns.
    void finish();

    // How many records wait before the thread writes them: a run of fewer
    // files never starts it, and the loop wakes it once per batch.
    static constexpr std::size_t BATCH = 256;

private:
    struct Moved {
        qsizetype position;
        QString target;
        QStringList warnings;
    };

    void write(const std::vector<Moved>& batch) const;
    void work(std::stop_token stop);

    File* const m_files;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable m_written;
    std::vector<Moved> m_pending;
    bool m_writing = false;
    // Last: stopped and joined before the members it uses go.
    std::jthread m_thread;
};
