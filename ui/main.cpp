// SPDX-License-Identifier: GPL-3.0-or-later
// The program body: the units start, the application runs its two windows, the units end.
#include "motion/SequenceRunner.h"
#include "platform/FileIO.h"
#include "platform/FileLocations.h"
#include "platform/OutputConfig.h"
#include "platform/linux/LinuxHost.h"
#include "port/tavrenio.h"
#include "settings/OutputSettings.h"
#include "settings/Settings.h"
#include "ui/Help.h"
#include "ui/Language.h"
#include "ui/control/ControlServer.h"
#include "ui/control/MotorFigures.h"
#include "ui/control/TerminationSignals.h"
#include "ui/mainform.h"
#include "ui/motorview/VirtualMotorWindow.h"

#include <QApplication>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace {

// The desktop entry's id, so that a dock links the running window to its menu entry.
constexpr const char *DesktopFileName = "org.example.moradel";

constexpr const char *Usage = "Usage: moradel [--version | --help | --headless] [Qt's options]\n";

const std::string HelpText =
    std::string(Usage) +
    "Control panel for a stepper motor on a PC I/O port (the virtual port by default).\n\n"
    "  --version  print the version and exit\n"
    "  --help     print this help and exit\n"
    "  --headless, --senza-finestra\n"
    "             run the panel without a window, driven only through its control socket\n"
    "             (see moradelctl(1)); it ends on quit, SIGTERM or SIGINT\n\n"
    "Qt's own options (-platform NAME, -style NAME, -display DISPLAY, ...) go to Qt.\n"
    "Exit status: 0 once the window is closed, or after an answer; 1 without a display (with\n"
    "--headless, without its control socket), or when the answer cannot be written; 2 for an\n"
    "option it does not know.\n\n"
    "See moradel(1) for where the settings, the working sequence file and the driver file are\n"
    "kept.\n";

