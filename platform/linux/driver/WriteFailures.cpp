// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/WriteFailures.h"

namespace backends {

std::string WriteFailures::text(const std::string &destination, const std::string &fix) const
{
    if (m_count == 0)
        return {};
    const std::string writes =
        m_count == 1 ? "1 scrittura" : std::to_string(m_count) + " scritture";
    return "Attenzione: " + writes + " non " + (m_count == 1 ? "è arrivata" : "sono arrivate") +
           " " + destination + " (" + errnoMeaning(m_last) + "): " + fix;
}

} // namespace backends
