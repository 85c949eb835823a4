// SPDX-License-Identifier: GPL-3.0-or-later
// moradelctl: drives a running Moradel panel through its control socket, one request a run.
#include <QByteArray>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// The exit statuses, one for each way a run can end.
enum Exit {
    Done = 0,
    BadArguments = 1,
    Failed = 2,
    NoPanel = 3,
    TimedOut = 4,
};

constexpr const char *Usage = "Usage: moradelctl [--json] [--socket PATH] COMMAND [ARGUMENTS]\n";

// Written by hand: the commands must agree with request(), the options with main(), and the
// closing paragraph with the values of Exit.
constexpr const char *HelpText =
    "Drives a running Moradel panel (moradel, or moradel --headless) through its control\n"
    "socket, as a pair of remote hands on the panel's own controls.\n\n"
    "Commands:\n"
    "  status                  the panel's state, in YAML (JSON with --json)\n"
    "  set FIELD TEXT          types TEXT into a field (ePort, Edit1 ... Edit9)\n"
    "  tick BOX, untick BOX    ticks or unticks a box (CheckBox1 ... CheckBox4, or its caption)\n"
    "  press BUTTON            presses a button (BitBtn1 ... BitBtn9, Button1 ... Button4)\n"
    "  slider N                moves the speed slider to N (0 to 50)\n"
    "  memo [LINE...]          replaces the sequence memo's text with the lines; - reads them\n"
    "                          from the standard input\n"
    "  load FILE, save FILE    what \" Load\" and \" Salva\" do with FILE chosen\n"
    "  dismiss                 closes the error message that shows\n"
    "  wait [--timeout S] [CONTROL VALUE]\n"
    "                          until no motion runs and the sequence has ended, or until the\n"
    "                          control has the value (a field's text; true or false for a box)\n"
    "  events                  prints the panel's changes, one JSON line each, until ended\n"
    "  move +N, move -N        N steps forward (\"+\") or back (\"-\"); returns once done\n"
    "  run FILE [--timeout S]  loads FILE, presses the sequence's \"Avvia\", waits for its end\n"
    "  stop                    presses \"&STOP\"\n"
    "  quit [--save]           closes the panel as its close box does (saving nothing), or as\n"
    "                          \"&Salva ed Esci\" does with --save\n\n"
    "Controls are named as in the panel's design, or by their caption without \"&\" where it is\n"
    "unique (\"ON\", \"Ferma\", \"N° passi\").\n\n"
    "Options:\n"
    "  --json         print the reply as it came, one JSON line\n"
    "  --socket PATH  the socket to use (default $XDG_RUNTIME_DIR/moradel/control)\n"
    "  --help         print this help and exit\n"
    "  --version      print the version and exit\n\n"
    "Exit status: 0 done; 1 bad arguments; 2 the command failed (the panel's message on the\n"
    "standard error); 3 no panel running (or not this user's); 4 timed out.\n";

// Reports a command line that cannot be used and returns the status, so that main can end with
// "return refuse(...)".
int refuse(const std::string &why)
{
    std::fprintf(stderr, "moradelctl: %s\n%sTry 'moradelctl --help' for more information.\n",
                 why.c_str(), Usage);
    return BadArguments;
}

// A connection to the panel: one JSON request a line, one reply a line.
class Connection
{
public:
    // Also cleans up after an open() that failed halfway, since its error paths return without
    // closing. The descriptor is -1 until a socket exists.
    ~Connection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // False with the reason when no panel of this user's answers there.
    bool open(const std::string &path, std::string &why)
    {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // The comparison is >= because the terminating NUL needs a place too: with the 108 bytes
        // of sun_path on Linux, the longest path has 107.
        if (path.size() >= sizeof address.sun_path) {
            why = "the socket path " + path + " is too long";
            return false;
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        // Overwrites m_fd without closing an earlier descriptor, so open() is for one call per
        // object.
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0 ||
            ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            why = "no panel is running (" + path + ": " + std::strerror(errno) + ")";
            return false;
        }
        // Only a panel of this user's is ours to drive.
        struct ucred peer = {};
        socklen_t size = sizeof peer;
        // The kernel supplies these credentials, not the peer itself. The check comes before the
        // first request is sent, so another user's process at this path learns nothing of the
        // command.
        if (::getsockopt(m_fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
            peer.uid != ::geteuid()) {
            why = "the panel at " + path + " is not this user's";
            return false;
        }
        return true;
    }

    bool send(const QJsonObject &request)
    {
        // Compact JSON holds no raw line break, because those inside strings are escaped. The one
        // '\n' added below therefore ends the request, even when a memo text has many lines.
        QByteArray bytes = QJsonDocument(request).toJson(QJsonDocument::Compact);
        bytes += '\n';
        const char *data = bytes.constData();
        std::size_t left = std::size_t(bytes.size());
        while (left > 0) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it
            // SIGPIPE would end the program before main could report the loss and return NoPanel.
            // A call may take only part of the bytes, hence the loop.
            const ssize_t written = ::send(m_fd, data, left, MSG_NOSIGNAL);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            data += written;
            left -= std::size_t(written);
        }
        return true;
    }

