// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace control {

// One accepted connection of the control socket, on its non-blocking descriptor: what came in
// waits in a buffer of at most `readLimit` bytes (beyond it the socket is left unread, so that a
// client that sends more than it lets us answer is held back by its own socket), and what goes
// out waits until the socket takes it. Plain sockets and the event loop's notifiers: the program
// needs nothing of Qt's network module for one local socket.
class ClientConnection : public QObject
{
    Q_OBJECT

public:
    // Takes over `fd`.
    ClientConnection(int fd, qsizetype readLimit, QObject *parent = nullptr);
    ~ClientConnection() override;

    qsizetype bytesAvailable() const { return m_in.size(); }
    // What has come in up to and including the first line break, at most `maxSize` bytes.
    QByteArray readLine(qsizetype maxSize);
    QByteArray readAll();

    void write(const QByteArray &bytes);
    // Hands the socket as much as it takes now, without waiting.
    void flush();
    qsizetype bytesToWrite() const { return m_out.size() - m_sent; }

    // Closes the connection at once, dropping whatever waits in either direction. Tells nobody.
    void abort();

signals:
    void readyRead();
    // The other end hung up, or the connection failed.
    void disconnected();

private:
    void readSocket();
    void lost();
    void updateReading();

    int m_fd;
    qsizetype m_readLimit;
    QByteArray m_in;
    QByteArray m_out;
    qsizetype m_sent = 0; // the bytes of m_out already handed to the socket
    QSocketNotifier *m_reading = nullptr;
    QSocketNotifier *m_writing = nullptr;
    bool m_lost = false;
};

} // namespace control
