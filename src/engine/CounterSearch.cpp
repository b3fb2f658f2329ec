// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/CounterSearch.h"

#include "core/String+path.h"
#include "files/FileTransform.h"

#include <array>

namespace {

constexpr int MAX_COUNTER = 99999;

// " <counter>", as a name carries it, written into `room` without allocating.
QStringView counterSuffix(int counter, std::array<char16_t, 16>& room)
{
    qsizetype at = room.size();
    unsigned value = unsigned(counter);
    do {
        room[--at] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    room[--at] = u' ';
    return QStringView(room.data() + at, room.size() - at);
}

QString counterSuffix(int counter)
{
    std::array<char16_t, 16> room;
    return counterSuffix(counter, room).toString();
}

// The path a file would take with the counter, its name made in one piece: a
// clash of thousands of files makes one candidate or more for each.
QString counterCandidate(const File& file, int counter)
{
    const FileTransform& transformed = file.transformed;
    std::array<char16_t, 16> room;
    const QStringView suffix = counterSuffix(counter, room);
    // A folder's full path is its new path: the suffix goes at its end.
    if (file.isDirectory()) {
        QString path = transformed.transformedPath.value();
        return path.append(suffix);
    }
    return String::stringByAppendingPathComponent(transformed.transformedPath.value(),
        { transformed.transformedName.value(), suffix, transformed.extSeparator(), transformed.transformedExt.value() });
}

} // namespace

std::optional<QString> CounterSearch::findSuffix(const File& file, TakenPaths& taken, std::stop_token stop,
    const std::function<bool(const QString&)>& isTakenOnDisk)
{
    // Each candidate is looked up and taken in one go: a clash of thousands
    // of files tries a candidate or more for each.
    const auto onDisk = [&](const QString& candidate) { return isTakenOnDisk && isTakenOnDisk(candidate); };
    bool held = false;
    for (const int counter : m_heldOnDisk) {
        if (stop.stop_requested())
            return std::nullopt;
        const QString candidate = counterCandidate(file, counter);
        if (taken.claim(candidate, foldedPathHash(candidate), onDisk, held))
            return counterSuffix(counter);
    }
    for (; m_next < MAX_COUNTER + 1; ++m_next) {
        if (stop.stop_requested())
            return std::nullopt;
        const QString candidate = counterCandidate(file, m_next);
        if (taken.claim(candidate, foldedPathHash(candidate), onDisk, held))
            return counterSuffix(m_next++);
        if (held)
            m_heldOnDisk.push_back(m_next);
    }
    return std::nullopt;
}
