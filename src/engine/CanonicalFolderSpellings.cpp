// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/CanonicalFolderSpellings.h"

#include "core/String+utilities.h"

CanonicalFolderSpellings::CanonicalFolderSpellings(std::function<bool(const QString& folder)> stays)
    : m_stays(std::move(stays))
{
}

bool CanonicalFolderSpellings::mayBeSpelledOtherwise(const QString& path)
{
    // ASCII text is already in composed form, so only non-ASCII paths that change under NFC are
    // flagged.
    return !String::isAscii(path) && path.normalized(QString::NormalizationForm_C) != path;
}

QString CanonicalFolderSpellings::spelling(const QString& folder)
{
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    // No slash, or only the root one ("/a"): there is no folder above to respell, so the path
    // comes back unchanged and is not remembered.
    if (slash <= 0)
        return folder;
    if (const auto known = m_known.constFind(folder); known != m_known.cend())
        return *known;
    // Parents are settled first, so "/a/b" goes into whatever spelling "/a" got.
    const QString parent = spelling(folder.left(slash));
    QString spelled = parent + folder.mid(slash);
    const QString canonical = spelled.normalized(QString::NormalizationForm_C);
    // A folder that stays claims its canonical form, replacing an earlier choice.
    if (m_stays(spelled)) {
        m_byCanonical.insert(canonical, spelled);
    } else {
        // Otherwise the first spelling met wins, and later equal spellings map to it.
        auto chosen = m_byCanonical.constFind(canonical);
        if (chosen == m_byCanonical.cend())
            chosen = m_byCanonical.insert(canonical, spelled);
        spelled = *chosen;
    }
    m_known.insert(folder, spelled);
    return spelled;
}

QString CanonicalFolderSpellings::keep(const QString& folder)
{
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return folder;
    const QString spelled = spelling(folder.left(slash)) + folder.mid(slash);
    const QString canonical = spelled.normalized(QString::NormalizationForm_C);
    if (!m_byCanonical.contains(canonical))
        m_byCanonical.insert(canonical, spelled);
    // Keyed by the spelled path, so spelling() of exactly this path returns it unchanged.
    m_known.insert(spelled, spelled);
    return spelled;
}
