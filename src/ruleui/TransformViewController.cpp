// SPDX-License-Identifier: GPL-3.0-or-later
#include "ruleui/TransformViewController.h"

#include "core/AppNotification+Typed.h"
#include "core/DelayedUpdateWorker.h"
#include "core/UserInputBlockObserver.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "rules/Transformers.h"
#include "ruleui/ButtonCollectionView.h"
#include "ruleui/ButtonViewController.h"
#include "ruleui/ButtonViewDataSource.h"
#include "ruleui/ButtonViewDelegate.h"
#include "ruleui/SelectorLineView.h"
#include "uikit/KeyRepeat.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>

// The message shown by postCommitChanges and renameRequestRefused when a rename is held back
// because the list does not yet show the fields' names.
const QString TransformViewController::NOT_SHOWN_YET = QStringLiteral(
    "Nothing was renamed yet: the list is being updated to the rules as the fields show them. Check the new names, "
    "then rename again.");

// The rule buttons sit in a horizontal scroll area, followed by the progress bar, the file count
// and the Rename button. The selector line runs under the row. The order of the steps at the end
// matters: the button view is filled before its height fixes the scroll area's height.
TransformViewController::TransformViewController(Transformers* transformers, QWidget* parent)
    : QWidget(parent)
    // Parented by the layout below, after the rule buttons: Tab reaches them first.
    , m_renameButton(new QPushButton(QStringLiteral("Rename")))
    , m_buttonView(new QWidget(this))
    , m_buttonScrollArea(new QScrollArea(this))
    , m_fileCountLabel(new QLabel(this))
    , m_progressIndicator(new QProgressBar(this))
    , m_selectorLine(new SelectorLineView(this))
    , m_buttonViewController(new ButtonViewController(m_buttonView))
{
    // However many rules there are, the bar fits the window: the buttons scroll.
    m_buttonScrollArea->setWidget(m_buttonView);
    // Resizable contents, no vertical scroll bar and a fixed height keep the buttons in one row
    // that scrolls only sideways.
    m_buttonScrollArea->setWidgetResizable(true);
    m_buttonScrollArea->setFrameShape(QFrame::NoFrame);
    m_buttonScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_buttonScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_buttonScrollArea->setFocusPolicy(Qt::NoFocus);
    m_buttonScrollArea->setBackgroundRole(QPalette::Window);
    m_buttonScrollArea->viewport()->setBackgroundRole(QPalette::Window);
    m_buttonScrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout;
    row->addWidget(m_buttonScrollArea, 1);
    row->addWidget(m_progressIndicator);
    row->addWidget(m_fileCountLabel);
    row->addWidget(m_renameButton);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 0);
    column->setSpacing(0);
    column->addLayout(row);
    column->addWidget(m_selectorLine);
    auto* buttonLayout = new QHBoxLayout(m_buttonView);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addWidget(m_buttonViewController);

    m_progressIndicator->setRange(0, 0); // busy, no amount
    m_progressIndicator->setMaximumWidth(40);
    m_progressIndicator->setTextVisible(false);
    connect(m_renameButton, &QPushButton::clicked, this, &TransformViewController::renameButtonClicked);
    connect(m_buttonViewController->collectionView(), &ButtonCollectionView::selectorViewChanged, this,
        &TransformViewController::updateSelectorLocation);
    // The selector line follows the buttons when they scroll.
    connect(m_buttonScrollArea->horizontalScrollBar(), &QScrollBar::valueChanged, m_selectorLine,
        qOverload<>(&QWidget::update));
    m_renameButton->setAccessibleName(QStringLiteral("Rename"));
    m_renameButton->setAccessibleDescription(QStringLiteral("Renames the listed files on disk with the new names."));
    m_renameButton->setAutoDefault(false);
    // Space would click the focused button: only Return or Enter rename from the keyboard.
    m_renameButton->installEventFilter(this);
    m_fileCountLabel->setAccessibleName(QStringLiteral("Files to rename"));
    m_fileCountLabel->setContentsMargins(8, 0, 8, 0);
    m_progressIndicator->setAccessibleName(QStringLiteral("Work in progress"));
    m_selectorLine->setAccessibleName(QStringLiteral("Selected rename action"));

    // keyPressEvent relies on KeyRepeat::isRepeat to drop the repeats of a held Return.
    KeyRepeat::install();
    initButtonView(transformers);
    // Room for the buttons and, when they do not fit, the scroll bar under them.
    m_buttonScrollArea->setFixedHeight(m_buttonViewController->sizeHint().height()
        + m_buttonScrollArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    initObservers();
    // With no validation result yet, m_renameCount is empty, so Rename starts disabled. The
    // progress bar stays hidden until a message arrives.
    updateRenameButton();
    m_progressIndicator->hide();
}

