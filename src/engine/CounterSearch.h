// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/TakenPaths.h"
#include "files/File.h"

#include <QString>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

// Where the search for a free counter of one wanted path stands, shared by the
// files that want that path. Every counter below the next one to try was
// found in the set of taken paths, which only grows, or held on disk: those
// are kept apart and asked again for each file, since what is there may be
// that file itself. So a clash costs what is new to try, not the counters
// every earlier clash of the same name went through.
class CounterSearch {
public:
    // The suffix (" 2", " 3", …) whose path is neither taken nor held on disk
    // by `isTakenOnDisk`, with that path claimed in `taken`; none when every
    // counter is, or at cancellation.
    std::optional<QString> findSuffix(const File& file, TakenPaths& taken, std::stop_token stop,
        const std::function<bool(const QString&)>& isTakenOnDisk);

private:
    int m_next = 2;
    std::vector<int> m_heldOnDisk; // ascending
};
