// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

// The names of the files a save makes beside the file it saves: the temporary that replaces it
// and the copy that keeps its old content, and the clean-up of those a killed save left.
namespace platform {

// The longest ending of such a name: ".PID.N.tmp" or ".PID.N.bak".
inline constexpr std::size_t LongestTemporaryEnding = 1 + 10 + 1 + 10 + 4;

// What our own names beside `name` begin with in a folder whose longest name is `longestName`
// bytes: "." and the name, or, where that would not leave room for the ending, as much of the
// name as fits (cut between characters, never inside one) and "~" with a hash of the whole name.
std::string TemporaryStem(const std::string &name, std::size_t longestName);

// STEM.PID.N + suffix in `folder`: a name of our own beside `name`, unique for this process.
std::string TemporaryName(const std::string &folder, const std::string &name, const char *suffix);

// The process that made `file`, when it is a temporary (".tmp") of ours beside `name` (in either
// form of the stem, whatever the folder's limit was then); else 0.
long TemporaryOwner(const std::string &file, const std::string &name);

// Temporaries that a killed save of ours left beside `name`: a regular file of this process's
// user, named as a temporary of a process that no longer runs. Anything else, a backup copy
// included, is left alone.
void RemoveStaleTemporaries(const std::string &folder, const std::string &name);

} // namespace platform
