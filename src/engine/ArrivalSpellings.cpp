// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ArrivalSpellings.h"

#include "core/CanonicalText.h"

#include <algorithm>
#include <ranges>
#include <vector>

namespace {

qsizetype lastSlash(QStringView path)
{
    return path.lastIndexOf(QLatin1Char('/'));
}

} // namespace

ArrivalSpellings::ArrivalSpellings(QStringList arrivals)
{
    // A folder above first, so a folder inside it arrives respelled as it is.
    // A folder's spelling depends only on the arrivals above its depth, all
    // in before it is asked: what was asked stays true.
    std::vector<std::pair<qsizetype, QString>> byDepth;
    byDepth.reserve(arrivals.size());
    for (QString& arrival : arrivals)
        byDepth.emplace_back(arrival.count(QLatin1Char('/')), std::move(arrival));
    std::ranges::stable_sort(byDepth, {}, &std::pair<qsizetype, QString>::first);
    for (const QString& arrival : byDepth | std::views::values) {
        const QString path = respelled(arrival).value_or(arrival);
        QStringList& spellings = m_byCanonical[CanonicalText::nfc(path)];
        if (!spellings.contains(path))
            spellings.append(path);
        m_arrivals.insert(path);
        m_anyNotComposed = m_anyNotComposed || !CanonicalText::isNfc(path);
    }
}

std::optional<QString> ArrivalSpellings::respelled(const QString& path)
{
    const qsizetype slash = lastSlash(path);
    if (slash <= 0 || m_byCanonical.isEmpty())
        return std::nullopt;
    // A composed path meets composed arrivals only in their own bytes.
    if (!m_anyNotComposed && CanonicalText::isNfc(path))
        return std::nullopt;
    const QString folder = path.first(slash);
    // Into a folder exactly where it arrives, the common case.
    if (m_arrivals.contains(folder))
        return std::nullopt;
    auto asked = m_asked.constFind(folder);
    if (asked == m_asked.cend())
        asked = m_asked.insert(folder, spelledFolder(folder));
    if (*asked == folder)
        return std::nullopt;
    return *asked + path.sliced(slash);
}

QString ArrivalSpellings::spelledFolder(QStringView folder) const
{
    QString spelled;
    for (qsizetype start = 0; start < folder.size();) {
        qsizetype end = folder.indexOf(QLatin1Char('/'), start + 1);
        if (end < 0)
            end = folder.size();
        spelled += folder.sliced(start, end - start);
        start = end;
        const auto found = m_byCanonical.constFind(CanonicalText::nfc(spelled));
        if (found != m_byCanonical.cend() && found->size() == 1 && found->first() != spelled)
            spelled = found->first();
    }
    return spelled;
}
