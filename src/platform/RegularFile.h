// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Reads a file named by the user, found in the settings folder or listed, and
// only a regular file, up to a bound: a named pipe would hold the reader for
// good, and a device may never end.
namespace RegularFile {

enum class Failure { none, cannotOpen, notRegular, tooLarge, cannotRead };

struct Contents {
    QByteArray data;
    Failure failure = Failure::none;
    // The system's error number and its text, for cannotOpen and cannotRead.
    int error = 0;
    QString reason;
    // The identity of the file that was opened.
    quint64 device = 0;
    quint64 inode = 0;
};

// Opened without waiting; type and size are taken from the open file itself,
// so a file replaced in between cannot slip past.
Contents read(const QString& path, qint64 maxSize);
// The first `length` bytes (all of a shorter file), opened as read() opens.
Contents readStart(const QString& path, qint64 length);

} // namespace RegularFile
