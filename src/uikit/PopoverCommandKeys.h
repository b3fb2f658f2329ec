// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QKeyEvent;
class QWidget;

// A popup holds the keyboard while it shows, so the window below it never sees
// the keys of its commands. A key the popup's fields leave alone that holds
// Ctrl, Alt or Meta, or a function key, is such a command: the popup closes
// (handing over what it holds, as any other close does) and the key goes on
// to the window, where its shortcut takes it as though pressed there.
namespace PopoverCommandKeys {

bool isCommandKey(const QKeyEvent& event);

// Closes `popup` and sends the key to the focus of `window`; false, with
// nothing done, when the key is no command key or there is no window.
bool closeAndForward(QWidget* popup, QWidget* window, const QKeyEvent& event);

} // namespace PopoverCommandKeys
