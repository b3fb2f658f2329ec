// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SaveRecipeMenuAction.h"

#include "app/DialogStartFolders.h"
#include "app/MainWindow.h"
#include "core/String+path.h"
#include "platform/MainThread.h"
#include "rules/Recipe.h"
#include "uikit/FileDialogFolder.h"
#include "uikit/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

// When the chosen file is the folder-recipe name plus the recipe extension, the extension is
// stripped so the path names the folder recipe itself; any other path is kept as chosen.
QUrl SaveRecipeMenuAction::recipeUrl(const QString& chosenPath)
{
    const QString doubled = Recipe::FOLDER_RECIPE_NAME + QLatin1Char('.') + Recipe::RECIPE_FILE_EXTENTION;
    if (String::lastPathComponent(chosenPath) == doubled)
        return QUrl::fromLocalFile(String::stringByDeletingPathExtension(chosenPath));
    return QUrl::fromLocalFile(chosenPath);
}

void SaveRecipeMenuAction::saveRecipe(QObject* sender)
{
    const QPointer<QObject> weakSender(sender);
    // Run later on the main thread; the sender is held weakly and may be null by then, which
    // saveRecipeAs accepts.
    MainThread::post([this, weakSender] {
        const auto transformers = m_transformers();
        if (!transformers)
            return;
        // A recipe with a file is saved in place; one without a file goes through the Save As
        // panel.
        if (const auto url = transformers->recipeUrl())
            transformers->saveRecipe(*url);
        else
            saveRecipeAs(weakSender.data());
    });
}

void SaveRecipeMenuAction::saveRecipeAs(QObject* sender)
{
    const auto transformers = m_transformers();
    MainWindow* window = MainWindow::mainWindow();
    if (!transformers || !window)
        return;
    // A panel already open is only raised, so there is only one Save panel at a time.
    if (m_panel) {
        m_panel->raise();
        return;
    }
    auto* panel = FileDialogs::make<QFileDialog>(window, QStringLiteral("Save Recipe"));
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setNameFilter(QStringLiteral("Recipes (*.%1)").arg(Recipe::RECIPE_FILE_EXTENTION));
    // A name typed without an extension gets the recipe extension added.
    panel->setDefaultSuffix(Recipe::RECIPE_FILE_EXTENTION);
    FileDialogFolder::attach(panel, QStringLiteral("saveRecipe"), DialogStartFolders::recipeFolder());
    if (const auto url = transformers->recipeUrl()) {
        const QFileInfo current(url->toLocalFile());
        // The current file name is suggested, except for the folder-recipe name.
        if (current.fileName() != Recipe::FOLDER_RECIPE_NAME)
            panel->selectFile(current.fileName());
    }
    m_panel = panel;
    const QPointer<SaveRecipeMenuAction> self(this);
    connect(panel, &QDialog::finished, this, [self, panel](int result) {
        // deleteLater rather than delete: the panel is still emitting finished, and its
        // selectedFiles are read below.
        panel->deleteLater();
        if (result != QDialog::Accepted || !self)
            return;
        const QStringList chosen = panel->selectedFiles();
        if (chosen.size() != 1)
            return;
        if (const auto transformers = self->m_transformers())
            transformers->saveRecipe(recipeUrl(chosen.first()));
    });
    // Returns at once; RecipeChangesAlert waits for finished in its own event loop when it needs
    // the result.
    panel->open();
}
