// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the pictures of the settings window's pages, each with a rig a new user would set up: an
// A4988 on D0 to D2 in step/dir mode, a ramp, and four switches. Nothing is applied: no file is
// written. Not part of the default build; under an X server (Xvfb), or with -platform offscreen:
//   cmake --build build --target make_rig_screenshots
//   cd build/bin && QT_QPA_PLATFORM=offscreen ./make_rig_screenshots ../../docs
#include "platform/linux/LinuxHost.h"
#include "port/tavrenio.h"
#include "ui/Language.h"
#include "ui/mainform.h"
#include "ui/rig/RigWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QTabWidget>

#include <cstdio>

namespace {

void choose(RigWindow &window, const char *section, const char *key, const char *value)
{
    QWidget *field = window.field(QLatin1String(section), QString::fromUtf8(key));
    if (auto *combo = qobject_cast<QComboBox *>(field))
        combo->setCurrentIndex(combo->findData(QString::fromUtf8(value)));
    else if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->setText(QString::fromUtf8(value));
}

} // namespace

int main(int argc, char **argv)
{
    platform::LinuxHost host;
    tavrenio::initialization(host);
    int result = 0;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Moradel"));
        language::InstallFromSystem();
        const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
        const QString suffix =
            language::Current() == language::Language::English ? QStringLiteral("-en") : QString();
        TMain main(host, {host.driverDescription(), host.driverFailure()});
        main.openRigWindow();
        RigWindow &window = *main.rigWindow();
        choose(window, "Uscita", "modo", "step/dir");
        choose(window, "Uscita", "step", "D0");
        choose(window, "Uscita", "dir", "D1");
        choose(window, "Uscita", "enable", "D2");
        choose(window, "Uscita", "driver", "a4988");
        choose(window, "Motore", "accelerazione", "2000");
        choose(window, "Motore", "velocit\u00E0 iniziale", "100");
        choose(window, "Motore", "arresto", "rampa");
        choose(window, "Ingressi", "finecorsa avanti", "S5");
        choose(window, "Ingressi", "finecorsa indietro", "S4");
        choose(window, "Ingressi", "home", "S3");
        choose(window, "Ingressi", "emergenza", "S6");
        const char *const names[] = {"porta", "uscita", "motore", "ingressi", "prove"};
        for (int page = 0; page < window.tabs()->count(); ++page) {
            window.tabs()->setCurrentIndex(page);
            QApplication::processEvents();
            const QString file =
                QStringLiteral("%1/rig-%2%3.png").arg(folder, QLatin1String(names[page]), suffix);
            const bool saved = window.grab().save(file);
            std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
            if (!saved)
                result = 1;
        }
        // Nothing of the example is kept.
        window.reload();
    }
    tavrenio::finalization();
    return result;
}
