// SPDX-License-Identifier: GPL-3.0-or-later
// The control socket on the real window, on the Linux host's virtual port: a script on a thread of
// its own speaks to the socket, as moradelctl would, while the test's event loop serves it.
#include "port/tavrenio.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualPortHost.h"
#include "tests/ui/QtTestMain.h"
#include "ui/Language.h"
#include "ui/control/ControlServer.h"
#include "ui/control/ControlSocket.h"
#include "ui/mainform.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One connection to the socket, blocking, with a generous limit on every read.
class ControlScript
{
public:
    // A failed connection does not throw: it leaves m_fd at -1, which connected() tells. On a Unix
    // stream socket a connect succeeds as soon as the listener's queue takes it, so being
    // connected does not yet mean being served.
    explicit ControlScript(const std::string &path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // The structure is zeroed and its last byte is left alone, so the path ends in a zero
        // whatever its length.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~ControlScript() { close(); }
    ControlScript(const ControlScript &) = delete;
    ControlScript &operator=(const ControlScript &) = delete;

    bool connected() const { return m_fd >= 0; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    // The socket blocks, and one call may take just part of the bytes, so the loop goes on from
    // `done`. MSG_NOSIGNAL makes a peer that has hung up a failed call instead of a SIGPIPE that
    // would end the whole test.
    bool sendBytes(const std::string &bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put =
                ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (put <= 0)
                return false;
            done += std::size_t(put);
        }
        return true;
    }

    // The next line, or nothing when the connection ends or nothing comes for `ms`.
    std::optional<std::string> line(int ms = 30000)
    {
        // The buffer is searched before the socket is waited on, because one read can bring
        // several lines. If "a\nb\n" arrives at once, the first call returns "a" and the second
        // returns "b" without polling.
        for (;;) {
            const std::size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            pollfd wanted{m_fd, POLLIN, 0};
            // The limit runs anew for each piece that arrives, so it bounds silence and not the
            // time for a whole line. A partial line stays in m_buffer for the next call.
            if (::poll(&wanted, 1, ms) <= 0)
                return std::nullopt;
            char chunk[4096];
            const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
            // Zero is the peer's hang-up. Bytes that came without a closing newline are not handed
            // out as a line.
            if (got <= 0)
                return std::nullopt;
            m_buffer.append(chunk, std::size_t(got));
        }
    }

    // Takes the next line as the reply, so nothing else may be due on this connection: a script
    // that has asked for events reads on with line() instead. A failed send or a missing reply
    // gives an empty object, which answered() counts as a refusal.
    QJsonObject ask(const QJsonObject &request)
    {
        if (!sendBytes(QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString() + "\n"))
            return {};
        return parsed(line());
    }

    static QJsonObject parsed(const std::optional<std::string> &line)
    {
        if (!line)
            return {};
        // Text that is not a JSON object also comes out as an empty object.
        return QJsonDocument::fromJson(QByteArray::fromStdString(*line)).object();
    }

private:
    int m_fd = -1;
    // What was read beyond the last line handed out. Reading it needs no lock as long as a single
    // thread calls line().
    std::string m_buffer;
};

// `members` is a copy, and the command goes in last, so it replaces a member of the same name.
QJsonObject request(const char *name, QJsonObject members = {})
{
    members.insert(QLatin1String("command"), QLatin1String(name));
    return members;
}

bool answered(const QJsonObject &reply)
{
    // A missing "ok" reads as false, so silence and refusal look the same here. Tests that must
    // tell them apart look at the message as well.
    return reply.value(QLatin1String("ok")).toBool();
}

} // namespace

// Qt Test runs init() and cleanup() around every test function and every data row, so each one
// gets a port, a window and a server of its own. The two folders belong to the object and are
// shared by all of them.
class TestControl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void thePanelEndsWithClientsStillConnected();

    void phasesSetAndMoveCountedInTheWrites();
    void aRunStartedAndStopped();
    void aSequenceRunsToItsEnd();
    void theConversionErrorIsRepliedAndItsBoxDismissed();
    void badRequestsChangeNothing_data();
    void badRequestsChangeNothing();
    void anOverlongLineIsRefusedAndTheNextServed();
    void aClientGoneInTheMiddleOfAWaitLeavesThePanelServing();
    void eventsTellTheChanges();
    void anotherUserIsRefused();
    void theSocketIsPrivateAndOnePanelListens();
    void withNoClientTheClicksAreServedAsBefore();
    void anErrorReplyIsInThePanelsLanguageAndInItalian();

