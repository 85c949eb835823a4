// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/control/ControlServer.h"

#include "motion/MemoFile.h"
#include "platform/linux/LinuxHost.h"
#include "settings/OutputSettings.h"
#include "ui/QtMessagePump.h"
#include "ui/TextTranslation.h"
#include "ui/control/ClientConnection.h"
#include "ui/mainform.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSocketNotifier>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Lets local processes drive and watch the panel, one JSON object per line. A line goes from
// readFrom into the client's queue, then through next and execute to command, one request at a
// time for each client; reply frees the client for its next one. Commands that work the controls
// mostly go through act, which answers when the handler pauses, returns or fails (reported). wait
// leaves a Waiter to look, which a timer runs and which also sends changes to streaming clients.
// Requests hold weak references, since a client may vanish midway.
constexpr const char *TextContext = "ControlServer";

// The names go in as name arguments, so %1 shows them untranslated: control names, file members
// and numbers read the same in either language.
platform::Text controlText(platform::TextSource source, std::vector<std::string> names = {})
{
    std::vector<platform::TextArg> args;
    for (std::string &name : names)
        args.push_back(platform::TextArg::Name(std::move(name)));
    return platform::Text(source, std::move(args));
}

std::string bytesOf(const QString &value)
{
    return value.toStdString();
}

// Holds a pointer to a member of TMain and not the control itself, so the table can be constant
// and is applied to m_main where it is used.
struct ControlField
{
    const char *name;
    const char *label; // the label beside it, when it has one
    QtTextField TMain::*field;
};
// The position in this table is the index a NamedControl carries, and the names are the keys of
// the snapshot and of the events. A field with a null label is found by its own name alone.
const ControlField FieldNames[] = {
    {"ePort", "Indirizzo porta:", &TMain::ePort},
    {"Edit1", nullptr, &TMain::Edit1},
    {"Edit2", nullptr, &TMain::Edit2},
    {"Edit3", nullptr, &TMain::Edit3},
    {"Edit4", nullptr, &TMain::Edit4},
    {"Edit5", "Tempo ritardo", &TMain::Edit5},
    {"Edit6", "Tempo di ritardo a Vmax :", &TMain::Edit6},
    {"Edit7", nullptr, &TMain::Edit7},
    {"Edit8", "N° passi", &TMain::Edit8},
    {"Edit9", "Passo corrente", &TMain::Edit9},
};

struct ControlBox
{
    const char *name;
    const char *caption;
    QtCheckBox TMain::*box;
};
// Captions are in UTF-8 as the design has them; findControl compares them both stripped and, for
// buttons, as they stand.
const ControlBox BoxNames[] = {
    {"CheckBox1", "ON", &TMain::CheckBox1},
    {"CheckBox2", "Inverti moto", &TMain::CheckBox2},
    {"CheckBox3", "Ripeti ciclo", &TMain::CheckBox3},
    {"CheckBox4", "Edit mod", &TMain::CheckBox4},
};

struct ControlButton
{
    const char *name;
    const char *caption;
    QtButton TMain::*button;
};
// The "&" and the leading blanks matter: BitBtn1 and BitBtn7 have captions that differ only in the
// "&", and findControl's exact comparison depends on it.
const ControlButton ButtonNames[] = {
    {"BitBtn1", "&Avvia", &TMain::BitBtn1},
    {"BitBtn2", "&Salva ed Esci", &TMain::BitBtn2},
    {"BitBtn3", "&STOP", &TMain::BitBtn3},
    {"BitBtn4", "Clear all", &TMain::BitBtn4},
    {"BitBtn5", " Load", &TMain::BitBtn5},
    {"BitBtn6", "&Help", &TMain::BitBtn6},
    {"BitBtn7", "Avvia", &TMain::BitBtn7},
    {"BitBtn8", "Ferma", &TMain::BitBtn8},
    {"BitBtn9", " Salva", &TMain::BitBtn9},
    {"Button1", "About...", &TMain::Button1},
    {"Button2", "Azzera porta", &TMain::Button2},
    {"Button3", "+", &TMain::Button3},
    {"Button4", "-", &TMain::Button4},
};

// A caption as a script writes it: without "&" and the blanks around it.
QString plainCaption(QString caption)
{
    caption.remove(QLatin1Char('&'));
    return caption.trimmed();
}

// A control that a request names.
struct NamedControl
{
    // None stands for nothing found. The index counts within the table of the kind, and is 0 for
    // the slider and the memo, which have no table.
    enum class Kind { None, Field, Box, Button, Slider, Memo } kind = Kind::None;
    int index = -1;
    QString name; // the control's own name
    // Set when a caption fits more than one control. The other members then describe the last
    // match, so callers have to look at this flag before using them.
    bool ambiguous = false;
};

// Looks for the control in three passes, the strictest first: own names, exact button captions,
// then captions stripped by plainCaption. The first two return at the first match; the last goes
// through every table, since only a full pass can tell that a caption is ambiguous.
NamedControl findControl(TMain &main, const QString &asked)
{
    const QString wanted = plainCaption(asked);
    NamedControl found;
    // Records a match of the last pass, and marks the result ambiguous when a different control
    // had matched before. " Avvia", with its blank, fits no exact caption but strips to "Avvia",
    // which matches BitBtn1 and then BitBtn7.
    const auto candidate = [&](NamedControl::Kind kind, int index, const char *name) {
        if (found.kind != NamedControl::Kind::None && (found.kind != kind || found.index != index))
            found.ambiguous = true;
        found.kind = kind;
        found.index = index;
        found.name = QLatin1String(name);
    };
    // The controls' own names first, which are unique.
    for (int i = 0; i < int(std::size(FieldNames)); ++i) {
        if (asked == QLatin1String(FieldNames[i].name))
            return {NamedControl::Kind::Field, i, asked};
    }
    for (int i = 0; i < int(std::size(BoxNames)); ++i) {
        if (asked == QLatin1String(BoxNames[i].name))
            return {NamedControl::Kind::Box, i, asked};
    }
    for (int i = 0; i < int(std::size(ButtonNames)); ++i) {
        if (asked == QLatin1String(ButtonNames[i].name))
            return {NamedControl::Kind::Button, i, asked};
    }
    if (asked == QLatin1String("TrackBar1"))
        return {NamedControl::Kind::Slider, 0, asked};
    if (asked == QLatin1String("Memo1"))
        return {NamedControl::Kind::Memo, 0, asked};
    // An empty name, or one of nothing but "&" and blanks, would otherwise match any control whose
    // window caption is empty.
    if (wanted.isEmpty())
        return found;
    // A caption as the design writes it tells "&Avvia" from "Avvia".
    for (int i = 0; i < int(std::size(ButtonNames)); ++i) {
        if (asked == QString::fromUtf8(ButtonNames[i].caption))
            return {NamedControl::Kind::Button, i, QLatin1String(ButtonNames[i].name)};
    }
    // Then the captions, as the Parts give them and as the window shows them in its language.
    for (int i = 0; i < int(std::size(FieldNames)); ++i) {
        // Fields are compared with the design's label only, as the label is not a text of the
        // field's own widget; boxes and buttons are also compared with what their widgets show.
        if (FieldNames[i].label && wanted == plainCaption(QString::fromUtf8(FieldNames[i].label)))
            candidate(NamedControl::Kind::Field, i, FieldNames[i].name);
    }
    for (int i = 0; i < int(std::size(BoxNames)); ++i) {
        if (wanted == plainCaption(QString::fromUtf8(BoxNames[i].caption)) ||
            wanted == plainCaption((main.*BoxNames[i].box).widget()->text()))
            candidate(NamedControl::Kind::Box, i, BoxNames[i].name);
    }
    for (int i = 0; i < int(std::size(ButtonNames)); ++i) {
        if (wanted == plainCaption(QString::fromUtf8(ButtonNames[i].caption)) ||
            wanted == plainCaption((main.*ButtonNames[i].button).widget()->text()))
            candidate(NamedControl::Kind::Button, i, ButtonNames[i].name);
    }
    return found;
}

