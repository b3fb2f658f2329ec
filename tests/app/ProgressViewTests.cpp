// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "core/AppNotification+Typed.h"
#include "platform/NotificationCenter.h"

#include <QLabel>
#include <QPushButton>

// Each case gives the posted count, maximum, label and abort flag, then the text, percentage and
// button state expected; for example 5 of 20 gives 5 / 20 × 100 = 25.
TEST(ProgressView, UpdatesShowTextPercentageAndTheAbortButton)
{
    struct Case {
        qint64 current;
        qint64 maximum;
        QString label;
        bool abortable;
        QString text;
        double percentage;
    };
    const Case cases[] = {
        { 5, 20, "Renaming", true, "Renaming 5 of 20", 25.0 },
        { 1, 3, "Preparing", false, "Preparing 1 of 3", 100.0 / 3.0 },
        { 0, 10, "Renaming", true, "Renaming 0 of 10", 0.0 },
        { 10, 10, "Renaming", false, "Renaming 10 of 10", 100.0 },
        // No maximum: an empty bar, not a division by zero, and no count.
        { 0, 0, "Waiting for the new names", true, "Waiting for the new names", 0.0 },
        { 3, 0, "Renaming", true, "Renaming", 0.0 },
    };
    // The controller is one shared instance, so each case starts from the state the case before
    // left, and every output is checked after each post.
    auto progress = ProgressViewController::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Checked straight after the post with no events processed, so the view is expected to
        // update while the notification is delivered.
        AppNotification::UpdateProgressView::post(c.current, c.maximum, c.label, c.abortable);
        EXPECT_EQ(progress->progressText()->text(), c.text);
        EXPECT_DOUBLE_EQ(progress->percentage(), c.percentage);
        EXPECT_EQ(progress->abortButton()->isHidden(), !c.abortable);
    }
}

TEST(ProgressView, TheDefaultLabelIsRenamingAndTextIsNeverMarkup)
{
    auto progress = ProgressViewController::shared();
    // Posted raw with only the two counts and no label or abort key, so the view has to fall back
    // on its own label.
    NotificationCenter::defaultCenter().post({ NotificationName::updateProgressView, {},
        QVariantMap { { "currentProgressCount", 2 }, { "maxProgressCount", 4 } } });
    EXPECT_EQ(progress->progressText()->text(), "Renaming 2 of 4");
    // Plain text, so a label holding markup characters is shown as written.
    EXPECT_EQ(progress->progressText()->textFormat(), Qt::PlainText);
}

TEST(ProgressView, ShowingResetsWhatAnEarlierRunLeftAndHidingKeepsIt)
{
    auto progress = ProgressViewController::shared();
    AppNotification::UpdateProgressView::post(7, 8, QStringLiteral("Renaming"), true);
    // Showing comes after an update to 7 of 8, so the checks below prove that showing clears the
    // text, hides the button and empties the bar.
    NotificationCenter::defaultCenter().post({ NotificationName::showProgressView, {}, {} });
    EXPECT_TRUE(progress->progressText()->text().isEmpty());
    EXPECT_TRUE(progress->abortButton()->isHidden());
    EXPECT_DOUBLE_EQ(progress->percentage(), 0.0);
    EXPECT_FALSE(progress->view()->isHidden());

    AppNotification::UpdateProgressView::post(1, 2, QStringLiteral("Renaming"), true);
    NotificationCenter::defaultCenter().post({ NotificationName::hideProgressView, {}, {} });
    EXPECT_TRUE(progress->view()->isHidden());
    // Hiding leaves the text of the last update in place.
    EXPECT_EQ(progress->progressText()->text(), "Renaming 1 of 2");
}

TEST(ProgressView, TheAbortButtonPostsAbortProcess)
{
    auto progress = ProgressViewController::shared();
    NotificationRecorder recorder({ NotificationName::abortProcess });
    AppNotification::UpdateProgressView::post(1, 2, QStringLiteral("Renaming"), true);
    // Two clicks, each followed by a drain, must give two posts: the button posts on every click,
    // not just the first.
    progress->abortButton()->click();
    TestEnvironment::drainEvents();
    progress->abortButton()->click();
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::abortProcess), 2);
}
