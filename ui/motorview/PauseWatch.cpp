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
    // Without a copy: this runs at every pause. A watch that a handler ends meanwhile is told
    // nothing more, and the others each once.
    const std::vector<PauseWatch *> &all = watches();
    for (std::size_t i = 0; i < all.size();) {
        PauseWatch *const watch = all[i];
        if (watch->m_onPause)
            watch->m_onPause();
        const auto at = std::find(all.begin(), all.end(), watch);
        if (at != all.end())
            i = std::size_t(at - all.begin()) + 1;
    }
}
