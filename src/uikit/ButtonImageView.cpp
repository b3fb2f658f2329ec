// SPDX-License-Identifier: GPL-3.0-or-later
#include "uikit/ButtonImageView.h"

#include "uikit/AppImages.h"
#include "uikit/AppStyle.h"
#include "uikit/QColor+contrast.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStringList>

// Mouse events pass through to the widgets beneath. The accessible name and object name are set at
// construction so they exist before any setter runs: with no style and no labels, the name is
// empty and the id is "ButtonImageView".
ButtonImageView::ButtonImageView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    renewAccessibility();
}

void ButtonImageView::setButtonStyle(std::optional<ButtonStyle> style)
{
    // The style adds "selected" or "disabled" to the spoken name, so the accessibility texts are
    // renewed after the repaint request.
    m_buttonStyle = style;
    updateInView();
    renewAccessibility();
}

void ButtonImageView::setLabel(std::optional<QString> label)
{
    m_label = std::move(label);
    updateInView();
    renewAccessibility();
}

void ButtonImageView::setSubLabel(std::optional<QString> subLabel)
{
    m_subLabel = std::move(subLabel);
    updateInView();
    renewAccessibility();
}

void ButtonImageView::setLabelColor(std::optional<QColor> color)
{
    // Colours do not enter the spoken name, so only a repaint is asked for.
    m_labelColor = color;
    updateInView();
}

void ButtonImageView::setSubLabelColor(std::optional<QColor> color)
{
    m_subLabelColor = color;
    updateInView();
}

bool ButtonImageView::isSelected() const
{
    return m_buttonStyle == ButtonStyle::selectedEnabled || m_buttonStyle == ButtonStyle::selectedDisabled;
}

QString ButtonImageView::accessibilityId() const
{
    // Only a label that is exactly "add" gives the "AddButtonImageView" id; the add style alone
    // does not.
    return m_label == QStringLiteral("add") ? QStringLiteral("AddButtonImageView") : QStringLiteral("ButtonImageView");
}

QString ButtonImageView::accessibilityDescription() const
{
    const QString style = m_buttonStyle ? ButtonStyles::description(*m_buttonStyle) : QStringLiteral("none");
    // Absent labels and an absent style still keep both separators: a label "A" with no sublabel
    // and no style gives "A::none".
    return m_label.value_or(QString()) + QLatin1Char(':') + m_subLabel.value_or(QString()) + QLatin1Char(':') + style;
}

QString ButtonImageView::spokenDescription() const
{
    // The add style is spoken as "Add" whatever its labels hold.
    if (m_buttonStyle == ButtonStyle::add)
        return QStringLiteral("Add");
    QStringList words;
    // Absent and empty labels are skipped: a label "Photo", a sublabel "2" and the
    // selectedDisabled style give "Photo, 2, selected, disabled".
    for (const std::optional<QString>& text : { m_label, m_subLabel })
        if (text && !text->isEmpty())
            words << *text;
    if (isSelected())
        words << QStringLiteral("selected");
    if (m_buttonStyle == ButtonStyle::selectedDisabled || m_buttonStyle == ButtonStyle::unselectedDisabled)
        words << QStringLiteral("disabled");
    return words.join(QStringLiteral(", "));
}

bool ButtonImageView::isInView(const QWidget& view)
{
    // This checks geometry only, not visibility. Each step moves the shown rectangle into the
    // parent's coordinates and cuts it to the parent's rectangle, stopping at a window or once
    // nothing is left. A 10 by 10 view at x 95 in a parent 100 wide keeps a 5 px strip, so it
    // counts as in view.
    QRect shown = view.rect();
    for (const QWidget* w = &view; !shown.isEmpty() && !w->isWindow() && w->parentWidget(); w = w->parentWidget())
        shown = shown.translated(w->pos()) & w->parentWidget()->rect();
    return !shown.isEmpty();
}

void ButtonImageView::updateInView()
{
    if (isInView(*this))
        update();
}

bool ButtonImageView::event(QEvent* event)
{
    // Returning true marks a pending repaint as handled, so a view scrolled out of sight is not
    // painted.
    if (event->type() == QEvent::UpdateLater && !isInView(*this))
        return true;
    return QWidget::event(event);
}

void ButtonImageView::renewAccessibility()
{
    setAccessibleName(spokenDescription());
    setObjectName(accessibilityId());
}

std::optional<QColor> ButtonImageView::fillColor() const
{
    // No style and the add style have no fill; paintEvent draws those as a faint outline only.
    if (!m_buttonStyle)
        return std::nullopt;
    switch (*m_buttonStyle) {
    case ButtonStyle::selectedEnabled: return AppStyle::accentColor();
    case ButtonStyle::unselectedEnabled: return AppStyle::controlUnselectedColor();
    case ButtonStyle::selectedDisabled: return AppStyle::controlSelectedDisabledColor();
    case ButtonStyle::unselectedDisabled: return AppStyle::controlUnselectedDisabledColor().appearanceColor(this);
    case ButtonStyle::none: return palette().color(QPalette::Light);
    case ButtonStyle::add: return std::nullopt;
    }
    // Reached only for a value outside the enum.
    return std::nullopt;
}

