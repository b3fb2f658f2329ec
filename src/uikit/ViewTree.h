// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QWidget>

#include <functional>
#include <type_traits>

// Walks of widget and controller trees.
namespace ViewTree {

// The input controls of a view: its children and grandchildren (no deeper), in
// order, that are buttons, combo boxes, spin boxes, sliders or editable text
// fields. Labels and read-only text fields are left out.
QList<QWidget*> controls(const QWidget* view);
bool isControl(const QWidget* widget);

// Every descendant widget: the children in order, then the descendants of the
// first child, then of the second, and so on.
QList<QWidget*> allSubViews(const QWidget* view);
QWidget* child(const QWidget* view, const std::function<bool(QWidget*)>& predicate);

// The same walk over any object tree (controllers own their child controllers).
QList<QObject*> allChildren(const QObject* controller);
QObject* child(const QObject* controller, const std::function<bool(QObject*)>& predicate);

// The controls inside `view` that Tab stops at, in the order of the focus
// chain; a compound control (a field with an inner editor) is one stop.
QList<QWidget*> tabStops(const QWidget* view);
// The same controls whether or not they are enabled and shown now: what a
// Tab order is set over, so that a control disabled for a while keeps its place.
QList<QWidget*> tabOrder(const QWidget* view);

// True when the control is the focus widget of its window.
bool isFirstResponder(const QWidget* control);

namespace detail {
// Kinds that are no QObject (interfaces a widget implements) are asked by dynamic_cast.
template <typename T>
T* asKind(QWidget* widget)
{
    if constexpr (std::is_base_of_v<QObject, T>)
        return qobject_cast<T*>(widget);
    else
        return dynamic_cast<T*>(widget);
}
} // namespace detail

// The nearest ancestor (the view itself excluded) of kind T that satisfies the predicate.
template <typename T>
T* superview(const QWidget* view, const std::function<bool(T*)>& predicate = {})
{
    for (QWidget* ancestor = view ? view->parentWidget() : nullptr; ancestor; ancestor = ancestor->parentWidget())
        if (auto* match = detail::asKind<T>(ancestor); match && (!predicate || predicate(match)))
            return match;
    return nullptr;
}

// The view itself when it is a T that satisfies the predicate, else the nearest such ancestor.
template <typename T>
T* thisOrSuperview(const QWidget* view, const std::function<bool(T*)>& predicate = {})
{
    if (auto* match = view ? detail::asKind<T>(const_cast<QWidget*>(view)) : nullptr; match && (!predicate || predicate(match)))
        return match;
    return superview<T>(view, predicate);
}

} // namespace ViewTree
