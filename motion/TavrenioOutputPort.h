// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "motion/PhaseOutput.h"

namespace motion {

// The program's output port: tavrenio::PortWriteX, the system's monotonic clock, and a wait that
// sleeps while the deadline is far and spins for the rest.
class TavrenioOutputPort final : public OutputPort
{
public:
    void write(std::int32_t port, std::int32_t width, std::int32_t value) override;
    std::int64_t now() override;
    void waitUntil(std::int64_t deadline) override;
};

} // namespace motion
