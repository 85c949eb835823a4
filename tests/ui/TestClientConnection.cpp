// SPDX-License-Identifier: GPL-3.0-or-later
// One connection of the control socket, on a socket pair: what it holds back, what it hands on,
// and how it ends.
#include "QtTestMain.h"
#include "ui/control/ClientConnection.h"

#include <QSignalSpy>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Pair
{
    int ours = -1;
    int theirs = -1;
    Pair()
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) == 0) {
            ours = fds[0];
            theirs = fds[1];
        }
    }
    ~Pair()
    {
        if (theirs >= 0)
            ::close(theirs);
    }
    void hangUp()
    {
        ::close(theirs);
        theirs = -1;
    }
    // What the other end has been sent so far.
    QByteArray drain() const
    {
        QByteArray all;
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::read(theirs, chunk, sizeof chunk);
            if (got <= 0)
                return all;
            all.append(chunk, got);
        }
    }
};

void send(int fd, const QByteArray &bytes)
{
    QCOMPARE(::write(fd, bytes.constData(), std::size_t(bytes.size())), ssize_t(bytes.size()));
}

} // namespace

class TestClientConnection : public QObject
{
    Q_OBJECT

private slots:
    void readsLinesAndHoldsBackBeyondItsLimit();
    void deliversWhatCameBeforeAHangUp();
    void writesEverythingInOrderToASlowReader();
    void aReaderThatHasGoneEndsTheConnectionFromTheLoop();
};

void TestClientConnection::readsLinesAndHoldsBackBeyondItsLimit()
{
    Pair pair;
    control::ClientConnection connection(pair.ours, 100);
    QSignalSpy ready(&connection, &control::ClientConnection::readyRead);
    // 250 bytes in lines of 50: never more than the limit waits in the connection.
    QByteArray sent;
    for (int i = 0; i < 5; ++i)
        sent += QByteArray(49, char('a' + i)) + '\n';
    send(pair.theirs, sent);
    QVERIFY(ready.wait(2000));
    QCOMPARE(connection.bytesAvailable(), qsizetype(100));
    QByteArray received;
    while (received.size() < sent.size()) {
        if (connection.bytesAvailable() == 0)
            QVERIFY(ready.wait(2000));
        QVERIFY(connection.bytesAvailable() <= 100);
        const QByteArray line = connection.readLine(1000);
        QVERIFY(line.endsWith('\n'));
        QCOMPARE(line.size(), qsizetype(50));
        received += line;
    }
    QCOMPARE(received, sent);
    // A line longer than asked for comes in pieces.
    send(pair.theirs, "abcdef\n");
    QVERIFY(ready.wait(2000));
    QCOMPARE(connection.readLine(4), QByteArray("abcd"));
    QCOMPARE(connection.readLine(4), QByteArray("ef\n"));
    QCOMPARE(connection.bytesAvailable(), qsizetype(0));
}

void TestClientConnection::deliversWhatCameBeforeAHangUp()
{
    Pair pair;
    control::ClientConnection connection(pair.ours, 1000);
    QSignalSpy ready(&connection, &control::ClientConnection::readyRead);
    QSignalSpy gone(&connection, &control::ClientConnection::disconnected);
    QByteArray seen;
    connect(&connection, &control::ClientConnection::readyRead, &connection,
            [&] { seen = connection.readAll(); });
    send(pair.theirs, "last words\n");
    pair.hangUp();
    QVERIFY(gone.wait(2000));
    QCOMPARE(ready.count(), 1);
    QCOMPARE(seen, QByteArray("last words\n"));
    QCOMPARE(gone.count(), 1);
}

void TestClientConnection::writesEverythingInOrderToASlowReader()
{
    Pair pair;
    control::ClientConnection connection(pair.ours, 1000);
    QByteArray sent;
    for (int i = 0; sent.size() < 3 * 1024 * 1024; ++i)
        sent += QByteArray::number(i) + '\n';
    // In pieces, as replies are: the socket takes part at once, the rest waits.
    for (qsizetype at = 0; at < sent.size(); at += 100000) {
        connection.write(sent.mid(at, 100000));
        connection.flush();
    }
    QVERIFY(connection.bytesToWrite() > 0);
    QByteArray received;
    for (int turns = 0; received.size() < sent.size() && turns < 10000; ++turns) {
        received += pair.drain();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCOMPARE(received.size(), sent.size());
    QVERIFY(received == sent);
    QCOMPARE(connection.bytesToWrite(), qsizetype(0));
}

void TestClientConnection::aReaderThatHasGoneEndsTheConnectionFromTheLoop()
{
    Pair pair;
    control::ClientConnection connection(pair.ours, 1000);
    QSignalSpy gone(&connection, &control::ClientConnection::disconnected);
    pair.hangUp();
    // No SIGPIPE, and the writer goes on with a connection that is still there.
    connection.write("reply\n");
    connection.flush();
    QCOMPARE(gone.count(), 0);
    QCOMPARE(connection.bytesToWrite(), qsizetype(0));
    QVERIFY(gone.wait(2000));
    QCOMPARE(gone.count(), 1);
    // Nothing more is told after it has ended.
    connection.write("more\n");
    connection.flush();
    QTest::qWait(20);
    QCOMPARE(gone.count(), 1);
}

MORADEL_TEST_MAIN(TestClientConnection)
#include "TestClientConnection.moc"
