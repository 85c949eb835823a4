// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace motion {

class MotorPanel;

// How the motor's steps are paced, below the routines' own logic: how long each step's pause is,
// which way a continuous run's cycle turns, and whether a motion ends, with the rest or without.
// One object, chosen once from the rig (the panel's own constant pacing, or a ramp), asked by the
// routines; the motor's speed is kept here, not in one routine, so that a motion started inside
// another's pause goes on from the speed the motor has and hands it back. A refusal of motion
// (MotorPanel::refuseMotion) ends every motion at its next test or pause, with the rest.
class Pacing
{
public:
    enum class Verdict {
        GoOn,
        End,         // as the routine's own test says: nothing more is written
        EndWithRest, // the routine writes the rest (0, or STEP/DIR's) and ends
    };

    explicit Pacing(MotorPanel &panel)
        : m_panel(panel)
    {}
    virtual ~Pacing() = default;
    Pacing(const Pacing &) = delete;
    Pacing &operator=(const Pacing &) = delete;

    // A motion of the motor, from its start to its return: a continuous run or a step run.
    class Motion
    {
    public:
        Motion(Pacing &pacing, bool run)
            : m_pacing(pacing)
            , m_serial(pacing.begin(run))
            , m_run(run)
        {}
        ~Motion() { m_pacing.end(m_run); }
        Motion(const Motion &) = delete;
        Motion &operator=(const Motion &) = delete;
        int serial() const { return m_serial; }

        // For the pacing: how far this motion's phases are shifted to follow on from the motor's,
        // and the phase it wrote last (-1 before its first write).
        int phaseShift = 0;
        int lastPhase = -1;

    private:
        Pacing &m_pacing;
        int m_serial;
        bool m_run;
    };

    // A continuous run's test of ON: at its head, and after each write.
    virtual Verdict runTest(const Motion &run) = 0;
    // The order of the cycle that begins: reversed as "Inverti moto" asks, or as the motor turns.
    virtual bool cycleReversed(bool asked) = 0;
    // The pause of `delay` units after a run's phase.
    virtual Verdict runPause(const Motion &run, std::int32_t delay) = 0;
    // The pause of `delay` units after a step of a step run; `remaining` steps of the move are
    // left, this one included, as far as the run knows them.
    virtual Verdict stepPause(std::int32_t delay, std::int64_t remaining, bool forward) = 0;

    // The phase a step run starts from, Edit9 showing `shown`.
    virtual std::int64_t startPhase(std::int64_t shown) const { return shown; }
    // A motion is about to write its own `phase` (of `phases` a cycle, turning forward or not):
    // waits, when it must, until the motor may take the step, and gives the phase to write, that
    // one or one shifted so as to follow on from the phase the motor holds.
    virtual int nextStep(Motion & /*motion*/, int phase, int /*phases*/, bool /*forward*/)
    {
        return phase;
    }

    // Before a step of a motion turning `forward`: the rig's switches, read now, end it with the
    // rest when they say so (a limit switch that way, the emergency stop, a read that fails).
    Verdict beforeStep(bool forward);
    // A step was written: the position counts it.
    void stepWritten(bool forward);
    // Motions under way, the outermost included.
    int motionsUnderWay() const { return m_underWay; }

    // "&STOP" is pressed, before it unticks ON.
    virtual void stopPressed() {}
    // ON was unticked: whether UnCheckON writes the rest now (or a slowing run does, later).
    virtual bool restAtUntick() const { return !halting(); }
    // ON was ticked.
    virtual void onTicked() {}

protected:
    virtual int motionBegins(bool run) = 0;
    virtual void motionEnds(bool run) = 0;
    // Motion is refused, or the switches are ending every motion.
    bool refused() const;
    bool halting() const;

    MotorPanel &m_panel;

private:
    int begin(bool run);
    void end(bool run);
    int m_underWay = 0;
};

// The panel's own pacing: every pause is the field's delay in units, and a run ends when it finds
// ON unticked.
class ConstantPacing final : public Pacing
{
public:
    using Pacing::Pacing;

    Verdict runTest(const Motion &run) override;
    bool cycleReversed(bool asked) override { return asked; }
    Verdict runPause(const Motion &run, std::int32_t delay) override;
    Verdict stepPause(std::int32_t delay, std::int64_t remaining, bool forward) override;

protected:
    int motionBegins(bool /*run*/) override { return 0; }
    void motionEnds(bool run) override;
};

} // namespace motion
