// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "app/ProgressViewController.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

// Widget tests need a QApplication; the platform plugin is offscreen.
int main(int argc, char** argv)
{
    TestEnvironment::isolateHome();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The shared progress overlay outlives the application object. In the
    // application the main window holds it and deletes it before; here a test
    // may have shown it as a window of its own, which must go while the
    // application is still there (a dialog opened over it goes with it).
    delete ProgressViewController::shared()->view();
    return result;
}
