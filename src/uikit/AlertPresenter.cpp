// SPDX-License-Identifier: GPL-3.0-or-later
#include "uikit/AlertPresenter.h"

#include "platform/NotificationQueue.h"
#include "uikit/KeyRepeat.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QPushButton>
#include <QStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {
AlertPresenter* currentPresenter = nullptr;

constexpr int TEXT_WIDTH = 300;
// The rows all lists show together before they scroll; each shows at least a few.
constexpr int LIST_ROWS = 12;
constexpr int LIST_MIN_ROWS = 3;

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMinimumWidth(TEXT_WIDTH);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setText(text);
    return label;
}
// Escapes the text and makes each http(s) address a link to itself, so text
// from outside can never bring markup of its own.
QLabel* linkLabel(const QString& text, QWidget* parent)
{
    static const QRegularExpression address(QStringLiteral(R"(https?://[^\s<>"]+)"));
    QString html;
    qsizetype last = 0;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        html += text.mid(last, match.capturedStart() - last).toHtmlEscaped();
        const QString url = match.captured().toHtmlEscaped();
        html += QStringLiteral("<a href=\"%1\">%1</a>").arg(url);
        last = match.capturedEnd();
    }
    html += text.mid(last).toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    QLabel* label = plainLabel(QString(), parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setOpenExternalLinks(true);
    label->setText(html);
    return label;
}
// Holds a text that may be taller than the screen. It asks for the text's
// whole height but needs only a few lines: a window opens at most two thirds
// of its screen tall, and the text scrolls in what that leaves it. (A bound
// on the alert's size would not do: a label's own height is its minimum,
// which wins over any maximum.)
class TextScroller : public QScrollArea {
public:
    TextScroller(QLabel* text, QWidget* parent)
        : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        setWidget(text);
        setFocusPolicy(Qt::NoFocus);
    }

    QSize sizeHint() const override
    {
        const int width = widget()->sizeHint().width();
        return { width + verticalScrollBar()->sizeHint().width(), widget()->heightForWidth(width) };
    }

    QSize minimumSizeHint() const override
    {
        return { TEXT_WIDTH + verticalScrollBar()->sizeHint().width(), LIST_MIN_ROWS * fontMetrics().height() };
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        // A text that does not fit takes a Tab stop, so that the arrow and
        // page keys scroll it; one that fits stays out of the way.
        setFocusPolicy(verticalScrollBar()->maximum() > 0 ? Qt::TabFocus : Qt::NoFocus);
    }
};
// Keys that only move about the alert; every other key may answer it.
bool movesOnly(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

// Only a key pressed for the alert answers it. A focused button takes Return
// and Enter with any modifier as a press, and the dialog Enter of the keypad
// with one: with a modifier they are the window's commands (Ctrl+Return
// renames). A key held down repeats: its repeats come from a press made
// before the alert showed, or made once, and never answer it; nor does the
// release of a key pressed before.
class AnsweringKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (isReturn && (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return true;
        if (movesOnly(key->key()))
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::KeyPress) {
            if (KeyRepeat::isRepeat(*key))
                return true;
            m_pressed.insert(key->key());
        } else if (key->isAutoRepeat() || !m_pressed.contains(key->key())) {
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The keys pressed since the alert showed.
    QSet<int> m_pressed;
};
} // namespace

AlertPresenter& AlertPresenter::current()
{
    static DialogAlertPresenter dialogPresenter;
    return currentPresenter ? *currentPresenter : dialogPresenter;
}

void AlertPresenter::setCurrent(AlertPresenter* presenter)
{
    currentPresenter = presenter;
}

int DialogAlertPresenter::runAlert(const AlertRequest& request)
{
    return runAlertWithCheckbox(request).button;
}

namespace {
// Lays the request out in `dialog`; a pressed button hands its index to
// `pressed` and closes the dialog. Answers the checkbox, if any.
QCheckBox* buildAlert(QDialog& dialog, const AlertRequest& request, const std::function<void(int)>& pressed)
{
    dialog.setWindowTitle(QApplication::applicationDisplayName());

    auto* icon = new QLabel(&dialog);
    const auto standardIcon = request.style == AlertStyle::warning ? QStyle::SP_MessageBoxWarning
                                                                   : QStyle::SP_MessageBoxInformation;
    const int iconSize = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
    icon->setPixmap(dialog.style()->standardIcon(standardIcon, nullptr, &dialog).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);

    auto* message = plainLabel(request.messageText, &dialog);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    auto* informative = request.linkify ? linkLabel(request.informativeText, &dialog)
                                        : plainLabel(request.informativeText, &dialog);
    auto* informativeScroller = new TextScroller(informative, &dialog);
    informativeScroller->setAccessibleName(request.informativeText);
    informativeScroller->setVisible(!request.informativeText.isEmpty());

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    const QStringList titles = request.buttons.isEmpty() ? QStringList { QStringLiteral("OK") } : request.buttons;
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QPushButton(&dialog);
        // An ampersand in a title is text, not a mnemonic marker.
        button->setText(QString(titles[i]).replace(QLatin1Char('&'), QStringLiteral("&&")));
        if (i < request.keyEquivalents.size() && !request.keyEquivalents[i].isEmpty())
            button->setShortcut(QKeySequence(request.keyEquivalents[i]));
        if (i == 0) {
            button->setDefault(true);
            button->setFocus();
        }
        buttonRow->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, pressed, i] {
            pressed(i);
            dialog.accept();
        });
    }
    auto* texts = new QVBoxLayout;
    texts->addWidget(message);
    texts->addWidget(informativeScroller);
    const qsizetype rowsPerList
        = request.lists.isEmpty() ? 0 : std::max<qsizetype>(LIST_MIN_ROWS, LIST_ROWS / request.lists.size());
    for (const AlertList& list : request.lists) {
        auto* title = plainLabel(list.title, &dialog);
        auto* items = new QListWidget(&dialog);
        items->addItems(list.items);
        items->setAccessibleName(list.title);
        items->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        items->setUniformItemSizes(true);
        const int rows = static_cast<int>(std::min(list.items.size(), rowsPerList));
        const int rowHeight = std::max(items->sizeHintForRow(0), items->fontMetrics().height());
        items->setFixedHeight(rows * rowHeight + 2 * items->frameWidth()
            + items->horizontalScrollBar()->sizeHint().height());
        title->setBuddy(items);
        texts->addWidget(title);
        texts->addWidget(items);
    }
    QCheckBox* checkbox = nullptr;
    if (!request.checkboxTitle.isEmpty()) {
        checkbox = new QCheckBox(request.checkboxTitle, &dialog);
        texts->addWidget(checkbox);
    }
    auto* body = new QHBoxLayout;
    body->addWidget(icon);
    body->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(body);
    layout->addLayout(buttonRow);
    // On every control: a key goes to the focused one first, then up to the dialog.
    KeyRepeat::install();
    auto* answeringKeys = new AnsweringKeyFilter(&dialog);
    dialog.installEventFilter(answeringKeys);
    for (QWidget* control : dialog.findChildren<QWidget*>())
        control->installEventFilter(answeringKeys);
    return checkbox;
}
} // namespace

