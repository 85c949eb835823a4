// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/ContinuousMotion.h"
#include "motion/Controls.h"
#include "motion/Homing.h"
#include "motion/InputLines.h"
#include "motion/Inputs.h"
#include "motion/Pacing.h"
#include "motion/PhaseOutput.h"
#include "motion/SequenceEditor.h"
#include "motion/SequenceRunner.h"
#include "motion/StepMotion.h"
#include "platform/InputConfig.h"
#include "platform/MotorConfig.h"
#include "platform/Text.h"
#include "platform/WinApi.h"

#include <memory>
#include <optional>

namespace motion {

// The controls of the main window that the motion logic reads and changes. They are the state:
// nothing here keeps a copy of a value.
struct Panel
{
    TextField &ePort;
    TextField &Edit1;
    TextField &Edit2;
    TextField &Edit3;
    TextField &Edit4;
    TextField &Edit5;
    TextField &Edit6;
    TextField &Edit7;
    TextField &Edit8;
    TextField &Edit9;
    WidthSelector &coDataType;
    CheckBox &cbDirect;
    CheckBox &CheckBox1; // ON
    CheckBox &CheckBox2; // "Inverti moto"
    CheckBox &CheckBox3; // "Ripeti ciclo"
    CheckBox &CheckBox4; // "Edit mod"
    CheckBox &abil;
    Slider &TrackBar1;
    Button &BitBtn1; // "&Avvia"
    Button &BitBtn3; // "&STOP"
    Button &BitBtn4; // "Clear all"
    Button &BitBtn5; // " Load"
    Button &BitBtn7; // sequence "Avvia"
    Button &BitBtn8; // "Ferma"
    Button &BitBtn9; // " Salva"
    Button &Button2; // "Azzera porta"
    Button &Button3; // "+"
    Button &Button4; // "-"
    Memo &Memo1;
    Timer &Timer1;
    Timer &Timer2;
    Indicator &Shape1;
    FileDialog &OpenDialog1;
    FileDialog &SaveDialog1;
    MessagePump &pump;
    // Where a phase's writes go, with the clock that times a STEP/DIR driver's pulses.
    OutputPort &output;
};

// The motor panel's handlers, written against the controls above. The constructor wires each
// control's event to its handler; handlers throw as the panel's rules say, and the caller (the
// window's error report, or the code that changed a check box) receives what they throw.
class MotorPanel
{
public:
    MotorPanel(const Panel &panel, platform::WinApi &api);
    MotorPanel(const MotorPanel &) = delete;
    MotorPanel &operator=(const MotorPanel &) = delete;

    const Panel &panel() const { return m_p; }
    platform::WinApi &api() const { return m_api; }
    ContinuousMotion &continuous() { return m_continuous; }
    StepMotion &steps() { return m_steps; }
    SequenceRunner &sequence() { return m_sequence; }
    SequenceEditor &editor() { return m_editor; }
    // "Cerca home".
    Homing &homing() { return m_homing; }

    // What one phase writes, and where the panel writes 0.
    PhaseOutput &output() { return m_output; }
    const platform::OutputConfig &outputConfig() const { return m_output.config(); }
    // The rig's output from [Uscita]: the output mode, and the unit of the pauses.
    void setOutputConfig(const platform::OutputConfig &config);

    // The rig's ramps from [Motore]; without an acceleration, every run at its set speed. Chooses
    // the pacing: set it before any motion.
    void setMotorConfig(const platform::MotorConfig &config);
    const platform::MotorConfig &motorConfig() const { return m_motor; }
    Pacing &pacing() { return *m_pacing; }

    // Refuses every motion for `reason` until allowMotion: a continuous run, "+", "-", the
    // sequence's "Avvia" and its START lines then write nothing and throw a TextError with the
    // reason, as a handler's failure; a motion under way ends at its next test or pause with the
    // rest written. "Azzera porta" and unticking ON still write the rest. The reason may change
    // at any time, a run under way included.
    void refuseMotion(platform::Text reason) { m_refusal = std::move(reason); }
    void allowMotion() { m_refusal.reset(); }
    const std::optional<platform::Text> &motionRefusal() const { return m_refusal; }
    // Throws the refusal's TextError while motion is refused, or while the emergency stop or a
    // failed read of the switches holds (the switches read now).
    void checkMotionAllowed();
    // The same, and the limit switch active the way a motion of known direction turns.
    void checkMotionAllowed(bool forward);

