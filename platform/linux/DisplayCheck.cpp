// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DisplayCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// Qt's own list when neither -platform nor QT_QPA_PLATFORM names one (Debian's build).
constexpr std::string_view DefaultPlatforms = "wayland;xcb";

// A remote display that does not answer within this long is taken for absent.
constexpr int ConnectMilliseconds = 5000;

// Takes one attempt at a stream connection and closes it again at once, so the answer is only
// whether something accepted. A refusal, a timeout and a failure to create the socket all come out
// as false.
bool connects(int domain, const sockaddr *address, socklen_t length)
{
    // Non-blocking, so that connect returns at once and the poll below sets the limit on the wait.
    // SOCK_CLOEXEC keeps the descriptor out of any program started meanwhile.
    const int fd = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    bool connected = ::connect(fd, address, length) == 0;
    if (!connected && errno == EINPROGRESS) {
        pollfd waiting = {fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        // poll also reports the socket as ready when the connection has failed, so SO_ERROR must
        // be read to tell the two apart. A result of 0 from poll is the timeout and -1 an error;
        // both count as no answer.
        connected = ::poll(&waiting, 1, ConnectMilliseconds) == 1 &&
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ::close(fd);
    return connected;
}

// A socket in the file system, or in the abstract namespace when `abstract`.
bool unixSocketAnswers(const std::string &path, bool abstract)
{
    // The zeroed address supplies the leading null byte of an abstract name and the terminating
    // one of a file path.
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    // sun_path holds 108 bytes on Linux, so a file path may have up to 107 characters and an
    // abstract name 106. Longer ones are refused here, before the copy could run past the array.
    if (path.empty() || path.size() + offset >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // In an abstract name each byte of the length counts, so no terminator is included, while a
    // file path takes one. "/tmp/.X11-unix/X0" has 17 characters: abstract gives 2 + 1 + 17 = 20,
    // a file 2 + 17 + 1 = 20.
    const auto length =
        socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    return connects(AF_UNIX, reinterpret_cast<const sockaddr *>(&address), length);
}

bool tcpAnswers(const std::string &host, unsigned port)
{
    addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    bool answers = false;
    // A name may resolve to several addresses, such as an IPv6 and an IPv4 one; they are tried in
    // turn until one accepts. Each has its own time limit, so a silent host with two addresses can
    // take twice as long.
    for (const addrinfo *at = found; at && !answers; at = at->ai_next)
        answers = connects(at->ai_family, at->ai_addr, at->ai_addrlen);
    ::freeaddrinfo(found);
    return answers;
}

bool isDigits(std::string_view text)
{
    // all_of is true for an empty range, so empty text has to be refused separately;
    // XDisplayAnswers relies on that before it calls std::stoul.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The platform names that the plugins in `folder` are likely to give, from their file names
// (libqxcb.so, libqwayland-generic.so).
void listPlugins(const std::string &folder, std::vector<std::string> &names)
{
    DIR *entries = ::opendir(folder.c_str());
    if (!entries)
        return;
    while (const dirent *entry = ::readdir(entries)) {
        // This view points into the directory entry, which the next readdir may overwrite, so a
        // name that is kept is copied into the vector.
        std::string_view name = entry->d_name;
        if (!name.ends_with(".so"))
            continue;
        name.remove_suffix(3);
        if (name.starts_with("libq"))
            name.remove_prefix(4);
        else if (name.starts_with("lib"))
            name.remove_prefix(3);
        // The same folder can be named by more than one setting, and each plugin should appear
        // once in the message.
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.emplace_back(name);
    }
    ::closedir(entries);
}

std::string joined(const std::vector<std::string> &items, const char *separator)
{
    std::string text;
    for (const std::string &item : items)
        text += (text.empty() ? "" : separator) + item;
    return text;
}

} // namespace

bool XDisplayAnswers(const std::string &display)
{
    // The path may be the socket itself or carry a display number: "/tmp/x:0" is tried whole, then
    // as "/tmp/x".
    if (display.starts_with('/'))
        return unixSocketAnswers(display, false) ||
               unixSocketAnswers(display.substr(0, display.rfind(':')), false);
    // The last colon is the one that counts, since a host can contain colons itself: "::1:0"
    // splits into "::1" and "0".
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return false;
    std::string host = display.substr(0, colon);
    std::string number = display.substr(colon + 1);
    // Drops the screen, so "10.0" becomes "10"; without a dot the whole text stays.
    number = number.substr(0, number.find('.'));
    // With five digits at most, std::stoul below can neither throw nor overflow.
    if (!isDigits(number) || number.size() > 5)
        return false;
    std::string protocol;
    if (const std::size_t slash = host.find('/'); slash != std::string::npos) {
        protocol = host.substr(0, slash);
        host = host.substr(slash + 1);
    }
    // The local forms are ":1", "unix:1" and "unix/:1". Their sockets are tried first, the
    // abstract one before the one in the file system.
    if ((protocol.empty() || protocol == "unix") && (host.empty() || host == "unix")) {
        const std::string socket = "/tmp/.X11-unix/X" + number;
        if (unixSocketAnswers(socket, true) || unixSocketAnswers(socket, false))
            return true;
        // Naming "unix" asks for a local socket only; just the bare ":1" goes on to TCP.
        if (!protocol.empty() || !host.empty())
            return false;
        host = "localhost"; // as libxcb, which tries TCP on the local machine last
    }
    // Display 10 listens at port 6010. Five digits allow numbers up to 99999, so the sum is
    // checked against the highest port: 59535 is the last display that passes.
    const unsigned long port = 6000 + std::stoul(number);
    return port <= 65535 && tcpAnswers(host, unsigned(port));
}

bool WaylandAnswers(const std::string &display, const char *runtimeFolder)
{
    if (display.starts_with('/'))
        return unixSocketAnswers(display, false);
    // A name that is not a path has a meaning only inside the runtime folder, which must be
    // absolute.
    if (!runtimeFolder || runtimeFolder[0] != '/')
        return false;
    return unixSocketAnswers(std::string(runtimeFolder) + "/" + display, false);
}

// Goes through the platform list in order and returns "" at the first entry that can start, so
// later ones are not probed. Until then it collects a reason for each failure worth telling, and
// joins them at the end.
std::string DisplayProblem(const DisplayRequest &request)
{
    // Copies the value and turns an unset variable into "", so below unset and empty are treated
    // alike.
    const auto variable = [&request](const char *name) -> std::string {
        const char *value = request.variable ? request.variable(name) : std::getenv(name);
        return value ? value : "";
    };

    const bool given = !request.platform.empty() || !variable("QT_QPA_PLATFORM").empty();
    const std::string list = !request.platform.empty()              ? request.platform
                             : !variable("QT_QPA_PLATFORM").empty() ? variable("QT_QPA_PLATFORM")
                                                                    : std::string(DefaultPlatforms);

    // The order of the folders has no effect on the result, as the names from all of them are
    // gathered into one list.
    std::vector<std::string> folders = request.pluginFolders;
    if (request.platformPluginPath)
        folders.push_back(*request.platformPluginPath);
    if (const std::string path = variable("QT_QPA_PLATFORM_PLUGIN_PATH"); !path.empty())
        folders.push_back(path);
    // The views in the loop point into this string, so it has to outlive them.
    const std::string pluginPath = variable("QT_PLUGIN_PATH");
    for (std::string_view paths = pluginPath; !paths.empty();) {
        const std::string_view path = paths.substr(0, paths.find(':'));
        // The separator goes with the path, and std::min covers the last path, which has none.
        // "/a::/b" yields "/a/platforms" and "/b/platforms"; the empty part is skipped.
        paths.remove_prefix(std::min(paths.size(), path.size() + 1));
        if (!path.empty())
            folders.push_back(std::string(path) + "/platforms");
    }
    std::vector<std::string> installed;
    for (const std::string &folder : folders)
        listPlugins(folder, installed);
    const auto present = [&](const std::string &name) {
        return request.pluginsElsewhere ||
               std::any_of(installed.begin(), installed.end(), [&name](const std::string &plugin) {
                   // A part of the name is enough, because a file can be called otherwise than its
                   // platform: "wayland" is found in "wayland-generic".
                   return plugin.find(name) != std::string::npos;
               });
    };

    std::vector<std::string> reasons;
    // Shared by the X and Wayland branches, so that two unset displays make one reason at the end
    // instead of two.
    bool displayUnset = false;
    for (std::string_view platforms = list; !platforms.empty();) {
        const std::string_view entry = platforms.substr(0, platforms.find(';'));
        platforms.remove_prefix(std::min(platforms.size(), entry.size() + 1));
        // Options after a colon do not belong to the name: "xcb:option" is looked up as "xcb".
        const std::string name(entry.substr(0, entry.find(':')));
        if (name.empty())
            continue;
        if (!present(name)) {
            // Qt passes over a plugin of its own list that is not installed without a word.
            if (given) {
                // readdir gives no fixed order; sorting keeps the message the same from run to
                // run.
                std::vector<std::string> sorted = installed;
                std::sort(sorted.begin(), sorted.end());
                reasons.push_back("no platform plugin '" + name +
                                  "' (installed: " + joined(sorted, ", ") + ")");
            }
            continue;
        }
        if (name == "xcb") {
            const std::string display = request.display && !request.display->empty()
                                            ? *request.display
                                            : variable("DISPLAY");
            if (display.empty())
                displayUnset = true;
            else if (XDisplayAnswers(display))
                return {};
            else
                reasons.push_back("nothing answers at the X display '" + display + "'");
        } else if (name.starts_with("wayland")) {
            // This variable hands over a connection that is already open, so there is no socket to
            // look for.
            if (!variable("WAYLAND_SOCKET").empty())
                return {};
            const std::string display = variable("WAYLAND_DISPLAY");
            // "wayland-0" is the name a Wayland client falls back on, so a compositor can answer
            // although the variable is unset.
            const std::string socket = display.empty() ? "wayland-0" : display;
            const std::string runtime = variable("XDG_RUNTIME_DIR");
            if (WaylandAnswers(socket, runtime.empty() ? nullptr : runtime.c_str()))
                return {};
            if (display.empty())
                displayUnset = true;
            else
                reasons.push_back("no Wayland display answers at '" + display + "'");
        } else {
            // A platform that needs no display server, or one whose needs are not known here.
            return {};
        }
    }
    if (displayUnset && reasons.empty())
        reasons.push_back(variable("DISPLAY").empty() && variable("WAYLAND_DISPLAY").empty()
                              ? "DISPLAY and WAYLAND_DISPLAY are not set"
                              : "DISPLAY is not set");
    else if (displayUnset && variable("DISPLAY").empty())
        reasons.push_back("DISPLAY is not set");
    // An empty result means success, so a failure must have words even when the list held nothing
    // but separators, as ";" does.
    if (reasons.empty())
        reasons.push_back("no platform named in '" + list + "'");
    return joined(reasons, "; ");
}

} // namespace platform
