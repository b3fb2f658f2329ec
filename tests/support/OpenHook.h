// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

// Lets a test act on the disk right after the program opened a file, before
// the open returns: another program that swaps a file just then. It sees the
// opens by name (open, open64) of this process, from any library.
namespace OpenHook {

// Runs `action` once, after the next open of `path` (as given to the open).
void afterNextOpen(const QString& path, std::function<void()> action);
// Whether the action has run.
bool hasRun();
// Forgets an action that has not run.
void clear();

} // namespace OpenHook
