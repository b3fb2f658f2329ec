// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LoopImage.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

// A folder shown again at `mountPoint` through bindfs, which passes on the
// inode numbers of the folder below; unmounted again whatever the test did.
// `why` says what the machine lacks for it; `failure`, where it has it, what failed.
// bindfs is given both folders by short aliases, as LoopImage gives its tools.
class BindfsMount {
public:
    BindfsMount(const QString& folder, const QString& mountPoint)
        : m_folder(folder)
    {
        const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
        if (bindfs.isEmpty() || !QFile::exists(QStringLiteral("/dev/fuse"))) {
            why = bindfs.isEmpty() ? QStringLiteral("bindfs is not installed (bindfs)") : QStringLiteral("no FUSE: /dev/fuse is missing");
            return;
        }
        QDir().mkpath(mountPoint);
        m_mountFolder.emplace(QFileInfo(mountPoint).path());
        m_mountPoint = m_mountFolder->filePath(QFileInfo(mountPoint).fileName());
        m_mounted = runTool(bindfs, { m_folder.path(), m_mountPoint }, &failure).has_value();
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
    // Kept while mounted: the mount table may name the folder by its alias.
    ShortFolder m_folder;
    std::optional<ShortFolder> m_mountFolder;
    QString m_mountPoint;
    bool m_mounted = false;
};
