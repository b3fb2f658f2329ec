// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LoopImage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>

// A folder served by `rclone mount` at `mountPoint` as a local remote, given
// `options` (a cache mode, say), its cache in `cacheFolder`. rclone runs in
// the foreground of a process of the test's, and `unmount()` (or the end)
// lets go of the mount and waits for rclone to end: what it writes late is
// on the folder then. `why` says what the machine lacks for it; `failure`,
// where it has it, what failed.
class RcloneMount {
public:
    RcloneMount(const QString& folder, const QString& mountPoint, const QString& cacheFolder, const QStringList& options)
        : m_mountPoint(mountPoint)
        , m_cacheFolder(cacheFolder)
    {
        const QString rclone = QStandardPaths::findExecutable(QStringLiteral("rclone"));
        if (rclone.isEmpty() || !QFile::exists(QStringLiteral("/dev/fuse"))) {
            why = rclone.isEmpty() ? QStringLiteral("rclone is not installed (rclone)") : QStringLiteral("no FUSE: /dev/fuse is missing");
            return;
        }
        QDir().mkpath(mountPoint);
        QDir().mkpath(cacheFolder);
        // Read only where it fails: a pipe nobody reads would stop rclone once full.
        const QString log = cacheFolder + QStringLiteral("/rclone.log");
        m_rclone.setProcessChannelMode(QProcess::MergedChannels);
        m_rclone.setStandardOutputFile(log);
        m_rclone.start(rclone,
            QStringList { QStringLiteral("mount"), QStringLiteral("--config"), QStringLiteral("/dev/null"), QStringLiteral("--cache-dir"), cacheFolder }
                + options + QStringList { folder, mountPoint });
        // Ready once the mount point is the root of rclone's file system.
        const QDeadlineTimer deadline(std::chrono::seconds(60));
        while (!isFuseRoot(mountPoint)) {
            if (m_rclone.state() == QProcess::NotRunning || deadline.hasExpired()) {
                m_rclone.kill();
                m_rclone.waitForFinished(10000);
                QFile said(log);
                failure = QStringLiteral("rclone mount %1 %2 did not mount: %3")
                              .arg(folder, mountPoint, said.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(said.readAll()).trimmed() : QString());
                return;
            }
            QThread::msleep(10);
        }
        m_mounted = true;
    }
    ~RcloneMount() { unmount(); }
    RcloneMount(const RcloneMount&) = delete;
    RcloneMount& operator=(const RcloneMount&) = delete;

    // Lets go of the mount and waits for rclone to end.
    void unmount()
    {
        if (m_mounted) {
            const QString fusermount = QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty() ? QStringLiteral("fusermount")
                                                                                                              : QStringLiteral("fusermount3");
            if (!runTool(QStandardPaths::findExecutable(fusermount), { QStringLiteral("-u"), m_mountPoint }))
                runTool(QStandardPaths::findExecutable(fusermount), { QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint });
            m_mounted = false;
        }
        end();
    }

    // The files rclone's cache still holds to write to the remote later (at
    // its next start, say): each is marked dirty in the cache's records.
    QStringList waitingInTheCache() const
    {
        QStringList found;
        for (QDirIterator it(m_cacheFolder + QStringLiteral("/vfsMeta"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            QFile record(it.next());
            if (record.open(QIODevice::ReadOnly) && record.readAll().simplified().replace(' ', "").contains("\"Dirty\":true"))
                found << it.fileName();
        }
        return found;
    }

    bool isMounted() const { return m_mounted; }
    QString why;
    QString failure;

private:
    static bool isFuseRoot(const QString& path)
    {
        struct statfs fileSystem {};
        struct stat status {};
        struct stat above {};
        return ::statfs(QFile::encodeName(path).constData(), &fileSystem) == 0 && fileSystem.f_type == FUSE_SUPER_MAGIC
            && ::stat(QFile::encodeName(path).constData(), &status) == 0 && ::stat(QFile::encodeName(path + QStringLiteral("/..")).constData(), &above) == 0
            && status.st_dev != above.st_dev;
    }

    // Waits for rclone to end, ended by force where it would not.
    void end()
    {
        if (m_rclone.state() == QProcess::NotRunning)
            return;
        if (!m_rclone.waitForFinished(60000)) {
            m_rclone.kill();
            m_rclone.waitForFinished(10000);
        }
    }

    QString m_mountPoint;
    QString m_cacheFolder;
    QProcess m_rclone;
    bool m_mounted = false;
};
