// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TemporaryNames.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

// Builds names for temporaries that can be read back, so that a later save can tell from the
// process id in a name whether its maker still runs. Writing forms a stem from the saved file's
// name and adds the id, a counter and a suffix; reading peels these off from the right and matches
// the stem, and the clean-up removes a file only after that match. Both directions share the hash
// text, so its form must stay the same for both. The counter is atomic, so threads saving at once
// get different names.
std::atomic<unsigned> uniqueCounter{0};

// FNV-1a: the same name gives the same number in every build and every run.
std::uint64_t nameHash(std::string_view name)
{
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (const char c : name) {
        // Without the cast, bytes above 0x7F would be sign-extended where char is signed and give
        // another hash there.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3u;
    }
    return hash;
}

std::string hashText(std::string_view name)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::uint64_t hash = nameHash(name);
    std::string text(16, '0');
    // Fills from the last digit back and keeps leading zeros: TemporaryStem reserves room for
    // exactly 16 digits.
    for (auto i = text.size(); i-- > 0; hash >>= 4)
        text[i] = Digits[hash & 0xF];
    return text;
}

} // namespace

std::string TemporaryStem(const std::string &name, std::size_t longestName)
{
    std::string stem = ".";
    if (1 + name.size() + LongestTemporaryEnding <= longestName)
        return stem.append(name);
    const std::size_t hashed = 1 + 16;
    // With a limit of 255 this keeps 211 bytes: 1 + 211 + 17 + 26 = 255.
    std::size_t keep = longestName > 1 + hashed + LongestTemporaryEnding
                           ? longestName - 1 - hashed - LongestTemporaryEnding
                           : 0;
    keep = std::min(keep, name.size());
    // Backs off while the first byte left out is a UTF-8 continuation byte. With keep at
    // name.size() this reads the terminating NUL, which ends the loop.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    stem.append(name, 0, keep);
    stem += '~';
    stem += hashText(name);
    return stem;
}

std::string TemporaryName(const std::string &folder, const std::string &name, const char *suffix)
{
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return folder + "/" + TemporaryStem(name, limit > 0 ? std::size_t(limit) : 255) + "." +
           std::to_string(::getpid()) + "." + std::to_string(uniqueCounter++) + suffix;
}

long TemporaryOwner(const std::string &file, const std::string &name)
{
    constexpr std::string_view Tmp = ".tmp";
    if (file.size() <= Tmp.size() || file.compare(file.size() - Tmp.size(), Tmp.size(), Tmp) != 0)
        return 0;
    std::string_view rest(file);
    rest.remove_suffix(Tmp.size());
    // Peels ".DIGITS" off the end.
    const auto number = [&rest](std::size_t maxDigits) -> std::string_view {
        const std::size_t dot = rest.find_last_of('.');
        if (dot == std::string_view::npos)
            return {};
        const std::string_view digits = rest.substr(dot + 1);
        if (digits.empty() || digits.size() > maxDigits ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
            return {};
        rest = rest.substr(0, dot);
        return digits;
    };
    // From ".a.txt.123.7.tmp" this takes 7, the next call takes 123, and ".a.txt" remains; dots
    // inside the name do no harm.
    if (number(10).empty())
        return 0;
    const std::string_view pid = number(9);
    if (pid.empty() || rest.empty() || rest.front() != '.')
        return 0;
    const std::string_view stem = rest.substr(1);
    // Built by appends: GCC 12 at -O3 warns falsely of an overlap in "~" + text.
    std::string hashed = "~";
    hashed += hashText(name);
    const bool ours =
        stem == name ||
        (stem.size() >= hashed.size() && stem.substr(stem.size() - hashed.size()) == hashed &&
         std::string_view(name).substr(0, stem.size() - hashed.size()) ==
             stem.substr(0, stem.size() - hashed.size()));
    return ours ? std::strtol(std::string(pid).c_str(), nullptr, 10) : 0;
}

void RemoveStaleTemporaries(const std::string &folder, const std::string &name)
{
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        const long pid = TemporaryOwner(file, name);
        // Signal 0 only probes: success or EPERM means that the process exists, so only ESRCH lets
        // the file go. An id of 0 must stop here, since kill would take it for the caller's
        // process group.
        if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        const std::string path = folder + "/" + file;
        struct stat info = {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid())
            ::unlink(path.c_str());
    }
}

} // namespace platform
