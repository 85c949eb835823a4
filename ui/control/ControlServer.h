// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Text.h"
#include "ui/control/ControlSocket.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSlider;
class QSocketNotifier;
class TMain;

namespace control {
class ClientConnection;
}
namespace platform {
class LinuxHost;
}

// Scripts drive the panel through its control socket: one JSON request a line, one JSON reply a
// line. A request acts through the panel's own controls, as the user's hands would: it types
// into a field, clicks a box or a button, moves the slider, and the control's handler runs
// through the window's error report as for a click. Requests are served by the event loop, so
// while a motion runs they are handled inside its pauses, like a click, never between a write
// and its pause. A handler that pauses (a run, a step move) gets its reply as soon as it pauses;
// one that fails gets the report's text while the report's box shows.
class ControlServer : public QObject
{
    Q_OBJECT

public:
    // The longest request line, without its line break.
    static constexpr qsizetype MaxLine = 64 * 1024;
    // The requests one client may have waiting; more stay unread in its socket.
    static constexpr std::size_t MaxQueued = 16;
    // The most bytes waiting to go out to a client that does not read; beyond it, it is dropped.
    static constexpr qsizetype MaxUnsent = 4 * 1024 * 1024;
    // How often waits and event streams look at the panel, while any is open.
    static constexpr int LookIntervalMs = 5;

    // `host`, when given, tells the port's last value (the virtual port's data register).
    explicit ControlServer(TMain &main, const platform::LinuxHost *host = nullptr,
                           QObject *parent = nullptr);
    ~ControlServer() override;

    // Listens at the control socket of `runtimeFolder` (XDG_RUNTIME_DIR, null when unset). False
    // with one line saying why not.
    bool listen(const char *runtimeFolder, std::string &why);
    QString socketPath() const;

    // Where the status finds the motor window's figures; none without it.
    void setMotorFigures(std::function<QJsonObject()> figures) { m_figures = std::move(figures); }

    // Ends the panel for a termination signal, saving nothing: the boxes closed, the motion
    // stopped as "&STOP" and "Ferma" stop it, then the window closed as by its close box, which
    // takes effect once the handlers under way have returned.
    void terminate();

private:
    struct Client;
    struct Acting;
    struct Waiter;
    using ClientRef = std::weak_ptr<Client>;

    void accept();
    void readFrom(const std::shared_ptr<Client> &client);
    void scheduleNext(const std::shared_ptr<Client> &client);
    void next(const ClientRef &ref);
    void drop(const std::shared_ptr<Client> &client);
    void send(const ClientRef &ref, const QJsonObject &object);
    void reply(const ClientRef &ref, const QJsonObject &object);
    QJsonObject failure(const platform::Text &text) const;

    void execute(const ClientRef &ref, const QByteArray &line);
    std::optional<QJsonObject> command(const ClientRef &ref, const QJsonObject &request);

    // Runs `action`, which reaches a handler through the error report. `going` follows once the
    // handler has paused (unless `untilReturn`) or returned without failing; a failure of the
    // handler itself is replied to the client with its text.
    void act(const ClientRef &ref, const std::function<void()> &action, std::function<void()> going,
             bool untilReturn = false);
    void settle(const std::shared_ptr<Acting> &acting);
    void reported(const QString &text, const QString &italian, int depth);

    void wait(const ClientRef &ref, std::function<bool()> done, std::optional<double> seconds);
    void look();
    void updateLooking();

    QJsonObject status() const;
    QJsonObject snapshot() const;
    void noteEvent(QJsonObject event);
    bool motionRuns() const;
    QString motionKind() const;
    bool sequenceRuns() const;
    QString boxText() const;
    QSlider *slider() const;

    TMain &m_main;
    const platform::LinuxHost *m_host;
    control::ControlSocket m_socket;
    QSocketNotifier *m_listener = nullptr;
    std::map<Client *, std::shared_ptr<Client>> m_clients;
    std::vector<std::shared_ptr<Acting>> m_acting;
    std::vector<std::shared_ptr<Waiter>> m_waiters;
    QTimer m_look;
    QJsonObject m_last;                // the panel as the event streams last saw it
    std::vector<QJsonObject> m_events; // changes noted as they happened, sent at the next look
    QString m_reportedText;            // the last report, in both languages
    QString m_reportedItalian;
    bool m_terminating = false;
    std::function<QJsonObject()> m_figures;
};
