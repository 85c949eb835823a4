// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileIO.h"

#include "platform/FileLocations.h"

#include <cerrno>
#include <new>
#include <stdexcept>

namespace platform {

// Saves through SafeSave() and turns running out of memory or string length into ENOMEM, since an
// exception leaving a noexcept function ends the program.
int WriteFileSafely(const std::string &path, std::string_view bytes) noexcept
{
    try {
        return SafeSave(path, bytes, BackupFolders{UserCacheFolder(), "/var/tmp"});
    } catch (const std::bad_alloc &) {
        return ENOMEM;
    } catch (const std::length_error &) {
        return ENOMEM;
    }
}

} // namespace platform
