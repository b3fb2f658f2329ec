// SPDX-License-Identifier: GPL-3.0-or-later
#include "ruleui/DescriptionEditView.h"

#include "tokenui/TextLengthValidator.h"
#include "uikit/PopoverCommandKeys.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

// A Qt::Popup, so it closes when the user clicks elsewhere; the texts are loaded only when it is
// first shown.
DescriptionEditView::DescriptionEditView(QWidget* parent)
    : QWidget(parent, Qt::Popup)
    , m_tooltipTextField(new QLineEdit(this))
    , m_helpTextField(new QLabel(this))
    , m_binButton(new QToolButton(this))
{
    // Every close also deletes the popup, and hideEvent reports the value first.
    setAttribute(Qt::WA_DeleteOnClose);
    // A list holding more would not open again.
    TextLengthValidator::install(m_tooltipTextField);
    m_helpTextField->setWordWrap(true);
    m_helpTextField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_helpTextField->setMinimumWidth(320);
    m_binButton->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    m_binButton->setAutoRaise(true);
    m_binButton->setAccessibleName(QStringLiteral("Remove Description"));
    m_binButton->setToolTip(QStringLiteral("Remove the description"));
    m_tooltipTextField->setAccessibleName(QStringLiteral("Description"));
    m_tooltipTextField->setPlaceholderText(QStringLiteral("Description, shown as the button's tool tip"));
    setAccessibleName(QStringLiteral("Description"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_tooltipTextField, 0, 0);
    layout->addWidget(m_binButton, 0, 1);
    layout->addWidget(m_helpTextField, 1, 0, 1, 2);
    connect(m_tooltipTextField, &QLineEdit::returnPressed, this, &DescriptionEditView::tooltipChanged);
    connect(m_binButton, &QToolButton::clicked, this, &DescriptionEditView::binButtonAction);
}

// The values are only stored here; viewDidLoad puts them in the fields later, through loadView.
DescriptionEditView::DescriptionEditView(const QString& helpText, const QString& description,
    CompletionHandler completionHandler, QWidget* parent)
    : DescriptionEditView(parent)
{
    m_helpTextValue = helpText;
    m_descriptionValue = description;
    m_completionHandler = std::move(completionHandler);
}

void DescriptionEditView::presentBeside(QWidget* anchor)
{
    // The texts go in before the size is taken, so the help text is never cut.
    loadView();
    adjustSize();
    // Places the popup right of the anchor, centred on it vertically. It is then kept on screen:
    // the right edge is clipped, and std::max keeps the top on screen when the popup is taller
    // than the space.
    QPoint origin = anchor->mapToGlobal(QPoint(anchor->width(), (anchor->height() - sizeHint().height()) / 2));
    if (const QScreen* screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        origin.setX(std::min(origin.x(), available.right() - width()));
        origin.setY(std::clamp(origin.y(), available.top(), std::max(available.top(), available.bottom() - height())));
    }
    move(origin);
    show();
}

// loadView does nothing here when presentBeside already loaded the texts.
void DescriptionEditView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    loadView();
    m_tooltipTextField->setFocus(Qt::PopupFocusReason);
    // The popup takes the keyboard focus only after its show event.
    QMetaObject::invokeMethod(this, &DescriptionEditView::viewDidAppear, Qt::QueuedConnection);
}

// Every hide reports the value, whether it came from Return, the bin button, Escape or a click
// outside.
void DescriptionEditView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    viewWillDisappear();
}

// Escape marks the typing discarded, so the handler gets the description as it was before typing
// or the bin.
void DescriptionEditView::keyPressEvent(QKeyEvent* event)
{
    // Reaches the popover only where the field left the key alone.
    if (event->matches(QKeySequence::Cancel)) {
        m_typingDiscarded = true;
        close();
        return;
    }
    // Other command keys close the popup and reach the parent window.
    if (PopoverCommandKeys::closeAndForward(this, parentWidget() ? parentWidget()->window() : nullptr, *event))
        return;
    QWidget::keyPressEvent(event);
}

// Loads the texts at most once, so a second show keeps whatever the user typed.
void DescriptionEditView::loadView()
{
    if (m_viewLoaded)
        return;
    m_viewLoaded = true;
    viewDidLoad();
}

void DescriptionEditView::paintEvent(QPaintEvent*)
{
    // A popup has no frame of its own: a border sets it off from the window below.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void DescriptionEditView::viewDidLoad()
{
    m_helpTextField->setText(m_helpTextValue);
    m_tooltipTextField->setText(m_descriptionValue);
}

// Moves the cursor to the end without a selection, but only while the field still has the focus.
void DescriptionEditView::viewDidAppear()
{
    if (!m_tooltipTextField->hasFocus())
        return;
    m_tooltipTextField->deselect();
    m_tooltipTextField->end(false);
}

// Unless the typing was discarded, the field's text becomes the value. The handler is called on
// every hide.
void DescriptionEditView::viewWillDisappear()
{
    if (m_viewLoaded && !m_typingDiscarded)
        m_descriptionValue = m_tooltipTextField->text();
    if (m_completionHandler)
        m_completionHandler(m_descriptionValue);
}

// Return commits the text and closes the popup.
void DescriptionEditView::tooltipChanged()
{
    m_descriptionValue = m_tooltipTextField->text();
    close();
}

// Clears both the field and the value, so the handler receives an empty description.
void DescriptionEditView::binButtonAction()
{
    m_tooltipTextField->clear();
    m_descriptionValue.clear();
    close();
}
