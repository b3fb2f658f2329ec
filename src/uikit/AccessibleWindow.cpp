// SPDX-License-Identifier: GPL-3.0-or-later
#include "uikit/AccessibleWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

// Asked for each class of an object from the most derived one up: "QWidget"
// is reached only when no class below it has an interface of its own.
QAccessibleInterface* plainWindowFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    return widget->isWindow() ? new QAccessibleWidget(widget, QAccessible::Window) : nullptr;
}

} // namespace

void AccessibleWindow::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(plainWindowFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
