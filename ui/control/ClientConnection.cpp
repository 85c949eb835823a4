// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/control/ClientConnection.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace control {

// Moves bytes between one non-blocking socket and two buffers, driven by the event loop. The read
// notifier runs readSocket, which fills m_in up to the limit and emits readyRead; readLine and
// readAll take bytes out and so let reading go on. write just appends to m_out and flush does the
// sending, with the write notifier on only while bytes are left over. An end seen by recv or a
// failed send reaches the owner through lost as disconnected, while abort closes without a signal.
ClientConnection::ClientConnection(int fd, qsizetype readLimit, QObject *parent)
    : QObject(parent)
    , m_fd(fd)
    , m_readLimit(readLimit)
    , m_reading(new QSocketNotifier(fd, QSocketNotifier::Read, this))
    , m_writing(new QSocketNotifier(fd, QSocketNotifier::Write, this))
{
    m_writing->setEnabled(false);
    connect(m_reading, &QSocketNotifier::activated, this, &ClientConnection::readSocket);
    connect(m_writing, &QSocketNotifier::activated, this, &ClientConnection::flush);
}

ClientConnection::~ClientConnection()
{
    abort();
}

QByteArray ClientConnection::readLine(qsizetype maxSize)
{
    const qsizetype end = m_in.indexOf('\n');
    // With "ab\ncd" waiting and room enough, end is 2 and 3 bytes go out, break included; the next
    // call gives "cd" with no break, so the caller has to check the ending to know whether the
    // line is complete.
    const qsizetype size = std::min(maxSize, end < 0 ? m_in.size() : end + 1);
    QByteArray line = m_in.left(size);
    m_in.remove(0, size);
    updateReading();
    return line;
}

QByteArray ClientConnection::readAll()
{
    QByteArray all;
    all.swap(m_in);
    updateReading();
    return all;
}

void ClientConnection::write(const QByteArray &bytes)
{
    if (m_fd >= 0 && !m_lost)
        m_out += bytes;
}

void ClientConnection::flush()
{
    while (m_fd >= 0 && !m_lost && m_sent < m_out.size()) {
        const ssize_t sent = ::send(m_fd, m_out.constData() + m_sent,
                                    std::size_t(m_out.size() - m_sent), MSG_NOSIGNAL);
        if (sent > 0) {
            m_sent += sent;
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            // Told from the event loop, as a hang-up is: the caller of a write goes on with a
            // connection that is still there, and finds nothing more waiting to go out.
            m_out.clear();
            m_sent = 0;
            QMetaObject::invokeMethod(this, &ClientConnection::lost, Qt::QueuedConnection);
            m_lost = true;
            break;
        }
    }
    if (m_sent == m_out.size()) {
        m_out.clear();
        m_sent = 0;
    } else if (m_sent > 64 * 1024) {
        // The sent part is cut off only past 64 KiB, since each cut moves the rest of the buffer;
        // until then m_sent marks where the next send starts.
        m_out.remove(0, m_sent);
        m_sent = 0;
    }
    m_writing->setEnabled(m_fd >= 0 && !m_lost && !m_out.isEmpty());
}

void ClientConnection::abort()
{
    if (m_fd < 0)
        return;
    m_reading->setEnabled(false);
    m_writing->setEnabled(false);
    ::close(m_fd);
    m_fd = -1;
    m_in.clear();
    m_out.clear();
    m_sent = 0;
}

void ClientConnection::readSocket()
{
    qsizetype added = 0;
    bool ended = false;
    while (m_fd >= 0 && m_in.size() < m_readLimit) {
        const qsizetype before = m_in.size();
        const qsizetype room = std::min<qsizetype>(m_readLimit - before, 64 * 1024);
        // Grown to the full room first so that recv writes straight into the buffer, then cut back
        // to what came; an error or a hang-up adds nothing.
        m_in.resize(before + room);
        const ssize_t got = ::recv(m_fd, m_in.data() + before, std::size_t(room), 0);
        m_in.resize(before + std::max<ssize_t>(got, 0));
        if (got > 0) {
            added += got;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    if (ended)
        m_reading->setEnabled(false);
    else
        updateReading();
    // The last bytes are announced before the hang-up, so the owner can still read them. If it
    // aborts in answer, lost finds no descriptor and stays quiet.
    if (added > 0)
        emit readyRead();
    if (ended)
        lost();
}

void ClientConnection::lost()
{
    if (m_fd < 0)
        return;
    m_lost = true;
    m_reading->setEnabled(false);
    m_writing->setEnabled(false);
    emit disconnected();
}

void ClientConnection::updateReading()
{
    if (m_fd >= 0 && !m_lost)
        m_reading->setEnabled(m_in.size() < m_readLimit);
}

} // namespace control
