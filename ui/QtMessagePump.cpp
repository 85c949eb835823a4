#include "ui/QtMessagePump.h"

#include <QCoreApplication>

#include <sys/prctl.h>

QtMessagePump::QtMessagePump()
{
    // 0 would restore the default of 50 µs; 1 ns is the least the kernel takes.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void QtMessagePump::deliverPending()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
