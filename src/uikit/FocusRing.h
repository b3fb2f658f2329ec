// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// A ring around the control that has the keyboard focus in a window, while
// the focus was last moved there by the keyboard rather than a click: a style
// may mark the focus faintly, or not at all on a control drawn from a style
// sheet, and Space or Return must never act on a control the user cannot see.
// It lies just outside the control, in a colour that reads at 4.5:1 on the
// window's backgrounds in any palette, and takes no clicks. A control that
// draws a ring of its own says so with the property DRAWS_OWN_FOCUS.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* DRAWS_OWN_FOCUS = "drawsOwnFocusRing";
    // Width of the ring and its distance from the control.
    static constexpr int WIDTH = 2;
    static constexpr int GAP = 1;

    // One ring for `window`, living as long as it.
    static FocusRing* install(QWidget* window);
    QWidget* control() const { return m_control; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusRing(QWidget* window);
    void follow(QWidget* focus);
    void place();
    QColor ringColor() const;

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_control;
    QList<QPointer<QWidget>> m_watched;
    // Whether the focus last moved by the keyboard (Tab, a shortcut) rather than a click.
    bool m_byKeyboard = false;
};
