// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window's opening time beside the About window's, in the same run: each made,
// shown and painted once, the median of many openings. Figures only.
//   QT_QPA_PLATFORM=offscreen build/bin/bench_rig_window [openings]
#include "platform/linux/LinuxHost.h"
#include "port/tavrenio.h"
#include "ui/Help.h"
#include "ui/mainform.h"
#include "ui/rig/RigWindow.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

// No devices, at once: the window's own share of the opening.
class NoDevices final : public backends::DeviceScanner
{
public:
    backends::DevicesFound scan() override { return {}; }
};

double medianMs(int openings, const std::function<QWidget *()> &make)
{
    std::vector<double> times;
    for (int i = 0; i < openings; ++i) {
        QElapsedTimer clock;
        clock.start();
        QWidget *window = make();
        window->show();
        window->repaint();
        QApplication::processEvents();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        delete window;
        QApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const int openings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
    platform::LinuxHost host;
    tavrenio::initialization(host);
    {
        QApplication application(argc, argv);
        TMain main(host);
        main.show();
        QApplication::processEvents();
        // One of each first, so that neither pays for the fonts and styles the other loaded.
        delete new TForm1(main.report(), &main);
        delete new RigWindow(main, {}, &main);
        const double about = medianMs(openings, [&main] {
            auto *form = new TForm1(main.report(), &main);
            form->setWindowFlag(Qt::Window);
            return form;
        });
        const double settingsDevices = medianMs(openings, [&main] {
            auto *window = new RigWindow(main, {}, &main);
            window->setWindowFlag(Qt::Window);
            return window;
        });
        const double settingsAlone = medianMs(openings, [&main] {
            auto *window = new RigWindow(main, std::make_unique<NoDevices>(), &main);
            window->setWindowFlag(Qt::Window);
            return window;
        });
        std::printf("openings: %d, median of each\n", openings);
        std::printf("About window            %8.2f ms\n", about);
        std::printf("settings window         %8.2f ms  (%.2f x the About window's; with the "
                    "search for devices)\n",
                    settingsDevices, settingsDevices / about);
        std::printf("settings window         %8.2f ms  (%.2f x; no search for devices)\n",
                    settingsAlone, settingsAlone / about);
    }
    tavrenio::finalization();
    return 0;
}
