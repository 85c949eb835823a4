// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ShellOpen.h"

#include <QDesktopServices>

namespace {

// An address must pass the scheme check before it is opened, by the replacement kept in one
// function-local static if that is set, else by the desktop.
std::function<void(const QUrl &)> &opener()
{
    static std::function<void(const QUrl &)> instance;
    return instance;
}

} // namespace

bool IsDesktopAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid())
        return false;
    // A mailto address has its recipient in the path and no host, so the path is tested.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool ShellOpen(const QUrl &url)
{
    if (!IsDesktopAddress(url))
        return false;
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

void SetShellOpener(std::function<void(const QUrl &)> function)
{
    opener() = std::move(function);
}
