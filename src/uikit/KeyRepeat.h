// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QKeyEvent;

// Whether a key press is a repeat of a key held down rather than a press of
// the user. The window system repeats a held key as a release and a press at
// one and the same time; the toolkit marks such a press only when it finds
// the press already read with the release, which on a busy machine it may
// not. A press at the very time of the release of its key just before is
// taken as the repeat it is.
namespace KeyRepeat {

// Starts, once, the watch over the key releases the check reads.
void install();
bool isRepeat(const QKeyEvent& press);

} // namespace KeyRepeat
