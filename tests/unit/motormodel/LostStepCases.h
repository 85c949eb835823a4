// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The lost-step model's cases, on both sides of each limit: for the model alone and for the motor
// window that feeds it the port's writes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lostcases {

// Steps as a program writes them: for each, the time since the one before (s) and its direction.
struct Profile
{
    std::vector<std::pair<double, int>> steps;

    // A step after a long rest.
    Profile &start(int direction = 1)
    {
        steps.emplace_back(10.0, direction);
        return *this;
    }
    Profile &run(double rate, int count, int direction = 1)
    {
        for (int i = 0; i < count; ++i)
            steps.emplace_back(1.0 / rate, direction);
        return *this;
    }
    // From `from` (0: from rest, the first step at once) to `to` at constant acceleration.
    Profile &ramp(double from, double to, double acceleration)
    {
        double position = from > 0 ? from * from / (2 * acceleration) : 0;
        double t = std::sqrt(2 * position / acceleration);
        for (;;) {
            position += 1;
            const double next = std::sqrt(2 * position / acceleration);
            if (1.0 / (next - t) > to)
                break;
            steps.emplace_back(next - t, 1);
            t = next;
        }
        return *this;
    }
    // A late step, paid back by the next ones at 0.9 of their period, as the pause grid does.
    Profile &runLate(double rate, int count, double late)
    {
        const double period = 1.0 / rate;
        double owed = 0;
        for (int i = 0; i < count; ++i) {
            if (i % 20 == 10) {
                steps.emplace_back(period + late, 1);
                owed = late;
                continue;
            }
            const double back = std::min(owed, period / 10);
            owed -= back;
            steps.emplace_back(period - back, 1);
        }
        return *this;
    }
};

struct LostCase
{
    const char *name;
    std::optional<double> pullIn, maxAcceleration;
    Profile profile;
    std::uint64_t lost; // exactly, or at least 1 where anyLost
    bool anyLost;
    std::string reason;
};

inline std::vector<LostCase> lostCases()
{
    const std::optional<double> none;
    return {
        {"start at 250 within pull-in 300",
         300,
         none,
         Profile().start().run(250, 40),
         0,
         false,
         {}},
        {"start at 500 over pull-in 300", 300, none, Profile().start().run(500, 40), 40, false,
         "partenza a 500 passi/s: oltre la frequenza di avvio di 300"},
        {"stalled until a rest, then a start within", 300, none,
         Profile().start().run(500, 40).start().run(250, 10), 40, false,
         "partenza a 500 passi/s: oltre la frequenza di avvio di 300"},
        {"stalled until the steps slow to the pull-in rate", 300, none,
         Profile().start().run(500, 40).run(200, 10), 40, false,
         "partenza a 500 passi/s: oltre la frequenza di avvio di 300"},
        {"stalled at 500 within 2000 while the steps stay above pull-in", 300, 2000,
         Profile().start().run(500, 40).run(400, 30), 70, false,
         "partenza a 500 passi/s: oltre la frequenza di avvio di 300"},
        {"ramp at 1500 within 2000",
         300,
         2000,
         Profile().start().run(250, 5).ramp(250, 800, 1500).run(800, 100),
         0,
         false,
         {}},
        {"ramp at 1500 with late steps paid back",
         300,
         2000,
         Profile().start().run(250, 5).ramp(250, 800, 1500).runLate(800, 400, 0.0004),
         0,
         false,
         {}},
        {"jump from 250 to 500", 300, 2000, Profile().start().run(250, 5).run(500, 50), 0, true,
         "accelerazione di "},
        {"ramp at 2500 beyond 2000", 300, 2000, Profile().start().run(250, 5).ramp(250, 1000, 2500),
         0, true, "accelerazione di "},
        {"drop from 800 to 250 at once", 300, 2000,
         Profile().start().run(250, 5).ramp(250, 800, 1500).run(250, 20), 0, true,
         "accelerazione di "},
        {"reversal at 500 without a stop", 300, 2000,
         Profile().start().run(250, 5).ramp(250, 500, 1500).run(500, 20, -1), 0, true,
         "accelerazione di "},
        {"stop from 800 then a start at 250",
         300,
         2000,
         Profile().start().run(250, 5).ramp(250, 800, 1500).start().run(250, 20),
         0,
         false,
         {}},
        {"acceleration alone: a ramp from rest at 1500",
         none,
         2000,
         Profile().start().ramp(0, 600, 1500).run(600, 50),
         0,
         false,
         {}},
        {"acceleration alone: a start at 500", none, 2000, Profile().start().run(500, 20), 0, true,
         "accelerazione di "},
        {"no limits: a start at 5000", none, none, Profile().start().run(5000, 40), 0, false, {}},
        // Within the pull-in rate the rotor stops and turns at once.
        {"reversal at 250 each way within pull-in 300",
         300,
         2000,
         Profile().start().run(250, 20).run(250, 20, -1).run(250, 20),
         0,
         false,
         {}},
        {"ramp at exactly the limit of 2000",
         300,
         2000,
         Profile().start().run(250, 5).ramp(250, 800, 2000).run(800, 100),
         0,
         false,
         {}},
        // Stamps 1999 µs apart lie up to 2000 µs apart: at most the pull-in rate.
        {"start at 1999 us against pull-in 500",
         500,
         none,
         Profile().start().run(1e6 / 1999, 40),
         0,
         false,
         {}},
        {"start at 1998 us against pull-in 500", 500, none, Profile().start().run(1e6 / 1998, 40),
         40, false, "partenza a 500,3 passi/s: oltre la frequenza di avvio di 500"},
    };
}

} // namespace lostcases