void TransformViewController::initButtonView(Transformers* transformers)
{
    // Without transformers, the button view is left empty.
    if (!transformers)
        return;
    auto* dataSource = new ButtonViewDataSource(transformers, m_buttonViewController);
    auto* delegate = new ButtonViewDelegate(transformers, m_buttonViewController);
    m_buttonViewController->setup(transformers, dataSource, delegate);
}

void TransformViewController::initObservers()
{
    auto& center = NotificationCenter::defaultCenter();
    // Blocking and unblocking user input drive the rename run's state and the Rename button. The
    // four notifications feed the file count, the progress bar and the write-back flag.
    new UserInputBlockObserver(
        [this](bool blocked) { blocked ? disableUserInputEvent() : enableUserInputEvent(); }, this);
    center.addObserver(this, NotificationName::validationResult, [this](const Notification& n) { fileValidationResultEvent(n); });
    center.addObserver(this, NotificationName::showProgressIndicator, [this](const Notification& n) { showProgressIndicator(n); });
    center.addObserver(this, NotificationName::hideProgressIndicator, [this](const Notification& n) { hideProgressIndicator(n); });
    center.addObserver(this, NotificationName::transformButtonUpdated, [this](const Notification&) { transformButtonUpdatedEvent(); });
}

// A null clock means the system clock. enableUserInputEvent and isSecondRequest both read time
// through it.
void TransformViewController::setClock(Clock* clock)
{
    m_clock = clock ? clock : &Clock::system();
}

// An empty function counts as no preview pending.
void TransformViewController::setPreviewPending(std::function<bool()> previewPending)
{
    m_previewPending = std::move(previewPending);
}

void TransformViewController::updateRenameButton()
{
    // Rename is enabled only while input is allowed and the last result had more than zero files
    // to rename.
    m_renameButton->setEnabled(m_userInputEnabled && m_renameCount && *m_renameCount > 0);
}

void TransformViewController::enableUserInputEvent()
{
    // The end of a run is timestamped so that isSecondRequest can ignore a request that follows it
    // too closely.
    if (m_runGoing) {
        m_runGoing = false;
        m_runEndedAt = m_clock->now();
    }
    m_userInputEnabled = true;
    updateRenameButton();
}

void TransformViewController::disableUserInputEvent()
{
    // The input a requested run blocks is given back when the run ends.
    if (m_runRequested) {
        // Only a block that follows a posted commit counts as a run. A block for other work leaves
        // m_runGoing unset.
        m_runRequested = false;
        m_runGoing = true;
    }
    m_userInputEnabled = false;
    updateRenameButton();
}

void TransformViewController::transformButtonUpdatedEvent()
{
    // The run wrote the renamed files back: the names shown until the next
    // preview are the old ones, and renaming by them again renames twice.
    if (m_runGoing)
        m_awaitingPreview = true;
}

void TransformViewController::fileValidationResultEvent(const Notification& notification)
{
    // A notification without a result changes nothing.
    const FileValidationResultRef result = AppNotification::ValidationResult::get(notification);
    if (!result)
        return;
    // The first result after the write-back is the renamed files' preview.
    m_awaitingPreview = false;
    m_renameCount = result->renameCount;
    // For 10 files, 2 errors and 7 renames, the tool tip lists the three counts, and the label
    // shows "7 files".
    m_renameButton->setToolTip(QStringLiteral("   Total: %1\n   Errors: %2\n   Rename: %3")
                                   .arg(result->totalCount)
                                   .arg(result->errorCount)
                                   .arg(result->renameCount));
    updateLabels();
    updateProgressIndicatorAnimation();
}

// The selector line moves at once. The scroll into view waits for a zero-delay timer, and the
// QPointer skips it if the button was deleted in the meantime.
void TransformViewController::updateSelectorLocation(QWidget* sender)
{
    m_selectorLine->setSelectorView(sender);
    // A reloaded button gets its place once the layouts have run.
    QTimer::singleShot(0, this, [this, button = QPointer<QWidget>(sender)] {
        if (button)
            m_buttonScrollArea->ensureWidgetVisible(button, 8, 0);
    });
}

QString TransformViewController::countText(qint64 renameCount)
{
    // The totals and errors are the Rename button's tool tip.
    return renameCount == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(renameCount);
}

