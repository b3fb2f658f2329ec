// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Notification.h"
#include "platform/Task.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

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
    // yet: a preview asked for, being made, or its list not yet shown.
    bool isPreviewPending() const;

    virtual void cancelPendingTransformationTasksEvent();
    virtual void commitChangesAsyncEvent(const Notification& notification);
    virtual void abortProcessEvent();

protected:
    virtual void applyChangesEvent();

private:
    enum class RenameStart { waiting, started, abandoned };
    std::shared_ptr<std::atomic<RenameStart>> m_renameStart;
    TaskHandle m_transformationTask;      // the rename run
    TaskHandle m_transformationQuickTask; // the preview
};