    // The next line; nothing once the panel has closed the connection.
    std::optional<QByteArray> line()
    {
        for (;;) {
            // The buffer is searched before reading, because one read can bring several lines,
            // such as a reply and the first events. What follows the line stays buffered for the
            // next call.
            const qsizetype end = m_buffer.indexOf('\n');
            if (end >= 0) {
                QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                return line;
            }
            char chunk[65536];
            const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            // Zero is the end of the connection, a negative value an error. Both end the input,
            // and an unfinished line in the buffer is not handed out.
            if (got <= 0)
                return std::nullopt;
            m_buffer.append(chunk, got);
        }
    }

private:
    int m_fd = -1;
    QByteArray m_buffer;
};

// --- YAML, for the status ---

bool plainKey(const QString &key)
{
    // Accepts ASCII letters, digits and underscores. Other keys, the empty one included, are
    // written through quoted(): "N° passi" needs it for its space and its degree sign.
    if (key.isEmpty())
        return false;
    for (const QChar c : key) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
            return false;
    }
    return true;
}

// A JSON string is a YAML double-quoted scalar as it is.
std::string quoted(const QString &text)
{
    // A QJsonDocument holds an array or an object, not a bare string. The text is therefore
    // wrapped as ["text"] and the two brackets are cut off, which leaves the quotes and Qt's
    // escapes in place.
    QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return json.mid(1, json.size() - 2).toStdString();
}

std::string scalar(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return "null";
    case QJsonValue::Bool:
        return value.toBool() ? "true" : "false";
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers print without an exponent: the 12 digits used below would turn
        // 1234567890123 into 1.23456789012e+12. The bound of 1e15 keeps the cast well within long
        // long and in the range where a double holds whole numbers exactly.
        if (number == std::floor(number) && std::abs(number) < 1e15)
            return std::to_string(static_cast<long long>(number));
        return QByteArray::number(number, 'g', 12).toStdString();
    }
    case QJsonValue::String:
        return quoted(value.toString());
    default:
        return "";
    }
}

// Declared ahead because it and yamlObject call each other for nested values. Both append to
// `out`, with `indent` as the number of spaces before each entry.
void yaml(const QJsonValue &value, int indent, std::string &out);

void yamlObject(const QJsonObject &object, int indent, std::string &out)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        out += std::string(std::size_t(indent), ' ');
        out += plainKey(it.key()) ? it.key().toStdString() : quoted(it.key());
        out += ':';
        const QJsonValue value = it.value();
        // Filled containers go on the following lines, two spaces deeper. Empty ones are written
        // as {} or [] on the key's own line, since a key with nothing after it would read as null.
        if (value.isObject() && !value.toObject().isEmpty()) {
            out += '\n';
            yamlObject(value.toObject(), indent + 2, out);
        } else if (value.isArray() && !value.toArray().isEmpty()) {
            out += '\n';
            yaml(value, indent + 2, out);
        } else if (value.isObject()) {
            out += " {}\n";
        } else if (value.isArray()) {
            out += " []\n";
        } else {
            out += ' ' + scalar(value) + '\n';
        }
    }
}

void yaml(const QJsonValue &value, int indent, std::string &out)
{
    if (value.isObject()) {
        yamlObject(value.toObject(), indent, out);
        return;
    }
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray()) {
            out += std::string(std::size_t(indent), ' ') + "- ";
            // A nested item starts on the line after its dash. {"a":[1,{"b":true}]} gives "a:",
            // then "  - 1", then "  - " and, at four spaces, "b: true".
            if (item.isObject() || item.isArray()) {
                out += '\n';
                yaml(item, indent + 2, out);
            } else {
                out += scalar(item) + '\n';
            }
        }
        return;
    }
    out += scalar(value) + '\n';
}