void TransformViewController::updateLabels()
{
    m_fileCountLabel->show();
    // Without a count, the label is emptied and the Rename button's state is left as it was.
    if (!m_renameCount) {
        m_fileCountLabel->setText(QString());
        return;
    }
    m_fileCountLabel->setText(countText(*m_renameCount));
    updateRenameButton();
}

void TransformViewController::showProgressIndicator(const Notification& notification)
{
    const auto payload = AppNotification::ShowProgressIndicator::get(notification);
    // Several messages can be pending at once. Each is kept with its id until a hide notification
    // with that id arrives.
    m_progressMessages.append({ payload.messageId, payload.message });
    updateLabels();
    updateProgressIndicatorAnimation();
}

void TransformViewController::hideProgressIndicator(const Notification& notification)
{
    const QString id = AppNotification::HideProgressIndicator::get(notification);
    // Removes every message with that id. An unknown id removes nothing.
    m_progressMessages.removeIf([&](const ProgressMessage& m) { return m.id == id; });
    updateLabels();
    updateProgressIndicatorAnimation();
}

void TransformViewController::updateProgressIndicatorAnimation()
{
    if (m_progressMessages.isEmpty()) {
        m_progressIndicator->hide();
        return;
    }
    // The bar shows the oldest pending message as its tool tip.
    m_progressIndicator->setToolTip(m_progressMessages.first().message);
    m_progressIndicator->show();
}

bool TransformViewController::isSecondRequest() const
{
    if (m_awaitingPreview)
        return true;
    // A double click, or a key pressed twice, that the run outpaced.
    const auto interval = std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    // With a 400 ms double-click interval and a run that ended at 1000 ms, a request at 1300 ms is
    // ignored and one at 1500 ms goes ahead. Before any run has ended, only m_awaitingPreview can
    // refuse a request.
    return m_runEndedAt && m_clock->now() - *m_runEndedAt < interval;
}

bool TransformViewController::previewShowsTheFields()
{
    // The run renames by the rules as stored: typing not taken yet becomes a
    // step first. What that changes is previewed before anything is renamed.
    DelayedUpdateWorker::saveNow();
    // After the flush, a pending preview means the list may still show names from before the
    // flush, so the rename is refused.
    return !m_previewPending || !m_previewPending();
}

void TransformViewController::postCommitChanges()
{
    // The second-request check comes first, so a repeated click is dropped without flushing edits
    // or showing the status message.
    if (isSecondRequest()) {
        Log::debug(Log::Category::ui, "Rename request ignored: the last run ended a moment ago or its result is not shown yet.");
        return;
    }
    if (!previewShowsTheFields()) {
        Log::debug(Log::Category::ui, "Rename request ignored: the list does not show the new names yet.");
        emit statusMessage(NOT_SHOWN_YET);
        return;
    }
    // Marks the request so that the next input block is taken as this run's start.
    m_runRequested = true;
    AppNotification::post(NotificationName::commitChanges, {}, std::nullopt, QStringLiteral("renameFiles()"));
}

void TransformViewController::renameRequestRefused()
{
    // Clears the request, so a later block for other work is not taken as a run.
    m_runRequested = false;
    emit statusMessage(NOT_SHOWN_YET);
}

void TransformViewController::renameButtonClicked()
{
    postCommitChanges();
}

void TransformViewController::keyPressEvent(QKeyEvent* event)
{
    // Return or Enter renames only while the button itself has the focus; a
    // Return meant for another control never starts a rename, nor do the
    // repeats of one held down.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_renameButton->hasFocus()) {
        // Held-down repeats are swallowed here, so they never reach the base class either.
        if (KeyRepeat::isRepeat(*event))
            return;
        // With Rename disabled, the key falls through to QWidget::keyPressEvent.
        if (m_renameButton->isEnabled()) {
            Log::debug(Log::Category::ui, "Accessibility is focussed on the rename button, rename by pressing enter is supported.");
            postCommitChanges();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool TransformViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Both press and release of Space or Select are swallowed, so the button never sees a complete
    // click from them.
    if (watched == m_renameButton && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Select)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TransformViewController::validateRenameMenuItem() const
{
    return m_renameButton->isEnabled();
}

void TransformViewController::renameFiles(QObject*)
{
    postCommitChanges();
}

bool TransformViewController::validateMenuItem(QAction* item) const
{
    // Only actions whose "selector" property is "renameFiles:" are handled. Each such action is
    // valid exactly when the Rename button is enabled.
    return item && item->property("selector").toString() == QLatin1String("renameFiles:") && validateRenameMenuItem();
}

QList<QObject*> TransformViewController::childViewControllers() const
{
    // The button view controller is this view's only child controller.
    return { m_buttonViewController };
}
