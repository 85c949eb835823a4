// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace guest {

// An initramfs in the kernel's "newc" cpio format, built from files without root's rights:
// owners, modes and device nodes are only fields of the archive.
class Initramfs
{
public:
    void addDirectory(const std::string &path);
    // Throws when the host file cannot be read.
    void addFile(const std::string &path, const std::string &hostFile, std::uint32_t mode);
    void addCharacterDevice(const std::string &path, std::uint32_t major, std::uint32_t minor);
    // Ends the archive and writes it out; throws on failure.
    void write(const std::string &hostFile);

private:
    void add(const std::string &path, std::uint32_t mode, const std::string &data,
             std::uint32_t rdevMajor = 0, std::uint32_t rdevMinor = 0);

    std::string m_archive;
    std::uint32_t m_nextInode = 1;
};

} // namespace guest
