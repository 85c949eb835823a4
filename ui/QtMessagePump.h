#pragma once

#include "motion/Controls.h"
#include "ui/PauseGrid.h"

// The pause of the running program: sleeps one unit on the shared grid, then lets Qt deliver
// every pending event (clicks, keys, timer ticks, painting), whose handlers run nested here.
class QtMessagePump : public motion::MessagePump
{
public:
    // Asks for the smallest timer slack for the calling thread, so the sleeps end on time.
    QtMessagePump();

    void sleepUnit() override { m_grid.sleepUnit(); }
    void deliverPending() override;

private:
    PauseGrid m_grid;
};
