// SPDX-License-Identifier: GPL-3.0-or-later
#include "filetable/QuickLookController.h"

#include "core/AppNotification+Typed.h"
#include "filetable/PreviewWindow.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QWidget>

// Created on the first call. If the application object deletes it, the QPointer turns null and a
// later call makes a new one.
QuickLookController& QuickLookController::shared()
{
    // Owned by the application object, so it goes (with a preview window of no
    // other owner) before the application does.
    static QPointer<QuickLookController> instance;
    if (!instance) {
        instance = new QuickLookController;
        // The constructor is private and takes no parent, so the parent is set after construction.
        instance->setParent(QCoreApplication::instance());
    }
    return *instance;
}

QuickLookController::QuickLookController()
{
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, NotificationName::showOrHideQuickLook,
        [this](const Notification& notification) { showOrHideQuickLookEvent(notification); });
    center.addObserver(this, NotificationName::updateQuickLook,
        [this](const Notification& notification) { updateQuickLookEvent(notification); });
}

// A window with the table's window as parent is deleted with that window. One with no parent is
// deleted here, and the QPointer is null if the window is already gone.
QuickLookController::~QuickLookController()
{
    if (m_previewWindow && !m_previewWindow->parent())
        delete m_previewWindow;
}

bool QuickLookController::isPreviewVisible() const
{
    return m_previewWindow && m_previewWindow->isVisible();
}

void QuickLookController::setPreviewedFile(const Notification& notification)
{
    const std::optional<QVariant> file = AppNotification::ShowHideQuickLook::getFile(notification);
    if (file && file->canConvert<File>())
        m_previewedFile = file->value<File>();
    else
        m_previewedFile.reset();
}

QString QuickLookController::previewedPath() const
{
    return m_previewedFile ? m_previewedFile->sourceUrl().toLocalFile() : QString();
}

// An identity is given only when the file info has both a device and an inode.
std::optional<ReadableFile::Identity> QuickLookController::previewedIdentity() const
{
    // A link is listed as itself; the preview shows what it leads to.
    if (!m_previewedFile || m_previewedFile->source.isSymbolicLink())
        return std::nullopt;
    const ExtendedFileInfo& info = *m_previewedFile->source.fileInfo;
    if (!info.device || !info.inode)
        return std::nullopt;
    return ReadableFile::Identity { *info.device, *info.inode };
}

PreviewWindow* QuickLookController::makePreviewWindow(QObject* responder)
{
    if (!m_previewWindow) {
        // A tool window of the table's window stays above it and goes with it.
        auto* widget = qobject_cast<QWidget*>(responder);
        // When the responder is no widget, the window is top-level with no parent.
        m_previewWindow = new PreviewWindow(widget ? widget->window() : nullptr);
    }
    return m_previewWindow;
}

void QuickLookController::showOrHideQuickLookEvent(const Notification& notification)
{
    setPreviewedFile(notification);
    QObject* responder = AppNotification::ShowHideQuickLook::getResponder(notification);
    PreviewWindow* window = makePreviewWindow(responder);
    window->setResponder(responder);
    // A visible window is only hidden; the announced file is recorded but not loaded. A hidden one
    // loads it, then is raised and activated so it takes the keys.
    if (window->isVisible()) {
        window->hide();
        return;
    }
    window->setPath(previewedPath(), previewedIdentity());
    window->show();
    window->raise();
    window->activateWindow();
}

// While the window is hidden, an update only records the file; it is loaded at the next show.
void QuickLookController::updateQuickLookEvent(const Notification& notification)
{
    setPreviewedFile(notification);
    if (isPreviewVisible())
        m_previewWindow->setPath(previewedPath(), previewedIdentity());
}
