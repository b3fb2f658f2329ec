// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/RefusedCharacters.h"

#include "engine/FileSystemKind.h"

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

} // namespace

RefusedCharacters::Lookups RefusedCharacters::systemLookups()
{
    return { &FileSystemKind::of };
}

RefusedCharacters::ScopedLookups::ScopedLookups(Lookups replacement)
    : m_previous(installed())
{
    if (replacement.fileSystemOf)
        installed().fileSystemOf = std::move(replacement.fileSystemOf);
}

RefusedCharacters::ScopedLookups::~ScopedLookups()
{
    installed() = m_previous;
}

RefusedCharacters RefusedCharacters::of(const QString& folder)
{
    return ofKind(installed().fileSystemOf(folder));
}

RefusedCharacters RefusedCharacters::ofKind(const QString& fileSystem)
{
    RefusedCharacters refused;
    refused.m_refusesFatCharacters = fileSystem == QLatin1String("exfat") || fileSystem == QLatin1String("vfat")
        || fileSystem == QLatin1String("msdos") || fileSystem == QLatin1String("fat");
    return refused;
}

QList<QChar> RefusedCharacters::foundIn(QStringView name) const
{
    QList<QChar> found;
    if (!m_refusesFatCharacters)
        return found;
    for (const QChar c : name) {
        if (isFatCharacter(c.unicode()) && !found.contains(c))
            found << c;
    }
    return found;
}
