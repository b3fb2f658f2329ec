// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RefusedCharacters.h"

#include "engine/FileSystemKind.h"
#include "engine/FileValidationUtil.h"

namespace {

RefusedCharacters::Lookups& installed()
{
    static RefusedCharacters::Lookups current = RefusedCharacters::systemLookups();
    return current;
}

bool isFatCharacter(char16_t c)
{
    switch (c) {
    case u'"':
    case u'*':
    case u':':
    case u'<':
    case u'>':
    case u'?':
    case u'\\':
    case u'|':
        return true;
    default:
        return c < 0x20;
    }
}

// The device a name stands for where Windows names are kept: the part
// before the first dot, in any case. Empty when it is none.
QStringView deviceNamed(const QString& name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QStringView stem = QStringView(name).first(dot < 0 ? name.size() : dot);
    const auto is = [&](QLatin1StringView device) { return stem.compare(device, Qt::CaseInsensitive) == 0; };
    for (const QLatin1StringView device : { QLatin1StringView("CON"), QLatin1StringView("PRN"), QLatin1StringView("AUX"), QLatin1StringView("NUL") }) {
        if (is(device))
            return stem;
    }
    const bool numbered = stem.size() == 4 && stem[3] >= u'1' && stem[3] <= u'9';
    if (numbered && (stem.first(3).compare(QLatin1StringView("COM"), Qt::CaseInsensitive) == 0
                        || stem.first(3).compare(QLatin1StringView("LPT"), Qt::CaseInsensitive) == 0))
        return stem;
    return {};
}

} // namespace

RefusedCharacters::Lookups RefusedCharacters::systemLookups()
{
    return { &FileSystemKind::of, &FileSystemKind::nameLimitOf };
}

RefusedCharacters::ScopedLookups::ScopedLookups(Lookups replacement)
    : m_previous(installed())
{
    if (replacement.fileSystemOf)
        installed().fileSystemOf = std::move(replacement.fileSystemOf);
    if (replacement.nameLimitOf)
        installed().nameLimitOf = std::move(replacement.nameLimitOf);
}

RefusedCharacters::ScopedLookups::~ScopedLookups()
{
    installed() = m_previous;
}

RefusedCharacters RefusedCharacters::of(const QString& folder)
{
    RefusedCharacters refused = ofKind(installed().fileSystemOf(folder));
    refused.m_nameLimit = installed().nameLimitOf(folder);
    return refused;
}

RefusedCharacters RefusedCharacters::ofKind(const QString& fileSystem)
{
    RefusedCharacters refused;
    if (fileSystem == QLatin1String("exfat") || fileSystem == QLatin1String("vfat") || fileSystem == QLatin1String("msdos")
        || fileSystem == QLatin1String("fat"))
        refused.m_rules = Rules::fat;
    // Whether an NTFS mount keeps Windows names is an option of its FUSE
    // program that the mount table does not show; desktops set it, and a
    // name it refuses cannot be read on Windows, so every NTFS refuses them.
    // A FUSE disk of a kind not told is most likely NTFS, exFAT or FAT on a
    // device the user may not read: refused in the preview, such a name never
    // fails a run that the preview showed through.
    else if (fileSystem == QLatin1String("ntfs") || fileSystem == FileSystemKind::unknownFuse)
        refused.m_rules = Rules::windows;
    return refused;
}

QList<QChar> RefusedCharacters::foundIn(QStringView name) const
{
    QList<QChar> found;
    if (m_rules == Rules::none)
        return found;
    for (const QChar c : name) {
        if (isFatCharacter(c.unicode()) && !found.contains(c))
            found << c;
    }
    return found;
}

std::optional<QString> RefusedCharacters::refusal(const QString& name) const
{
    using namespace FileValidationUtil::Message;
    if (const QList<QChar> found = foundIn(name); !found.isEmpty())
        return refusedByDisk(name, found);
    // A character is at most three bytes a UTF-16 unit.
    if (m_nameLimit < NAME_MAX && name.size() * 3 > m_nameLimit && name.toUtf8().size() > m_nameLimit)
        return tooLongFor(m_nameLimit);
    if (m_rules != Rules::windows || name.isEmpty())
        return std::nullopt;
    if (const QStringView device = deviceNamed(name); !device.isEmpty())
        return deviceNameRefusedByDisk(name, device.toString());
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return endRefusedByDisk(name, name.back());
    return std::nullopt;
}
