// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OpenRecipeMenuAction.h"

#include "app/AccessoryPanelView.h"
#include "app/DialogStartFolders.h"
#include "app/MainWindow.h"
#include "app/RecipeChangesAlert.h"
#include "core/AppNotification+Typed.h"
#include "platform/NotificationCenter.h"
#include "rules/Recipe.h"
#include "uikit/FileDialogFolder.h"
#include "uikit/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

// The accessory view is made once per action and kept across panels: each Open panel borrows it
// through bind, and the finished handler hands it back.
OpenRecipeMenuAction::OpenRecipeMenuAction()
    : m_accessoryView(new AccessoryPanelView)
{
    // Lets other parts of the app ask for a recipe by URL or JSON without showing the panel; the
    // observer is registered under this object.
    NotificationCenter::defaultCenter().addObserver(
        this, NotificationName::openRecipe, [this](const Notification& n) { openRecipeEvent(n); });
}

// Only an unparented view is deleted here, because while a panel holds it as a child, that panel's
// Qt ownership deletes it.
OpenRecipeMenuAction::~OpenRecipeMenuAction()
{
    // Kept while no panel holds it.
    if (m_accessoryView && !m_accessoryView->parent())
        delete m_accessoryView.data();
}

void OpenRecipeMenuAction::openRecipe(QObject* sender)
{
    MainWindow* window = MainWindow::mainWindow();
    if (!window)
        return;
    // A second request while a panel is held only raises that panel, so only one Open panel exists
    // at a time.
    if (m_panel) {
        m_panel->raise();
        return;
    }
    // Asked before the panel appears: cancelling the alert, or a failed save, means no panel shows
    // at all.
    if (!RecipeChangesAlert::mayReplaceRecipe())
        return;
    // The widget-based panel, so that it can carry the chooser.
    auto* panel = FileDialogs::make<QFileDialog>(window, QStringLiteral("Open Recipe"));
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    // The filter reads "Recipes (*.<ext>)", using the extension from Recipe.
    panel->setNameFilter(QStringLiteral("Recipes (*.%1)").arg(Recipe::RECIPE_FILE_EXTENTION));
    // Folders stay listed so the user can move through them and also pick one; a picked folder is
    // treated as a folder recipe below.
    panel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    panel->setFileMode(QFileDialog::ExistingFile);
    FileDialogFolder::attach(panel, QStringLiteral("openRecipe"), DialogStartFolders::recipeFolder());
    m_panel = panel;
    if (m_accessoryView)
        m_accessoryView->bind(panel);
    // self lets the handler tell whether this action is gone by the time the panel finishes.
    const QPointer<OpenRecipeMenuAction> self(this);
    connect(panel, &QDialog::finished, this, [self, panel](int result) {
        // The chooser outlives the panel.
        if (self && self->m_accessoryView && self->m_accessoryView->parent() == panel) {
            // Hidden and unparented before deleteLater, so the chooser is not deleted along with
            // the panel and the next panel can bind it again.
            self->m_accessoryView->hide();
            self->m_accessoryView->setParent(nullptr);
        }
        // deleteLater rather than delete: the panel is still emitting finished, and its
        // selectedFiles are read below.
        panel->deleteLater();
        if (result != QDialog::Accepted || !self)
            return;
        const QStringList picked = panel->selectedFiles();
        // An empty or multiple selection opens nothing.
        if (picked.size() != 1)
            return;
        QString path = picked.first();
        // A picked folder loads the file named Recipe::FOLDER_RECIPE_NAME inside it, e.g. /a/b
        // becomes /a/b/<that name>.
        if (QFileInfo(path).isDir())
            path = QDir(path).filePath(Recipe::FOLDER_RECIPE_NAME);
        // The transformers are fetched when the panel finishes, not when it opened; if none exist,
        // nothing loads.
        if (const auto transformers = self->m_transformers())
            transformers->loadRecipe(QUrl::fromLocalFile(path));
    });
    // Window-modal, like a sheet: open() returns at once.
    panel->open();
}

void OpenRecipeMenuAction::openRecipeEvent(const Notification& notification)
{
    const auto transformers = m_transformers();
    if (!transformers)
        return;
    const auto url = AppNotification::OpenRecipe::getURL(notification);
    const auto json = AppNotification::OpenRecipe::getJSON(notification);
    // The alert appears only when there is something to load, so a notification with neither URL
    // nor JSON never asks.
    if ((url || json) && !RecipeChangesAlert::mayReplaceRecipe())
        return;
    // When both are present, the URL wins and the JSON is ignored.
    if (url)
        transformers->loadRecipe(*url);
    else if (json)
        transformers->loadRecipe(*json);
}
