#pragma once

#include "motion/Controls.h"
#include "platform/PauseGrid.h"

// The pause of the running program: sleeps one unit on the shared grid, then lets Qt deliver
// every pending event (clicks, keys, timer ticks, painting), whose handlers run nested here.
class QtMessagePump : public motion::MessagePump
{
public:
    void sleepUnit() override { m_grid.sleepUnit(); }
    void deliverPending() override;

private:
    platform::PauseGrid m_grid;
};
