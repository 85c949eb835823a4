// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace platform {

// A shared library opened by its soname when it is first needed, so that the program's start
// does not load it, and its functions looked up by name. Open for the life of the program once
// its functions are in use: nothing closes it then.
class SharedLibrary
{
public:
    // Opens the library; false with the loader's words in problem when it cannot.
    bool open(const std::string &soname, std::string &problem);
    // The function of that name, with the caller's type; false with the loader's words in
    // problem when the library has none. Looks in the libraries the library itself loads too.
    template<typename Function>
    bool find(const char *name, Function &function, std::string &problem) const
    {
        void *symbol = address(name, problem);
        function = reinterpret_cast<Function>(symbol);
        return symbol != nullptr;
    }
    // Closes a library whose functions have not been handed out (one that lacks some).
    void close() noexcept;

private:
    void *address(const char *name, std::string &problem) const;

    void *m_handle = nullptr;
};

} // namespace platform
