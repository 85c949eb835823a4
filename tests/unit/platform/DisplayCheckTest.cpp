// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DisplayCheck.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using platform::DisplayProblem;
using platform::DisplayRequest;

// A socket that listens, on loopback or at a path, for as long as it lives.
class Listener
{
public:
    // The zeroed address has port 0, which tells the kernel to choose; getsockname then reads the
    // choice back. If one of the three calls fails, m_port stays 0.
    Listener() // TCP on 127.0.0.1, a port the kernel chooses
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Passed to bind as a value and to getsockname by address, which reads it as the room
        // available and writes back the length used.
        socklen_t size = sizeof address;
        const auto *any = reinterpret_cast<sockaddr *>(&address);
        if (::bind(m_fd, any, size) == 0 && ::listen(m_fd, 4) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
    }
    // Binding creates the socket file at the path. A failed bind is not reported here; it shows up
    // as an expectation that finds no answer.
    explicit Listener(const std::string &path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than the array holds, so the zero from the initializer
        // still ends the string when the path fills it.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            ::listen(m_fd, 4);
    }
    // Closing stops the listening but leaves a Unix socket's file at its path. The tests declare
    // their TempDir before the Listener, so the socket is closed before the folder object is
    // destroyed.
    ~Listener() { ::close(m_fd); }
    // A copy would close the same descriptor a second time.
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    unsigned port() const { return m_port; }

private:
    int m_fd = -1;
    unsigned m_port = 0;
};

// An X display number where nothing listens: the one after a port just let go of.
unsigned freeDisplayNumber()
{
    unsigned port = 0;
    {
        // The inner scope closes the probe before the number is handed out, so a connection to
        // that port is refused.
        const Listener probe;
        port = probe.port();
    }
    // X display n is served on TCP port 6000 + n: port 40123 is display 34123.
    return port - 6000;
}

TEST(DisplayCheck, AnXDisplayAnswersInEachFormThatNamesIt)
{
    const Listener server;
    // The subtraction below is unsigned and would wrap for a port under 6000. This also stops the
    // test when the listener failed and reports port 0.
    ASSERT_GT(server.port(), 6000u);
    const std::string number = std::to_string(server.port() - 6000);
    // Nobody calls accept on this listener, so a connection that the kernel completes must be
    // enough to count as an answer.
    for (const std::string &display :
         {"127.0.0.1:" + number, "127.0.0.1:" + number + ".0", "tcp/127.0.0.1:" + number})
        EXPECT_TRUE(platform::XDisplayAnswers(display)) << display;

    const std::string none = std::to_string(freeDisplayNumber());
    // One well-formed display with a silent port, then three names that must be refused without a
    // crash: letters for a number, no colon, and a number far beyond the range of ports.
    for (const std::string &display : {"127.0.0.1:" + none, std::string("127.0.0.1:x"),
                                       std::string("nocolon"), std::string(":99999999")})
        EXPECT_FALSE(platform::XDisplayAnswers(display)) << display;

    support::TempDir folder;
    const std::string socket = folder.file("X0");
    // Asked before and after the socket exists, so the change of answer can come from the listener
    // alone.
    EXPECT_FALSE(platform::XDisplayAnswers(socket));
    const Listener local(socket);
    EXPECT_TRUE(platform::XDisplayAnswers(socket));
}

TEST(DisplayCheck, AWaylandSocketAnswersByPathOrInTheRuntimeFolder)
{
    support::TempDir folder;
    EXPECT_FALSE(platform::WaylandAnswers("wayland-5", folder.path().c_str()));
    const Listener compositor(folder.file("wayland-5"));
    EXPECT_TRUE(platform::WaylandAnswers("wayland-5", folder.path().c_str()));
    // A full path needs no runtime folder, whereas the bare name in the next line fails without
    // one.
    EXPECT_TRUE(platform::WaylandAnswers(folder.file("wayland-5"), nullptr));
    EXPECT_FALSE(platform::WaylandAnswers("wayland-5", nullptr));
    EXPECT_FALSE(platform::WaylandAnswers("wayland-5", "relative"));
}

