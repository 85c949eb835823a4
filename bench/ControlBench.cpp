// SPDX-License-Identifier: GPL-3.0-or-later
// The control socket's cost, through the real window (offscreen), the real pause and the virtual
// port, each write's time taken at the port. Reports; never fails.
//
//   build/bin/bench_control [scale]   scale multiplies every length (default 1)
//
// Side by side in one run:
// 1. "status" round trip p50 and p99 from a client thread, the panel idle and during a run at
//    Edit7 = 2 (the request is served inside the run's pauses).
// 2. A run at Edit7 = 2 for 10 s without requests, then one with 1000 "status" requests a second:
//    the shortest phase period and the mean period error of both.
// 3. The idle program's CPU time without the server, with it listening and no client.
#include "platform/linux/LinuxHost.h"
#include "port/tavrenio.h"
#include "ui/control/ControlServer.h"
#include "ui/control/ControlSocket.h"
#include "ui/mainform.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::int64_t nowNs()
{
    return platform::monotonicNs();
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = std::size_t(std::ceil(p * double(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

struct PortLog
{
    std::vector<std::int64_t> times;
    std::vector<platform::DWORD> values;
    PortLog()
    {
        times.reserve(2'000'000);
        values.reserve(2'000'000);
    }
    static void written(void *context, platform::WORD, platform::DWORD, platform::DWORD value)
    {
        auto *log = static_cast<PortLog *>(context);
        if (log->times.size() < log->times.capacity()) {
            log->times.push_back(nowNs());
            log->values.push_back(value);
        }
    }
};

// A client on a thread of its own: `count` status requests, one every `intervalNs` (0: back to
// back), each round trip's time kept.
class Client
{
public:
    Client(const std::string &path, int count, std::int64_t intervalNs)
        : m_thread([this, path, count, intervalNs] { run(path, count, intervalNs); })
    {}
    ~Client() { m_thread.join(); }
    bool done() const { return m_done; }
    std::vector<double> roundTripsUs;

private:
    void run(const std::string &path, int count, std::int64_t intervalNs)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            m_done = true;
            return;
        }
        const char request[] = "{\"command\":\"status\"}\n";
        std::string buffer;
        std::int64_t next = nowNs();
        roundTripsUs.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i) {
            if (intervalNs > 0) {
                next += intervalNs;
                while (nowNs() < next)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            const std::int64_t sent = nowNs();
            if (::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) <= 0)
                break;
            bool got = false;
            while (!got) {
                char chunk[8192];
                const ssize_t n = ::read(fd, chunk, sizeof chunk);
                if (n <= 0)
                    break;
                buffer.append(chunk, std::size_t(n));
                const std::size_t end = buffer.find('\n');
                if (end != std::string::npos) {
                    buffer.erase(0, end + 1);
                    got = true;
                }
            }
            if (!got)
                break;
            roundTripsUs.push_back(double(nowNs() - sent) / 1000.0);
        }
        ::close(fd);
        m_done = true;
    }

    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Serves the socket from the event loop, sleeping in it as the program does, until the client
// has done.
void serveUntil(const Client &client)
{
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (client.done())
            loop.quit();
    });
    watch.start(5);
    loop.exec();
}

struct Periods
{
    double shortestUs = 0;
    double meanErrorPercent = 0;
    std::size_t count = 0;
};

Periods periodsOf(const PortLog &log, int delay)
{
    Periods out;
    const double nominal = double(delay) * 1e6;
    double sum = 0;
    double shortest = 1e18;
    std::size_t n = 0;
    for (std::size_t i = 5; i < log.times.size() && log.values[i] != 0; ++i) {
        const double period = double(log.times[i] - log.times[i - 1]);
        sum += period;
        shortest = std::min(shortest, period);
        ++n;
    }
    if (n == 0)
        return out;
    out.count = n;
    out.shortestUs = shortest / 1000.0;
    out.meanErrorPercent = (sum / double(n) - nominal) / nominal * 100.0;
    return out;
}

// A run at `delay` that lasts while `client` (if any) asks, or `seconds` without one.
void runWhile(TMain &window, PortLog &log, Client *client, double seconds)
{
    log.times.clear();
    log.values.clear();
    window.CheckBox1.setChecked(true);
    QTimer watch;
    const std::int64_t end = nowNs() + std::int64_t(seconds * 1e9);
    QObject::connect(&watch, &QTimer::timeout, &window, [&] {
        if ((client && client->done()) || (!client && nowNs() >= end)) {
            watch.stop();
            window.motorPanel().continuous().BitBtn3Click();
        }
    });
    watch.start(5);
    window.motorPanel().continuous().btnAvviaClick();
}

} // namespace

