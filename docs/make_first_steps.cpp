// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the pictures of the README's first steps: the panel driven through its own buttons, as a
// new user would, with the virtual motor window beside it. Each picture is cropped to the
// windows and, when ImageMagick's convert is there, cut down to 64 colours.
// Not part of the default build; under an X server (Xvfb), run from the folder of the program,
// its driver file and the example sequences:
//   cmake --build build --target make_first_steps
//   Xvfb :57 -screen 0 1280x1024x24 &
//   cd build/bin && DISPLAY=:57 ./make_first_steps ../../docs
#include "platform/linux/LinuxHost.h"
#include "port/tavrenio.h"
#include "ui/Language.h"
#include "ui/mainform.h"
#include "ui/motorview/VirtualMotorWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSlider>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

QString folder;
bool ok = true;

void shoot(const std::vector<const QWidget *> &windows, const QString &name)
{
    QRect area;
    for (const QWidget *window : windows)
        area = area.united(window->frameGeometry());
    const QString file = folder + "/" + name;
    const QPixmap screen = windows.front()->screen()->grabWindow(0);
    bool saved = screen.copy(area.adjusted(-6, -6, 6, 6)).save(file);
    if (saved && !QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty())
        saved = QProcess::execute(QStringLiteral("convert"),
                                  {file, QStringLiteral("+dither"), QStringLiteral("-colors"),
                                   QStringLiteral("64"), QStringLiteral("PNG8:") + file}) == 0;
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    ok = ok && saved;
}

// Steps run one after another from the event loop, each after its delay. A step schedules the
// next one before it acts, since a click on "&Avvia" returns only when the run ends.
struct Script
{
    struct Step
    {
        int delay;
        std::function<void()> action;
    };
    std::vector<Step> steps;
    std::size_t next = 0;

    void then(int delay, std::function<void()> action) { steps.push_back({delay, action}); }
    void run()
    {
        if (next == steps.size()) {
            QApplication::quit();
            return;
        }
        const Step &step = steps[next++];
        QTimer::singleShot(step.delay, [this, &step] {
            run();
            step.action();
        });
    }
};

// Clicks "&STOP" just after the port got `value`, so that the motor stops at a known phase.
void stopAfter(const platform::LinuxHost &host, QAbstractButton *stop, std::uint32_t value)
{
    auto *watch = new QTimer;
    watch->setTimerType(Qt::PreciseTimer);
    auto tries = std::make_shared<int>(0);
    QObject::connect(watch, &QTimer::timeout, [&host, stop, value, watch, tries] {
        const auto state = host.virtualPortState();
        if ((state && state->registers[0] == value) || ++*tries > 3000) {
            watch->stop();
            watch->deleteLater();
            stop->click();
        }
    });
    watch->start(1);
}

} // namespace

int main(int argc, char **argv)
{
    platform::LinuxHost host;
    tavrenio::initialization(host);
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Moradel"));
        language::InstallFromSystem();
        folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
        TMain main(host, {host.driverDescription(), host.driverFailure()});
        main.show();
        const auto motor = VirtualMotorWindow::openAtStartUp(host, main);
        if (!motor) {
            std::fprintf(stderr, "the driver does not run the virtual port\n");
            return 1;
        }
        const std::vector<const QWidget *> both = {&main, motor.get()};
        auto *slider = main.findChild<QSlider *>(QStringLiteral("TrackBar1"));

        Script script;
        // 1: the step pattern typed, ON ticked: nothing is written yet.
        script.then(800, [&] {
            main.Edit1.widget()->setText(QStringLiteral("01"));
            main.Edit2.widget()->setText(QStringLiteral("02"));
            main.Edit3.widget()->setText(QStringLiteral("04"));
            main.Edit4.widget()->setText(QStringLiteral("08"));
            main.CheckBox1.widget()->click();
        });
        script.then(800, [&] { shoot(both, QStringLiteral("first-steps-1-on.png")); });
        // 2: "&Avvia" at the first delay, 100 ms a phase.
        script.then(0, [&] { main.BitBtn1.widget()->click(); });
        script.then(3500, [&] { shoot(both, QStringLiteral("first-steps-2-avvia.png")); });
        // 3: the slider towards Vmax.
        script.then(0, [&] { slider->setValue(40); });
        script.then(2500, [&] { shoot(both, QStringLiteral("first-steps-3-slider.png")); });
        // 4: "Inverti moto".
        script.then(0, [&] { main.CheckBox2.widget()->click(); });
        script.then(2500, [&] { shoot(both, QStringLiteral("first-steps-4-inverti.png")); });
        // 5: "&STOP" after the 3rd phase of a reversed cycle: the run writes the 4th, 01, and
        // ends there, so that the steps below start cleanly from phase 0.
        script.then(0, [&] { stopAfter(host, main.BitBtn3.widget(), 0x02); });
        script.then(1500, [&] { shoot(both, QStringLiteral("first-steps-5-stop.png")); });
        // 6: 50 steps forward with "+" ...
        script.then(0, [&] {
            main.Edit8.widget()->setText(QStringLiteral("50"));
            main.Button3.widget()->click();
        });
        script.then(1500, [&] { shoot(both, QStringLiteral("first-steps-6-passi.png")); });
        // ... and back with "-": phase 0 again, where the sequence's first run starts.
        script.then(0, [&] { main.Button4.widget()->click(); });
        // 7: "Inverti moto" back off, then " Load" with the examples' folder open.
        script.then(0, [&] {
            main.CheckBox2.widget()->click();
            QTimer::singleShot(800, [&] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!dialog) {
                    std::fprintf(stderr, "no open dialog\n");
                    ok = false;
                    return;
                }
                // The folder first; the name once the dialog has listed the folder.
                dialog->selectFile(
                    QDir::current().filePath(QStringLiteral("esempi/avanti-stop-indietro.txt")));
                QTimer::singleShot(800, [&, dialog] {
                    // The name typed, as the user would.
                    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                        name->setText(QStringLiteral("avanti-stop-indietro.txt"));
                    QTimer::singleShot(600, [&, dialog] {
                        shoot({&main, dialog}, QStringLiteral("first-steps-7-load.png"));
                        static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides it
                        if (dialog->isVisible()) {
                            std::fprintf(stderr, "the open dialog took no file\n");
                            ok = false;
                            dialog->reject();
                        }
                    });
                });
            });
            main.BitBtn5.widget()->click();
        });
        // 8: the sequence "Avvia"; the picture during the run back.
        script.then(3000, [&] { main.BitBtn7.widget()->click(); });
        script.then(6500, [&] { shoot(both, QStringLiteral("first-steps-8-sequenza.png")); });
        script.then(3500, [] {});
        script.run();
        QApplication::exec();
    }
    tavrenio::finalization();
    return ok ? 0 : 1;
}