private:
    // Runs `script` on a thread of its own while the loop serves the socket.
    bool drive(const std::function<void()> &script, int ms = 60000);
    std::string socketPath() const { return control::ControlSocket::PathIn(m_runtime.path()); }
    static void written(void *context, platform::WORD port, platform::DWORD width,
                        platform::DWORD value);

    QTemporaryDir m_folder;
    support::TempDir m_runtime;
    std::unique_ptr<support::VirtualPortHost> m_port;
    std::unique_ptr<TMain> m_main;
    std::unique_ptr<ControlServer> m_server;
    // Atomic because a script's thread watches it while the run is still writing. m_writes has no
    // such protection, so it is read once the script or the click has come back.
    std::atomic<int> m_writeCount{0};
    std::vector<platform::DWORD> m_writes;
};

// The observer is a plain function with a context pointer, hence the static member and the cast
// back to the test. The value is stored before the count goes up.
void TestControl::written(void *context, platform::WORD, platform::DWORD, platform::DWORD value)
{
    auto *test = static_cast<TestControl *>(context);
    test->m_writes.push_back(value);
    ++test->m_writeCount;
}

void TestControl::init()
{
    // The window takes the port's host, and the server takes both the window and the host, so they
    // are built in this order.
    m_port = std::make_unique<support::VirtualPortHost>(
        m_folder.path().toStdString(), backends::PortObserver{&TestControl::written, this});
    QVERIFY(tavrenio::DriverOpened());
    m_main = std::make_unique<TMain>(m_port->host());
    m_server = std::make_unique<ControlServer>(*m_main, &m_port->host());
    std::string why;
    QVERIFY2(m_server->listen(m_runtime.path().c_str(), why), why.c_str());
    // Whatever was written while the window was being built is dropped, so that m_writes[0] is the
    // first write of the test itself.
    m_writes.clear();
    m_writeCount = 0;
}

void TestControl::cleanup()
{
    // The reverse of init(): the server refers to the window and the host, so it goes first. A
    // test may already have reset it, and resetting an empty pointer does nothing.
    m_server.reset();
    m_main.reset();
    m_port.reset();
}

