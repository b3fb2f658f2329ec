// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LoopImage.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <sys/sysmacros.h>

// A folder shown again at `mountPoint` through bindfs, which passes on the
// inode numbers of the folder below; unmounted again whatever the test did.
// `why` says what the machine lacks for it; `failure`, where it has it, what failed.
// bindfs is given both folders by their own paths, as a user gives them: it
// writes the folder's path into the mount table as its source, which tells
// the engine what disk the folder is on. (Where that path holds a space, a
// comma or a tab, bindfs writes no path but its own name.)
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
        m_mounted = runTool(bindfs, { QFileInfo(folder).absoluteFilePath(), mountPoint }, &failure).has_value();
        if (m_mounted)
            m_namesItsFolder = mountTableNamesAFolder(mountPoint);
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
    // Whether the mount table names the folder shown, as it does unless
    // the folder's path holds a character bindfs will not write there.
    bool namesItsFolder() const { return m_namesItsFolder; }
    static constexpr const char* namesNoFolder = "bindfs wrote no folder into the mount table: the temporary folder's path holds a space, a comma or a tab";
    QString why;
    QString failure;

private:
    // The line of the mount's device in /proc/self/mountinfo, its source after
    // the type: "... - fuse /the/folder rw,...".
    static bool mountTableNamesAFolder(const QString& mountPoint)
    {
        struct stat status {};
        QFile table(QStringLiteral("/proc/self/mountinfo"));
        if (::stat(QFile::encodeName(mountPoint).constData(), &status) != 0 || !table.open(QIODevice::ReadOnly))
            return false;
        const QByteArray device = QByteArray::number(major(status.st_dev)) + ':' + QByteArray::number(minor(status.st_dev));
        for (const QByteArray& line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            const qsizetype separator = fields.indexOf("-");
            if (fields.size() > 2 && fields[2] == device && separator > 0 && separator + 2 < fields.size())
                return fields[separator + 2].startsWith('/');
        }
        return false;
    }

    QString m_mountPoint;
    bool m_mounted = false;
    bool m_namesItsFolder = false;
};
