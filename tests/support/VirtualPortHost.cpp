// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/VirtualPortHost.h"

#include "port/tavrenio.h"

#include <filesystem>

namespace support {

VirtualPortHost::VirtualPortHost(const std::string &folder, backends::PortObserver observer,
                                 const std::string &driverFile)
    : m_previousFolder(std::filesystem::current_path().string())
    , m_host(m_system)
{
    std::filesystem::current_path(folder);
    // The pretend system knows only the folders it is told of. Without a driver file, reading
    // tavrenio.sys there gives ENOENT.
    m_system.folders.insert(folder);
    m_system.executable = folder + "/moradel";
    if (!driverFile.empty())
        m_system.files[folder + "/tavrenio.sys"] = driverFile;
    m_host.setPortObserver(observer);
    tavrenio::initialization(m_host);
}

VirtualPortHost::~VirtualPortHost()
{
    // Runs while m_host and m_system still exist, since members are destroyed after this body.
    tavrenio::finalization();
    std::error_code ignored;
    std::filesystem::current_path(m_previousFolder, ignored);
}

} // namespace support
