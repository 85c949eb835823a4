// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the README's pictures of the main window and the virtual motor window while the motor
// turns: wave drive 01 02 04 08 run by the panel itself at Edit7 = 50, then half steps backwards,
// which the panel's four phase fields cannot make, written through the port layer every 40 ms.
// Not part of the default build; under an X server (Xvfb) with the driver file beside it:
//   cmake --build build --target make_screenshots
//   Xvfb :57 -screen 0 1280x1024x24 &
//   cd build/bin && DISPLAY=:57 ./make_screenshots ../../docs
#include "platform/linux/LinuxHost.h"
#include "port/tavrenio.h"
#include "ui/Language.h"
#include "ui/mainform.h"
#include "ui/motorview/VirtualMotorWindow.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

void wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool shoot(const QWidget &main, const QWidget &motor, const QString &file)
{
    const QRect both = main.frameGeometry().united(motor.frameGeometry()).adjusted(-6, -6, 6, 6);
    const QPixmap screen = main.screen()->grabWindow(0);
    const bool saved = screen.copy(both).save(file);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    return saved;
}

} // namespace

int main(int argc, char **argv)
{
    platform::LinuxHost host;
    tavrenio::initialization(host);
    int result = 1;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Moradel"));
        language::InstallFromSystem();
        const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
        TMain main(host, {host.driverDescription(), host.driverFailure()});
        main.show();
        const auto motor = VirtualMotorWindow::openAtStartUp(host, main);
        if (!motor) {
            std::fprintf(stderr, "the driver does not run the virtual port\n");
            return 1;
        }
        wait(500);

        main.Edit1.setText("01");
        main.Edit2.setText("02");
        main.Edit3.setText("04");
        main.Edit4.setText("08");
        main.Edit7.setText("50");
        main.CheckBox1.setChecked(true);
        bool ok = true;
        QTimer::singleShot(4300, &main, [&] {
            ok = shoot(main, *motor, folder + "/virtual-motor-wave.png") && ok;
            main.motorPanel().continuous().BitBtn3Click();
        });
        main.motorPanel().continuous().btnAvviaClick(); // returns once stopped
        main.motorPanel().btnAzzeraClick();
        wait(4500);

        const int half[] = {0x01, 0x09, 0x08, 0x0C, 0x04, 0x06, 0x02, 0x03};
        int next = 0;
        QTimer writer;
        QObject::connect(&writer, &QTimer::timeout,
                         [&] { tavrenio::PortWriteX(0x378, 0, half[next++ % 8]); });
        writer.start(40);
        wait(4300);
        ok = shoot(main, *motor, folder + "/virtual-motor-half.png") && ok;
        writer.stop();
        result = ok ? 0 : 1;
    }
    tavrenio::finalization();
    return result;
}