int main(int argc, char **argv)
{
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    char folder[] = "/tmp/moradel-bench-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    platform::LinuxHost host;
    tavrenio::initialization(host);
    if (!tavrenio::DriverOpened()) {
        std::fprintf(stderr, "driver not started: %s\n", host.driverFailure().italian().c_str());
        return 1;
    }
    PortLog log;
    host.setPortObserver({&PortLog::written, &log});
    QApplication application(argc, argv);
    host.SetThreadPriority(host.GetCurrentThread(), platform::THREAD_PRIORITY_TIME_CRITICAL);

    auto window = std::make_unique<TMain>(host);
    window->Edit1.setText("01");
    window->Edit2.setText("02");
    window->Edit3.setText("04");
    window->Edit4.setText("08");
    window->Edit7.setText("2");
    window->show();
    settle(300);

    // 3 first, before any server: the idle program's CPU without it and with it listening.
    const double idleSeconds = 5 * scale;
    const auto idleCpu = [&] {
        const double before = cpuSeconds();
        const std::int64_t wall = nowNs();
        settle(int(idleSeconds * 1000));
        return (cpuSeconds() - before) / (double(nowNs() - wall) / 1e9) * 100.0;
    };
    const double idleWithout = idleCpu();
    auto server = std::make_unique<ControlServer>(*window, &host);
    std::string why;
    if (!server->listen(folder, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    const std::string path = control::ControlSocket::PathIn(folder);
    const double idleWith = idleCpu();

    // 1. Round trips.
    const int trips = std::max(50, int(2000 * scale));
    std::vector<double> idle;
    {
        Client client(path, trips, 0);
        serveUntil(client);
        idle = client.roundTripsUs;
    }
    std::vector<double> running;
    {
        Client client(path, trips, 0);
        runWhile(*window, log, &client, 0);
        serveUntil(client);
        running = client.roundTripsUs;
    }

    // 2. Phase periods without and with 1000 requests a second.
    const double runSeconds = 10 * scale;
    runWhile(*window, log, nullptr, runSeconds);
    const Periods quiet = periodsOf(log, 2);
    std::vector<double> loaded;
    Periods busy;
    {
        Client client(path, int(1000 * runSeconds), 1'000'000);
        runWhile(*window, log, &client, 0);
        serveUntil(client);
        loaded = client.roundTripsUs;
        busy = periodsOf(log, 2);
    }

    std::printf("status round trip (us)           %8s %8s %8s %8s\n", "n", "p50", "p99", "max");
    std::printf("  idle                           %8zu %8.1f %8.1f %8.1f\n", idle.size(),
                percentile(idle, 0.5), percentile(idle, 0.99), percentile(idle, 1.0));
    std::printf("  run at Edit7 = 2               %8zu %8.1f %8.1f %8.1f\n", running.size(),
                percentile(running, 0.5), percentile(running, 0.99), percentile(running, 1.0));
    std::printf("  1000/s during a run            %8zu %8.1f %8.1f %8.1f\n", loaded.size(),
                percentile(loaded, 0.5), percentile(loaded, 0.99), percentile(loaded, 1.0));
    std::printf("\nrun at Edit7 = 2 for %.1f s        %8s %14s %16s\n", runSeconds, "phases",
                "shortest (us)", "mean error (%)");
    std::printf("  without requests               %8zu %14.1f %16.4f\n", quiet.count,
                quiet.shortestUs, quiet.meanErrorPercent);
    std::printf("  1000 status/s                  %8zu %14.1f %16.4f\n", busy.count,
                busy.shortestUs, busy.meanErrorPercent);
    std::printf("  shortest / nominal: %.3f without, %.3f with\n", quiet.shortestUs / 2000.0,
                busy.shortestUs / 2000.0);
    std::printf("\nidle CPU over %.1f s (%% of a core): %.3f without the socket, %.3f with it "
                "listening (ratio %.2f)\n",
                idleSeconds, idleWithout, idleWith, idleWithout > 0 ? idleWith / idleWithout : 0);

    server.reset();
    window.reset();
    ::rmdir((std::string(folder) + "/moradel").c_str());
    ::unlink((std::string(folder) + "/moradel/control.lock").c_str());
    ::rmdir((std::string(folder) + "/moradel").c_str());
    ::rmdir(folder);
    tavrenio::finalization();
    return 0;
}
