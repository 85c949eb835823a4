// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <sys/types.h>

namespace control {

// The listening end of the control socket, $XDG_RUNTIME_DIR/moradel/control: the folder made
// 0700 and checked to be the user's own folder (no link), the socket 0600. A lock beside it,
// held while the panel runs, tells a live panel's socket from a dead one's, which is replaced.
class ControlSocket
{
public:
    ControlSocket() = default;
    ~ControlSocket();
    ControlSocket(const ControlSocket &) = delete;
    ControlSocket &operator=(const ControlSocket &) = delete;

    // Listens in `runtimeFolder` (the value of XDG_RUNTIME_DIR, null when unset). False with one
    // line saying why not in `why`.
    bool open(const char *runtimeFolder, std::string &why);
    // Removes the socket, when it is still the one this panel made, and gives up the lock.
    void close();

    int descriptor() const { return m_fd; }
    const std::string &path() const { return m_path; }

    // The place of the socket for the runtime folder: what the client connects to.
    static std::string PathIn(const std::string &runtimeFolder);
    // Whether the process at the other end of a connected socket runs as this process's user.
    static bool PeerIsOurs(int fd);

private:
    int m_fd = -1;
    int m_lock = -1;
    std::string m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace control