AlertAnswer DialogAlertPresenter::runAlertWithCheckbox(const AlertRequest& request)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowModality(Qt::ApplicationModal);
    int pressed = AlertPresenter::NO_BUTTON;
    QCheckBox* checkbox = buildAlert(dialog, request, [&pressed](int i) { pressed = i; });
    ModalScope modal;
    dialog.exec();
    return { pressed, checkbox && checkbox->isChecked() };
}

void DialogAlertPresenter::showNotice(const AlertRequest& request)
{
    if (m_notice)
        m_notice->close();
    auto* dialog = new QDialog(QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::NonModal);
    // Typing in the window goes on where it was; a screen reader hears the
    // notice from the alert event.
    dialog->setAttribute(Qt::WA_ShowWithoutActivating);
    dialog->setAccessibleName(request.messageText);
    dialog->setAccessibleDescription(request.informativeText);
    buildAlert(*dialog, request, [](int) { });
    m_notice = dialog;
    dialog->show();
    QAccessibleEvent alert(dialog, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void DialogAlertPresenter::presentSheet(QDialog* sheet, QWidget* parent)
{
    if (parent && sheet->parentWidget() != parent->window())
        sheet->setParent(parent->window(), sheet->windowFlags());
    // open() shows the dialog window-modal and returns at once.
    sheet->open();
}

void DialogAlertPresenter::dismissSheet(QDialog* sheet)
{
    sheet->hide();
    // Hidden sheets belong to no window, so closing a window never takes one along.
    sheet->setParent(nullptr, sheet->windowFlags());
}
