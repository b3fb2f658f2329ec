// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>

#include "TestEnvironment.h"

#include <cerrno>
#include <cstring>

#include <linux/capability.h>
#include <sys/mount.h>
#include <unistd.h>

// A folder bound onto itself and made read-only while this lives (root only).
// `why` says that the process lacks the right to mount; `failure`, that it has
// the right and the bind still failed.
class ReadOnlyBind {
public:
    explicit ReadOnlyBind(const QString& folder)
        : m_folder(QFile::encodeName(folder))
    {
        if (!TestEnvironment::hasCapability(CAP_SYS_ADMIN)) {
            why = QStringLiteral("no right to mount: neither root nor CAP_SYS_ADMIN");
            return;
        }
        if (::mount(m_folder.constData(), m_folder.constData(), nullptr, MS_BIND, nullptr) != 0) {
            failure = QStringLiteral("bind mount refused: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_bound = true;
    }
    ~ReadOnlyBind()
    {
        if (m_bound && ::umount2(m_folder.constData(), 0) != 0)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    ReadOnlyBind(const ReadOnlyBind&) = delete;
    ReadOnlyBind& operator=(const ReadOnlyBind&) = delete;

    bool isBound() const { return m_bound; }
    bool makeReadOnly()
    {
        return ::mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    QString why;
    QString failure;

private:
    QByteArray m_folder;
    bool m_bound = false;
};
