// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

// Whether a folder finds a name under another spelling (other letter case,
// other composition), as FAT, exFAT and case-folding folders do, and by which
// rule. The folder itself is asked: a folder carrying the case-folding
// attribute folds by Unicode; otherwise the other spelling of a name it lists
// is looked up, changed in its ASCII letters, which every folding disk folds
// alike (a folder listing both spellings keeps case apart), or else in
// letters every folding disk pairs with their other case.
// A folder with no such name answers as the folder above it on the same
// mount, and the top of a mount as its file system's kind (a FUSE disk of a
// kind not told as folding): a folder never answers for a disk mounted
// inside it. An inode cannot tell, since some file
// systems give each spelling its own. Asked once per folder and kept while
// the object lives (one run, one validation); safe to use from several threads.
class CaseFolding {
public:
    // How a folder compares names.
    enum class Fold {
        // Each spelling is a name of its own.
        none,
        // Each UTF-16 unit by a fixed table of letter pairs, as exFAT and FAT
        // do: "é" is "É", but "ß" is not "SS", "ı" not "I", "ǅ" not "Ǆ", and a
        // decomposed accent is not the composed one.
        letterCase,
        // Unicode case folding of the canonical form, as case-folding ext4,
        // f2fs and tmpfs folders do: "ß" is "ss", a decomposed accent the
        // composed one.
        unicode,
    };

    // Which mount a folder is on: a bind mount is one of its own.
    struct Mount {
        quint64 device = 0;
        quint64 id = 0; // 0 where the kernel does not tell
        bool operator==(const Mount&) const = default;
    };

    // The questions put to the disk. Tests replace them.
    struct Lookups {
        // Whether anything is found under `name` in `folder` (fstatat).
        std::function<bool(const QString& folder, const QString& name)> finds;
        // The names the folder lists; none when it is not there or cannot be read.
        std::function<std::optional<QStringList>(const QString& folder)> names;
        // Whether the folder carries the case-folding attribute (ext4, f2fs, tmpfs).
        std::function<bool(const QString& folder)> casefolded;
        // The mount the folder is on; none when it is not there.
        std::function<std::optional<Mount>(const QString& folder)> mountOf;
        // The kind of file system the folder is on (FileSystemKind).
        std::function<QString(const QString& folder)> fileSystemOf;
    };
    static Lookups systemLookups();
    // The names the folder lists, through the lookups in place.
    static std::optional<QStringList> namesIn(const QString& folder);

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

    // How the folder compares names; a folder that is not there yet answers
    // as the nearest folder above it that is.
    Fold foldOf(const QString& folder);
    bool foldsCase(const QString& folder) { return foldOf(folder) != Fold::none; }

    // Whether two full paths name one entry: components equal but for case
    // and composition, each one spelled otherwise in a folder that folds it so.
    bool areOneEntry(const QString& a, const QString& b);
    // Whether two full paths differ only in the case or composition of their
    // components, the name or a folder above it (the disk is not asked).
    static bool areOtherSpellings(const QString& a, const QString& b);

    // The name as a folder of `fold` compares it. The Unicode fold is the
    // widest: names that a folder of either kind takes for one fold alike
    // under it, so it serves as the key that finds a name's other spellings.
    static QString folded(const QString& name, Fold fold = Fold::unicode);

private:
    // foldOf with the lock held.
    Fold knownFoldOf(const QString& folder);
    Fold answerOf(const QString& folder);

    QMutex m_mutex;
    QHash<QString, Fold> m_folds;
};
