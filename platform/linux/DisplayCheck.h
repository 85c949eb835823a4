// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Whether the window system that Qt will be asked for is there, found out before anything is
// opened and without loading a plugin: Qt ends the program with an abort when no platform of the
// list it is given starts.
namespace platform {

struct DisplayRequest
{
    std::string platform;               // the last -platform, which Qt prefers to QT_QPA_PLATFORM
    std::optional<std::string> display; // -display, for the X platform
    std::optional<std::string> platformPluginPath; // -platformpluginpath
    // The folders Qt looks in for platform plugins before the user's own: its installation's and
    // the one beside the program.
    std::vector<std::string> pluginFolders;
    // A qt.conf beside the program may send Qt elsewhere for its plugins.
    bool pluginsElsewhere = false;
    // The environment; std::getenv when not given.
    std::function<const char *(const char *)> variable;
};

// "" when one of the platforms can start, else why none can, in words for one line.
std::string DisplayProblem(const DisplayRequest &request);

// Whether something accepts connections at the X display named as DISPLAY names one (":0",
// ":0.0", "unix:1", "host:10.0", "tcp/host:0", or a socket path).
bool XDisplayAnswers(const std::string &display);

// Whether a Wayland compositor accepts connections at the socket that WAYLAND_DISPLAY names (a
// path, or a name in XDG_RUNTIME_DIR).
bool WaylandAnswers(const std::string &display, const char *runtimeFolder);

} // namespace platform
