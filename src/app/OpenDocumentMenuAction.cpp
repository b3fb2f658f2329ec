// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OpenDocumentMenuAction.h"

#include "app/DialogStartFolders.h"
#include "app/MainWindow.h"
#include "app/OpenPanel.h"
#include "core/AppNotification+Typed.h"
#include "uikit/FileDialogFolder.h"
#include "uikit/FileDialogs.h"

void OpenDocumentMenuAction::openDocument(QObject*)
{
    open(OpenPanel::Mode::files);
}

void OpenDocumentMenuAction::openFolder(QObject*)
{
    open(OpenPanel::Mode::folder);
}

void OpenDocumentMenuAction::open(OpenPanel::Mode mode)
{
    MainWindow* window = MainWindow::mainWindow();
    // Without a main window there is nothing to parent the panel to, so the command does nothing.
    if (!window)
        return;
    // While a panel from an earlier request is still held, it is only raised, so both commands
    // share at most one panel.
    if (m_panel) {
        m_panel->raise();
        return;
    }
    auto* panel = FileDialogs::make<OpenPanel>(mode, window);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The key differs by mode, so the files panel and the folder panel keep separate start
    // folders.
    FileDialogFolder::attach(panel, mode == OpenPanel::Mode::files ? QStringLiteral("openFiles") : QStringLiteral("openFolder"),
        DialogStartFolders::openedFolder());
    m_panel = panel;
    connect(panel, &QDialog::finished, this, [panel](int result) {
        // A cancelled panel posts nothing; an accepted one posts its URLs with a replace action.
        if (result == QDialog::Accepted)
            AppNotification::OpenFolder::post(panel->urls(), true, FileAction::replace);
    });
    // Window-modal, like a sheet: open() returns at once.
    panel->open();
}
