// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace motion {

class MotorPanel;
struct Instruction;

// The working sequence file, in the current folder at the moment of each use: written when
// "Ripeti ciclo" becomes ticked and at exit, read when a pass ends with "Ripeti ciclo" ticked.
inline constexpr const char *WorkingSequenceFile = "sequenza_temp.txt";

// The sequence runner: the memo's lines executed one per tick of Timer1, each START line turning
// the motor with a continuous run of its own, started inside the handler that executes the line
// (and so nested in the run that was going on). It keeps no state: the armed flag abil, the
// timers, ON, "Inverti moto" and the memo are the state.
class SequenceRunner
{
public:
    explicit SequenceRunner(MotorPanel &panel);
    SequenceRunner(const SequenceRunner &) = delete;
    SequenceRunner &operator=(const SequenceRunner &) = delete;

    void AvviaSeq();
    void Timer1Timer();
    void FermaClick();
    void CheckBox3Click();
    void Timer2Timer();

    // The working sequence file: WorkingSequenceFile unless set (an installed program keeps it
    // in the user's state folder, so that it never follows a file dialog).
    void setWorkingFile(std::string path) { m_workingFile = std::move(path); }
    const std::string &workingFile() const { return m_workingFile; }
    // Saves the memo to the working sequence file, making its folder first when it has one of
    // its own. Throws EFCreateError.
    void saveWorkingFile() const;

private:
    // What a START line does before its run and its timer: delay, ON, blink, interval.
    void prepareStart(const Instruction &line);
    // What a STOP line does: ON off, blink off, interval.
    void stop(const Instruction &line);
    // The first line executed by a tick, which leaves Timer1 to the tick's own later steps.
    void executeFromTick();
    // False when the switches stopped the motor meanwhile.
    bool run();

    MotorPanel &m_panel;
    std::string m_workingFile = WorkingSequenceFile;
};

} // namespace motion
