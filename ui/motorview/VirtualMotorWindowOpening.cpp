// SPDX-License-Identifier: GPL-3.0-or-later
// The motor window opened beside the panel itself: its port view, report and ramp's target taken
// from the panel, for the callers that hold the panel rather than those pieces.
#include "platform/linux/HostPortView.h"
#include "ui/mainform.h"
#include "ui/motorview/VirtualMotorWindow.h"

std::unique_ptr<VirtualMotorWindow>
VirtualMotorWindow::openAtStartUp(platform::LinuxHost &host, TMain &main,
                                  const platform::OutputConfig &config)
{
    auto port = std::make_unique<platform::HostPortView>(host, config);
    if (!port->running())
        return nullptr;
    // A real rig's window waits, keeping nothing, for the status bar's double click.
    const bool virtualPort = port->rig().empty();
    if (virtualPort)
        port->keepWrites();
    std::unique_ptr<VirtualMotorWindow> window(new VirtualMotorWindow(std::move(port), nullptr));
    window->setOutputConfig(config);
    window->setReport(main.report());
    window->setTargetRate([&main]() -> std::optional<double> {
        if (!main.motorConfig().ramped())
            return std::nullopt;
        return main.motorPanel().targetRate();
    });
    // The main window keeps the keyboard: Enter and Esc are its keys.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    VirtualMotorWindow *shown = window.get();
    connect(&main, &TMain::statusBarDoubleClicked, shown,
            [shown, &main] { shown->showBeside(main); });
    if (virtualPort)
        window->showBeside(main);
    return window;
}
