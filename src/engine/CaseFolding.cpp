// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/CaseFolding.h"

#include "core/CanonicalText.h"
#include "core/IcuString.h"
#include "core/String+path.h"
#include "core/String+utilities.h"
#include "engine/FileSystemKind.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unicode/uchar.h>
#include <unistd.h>

namespace {

CaseFolding::Lookups& installed()
{
    static CaseFolding::Lookups current = CaseFolding::systemLookups();
    return current;
}

// The name with the case of its ASCII letters changed, or none when it has
// none: every folder that folds case finds the name so, and no other does.
// Other letters are no test: exFAT keeps "ß" and "SS", "ı" and "I" apart.
std::optional<QString> otherAsciiSpelling(const QString& name)
{
    const auto isLower = [](QChar c) { return c >= u'a' && c <= u'z'; };
    const auto isUpper = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    const bool toUpper = std::any_of(name.cbegin(), name.cend(), isLower);
    if (!toUpper && std::none_of(name.cbegin(), name.cend(), isUpper))
        return std::nullopt;
    QString other = name;
    for (QChar& c : other) {
        if (toUpper && isLower(c))
            c = QChar(c.unicode() - (u'a' - u'A'));
        else if (!toUpper && isUpper(c))
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return other;
}

// Whether the unit is a letter of Latin-1, Latin Extended-A, basic Greek or
// basic Cyrillic, the letters every folding disk pairs with their other case.
bool isOfPairedBlocks(char16_t unit)
{
    return (unit >= 0x00C0 && unit <= 0x017F) || (unit >= 0x0386 && unit <= 0x03CE) || (unit >= 0x0400 && unit <= 0x045F);
}

// The unit as the letter table of an exFAT card uppercases it: a letter
// becomes its simple uppercase where the two are a pair (the uppercase
// lowercases back to it; final sigma too) and both had case by Unicode 5.0.
// So "ı", "ſ", "µ" and "ǅ" keep entries of their own, and so do letters given
// case later. Units of characters beyond 16 bits stay as they are.
char16_t upcased(char16_t unit)
{
    if (unit < 0x80)
        return unit >= u'a' && unit <= u'z' ? char16_t(unit - (u'a' - u'A')) : unit;
    if (QChar::isSurrogate(unit))
        return unit;
    const UChar32 upper = u_toupper(unit);
    if (upper == UChar32(unit) || (u_tolower(upper) != UChar32(unit) && unit != 0x03C2))
        return unit;
    const auto byUnicode5 = [](UChar32 c) {
        UVersionInfo age;
        u_charAge(c, age);
        return age[0] < 5 || (age[0] == 5 && age[1] == 0);
    };
    return byUnicode5(unit) && byUnicode5(upper) ? char16_t(upper) : unit;
}

// The name with the case of its letters of the paired blocks changed, each
// to the other letter of its pair there, or none when it has none.
std::optional<QString> otherPairedSpelling(const QString& name)
{
    // The other letter of the unit's pair, or the unit itself.
    const auto partner = [](char16_t unit) -> char16_t {
        if (!isOfPairedBlocks(unit))
            return unit;
        const char16_t upper = upcased(unit);
        if (upper != unit)
            return isOfPairedBlocks(upper) && u_tolower(upper) == UChar32(unit) ? upper : unit;
        const UChar32 lower = u_tolower(unit);
        return lower <= 0xFFFF && isOfPairedBlocks(char16_t(lower)) && upcased(char16_t(lower)) == unit ? char16_t(lower) : unit;
    };
    const auto isLower = [&](QChar c) { return partner(c.unicode()) != c.unicode() && upcased(c.unicode()) != c.unicode(); };
    const bool toUpper = std::any_of(name.cbegin(), name.cend(), isLower);
    QString other = name;
    bool changed = false;
    for (QChar& c : other) {
        const char16_t to = partner(c.unicode());
        if (to != c.unicode() && isLower(c) == toUpper) {
            c = QChar(to);
            changed = true;
        }
    }
    return changed ? std::optional(other) : std::nullopt;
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
            // A name that does not decode cannot be looked up under another spelling.
            if (name != "." && name != ".." && QFile::encodeName(QFile::decodeName(name)) == name)
                names << QFile::decodeName(name);
        }
        const bool complete = errno == 0;
        ::closedir(directory);
        return complete ? std::optional(names) : std::nullopt;
    };
    system.casefolded = [](const QString& folder) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        const bool casefolded = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0;
        ::close(fd);
        return casefolded;
    };
    system.mountOf = [](const QString& folder) -> std::optional<Mount> {
        struct statx status {};
        if (::statx(AT_FDCWD, QFile::encodeName(folder).constData(), 0, STATX_MNT_ID, &status) != 0)
            return std::nullopt;
        return Mount { quint64(makedev(status.stx_dev_major, status.stx_dev_minor)), (status.stx_mask & STATX_MNT_ID) ? status.stx_mnt_id : 0 };
    };
    system.fileSystemOf = &FileSystemKind::of;
    return system;
}

