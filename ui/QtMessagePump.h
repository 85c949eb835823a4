#pragma once

#include "motion/Controls.h"
#include "platform/PauseGrid.h"

#include <chrono>

// The pause of the running program: sleeps one unit on the shared grid, then lets Qt deliver
// every pending event (clicks, keys, timer ticks, painting), whose handlers run nested here.
class QtMessagePump : public motion::MessagePump
{
public:
    void pauseBegins() override { m_grid.pauseBegins(); }
    void pauseEnds() override { m_grid.pauseEnds(); }
    void sleepUnit() override { m_grid.sleepUnit(); }
    void deliverPending() override;
    void keepResponsive() override;

private:
    platform::PauseGrid m_grid;
    std::chrono::steady_clock::time_point m_lastDelivery;
};
