// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/control/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Carries SIGTERM and SIGINT into the event loop: onSignal() writes the signal's number to the
// pipe, and the notifier's slot reads it back and emits received(). The pipe belongs to the whole
// process, so only one TerminationSignals may exist at a time.
int g_pipe[2] = {-1, -1};

extern "C" void onSignal(int signal)
{
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        // Several signals may be waiting; the non-blocking read ends the loop once the pipe is
        // empty.
        while (::read(g_pipe[0], &byte, 1) == 1)
            emit received(int(static_cast<unsigned char>(byte)));
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (g_pipe[0] < 0)
        return;
    // The default actions return before the pipe closes, so onSignal() cannot write to a closed
    // descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}
