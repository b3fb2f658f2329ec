// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LoopImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// A folder shown again at `mountPoint` by a FUSE program that serves paths
// and numbers the names it is asked (the FUSE library's numbers, one a name):
// unionfs-fuse with copy-on-write over the folder as its one branch, or sshfs
// talking SFTP to the SFTP server of OpenSSH, started in place of ssh, as sshd
// would start it for a login. Unmounted again whatever the test did. `why`
// says what the machine lacks for it; `failure`, where it has it, what failed.
class FuseFolderMount {
public:
    enum class Program { unionfs, sshfs };

    FuseFolderMount(Program program, const QString& folder, const QString& mountPoint)
        : m_mountPoint(mountPoint)
    {
        if (!QFile::exists(QStringLiteral("/dev/fuse"))) {
            why = QStringLiteral("no FUSE: /dev/fuse is missing");
            return;
        }
        QDir().mkpath(mountPoint);
        if (program == Program::unionfs) {
            const QString unionfs = QStandardPaths::findExecutable(QStringLiteral("unionfs-fuse"));
            if (unionfs.isEmpty()) {
                why = QStringLiteral("unionfs-fuse is not installed (unionfs-fuse)");
                return;
            }
            m_mounted = runTool(unionfs, { QStringLiteral("-o"), QStringLiteral("cow"), folder + QStringLiteral("=RW"), mountPoint }, &failure).has_value();
            return;
        }
        const QString sshfs = QStandardPaths::findExecutable(QStringLiteral("sshfs"));
        const QString server = sftpServer();
        if (sshfs.isEmpty() || server.isEmpty()) {
            why = sshfs.isEmpty() ? QStringLiteral("sshfs is not installed (sshfs)")
                                  : QStringLiteral("OpenSSH's SFTP server is not installed (openssh-sftp-server)");
            return;
        }
        // sshfs gives its ssh command a host and options, which the server takes no notice of.
        const QString command = mountPoint + QStringLiteral(".sftp");
        QFile script(command);
        if (!script.open(QIODevice::WriteOnly) || script.write(QStringLiteral("#!/bin/sh\nexec '%1'\n").arg(server).toLocal8Bit()) < 0) {
            failure = QStringLiteral("cannot write %1: %2").arg(command, script.errorString());
            return;
        }
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_mounted = runTool(sshfs, { QStringLiteral("-o"), QStringLiteral("ssh_command=") + command, QStringLiteral("loopback:") + folder, mountPoint }, &failure)
                        .has_value();
    }
    ~FuseFolderMount()
    {
        if (!m_mounted)
            return;
        const QString unmount = QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty() ? QStringLiteral("fusermount") : QStringLiteral("fusermount3");
        if (!runTool(QStandardPaths::findExecutable(unmount), { QStringLiteral("-u"), m_mountPoint }))
            runTool(QStandardPaths::findExecutable(unmount), { QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint });
    }
    FuseFolderMount(const FuseFolderMount&) = delete;
    FuseFolderMount& operator=(const FuseFolderMount&) = delete;

    bool isMounted() const { return m_mounted; }
    QString why;
    QString failure;

private:
    static QString sftpServer()
    {
        for (const char* path : { "/usr/lib/openssh/sftp-server", "/usr/libexec/openssh/sftp-server", "/usr/libexec/sftp-server" }) {
            if (QFileInfo(QString::fromLatin1(path)).isExecutable())
                return QString::fromLatin1(path);
        }
        return {};
    }

    QString m_mountPoint;
    bool m_mounted = false;
};
