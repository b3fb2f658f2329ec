// SPDX-License-Identifier: GPL-3.0-or-later
#include "uikit/ViewTree.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace ViewTree {

namespace {
// Only widget children count, in the parent's child order: layouts, actions and other plain
// QObject children are left out.
QList<QWidget*> childWidgets(const QWidget* view)
{
    return view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

// The children come first, then each child's whole subtree in turn: for A with children B and C,
// where B holds D, the result is B, C, D.
template <typename Node>
QList<Node*> descendants(const Node* node, const std::function<QList<Node*>(const Node*)>& childrenOf)
{
    const QList<Node*> children = childrenOf(node);
    QList<Node*> all = children;
    for (Node* child : children)
        all += descendants<Node>(child, childrenOf);
    return all;
}
} // namespace

// Text fields count only while editable; every other kind counts by class alone, so a disabled
// button or a read-only spin box is still a control.
bool isControl(const QWidget* widget)
{
    if (auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget)
        || qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QAbstractSlider*>(widget);
}

// Each grandchild follows its own parent, before the next child; a child and its inner widget can
// both be listed, as an editable combo box and its line edit.
QList<QWidget*> controls(const QWidget* view)
{
    QList<QWidget*> result;
    for (QWidget* child : childWidgets(view)) {
        if (isControl(child))
            result << child;
        for (QWidget* grandchild : childWidgets(child))
            if (isControl(grandchild))
                result << grandchild;
    }
    return result;
}

QList<QWidget*> allSubViews(const QWidget* view)
{
    return descendants<QWidget>(view, childWidgets);
}

// The whole list is built before the predicate is asked, so a matching direct child wins over any
// deeper widget; null when nothing matches.
QWidget* child(const QWidget* view, const std::function<bool(QWidget*)>& predicate)
{
    for (QWidget* candidate : allSubViews(view))
        if (predicate(candidate))
            return candidate;
    return nullptr;
}

QList<QObject*> allChildren(const QObject* controller)
{
    return descendants<QObject>(controller, [](const QObject* node) { return node->children(); });
}

QObject* child(const QObject* controller, const std::function<bool(QObject*)>& predicate)
{
    for (QObject* candidate : allChildren(controller))
        if (predicate(candidate))
            return candidate;
    return nullptr;
}

// A window keeps its focus widget while inactive, so this can be true in a window that is not
// active.
bool isFirstResponder(const QWidget* control)
{
    if (!control)
        return false;
    const QWidget* window = control->window();
    return window && window->focusWidget() == control;
}

namespace {
// The focus chain is a ring: the walk starts after `view`, ends on coming back to it, and keeps
// only its descendants.
QList<QWidget*> stopsInChain(const QWidget* view, bool reachableOnly)
{
    QList<QWidget*> stops;
    if (!view)
        return stops;
    const auto takesTab = [view, reachableOnly](const QWidget* widget) {
        // StrongFocus and WheelFocus carry the TabFocus bit, ClickFocus does not.
        return (widget->focusPolicy() & Qt::TabFocus) && (!reachableOnly || (widget->isEnabled() && widget->isVisibleTo(view)));
    };
    for (QWidget* widget = view->nextInFocusChain(); widget && widget != view; widget = widget->nextInFocusChain()) {
        if (!view->isAncestorOf(widget) || !takesTab(widget))
            continue;
        // The inner editor of a field or a spin box is part of that control's stop.
        bool inner = false;
        // An ancestor below `view` that takes Tab by policy alone, even disabled or hidden, makes
        // the widget inner, so a spin box's line edit adds no stop.
        for (QWidget* ancestor = widget->parentWidget(); ancestor && ancestor != view; ancestor = ancestor->parentWidget())
            inner = inner || (ancestor->focusPolicy() & Qt::TabFocus);
        if (!inner && !stops.contains(widget))
            stops << widget;
    }
    return stops;
}
} // namespace

QList<QWidget*> tabStops(const QWidget* view)
{
    return stopsInChain(view, true);
}

QList<QWidget*> tabOrder(const QWidget* view)
{
    return stopsInChain(view, false);
}

} // namespace ViewTree
