// SPDX-License-Identifier: GPL-3.0-or-later
// Runs every file named on the command line, or found in a folder named there, through the
// target once: each target's seed corpus as a regression test, without libFuzzer.
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

// The input under test, named by the abort handler when a property breaks.
char currentInput[4096];

extern "C" void nameInput(int)
{
    const char prefix[] = "Input: ";
    [[maybe_unused]] auto ignored = ::write(STDERR_FILENO, prefix, sizeof prefix - 1);
    ignored = ::write(STDERR_FILENO, currentInput, std::strlen(currentInput));
    ignored = ::write(STDERR_FILENO, "\n", 1);
    std::signal(SIGABRT, SIG_DFL);
    std::raise(SIGABRT);
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path = argv[i];
        if (std::filesystem::is_directory(path)) {
            for (const auto &entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
        } else {
            inputs.push_back(path);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s <file or folder>...: no input found\n", argv[0]);
        return 2;
    }

    std::signal(SIGABRT, nameInput);
    for (const auto &path : inputs) {
        std::snprintf(currentInput, sizeof currentInput, "%s", path.c_str());
        const std::string bytes = fuzz::readBytes(path.string());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
