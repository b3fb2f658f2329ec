// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Each test ends with the background work it set off, and with what that work
// posted to the main thread: a late result would land in the next test.
class BackgroundWorkSettler : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        if (!TestEnvironment::waitForBackgroundPool()) {
            std::fprintf(stderr, "Background work of %s.%s never ended\n", test.test_suite_name(), test.name());
            std::fflush(stdout);
            TestEnvironment::removeOwnFolder();
            std::_Exit(1); // its jobs still run: no static may go before them
        }
        TestEnvironment::drainEvents();
    }
};

} // namespace

int main(int argc, char** argv)
{
    TestEnvironment::isolateHome();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new BackgroundWorkSettler);
    return RUN_ALL_TESTS();
}
