// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/File.h"
#include "core/String+path.h"
#include "core/String+utilities.h"

#include <QList>
#include <QStringList>

// A file record made from a path alone, without touching the disk.
inline File makeFile(const QString& fullPath, bool directory = false)
{
    ExtendedFileInfo info;
    info.fullPath = fullPath;
    info.isDirectory = directory;
    // A file's folder is its path without the last component; a folder's own path is its full
    // path, so "/a" keeps "/a".
    info.path = directory ? fullPath : String::stringByDeletingLastPathComponent(fullPath);
    // A file right under the root gets an empty folder rather than "/", so "/x.txt" gives "".
    if (info.path == "/")
        info.path.clear();
    // Folders get no name but keep their extension; "/b/file10.txt" gives name "file10" and
    // extension "txt".
    info.name = directory ? QString() : String::stringByDeletingPathExtension(String::lastPathComponent(fullPath));
    info.ext = String::pathExtension(fullPath);
    // One id serves source, transform and validation, which lets the sort tests check that every
    // record moved as a whole.
    const QUuid id = QUuid::createUuid();
    return File(std::nullopt, std::nullopt, FileSource(id, info), FileTransform::initial(id, info, std::nullopt),
        FileValidation { id, {}, {} }, std::nullopt);
}

inline QList<File> makeFiles(const QStringList& fullPaths)
{
    QList<File> files;
    for (const QString& path : fullPaths)
        files << makeFile(path);
    return files;
}

inline QStringList fullPaths(const QList<File>& files)
{
    QStringList paths;
    // Source paths, not transformed ones, so the lists the tests compare never show transformed
    // names.
    for (const File& file : files)
        paths << file.source.fileInfo->fullPath;
    return paths;
}