// Upper-case hexadecimal without prefix or padding: 888 gives "378".
QString hexText(unsigned value)
{
    return QString::number(value, 16).toUpper();
}

} // namespace

// --- the server's own state ---

struct ControlServer::Client
{
    // A guarded pointer: it turns null once the connection is deleted, while a request under way
    // may still hold the Client.
    QPointer<control::ClientConnection> socket;
    QByteArray line; // the line being read
    // While set, the rest of the line is thrown away up to its break, so memory stays bounded
    // however long the line is.
    bool overlong = false;
    std::deque<std::optional<QByteArray>> queue; // nothing: a line that was too long
    // Set by next and cleared by reply. While it is set no further request of this client starts,
    // which keeps the replies in the order of the requests.
    bool busy = false;                           // a request waits for its reply
    bool streaming = false;                      // the connection gets the panel's changes
    // An event for next is already on its way; keeps scheduleNext from posting a second one.
    bool scheduled = false;
};

// One action of a request on the panel, from before its handler starts until it is answered.
// Shared between act, the queued settle and m_acting, so whichever comes last still finds it
// alive.
struct ControlServer::Acting
{
    ClientRef client;
    int depth = 0;        // the report's depth as the action began
    bool settled = false; // replied to, or handed on
    // The answer has to wait for the handler's return; a pause in it is not enough, as when a
    // dialog runs or a move has to finish.
    bool untilReturn = false;
    // What follows success: mostly the "ok" reply, but for "run" the next step of the chain. It
    // does not run when reported answers with the failure.
    std::function<void()> going;
};

// A request that waits for a condition. look asks `done` again at each pass, so it has to be cheap
// and must not change the panel; without a deadline it waits for as long as the client stays.
struct ControlServer::Waiter
{
    ClientRef client;
    std::function<bool()> done;
    std::optional<std::chrono::steady_clock::time_point> deadline;
};

ControlServer::ControlServer(TMain &main, const platform::LinuxHost *host, QObject *parent)
    : QObject(parent)
    , m_main(main)
    , m_host(host)
{
    // Sets the interval only; updateLooking starts the timer when there is a waiter or a stream to
    // serve.
    m_look.setInterval(LookIntervalMs);
    connect(&m_look, &QTimer::timeout, this, &ControlServer::look);
    connect(&m_main.report(), &ErrorReport::reporting, this, &ControlServer::reported);
    // When the report falls idle a run or a sequence may just have ended, so waiters and streams
    // are served at once and not at the next tick.
    connect(&m_main.report(), &ErrorReport::idle, this, [this] {
        if (!m_waiters.empty() || m_look.isActive())
            look();
    });
    // What the streams cannot see by looking now and then: every text a field takes, and every
    // line the sequence runner executes.
    for (const ControlField &field : FieldNames) {
        QLineEdit *edit = (m_main.*field.field).widget();
        // The name is captured as a pointer to a literal of the table, which outlives the
        // connection. Changes are noted only while the timer runs, as otherwise nobody would
        // collect them.
        connect(edit, &QLineEdit::textChanged, this, [this, name = field.name](const QString &t) {
            if (m_look.isActive())
                noteEvent({{"event", "field"}, {"control", name}, {"text", t}});
        });
    }
    QTextDocument *memo = m_main.Memo1.widget()->document();
    // The runner's cut is known by its shape: characters taken at position 0, none added, with the
    // runner armed. An edit that adds characters is passed over, and an empty memo has no line to
    // tell of.
    connect(memo, &QTextDocument::contentsChange, this,
            [this, memo](int from, int removed, int added) {
                // A tick takes the line that has run off the top and executes the next one.
                if (!m_look.isActive() || !m_main.abil.checked() || from != 0 || removed == 0 ||
                    added != 0 || memo->isEmpty())
                    return;
                noteEvent({{"event", "line"}, {"line", memo->firstBlock().text()}});
            });
    // "Avvia" executes the first line at once and leaves it in the memo.
    connect(m_main.BitBtn7.widget(), &QAbstractButton::pressed, this, [this, memo] {
        if (m_look.isActive())
            noteEvent({{"event", "line"}, {"line", memo->firstBlock().text()}});
    });
}

ControlServer::~ControlServer()
{
    // An abort tells of the disconnection at once, and that would drop the client from the map
    // this loop walks: the sockets go quietly.
    for (auto &[key, client] : m_clients) {
        if (client->socket) {
            client->socket->disconnect(this);
            client->socket->abort();
        }
    }
    m_socket.close();
}

// The notifier needs an open descriptor, so it comes after the socket has opened. On failure the
// reason is left in `why` and nothing listens.
bool ControlServer::listen(const char *runtimeFolder, std::string &why)
{
    if (!m_socket.open(runtimeFolder, why))
        return false;
    m_listener = new QSocketNotifier(m_socket.descriptor(), QSocketNotifier::Read, this);
    connect(m_listener, &QSocketNotifier::activated, this, &ControlServer::accept);
    return true;
}

