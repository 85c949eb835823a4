// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtTest>

// The window tests share one program, which runs the test class its first argument names: one
// build of Qt's headers and one link for all of them, and each class still in a process of its
// own, as a program of its own would run it.
namespace uitest {

using RunTests = int (*)(int argc, char **argv);

bool registerTests(const char *name, RunTests run);

} // namespace uitest

#define MORADEL_TEST_MAIN(TestClass)                                                               \
    namespace {                                                                                    \
    int run##TestClass(int argc, char **argv)                                                      \
    {                                                                                              \
        TestClass tests;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tests, argc, argv);                                                   \
    }                                                                                              \
    [[maybe_unused]] const bool registered##TestClass =                                            \
        uitest::registerTests(#TestClass, run##TestClass);                                         \
    }
