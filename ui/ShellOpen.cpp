// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ShellOpen.h"

#include <QDesktopServices>

namespace {

std::function<void(const QUrl &)> &opener()
{
    static std::function<void(const QUrl &)> instance;
    return instance;
}

} // namespace

void ShellOpen(const QUrl &url)
{
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
}

void SetShellOpener(std::function<void(const QUrl &)> function)
{
    opener() = std::move(function);
}
