// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ArrivalSpellings.h"

#include "core/CanonicalText.h"
#include "core/String+utilities.h"

#include <algorithm>

namespace {

QString canonical(const QString& text)
{
    return String::isAscii(text) ? text : CanonicalText::nfc(text);
}

qsizetype lastSlash(QStringView path)
{
    return path.lastIndexOf(QLatin1Char('/'));
}

} // namespace

ArrivalSpellings::ArrivalSpellings(QStringList arrivals)
{
    // A folder above first, so a folder inside it arrives respelled as it is.
    std::ranges::stable_sort(arrivals, {}, [](const QString& path) { return path.count(QLatin1Char('/')); });
    for (const QString& arrival : arrivals) {
        const QString path = respelled(arrival).value_or(arrival);
        QStringList& spellings = m_byCanonical[canonical(path)];
        if (!spellings.contains(path))
            spellings.append(path);
        m_lastFolder.clear();
    }
}

std::optional<QString> ArrivalSpellings::respelled(const QString& path)
{
    const qsizetype slash = lastSlash(path);
    if (slash <= 0 || m_byCanonical.isEmpty())
        return std::nullopt;
    const QStringView folder = QStringView(path).first(slash);
    if (m_lastFolder.isNull() || folder != m_lastFolder) {
        m_lastFolder = folder.toString();
        m_lastSpelling = spelledFolder(folder);
    }
    if (m_lastSpelling == folder)
        return std::nullopt;
    return m_lastSpelling + path.sliced(slash);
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
        const auto found = m_byCanonical.constFind(canonical(spelled));
        if (found != m_byCanonical.cend() && found->size() == 1 && found->first() != spelled)
            spelled = found->first();
    }
    return spelled;
}
