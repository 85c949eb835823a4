// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The entry point of every target: called by libFuzzer, or by the replay main for each corpus
// file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace fuzz {

// A broken property: prints what broke, with the texts involved escaped, and aborts, which
// libFuzzer and the replay both report as a crash of the input at hand.
[[noreturn]] void fail(std::string_view what, std::string_view detail = {});

// detail gives the texts involved; it is called only when the property broke, since building
// them for every input would cost more than the code under test.
template<typename Detail>
void check(bool holds, std::string_view what, Detail &&detail)
{
    if (!holds)
        fail(what, detail());
}

// The bytes with control and non-ASCII bytes as \xNN, for messages.
std::string escaped(std::string_view bytes);

// Takes NUL-separated fields off the front of an input; the last field is whatever remains.
class Fields
{
public:
    Fields(const std::uint8_t *data, std::size_t size)
        : m_rest(reinterpret_cast<const char *>(data), size)
    {}

    std::string_view next();
    std::string_view rest() const { return m_rest; }

private:
    std::string_view m_rest;
};

// A file in a folder of this process's own under the temporary folder ($TMPDIR), created on
// first use and removed when the process ends.
std::string scratchPath(const std::string &name);
void writeBytes(const std::string &path, std::string_view bytes);
std::string readBytes(const std::string &path);

} // namespace fuzz
