// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

// A focus event as a screen reader hears it: what it names, and whether the
// widget it names was shown at that moment.
struct HeardFocus {
    QString name;
    QString role;
    QString objectClass;
    QPointer<QObject> object;
    bool shown = false;
};

inline std::vector<HeardFocus>& heardFocus()
{
    static std::vector<HeardFocus> events;
    return events;
}

// An update handler for QAccessible::installUpdateHandler: keeps the focus events.
inline void recordFocus(QAccessibleEvent* event)
{
    if (event->type() != QAccessible::Focus)
        return;
    QAccessibleInterface* accessible = event->accessibleInterface();
    QObject* object = event->object();
    heardFocus().push_back({ accessible ? accessible->text(QAccessible::Name) : QString(),
        accessible ? QString::number(int(accessible->role())) : QStringLiteral("?"),
        object ? QString::fromLatin1(object->metaObject()->className()) : QString(), object,
        object && object->isWidgetType() && static_cast<QWidget*>(object)->isVisible() });
}
