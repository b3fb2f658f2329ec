// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/CaseFolding.h"

#include "core/CanonicalText.h"
#include "core/String+path.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CaseFolding::Lookups& installed()
{
    static CaseFolding::Lookups current = CaseFolding::systemLookups();
    return current;
}

// The name with the case of its letters changed, or none when it has no
// letter whose case can change.
std::optional<QString> otherSpelling(const QString& name)
{
    const QString upper = name.toUpper();
    if (upper != name)
        return upper;
    const QString lower = name.toLower();
    if (lower != name)
        return lower;
    return std::nullopt;
}

} // namespace

CaseFolding::Lookups CaseFolding::systemLookups()
{
    Lookups system;
    system.finds = [](const QString& folder, const QString& name) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat status {};
        const bool found = ::fstatat(fd, QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
        ::close(fd);
        return found;
    };
    system.names = [](const QString& folder) -> std::optional<QStringList> {
        DIR* directory = ::opendir(QFile::encodeName(folder).constData());
        if (!directory)
            return std::nullopt;
        QStringList names;
        errno = 0;
        while (const dirent* entry = ::readdir(directory)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names << QFile::decodeName(name);
        }
        const bool complete = errno == 0;
        ::closedir(directory);
        return complete ? std::optional(names) : std::nullopt;
    };
    return system;
}

CaseFolding::ScopedLookups::ScopedLookups(Lookups replacement)
    : m_previous(installed())
{
    if (replacement.finds)
        installed().finds = std::move(replacement.finds);
    if (replacement.names)
        installed().names = std::move(replacement.names);
}

CaseFolding::ScopedLookups::~ScopedLookups()
{
    installed() = m_previous;
}

QString CaseFolding::folded(const QString& name)
{
    return CanonicalText::nfc(CanonicalText::nfc(name).toCaseFolded());
}

std::optional<bool> CaseFolding::answerOf(const QString& folder)
{
    const Lookups& lookups = installed();
    const std::optional<QStringList> names = lookups.names(folder);
    if (!names)
        return std::nullopt;
    const QSet<QString> listed(names->cbegin(), names->cend());
    // A name it lists, looked up under a spelling it does not list.
    for (const QString& name : *names) {
        const std::optional<QString> other = otherSpelling(name);
        if (other && !listed.contains(*other))
            return lookups.finds(folder, *other);
    }
    // No name to try: the folder's own name, in the folder above it.
    const QString parent = String::stringByDeletingLastPathComponent(folder);
    const std::optional<QString> other = otherSpelling(String::lastPathComponent(folder));
    if (!other || parent == folder || parent.isEmpty())
        return false;
    const std::optional<QStringList> siblings = lookups.names(parent);
    if (!siblings || siblings->contains(*other))
        return false;
    return lookups.finds(parent, *other);
}

bool CaseFolding::foldsCase(const QString& folder)
{
    QMutexLocker lock(&m_mutex);
    const auto known = m_folds.constFind(folder);
    if (known != m_folds.cend())
        return *known;
    // A folder still to be made lies on the file system of the nearest one above it.
    bool folds = false;
    for (QString at = folder; !at.isEmpty();) {
        if (const std::optional<bool> answer = answerOf(at)) {
            folds = *answer;
            break;
        }
        const QString parent = String::stringByDeletingLastPathComponent(at);
        if (parent == at)
            break;
        at = parent;
    }
    m_folds.insert(folder, folds);
    return folds;
}

bool CaseFolding::areOtherSpellings(const QString& a, const QString& b)
{
    if (a == b || a.size() == 0 || b.size() == 0)
        return false;
    // Mostly plain ASCII that differs in more than case: told without folding.
    const auto isAscii = [](const QString& text) { return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }); };
    if (isAscii(a) && isAscii(b))
        return a.compare(b, Qt::CaseInsensitive) == 0 && a.count(QLatin1Char('/')) >= 1;
    // Component by component: a folder above may be spelled otherwise too.
    const QList<QStringView> partsA = QStringView(a).split(QLatin1Char('/'));
    const QList<QStringView> partsB = QStringView(b).split(QLatin1Char('/'));
    if (partsA.size() < 2 || partsA.size() != partsB.size())
        return false;
    for (qsizetype k = 0; k < partsA.size(); ++k) {
        if (partsA[k] != partsB[k] && folded(partsA[k].toString()) != folded(partsB[k].toString()))
            return false;
    }
    return true;
}

bool CaseFolding::areOneEntry(const QString& a, const QString& b)
{
    if (a == b)
        return a.lastIndexOf(QLatin1Char('/')) >= 0;
    if (!areOtherSpellings(a, b))
        return false;
    // Each component spelled otherwise is found so only in a folder that folds case.
    const QList<QStringView> partsA = QStringView(a).split(QLatin1Char('/'));
    const QList<QStringView> partsB = QStringView(b).split(QLatin1Char('/'));
    qsizetype start = 0;
    for (qsizetype k = 0; k < partsA.size(); ++k) {
        if (partsA[k] != partsB[k] && !foldsCase(start <= 1 ? QStringLiteral("/") : a.left(start - 1)))
            return false;
        start += partsA[k].size() + 1;
    }
    return true;
}
