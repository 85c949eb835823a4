// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

namespace support {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return m_path; }
    std::string file(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &bytes);

// Runs `body` in a child process without the rights of root (as "nobody" when the tests run as
// root, since root writes into read-only folders), and gives back the message of what it threw,
// or "" when it threw nothing.
std::string runUnprivileged(const std::function<void()> &body);

// How a child process ended: the message of what its body threw ("" when nothing), or the signal
// that ended it (0 when none did).
struct ChildOutcome
{
    std::string message;
    int signal = 0;
};
// Runs `body` in a child process, without root's rights when `unprivileged`.
ChildOutcome runInChild(const std::function<void()> &body, bool unprivileged = false);
// Runs `body` in a child process as the user `uid` of group `gid` (root only: a child that cannot
// become them fails).
ChildOutcome runInChildAs(uid_t uid, gid_t gid, const std::function<void()> &body);

} // namespace support
