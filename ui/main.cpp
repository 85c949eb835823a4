// SPDX-License-Identifier: GPL-3.0-or-later
// The program body: the units start, the application runs its two windows, the units end.
#include "motion/SequenceRunner.h"
#include "platform/FileIO.h"
#include "platform/FileLocations.h"
#include "platform/OutputConfig.h"
#include "platform/linux/DisplayCheck.h"
#include "platform/linux/HostPortView.h"
#include "platform/linux/LinuxHost.h"
#include "platform/linux/Privileges.h"
#include "port/tavrenio.h"
#include "settings/Settings.h"
#include "settings/StartSettings.h"
#include "ui/Help.h"
#include "ui/Language.h"
#include "ui/control/ControlServer.h"
#include "ui/control/MotorFigures.h"
#include "ui/control/TerminationSignals.h"
#include "ui/mainform.h"
#include "ui/motorview/VirtualMotorWindow.h"
#include "ui/rig/RigTestsPage.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <utility>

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

// Options that have Qt load a plugin its user chooses: the platform's folder, the platform theme
// (whose GTK loads the modules its user names) and generic plugins.
constexpr std::string_view RaisedRefusedOptions[] = {"platformpluginpath", "platformtheme",
                                                     "plugin"};

// The variables that choose a plugin or a module for Qt, GTK, GDK or GIO to load, or the folders
// they load from. Without them, nothing but the installation's plugins is offered.
constexpr const char *RaisedRemovedVariables[] = {"QT_PLUGIN_PATH",
                                                  "QT_QPA_PLATFORM_PLUGIN_PATH",
                                                  "QT_QPA_PLATFORMTHEME",
                                                  "QT_QPA_GENERIC_PLUGINS",
                                                  "GTK_MODULES",
                                                  "GTK3_MODULES",
                                                  "GTK_PATH",
                                                  "GTK_EXE_PREFIX",
                                                  "GTK_IM_MODULE_FILE",
                                                  "GDK_PIXBUF_MODULE_FILE",
                                                  "GDK_PIXBUF_MODULEDIR",
                                                  "GIO_EXTRA_MODULES",
                                                  "GIO_MODULE_DIR"};

bool contains(std::span<const std::string_view> names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// What the command line asks for.
struct CommandLine
{
    bool version = false;
    bool help = false;
    std::string refused;                // why the command line is not accepted; empty when it is
    std::string platform;               // the last -platform, which Qt prefers to QT_QPA_PLATFORM
    std::optional<std::string> display; // the last -display
    std::optional<std::string> platformPluginPath; // the last -platformpluginpath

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
        if (raised && contains(RaisedRefusedOptions, name)) {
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
                line.display = argv[i];
            else if (name == "platformpluginpath")
                line.platformPluginPath = argv[i];
        } else if (!contains(QtFlags, name) &&
                   std::ranges::none_of(QtOptionsWithEquals, [name](std::string_view prefix) {
                       return name.starts_with(prefix);
                   })) {
            line.refused = "unknown option '" + std::string(argument) + "'";
        }
    }
    return line;
}

// Why the window has nowhere to show, or "": the platforms that Qt will try, each against the
// plugins installed and the display server it needs. No plugin is loaded to find out.
std::string displayProblem(const CommandLine &line, const std::string &executable)
{
    const std::string folder = executable.substr(0, executable.find_last_of('/'));
    platform::DisplayRequest request;
    request.platform = line.platform;
    request.display = line.display;
    request.platformPluginPath = line.platformPluginPath;
    request.pluginFolders = {QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() +
                                 "/platforms",
                             folder + "/platforms"};
    request.pluginsElsewhere = ::access((folder + "/qt.conf").c_str(), F_OK) == 0 ||
                               ::access((folder + "/qt6.conf").c_str(), F_OK) == 0;
    return platform::DisplayProblem(request);
}

// Runs `work` once, as soon as the event loop comes back after `window` has painted its first
// frame; after a second at the latest, should the platform never have it painted.
class AfterFirstFrame : public QObject
{
public:
    AfterFirstFrame(QWidget &window, std::function<void()> work)
        : m_work(std::move(work))
    {
        window.installEventFilter(this);
        QTimer::singleShot(1000, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { run(); });
        }
        return false;
    }

