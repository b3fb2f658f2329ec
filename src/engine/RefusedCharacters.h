// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <functional>

// The characters a folder's file system refuses in a name, besides "/" and
// NUL, which none takes. FAT and exFAT, through the kernel or FUSE, refuse
// the control characters and " * : < > ? \ |; the folder cannot be asked
// without making an entry, so its file system's kind decides. Asked once per
// folder.
class RefusedCharacters {
public:
    // The question put to the disk. Tests replace it.
    struct Lookups {
        // The kind of file system the folder is on (FileSystemKind), which is
        // there; empty when it cannot be told.
        std::function<QString(const QString& folder)> fileSystemOf;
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

    bool isEmpty() const { return !m_refusesFatCharacters; }
    // The characters of `name` refused, each once, in the order found.
    QList<QChar> foundIn(QStringView name) const;

private:
    bool m_refusesFatCharacters = false;
};
