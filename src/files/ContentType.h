// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// The MIME type of an item and its comment (the kind shown to the user).
// Names that end alike have one type unless a pattern of the database looks at
// the rest of the name ("CMakeLists.txt", "README*"): the database is asked
// once per ending, and only those names, or endings it cannot tell by name,
// are looked up one by one. Safe from any thread.
namespace ContentType {

struct Facts {
    QString name;
    QString comment;
};

std::optional<Facts> ofDirectory();
std::optional<Facts> ofSymbolicLink();
// What a listing found at a path: the type bits of its mode (S_IFMT) and its identity.
struct Listed {
    unsigned int mode = 0;
    quint64 device = 0;
    quint64 inode = 0;
};

// A device, a pipe or a socket is told by its mode alone. Where the name does
// not tell a regular file's type, its first bytes are read without waiting, and
// only while the path still holds the listed file; the database never gets the path.
std::optional<Facts> ofFile(const QString& fullPath, const Listed& listed);

} // namespace ContentType
