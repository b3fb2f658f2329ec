// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader hears: the accessibility events the application sends.
// Qt sends them only while an accessibility bus listens, so these tests run
// under xvfb with a bus of their own (uikit_accessible_events_xvfb), which sets
// BRACKENFOLD_ACCESSIBILITY_BUS; elsewhere they skip.
#include "HeardFocus.h"
#include "TestEnvironment.h"
#include "uikit/FileDialogs.h"

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace {

class AccessibleEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("BRACKENFOLD_ACCESSIBILITY_BUS"))
            GTEST_SKIP() << "runs under xvfb with an accessibility bus, in uikit_accessible_events_xvfb";
        ASSERT_TRUE(TestEnvironment::processEventsUntil([] { return QAccessible::isActive(); }, std::chrono::seconds(20)))
            << "the accessibility bridge never became active";
        window.resize(300, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        heardFocus().clear();
        QAccessible::installUpdateHandler(recordFocus);
    }
    void TearDown() override { QAccessible::installUpdateHandler(nullptr); }

    QWidget window;
};

// Every focus a file dialog gives is of a control that is shown, and the
// first is the dialog's own field.
TEST_F(AccessibleEvents, AFileDialogGivesNoFocusBeforeItShows)
{
    QPointer<QFileDialog> dialog = FileDialogs::make<QFileDialog>(&window, QStringLiteral("Import CSV"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setDirectory(QDir::tempPath());
    dialog->open();
    ASSERT_TRUE(TestEnvironment::processEventsUntil([] {
        return std::any_of(heardFocus().cbegin(), heardFocus().cend(), [](const HeardFocus& focus) { return focus.shown; });
    }, std::chrono::seconds(20)));
    for (const HeardFocus& focus : heardFocus()) {
        EXPECT_TRUE(focus.shown) << focus.objectClass.toStdString() << " \"" << focus.name.toStdString() << "\"";
        EXPECT_FALSE(focus.name.isEmpty()) << focus.objectClass.toStdString();
    }
    EXPECT_EQ(heardFocus().front().name.toStdString(), "File name:");
    dialog->close();
    delete dialog;
}

// A handler left installed would keep every later event from the screen reader.
TEST(FileDialogs, BuildingOneLeavesTheAccessibilityHandlerAsItWas)
{
    for (QAccessible::UpdateHandler before : { QAccessible::UpdateHandler(nullptr), QAccessible::UpdateHandler(recordFocus) }) {
        QAccessible::installUpdateHandler(before);
        {
            const FileDialogs::HiddenFocusFilter outer;
            delete FileDialogs::make<QFileDialog>();
        }
        EXPECT_EQ(QAccessible::installUpdateHandler(nullptr), before);
    }
}

} // namespace