    // The rig's switches from [Ingressi]; none by default, and then nothing is read or changes.
    void setInputConfig(const platform::InputConfig &config) { m_inputs.setConfig(config); }
    // Where the switches' lines are read; nullptr (the default) for nowhere. Not owned.
    void setInputLines(InputLines *lines) { m_inputs.setLines(lines); }
    // The switches as last read, and the position from home.
    InputWatch &inputs() { return m_inputs; }
    const InputWatch &inputs() const { return m_inputs; }
    // Reads the switches between motions, as the window's idle timer does, so that the emergency
    // stop takes hold and shows while nothing moves.
    void pollInputs() { m_inputs.poll(); }
    // For the pacing: reads the switches for a motion turning `forward`, and ends every motion
    // under way when they say so; whether the motions are ending.
    bool inputsStop(bool forward);
    // Ends every motion under way with the rest, each at its next test or pause, for `reason`,
    // which the first of them to write the rest reports (reportHalt). The position is uncertain.
    void haltMotion(platform::Text reason);
    bool halting() const { return m_halting; }
    // How many halts have begun, for the routines that go on after a motion returns.
    std::uint64_t halts() const { return m_halts; }
    // Once a motion ended by haltMotion has written the rest: the controls as after "Ferma" and
    // "&STOP" (ON unticked, the sequence's timers stopped, "&Avvia" disabled), and the reason
    // thrown as a TextError, once for every halt; nothing otherwise.
    void reportHalt();
    // The outermost motion has returned.
    void motionsEnded();
    // Once the driver has started: on a STEP/DIR rig with an enable line, the rest (the driver
    // disabled), so that an active-low enable does not leave it enabled from the start; nothing
    // otherwise, nor when ePort does not convert.
    void writeRestAtStart();
    // The rate of `delay` units a step, in steps/s (0 for no delay).
    double rateOfDelay(std::int64_t delay) const;
    // The rate the motor steps at and the rate it is heading for, in steps/s, as the running
    // routine last set them (0 and 0 at rest); for the motor window's figures.
    double currentRate() const { return m_rate; }
    double targetRate() const { return m_targetRate; }
    void setRates(double current, double target)
    {
        m_rate = current;
        m_targetRate = target;
    }

    // Which routine pauses, for what a pending close of the window does to its pause.
    enum class Pauser {
        // A continuous run ends only when it finds ON unticked: its pause returns at once once a
        // close is pending and ON is unticked, whatever its delay.
        Run,
        // A step run ends at its next pause once a close is pending: its pause returns at once.
        Step,
        // A ramped stop slowing down: its pauses run out whatever is pending.
        Stop,
    };
    // count times: sleep one unit (1 ms, or the rig's unit), then deliver the pending messages;
    // returns early as `pauser` says.
    void Pause(int count, Pauser pauser = Pauser::Run);
    // A ramp's step: one pause of `ns` nanoseconds on the pauses' grid, ended early likewise.
    void PauseNs(std::int64_t ns, Pauser pauser = Pauser::Run);
    // Whether a pause of `pauser` ends now: a close pending, as Pauser says, or the switches
    // ending the motion.
    bool pauseCut(Pauser pauser);
    // Raises the main thread to the time-critical priority, as the motion loops do after each
    // cycle or step.
    void raisePriority();

    void btnAzzeraClick();
    void coDataTypeChange();
    void cbDirectClick();

private:
    Panel m_p;
    platform::WinApi &m_api;
    PhaseOutput m_output;
    platform::MotorConfig m_motor;
    std::unique_ptr<Pacing> m_pacing;
    std::optional<platform::Text> m_refusal;
    InputWatch m_inputs;
    // The way the motor last stepped, for the switches read in the pauses.
    bool m_forward = true;
    bool m_halting = false;
    std::uint64_t m_halts = 0;
    std::optional<platform::Text> m_haltReport;
    double m_rate = 0;
    double m_targetRate = 0;
    ContinuousMotion m_continuous;
    StepMotion m_steps;
    SequenceRunner m_sequence;
    SequenceEditor m_editor;
    Homing m_homing;
};

} // namespace motion
