// The program body: the units start, the application runs its two windows, the units end.
#include "platform/linux/LinuxHost.h"
#include "port/tavrenio.h"
#include "ui/Help.h"
#include "ui/motorview/VirtualMotorWindow.h"
#include "ui/mainform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // The units start in their order: Help and ddkint have nothing to do, tavrenio makes port
    // output possible on the host the program runs on, mainform has nothing to do.
    platform::LinuxHost host;
    tavrenio::initialization(host);

    int result = 0;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Moradel"));

        TMain Main(host, {host.driverDescription(), host.driverFailure()});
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