// Scripts store replies in the caller's locals, and the checks follow on the test's thread: a
// failing QVERIFY inside a script would just return from the lambda. The result is false when the
// script took `ms` or longer, but even then the function waits for its end, since the script still
// refers to those locals.
bool TestControl::drive(const std::function<void()> &script, int ms)
{
    std::atomic<bool> done = false;
    // The script's reads block, and the server answers from the event loop. On one thread the two
    // would wait for each other.
    std::thread thread([&] {
        script();
        done = true;
    });
    QElapsedTimer waited;
    waited.start();
    while (!done && waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // A script that is stuck ends at its reads' limit; the loop serves it until then.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Joining also makes everything the script stored visible to the checks that follow.
    thread.join();
    return waited.elapsed() < ms;
}

// A quit answered before its client has hung up: the server goes with clients still connected.
void TestControl::thePanelEndsWithClientsStillConnected()
{
    // Declared outside the script, so that the three connections are still open when drive() has
    // returned.
    std::vector<std::unique_ptr<ControlScript>> scripts;
    std::vector<QJsonObject> replies;
    QVERIFY(drive([&] {
        for (int i = 0; i < 3; ++i) {
            scripts.push_back(std::make_unique<ControlScript>(socketPath()));
            replies.push_back(scripts.back()->ask(QJsonObject{{"command", "status"}}));
        }
    }));
    for (const QJsonObject &reply : replies)
        QVERIFY(answered(reply));
    m_server.reset();
    // Each client is hung up on, with nothing more said.
    for (const auto &script : scripts)
        QVERIFY(!script->line(2000));
}

void TestControl::phasesSetAndMoveCountedInTheWrites()
{
    QJsonObject status, typed, lower, moved, back;
    QVERIFY(drive([&] {
        ControlScript script(socketPath());
        for (const char *field : {"Edit1", "Edit2", "Edit3", "Edit4"})
            script.ask(request("set", {{"control", field}, {"text", "0f"}}));
        // As typed by the user: capitals, and no more than ePort takes.
        lower = script.ask(request("set", {{"control", "Edit1"}, {"text", "01"}}));
        // The four fields hold the phases 1, 2, 4 and 8, one bit each, so every value written
        // tells which phase it came from.
        script.ask(request("set", {{"control", "Edit2"}, {"text", "02"}}));
        script.ask(request("set", {{"control", "Edit3"}, {"text", "04"}}));
        script.ask(request("set", {{"control", "Edit4"}, {"text", "08"}}));
        typed = script.ask(request("set", {{"control", "ePort"}, {"text", "378ab"}}));
        script.ask(request("set", {{"control", "ePort"}, {"text", "378"}}));
        script.ask(request("set", {{"control", "Tempo ritardo"}, {"text", "1"}}));
        moved = script.ask(request("move", {{"steps", 200}}));
        back = script.ask(request("move", {{"steps", -3}}));
        status = script.ask(request("status"));
    }));
    QCOMPARE(typed.value("text").toString(), QStringLiteral("378A"));
    QVERIFY(answered(lower));
    QVERIFY(answered(moved));
    QVERIFY(answered(back));
    const QJsonObject fields = status.value("fields").toObject();
    QCOMPARE(fields.value("Edit1").toString(), QStringLiteral("01"));
    QCOMPARE(fields.value("Edit4").toString(), QStringLiteral("08"));
    // One write for each step: 200 forward and 3 back.
    QCOMPARE(m_writes.size(), std::size_t(203));
    // 200 steps forward from phase 0 end on phase 0, three back on phase 1.
    QCOMPARE(m_writes[0], 2u);
    // The position is counted modulo 4 and moved before the write. The first step goes from phase
    // 0 to phase 1 and writes 2; the 200th is back on phase 0, as 200 % 4 is 0, and writes 1.
    QCOMPARE(m_writes[199], 1u);
    // One step back from phase 0 wraps to phase 3, which is 8. The next two write 4 and 2.
    QCOMPARE(m_writes[200], 8u);
    QCOMPARE(m_writes[202], 2u);
    QCOMPARE(status.value("current_phase").toString(), QStringLiteral("1"));
    QCOMPARE(status.value("port").toObject().value("data").toInt(), 2);
}

void TestControl::aRunStartedAndStopped()
{
    // Set directly on the window, which is fine here because no script is running yet and this is
    // the window's own thread.
    m_main->Edit1.setText("01");
    m_main->Edit2.setText("02");
    m_main->Edit3.setText("04");
    m_main->Edit4.setText("08");
    QJsonObject pressed, running, stopped, waited, after;
    int duringRun = 0;
    QVERIFY(drive([&] {
        ControlScript script(socketPath());
        script.ask(request("set", {{"control", "Edit7"}, {"text", "2"}}));
        // "ON" is the caption of CheckBox1; controls answer to their caption as well as to their
        // name. Without the tick BitBtn1 is disabled and the press would be refused.
        script.ask(request("tick", {{"control", "ON"}}));
        // The reply comes once the run pauses: the handler is still under way.
        pressed = script.ask(request("press", {{"control", "BitBtn1"}}));
        // Twelve writes are three rounds of the four phases, so the order check below also covers
        // the wrap from 8 back to 1.
        while (m_writeCount < 12)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        running = script.ask(request("status"));
        duringRun = m_writeCount;
        stopped = script.ask(request("stop"));
        // The stop may be answered while the run is still on its way out. The status is asked for
        // after this wait, so that it shows the panel at rest.
        waited = script.ask(request("wait", {{"timeout", 10}}));
        after = script.ask(request("status"));
    }));
    QVERIFY(answered(pressed));
    QCOMPARE(running.value("motion").toString(), QStringLiteral("continuous"));
    QCOMPARE(running.value("runs").toInt(), 1);
    QVERIFY(duringRun >= 12);
    QVERIFY(answered(stopped));
    QVERIFY(answered(waited));
    QVERIFY(after.value("motion").isNull());
    QVERIFY(!after.value("boxes").toObject().value("CheckBox1").toBool());
    QVERIFY(!after.value("enabled").toObject().value("BitBtn1").toBool());
    // The phases in order until "&STOP" wrote 0; at most one phase after it.
    const auto zero = std::find(m_writes.begin(), m_writes.end(), 0u);
    QVERIFY(zero != m_writes.end());
    // Write number i must be 1 shifted left by i % 4: 1, 2, 4, 8, then 1 again for i = 4. Unlike a
    // move, a run writes phase 0 first.
    for (auto it = m_writes.begin(); it != zero; ++it)
        QCOMPARE(*it, platform::DWORD(1u << (std::distance(m_writes.begin(), it) % 4)));
    // The distance counts the zero itself, so 2 allows one write after it.
    QVERIFY(m_writes.end() - zero <= 2);
}

void TestControl::aSequenceRunsToItsEnd()
{
    m_main->Edit1.setText("01");
    m_main->Edit2.setText("02");
    m_main->Edit3.setText("04");
    m_main->Edit4.setText("08");
    const std::string file = m_runtime.file("sequenza.txt");
    support::writeFile(file, "STOP 50\r\nSTART 200 2\r\nINVERTI\r\nSTOP 50\r\n");
    QJsonObject ran, status, missing;
    QVERIFY(drive([&] {
        ControlScript script(socketPath());
        // The reply to a run comes at the end of the sequence, so the status after it must show an
        // empty memo and no sequence.
        ran = script.ask(request("run", {{"file", QString::fromStdString(file)}, {"timeout", 20}}));
        status = script.ask(request("status"));
        missing = script.ask(request("load", {{"file", "/nonexistent/sequenza.txt"}}));
        script.ask(request("dismiss"));
    }));
    QVERIFY2(answered(ran), qPrintable(QJsonDocument(ran).toJson()));
    QVERIFY(status.value("memo").toArray().isEmpty());
    QVERIFY(!status.value("sequence").toBool());
    // The INVERTI line has ticked CheckBox2, just as a user would to reverse the motion.
    QVERIFY(status.value("boxes").toObject().value("CheckBox2").toBool());
    // 200 ms of phases at 2 ms, then the STOP line's 0, and at most one phase on the run's way
    // out.
    QVERIFY2(m_writes.size() >= 40, qPrintable(QString::number(m_writes.size())));
    // The size check above guarantees that both elements exist. It asks for 40 where 200 ms at 2
    // ms would nominally give 100, which leaves room for a slow machine.
    QVERIFY(m_writes.back() == 0u || m_writes[m_writes.size() - 2] == 0u);
    QVERIFY(!answered(missing));
    // This message is English even in the `italiano` member, like the conversion error in the next
    // test.
    QVERIFY(missing.value("italiano").toString().startsWith(QStringLiteral("Cannot open file")));
}

void TestControl::theConversionErrorIsRepliedAndItsBoxDismissed()
{
    QJsonObject failed, status, refused, dismissed, again, after;
    QVERIFY(drive([&] {
        ControlScript script(socketPath());
        // The bad text is accepted into the field, in capitals as if typed. It fails when the
        // button converts it, with the "$" of a hexadecimal number put in front.
        script.ask(request("set", {{"control", "ePort"}, {"text", "zz"}}));
        failed = script.ask(request("press", {{"control", "Azzera porta"}}));
        // The box is up: the panel is reachable, its controls are not.
        status = script.ask(request("status"));
        refused = script.ask(request("press", {{"control", "BitBtn3"}}));
        dismissed = script.ask(request("dismiss"));
        // With the box already gone there is nothing to dismiss, and that is an error and not a
        // silent success.
        again = script.ask(request("dismiss"));
        after = script.ask(request("status"));
    }));
    QVERIFY(!answered(failed));
    QCOMPARE(failed.value("error").toString(),
             QStringLiteral("'$ZZ' is not a valid integer value."));
    QCOMPARE(failed.value("italiano").toString(),
             QStringLiteral("'$ZZ' is not a valid integer value."));
    QCOMPARE(status.value("error").toObject().value("error").toString(),
             failed.value("error").toString());
    QVERIFY(!answered(refused));
    QVERIFY(answered(dismissed));
    QVERIFY(!answered(again));
    QVERIFY(after.value("error").isNull());
    // The conversion fails before anything reaches the port.
    QVERIFY(m_writes.empty());
}

void TestControl::badRequestsChangeNothing_data()
{
    // The line is sent as raw bytes, since request() could not build the malformed ones. The
    // second column is just the beginning of the Italian message, so a row need not spell out any
    // detail that follows.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("italian");
    QTest::newRow("not JSON") << QByteArray("press BitBtn3")
                              << QStringLiteral("Richiesta non valida");
    QTest::newRow("not an object")
        << QByteArray("[1, 2]") << QStringLiteral("Richiesta non valida");
    QTest::newRow("unknown command")
        << QByteArray(R"({"command": "spin"})") << QStringLiteral("Comando sconosciuto: spin");
    QTest::newRow("unknown control") << QByteArray(R"({"command": "press", "control": "BitBtn10"})")
                                     << QStringLiteral("Controllo sconosciuto: BitBtn10");
    // "Avvia" is the sequence's button; the continuous one is "&Avvia".
    QTest::newRow("a caption as designed")
        << QByteArray(R"({"command": "press", "control": "Avvia"})")
        << QStringLiteral("BitBtn7 è disabilitato");
    // "ON" is found, as a caption, but it belongs to a box. The reply names the control by its
    // member name, whichever way it was asked for.
    QTest::newRow("a box is no button") << QByteArray(R"({"command": "press", "control": "ON"})")
                                        << QStringLiteral("CheckBox1 non è un pulsante");
    QTest::newRow("a disabled button") << QByteArray(R"({"command": "press", "control": "&Avvia"})")
                                       << QStringLiteral("BitBtn1 è disabilitato");
    QTest::newRow("a field that cannot be typed into")
        << QByteArray(R"({"command": "set", "control": "Passo corrente", "text": "3"})")
        << QStringLiteral("Edit9 è disabilitato");
    QTest::newRow("slider beyond its end") << QByteArray(R"({"command": "slider", "position": 51})")
                                           << QStringLiteral("Valore non valido per position");
}

void TestControl::badRequestsChangeNothing()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, italian);
    QJsonObject before, reply, after;
    QVERIFY(drive([&] {
        ControlScript script(socketPath());
        before = script.ask(request("status"));
        script.sendBytes(line.toStdString() + "\n");
        reply = ControlScript::parsed(script.line());
        after = script.ask(request("status"));
    }));
    QVERIFY(!answered(reply));
    QVERIFY2(reply.value("italiano").toString().startsWith(italian),
             qPrintable(reply.value("italiano").toString()));
    QVERIFY(!reply.value("error").toString().isEmpty());
    // The whole status is compared, not just the control named in the request. That `after` was
    // answered at all shows that the connection outlives a bad line.
    QCOMPARE(after, before);
    QVERIFY(m_writes.empty());
}

