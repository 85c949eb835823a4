// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/qemu/Initramfs.h"

#include "tests/support/TempDir.h"

#include <cstdio>
#include <sys/stat.h>

namespace guest {

namespace {

// Counts from the start of the archive, which serves for each entry too, since add() leaves the
// length a multiple of four.
void pad(std::string &archive)
{
    while (archive.size() % 4 != 0)
        archive += '\0';
}

} // namespace

void Initramfs::addDirectory(const std::string &path)
{
    add(path, S_IFDIR | 0755, {});
}

void Initramfs::addFile(const std::string &path, const std::string &hostFile, std::uint32_t mode)
{
    // The file type is added here, so mode carries only the permission bits.
    add(path, S_IFREG | mode, support::readFile(hostFile));
}

void Initramfs::addCharacterDevice(const std::string &path, std::uint32_t major,
                                   std::uint32_t minor)
{
    add(path, S_IFCHR | 0600, {}, major, minor);
}

void Initramfs::write(const std::string &hostFile)
{
    // The trailer stays in m_archive, so write() comes once, after the last entry.
    add("TRAILER!!!", 0, {});
    support::writeFile(hostFile, m_archive);
}

// The kernel unpacks entries in the order of these calls, so a directory must be added before what
// it holds.
void Initramfs::add(const std::string &path, std::uint32_t mode, const std::string &data,
                    std::uint32_t rdevMajor, std::uint32_t rdevMinor)
{
    const std::uint32_t fields[] = {
        m_nextInode++,                  // inode
        mode,                           //
        0,                              // uid
        0,                              // gid
        S_ISDIR(mode) ? 2u : 1u,        // links
        0,                              // mtime
        std::uint32_t(data.size()),     //
        0,                              // device major
        0,                              // device minor
        rdevMajor,                      //
        rdevMinor,                      //
        std::uint32_t(path.size() + 1), // name size, with its terminating zero
        0,                              // check
    };
    m_archive += "070701";
    for (const std::uint32_t field : fields) {
        // Eight digits and the terminating zero.
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08X", field);
        m_archive += hex;
    }
    m_archive += path;
    m_archive += '\0';
    // The header takes 6 + 13 * 8 = 110 bytes: a first entry named "init" ends at 115 and is
    // padded to 116.
    pad(m_archive);
    m_archive += data;
    // The size field keeps the unpadded length; empty data adds nothing here.
    pad(m_archive);
}

} // namespace guest
