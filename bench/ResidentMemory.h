// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The process's resident memory as the kernel counts it, for the benchmarks
// that report a peak.

#include <QByteArray>
#include <QFile>

#include <cstring>

// A "Vm…:" line of /proc/self/status in KiB, such as "VmRSS:" or "VmHWM:" (the peak).
inline long statusKilobytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(std::strlen(key)).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Starts the peak resident size afresh from what is resident now.
inline void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
