// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/File.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

#include <malloc.h>

// Lists of files as a real listing of photos gives them, and the heap they take.

inline constexpr int FILE_COUNT = 100000;

inline QList<File> freshFiles(int count = FILE_COUNT, int offset = 0)
{
    static const QString kind = QStringLiteral("JPEG image");
    static const QString contentType = QStringLiteral("image/jpeg");
    QList<File> files;
    files.reserve(count);
    for (int n = 0; n < count; ++n) {
        const int i = n + offset;
        ExtendedFileInfo info;
        info.fullPath = QStringLiteral("/photos/folder %1/IMG_%2.jpg").arg(i % 97).arg(i);
        info.path = QStringLiteral("/photos/folder %1").arg(i % 97);
        info.name = QStringLiteral("IMG_%1").arg(i);
        info.ext = QStringLiteral("jpg");
        // The facts a real listing reads, so that a record weighs what it does.
        info.kind = kind;
        info.contentType = contentType;
        info.localizedTypeDescription = kind;
        info.creationDate = QDateTime::fromSecsSinceEpoch(1700000000 + i);
        info.modificationDate = QDateTime::fromSecsSinceEpoch(1700000000 + i);
        info.contentAccessDate = QDateTime::fromSecsSinceEpoch(1700000000 + i);
        info.fileSize = 1000 + i;
        info.inode = static_cast<quint64>(i);
        info.device = 1;
        const QUuid id = QUuid::createUuid();
        files.append(File(std::nullopt, std::nullopt, FileSource(id, info), FileTransform::initial(id, info, std::nullopt),
            FileValidation { id, {}, {} }, std::nullopt));
    }
    return files;
}

// The bytes the heap holds in use, in every arena: unlike the resident size,
// untouched by memory that a worker's arena keeps free.
inline qint64 heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<qint64>(info.uordblks + info.hblkhd);
}
