// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Notification.h"
#include "platform/Task.h"
#include "rules/Transformer.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Where events of the window and the stores enter the engine: applyChanges
// starts a new preview (cancelling the pending one), commitChanges starts the
// rename run unless one is held (the progress view shows at once and user input
// is blocked while it waits for the work before it), abortProcess cancels the
// rename run and
// cancelPendingTransformationTasks cancels the preview.
//
// Main thread. Both runs execute on GlobalActors::transformation(); a cancelled
// run is never waited for, and a run that ends clears only its own handle.
// Destroying the handler releases the handles without cancelling their runs.
class TransformationEventHandler : public QObject {
public:
    explicit TransformationEventHandler(QObject* parent = nullptr);

    // What the progress view says from the rename request until the run starts.
    static inline const QString WAITING_LABEL = QStringLiteral("Waiting for the new names");

    const TaskHandle& transformationTask() const { return m_transformationTask; }
    const TaskHandle& transformationQuickTask() const { return m_transformationQuickTask; }
    // Whether the window does not show the preview of the rules and the list
    // yet: a preview asked for, being made, or its list not yet shown, or the
    // rules changed since the last preview was asked for (a rule command whose
    // update is still queued, a recipe being opened).
    bool isPreviewPending() const;
    // Called when a rename request finds the rules changed since the preview
    // the list shows: nothing is renamed.
    void setRenameRefused(std::function<void()> refused);

    virtual void cancelPendingTransformationTasksEvent();
    virtual void commitChangesAsyncEvent(const Notification& notification);
    virtual void abortProcessEvent();

protected:
    virtual void applyChangesEvent();

private:
    bool rulesChangedSincePreview() const;

    enum class RenameStart { waiting, started, abandoned };
    std::shared_ptr<std::atomic<RenameStart>> m_renameStart;
    TaskHandle m_transformationTask;      // the rename run
    TaskHandle m_transformationQuickTask; // the preview
    // The rules when the last preview was asked for; none before the first.
    std::optional<QList<Transformer>> m_previewedRules;
    std::function<void()> m_renameRefused;
};
