// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/motorview/PauseWatch.h"

#include "ui/QtMessagePump.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The watches alive, on the main thread.
std::vector<PauseWatch *> &watches()
{
    static std::vector<PauseWatch *> all;
    return all;
}

} // namespace

PauseWatch::PauseWatch(std::function<void()> onPause)
    : m_onPause(std::move(onPause))
{
    watches().push_back(this);
    QtMessagePump::setPauseWatcher(&PauseWatch::pauseBegins);
}

PauseWatch::~PauseWatch()
{
    std::vector<PauseWatch *> &all = watches();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    if (all.empty())
        QtMessagePump::setPauseWatcher(nullptr);
}

std::int64_t PauseWatch::deadline()
{
    return QtMessagePump::currentDeadline();
}

void PauseWatch::pauseBegins()
{
    // A watch that a handler ends meanwhile is told nothing more.
    const std::vector<PauseWatch *> now = watches();
    for (PauseWatch *watch : now) {
        const std::vector<PauseWatch *> &all = watches();
        if (std::find(all.begin(), all.end(), watch) != all.end() && watch->m_onPause)
            watch->m_onPause();
    }
}