void TestControl::anOverlongLineIsRefusedAndTheNextServed()
{
    QJsonObject refused, next, longest;
    QVERIFY(drive([&] {
        ControlScript script(socketPath());
        // 8 MiB in one line, sent while the panel reads it.
        std::thread sender([&script] {
            // Sending from the script's own thread could block with the socket's buffer full while
            // nobody reads the replies. Sharing the object is sound here because sendBytes() uses
            // just m_fd and line() alone touches m_buffer.
            script.sendBytes("{\"command\": \"status\", \"x\": \"" + std::string(8 << 20, 'x') +
                             "\"}\n{\"command\": \"stop\"}\n");
        });
        refused = ControlScript::parsed(script.line());
        // The long line gets a single refusal and the rest of it is passed over up to its newline.
        // Were the remainder taken for requests, this reply would not be the one to "stop".
        next = ControlScript::parsed(script.line());
        // The next request goes out on the same socket, so the sender must have finished or their
        // bytes could mix.
        sender.join();
        // A line of exactly the bound is read.
        const std::string head = R"({"command": "status", "x": ")";
        longest = script.ask(
            QJsonDocument::fromJson(
                QByteArray::fromStdString(
                    head + std::string(ControlServer::MaxLine - head.size() - 2, 'y') + "\"}"))
                .object());
    }));
    QVERIFY(!answered(refused));
    QVERIFY(refused.value("italiano").toString().startsWith(QStringLiteral("Riga troppo lunga")));
    QVERIFY(answered(next));
    QVERIFY(answered(longest));
}

