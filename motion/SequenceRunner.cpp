// SPDX-License-Identifier: GPL-3.0-or-later
#include "motion/SequenceRunner.h"

#include "motion/ContinuousMotion.h"
#include "motion/Instruction.h"
#include "motion/MemoFile.h"
#include "motion/MotorPanel.h"
#include "platform/FileLocations.h"

namespace motion {

namespace {

// The interval a tick gives an INVERTI line before the next line.
constexpr std::uint32_t InvertiIntervalMs = 10;

} // namespace

SequenceRunner::SequenceRunner(MotorPanel &panel)
    : m_panel(panel)
{
    const Panel &p = m_panel.panel();
    p.BitBtn7.clicked.setHandler([this] { AvviaSeq(); });
    p.Timer1.timeout.setHandler([this] { Timer1Timer(); });
    p.BitBtn8.clicked.setHandler([this] { FermaClick(); });
    p.CheckBox3.clicked.setHandler([this] { CheckBox3Click(); });
    p.Timer2.timeout.setHandler([this] { Timer2Timer(); });
}

bool SequenceRunner::run()
{
    const std::uint64_t halts = m_panel.halts();
    std::uint16_t key = VK_RETURN;
    m_panel.continuous().ePortKeyDown(&m_panel, key, 0);
    return m_panel.halts() == halts;
}

void SequenceRunner::prepareStart(const Instruction &line)
{
    const Panel &p = m_panel.panel();
    p.Edit7.setText(line.delayText);
    p.CheckBox1.setChecked(true);
    p.BitBtn1.setEnabled(false);
    p.Timer2.setEnabled(true);
    // Only the interval is set here; each caller enables Timer1 at its own moment, before or after
    // the run.
    p.Timer1.setInterval(IntervalMilliseconds(line.intervalText));
}

void SequenceRunner::stop(const Instruction &line)
{
    const Panel &p = m_panel.panel();
    p.CheckBox1.setChecked(false);
    p.Timer2.setEnabled(false);
    p.Timer1.setInterval(IntervalMilliseconds(line.intervalText));
}

void SequenceRunner::AvviaSeq()
{
    const Panel &p = m_panel.panel();
    m_panel.checkMotionAllowed();
    p.abil.setChecked(true);
    if (p.Memo1.lineCount() == 0)
        return;
    // The line stays: it is the current instruction until a tick removes it.
    const Instruction line = ParseInstruction(p.Memo1.line(0));
    switch (line.kind) {
    case InstructionKind::Start:
        prepareStart(line);
        // The run comes first: unless Timer1 already runs, the motion lasts until ON is unticked.
        if (!run())
            return;
        p.Timer1.setEnabled(true);
        break;
    case InstructionKind::Stop:
        stop(line);
        p.Timer1.setEnabled(true);
        break;
    case InstructionKind::Inverti:
        p.CheckBox2.setChecked(!p.CheckBox2.checked());
        p.Timer1.setEnabled(true);
        break;
    case InstructionKind::Idle:
        p.Timer1.setEnabled(true);
        break;
    }
}

void SequenceRunner::executeFromTick()
{
    const Panel &p = m_panel.panel();
    const Instruction line = ParseInstruction(p.Memo1.line(0));
    switch (line.kind) {
    case InstructionKind::Start:
        // Refused, the line fails as one that does not convert: the sequence halts on it.
        m_panel.checkMotionAllowed();
        prepareStart(line);
        // Enabled before the run, so that the next tick comes one interval later, inside it.
        p.Timer1.setEnabled(true);
        static_cast<void>(run());
        break;
    case InstructionKind::Stop:
        stop(line);
        break;
    case InstructionKind::Inverti:
        p.Timer1.setInterval(InvertiIntervalMs);
        p.CheckBox2.setChecked(!p.CheckBox2.checked());
        break;
    case InstructionKind::Idle:
        break;
    }
}

void SequenceRunner::Timer1Timer()
{
    const Panel &p = m_panel.panel();
    if (!p.abil.checked())
        return;
    // The instruction that has just run its interval.
    p.Memo1.deleteLine(0);
    p.Timer2.setEnabled(false);
    p.Timer1.setEnabled(false);
    p.Shape1.setColour(Colour::Red);
    const std::uint64_t halts = m_panel.halts();
    if (p.Memo1.lineCount() > 0) {
        executeFromTick();
    } else if (p.CheckBox3.checked()) {
        LoadMemoFromFile(p.Memo1, m_workingFile, SequenceSource::Working);
        executeFromTick();
    }
    // The switches stopped the motor inside this tick's run: the sequence stays stopped.
    if (m_panel.halts() != halts)
        return;
    p.Timer1.setEnabled(true);
    if (p.Memo1.lineCount() == 0) {
        p.CheckBox1.setChecked(false);
        p.Timer1.setEnabled(false);
    }
}

void SequenceRunner::FermaClick()
{
    const Panel &p = m_panel.panel();
    // The memo is not touched, so AvviaSeq starts again from the instruction that was interrupted.
    p.abil.setChecked(false);
    p.CheckBox1.setChecked(false);
    p.Timer1.setEnabled(false);
    p.Timer2.setEnabled(false);
}

void SequenceRunner::CheckBox3Click()
{
    const Panel &p = m_panel.panel();
    if (p.CheckBox3.checked())
        saveWorkingFile();
}

void SequenceRunner::saveWorkingFile() const
{
    // The first save of an installed program makes its state folder; a failure shows as the
    // save's own.
    if (m_workingFile.find('/') != std::string::npos)
        static_cast<void>(platform::MakeFolderFor(m_workingFile));
    SaveMemoToFile(m_panel.panel().Memo1, m_workingFile);
}

void SequenceRunner::Timer2Timer()
{
    Indicator &shape = m_panel.panel().Shape1;
    shape.setColour(shape.colour() == Colour::Red ? Colour::Lime : Colour::Red);
}

} // namespace motion