QString ControlServer::socketPath() const
{
    return QString::fromStdString(m_socket.path());
}

// Shuts the panel down in order: boxes first, as an open one keeps the controls out of reach, then
// the motor's STOP, then the sequence, and the window last. Boxes raised by these steps are
// dismissed by reported, which is why the flag is set before anything else.
void ControlServer::terminate()
{
    ErrorReport &report = m_main.report();
    // Nobody is there to close a box: each one closes as soon as it shows.
    m_terminating = true;
    // Boxes can be stacked, so this goes on until there is none left to dismiss.
    while (report.dismissShowing()) {
    }
    if (m_main.CheckBox1.checked())
        m_main.BitBtn3.widget()->click();
    if (m_main.abil.checked())
        report.run([this] { m_main.motorPanel().sequence().FermaClick(); });
    m_main.close();
}

// Takes all connections that are waiting, since one activation of the notifier may stand for
// several; the loop ends when accept4 has no more to give.
void ControlServer::accept()
{
    for (;;) {
        const int fd =
            ::accept4(m_socket.descriptor(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        // Someone else's process, however it reached the socket, gets nothing at all.
        if (!control::ControlSocket::PeerIsOurs(fd)) {
            ::close(fd);
            // The next in the queue may still be one of ours, so a refused peer does not end the
            // loop.
            continue;
        }
        auto client = std::make_shared<Client>();
        // The read limit is the longest line allowed, so a client that is not being read holds at
        // most that much here, and the rest waits in its own socket.
        auto *socket = new control::ClientConnection(fd, MaxLine, this);
        client->socket = socket;
        m_clients[client.get()] = client;
        // The handlers capture a weak reference: m_clients decides how long a client lives, and a
        // signal that comes after drop finds nobody.
        const ClientRef ref = client;
        connect(socket, &control::ClientConnection::readyRead, this, [this, ref] {
            if (auto c = ref.lock())
                readFrom(c);
        });
        connect(socket, &control::ClientConnection::disconnected, this, [this, ref] {
            if (auto c = ref.lock())
                drop(c);
        });
        readFrom(client);
    }
}

void ControlServer::drop(const std::shared_ptr<Client> &client)
{
    // A request under way goes on to its end; its reply goes nowhere.
    if (client->socket) {
        // Disconnected before the abort so that no signal of this socket calls back in here, and
        // deleted later because drop may be running inside one of the socket's own signals.
        client->socket->disconnect(this);
        client->socket->abort();
        client->socket->deleteLater();
    }
    m_clients.erase(client.get());
    // This may have been the last stream, in which case the timer has to stop.
    updateLooking();
}

// Cuts the incoming bytes into lines and queues them, up to MaxQueued. What does not fit stays in
// the connection's buffer, which in the end holds the sender back; next and reply call this again
// once there is room.
void ControlServer::readFrom(const std::shared_ptr<Client> &client)
{
    control::ClientConnection *socket = client->socket;
    if (!socket)
        return;
    if (client->streaming) {
        socket->readAll(); // a stream only listens
        return;
    }
    while (client->queue.size() < MaxQueued && socket->bytesAvailable() > 0) {
        // One byte more than is allowed, for the line break: a line of exactly MaxLine bytes still
        // ends within this room, while a longer one fills it without a break and is found out. The
        // room is at least 1, as a kept line never exceeds MaxLine.
        const qsizetype room = client->overlong ? MaxLine : MaxLine + 1 - client->line.size();
        QByteArray piece = socket->readLine(room);
        if (piece.isEmpty())
            break;
        const bool ends = piece.endsWith('\n');
        if (ends)
            piece.chop(1);
        if (!client->overlong) {
            client->line += piece;
            if (client->line.size() > MaxLine) {
                // The bytes are dropped but the line still counts: its place in the queue is taken
                // by an empty entry, so that its error reply comes in the right order.
                client->overlong = true;
                client->line.clear();
            }
        }
        // No break yet: the piece stays in client->line and the loop goes on with what else has
        // come in.
        if (!ends)
            continue;
        if (client->overlong)
            client->queue.emplace_back(std::nullopt);
        else
            client->queue.emplace_back(std::move(client->line));
        // A moved-from byte array has no promised content, so it is cleared before the next line
        // is gathered.
        client->line.clear();
        client->overlong = false;
    }
    scheduleNext(client);
}

// Posts at most one call of next for a client, and none while a request is unanswered; reply comes
// back here through readFrom when that one is done.
void ControlServer::scheduleNext(const std::shared_ptr<Client> &client)
{
    if (client->busy || client->scheduled || client->queue.empty())
        return;
    client->scheduled = true;
    // From an event of its own: never inside the socket's signal, so that a request whose
    // handler pauses leaves the connection free for the next one.
    QMetaObject::invokeMethod(
        this, [this, ref = ClientRef(client)] { next(ref); }, Qt::QueuedConnection);
}

// Starts the oldest queued request. The client may have gone or become busy between the posting
// and the delivery, so both are looked at again.
void ControlServer::next(const ClientRef &ref)
{
    const auto client = ref.lock();
    if (!client)
        return;
    client->scheduled = false;
    if (client->busy || client->queue.empty())
        return;
    std::optional<QByteArray> line = std::move(client->queue.front());
    client->queue.pop_front();
    // Has to be set before execute: a handler may run the event loop, and further lines of the
    // same client may arrive before it returns.
    client->busy = true;
    if (!line)
        reply(ref, failure(controlText(
                       MORADEL_TEXT("ControlServer",
                                    "Riga troppo lunga: una richiesta ha al più %1 byte"),
                       {std::to_string(MaxLine)})));
    else
        execute(ref, *line);
    // A place in the queue has just come free, so lines held back in the connection can move up.
    readFrom(client);
}

// Sends one object as one line. Compact JSON escapes line breaks inside strings, so the one added
// here is the only one and safely marks the end.
void ControlServer::send(const ClientRef &ref, const QJsonObject &object)
{
    const auto client = ref.lock();
    if (!client || !client->socket)
        return;
    QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    bytes += '\n';
    client->socket->write(bytes);
    client->socket->flush();
    // A client that does not read what it asked for, a stream above all, would make the buffer
    // grow without end; past MaxUnsent it is cut off.
    if (client->socket->bytesToWrite() > MaxUnsent)
        drop(client);
}

// Answers the request under way and lets the client's next one start. To be called once for a
// request: a second call would clear `busy` for a request that is still running.
void ControlServer::reply(const ClientRef &ref, const QJsonObject &object)
{
    send(ref, object);
    const auto client = ref.lock();
    if (!client)
        return;
    client->busy = false;
    readFrom(client);
}

// The text comes twice: in the panel's language for a person, and in Italian, which stays the same
// whatever the panel's language and so can be compared by a script.
QJsonObject ControlServer::failure(const platform::Text &t) const
{
    return {{"ok", false},
            {"error", TranslateText(t)},
            {"italiano", QString::fromStdString(t.italian())}};
}

void ControlServer::execute(const ClientRef &ref, const QByteArray &line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        reply(ref, failure(controlText(MORADEL_TEXT(
                       "ControlServer",
                       "Richiesta non valida: ogni riga è un oggetto JSON con \"command\""))));
        return;
    }
    // No answer here means that the reply comes by another way, from act, wait or the command
    // itself, perhaps much later.
    if (std::optional<QJsonObject> answer = command(ref, document.object()))
        reply(ref, *answer);
}

// Carries out one request. Returns the answer when it is known at once, and nothing when the reply
// is given elsewhere; until then the client stays busy. First come the commands allowed while an
// error box is up, then the check for the box, then those that act on the panel.
std::optional<QJsonObject> ControlServer::command(const ClientRef &ref, const QJsonObject &request)
{
    const QString name = request.value(QLatin1String("command")).toString();
    const std::string asked = bytesOf(name);
    const QJsonObject ok{{"ok", true}};
    const auto missing = [this](const char *what) {
        return failure(controlText(MORADEL_TEXT("ControlServer", "Manca %1"), {what}));
    };
    const auto invalid = [this](const char *what) {
        return failure(
            controlText(MORADEL_TEXT("ControlServer", "Valore non valido per %1"), {what}));
    };

    // What a script reads, and what it may do while the report's box is up.
    if (name == QLatin1String("status")) {
        QJsonObject answer = status();
        answer.insert(QLatin1String("ok"), true);
        return answer;
    }
    if (name == QLatin1String("dismiss")) {
        if (!m_main.report().dismissShowing())
            return failure(controlText(
                MORADEL_TEXT("ControlServer", "Nessun messaggio d'errore da chiudere")));
        return ok;
    }
    if (name == QLatin1String("events")) {
        // From here on the client gets no reply but events. Its `busy` is left set, so requests
        // queued behind this one are not carried out.
        if (auto client = ref.lock())
            client->streaming = true;
        // The starting point for the comparisons in look: the stream tells of changes after this
        // moment, and the client can ask for the state itself with "status" on another connection.
        m_last = snapshot();
        send(ref, ok);
        updateLooking();
        return std::nullopt;
    }
    if (name == QLatin1String("wait")) {
        std::optional<double> seconds;
        // Without a timeout the wait has no end. Zero is allowed: the condition is tried at once,
        // and the first look after that gives up.
        if (request.contains(QLatin1String("timeout"))) {
            if (!request.value(QLatin1String("timeout")).isDouble() ||
                request.value(QLatin1String("timeout")).toDouble() < 0)
                return invalid("timeout");
            seconds = request.value(QLatin1String("timeout")).toDouble();
        }
        // With no control named, the request waits until the motor stands still and no sequence
        // runs.
        if (!request.contains(QLatin1String("control"))) {
            wait(
                ref, [this] { return !motionRuns() && !sequenceRuns(); }, seconds);
            return std::nullopt;
        }
        const NamedControl named =
            findControl(m_main, request.value(QLatin1String("control")).toString());
        const QJsonValue value = request.value(QLatin1String("value"));
        if (named.ambiguous)
            return failure(controlText(
                MORADEL_TEXT("ControlServer", "\"%1\" indica più controlli: usa il suo nome"),
                {bytesOf(request.value(QLatin1String("control")).toString())}));
        // Compares the whole text, capitals included. The predicate outlives this call, so it
        // keeps its own copy of the value and refers to the field, which belongs to the panel.
        if (named.kind == NamedControl::Kind::Field && value.isString()) {
            QtTextField &field = m_main.*FieldNames[named.index].field;
            wait(
                ref, [&field, v = bytesOf(value.toString())] { return field.text() == v; },
                seconds);
            return std::nullopt;
        }
        if (named.kind == NamedControl::Kind::Box) {
            // Stays empty when the value is neither a boolean nor one of the words, and then the
            // request is refused.
            std::optional<bool> wanted;
            if (value.isBool())
                wanted = value.toBool();
            // Words are taken in any case: "OFF" becomes "off", which the first loop leaves alone
            // and the second turns into false. A JSON boolean gives an empty word here, which
            // matches nothing and keeps the value set above.
            const QString word = value.toString().toLower();
            for (const char *yes : {"true", "1", "ticked", "on", "si", "sì"})
                wanted = word == QString::fromUtf8(yes) ? std::optional<bool>(true) : wanted;
            for (const char *no : {"false", "0", "unticked", "off", "no"})
                wanted = word == QString::fromUtf8(no) ? std::optional<bool>(false) : wanted;
            if (!wanted)
                return invalid("value");
            QtCheckBox &box = m_main.*BoxNames[named.index].box;
            wait(
                ref, [&box, v = *wanted] { return box.checked() == v; }, seconds);
            return std::nullopt;
        }
        // An unknown name gets its own message. What is left is a control that cannot be waited
        // for, such as a button, or a field whose value is not a string, and both are answered as
        // a bad value.
        if (named.kind == NamedControl::Kind::None)
            return failure(
                controlText(MORADEL_TEXT("ControlServer", "Controllo sconosciuto: %1"),
                            {bytesOf(request.value(QLatin1String("control")).toString())}));
        return invalid("value");
    }

    // Checked before the error box, so a misspelt command is called unknown even while a box is
    // up. A new command that acts has to be added here as well as below.
    const bool acts = name == QLatin1String("set") || name == QLatin1String("tick") ||
                      name == QLatin1String("untick") || name == QLatin1String("press") ||
                      name == QLatin1String("slider") || name == QLatin1String("memo") ||
                      name == QLatin1String("load") || name == QLatin1String("save") ||
                      name == QLatin1String("move") || name == QLatin1String("run") ||
                      name == QLatin1String("stop") || name == QLatin1String("quit");
    if (!acts)
        return failure(
            controlText(MORADEL_TEXT("ControlServer", "Comando sconosciuto: %1"), {asked}));
    // The box is modal: the user's hands reach no control while it shows, nor do a script's.
    if (!boxText().isEmpty())
        return failure(controlText(MORADEL_TEXT(
            "ControlServer", "È aperto un messaggio d'errore: chiudilo prima (dismiss)")));

    // Gives the request's control if it is exactly one and of the wanted kind. Otherwise it gives
    // nothing, and notFound works out which of the reasons applies.
    const auto named = [&](NamedControl::Kind kind) -> std::optional<NamedControl> {
        const QString control = request.value(QLatin1String("control")).toString();
        const NamedControl found = findControl(m_main, control);
        if (found.ambiguous || found.kind == NamedControl::Kind::None || found.kind != kind)
            return std::nullopt;
        return found;
    };
    // Goes from the most basic reason to the most particular: no "control" string, several
    // matches, no match, and last a control of the wrong kind, for which `source` is the message.
    const auto notFound = [&](const char *source) {
        const QString control = request.value(QLatin1String("control")).toString();
        const NamedControl found = findControl(m_main, control);
        if (!request.value(QLatin1String("control")).isString())
            return missing("control");
        if (found.ambiguous)
            return failure(controlText(
                MORADEL_TEXT("ControlServer", "\"%1\" indica più controlli: usa il suo nome"),
                {bytesOf(control)}));
        if (found.kind == NamedControl::Kind::None)
            return failure(controlText(MORADEL_TEXT("ControlServer", "Controllo sconosciuto: %1"),
                                       {bytesOf(control)}));
        // The source was only marked for translation where notFound is called, so its context is
        // put back here; it has to be the same as in those marks or the translation is not found.
        return failure(
            controlText(platform::TextSource{TextContext, source}, {bytesOf(found.name)}));
    };
    const auto disabled = [this](const QString &control) {
        return failure(
            controlText(MORADEL_TEXT("ControlServer", "%1 è disabilitato"), {bytesOf(control)}));
    };
    // Captures by value, as it may run long after this call has returned; if the client has gone
    // by then, reply finds nobody.
    const auto replyOk = [this, ref] { reply(ref, {{"ok", true}}); };
    // Presses a button as a click does; false when it is disabled.
    const auto press = [this, ref](QtButton &button, std::function<void()> going,
                                   bool untilReturn = false) {
        // Asked beforehand, since click() on a disabled button does nothing and the request would
        // be answered as if it had worked.
        if (!button.enabled())
            return false;
        QAbstractButton *widget = button.widget();
        act(
            ref, [widget] { widget->click(); }, std::move(going), untilReturn);
        return true;
    };
    // Types into a field as the user does: the whole text selected, the new one typed over it,
    // the field's own rules applied (capitals, the typing limit).
    const auto type = [](QtTextField &field, const QString &typed) {
        QLineEdit *edit = field.widget();
        edit->selectAll();
        edit->insert(typed);
    };
    // The file dialog of " Load" or " Salva" answered with `file`, as the user would choose it.
    const auto withFile = [this, ref](QtFileDialog &dialog, QtButton &button, const QString &file,
                                      std::function<void()> going) {
        // A relative path is resolved against the panel's working directory, not the script's, so
        // scripts do better to send absolute ones.
        const QString path = QFileInfo(file).absoluteFilePath();
        // Stands in for showing the dialog: selects the file and accepts. Qt's own dialog is asked
        // for because a native one need not take a selection made from here.
        dialog.setRunner([path](QFileDialog &shown) {
            shown.setOption(QFileDialog::DontUseNativeDialog);
            shown.selectFile(path);
            return true;
        });
        QAbstractButton *widget = button.widget();
        // The dialog is its own again before what follows runs (a sequence, for "run").
        act(
            ref,
            [widget, &dialog] {
                widget->click();
                dialog.setRunner({});
            },
            std::move(going), true);
    };

    // Answers directly without act.
    if (name == QLatin1String("set")) {
        const auto field = named(NamedControl::Kind::Field);
        if (!field)
            return notFound(QT_TRANSLATE_NOOP("ControlServer", "%1 non è un campo di testo"));
        if (!request.value(QLatin1String("text")).isString())
            return missing("text");
        QtTextField &edit = m_main.*FieldNames[field->index].field;
        if (!edit.enabled())
            return disabled(field->name);
        type(edit, request.value(QLatin1String("text")).toString());
        QJsonObject answer = ok;
        // The text as the field took it, which may differ from the one sent, for instance in
        // capitals or cut at the typing limit.
        answer.insert(QLatin1String("text"), QString::fromStdString(edit.text()));
        return answer;
    }
    if (name == QLatin1String("tick") || name == QLatin1String("untick")) {
        const auto box = named(NamedControl::Kind::Box);
        if (!box)
            return notFound(QT_TRANSLATE_NOOP("ControlServer", "%1 non è una casella"));
        QtCheckBox &check = m_main.*BoxNames[box->index].box;
        if (!check.enabled())
            return disabled(box->name);
        // A click turns the box over, so on a box already in the wanted state it would do the
        // opposite. "untick" on an unticked box compares false with false and is done.
        if (check.checked() == (name == QLatin1String("tick")))
            return ok;
        QCheckBox *widget = check.widget();
        act(
            ref, [widget] { widget->click(); }, replyOk);
        return std::nullopt;
    }
    if (name == QLatin1String("press")) {
        const auto button = named(NamedControl::Kind::Button);
        if (!button)
            return notFound(QT_TRANSLATE_NOOP("ControlServer", "%1 non è un pulsante"));
        if (!press(m_main.*ButtonNames[button->index].button, replyOk))
            return disabled(button->name);
        return std::nullopt;
    }
    if (name == QLatin1String("stop")) {
        press(m_main.BitBtn3, replyOk);
        return std::nullopt;
    }
    if (name == QLatin1String("slider")) {
        const QJsonValue value = request.value(QLatin1String("position"));
        QSlider *const track = slider();
        if (!value.isDouble() || value.toDouble() != std::floor(value.toDouble()) ||
            value.toDouble() < track->minimum() || value.toDouble() > track->maximum())
            return invalid("position");
        if (!track->isEnabled())
            return disabled(QStringLiteral("TrackBar1"));
        const int position = value.toInt();
        act(
            ref, [track, position] { track->setValue(position); }, replyOk);
        return std::nullopt;
    }
    if (name == QLatin1String("memo")) {
        if (!request.value(QLatin1String("text")).isString())
            return missing("text");
        QString typed = request.value(QLatin1String("text")).toString();
        // CR LF goes first: with the lone CR replaced before it, each CR LF would turn into two
        // line breaks.
        typed.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        typed.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        ErrorReport &report = m_main.report();
        act(
            ref,
            [this, &report, typed] {
                // Thrown inside the report's run, the capacity error takes the way of a handler's
                // error: it is shown in the box, and the client gets its text as the reply.
                report.run([this, &typed] {
                    // Counted as the file holds it: a line break is CR LF.
                    const std::size_t size = std::size_t(typed.size() + typed.count(u'\n'));
                    // "a\nb" has 3 characters and one break, so it counts as 4. The text is
                    // measured before it is set, and one that is too long leaves the memo as it
                    // was.
                    if (size > m_main.Memo1.capacity())
                        throw motion::EMemoCapacity();
                    m_main.Memo1.setText(typed.toStdString());
                });
            },
            replyOk);
        return std::nullopt;
    }
    if (name == QLatin1String("load") || name == QLatin1String("save")) {
        const QString file = request.value(QLatin1String("file")).toString();
        // An absent "file" and one that is not a string both come out empty, and are answered
        // alike.
        if (file.isEmpty())
            return missing("file");
        if (name == QLatin1String("load"))
            withFile(m_main.OpenDialog1, m_main.BitBtn5, file, replyOk);
        else
            withFile(m_main.SaveDialog1, m_main.BitBtn9, file, replyOk);
        return std::nullopt;
    }
    if (name == QLatin1String("move")) {
        const QJsonValue value = request.value(QLatin1String("steps"));
        // Whole steps only, up to 2147483647 either way; the sign chooses the direction.
        if (!value.isDouble() || value.toDouble() != std::floor(value.toDouble()) ||
            std::abs(value.toDouble()) > 2147483647.0)
            return invalid("steps");
        const qint64 steps = qint64(value.toDouble());
        if (!m_main.Edit8.enabled())
            return disabled(QStringLiteral("Edit8"));
        // The field takes the number without its sign: -200 types "200" and presses Button4, while
        // 200, and 0 too, goes to Button3.
        type(m_main.Edit8, QString::number(std::abs(steps)));
        QtButton &button = steps < 0 ? m_main.Button4 : m_main.Button3;
        // Waits for the handler's return, so "ok" means that the move is over and not merely
        // begun.
        if (!press(button, replyOk, true))
            return disabled(steps < 0 ? QStringLiteral("Button4") : QStringLiteral("Button3"));
        return std::nullopt;
    }
    if (name == QLatin1String("run")) {
        const QString file = request.value(QLatin1String("file")).toString();
        if (file.isEmpty())
            return missing("file");
        std::optional<double> seconds;
        // A timeout that is no number leaves the wait without a deadline.
        if (request.value(QLatin1String("timeout")).isDouble())
            seconds = request.value(QLatin1String("timeout")).toDouble();
        // Three steps chained by their `going`: load the file, press BitBtn7, wait for the end.
        // Each starts only if the one before did not fail, and a failure of the load or of the
        // press is the reply itself.
        withFile(m_main.OpenDialog1, m_main.BitBtn5, file, [this, ref, press, disabled, seconds] {
            const auto sequenceEnded = [this] { return !motionRuns() && !sequenceRuns(); };
            // Not held until the return: as soon as the handler pauses or returns, the request
            // becomes a Waiter, and its timeout counts from then.
            if (!press(m_main.BitBtn7,
                       [this, ref, sequenceEnded, seconds] { wait(ref, sequenceEnded, seconds); }))
                reply(ref, disabled(QStringLiteral("BitBtn7")));
        });
        return std::nullopt;
    }
    if (name == QLatin1String("quit")) {
        if (request.value(QLatin1String("save")).toBool()) {
            press(m_main.BitBtn2, replyOk, true);
            return std::nullopt;
        }
        // Answered before the window closes, as there may be no event loop afterwards to carry the
        // reply.
        reply(ref, ok);
        // As the close box: recorded while a handler runs, the window closes when it returns.
        m_main.close();
        return std::nullopt;
    }
    return failure(controlText(MORADEL_TEXT("ControlServer", "Comando sconosciuto: %1"), {asked}));
}

// Runs `action` now and `going` once, at the first of two moments: when the queued settle is
// delivered during a pause of the handler, or when the action returns. With `untilReturn` only the
// second counts. An error reported at the handler's own depth takes the place of `going`.
void ControlServer::act(const ClientRef &ref, const std::function<void()> &action,
                        std::function<void()> going, bool untilReturn)
{
    auto acting = std::make_shared<Acting>();
    acting->client = ref;
    acting->depth = m_main.report().depth();
    acting->untilReturn = untilReturn;
    acting->going = std::move(going);
    // On the list before the action starts, so that reported finds it; handlers can nest, and the
    // innermost action is always the last.
    m_acting.push_back(acting);
    // Delivered only once the handler pauses, or after it has returned.
    if (!untilReturn)
        QMetaObject::invokeMethod(
            this, [this, acting] { settle(acting); }, Qt::QueuedConnection);
    action();
    // Off the list before settle, as `going` may start another action, and errors from then on do
    // not belong to this one.
    std::erase(m_acting, acting);
    settle(acting);
}

// Calls `going` at most once. The flag is set before the call because `going` can run the event
// loop, where the queued settle of the same action may be waiting.
void ControlServer::settle(const std::shared_ptr<Acting> &acting)
{
    if (acting->settled)
        return;
    acting->settled = true;
    if (acting->going)
        acting->going();
}

// Called for each error the report shows. Compares the depth of the error with the depth at which
// each open action began, to tell whose request has failed.
void ControlServer::reported(const QString &shown, const QString &italian, int depth)
{
    // Kept so that status can give the Italian text of the box that is showing.
    m_reportedText = shown;
    m_reportedItalian = italian;
    if (m_terminating)
        QMetaObject::invokeMethod(
            this, [this] { m_main.report().dismissShowing(); }, Qt::QueuedConnection);
    if (m_look.isActive())
        noteEvent({{"event", "error"}, {"error", shown}, {"italiano", italian}});
    // A copy: what follows a request may act in turn.
    const std::vector<std::shared_ptr<Acting>> actions = m_acting;
    // Innermost action first, as it is the nearest to the handler that failed.
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        const std::shared_ptr<Acting> acting = *it;
        if (acting->settled)
            continue;
        // An action begun at depth 0 runs its handler at depth 1. An error at depth 1 is its own
        // and becomes its reply; one at depth 2 comes from a handler that ran during its pause, so
        // the action itself has got going and is settled as a success.
        if (depth == acting->depth + 1) {
            // The request's own handler failed: its text goes out while the box is up.
            acting->settled = true;
            reply(acting->client, {{"ok", false}, {"error", shown}, {"italiano", italian}});
        } else if (depth > acting->depth + 1 && !acting->untilReturn) {
            settle(acting); // a handler nested in its pause: it had paused
        }
    }
}