void TestControl::aClientGoneInTheMiddleOfAWaitLeavesThePanelServing()
{
    m_main->Edit7.setText("2");
    QJsonObject pressed, status, stopped, waited;
    int killed = 0;
    QVERIFY(drive([&] {
        ControlScript runner(socketPath());
        runner.ask(request("tick", {{"control", "CheckBox1"}}));
        pressed = runner.ask(request("press", {{"control", "BitBtn1"}}));
        // A client killed while it waits.
        killed = support::runInChild([path = socketPath()] {
                     ControlScript gone(path);
                     gone.sendBytes("{\"command\": \"wait\"}\n");
                     // Gives the server time to read the request, so that the client dies while
                     // its wait is pending. SIGKILL runs no destructor: the kernel closes the
                     // socket.
                     std::this_thread::sleep_for(std::chrono::milliseconds(50));
                     ::raise(SIGKILL);
                 }).signal;
        ControlScript next(socketPath());
        // The run was started from another connection and must still be going after the waiting
        // client's death.
        status = next.ask(request("status"));
        stopped = next.ask(request("stop"));
        waited = next.ask(request("wait", {{"timeout", 10}}));
    }));
    QVERIFY(answered(pressed));
    QCOMPARE(killed, SIGKILL);
    QCOMPARE(status.value("motion").toString(), QStringLiteral("continuous"));
    QVERIFY(answered(stopped));
    QVERIFY(answered(waited));
    QVERIFY(!m_main->CheckBox1.checked());
}

