// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/driver/DeviceScan.h"
#include "platform/linux/driver/DriverFileEditor.h"
#include "ui/rig/RigModel.h"

#include <QDialog>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTimer;
class TMain;

// The page of the latency and axis tests, made by its own unit.
QWidget *makeRigTestsPage(TMain &main, QWidget *parent);

// Where the rig's driver file is read and written for the program at `executablePath`.
struct DriverFiles
{
    std::string inUse;  // the file the driver reads now
    std::string target; // the file a change is written to; "" when none may be written
};
DriverFiles DriverFilesFor(const std::string &executablePath, bool raised);

// The window "Impostazioni": the rig's port (the driver file), output, motor and inputs (the
// settings file's [Uscita], [Motore] and [Ingressi]) on pages, each field a key of the files, and
// the tests of the rig. Not modal; the files stay the truth: each opening reads them again, and
// "Applica" writes only the keys the user changed, every other byte of the files as it was.
class RigWindow : public QDialog
{
    Q_OBJECT

public:
    explicit RigWindow(TMain &main, std::unique_ptr<backends::DeviceScanner> scanner = {},
                       QWidget *parent = nullptr);
    ~RigWindow() override;

    // Shows the window, the files read again unless changes wait to be applied.
    void open();
    // Reads both files again; unapplied changes are dropped.
    void reload();
    bool hasUnappliedChanges() const;
    // Whether every field is good, so that "Applica" may write.
    bool acceptable() const;
    // Writes what changed and hands the new rig to the panel, at once or when the running motion
    // ends. False when a field is wrong or a write failed (the report shows why).
    bool apply();

    // The field of a key of [Uscita], [Motore], [Ingressi] or the driver file (a "port", "device",
    // ... key).
    QWidget *field(const QString &section, const QString &key) const;
    QTabWidget *tabs() const { return m_tabs; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *applyButton() const { return m_apply; }
    // What the window says about the last apply ("", or the rig waiting for a motion to end).
    QString applyNote() const;
    const DriverFiles &driverFiles() const { return m_driverFiles; }

    // The label a key's field has: the key's words and unit in Italian ("Steplen (ns)"), the
    // translation with the key in brackets otherwise ("Mode (modo)").
    static QString fieldLabel(const settings::RigKey &key);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct RigField;
    struct DriverField;

    QWidget *buildPortPage();
    QWidget *buildOutputPage();
    QWidget *buildMotorPage();
    QWidget *buildInputPage();
    RigField &addRigField(QFormLayout *form, const char *section, const char *key);
    void addDriverField(QFormLayout *form, const char *key, const QString &label, bool check);
    void giveMnemonics();

    rig::RigValues currentValues() const;
    std::map<std::string, std::string> currentDriverValues() const;
    void showValues();
    void refresh();
    void refreshDevices();
    void deviceChosen();
    void updateTitle();
    QString wiringText() const;
    QString rampText(const rig::RigValues &values) const;
    bool driverChanged() const;
    bool rigChanged() const;
    void takeRigWhenIdle();
    // Unapplied changes: whether the window may close (applied, or dropped at the user's word).
    bool mayClose();

    TMain &m_main;
    std::unique_ptr<backends::DeviceScanner> m_scanner;
    backends::DevicesFound m_devices;
    DriverFiles m_driverFiles;
    bool m_raised = false;

    rig::RigValues m_loaded;
    // The problems of the file's [Uscita], [Motore] and [Ingressi] that no field shows: broken
    // headers, keys the table does not know or given twice.
    std::array<std::vector<platform::Text>, 3> m_fileProblems;
    std::map<std::string, std::string> m_loadedDriver;
    std::string m_driverText;
    // The fields take the files' values (or are still being made): their changes are not the
    // user's.
    bool m_showing = true;

    QTabWidget *m_tabs = nullptr;
    std::vector<std::unique_ptr<RigField>> m_rigFields;
    std::vector<std::unique_ptr<DriverField>> m_driverFields;
    QListWidget *m_devicesList = nullptr;
    QLabel *m_deviceNote = nullptr;
    QLabel *m_driverFileNote = nullptr;
    QLabel *m_driverProblem = nullptr;
    QLabel *m_outputProblem = nullptr;
    QLabel *m_motorProblem = nullptr;
    QLabel *m_inputProblem = nullptr;
    QLabel *m_wiring = nullptr;
    QLabel *m_figures = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_rescan = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_apply = nullptr;
    QTimer *m_waitForIdle = nullptr;
    bool m_closeConfirmed = false;
    bool m_pendingDriverRestart = false;
    platform::OutputConfig m_pendingOutput;
    platform::MotorConfig m_pendingMotor;
    platform::InputConfig m_pendingInputs;
};
