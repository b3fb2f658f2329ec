// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/NewFolderSpellings.h"

#include "core/CanonicalText.h"
#include "core/String+path.h"
#include "engine/DiskMove.h"

#include <QFile>

#include <algorithm>
#include <ranges>
#include <vector>

#include <sys/stat.h>

NewFolderSpellings::NewFolderSpellings(CaseFolding& folding, std::function<bool(const QString& folder)> stays, bool anyNotComposed)
    : m_folding(folding)
    , m_stays(std::move(stays))
    , m_anyNotComposed(anyNotComposed)
{
}

void NewFolderSpellings::addArrivals(QList<Arrival> arrivals)
{
    for (const Arrival& arrival : std::as_const(arrivals))
        m_arrivalPlaces.insert(arrival.from);
    // A folder above first: an arrival inside it is keyed under its spelling.
    // A folder's spelling depends only on the arrivals no deeper than itself,
    // all in before it is asked: what was asked stays true.
    std::vector<std::pair<qsizetype, Arrival>> byDepth;
    byDepth.reserve(arrivals.size());
    for (Arrival& arrival : arrivals)
        byDepth.emplace_back(arrival.path.count(QLatin1Char('/')), std::move(arrival));
    std::ranges::stable_sort(byDepth, {}, &std::pair<qsizetype, Arrival>::first);
    for (const Arrival& arrival : byDepth | std::views::values) {
        const qsizetype slash = arrival.path.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            continue;
        const QString parent = spelled(QStringView(arrival.path).first(slash));
        const QString name = arrival.path.sliced(slash + 1);
        const QString spelling = parent + QLatin1Char('/') + name;
        m_arrivingFrom.insert(spelling, arrival.from);
        const CaseFolding::Fold fold = foldInside(parent);
        QStringList& spellings = m_byKey[keyOf(parent, fold) + QLatin1Char('/') + CaseFolding::folded(CanonicalText::nfc(name), fold)].arrivals;
        if (!spellings.contains(spelling))
            spellings.append(spelling);
    }
}

QString NewFolderSpellings::spelled(QStringView folder)
{
    const QString key = folder.toString();
    if (const auto found = m_spelled.constFind(key); found != m_spelled.cend())
        return *found;
    QString spelling = lookedUp(key);
    m_spelled.insert(key, spelling);
    return spelling;
}

QString NewFolderSpellings::lookedUp(const QString& folder)
{
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return folder;
    const QString parent = spelled(QStringView(folder).first(slash));
    const QString name = folder.sliced(slash + 1);
    const QString candidate = parent + QLatin1Char('/') + name;
    const CaseFolding::Fold fold = foldInside(parent);
    // Composed names in a folder that keeps case apart meet only in their own
    // bytes, unless a folder arriving there takes others along.
    if (fold == CaseFolding::Fold::none && !m_anyNotComposed && !m_arrivingFrom.contains(parent))
        return candidate;
    // Where it folds case, a folder on disk that stays is the disk's own
    // spelling: the disk goes into it whatever the path says. Whether it
    // stays is asked as the disk spells the folders above too: one of them
    // may be a listed folder that moves.
    if (fold != CaseFolding::Fold::none) {
        if (const QString listed = listedAs(parent, name, fold); !listed.isNull() && listed != name
            && m_stays(diskSpelling(parent) + QLatin1Char('/') + listed))
            return parent + QLatin1Char('/') + listed;
    }
    const QString key = CaseFolding::folded(CanonicalText::nfc(name), fold);
    Spellings& spellings = m_byKey[keyOf(parent, fold) + QLatin1Char('/') + key];
    if (!spellings.takenAlongRead)
        addTakenAlong(parent, key, spellings, fold);
    // Only an arrival canonically equal: another case of it is refused further on.
    QString arrival;
    if (!spellings.arrivals.isEmpty()) {
        const QString canonical = CanonicalText::nfc(name);
        qsizetype alike = 0;
        bool asSpelled = false;
        for (const QString& spelling : std::as_const(spellings.arrivals)) {
            const QString arriving = String::lastPathComponent(spelling);
            if (CanonicalText::nfc(arriving) == canonical && ++alike == 1)
                arrival = parent + QLatin1Char('/') + arriving;
            asSpelled = asSpelled || arriving == name;
        }
        // Where several arrive, each under its own spelling, a path through one stays in it.
        if (alike > 1)
            arrival = asSpelled ? candidate : QString();
        if (alike == 0) {
            QStringList& from = m_arrivalsSpelledOtherwise[candidate];
            for (const QString& spelling : std::as_const(spellings.arrivals))
                from << m_arrivingFrom.value(spelling);
        }
    }
    if (!arrival.isNull())
        return arrival;
    if (spellings.first.isNull())
        spellings.first = name;
    // The disk is asked only where another spelling came first; where it
    // folds case, as it spells the folder (one of the run may be found).
    if (spellings.first == name || m_stays(fold == CaseFolding::Fold::none ? candidate : diskSpelling(candidate)))
        return candidate;
    return parent + QLatin1Char('/') + spellings.first;
}