// Replies at once if the condition already holds; otherwise leaves a Waiter and sees to it that
// the timer runs.
void ControlServer::wait(const ClientRef &ref, std::function<bool()> done,
                         std::optional<double> seconds)
{
    if (done()) {
        reply(ref, {{"ok", true}});
        return;
    }
    auto waiter = std::make_shared<Waiter>();
    waiter->client = ref;
    waiter->done = std::move(done);
    // Capped at 1e9 seconds before the conversion: that makes 1e15 microseconds, well within 64
    // bits, where a huge timeout would overflow. 1.5 gives 1500000.
    if (seconds)
        waiter->deadline = std::chrono::steady_clock::now() +
                           std::chrono::microseconds(qint64(std::min(*seconds, 1e9) * 1e6));
    m_waiters.push_back(waiter);
    updateLooking();
}

// Runs the timer just while somebody waits or listens. To be called after each change to the
// waiters, the streams or the clients.
void ControlServer::updateLooking()
{
    bool streams = false;
    for (const auto &[key, client] : m_clients)
        streams = streams || client->streaming;
    // Absent means unchanged: with nobody waiting or listening, nothing looks.
    if (streams || !m_waiters.empty()) {
        if (!m_look.isActive())
            m_look.start();
    } else {
        m_look.stop();
        // Events noted for streams that have gone must not reach one that begins later.
        m_events.clear();
    }
}