// The options that Qt takes out of the arguments itself, as QGuiApplication and QApplication
// document them (with the X11 plugin's -display and -geometry). Qt reads "--name" as "-name".
constexpr std::string_view QtOptionsWithValue[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger"};
constexpr std::string_view QtOptionsWithEquals[] = {"style=", "stylesheet=", "qmljsdebugger="};
constexpr std::string_view QtFlags[] = {"reverse", "widgetcount"};

// Platforms that need no display server.
constexpr std::string_view HeadlessPlatforms[] = {"offscreen", "minimal", "minimalegl",  "vnc",
                                                  "linuxfb",   "eglfs",   "vkkhrdisplay"};

bool contains(std::span<const std::string_view> names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// What the command line asks for.
struct CommandLine
{
    bool version = false;
    bool help = false;
    std::string refused;  // why the command line is not accepted; empty when it is
    std::string platform; // the last -platform, which Qt prefers to QT_QPA_PLATFORM
    bool display = false; // -display names an X display

    // The panel without a window, driven through its control socket.
    bool headless = false;
};

CommandLine readCommandLine(int argc, char **argv, bool raised)
{
    CommandLine line;
    for (int i = 1; i < argc && line.refused.empty(); ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--version") {
            line.version = true;
            continue;
        }
        if (argument == "--help") {
            line.help = true;
            continue;
        }
        if (argument == "--headless" || argument == "--senza-finestra") {
            line.headless = true;
            continue;
        }
        if (argument.size() < 2 || argument[0] != '-') {
            line.refused = "unexpected argument '" + std::string(argument) + "'";
            continue;
        }
        const std::string_view name = argument.substr(argument.starts_with("--") ? 2 : 1);
        if (raised && name == "platformpluginpath") {
            // Qt would load its platform from the folder the user names, with the privileges.
            line.refused = "option '" + std::string(argument) +
                           "' is not accepted while the program runs with raised privileges";
        } else if (contains(QtOptionsWithValue, name)) {
            if (i + 1 >= argc) {
                line.refused = "option '" + std::string(argument) + "' needs a value";
                continue;
            }
            ++i;
            if (name == "platform")
                line.platform = argv[i];
            else if (name == "display")
                line.display = argv[i][0] != '\0';
        } else if (!contains(QtFlags, name) &&
                   std::ranges::none_of(QtOptionsWithEquals, [name](std::string_view prefix) {
                       return name.starts_with(prefix);
                   })) {
            line.refused = "unknown option '" + std::string(argument) + "'";
        }
    }
    return line;
}

bool isSet(const char *variable)
{
    const char *value = std::getenv(variable);
    return value && value[0] != '\0';
}

// Whether the window has somewhere to show: a platform that needs no display server, or a
// display server to connect to.
bool hasDisplay(const CommandLine &line)
{
    std::string_view platforms = line.platform;
    if (platforms.empty() && isSet("QT_QPA_PLATFORM"))
        platforms = std::getenv("QT_QPA_PLATFORM");
    // A list of platforms to try ("wayland;xcb"), each with its options after a colon.
    while (!platforms.empty()) {
        const std::string_view entry = platforms.substr(0, platforms.find(';'));
        platforms.remove_prefix(std::min(platforms.size(), entry.size() + 1));
        if (contains(HeadlessPlatforms, entry.substr(0, entry.find(':'))))
            return true;
    }
    return line.display || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

// Writes the answer to an option; a write that fails (a full disk) is the program's failure.
int answer(const std::string &text)
{
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "moradel: cannot write the answer: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool raised = platform::RaisedPrivileges();
    const CommandLine line = readCommandLine(argc, argv, raised);
    if (!line.refused.empty()) {
        std::fprintf(stderr, "moradel: %s\n%sTry 'moradel --help' for more information.\n",
                     line.refused.c_str(), Usage);
        return 2;
    }
    if (line.help)
        return answer(HelpText);
    if (line.version)
        return answer(std::string("moradel ") + MORADEL_VERSION + "\n");
    // Qt's offscreen platform, which needs no display, chosen before the application exists.
    if (line.headless)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Before anything is opened: a driver's start would empty the last VCD dump, and Qt would
    // abort the program without a display.
    if (!line.headless && !hasDisplay(line)) {
        std::fputs("moradel: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not "
                   "set); run it in a desktop session, or with -platform offscreen\n",
                   stderr);
        return 1;
    }
    if (raised) {
        // Qt loads plugins from the folders these name; with the privileges, only its own.
        ::unsetenv("QT_PLUGIN_PATH");
        ::unsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
    }

    // The units start in their order: Help and ddkint have nothing to do, tavrenio makes port
    // output possible on the host the program runs on, mainform has nothing to do.
    platform::LinuxHost host;
    char executable[4096] = {};
    host.GetModuleFileNameA(0, executable, sizeof executable);
    // An installed program keeps it in the user's state folder, whatever the current folder.
    const std::string workingFile =
        platform::WorkingFileLocation(executable, motion::WorkingSequenceFile);
    // The driver file's outputs may name anything but the files the program keeps.
    host.setProgramFiles(settings::SettingsLocation(executable), platform::FullPath(workingFile));
    // The driver's Value Change Dump names the lines as the rig uses them; it starts below.
    host.setLineNames(platform::LineNames(
        settings::LoadOutputSettings(settings::SettingsLocation(executable)).config));
    tavrenio::initialization(host);

    int result = 0;
    {
        QApplication application(argc, argv);
        // Before any window: each takes its texts as it is made.
        language::InstallFromSystem();
        QApplication::setApplicationName(QStringLiteral("Moradel"));
        QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopFileName));

        const auto driverNotes = [&host] {
            return TMain::DriverNotes{host.driverDescription(), host.driverFailure()};
        };
        TMain Main(host, driverNotes());
        Main.motorPanel().sequence().setWorkingFile(workingFile);
        Main.setDriverNotesSource(driverNotes);
        TForm1 Form1(Main.report(), &Main);
        Main.setAboutWindow(&Form1);
        QObject::connect(&Main, &TMain::closed, &application, [] { QApplication::exit(0); });

        // Scripts drive the panel through its control socket; without a window, only so.
        ControlServer control(Main, &host);
        std::string why = "no control socket while the program runs with raised privileges";
        const bool listening = !raised && control.listen(std::getenv("XDG_RUNTIME_DIR"), why);
        if (!listening)
            std::fprintf(stderr, "moradel: %s\n", why.c_str());
        std::optional<TerminationSignals> terminations;
        if (line.headless) {
            // The error box may be the only window that ever shows: closing it ends nothing.
            QApplication::setQuitOnLastWindowClosed(false);
            terminations.emplace();
            QObject::connect(&*terminations, &TerminationSignals::received, &control,
                             [&control] { control.terminate(); });
        } else {
            Main.show();
        }
        // On the virtual port, a third window shows what the port drives.
        const auto motor = line.headless
                               ? nullptr
                               : VirtualMotorWindow::openAtStartUp(host, Main, Main.outputConfig());
        if (motor) {
            // The motor's limits from [Motore], 0 where the section gives none.
            const platform::MotorConfig &limits = Main.motorConfig();
            const auto given = [](double value) {
                return value > 0 ? std::optional<double>(value) : std::nullopt;
            };
            motor->setMotorLimits(given(limits.pullInRate), given(limits.maxAcceleration));
            control.setMotorFigures(
                [&host, &window = *motor] { return MotorFigures(window, host); });
        }
        result = line.headless && !listening ? 1 : QApplication::exec();
    }

    tavrenio::finalization();
    return result;
}