std::optional<double> seconds(const char *text)
{
    char *end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // look like a failure.
    errno = 0;
    const double value = std::strtod(text, &end);
    // The whole text must be a number: "5s" stops before its end, and an empty text converts
    // nothing. !(value >= 0) rejects NaN as well as negatives, and isfinite rejects "inf".
    if (errno != 0 || end == text || *end != '\0' || !(value >= 0) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The request the command line asks for; nothing (with `why`) when it is not one.
std::optional<QJsonObject> request(const std::vector<std::string> &words, std::string &why)
{
    const auto q = [](const std::string &text) { return QString::fromStdString(text); };
    // Needs at least one word, which main ensures by refusing an empty command line first.
    const std::string &command = words[0];
    const std::size_t count = words.size() - 1;
    // Fills in `why` itself on a mismatch, so that a branch can simply return nothing. "set ePort"
    // has a count of 1 where 2 are wanted and gives "'set' takes 2 arguments".
    const auto arguments = [&](std::size_t wanted) {
        if (count == wanted)
            return true;
        why = "'" + command + "' takes " + std::to_string(wanted) + " argument" +
              (wanted == 1 ? "" : "s");
        return false;
    };
    QJsonObject object{{"command", q(command)}};
    if (command == "status" || command == "dismiss" || command == "events" || command == "stop") {
        if (!arguments(0))
            return std::nullopt;
        return object;
    }
    if (command == "set") {
        if (!arguments(2))
            return std::nullopt;
        object.insert("control", q(words[1]));
        object.insert("text", q(words[2]));
        return object;
    }
    if (command == "tick" || command == "untick" || command == "press") {
        if (!arguments(1))
            return std::nullopt;
        object.insert("control", q(words[1]));
        return object;
    }
    if (command == "slider") {
        if (!arguments(1))
            return std::nullopt;
        bool ok = false;
        // toInt refuses trailing characters and values outside int. The slider's range of 0 to 50
        // is not checked here, so 60 is sent as it is.
        const int position = q(words[1]).toInt(&ok);
        if (!ok) {
            why = "'slider' takes a whole number";
            return std::nullopt;
        }
        object.insert("position", position);
        return object;
    }
    if (command == "memo") {
        std::string text;
        // A lone "-" takes standard input whole, with the line ends it has. Otherwise each word
        // becomes a line ended by CRLF, and no words at all send an empty text, which clears the
        // memo.
        if (count == 1 && words[1] == "-") {
            text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        } else {
            for (std::size_t i = 1; i < words.size(); ++i)
                text += words[i] + "\r\n";
        }
        object.insert("text", q(text));
        return object;
    }
    if (command == "load" || command == "save") {
        if (!arguments(1))
            return std::nullopt;
        // The panel's current folder is not ours: the file as this shell names it.
        object.insert("file", QFileInfo(q(words[1])).absoluteFilePath());
        return object;
    }
    if (command == "move") {
        if (!arguments(1))
            return std::nullopt;
        const std::string &steps = words[1];
        bool ok = false;
        const qint64 n = q(steps).toLongLong(&ok);
        // The sign is required, so "+200" gives 200 while "200" is refused. The size limit is the
        // largest 32-bit signed number, in both directions.
        if (!ok || (steps[0] != '+' && steps[0] != '-') || std::llabs(n) > 2147483647) {
            why = "'move' takes +N or -N";
            return std::nullopt;
        }
        object.insert("steps", n);
        return object;
    }
    if (command == "wait" || command == "run") {
        std::vector<std::string> rest;
        // --timeout may stand before, between or after the other words, which are collected in
        // `rest`. "run a.txt --timeout 30" leaves one word, the file, and sets the timeout to 30.
        // If the option is repeated, the last value stands.
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "--timeout") {
                const std::optional<double> s =
                    i + 1 < words.size() ? seconds(words[i + 1].c_str()) : std::nullopt;
                if (!s) {
                    why = "'--timeout' takes a number of seconds";
                    return std::nullopt;
                }
                object.insert("timeout", *s);
                ++i;
            } else {
                rest.push_back(words[i]);
            }
        }
        if (command == "run") {
            if (rest.size() != 1) {
                why = "'run' takes a file";
                return std::nullopt;
            }
            object.insert("file", QFileInfo(q(rest[0])).absoluteFilePath());
            return object;
        }
        // Two words name a control and the value to wait for. With none the request carries no
        // control, which asks for the end of motion and sequence. A single word is refused.
        if (rest.size() == 2) {
            object.insert("control", q(rest[0]));
            object.insert("value", q(rest[1]));
        } else if (!rest.empty()) {
            why = "'wait' takes a control and its value, or nothing";
            return std::nullopt;
        }
        return object;
    }
    if (command == "quit") {
        // Anything but a single --save falls through to the check for no arguments, so "quit now"
        // is refused.
        if (count == 1 && words[1] == "--save") {
            object.insert("save", true);
            return object;
        }
        if (!arguments(0))
            return std::nullopt;
        return object;
    }
    why = "unknown command '" + command + "'";
    return std::nullopt;
}

} // namespace

