// SPDX-License-Identifier: GPL-3.0-or-later
#include "uikit/FileDialogs.h"

#include <QAccessible>
#include <QWidget>

namespace FileDialogs {

namespace {

// Where the events go on to: the handler installed before, if any.
QAccessible::UpdateHandler forwardTo = nullptr;

void dropHiddenFocus(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::Focus) {
        QObject* object = event->object();
        if (object && object->isWidgetType() && !static_cast<QWidget*>(object)->isVisible())
            return;
    }
    if (forwardTo) {
        forwardTo(event);
        return;
    }
    // Qt hands an event to the platform only while no handler is installed.
    // A table's model change reaches its accessible interface once more on
    // the way; while a dialog is built, nothing has asked for its cells yet.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(dropHiddenFocus);
}

} // namespace

HiddenFocusFilter::HiddenFocusFilter()
    : m_previous(QAccessible::installUpdateHandler(dropHiddenFocus))
{
    if (m_previous != dropHiddenFocus)
        forwardTo = m_previous;
}

HiddenFocusFilter::~HiddenFocusFilter()
{
    QAccessible::installUpdateHandler(m_previous);
    if (m_previous != dropHiddenFocus)
        forwardTo = nullptr;
}

} // namespace FileDialogs