// One pass: answers the waiters whose condition holds or whose time is up, then compares the panel
// with the last snapshot and sends the differences, after the events noted since the last pass, to
// every stream. Comes from the timer and, without delay, from the report's idle signal.
void ControlServer::look()
{
    const auto now = std::chrono::steady_clock::now();
    // A copy, since finished waiters are erased from m_waiters inside the loop.
    std::vector<std::shared_ptr<Waiter>> waiters = m_waiters;
    for (const auto &waiter : waiters) {
        const auto client = waiter->client.lock();
        // A client that has gone finishes its waiter without a reply.
        bool finished = !client;
        // The condition comes before the deadline, so one that came true just as the time ran out
        // still counts as met.
        if (client && waiter->done()) {
            finished = true;
            reply(waiter->client, {{"ok", true}});
        } else if (client && waiter->deadline && now >= *waiter->deadline) {
            finished = true;
            QJsonObject answer =
                failure(controlText(MORADEL_TEXT("ControlServer", "Tempo scaduto")));
            answer.insert(QLatin1String("timeout"), true);
            reply(waiter->client, answer);
        }
        if (finished)
            std::erase(m_waiters, waiter);
    }

    // Counted only now, as a reply above may have dropped a client.
    bool streams = false;
    for (const auto &[key, client] : m_clients)
        streams = streams || client->streaming;
    if (streams) {
        const QJsonObject seen = snapshot();
        // Makes one event for each control whose value in the group has changed. If CheckBox1 goes
        // from false to true, the result is a "box" event with "checked" true; a change that is
        // undone between two passes is not seen.
        const auto compare = [&](const char *group, const char *event, const char *member) {
            const QJsonObject before = m_last.value(QLatin1String(group)).toObject();
            const QJsonObject after = seen.value(QLatin1String(group)).toObject();
            for (auto it = after.begin(); it != after.end(); ++it) {
                if (before.value(it.key()) != it.value())
                    m_events.push_back(
                        {{"event", event}, {"control", it.key()}, {member, it.value()}});
            }
        };
        compare("boxes", "box", "checked");
        compare("enabled", "enabled", "enabled");
        if (seen.value(QLatin1String("slider")) != m_last.value(QLatin1String("slider")))
            m_events.push_back({{"event", "slider"}, {"position", seen.value("slider")}});
        if (seen.value(QLatin1String("motion")) != m_last.value(QLatin1String("motion")))
            m_events.push_back({{"event", "motion"}, {"motion", seen.value("motion")}});
        if (seen.value(QLatin1String("sequence")) != m_last.value(QLatin1String("sequence")))
            m_events.push_back({{"event", "sequence"}, {"running", seen.value("sequence")}});
        // Only the closing is found here; the opening of a box was noted by reported, with both
        // its texts.
        if (seen.value(QLatin1String("error")) != m_last.value(QLatin1String("error")) &&
            seen.value(QLatin1String("error")).isNull())
            m_events.push_back({{"event", "dismissed"}});
        m_last = seen;
        // Strong references in a list of their own: send may drop a client, which erases it from
        // the map and would break a loop over it.
        std::vector<std::shared_ptr<Client>> listeners;
        for (const auto &[key, client] : m_clients) {
            if (client->streaming)
                listeners.push_back(client);
        }
        // Taken out before sending, and the member cleared, as a moved-from vector is not sure to
        // be empty.
        const std::vector<QJsonObject> events = std::move(m_events);
        m_events.clear();
        for (const QJsonObject &event : events) {
            for (const auto &client : listeners)
                send(client, event);
        }
    } else {
        m_events.clear();
    }
    // The last waiter or stream may have gone in this pass, and then the timer stops.
    updateLooking();
}

