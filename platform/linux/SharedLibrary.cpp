// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/SharedLibrary.h"

#include <dlfcn.h>

namespace platform {

namespace {

std::string loaderProblem(const std::string &fallback)
{
    const char *words = ::dlerror();
    return words ? words : fallback;
}

} // namespace

bool SharedLibrary::open(const std::string &soname, std::string &problem)
{
    close();
    // Every function at once: a library that lacks one fails here, not in the middle of a call.
    m_handle = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        problem = loaderProblem(soname + ": cannot be loaded");
    return m_handle != nullptr;
}

void *SharedLibrary::address(const char *name, std::string &problem) const
{
    if (!m_handle) {
        problem = std::string(name) + ": library not loaded";
        return nullptr;
    }
    ::dlerror();
    void *symbol = ::dlsym(m_handle, name);
    if (!symbol)
        problem = loaderProblem(std::string("undefined symbol: ") + name);
    return symbol;
}

void SharedLibrary::close() noexcept
{
    if (m_handle)
        ::dlclose(m_handle);
    m_handle = nullptr;
}

} // namespace platform
