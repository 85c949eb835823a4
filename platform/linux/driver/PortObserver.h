// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WinApi.h"

namespace backends {

// Told of every write that the driver accepts, on the writing thread, before the back end acts
// on it. Must not throw; should not allocate.
struct PortObserver
{
    void (*written)(void *context, platform::WORD port, platform::DWORD width,
                    platform::DWORD value) = nullptr;
    void *context = nullptr;
};

} // namespace backends