void ControlServer::noteEvent(QJsonObject event)
{
    // Bounded: a panel that changes faster than it is looked at keeps the latest.
    if (m_events.size() >= 4096)
        m_events.erase(m_events.begin());
    m_events.push_back(std::move(event));
}

// Found by its object name at each call. The callers use the result unchecked, so the form must
// have a QSlider of this name.
QSlider *ControlServer::slider() const
{
    return m_main.findChild<QSlider *>(QStringLiteral("TrackBar1"));
}

bool ControlServer::motionRuns() const
{
    motion::MotorPanel &panel = m_main.motorPanel();
    // A routine pauses, or a run's loop is under way (a run with no delay never pauses).
    return QtMessagePump::currentDeadline() != 0 || panel.continuous().depth() > 0 ||
           panel.currentRate() > 0;
}

// Continuous comes first, because motionRuns is true for such a run as well. The empty string
// stands for no motion and becomes null in the snapshot.
QString ControlServer::motionKind() const
{
    if (m_main.motorPanel().continuous().depth() > 0)
        return QStringLiteral("continuous");
    if (motionRuns())
        return QStringLiteral("steps");
    return {};
}

bool ControlServer::sequenceRuns() const
{
    // After "Ferma" the timer may go on ticking, but with the runner disarmed the ticks do
    // nothing.
    return m_main.Timer1.enabled() && m_main.abil.checked();
}

