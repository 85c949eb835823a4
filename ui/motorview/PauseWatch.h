// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

// One window's watch on the beginnings of the program's pauses (right after the write before
// each), for as long as the watch lives: every window that shows the port's writes holds its own,
// and one window closing never takes another's away. The pump tells one watcher; the watches share
// it among themselves.
class PauseWatch
{
public:
    explicit PauseWatch(std::function<void()> onPause);
    ~PauseWatch();
    PauseWatch(const PauseWatch &) = delete;
    PauseWatch &operator=(const PauseWatch &) = delete;

    // The deadline that the current pause waits for (0 outside pauses).
    static std::int64_t deadline();

private:
    static void pauseBegins();

    std::function<void()> m_onPause;
};
