// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <sys/stat.h>

// What a new file that replaces an old one takes from it besides the content.
namespace platform {

// An extended attribute of the file at `path`, or "" when it has none of that name.
std::string AttributeOf(const std::string &path, const char *name);

// Gives the open file `to` the extended attributes, owner and group, mode and access list of the
// file at `from`, whose status is `existing`, as far as the process may: the owner before the
// mode, since changing it clears the set-user and set-group bits. Whatever the process may not
// change stays as the new file has it, and nothing gives anyone more than the old file did.
void CopyAttributesOwnerAndMode(const std::string &from, int to, const struct stat &existing);

} // namespace platform