private:
    void run()
    {
        if (m_work)
            std::exchange(m_work, nullptr)();
    }

    std::function<void()> m_work;
};

// Loads the font configuration that Qt's font database reads first (fontconfig's FcInit), when
// Qt's libraries brought fontconfig along; a load that is already done returns at once.
void loadFontConfiguration()
{
    using Init = int (*)();
    if (const auto init = reinterpret_cast<Init>(::dlsym(RTLD_DEFAULT, "FcInit")))
        init();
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

// The motor's limits from [Motore] for the motor window's lost-step model; 0 where the section
// gives none.
void takeMotorLimits(VirtualMotorWindow &window, const platform::MotorConfig &limits)
{
    const auto given = [](double value) {
        return value > 0 ? std::optional<double>(value) : std::nullopt;
    };
    window.setMotorLimits(given(limits.pullInRate), given(limits.maxAcceleration));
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
    if (raised) {
        for (const char *variable : RaisedRemovedVariables)
            ::unsetenv(variable);
    }
    char executable[4096] = {};
    platform::LinuxHost host;
    host.GetModuleFileNameA(0, executable, sizeof executable);
    // Qt's offscreen platform, which needs no display, chosen before the application exists.
    if (line.headless)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Before anything is opened: a driver's start would empty the last VCD dump, and Qt would
    // abort the program without a display.
    if (const std::string problem =
            line.headless ? std::string() : displayProblem(line, executable);
        !problem.empty()) {
        std::fprintf(stderr,
                     "moradel: no display to show the window on (%s); run it in a desktop "
                     "session, or with -platform offscreen\n",
                     problem.c_str());
        return 1;
    }

    // An installed program keeps it in the user's state folder, whatever the current folder.
    const std::string workingFile =
        platform::WorkingFileLocation(executable, motion::WorkingSequenceFile);
    // The settings file, read once: the driver's Value Change Dump names the lines as the rig
    // uses them (it starts below), and the main window takes the rest.
    const settings::StartSettings startSettings =
        settings::LoadStartSettings(settings::SettingsLocation(executable));
    // The driver file's outputs may name anything but the files the program keeps.
    host.setProgramFiles(startSettings.path, platform::FullPath(workingFile));
    host.setLineNames(platform::LineNames(startSettings.output.config));
    // The units start in their order: Help and ddkint have nothing to do, tavrenio makes port
    // output possible on the host the program runs on, mainform has nothing to do.
    tavrenio::initialization(host);
    if (raised) {
        // The driver holds the ports it was allowed; nothing that Qt or a library loads from now
        // on may run with the privileges.
        if (const std::string failure = platform::DropPrivileges(); !failure.empty()) {
            std::fprintf(stderr, "moradel: cannot give up the raised privileges (%s)\n",
                         failure.c_str());
            tavrenio::finalization();
            return 1;
        }
        // The desktop's name chooses no platform theme (GNOME's would load GTK and its modules).
        QGuiApplication::setDesktopSettingsAware(false);
    }

    int result = 0;
    {
        // The font configuration's files are parsed, and its caches read, while Qt connects to
        // the display; the main window's first label would wait for them otherwise. Started only
        // now, so that no thread ever held the privileges.
        std::thread fonts(loadFontConfiguration);
        QApplication application(argc, argv);
        fonts.join();
        // Before any window: each takes its texts as it is made.
        language::InstallFromSystem();
        QApplication::setApplicationName(QStringLiteral("Moradel"));
        QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopFileName));

        const auto driverNotes = [&host] {
            return TMain::DriverNotes{host.driverDescription(), host.driverFailure()};
        };
        TMain Main(host, driverNotes(), nullptr, nullptr, &startSettings);
        Main.motorPanel().sequence().setWorkingFile(workingFile);
        Main.setDriverNotesSource(driverNotes);
        QObject::connect(&Main, &TMain::closed, &application, [] { QApplication::exit(0); });

        // Scripts drive the panel through its control socket; without a window, only so. With
        // one, it listens once the window is on its way to the screen: requests are served by the
        // event loop, which runs only after that anyway.
        ControlServer control(Main, &host);
        if (!line.headless)
            Main.show();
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
        }
        // Made once the main window has painted its first frame, so that they do not hold it
        // back: the About window, hidden, which nothing can ask for before the window is seen;
        // and a third window that shows what the port drives, through a view of it, while the
        // rig ramps with the rate the panel's run heads for: beside the panel on the virtual
        // port, on a real rig once the status bar's double click asks for it.
        // The view outlives the window that looks through it.
        platform::HostPortView motorPort(host, Main.outputConfig());
        std::unique_ptr<TForm1> Form1;
        std::unique_ptr<VirtualMotorWindow> motor;
        const auto afterShown = [&] {
            Form1 = std::make_unique<TForm1>(Main.report(), &Main);
            Main.setAboutWindow(Form1.get());
            motor = VirtualMotorWindow::openAtStartUp(motorPort, Main, Main.report(),
                                                      [&Main]() -> std::optional<double> {
                                                          if (!Main.motorConfig().ramped())
                                                              return std::nullopt;
                                                          return Main.motorPanel().targetRate();
                                                      });
            if (motor) {
                VirtualMotorWindow *shown = motor.get();
                QObject::connect(&Main, &TMain::statusBarDoubleClicked, shown,
                                 [shown, &Main] { shown->showBeside(Main); });
                takeMotorLimits(*motor, Main.motorConfig());
                // The switches of [Ingressi], with the virtual machine's emergency button; a
                // step the virtual motor loses leaves the position uncertain.
                std::function<void(bool)> emergency;
                if (host.virtualPortState())
                    emergency = [&host](bool pressed) { host.pressVirtualEmergency(pressed); };
                motor->addSwitches(Main.motorPanel(), Main.report(), std::move(emergency));
                if (Main.motorPanel().inputs().config().any()) {
                    auto *track = new QTimer(shown);
                    QObject::connect(track, &QTimer::timeout, shown,
                                     [shown, &Main, lost = std::uint64_t(0)]() mutable {
                                         if (shown->lostSteps().lost() > lost)
                                             Main.motorPanel().inputs().loseTrack();
                                         lost = shown->lostSteps().lost();
                                     });
                    track->start(100);
                }
                control.setMotorFigures(
                    [&host, &window = *motor] { return MotorFigures(window, host); });
                // The axis test judges its passes by the virtual motor's lost steps.
                RigTestsPage::setLostStepSource(
                    [&window = *motor]() -> std::optional<motion::LostStepReport> {
                        const motormodel::LostSteps &steps = window.lostSteps();
                        motion::LostStepReport report;
                        report.limited = steps.limited();
                        report.lost = steps.lost();
                        const motormodel::LostSteps::Reason &reason = steps.reason();
                        using Cause = motormodel::LostSteps::Cause;
                        report.cause = reason.cause == Cause::PullIn
                                           ? motion::LostStepReport::Cause::PullIn
                                       : reason.cause == Cause::Acceleration
                                           ? motion::LostStepReport::Cause::Acceleration
                                           : motion::LostStepReport::Cause::None;
                        report.value = reason.value;
                        report.limit = reason.limit;
                        return report;
                    });
            }
        };
        // A rig taken from the settings window: the signal dump names its lines and the motor
        // window draws it.
        QObject::connect(&Main, &TMain::rigTaken, &Main, [&] {
            host.setLineNames(platform::LineNames(Main.outputConfig()));
            motorPort.setOutputConfig(Main.outputConfig());
            if (!motor)
                return;
            motor->setOutputConfig(Main.outputConfig());
            takeMotorLimits(*motor, Main.motorConfig());
        });
        std::optional<AfterFirstFrame> afterFirstFrame;
        if (line.headless) {
            Form1 = std::make_unique<TForm1>(Main.report(), &Main);
            Main.setAboutWindow(Form1.get());
        } else {
            afterFirstFrame.emplace(Main, afterShown);
        }
        result = line.headless && !listening ? 1 : QApplication::exec();
        RigTestsPage::setLostStepSource({});
    }

    tavrenio::finalization();
    return result;
}