QString ControlServer::boxText() const
{
    return m_main.report().showingText();
}

// The part of the state that look compares between passes. Its keys are those that look reads by
// name, so a key renamed here has to be renamed there.
QJsonObject ControlServer::snapshot() const
{
    QJsonObject boxes;
    for (const ControlBox &box : BoxNames)
        boxes.insert(QLatin1String(box.name), (m_main.*box.box).checked());
    // Not in BoxNames: its changes are told to the streams, but no request can name it.
    boxes.insert(QLatin1String("abil"), m_main.abil.checked());
    QJsonObject enabled;
    for (const ControlField &field : FieldNames)
        enabled.insert(QLatin1String(field.name), (m_main.*field.field).enabled());
    for (const ControlBox &box : BoxNames)
        enabled.insert(QLatin1String(box.name), (m_main.*box.box).enabled());
    for (const ControlButton &button : ButtonNames)
        enabled.insert(QLatin1String(button.name), (m_main.*button.button).enabled());
    enabled.insert(QLatin1String("TrackBar1"), slider()->isEnabled());
    enabled.insert(QLatin1String("Memo1"), m_main.Memo1.enabled());
    const QString kind = motionKind();
    const QString box = boxText();
    // Absent motion and absent error are null and not empty strings; look tells a dismissed box by
    // that null.
    return {{"boxes", boxes},
            {"enabled", enabled},
            {"slider", m_main.TrackBar1.position()},
            {"motion", kind.isEmpty() ? QJsonValue() : QJsonValue(kind)},
            {"sequence", sequenceRuns()},
            {"error", box.isEmpty() ? QJsonValue() : QJsonValue(box)}};
}

