// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/control/ControlSocket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace control {

namespace {

// Sets up a listening Unix stream socket in a private folder, with a file lock that lets one
// process at a time own the path. open() works in a fixed order: folder, lock, removal of a
// leftover socket, bind, listen. The members are set only once all of that has succeeded, so a
// failed open() holds no descriptor. The device and inode kept there let close() recognise its own
// socket.
constexpr const char *Folder = "/moradel";
constexpr const char *Name = "/control";
constexpr const char *LockName = "/control.lock";

std::string reason(const std::string &what, int error)
{
    return what + ": " + std::strerror(error);
}

// The folder: made 0700 when missing; a folder of this user's that is no link, and nobody
// else's to enter.
bool makeFolder(const std::string &folder, std::string &why)
{
    // The folder outlives a run, since close() leaves it in place, so EEXIST is the usual case;
    // the checks below decide whether it will do.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        why = reason("cannot make " + folder, errno);
        return false;
    }
    struct stat info = {};
    // lstat() does not follow a symbolic link, so a link fails the S_ISDIR test even when it
    // points to a folder.
    if (::lstat(folder.c_str(), &info) != 0) {
        why = reason("cannot look at " + folder, errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        why = folder + " is not a folder of this user's";
        return false;
    }
    // The mask picks the group and other bits: 0755 leaves 055 and is reset to 0700, while 0700
    // leaves 0 and skips the chmod.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        why = reason("cannot make " + folder + " private", errno);
        return false;
    }
    return true;
}

} // namespace

ControlSocket::~ControlSocket()
{
    close();
}

std::string ControlSocket::PathIn(const std::string &runtimeFolder)
{
    return runtimeFolder + Folder + Name;
}

bool ControlSocket::PeerIsOurs(int fd)
{
    struct ucred peer = {};
    socklen_t size = sizeof peer;
    // A failed call or an answer of another size counts as a stranger.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
        return false;
    return peer.uid == ::geteuid();
}

bool ControlSocket::open(const char *runtimeFolder, std::string &why)
{
    // An flock taken through a second open of the file conflicts with the first even within one
    // process, so reopening must give up the old lock first.
    close();
    if (!runtimeFolder || runtimeFolder[0] != '/') {
        why = "no control socket: XDG_RUNTIME_DIR is not set to a folder";
        return false;
    }
    const std::string folder = std::string(runtimeFolder) + Folder;
    const std::string path = folder + Name;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // Equality is refused too, because the memcpy below also copies the closing null: a 108-byte
    // sun_path takes at most 107 characters.
    if (path.size() >= sizeof address.sun_path) {
        why = "no control socket: the path " + path + " is too long for a socket";
        return false;
    }
    if (!makeFolder(folder, why)) {
        why = "no control socket: " + why;
        return false;
    }
    const std::string lockPath = folder + LockName;
    const int lock =
        ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (lock < 0) {
        why = "no control socket: " + reason("cannot open " + lockPath, errno);
        return false;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        // Kept now, as the close() that follows may change errno.
        const int error = errno;
        ::close(lock);
        why = error == EWOULDBLOCK
                  ? "no control socket: another panel of this user's listens at " + path
                  : "no control socket: " + reason("cannot lock " + lockPath, error);
        return false;
    }
    // Whoever held the lock has gone: a socket left at the path is a dead panel's. Anything else
    // there is not ours to remove.
    struct stat left = {};
    if (::lstat(path.c_str(), &left) == 0) {
        if (!S_ISSOCK(left.st_mode) || ::unlink(path.c_str()) != 0) {
            ::close(lock);
            why = "no control socket: " + path + " exists and is not a socket left by a panel";
            return false;
        }
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        ::close(lock);
        why = "no control socket: " + reason("socket", errno);
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Nobody else can reach into the folder: the moment between bind and chmod exposes nothing.
    struct stat made = {};
    // listen() comes last, so nobody can connect before the mode is set and the inode is known.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &made) != 0 ||
        ::listen(fd, 16) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        ::close(fd);
        ::close(lock);
        why = "no control socket: " + reason("cannot listen at " + path, error);
        return false;
    }
    m_fd = fd;
    m_lock = lock;
    m_path = path;
    m_device = made.st_dev;
    m_inode = made.st_ino;
    return true;
}

void ControlSocket::close()
{
    // open() sets both descriptors together, so this one test covers the lock too and makes a
    // second close() harmless.
    if (m_fd < 0)
        return;
    // Only the socket this panel made: never one that took its place.
    struct stat now = {};
    // The lock is still held here, so no other panel can put its socket at the path between this
    // check and the unlink.
    if (::lstat(m_path.c_str(), &now) == 0 && now.st_dev == m_device && now.st_ino == m_inode)
        ::unlink(m_path.c_str());
    ::close(m_fd);
    ::close(m_lock);
    m_fd = -1;
    m_lock = -1;
}

} // namespace control
