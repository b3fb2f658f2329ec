// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Qt gives a window made of a plain QWidget (a tool window) the role of a
// client area, which a screen reader announces as a "filler". Once installed,
// such a window is a window. Install it before anything asks for the window's
// accessible interface.
namespace AccessibleWindow {

void install();

} // namespace AccessibleWindow
