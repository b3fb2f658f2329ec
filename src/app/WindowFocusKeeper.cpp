// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowFocusKeeper.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

WindowFocusKeeper::WindowFocusKeeper(QWidget* window, std::function<QWidget*()> fallback)
    : QObject(window)
    , m_window(window)
    , m_fallback(std::move(fallback))
    , m_inputBlock([this](bool blocked) {
        if (!blocked)
            giveFocusBackLater(false);
    })
{
    window->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &WindowFocusKeeper::focusChanged);
}

bool WindowFocusKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_popupInTheWay && event->type() == QEvent::Hide) {
        m_popupInTheWay->removeEventFilter(this);
        m_popupInTheWay = nullptr;
        giveFocusBackLater(true);
        return false;
    }
    if (watched == m_window) {
        // The window's focused control is what a dialog over it returns to.
        if (event->type() == QEvent::WindowBlocked && !m_focusToGiveBack)
            m_focusToGiveBack = m_window->focusWidget();
        else if (event->type() == QEvent::WindowUnblocked)
            giveFocusBackLater(true);
    }
    return false;
}

void WindowFocusKeeper::focusChanged(QWidget* old, QWidget* now)
{
    if (!m_window)
        return;
    // A control that is disabled or hidden while it has the focus pushes it
    // on; the first control pushed is the one to return to. Outside a run
    // (Rename disabled once nothing is left to rename) that is at once.
    if (old && old->window() == m_window && (!old->isEnabled() || !old->isVisible())) {
        if (!m_focusToGiveBack)
            m_focusToGiveBack = old;
        giveFocusBackLater(false);
        return;
    }
    // Where the user moves the focus, it stays.
    if (now && now->window() == m_window && !m_inputBlock.isBlocked() && !QApplication::activeModalWidget())
        m_focusToGiveBack = nullptr;
}

void WindowFocusKeeper::giveFocusBackLater(bool activate)
{
    // After the other observers of the unblock have enabled their controls
    // again, and after the dialog has gone.
    QTimer::singleShot(0, this, [this, activate] { giveFocusBack(activate); });
}

bool WindowFocusKeeper::canTakeFocus(const QWidget* widget) const
{
    return widget && widget->window() == m_window && widget->isVisible() && widget->isEnabled()
        && (widget->focusPolicy() & Qt::TabFocus);
}

void WindowFocusKeeper::giveFocusBack(bool activate)
{
    if (!m_window || !m_window->isVisible() || m_inputBlock.isBlocked() || QApplication::activeModalWidget())
        return;
    // A popup left by the dialog (its name completion) drops any activation
    // while it is up: the window is made active once it has gone.
    if (QWidget* popup = QApplication::activePopupWidget(); activate && popup) {
        if (m_popupInTheWay != popup) {
            if (m_popupInTheWay)
                m_popupInTheWay->removeEventFilter(this);
            m_popupInTheWay = popup;
            popup->installEventFilter(this);
        }
        return;
    }
    // A closed dialog of the window can leave no window active: keys then
    // reach the window, but no control in it shows or takes the focus. (The
    // end of a run activates nothing: the user may be working elsewhere.)
    if (activate && !QApplication::activeWindow()) {
        // The desktop may already have given the window the keyboard while
        // that popup was up: asking the desktop again changes nothing then.
        if (QGuiApplication::focusWindow() && QGuiApplication::focusWindow() == m_window->windowHandle())
            QApplication::setActiveWindow(m_window);
        else
            m_window->activateWindow();
    }
    QWidget* target = std::exchange(m_focusToGiveBack, nullptr);
    QWidget* current = m_window->focusWidget();
    if (!canTakeFocus(target)) {
        // The control that had the focus is gone or stays disabled (Rename
        // with nothing left to rename): not the control the focus moved on to.
        QWidget* fallback = m_fallback ? m_fallback() : nullptr;
        if (canTakeFocus(fallback) && (target || !canTakeFocus(current)))
            target = fallback;
        else if (canTakeFocus(current))
            target = current;
        else
            target = nullptr;
    }
    if (target) {
        if (target != QApplication::focusWidget())
            target->setFocus(Qt::OtherFocusReason);
    } else if (!canTakeFocus(current)) {
        // The first control of the Tab chain, as Tab from no focus would go.
        for (QWidget* widget = m_window->nextInFocusChain(); widget && widget != m_window; widget = widget->nextInFocusChain())
            if (canTakeFocus(widget)) {
                widget->setFocus(Qt::TabFocusReason);
                break;
            }
    }
}
