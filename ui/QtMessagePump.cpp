#include "ui/QtMessagePump.h"

#include <QCoreApplication>

void QtMessagePump::deliverPending()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
