// SPDX-License-Identifier: GPL-3.0-or-later
#include "uikit/KeyRepeat.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace KeyRepeat {

namespace {

// The key and time of the latest key release seen in the application; both zero until the first
// one.
struct Release {
    int key = 0;
    quint64 timestamp = 0;
};

Release lastRelease;

class ReleaseWatch : public QObject {
protected:
    // Installed on the application, it sees every object's events; it only records releases and
    // never consumes an event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            const auto* release = static_cast<QKeyEvent*>(event);
            lastRelease = { release->key(), release->timestamp() };
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void install()
{
    static ReleaseWatch* watch = nullptr;
    // Never a second watch, and none before the application exists; an early call can simply be
    // made again later.
    if (watch || !QCoreApplication::instance())
        return;
    watch = new ReleaseWatch;
    // The application owns the watch and deletes it with itself.
    watch->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
}

bool isRepeat(const QKeyEvent& press)
{
    // A press the toolkit already marked needs no check of the time.
    if (press.isAutoRepeat())
        return true;
    // Keys made up in the program carry no time.
    return press.timestamp() != 0 && press.timestamp() == lastRelease.timestamp && press.key() == lastRelease.key;
}

} // namespace KeyRepeat
