// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/UserInputBlockObserver.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Gives a window's keyboard focus back once its input is free again. A long
// run disables the focused control, so the focus moves on to whatever is
// enabled; a dialog over the window may close without the desktop making the
// window active again. When the run ends or the dialog closes, the control
// that had the focus gets it back; where it can take none, the fallback does.
class WindowFocusKeeper : public QObject {
    Q_OBJECT
public:
    WindowFocusKeeper(QWidget* window, std::function<QWidget*()> fallback);

    // The control that gets the focus back, if any.
    QWidget* focusToGiveBack() const { return m_focusToGiveBack; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusChanged(QWidget* old, QWidget* now);
    void giveFocusBackLater(bool activate);
    void giveFocusBack(bool activate);
    bool canTakeFocus(const QWidget* widget) const;

    QPointer<QWidget> m_window;
    std::function<QWidget*()> m_fallback;
    UserInputBlockObserver m_inputBlock;
    QPointer<QWidget> m_focusToGiveBack;
    // A popup that was up when a dialog over the window went.
    QPointer<QWidget> m_popupInTheWay;
};