// Reads the options, builds the request, connects, sends it and reads one reply. The request is
// built before connecting, so bad arguments give status 1 whether or not a panel runs.
int main(int argc, char **argv)
{
    bool json = false;
    std::string socket;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Options count only until the first command word. After that they belong to the command,
        // so "memo --help" sends a memo line that reads --help.
        if (words.empty() && argument == "--help") {
            std::fputs(Usage, stdout);
            std::fputs(HelpText, stdout);
            return std::fflush(stdout) == 0 ? Done : BadArguments;
        }
        if (words.empty() && argument == "--version") {
            std::printf("moradelctl %s\n", MORADEL_VERSION);
            return std::fflush(stdout) == 0 ? Done : BadArguments;
        }
        // "status --json" as well as "--json status".
        if (argument == "--json" && (words.empty() || words[0] == "status")) {
            json = true;
        } else if (words.empty() && argument == "--socket") {
            if (i + 1 >= argc)
                return refuse("'--socket' needs a path");
            socket = argv[++i];
        } else if (words.empty() && argument.starts_with("--")) {
            return refuse("unknown option '" + argument + "'");
        } else {
            // Keeps the command's own options, such as --timeout and --save, for request() to
            // read.
            words.push_back(argument);
        }
    }
    if (words.empty())
        return refuse("no command");
    std::string why;
    const std::optional<QJsonObject> asked = request(words, why);
    if (!asked)
        return refuse(why);
    if (socket.empty()) {
        const char *runtime = std::getenv("XDG_RUNTIME_DIR");
        // An unset, empty or relative value is not used. A relative one would make the socket
        // depend on the folder the command is run from.
        if (!runtime || runtime[0] != '/') {
            std::fputs("moradelctl: no panel is running (XDG_RUNTIME_DIR is not set)\n", stderr);
            return NoPanel;
        }
        socket = std::string(runtime) + "/moradel/control";
    }

    Connection connection;
    if (!connection.open(socket, why)) {
        std::fprintf(stderr, "moradelctl: %s\n", why.c_str());
        return NoPanel;
    }
    if (!connection.send(*asked)) {
        std::fputs("moradelctl: the panel closed the connection\n", stderr);
        return NoPanel;
    }
    const std::optional<QByteArray> line = connection.line();
    if (!line) {
        // A panel that is not ours closes without a word.
        std::fputs("moradelctl: the panel closed the connection without a reply\n", stderr);
        return NoPanel;
    }
    // Text that is no JSON object gives an empty object here. Its missing "ok" reads as false, so
    // such a reply counts as a failure.
    const QJsonObject reply = QJsonDocument::fromJson(*line).object();
    if (!reply.value("ok").toBool()) {
        // With --json a failed reply still goes to standard output whole, while the message goes
        // to standard error in either mode.
        if (json)
            std::printf("%s\n", line->constData());
        std::fprintf(stderr, "moradelctl: %s\n",
                     reply.value("error").toString().toUtf8().constData());
        // The "timeout" member sets a wait that ran out (4) apart from a command that failed (2).
        return reply.value("timeout").toBool() ? TimedOut : Failed;
    }
    // The reply read above only confirms the request and is not printed. Events that arrived
    // together with it are waiting in the connection's buffer.
    if (words[0] == "events") {
        // One line per change, as it comes, until the panel goes or we are ended.
        while (const std::optional<QByteArray> event = connection.line()) {
            std::printf("%s\n", event->constData());
            // Into a pipe or a file stdout is buffered in blocks, so without this a reader would
            // get the events late and in batches.
            std::fflush(stdout);
        }
        return Done;
    }
    if (json) {
        std::printf("%s\n", line->constData());
    } else if (words[0] == "status") {
        QJsonObject shown = reply;
        // "ok" belongs to the exchange, not to the panel's state, and is true whenever this point
        // is reached. With --json it stays, as the reply is printed untouched.
        shown.remove("ok");
        std::string out;
        yaml(shown, 0, out);
        std::fputs(out.c_str(), stdout);
    }
    // Output can fail as late as the flush, for instance on a full disk, so success is reported
    // only after it. Other commands print nothing when they succeed.
    return std::fflush(stdout) == 0 ? Done : Failed;
}
