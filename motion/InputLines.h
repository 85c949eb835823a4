// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Text.h"

#include <cstdint>
#include <optional>

namespace motion {

// Where the rig's status lines are read: the port layer's read on the real panel, a script in
// the tests. The image holds S3 to S7 in bits 3 to 7 as the lines read (BUSY's inversion by the
// port's hardware already undone); nothing when the read failed.
class InputLines
{
public:
    virtual ~InputLines() = default;
    virtual std::optional<std::uint8_t> read() = 0;
    // Why the last read failed.
    virtual platform::Text failure() const
    {
        return platform::Text(MORADEL_TEXT("Inputs", "la lettura della porta non riesce"));
    }
};

} // namespace motion
