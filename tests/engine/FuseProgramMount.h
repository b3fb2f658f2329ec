// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LoopImage.h"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

// Folders shown at `mountPoint` by a FUSE program, given `arguments` before
// the mount point; unmounted again whatever the test did. `why` says what
// the machine lacks for it; `failure`, where it has it, what failed.
class FuseProgramMount {
public:
    FuseProgramMount(const QString& program, const QStringList& arguments, const QString& mountPoint, const QString& package)
        : m_mountPoint(mountPoint)
    {
        const QString found = QStandardPaths::findExecutable(program);
        if (found.isEmpty() || !QFile::exists(QStringLiteral("/dev/fuse"))) {
            why = found.isEmpty() ? QStringLiteral("%1 is not installed (%2)").arg(program, package) : QStringLiteral("no FUSE: /dev/fuse is missing");
            return;
        }
        QDir().mkpath(mountPoint);
        m_mounted = runTool(found, arguments + QStringList { mountPoint }, &failure).has_value();
    }

    // `folder` through sshfs, served by this machine's sftp-server, which
    // sshfs runs in place of ssh: no network and no daemon. `script`, which
    // names a file of the test's, runs it; it stays open while sshfs starts,
    // since sshfs's command is named by a path without spaces: the script's
    // in /proc.
    static QStringList sshfsArguments(const QString& folder, QFile& script, QString* why)
    {
        QString server;
        for (const char* candidate : { "/usr/lib/openssh/sftp-server", "/usr/libexec/openssh/sftp-server", "/usr/libexec/sftp-server" }) {
            if (QFileInfo(QString::fromLatin1(candidate)).isExecutable())
                server = QString::fromLatin1(candidate);
        }
        if (server.isEmpty()) {
            *why = QStringLiteral("no sftp-server (openssh-sftp-server)");
            return {};
        }
        // Open for reading only: a file open for writing cannot be run.
        const bool written = script.open(QIODevice::WriteOnly) && script.write("#!/bin/sh\nexec " + QFile::encodeName(server) + "\n") > 0;
        script.close();
        if (!written || !script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner) || !script.open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("cannot write the script that runs sftp-server");
            return {};
        }
        return { QStringLiteral("-o"), QStringLiteral("ssh_command=/proc/%1/fd/%2").arg(::getpid()).arg(script.handle()),
            QStringLiteral("localhost:") + folder };
    }

    // The options of fuse-overlayfs over layers made in `folder`: an empty
    // lower layer, and the upper one, where every item made through it goes.
    static QStringList overlayfsArguments(const QString& folder)
    {
        for (const char* layer : { "lower", "upper", "work" })
            QDir().mkpath(folder + QLatin1Char('/') + QLatin1String(layer));
        return { QStringLiteral("-o"), QStringLiteral("lowerdir=%1/lower,upperdir=%1/upper,workdir=%1/work").arg(folder) };
    }

    ~FuseProgramMount()
    {
        if (!m_mounted)
            return;
        const QString unmount = QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty() ? QStringLiteral("fusermount") : QStringLiteral("fusermount3");
        if (!runTool(QStandardPaths::findExecutable(unmount), { QStringLiteral("-u"), m_mountPoint }))
            runTool(QStandardPaths::findExecutable(unmount), { QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint });
    }
    FuseProgramMount(const FuseProgramMount&) = delete;
    FuseProgramMount& operator=(const FuseProgramMount&) = delete;

    bool isMounted() const { return m_mounted; }
    QString why;
    QString failure;

private:
    QString m_mountPoint;
    bool m_mounted = false;
};
