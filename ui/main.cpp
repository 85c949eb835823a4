// SPDX-License-Identifier: GPL-3.0-or-later
// The program body: the units start, the application runs its two windows, the units end.
#include "motion/SequenceRunner.h"
#include "platform/FileIO.h"
#include "platform/linux/LinuxHost.h"
#include "port/tavrenio.h"
#include "settings/Settings.h"
#include "ui/Help.h"
#include "ui/mainform.h"
#include "ui/motorview/VirtualMotorWindow.h"

#include <QApplication>

#include <cstdio>
#include <string_view>

namespace {

// The program's only options. Anything else goes to Qt, which takes its own (-platform, ...).
// Returns the exit status when an option has answered, -1 to start the panel.
int answerOptions(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--version") {
            std::printf("moradel %s\n", MORADEL_VERSION);
            return 0;
        }
        if (option == "--help") {
            std::printf("Usage: moradel [--version | --help]\n"
                        "Control panel for a stepper motor on a PC I/O port (the virtual port by "
                        "default).\n\n"
                        "  --version  print the version and exit\n"
                        "  --help     print this help and exit\n\n"
                        "See moradel(1) for where the settings and the driver file are kept.\n");
            return 0;
        }
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (const int answered = answerOptions(argc, argv); answered >= 0)
        return answered;

    // The units start in their order: Help and ddkint have nothing to do, tavrenio makes port
    // output possible on the host the program runs on, mainform has nothing to do.
    platform::LinuxHost host;
    // The driver file's outputs may name anything but the files the program keeps.
    char executable[4096] = {};
    host.GetModuleFileNameA(0, executable, sizeof executable);
    host.setProgramFiles(
        {{settings::SettingsLocation(executable), "il file delle impostazioni"},
         {platform::FullPath(motion::WorkingSequenceFile), "il file di lavoro della sequenza"}});
    tavrenio::initialization(host);

    int result = 0;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Moradel"));

        const auto driverNotes = [&host] {
            return TMain::DriverNotes{host.driverDescription(), host.driverFailure()};
        };
        TMain Main(host, driverNotes());
        Main.setDriverNotesSource(driverNotes);
        TForm1 Form1(Main.report(), &Main);
        Main.setAboutWindow(&Form1);
        QObject::connect(&Main, &TMain::closed, &application, [] { QApplication::exit(0); });

        Main.show();
        // On the virtual port, a third window shows what the port drives.
        const auto motor = VirtualMotorWindow::openAtStartUp(host, Main);
        result = QApplication::exec();
    }

    tavrenio::finalization();
    return result;
}
