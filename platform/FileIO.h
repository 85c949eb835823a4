// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/CodePage.h"
#include "platform/FilePaths.h"
#include "platform/FileRead.h"
#include "platform/SafeSave.h"

#include <string>
#include <string_view>

// What the files that the panel reads and writes share: single-byte Windows-1252 text on disk
// (UTF-8 in memory), a read that never waits and never grows without bound, and a save that
// replaces the file as a whole where it can.
namespace platform {

// SafeSave with the user's cache folder and /var/tmp to keep a copy of the old content in
// when there is no room for it beside the file.
int WriteFileSafely(const std::string &path, std::string_view bytes) noexcept;

} // namespace platform