QString NewFolderSpellings::keyOf(const QString& folder, CaseFolding::Fold fold)
{
    // Only where the disk takes two spellings for one folder; a link
    // elsewhere is taken as its text, as a lookup there costs every folder.
    // As the disk spells it: a folder respelled in place and its old
    // spelling are one folder for what is made inside.
    if (fold == CaseFolding::Fold::none)
        return folder;
    if (const auto found = m_keys.constFind(folder); found != m_keys.cend())
        return *found;
    QString key = diskSpelling(m_reach.realFolder(folder));
    m_keys.insert(folder, key);
    return key;
}

QString NewFolderSpellings::diskSpelling(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return path;
    if (const auto found = m_diskSpellings.constFind(path); found != m_diskSpellings.cend())
        return *found;
    const QString parent = diskSpelling(path.first(slash));
    const QString name = path.sliced(slash + 1);
    const CaseFolding::Fold fold = foldInside(parent);
    const QString listed = fold == CaseFolding::Fold::none ? QString() : listedAs(parent, name, fold);
    QString spelling = parent + QLatin1Char('/') + (listed.isNull() ? name : listed);
    m_diskSpellings.insert(path, spelling);
    return spelling;
}

QString NewFolderSpellings::listedAs(const QString& parent, const QString& name, CaseFolding::Fold fold)
{
    auto listed = m_listedByKey.constFind(parent);
    if (listed == m_listedByKey.cend()) {
        QMultiHash<QString, QString> byKey;
        for (const QString& entry : CaseFolding::namesIn(parent).value_or(QStringList {}))
            byKey.insert(CaseFolding::folded(entry, fold), entry);
        listed = m_listedByKey.insert(parent, byKey);
    }
    const QString key = CaseFolding::folded(name, fold);
    // Two names alike are no one name the disk finds.
    if (listed->count(key) != 1)
        return {};
    return listed->value(key);
}

void NewFolderSpellings::addTakenAlong(const QString& parent, const QString& key, Spellings& spellings, CaseFolding::Fold fold)
{
    spellings.takenAlongRead = true;
    const auto from = m_arrivingFrom.constFind(parent);
    if (from == m_arrivingFrom.cend())
        return;
    // The folder is read once, whichever name is asked first.
    auto names = m_takenAlongNames.constFind(parent);
    if (names == m_takenAlongNames.cend()) {
        QMultiHash<QString, QString> byKey;
        for (const QString& name : CaseFolding::namesIn(*from).value_or(QStringList {}))
            byKey.insert(CaseFolding::folded(CanonicalText::nfc(name), fold), name);
        names = m_takenAlongNames.insert(parent, byKey);
    }
    for (auto it = names->constFind(key); it != names->cend() && it.key() == key; ++it) {
        const QString place = *from + QLatin1Char('/') + *it;
        // A folder that moves on its own, or one known above, is an arrival already.
        if (m_arrivalPlaces.contains(place))
            continue;
        // A symbolic link or a file is not a folder a new path goes into.
        struct stat status {};
        if (::lstat(QFile::encodeName(place).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        const QString spelling = parent + QLatin1Char('/') + *it;
        m_arrivingFrom.insert(spelling, place);
        if (!spellings.arrivals.contains(spelling))
            spellings.arrivals.append(spelling);
    }
}

CaseFolding::Fold NewFolderSpellings::foldInside(const QString& folder)
{
    if (const auto found = m_foldsInside.constFind(folder); found != m_foldsInside.cend())
        return *found;
    const QString parent = String::stringByDeletingLastPathComponent(folder);
    const CaseFolding::Fold fold = DiskMove::exists(folder) || parent.isEmpty() || parent == folder ? m_folding.foldOf(folder) : foldInside(parent);
    m_foldsInside.insert(folder, fold);
    m_anyFoldsCase = m_anyFoldsCase || fold != CaseFolding::Fold::none;
    return fold;
}
