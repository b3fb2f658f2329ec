// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <climits>
#include <functional>
#include <optional>

// The names a folder's file system refuses, besides those with "/" or NUL,
// which none takes. FAT and exFAT, through the kernel or FUSE, refuse the
// control characters and " * : < > ? \ |. NTFS as desktops mount it refuses
// those too, the names of devices (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to
// LPT9, with any extension) and a name ending in a dot or a space; so does a
// FUSE disk whose kind cannot be told. The folder cannot be asked without
// making an entry, so its file system's kind decides. A name longer than the
// disk takes is refused too, where the disk takes fewer bytes than any
// name may have (NAME_MAX).
// Asked once per folder.
class RefusedCharacters {
public:
    // The question put to the disk. Tests replace it.
    struct Lookups {
        // The kind of file system the folder is on (FileSystemKind), which is
        // there; empty when it cannot be told.
        std::function<QString(const QString& folder)> fileSystemOf;
        // The longest name in bytes the folder's file system takes.
        std::function<int(const QString& folder)> nameLimitOf;
    };
    static Lookups systemLookups();

    // Replaces the lookups while it lives; members left empty keep the system's.
    class ScopedLookups {
    public:
        explicit ScopedLookups(Lookups replacement);
        ~ScopedLookups();
        ScopedLookups(const ScopedLookups&) = delete;
        ScopedLookups& operator=(const ScopedLookups&) = delete;

    private:
        Lookups m_previous;
    };

    // Those of the file system of `folder`, which is there.
    static RefusedCharacters of(const QString& folder);
    // Those of a file system of that kind.
    static RefusedCharacters ofKind(const QString& fileSystem);

    bool isEmpty() const { return m_rules == Rules::none && m_nameLimit >= NAME_MAX; }
    // Why the disk refuses `name`, in words naming the characters or the
    // name; none where it takes it.
    std::optional<QString> refusal(const QString& name) const;

private:
    enum class Rules {
        none,
        fat,
        // FAT's characters, device names, a last dot or space.
        windows,
    };
    // The characters of `name` refused, each once, in the order found.
    QList<QChar> foundIn(QStringView name) const;

    Rules m_rules = Rules::none;
    int m_nameLimit = NAME_MAX;
};
