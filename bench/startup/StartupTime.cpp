// SPDX-License-Identifier: GPL-3.0-or-later
// Times programs from exec to their first window mapped on an X display, runs of each taken in
// turn, and reports each program's times and the ratio of the medians to the first's.
//
//   bench_startup_time ROUNDS 'LABEL|TITLE|COMMAND' 'LABEL|TITLE|COMMAND'...
//
// A program's window counts once a top-level window whose name begins with TITLE is mapped
// (MapNotify on the root, as without a window manager). The display is $DISPLAY.
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Program
{
    std::string label;
    std::string title;
    std::string command;
    std::vector<double> milliseconds;
};

std::string windowName(xcb_connection_t *connection, xcb_window_t window)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::string name;
    if (reply) {
        name.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                    std::size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return name;
}

// Milliseconds from the fork to the window mapped; a negative number when the program ended or
// took over a minute.
double timeOnce(xcb_connection_t *connection, const Program &program)
{
    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", ("exec " + program.command).c_str(), nullptr);
        ::_exit(127);
    }
    double taken = -1;
    const int fd = xcb_get_file_descriptor(connection);
    while (Clock::now() - start < std::chrono::seconds(60)) {
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event) {
            if (::waitpid(child, nullptr, WNOHANG) == child)
                return -1;
            fd_set read;
            FD_ZERO(&read);
            FD_SET(fd, &read);
            timeval wait = {0, 20000};
            ::select(fd + 1, &read, nullptr, nullptr, &wait);
            continue;
        }
        const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
        const xcb_window_t window =
            mapped ? reinterpret_cast<xcb_map_notify_event_t *>(event)->window : 0;
        const Clock::time_point at = Clock::now();
        std::free(event);
        if (mapped && windowName(connection, window).starts_with(program.title)) {
            taken = std::chrono::duration<double, std::milli>(at - start).count();
            break;
        }
    }
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    // Whatever the ending program unmapped.
    xcb_flush(connection);
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection))
        std::free(event);
    return taken;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ROUNDS 'LABEL|TITLE|COMMAND'...\n", argv[0]);
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    std::vector<Program> programs;
    for (int i = 2; i < argc; ++i) {
        const std::string text = argv[i];
        const std::size_t first = text.find('|');
        const std::size_t second = text.find('|', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            return 2;
        programs.push_back({text.substr(0, first),
                            text.substr(first + 1, second - first - 1),
                            text.substr(second + 1),
                            {}});
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &events);
    xcb_flush(connection);

    // One run of each first, uncounted: the page cache, the font cache.
    for (const Program &program : programs)
        timeOnce(connection, program);
    // Each round begins with the next program: none always runs right after the same one, whose
    // ending (its unmapping, its memory given back) would weigh on its start alone.
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < programs.size(); ++i) {
            Program &program = programs[(std::size_t(round) + i) % programs.size()];
            const double taken = timeOnce(connection, program);
            if (taken < 0) {
                std::fprintf(stderr, "%s: no window\n", program.label.c_str());
                return 1;
            }
            program.milliseconds.push_back(taken);
        }
    }
    const double reference = median(programs.front().milliseconds);
    for (const Program &program : programs) {
        std::printf("%-20s median %7.1f ms  min %7.1f ms  max %7.1f ms  ratio %.3f\n",
                    program.label.c_str(), median(program.milliseconds),
                    *std::min_element(program.milliseconds.begin(), program.milliseconds.end()),
                    *std::max_element(program.milliseconds.begin(), program.milliseconds.end()),
                    median(program.milliseconds) / reference);
    }
    xcb_disconnect(connection);
    return 0;
}