void TestControl::eventsTellTheChanges()
{
    std::vector<QJsonObject> events;
    QJsonObject timedOut;
    QVERIFY(drive([&] {
        ControlScript listener(socketPath());
        // The reply is awaited before the second connection changes anything, so no change can
        // come ahead of the subscription.
        listener.ask(request("events"));
        ControlScript script(socketPath());
        script.ask(request("set", {{"control", "Edit7"}, {"text", "20"}}));
        script.ask(request("tick", {{"control", "Inverti moto"}}));
        // Nothing ticks CheckBox1, so this wait can only run out, after 0.05 seconds. Its reply is
        // a refusal marked with `timeout`.
        timedOut = script.ask(
            request("wait", {{"control", "CheckBox1"}, {"value", "true"}, {"timeout", 0.05}}));
        // The number of events is not fixed, so the list ends when 300 ms pass without one.
        while (const auto line = listener.line(300))
            events.push_back(ControlScript::parsed(line));
    }));
    QVERIFY(!answered(timedOut));
    QVERIFY(timedOut.value("timeout").toBool());
    // An event matches when it has every wanted member with the same value; further members are
    // ignored, and so is the order of events.
    const auto has = [&](const QJsonObject &wanted) {
        return std::any_of(events.begin(), events.end(), [&](const QJsonObject &event) {
            for (auto it = wanted.begin(); it != wanted.end(); ++it) {
                if (event.value(it.key()) != it.value())
                    return false;
            }
            return true;
        });
    };
    QVERIFY(has({{"event", "field"}, {"control", "Edit7"}, {"text", "20"}}));
    QVERIFY(has({{"event", "box"}, {"control", "CheckBox2"}, {"checked", true}}));
}

void TestControl::anotherUserIsRefused()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to run a client as nobody");
    // Let nobody reach the socket at all: the check of the peer is what refuses it.
    const std::string folder = m_runtime.path() + "/moradel";
    // 0711 lets others pass through the folders without listing them, and on Linux connecting
    // needs write permission on the socket, which 0666 gives.
    QCOMPARE(::chmod(m_runtime.path().c_str(), 0711), 0);
    QCOMPARE(::chmod(folder.c_str(), 0711), 0);
    QCOMPARE(::chmod(socketPath().c_str(), 0666), 0);
    support::ChildOutcome outcome;
    QJsonObject ours;
    QVERIFY(drive([&] {
        outcome = support::runInChild(
            [path = socketPath()] {
                ControlScript script(path);
                // If the connection itself failed, the silence that follows would prove nothing
                // about the peer check. An exception in the child comes back as the outcome's
                // message, so an empty message is a pass.
                if (!script.connected())
                    throw std::runtime_error("not connected");
                script.sendBytes("{\"command\": \"status\"}\n");
                if (script.line(10000))
                    throw std::runtime_error("a reply to nobody");
            },
            true);
        // Our own user is still served after the refusal.
        ControlScript script(socketPath());
        ours = script.ask(request("status"));
    }));
    QCOMPARE(QString::fromStdString(outcome.message), QString());
    QVERIFY(answered(ours));
}

