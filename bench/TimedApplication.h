// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>

// Times every event the main thread handles; the longest is the longest stall
// the window would show.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer timer;
        timer.start();
        const bool handled = QApplication::notify(receiver, event);
        m_longest = std::max(m_longest, timer.nsecsElapsed());
        --m_depth;
        return handled;
    }

    // The longest stall since the last call, in milliseconds.
    double takeLongestStall()
    {
        const double longest = m_longest / 1e6;
        m_longest = 0;
        return longest;
    }

private:
    int m_depth = 0;
    qint64 m_longest = 0;
};

inline TimedApplication* timedApp() { return static_cast<TimedApplication*>(QCoreApplication::instance()); }