QColor ButtonImageView::textColor() const
{
    // Light fills (luminance above 0.8) get their contrast colour. Any other fill gets the
    // palette's highlighted text, which pairs with the accent.
    const QColor fill = fillColor().value_or(palette().color(QPalette::Button));
    if (ColorContrast::luminance(fill) > 0.8)
        return ColorContrast::contrastColor(fill);
    return palette().color(QPalette::Active, QPalette::HighlightedText);
}

// Qt counts y downwards: a point `y` above the bottom edge lies at height() - y.
QPainterPath ButtonImageView::outline() const
{
    const qreal h = height();
    const qreal left = 0;
    // The tab is a band TAB_HEIGHT tall resting TAB_BOTTOM above the bottom edge. Its right end
    // comes to a point and its left end has a notch, each 10 px deep.
    const qreal right = TAB_WIDTH;
    const qreal bottom = h - TAB_BOTTOM;
    const qreal top = h - TAB_BOTTOM - TAB_HEIGHT;
    const qreal middle = h - TAB_BOTTOM - TAB_HEIGHT / 2.0;
    QPainterPath path;
    path.moveTo(left, bottom);
    path.lineTo(right - 10, bottom);
    path.lineTo(right, middle);
    path.lineTo(right - 10, top);
    path.lineTo(left, top);
    path.lineTo(left + 10, middle);
    path.closeSubpath();
    return path;
}

void ButtonImageView::paintEvent(QPaintEvent*)
{
    // The location is emitted on every paint of a selected tab, before anything is drawn.
    if (isSelected() && parentWidget() && parentWidget()->isVisible())
        emit updateSelectorLocation(parentWidget());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = outline();
    const qreal h = height();
    if (!m_buttonStyle || *m_buttonStyle == ButtonStyle::add) {
        QColor faint = palette().color(QPalette::ButtonText);
        faint.setAlphaF(0.3f);
        painter.setPen(QPen(faint, 1));
        painter.drawPath(path);
        if (m_buttonStyle == ButtonStyle::add) {
            // The ⊕ in the text colour: it stands out of light and dark palettes alike.
            const QRectF square(22, h - 27 - 26, 26, 26);
            painter.setPen(QPen(palette().color(QPalette::ButtonText), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(square.adjusted(2, 2, -2, -2));
            const QPointF centre = square.center();
            painter.drawLine(centre - QPointF(6, 0), centre + QPointF(6, 0));
            painter.drawLine(centre - QPointF(0, 6), centre + QPointF(0, 6));
        }
        return;
    }

    // This has a value here: the only styles without a fill returned above.
    const QColor fill = *fillColor();
    // The soft shadow below and right of the tab.
    QColor shadow(Qt::black);
    shadow.setAlphaF(0.2f);
    // The shadow is drawn first, so the tab covers it except along its offset edges.
    painter.fillPath(path.translated(2, 2), shadow);
    fillControlGradient(painter, path, fill);

    // The tab has a fixed size in pixels, so its texts do too.
    QFont font = this->font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(textColor());
    const qreal middle = h - TAB_BOTTOM - TAB_HEIGHT / 2.0;
    // The label sits in the 14 px above the tab's middle and the sublabel in the 14 px below, both
    // 3 px right of the left edge.
    painter.drawText(QRectF(3, middle - 14, TAB_WIDTH, 14), Qt::AlignHCenter | Qt::AlignVCenter, m_label.value_or(QString()));
    painter.drawText(QRectF(3, middle, TAB_WIDTH, 14), Qt::AlignHCenter | Qt::AlignVCenter, m_subLabel.value_or(QString()));
}

void ButtonImageView::fillControlGradient(QPainter& painter, const QPainterPath& clipPath, const QColor& color) const
{
    // At level 1.0 this is white with the colour's own alpha.
    const QColor light = AppStyle::highlighted(color, 1.0);
    const QColor dark = AppStyle::shaded(color, 0.2);
    // Saving and restoring keeps the pen and the clip from reaching the text that paintEvent draws
    // afterwards.
    painter.save();
    painter.setPen(QPen(AppStyle::strokeColor(this), 1));
    painter.drawPath(clipPath);
    // Dark at the bottom edge, the fill at 80 % of the height, light at the top.
    QLinearGradient gradient(0, height(), 0, 0);
    gradient.setColorAt(0.0, dark);
    gradient.setColorAt(0.8, color);
    gradient.setColorAt(1.0, light);
    painter.setClipPath(clipPath);
    painter.fillRect(rect(), gradient);
    painter.restore();
}

QImage ButtonImageView::image()
{
    // The image is sized in device pixels and starts transparent, so it stays sharp on
    // high-density screens and is clear outside the tab.
    QImage picture(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture.fill(Qt::transparent);
    // A widget 9 px tall or less leaves nothing to render, so the image stays blank.
    if (height() <= 9)
        return picture;
    // Only the button itself, without the background of the window.
    render(&picture, QPoint(0, 9), QRegion(0, 0, width(), height() - 9), QWidget::DrawChildren);
    return picture;
}