// The snapshot with everything that is too long or too detailed to compare at each pass: texts,
// memo lines, timer, port, switches and settings.
QJsonObject ControlServer::status() const
{
    QJsonObject answer = snapshot();
    QJsonObject fields;
    for (const ControlField &field : FieldNames)
        fields.insert(QLatin1String(field.name),
                      QString::fromStdString((m_main.*field.field).text()));
    answer.insert(QLatin1String("fields"), fields);
    QJsonArray lines;
    const int count = m_main.Memo1.lineCount();
    for (int i = 0; i < count; ++i)
        lines.append(QString::fromStdString(m_main.Memo1.line(i)));
    answer.insert(QLatin1String("memo"), lines);
    answer.insert(QLatin1String("memo_editable"), !m_main.Memo1.readOnly());
    answer.insert(QLatin1String("current_phase"), QString::fromStdString(m_main.Edit9.text()));
    answer.insert(QLatin1String("timer1"),
                  QJsonObject{{"enabled", m_main.Timer1.enabled()},
                              {"interval", qint64(m_main.Timer1.interval())}});
    // Any colour other than red is told as "lime".
    answer.insert(QLatin1String("indicator"),
                  m_main.Shape1.colour() == motion::Colour::Red ? "red" : "lime");
    motion::MotorPanel &panel = m_main.motorPanel();
    answer.insert(QLatin1String("runs"), panel.continuous().depth());
    answer.insert(QLatin1String("rate"), panel.currentRate());
    // Stays null without a host, or when the host has no port state to give; the base is
    // hexadecimal text, the data a plain number.
    QJsonValue port;
    if (m_host) {
        if (const auto state = m_host->portState())
            port = QJsonObject{{"base", hexText(state->base)}, {"data", state->registers[0]}};
    }
    answer.insert(QLatin1String("port"), port);
    // The switches of [Ingressi] and the position the panel keeps, when it has switches.
    const motion::InputWatch &inputs = panel.inputs();
    if (inputs.config().any()) {
        using motion::InputSwitch;
        const platform::InputConfig &config = inputs.config();
        QJsonObject switches;
        // Lists wired switches only, so a missing key means not wired, and false means wired but
        // not active.
        const auto line = [&](const char *name, const platform::InputConfig::Input &input,
                              InputSwitch which) {
            if (input.wired())
                switches.insert(QLatin1String(name), inputs.active(which));
        };
        line("forward_limit", config.forwardLimit, InputSwitch::ForwardLimit);
        line("backward_limit", config.backwardLimit, InputSwitch::BackwardLimit);
        line("home", config.home, InputSwitch::Home);
        line("emergency", config.emergency, InputSwitch::Emergency);
        answer.insert(QLatin1String("inputs"),
                      QJsonObject{{"switches", switches},
                                  {"position", qint64(inputs.position())},
                                  {"position_uncertain", inputs.positionUncertain()},
                                  {"emergency_holds", inputs.emergencyHolds()}});
    }
    // Null when no source of figures has been set.
    answer.insert(QLatin1String("motor"), m_figures ? QJsonValue(m_figures()) : QJsonValue());
    const platform::OutputConfig &output = m_main.outputConfig();
    const platform::MotorConfig &motor = m_main.motorConfig();
    answer.insert(QLatin1String("rig"),
                  QJsonObject{{"output", settings::ModeWord(output.mode)},
                              {"steps_per_turn", output.stepsPerTurn},
                              {"unit_us", output.unitMicroseconds},
                              {"acceleration", motor.acceleration},
                              {"deceleration", motor.deceleration},
                              {"start_speed", motor.startSpeed},
                              {"ramped_stop", motor.stop == platform::StopMode::Ramp},
                              {"pull_in_rate", motor.pullInRate},
                              {"max_acceleration", motor.maxAcceleration}});
    const QString box = boxText();
    QJsonValue error;
    if (!box.isEmpty())
        error = QJsonObject{
            {"error", box},
            {"italiano", box == m_reportedText ? QJsonValue(m_reportedItalian) : QJsonValue()}};
    // Replaces the plain text that snapshot put under the same key with an object holding both
    // languages. The Italian is given only if the box still shows the text last reported, and is
    // null otherwise.
    answer.insert(QLatin1String("error"), error);
    return answer;
}
