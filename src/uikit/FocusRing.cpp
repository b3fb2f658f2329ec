// SPDX-License-Identifier: GPL-3.0-or-later
#include "uikit/FocusRing.h"

#include "uikit/AppStyle.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QRegion>

FocusRing* FocusRing::install(QWidget* window)
{
    return new FocusRing(window);
}

FocusRing::FocusRing(QWidget* window)
    : QWidget(window)
    , m_window(window)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    // Sees the reason of each focus change in the window (the keyboard shows
    // the ring, a click hides it), and every move of the widgets that hold the control.
    qApp->installEventFilter(this);
}

void FocusRing::follow(QWidget* focus)
{
    const bool shown = focus && m_window && focus->window() == m_window && m_byKeyboard
        && !focus->property(DRAWS_OWN_FOCUS).toBool();
    m_watched.clear();
    m_control = shown ? focus : nullptr;
    if (!m_control) {
        hide();
        return;
    }
    // The control moves with every widget that holds it.
    for (QWidget* each = m_control; each && each != m_window; each = each->parentWidget())
        m_watched << each;
    place();
}

void FocusRing::place()
{
    if (!m_control || !m_control->isVisible()) {
        hide();
        return;
    }
    const int margin = WIDTH + GAP;
    const QRect control(m_control->mapTo(m_window, QPoint(0, 0)), m_control->size());
    const QRect around = control.adjusted(-margin, -margin, margin, margin);
    // Not beyond a scrolled view that shows only part of the control.
    QRect visible = around;
    for (QWidget* each = m_control->parentWidget(); each && each != m_window; each = each->parentWidget())
        if (const auto* scroller = qobject_cast<QAbstractScrollArea*>(each->parentWidget()); scroller && scroller->viewport() == each)
            visible &= QRect(each->mapTo(m_window, QPoint(0, 0)), each->size());
    setGeometry(around);
    const QRect local(QPoint(0, 0), around.size());
    const QRegion ring = QRegion(local) - QRegion(local.adjusted(WIDTH, WIDTH, -WIDTH, -WIDTH));
    const QRegion shownPart = ring & QRegion(visible.translated(-around.topLeft()));
    if (shownPart.isEmpty()) {
        hide();
        return;
    }
    setMask(shownPart);
    raise();
    show();
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && m_window && widget->window() == m_window) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
                m_byKeyboard = true;
            else if (reason == Qt::MouseFocusReason)
                m_byKeyboard = false;
            follow(widget);
        }
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (m_watched.contains(qobject_cast<QWidget*>(watched)))
            place();
        break;
    case QEvent::ParentChange:
        if (m_watched.contains(qobject_cast<QWidget*>(watched)))
            follow(m_control);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

QColor FocusRing::ringColor() const
{
    // The accent, darker or lighter as far as it needs to read on every
    // background a control lies on: the window, fields, buttons and the shaded editor.
    const QPalette& colors = palette();
    const QColor window = colors.color(QPalette::Window);
    const QColor shade = AppStyle::darkBackgroundColor(this);
    const QColor shaded = AppStyle::blended(window, shade.alphaF(), QColor(shade.rgb()));
    return AppStyle::readableOnFill(colors.color(QPalette::Highlight),
        { window, shaded, colors.color(QPalette::Base), colors.color(QPalette::Button) });
}

void FocusRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ringColor());
}
