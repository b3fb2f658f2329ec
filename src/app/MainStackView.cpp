// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainStackView.h"

#include "app/ProgressViewController.h"
#include "core/AppNotification.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>
#include <QWindow>

MainStackView::MainStackView(QWidget* parent)
    : QWidget(parent)
    , m_inputBlock([this](bool blocked) { blockedChanged(blocked); })
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    setAcceptDrops(true);
}

MainStackView::~MainStackView()
{
    for (const QPointer<QWidget>& view : std::as_const(m_sharedViews))
        if (view && view->parentWidget() == this)
            view->setParent(nullptr);
    if (m_inputBlock.isBlocked())
        qApp->removeEventFilter(this);
}

void MainStackView::addArrangedSubview(QWidget* view)
{
    // A hidden widget in a box layout takes no space, as the column wants.
    m_layout->addWidget(view);
}

void MainStackView::addSharedArrangedSubview(QWidget* view)
{
    m_sharedViews << view;
    addArrangedSubview(view);
}

void MainStackView::setSpacing(int spacing)
{
    m_layout->setSpacing(spacing);
}

void MainStackView::blockedChanged(bool blocked)
{
    if (blocked) {
        qApp->installEventFilter(this);
        Log::debug(Log::Category::ui, "🔶 MainStackView UI blocked");
    } else {
        qApp->removeEventFilter(this);
        Log::debug(Log::Category::ui, "🔶 MainStackView UI unblocked");
    }
}

bool MainStackView::isAbortControl(const QObject* object)
{
    for (auto* widget = qobject_cast<const QWidget*>(object); widget; widget = widget->parentWidget()) {
        if (auto* button = qobject_cast<const QAbstractButton*>(widget))
            return button->property("selector").toString() == QLatin1String(ProgressViewController::ABORT_ACTION);
        if (widget->isWindow())
            break;
    }
    return false;
}

QAbstractButton* MainStackView::abortButton() const
{
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        if (isAbortControl(button))
            return button;
    return nullptr;
}

bool MainStackView::belongsToThisWindow(const QObject* object) const
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    if (!widget)
        return false;
    const QWidget* mainWindow = window();
    // Walk up across popups (menus of the menu bar) but never into a dialog:
    // alerts and sheets shown during a run must stay usable.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == mainWindow)
            return true;
        if (w->isWindow() && !qobject_cast<const QMenu*>(w))
            return false;
    }
    return false;
}

bool MainStackView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        break;
    default:
        return false;
    }
    // A press gives the focus to the control under it before any filter sees
    // the control's own event: refuse it where it reaches the window, so the
    // keyboard stays on Abort. A release goes on to the control pressed.
    if (auto* handle = qobject_cast<QWindow*>(watched)) {
        if (handle != window()->windowHandle() || !event->isPointerEvent() || event->type() == QEvent::MouseButtonRelease)
            return false;
        const QList<QEventPoint>& points = static_cast<QPointerEvent*>(event)->points();
        if (points.isEmpty())
            return false;
        const QPoint at = points.constFirst().position().toPoint();
        return !isAbortControl(window()->childAt(at));
    }
    // Escape aborts from wherever the keyboard is, as the abort button does.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && (isAbortControl(watched) || belongsToThisWindow(watched))) {
        if (QAbstractButton* abort = abortButton(); abort && abort->isVisible() && abort->isEnabled())
            abort->click();
        return true;
    }
    // The keyboard stays on Abort while the window is held: Tab and the arrow
    // keys do not move it on. Return and Enter press it, as Space does (not
    // with a modifier: Ctrl+Return is Rename).
    if (isAbortControl(watched)) {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Select)
            return false;
        auto* abort = qobject_cast<QAbstractButton*>(watched);
        if (abort && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
            abort->click();
        return true;
    }
    // Shortcuts are delivered to their QAction or QShortcut, not to a widget.
    if (event->type() == QEvent::Shortcut) {
        if (auto* action = qobject_cast<QAction*>(watched)) {
            for (QObject* owner : action->associatedObjects())
                if (belongsToThisWindow(owner))
                    return true;
            return false;
        }
        return belongsToThisWindow(watched->parent());
    }
    return belongsToThisWindow(watched);
}
