#include "ui/QtMessagePump.h"

#include <QCoreApplication>

void QtMessagePump::deliverPending()
{
    m_lastDelivery = std::chrono::steady_clock::now();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtMessagePump::keepResponsive()
{
    if (std::chrono::steady_clock::now() - m_lastDelivery >=
        std::chrono::milliseconds(ResponsiveIntervalMs))
        deliverPending();
}
