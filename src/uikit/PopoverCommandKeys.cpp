// SPDX-License-Identifier: GPL-3.0-or-later
#include "uikit/PopoverCommandKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace PopoverCommandKeys {

namespace {

// Keys that only change others; pressed alone, such a key is no command, so Ctrl by itself leaves
// the popup open.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

} // namespace

bool isCommandKey(const QKeyEvent& event)
{
    const int key = event.key();
    if (key == 0 || key == Qt::Key_unknown || isModifierKey(key))
        return false;
    // Function keys count as commands even without a modifier.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return true;
    // Shift does not count, so a capital letter still goes to the popup's fields.
    return event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

bool closeAndForward(QWidget* popup, QWidget* window, const QKeyEvent& event)
{
    if (!window || !isCommandKey(event))
        return false;
    // Guards the window in case closing the popup destroys it; the key is then reported as taken
    // and goes nowhere.
    const QPointer<QWidget> target(window);
    popup->close();
    if (!target)
        return true;
    QWidget* focus = QApplication::focusWidget();
    // The key goes to the focused widget of that window, or to the window itself when the focus
    // lies elsewhere.
    QWidget* receiver = focus && focus->window() == target ? focus : target.data();
    // Sent, not spontaneous: the application offers it to the shortcuts first.
    QKeyEvent forwarded(QEvent::KeyPress, event.key(), event.modifiers(), event.nativeScanCode(),
        event.nativeVirtualKey(), event.nativeModifiers(), event.text(), event.isAutoRepeat(), ushort(event.count()));
    // Its time tells a repeat of a held key from a press.
    forwarded.setTimestamp(event.timestamp());
    QApplication::sendEvent(receiver, &forwarded);
    // True tells the popup's caller the key was taken.
    return true;
}

} // namespace PopoverCommandKeys