void TestControl::theSocketIsPrivateAndOnePanelListens()
{
    struct stat info = {};
    // lstat() does not follow links, so the socket and its folder must themselves be what is
    // checked.
    QCOMPARE(::lstat(socketPath().c_str(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    QCOMPARE(info.st_mode & 0777, 0600u);
    QCOMPARE(::lstat((m_runtime.path() + "/moradel").c_str(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0700u);

    // A second panel finds the first one listening.
    control::ControlSocket second;
    std::string why;
    QVERIFY(!second.open(m_runtime.path().c_str(), why));
    QVERIFY2(why.find("another panel") != std::string::npos, why.c_str());
    // Without the variable, or with a folder that is a link: none.
    QVERIFY(!second.open(nullptr, why));
    QVERIFY(why.find("XDG_RUNTIME_DIR") != std::string::npos);
    support::TempDir other;
    // The folder for the socket is called "moradel"; here that name is a link to a real directory,
    // which must be refused all the same.
    QCOMPARE(::symlink(m_runtime.path().c_str(), (other.path() + "/moradel").c_str()), 0);
    QVERIFY(!second.open(other.path().c_str(), why));

    // A dead panel's socket is replaced; the new one removes its own socket when it ends.
    m_server.reset();
    // The file has to be gone before the bind below, which fails on a path that exists.
    QCOMPARE(::access(socketPath().c_str(), F_OK), -1);
    const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath().c_str(), sizeof address.sun_path - 1);
    // Binding creates the file, and closing the descriptor does not remove it. That leaves what a
    // killed panel leaves: a socket in the folder with nobody listening.
    QCOMPARE(::bind(dead, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ::close(dead);
    QVERIFY2(second.open(m_runtime.path().c_str(), why), why.c_str());
    second.close();
    QCOMPARE(::access(socketPath().c_str(), F_OK), -1);
}

void TestControl::withNoClientTheClicksAreServedAsBefore()
{
    // The server listens, nobody connects: the user's clicks and their reports as ever.
    QStringList reports;
    m_main->report().setPresenter([&reports](const QString &shown) { reports << shown; });
    m_main->Edit1.setText("01");
    m_main->Edit2.setText("02");
    m_main->Edit3.setText("04");
    m_main->Edit4.setText("08");
    m_main->Edit7.setText("2");
    m_main->CheckBox1.widget()->click();
    // Set before the run starts, because the click on BitBtn1 does not return until the run is
    // over. The timer fires from inside the run, which handles events between phases, and its
    // click on BitBtn3 ends it.
    QTimer::singleShot(60, m_main.get(), [this] { m_main->BitBtn3.widget()->click(); });
    m_main->BitBtn1.widget()->click(); // returns when the run has ended
    const auto zero = std::find(m_writes.begin(), m_writes.end(), 0u);
    // Two full rounds at least; 60 ms at 2 ms a phase would nominally give 30 writes.
    QVERIFY(zero - m_writes.begin() >= 8);
    for (auto it = m_writes.begin(); it != zero; ++it)
        QCOMPARE(*it, platform::DWORD(1u << (std::distance(m_writes.begin(), it) % 4)));
    m_main->ePort.setText("zz");
    m_main->Button2.widget()->click();
    // Exactly one report, so the run before it made none. The text keeps its small letters because
    // setText() does not go through the typing that a "set" request imitates.
    QCOMPARE(reports, QStringList{QStringLiteral("'$zz' is not a valid integer value.")});
}

void TestControl::anErrorReplyIsInThePanelsLanguageAndInItalian()
{
    QCOMPARE(language::Install(language::Language::English), language::Language::English);
    QJsonObject unknown, disabled;
    // The result is kept and checked later: a failing QVERIFY returns at once, and English would
    // then stay installed for whatever runs next.
    const bool driven = drive([&] {
        ControlScript script(socketPath());
        unknown = script.ask(request("spin"));
        disabled = script.ask(request("press", {{"control", "Ferma"}}));
    });
    language::Install(language::Language::Italian);
    QVERIFY(driven);
    QCOMPARE(unknown.value("error").toString(), QStringLiteral("Unknown command: spin"));
    QCOMPARE(unknown.value("italiano").toString(), QStringLiteral("Comando sconosciuto: spin"));
    // Just the sentence is translated. The control's name is the same in both, although it was
    // asked for by its caption "Ferma".
    QCOMPARE(disabled.value("error").toString(), QStringLiteral("BitBtn8 is disabled"));
    QCOMPARE(disabled.value("italiano").toString(), QStringLiteral("BitBtn8 è disabilitato"));
}

MORADEL_TEST_MAIN(TestControl)
#include "TestControl.moc"