// The platforms Qt will be asked for, against the plugins of a folder of the test's and the
// display servers that answer or not: "" when one can start, else the reason.
TEST(DisplayCheck, APlatformCountsWhenItsPluginIsThereAndItsServerAnswers)
{
    support::TempDir folder;
    // The plugins are empty files, so the check has to go by their names; loading them would fail.
    for (const char *plugin : {"libqxcb.so", "libqoffscreen.so", "libqwayland-generic.so"})
        std::ofstream(folder.file(plugin)) << "";
    const Listener x;
    const std::string answering = "127.0.0.1:" + std::to_string(x.port() - 6000);
    const std::string silent = "127.0.0.1:" + std::to_string(freeDisplayNumber());
    // The socket sits in the plugin folder, which therefore also serves as XDG_RUNTIME_DIR in the
    // table.
    const Listener wayland(folder.file("wayland-1"));

    struct Case
    {
        std::string platform;
        std::map<std::string, std::string> variables;
        std::string problem; // "" or a part of the reason
    };
    const std::string runtime = folder.path();
    // An explicit platform wins over QT_QPA_PLATFORM: 'bogus' fails although the variable says
    // offscreen, and 'xcb' starts although it says bogus. Text after a colon is options, not part
    // of the name, and in a list such as 'bogus;offscreen' one usable entry is enough.
    const Case cases[] = {
        {"", {}, "DISPLAY and WAYLAND_DISPLAY are not set"},
        {"", {{"DISPLAY", answering}}, ""},
        {"", {{"DISPLAY", silent}}, "nothing answers at the X display '" + silent + "'"},
        {"", {{"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_RUNTIME_DIR", runtime}}, ""},
        {"", {{"XDG_RUNTIME_DIR", runtime}}, "DISPLAY and WAYLAND_DISPLAY are not set"},
        {"",
         {{"WAYLAND_DISPLAY", "nowhere"}, {"XDG_RUNTIME_DIR", runtime}},
         "no Wayland display answers at 'nowhere'; DISPLAY is not set"},
        {"", {{"QT_QPA_PLATFORM", "xcb"}}, "DISPLAY"},
        {"", {{"QT_QPA_PLATFORM", "offscreen"}}, ""},
        {"offscreen:fontengine=freetype", {}, ""},
        {"bogus", {{"QT_QPA_PLATFORM", "offscreen"}}, "no platform plugin 'bogus' (installed: "},
        {"bogus;offscreen", {}, ""},
        {"xcb", {{"DISPLAY", answering}, {"QT_QPA_PLATFORM", "bogus"}}, ""},
        {"",
         {{"QT_QPA_PLATFORM", "bogus"}, {"QT_PLUGIN_PATH", "/nowhere:" + runtime}},
         "no platform plugin 'bogus'"},
    };
    for (const Case &c : cases) {
        DisplayRequest request;
        request.platform = c.platform;
        request.pluginFolders = {folder.path()};
        // Stands in for getenv, with null for a variable that is not set, so the real environment
        // of the test run cannot change the outcome. The pointers stay valid because the table
        // outlives the request.
        request.variable = [&c](const char *name) -> const char * {
            const auto found = c.variables.find(name);
            return found == c.variables.end() ? nullptr : found->second.c_str();
        };
        const std::string problem = DisplayProblem(request);
        // An empty string is found in every text, so success needs a comparison of the whole
        // result.
        if (c.problem.empty())
            EXPECT_EQ(problem, "") << c.platform;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos)
                << c.platform << " wants " << c.problem << ": " << problem;
    }

    // A qt.conf may name other plugins: a platform not found is not taken for absent then.
    DisplayRequest elsewhere;
    elsewhere.platform = "bogus";
    elsewhere.pluginsElsewhere = true;
    // No display variable is set either, so the empty result rests on pluginsElsewhere.
    elsewhere.variable = [](const char *) -> const char * { return nullptr; };
    EXPECT_EQ(DisplayProblem(elsewhere), "");
    // -display names the X display before DISPLAY; an empty one leaves DISPLAY to say.
    DisplayRequest option;
    option.platform = "xcb";
    option.pluginFolders = {folder.path()};
    // DISPLAY names the silent server here, so the first check can pass only through the option
    // and the second fails once the option is empty.
    option.variable = [&silent](const char *name) -> const char * {
        return std::string(name) == "DISPLAY" ? silent.c_str() : nullptr;
    };
    option.display = answering;
    EXPECT_EQ(DisplayProblem(option), "");
    option.display = "";
    EXPECT_NE(DisplayProblem(option), "");
}

} // namespace
