// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/ui/QtTestMain.h"

#include "ui/Language.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace uitest {
namespace {

std::map<std::string, RunTests> &registry()
{
    // Local, so that it is built on first use: test classes register from static initialisers in
    // other source files, whose order is not fixed.
    static std::map<std::string, RunTests> tests;
    return tests;
}

} // namespace

bool registerTests(const char *name, RunTests run)
{
    registry()[name] = run;
    return true;
}

} // namespace uitest

int main(int argc, char **argv)
{
    const auto &tests = uitest::registry();
    const auto found = argc > 1 ? tests.find(argv[1]) : tests.end();
    if (found == tests.end()) {
        std::fputs("Usage: test_ui CLASS [Qt Test options]\nClasses:", stderr);
        for (const auto &test : tests)
            std::fprintf(stderr, " %s", test.first.c_str());
        std::fputs("\n", stderr);
        return 2;
    }
    // The class's own name stands where a program of its own would have its name.
    std::vector<char *> arguments(argv + 1, argv + argc);
    // argv ends with a null pointer that count leaves out. "test_ui TestAccessibility -v2" gives a
    // count of 2.
    arguments.push_back(nullptr);
    int count = argc - 1;
    // QApplication takes count by reference and removes the options it handles itself, so the test
    // class receives what is left.
    QApplication app(count, arguments.data());
    language::InstallFromSystem();
    app.setAttribute(Qt::AA_Use96Dpi, true);
    return found->second(count, arguments.data());
}
