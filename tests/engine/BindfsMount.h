// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LoopImage.h"

#include <QDir>
#include <QStandardPaths>

// A folder shown again at `mountPoint` through bindfs, which passes on the
// inode numbers of the folder below; unmounted again whatever the test did.
// `why` says what the machine lacks for it; `failure`, where it has it, what failed.
class BindfsMount {
public:
    BindfsMount(const QString& folder, const QString& mountPoint)
        : m_mountPoint(mountPoint)
    {
        const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
        if (bindfs.isEmpty() || !QFile::exists(QStringLiteral("/dev/fuse"))) {
            why = bindfs.isEmpty() ? QStringLiteral("bindfs is not installed (bindfs)") : QStringLiteral("no FUSE: /dev/fuse is missing");
            return;
        }
        QDir().mkpath(mountPoint);
        m_mounted = runTool(bindfs, { folder, mountPoint }, &failure).has_value();
    }
    ~BindfsMount()
    {
        if (!m_mounted)
            return;
        const QString unmount = QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty() ? QStringLiteral("fusermount") : QStringLiteral("fusermount3");
        if (!runTool(QStandardPaths::findExecutable(unmount), { QStringLiteral("-u"), m_mountPoint }))
            runTool(QStandardPaths::findExecutable(unmount), { QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint });
    }
    BindfsMount(const BindfsMount&) = delete;
    BindfsMount& operator=(const BindfsMount&) = delete;

    bool isMounted() const { return m_mounted; }
    QString why;
    QString failure;

private:
    QString m_mountPoint;
    bool m_mounted = false;
};
