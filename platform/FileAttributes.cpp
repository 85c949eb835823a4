// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileAttributes.h"

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

std::string AttributeOf(const std::string &path, const char *name)
{
    std::string value;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::getxattr(path.c_str(), name, nullptr, 0);
        if (size <= 0)
            return {};
        value.resize(std::size_t(size));
        const ssize_t got = ::getxattr(path.c_str(), name, value.data(), value.size());
        if (got >= 0) {
            value.resize(std::size_t(got));
            return value;
        }
        if (errno != ERANGE)
            return {};
    }
    return {};
}

namespace {

constexpr const char *AccessList = "system.posix_acl_access";

// The rights that an access list (as the kernel gives system.posix_acl_access) leaves the owning
// group: its own entry within the mask. -1 for a list without a mask, whose group entry is the
// mode's group bits.
int owningGroupRights(const std::string &list)
{
    const auto number = [&list](std::size_t at, int size) {
        unsigned value = 0;
        for (int i = size; i-- > 0;)
            value = value << 8 | static_cast<unsigned char>(list[at + std::size_t(i)]);
        return value;
    };
    if (list.size() < 4 || (list.size() - 4) % 8 != 0 || number(0, 4) != 2)
        return -1;
    int group = -1;
    int mask = -1;
    for (std::size_t at = 4; at < list.size(); at += 8) {
        const unsigned tag = number(at, 2);
        const int rights = int(number(at + 2, 2) & 7);
        if (tag == 0x04)
            group = rights;
        else if (tag == 0x10)
            mask = rights;
    }
    return group >= 0 && mask >= 0 ? group & mask : -1;
}

// The extended attributes that a copy keeps, as `cp --preserve=all` does where the process may:
// the user's, the trusted ones and the security modules', but no file capability (writing to a
// file clears it, so new content never inherits one) and no integrity hash (the kernel's own).
// The access list is given apart, after the mode.
bool keptAttribute(std::string_view name)
{
    if (name == "security.capability" || name == "security.evm" || name == "security.ima")
        return false;
    return name.rfind("user.", 0) == 0 || name.rfind("trusted.", 0) == 0 ||
           name.rfind("security.", 0) == 0;
}

void copyAttributes(const std::string &from, int to)
{
    std::string names;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
        if (size <= 0)
            return;
        names.resize(std::size_t(size));
        const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(std::size_t(got));
            break;
        }
        if (errno != ERANGE)
            return;
        names.clear();
    }
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        if (!keptAttribute(name))
            continue;
        const std::string value = AttributeOf(from, name.c_str());
        static_cast<void>(::fsetxattr(to, name.c_str(), value.data(), value.size(), 0));
    }
}

} // namespace

// The access list last, as it sets the mode's group bits to its mask; until it is on, and
// for good where it cannot be given, the owning group has only what the list gave it, since the
// mask in the mode's place would widen its rights. Whatever the process may not change stays as
// the new file has it.
void CopyAttributesOwnerAndMode(const std::string &from, int fd, const struct stat &existing)
{
    copyAttributes(from, fd);
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        // Kept in a variable: fortified glibc warns of a result cast to void.
        [[maybe_unused]] const int groupOnly =
            ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    }
    const std::string list = AttributeOf(from, AccessList);
    mode_t mode = existing.st_mode & 07777;
    if (const int group = list.empty() ? -1 : owningGroupRights(list); group >= 0)
        mode = (mode & ~mode_t(070)) | mode_t(group) << 3;
    // Nor does the folder's default list, which the new file took, give anyone more.
    if (list.empty())
        static_cast<void>(::fremovexattr(fd, AccessList));
    static_cast<void>(::fchmod(fd, mode));
    if (!list.empty())
        static_cast<void>(::fsetxattr(fd, AccessList, list.data(), list.size(), 0));
}

} // namespace platform
