// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TakenPaths.h"

#include <QVarLengthArray>

namespace {

// The key of a folder as a folding folder compares it: every component folded.
size_t foldedFolderHash(QStringView folder)
{
    QVarLengthArray<char16_t, 256> lowered;
    for (const QChar c : folder) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80)
            return qHash(QStringView(CaseFolding::folded(folder.toString())));
        lowered.append(unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit);
    }
    return qHash(QStringView(lowered.constData(), lowered.size()));
}

} // namespace

size_t foldedPathHash(QStringView path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QStringView folder = path.first(slash + 1);
    const QStringView name = path.sliced(slash + 1);
    // The folders above are folded too, where a folder the run makes may be
    // spelled otherwise by another file: once per folder, as the paths of one
    // folder come one after another.
    thread_local QString lastFolder;
    thread_local size_t lastFolderKey = 0;
    if (lastFolder.isNull() || folder != lastFolder) {
        lastFolder = folder.toString();
        lastFolderKey = foldedFolderHash(folder);
    }
    // An ASCII name folds to its lower case, hashed here without making the folded text.
    QVarLengthArray<char16_t, 256> lowered;
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80)
            return qHashMulti(0, lastFolderKey, QStringView(CaseFolding::folded(name.toString())));
        lowered.append(unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit);
    }
    return qHashMulti(0, lastFolderKey, QStringView(lowered.constData(), lowered.size()));
}

const QString& TakenPaths::keptUnderRealFolder(const QString& path, size_t& key, QString& storage) const
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const auto real = m_realFolders.constFind(path.left(slash));
    if (real == m_realFolders.cend())
        return path;
    storage = *real + path.sliced(slash);
    key = foldedPathHash(storage);
    return storage;
}

QStringList TakenPaths::entriesOf(const QString& path, size_t key) const
{
    QStringList entries;
    QString storage;
    const QString& at = kept(path, key, storage);
    forEachWithKey(key, [&](const QString& other) {
        if (other == at || m_folding.areOneEntry(other, at))
            entries << other;
        return false;
    });
    return entries;
}

void TakenPaths::remove(const QString& original, size_t key)
{
    QString storage;
    const QString& path = kept(original, key, storage);
    const auto single = m_first.find(key);
    if (single == m_first.end())
        return;
    if (*single == path) {
        // A further path of the key moves into the table.
        const auto next = m_more.find(key);
        if (next == m_more.end()) {
            m_first.erase(single);
        } else {
            *single = *next;
            m_more.erase(next);
        }
        return;
    }
    for (auto it = m_more.find(key); it != m_more.end() && it.key() == key; ++it) {
        if (*it == path) {
            m_more.erase(it);
            return;
        }
    }
}
