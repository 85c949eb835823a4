// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/WriteFailures.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace backends {

// Builds the report from the counters in up to two sentences, one for lost writes and one for
// failed reads. Each gives the meaning of the latest errno of its kind only, so earlier, different
// causes do not show. A count of one has its own wording, and larger counts go through the plural
// form.
platform::Text WriteFailures::text(const platform::Text &destination,
                                   const platform::Text &fix) const
{
    std::vector<platform::Text> sentences;
    if (m_count == 1) {
        //: %1 where the writes were going, %2 why they failed, %3 what to do.
        sentences.push_back(platform::Text(
            MORADEL_TEXT("CoreTexts", "Attenzione: 1 scrittura non è arrivata %1 (%2): %3"),
            {Of(destination), Of(errnoMeaning(m_last)), Of(fix)}));
    } else if (m_count > 1) {
        // The count is capped at INT64_MAX before the cast, so that it cannot turn negative.
        sentences.push_back(platform::Text(
            MORADEL_TEXT_N("CoreTexts", "Attenzione: %n scritture non sono arrivate %1 (%2): %3"),
            {Of(destination), Of(errnoMeaning(m_last)), Of(fix)},
            std::int64_t(std::min<std::uint64_t>(m_count, INT64_MAX))));
    }
    // Reads are judged apart from writes, so both sentences can appear, writes first.
    if (m_readCount == 1) {
        //: %1 why the read of the inputs failed.
        sentences.push_back(platform::Text(
            MORADEL_TEXT("CoreTexts", "Attenzione: 1 lettura degli ingressi non è riuscita (%1)."),
            {Of(errnoMeaning(m_lastRead))}));
    } else if (m_readCount > 1) {
        //: %1 why the reads of the inputs failed.
        sentences.push_back(platform::Text(
            MORADEL_TEXT_N("CoreTexts", "Attenzione: %n letture degli ingressi non sono "
                                        "riuscite (%1)."),
            {Of(errnoMeaning(m_lastRead))},
            std::int64_t(std::min<std::uint64_t>(m_readCount, INT64_MAX))));
    }
    return sentences.empty() ? platform::Text() : platform::Text::Join(sentences, " ");
}

} // namespace backends
