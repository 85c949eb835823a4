// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/WriteFailures.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace backends {

platform::Text WriteFailures::text(const platform::Text &destination,
                                   const platform::Text &fix) const
{
    if (m_count == 0)
        return {};
    const std::vector<platform::TextArg> args = {Of(destination), Of(errnoMeaning(m_last)),
                                                 Of(fix)};
    if (m_count == 1) {
        //: %1 where the writes were going, %2 why they failed, %3 what to do.
        return platform::Text(
            MORADEL_TEXT("CoreTexts", "Attenzione: 1 scrittura non è arrivata %1 (%2): %3"), args);
    }
    return platform::Text(
        MORADEL_TEXT_N("CoreTexts", "Attenzione: %n scritture non sono arrivate %1 (%2): %3"), args,
        std::int64_t(std::min<std::uint64_t>(m_count, INT64_MAX)));
}

} // namespace backends
