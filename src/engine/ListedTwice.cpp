// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ListedTwice.h"

#include <QFile>
#include <QHash>

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace ListedTwice {

namespace {

// The folder a listed item is in, as a view of its record ("/" for an item in "/").
QStringView folderOf(const ExtendedFileInfo& info)
{
    if (!info.isDirectory)
        return info.path;
    // A folder's own folder is cut from its full path at the last slash, keeping at least one
    // character: "/a/b" gives "/a", "/x" gives "/".
    const QStringView path = info.fullPath;
    return path.first(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 1));
}

QStringView nameOf(const ExtendedFileInfo& info)
{
    const QStringView path = info.fullPath;
    // Without a slash lastIndexOf gives -1, so the name starts at 0 and is the whole path; "/a/b"
    // gives "b".
    return path.sliced(path.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<std::pair<quint64, quint64>> folderIdentity(QStringView folder)
{
    struct stat status {};
    // stat follows links, so a link to a folder and the folder itself give one device and inode
    // pair; a folder that cannot be read this way is known only by its spelling.
    if (::stat(QFile::encodeName(folder.toString()).constData(), &status) != 0)
        return std::nullopt;
    return std::pair<quint64, quint64> { status.st_dev, status.st_ino };
}

} // namespace

QList<RenameOrder::Refusal> laterRows(const QList<File>& files, const std::vector<char>& moves)
{
    const qsizetype count = files.size();
    // Each row's folder by the first spelling of that folder met; the files
    // of one folder come one after another.
    QHash<QStringView, qsizetype> spellings;
    QHash<std::pair<quint64, quint64>, qsizetype> byIdentity;
    // Each row's folder by the first row that met that folder, under any spelling.
    std::vector<qsizetype> folderOfRow(count);
    std::vector<char> spelledTwice; // by first spelling: the folder is met under another spelling too
    QStringView last;
    qsizetype lastFolder = -1;
    bool anySpelledTwice = false;
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView folder = folderOf(*files[i].source.fileInfo);
        // The folder is looked up only when its text changes from the row before.
        if (lastFolder < 0 || folder != last) {
            last = folder;
            auto known = spellings.constFind(folder);
            if (known == spellings.cend()) {
                qsizetype first = i;
                if (const auto identity = folderIdentity(folder)) {
                    const auto met = byIdentity.constFind(*identity);
                    if (met == byIdentity.cend()) {
                        byIdentity.insert(*identity, i);
                    } else {
                        // A folder met before under another spelling joins that spelling's group:
                        // rows 0 to 2 in "/real" and row 3 in "/link" to it all get 0.
                        first = *met;
                        spelledTwice.resize(count);
                        spelledTwice[first] = true;
                        anySpelledTwice = true;
                    }
                }
                known = spellings.insert(folder, first);
            }
            lastFolder = *known;
        }
        folderOfRow[i] = lastFolder;
    }
    // With no folder met twice, spelledTwice stays empty, and the loop below would index into it.
    if (!anySpelledTwice)
        return {};

    QList<RenameOrder::Refusal> found;
    QHash<std::pair<qsizetype, QStringView>, qsizetype> items;
    for (qsizetype i = 0; i < count; ++i) {
        if (!spelledTwice[folderOfRow[i]])
            continue;
        const ExtendedFileInfo& info = *files[i].source.fileInfo;
        // The first row naming an item is kept as where it is listed before, whether or not that
        // row moves.
        const std::pair key { folderOfRow[i], nameOf(info) };
        const auto at = items.constFind(key);
        if (at == items.cend()) {
            items.insert(key, i);
            continue;
        }
        // A later row that does not move takes nothing away, so it is not refused.
        if (!moves[i])
            continue;
        found << RenameOrder::Refusal { i,
            QStringLiteral("Not renamed: this item is listed before as \"%1\", by another path to its folder (through a link or another "
                           "mount), and only that row may move it.")
                .arg(files[*at].source.fileInfo->fullPath) };
    }
    return found;
}

} // namespace ListedTwice