std::optional<QStringList> CaseFolding::namesIn(const QString& folder)
{
    return installed().names(folder);
}

CaseFolding::ScopedLookups::ScopedLookups(Lookups replacement)
    : m_previous(installed())
{
    if (replacement.finds)
        installed().finds = std::move(replacement.finds);
    if (replacement.names)
        installed().names = std::move(replacement.names);
    if (replacement.casefolded)
        installed().casefolded = std::move(replacement.casefolded);
    if (replacement.mountOf)
        installed().mountOf = std::move(replacement.mountOf);
    if (replacement.fileSystemOf)
        installed().fileSystemOf = std::move(replacement.fileSystemOf);
}

CaseFolding::ScopedLookups::~ScopedLookups()
{
    installed() = m_previous;
}

QString CaseFolding::folded(const QString& name, Fold fold)
{
    switch (fold) {
    case Fold::none:
        return name;
    case Fold::letterCase: {
        QString upper = name;
        for (QChar& c : upper)
            c = QChar(upcased(c.unicode()));
        return upper;
    }
    case Fold::unicode:
        // Plain ASCII folds to its small letters under Unicode too.
        if (String::isAscii(name))
            return name.toLower();
        break;
    }
    icu::UnicodeString text = IcuString::toIcu(CanonicalText::nfc(name));
    text.foldCase(U_FOLD_CASE_DEFAULT);
    return CanonicalText::nfc(IcuString::fromIcu(text));
}

CaseFolding::Fold CaseFolding::answerOf(const QString& folder)
{
    const Lookups& lookups = installed();
    const QString parent = String::stringByDeletingLastPathComponent(folder);
    const bool hasParent = !parent.isEmpty() && parent != folder;
    const std::optional<Mount> mount = lookups.mountOf(folder);
    // A folder still to be made lies on the file system of the nearest one above it.
    if (!mount)
        return hasParent ? knownFoldOf(parent) : Fold::none;
    if (lookups.casefolded(folder))
        return Fold::unicode;
    if (const std::optional<QStringList> names = lookups.names(folder)) {
        const QSet<QString> listed(names->cbegin(), names->cend());
        // A name it lists, looked up under a spelling it does not list; two
        // names it lists that differ in ASCII case only, which no folding
        // disk holds, tell without asking.
        for (const QString& name : *names) {
            const std::optional<QString> other = otherAsciiSpelling(name);
            if (other)
                return listed.contains(*other) || !lookups.finds(folder, *other) ? Fold::none : Fold::letterCase;
        }
        // Some disks fold ASCII letters only: only a find tells.
        for (const QString& name : *names) {
            const std::optional<QString> other = otherPairedSpelling(name);
            if (other && !listed.contains(*other)) {
                if (lookups.finds(folder, *other))
                    return Fold::letterCase;
                break;
            }
        }
    }
    // No name tells: the folder above, which lists this one, where it is on
    // the same mount; at the top of the mount, the kind of its file system.
    // A FUSE disk whose kind cannot be told (fusefat, a phone's) is taken to
    // fold: two spellings taken for one are at worst refused or counted,
    // taken apart they misplace.
    if (hasParent && lookups.mountOf(parent) == mount)
        return knownFoldOf(parent);
    const QString kind = lookups.fileSystemOf(folder);
    return kind == QLatin1String("exfat") || kind == QLatin1String("vfat") || kind == FileSystemKind::unknownFuse ? Fold::letterCase : Fold::none;
}

CaseFolding::Fold CaseFolding::foldOf(const QString& folder)
{
    QMutexLocker lock(&m_mutex);
    return knownFoldOf(folder);
}

CaseFolding::Fold CaseFolding::knownFoldOf(const QString& folder)
{
    const auto known = m_folds.constFind(folder);
    if (known != m_folds.cend())
        return *known;
    const Fold fold = answerOf(folder);
    m_folds.insert(folder, fold);
    return fold;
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
    // Each component spelled otherwise is found so only in a folder that folds it so.
    const QList<QStringView> partsA = QStringView(a).split(QLatin1Char('/'));
    const QList<QStringView> partsB = QStringView(b).split(QLatin1Char('/'));
    qsizetype start = 0;
    for (qsizetype k = 0; k < partsA.size(); ++k) {
        if (partsA[k] != partsB[k]) {
            const Fold fold = foldOf(start <= 1 ? QStringLiteral("/") : a.left(start - 1));
            if (fold == Fold::none || folded(partsA[k].toString(), fold) != folded(partsB[k].toString(), fold))
                return false;
        }
        start += partsA[k].size() + 1;
    }
    return true;
}
