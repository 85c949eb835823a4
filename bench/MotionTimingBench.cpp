// Timing of continuous motion through the real window, Qt's event loop (offscreen), the real
// pause and the virtual port, with each write's time taken at the port. Reports; never fails.
//
//   build/bin/bench_motion [scale]   scale multiplies every run's length (default 1)
//
// Every figure is taken for three ways of pausing, side by side in one run: today's pause before
// it waited on the event loop (a shared 1 ms grid, sleep a unit then deliver, a debt made up by
// up to one unit per pause), the panel's own (waits on the loop for the pause's end), and the
// panel's own with a busy-wait for the last 200 us before each deadline. The references: a
// thread that only sleeps to a 1 ms grid, and one that wakes once a phase.
// 1. Phase period at Edit7 = 1, 2, 5, 20, 100: mean error, deviation, the shortest phase.
// 2. CPU time of the process during runs at Edit7 = 20, the motor window closed and open; the
//    idle program with the window open.
// 3. Phase period p99 at Edit7 = 2, the motor window closed and open, and a frame's cost.
// 4. Responsiveness during a run at Edit7 = 100: a click posted at a random moment until its
//    handler runs, and "&STOP" posted until 0 reaches the port.
// 5. Sequence timer ticks that come due inside the pauses of a run at Edit7 = 2: from the due
//    time until the tick's handler runs.
#include "motion/Controls.h"
#include "platform/PauseGrid.h"
#include "platform/linux/LinuxHost.h"
#include "port/tavrenio.h"
#include "ui/QtMessagePump.h"
#include "ui/mainform.h"
#include "ui/motorview/TimingDiagram.h"
#include "ui/motorview/VirtualMotorWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr std::int64_t Unit = platform::PauseGrid::UnitNs;

using platform::sleepUntilNs;

std::int64_t nowNs()
{
    return platform::monotonicNs();
}

// Every write the port receives, with its time; filled without allocating.
struct PortLog
{
    struct Write
    {
        std::int64_t time;
        platform::DWORD value;
    };
    std::vector<Write> writes;
    PortLog() { writes.reserve(4'000'000); }

    static void written(void *context, platform::WORD, platform::DWORD, platform::DWORD value)
    {
        auto *log = static_cast<PortLog *>(context);
        if (log->writes.size() < log->writes.capacity())
            log->writes.push_back({nowNs(), value});
    }
};

void deliver()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Today's pause before it waited on the event loop: per unit, sleep to the grid's deadline, then
// deliver what is pending; a late wake-up made up by the following units, no pause of N units
// shorter than N - 1.
class TodaysPump final : public motion::MessagePump
{
public:
    TodaysPump() { m_pauses.reserve(256); }
    void pauseBegins() override { m_pauses.push_back({nowNs(), 0}); }
    void pauseEnds() override { m_pauses.pop_back(); }
    void sleepUnit() override
    {
        const std::int64_t now = nowNs();
        m_grid += Unit;
        if (now - m_grid > platform::PauseGrid::MaxCatchUpNs)
            m_grid = now + Unit;
        std::int64_t deadline = m_grid;
        if (!m_pauses.empty()) {
            Pause &pause = m_pauses.back();
            deadline = std::max(deadline, pause.start + pause.slept * Unit);
            ++pause.slept;
        }
        sleepUntilNs(deadline);
    }
    void deliverPending() override { deliver(); }
    void keepResponsive() override { deliver(); }

private:
    struct Pause
    {
        std::int64_t start;
        std::int64_t slept;
    };
    std::vector<Pause> m_pauses;
    std::int64_t m_grid = 0;
};

struct Periods
{
    double meanErrorPercent = 0;
    double p50 = 0, p99 = 0, max = 0; // |deviation| of single periods, µs
    double shortest = 0;              // µs
    std::size_t count = 0;
    double cpuPercent = 0;                   // of one core, during the run
    double framesPerSecond = 0, frameUs = 0; // the motor window's, when open
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = std::size_t(std::ceil(p * double(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The main window with the phases 01 02 04 08 and the delay, shown, and left to settle for a while
// (first paints, fonts) before anything is measured.
std::unique_ptr<TMain> openPanel(platform::LinuxHost &host, int delay,
                                 motion::MessagePump *pump = nullptr)
{
    auto window = std::make_unique<TMain>(host, TMain::DriverNotes{}, nullptr, pump);
    window->Edit1.setText("01");
    window->Edit2.setText("02");
    window->Edit3.setText("04");
    window->Edit4.setText("08");
    window->Edit7.setText(std::to_string(delay));
    window->show();
    for (int i = 0; i < 100; ++i) {
        sleepUntilNs(nowNs() + Unit);
        deliver();
    }
    return window;
}

// A run of `seconds` at `delay`, stopped by "&STOP" from a timer; the periods between its phase
// writes, the first cycle (which starts the grid) left out.
Periods measurePeriods(platform::LinuxHost &host, PortLog &log, motion::MessagePump *pump,
                       int delay, double seconds, bool withMotorWindow = false)
{
    std::unique_ptr<VirtualMotorWindow> motor;
    if (withMotorWindow) {
        host.keepWriteHistory(true);
        motor = std::make_unique<VirtualMotorWindow>(host);
        motor->show();
    }
    const std::unique_ptr<TMain> panel = openPanel(host, delay, pump);
    TMain &window = *panel;
    log.writes.clear();
    window.CheckBox1.setChecked(true);
    QTimer::singleShot(int(seconds * 1000), &window,
                       [&window] { window.motorPanel().continuous().BitBtn3Click(); });
    const std::int64_t framesBefore = motor ? motor->frames() : 0;
    const std::int64_t frameNsBefore = motor ? motor->frameNs() : 0;
    const double cpuBefore = cpuSeconds();
    const std::int64_t wallBefore = nowNs();
    window.motorPanel().continuous().btnAvviaClick();
    const double cpu = (cpuSeconds() - cpuBefore) / (double(nowNs() - wallBefore) / 1e9) * 100.0;

    double framesPerSecond = 0, frameUs = 0;
    if (motor) {
        const auto frames = double(motor->frames() - framesBefore);
        framesPerSecond = frames / (double(nowNs() - wallBefore) / 1e9);
        frameUs = frames > 0 ? double(motor->frameNs() - frameNsBefore) / frames / 1e3 : 0;
    }
    motor.reset();
    host.keepWriteHistory(false);
    std::vector<std::int64_t> times;
    for (const auto &write : log.writes) {
        if (write.value == 0)
            break;
        times.push_back(write.time);
    }
    Periods out;
    out.cpuPercent = cpu;
    out.framesPerSecond = framesPerSecond;
    out.frameUs = frameUs;
    std::vector<double> deviations;
    double sum = 0;
    double shortest = 1e18;
    const double nominal = double(delay) * double(Unit);
    for (std::size_t i = 5; i < times.size(); ++i) {
        const double period = double(times[i] - times[i - 1]);
        sum += period;
        shortest = std::min(shortest, period);
        deviations.push_back(std::abs(period - nominal) / 1000.0);
    }
    out.count = deviations.size();
    if (out.count == 0)
        return out;
    out.meanErrorPercent = (sum / double(out.count) - nominal) / nominal * 100.0;
    out.p50 = percentile(deviations, 0.50);
    out.p99 = percentile(deviations, 0.99);
    out.max = percentile(deviations, 1.0);
    out.shortest = shortest / 1000.0;
    return out;
}

struct Latencies
{
    double p50 = 0, p99 = 0, max = 0; // µs
    std::size_t count = 0;
};

Latencies summarise(const std::vector<double> &values)
{
    return {percentile(values, 0.5), percentile(values, 0.99), percentile(values, 1.0),
            values.size()};
}

// From a second thread, at random moments, posts a click of `button` to the window's thread;
// each post's time is the time just before it was posted.
class RandomPoster
{
public:
    RandomPoster(QPushButton *button, int count, int minMs, int maxMs)
        : m_times(std::size_t(count))
        , m_thread([this, button, count, minMs, maxMs] {
            std::mt19937 random(12345);
            std::uniform_int_distribution<int> wait(minMs * 1000, maxMs * 1000);
            for (int i = 0; i < count && !m_stop; ++i) {
                std::this_thread::sleep_for(std::chrono::microseconds(wait(random)));
                m_times[std::size_t(i)] = nowNs();
                m_posted = i + 1;
                QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
            }
            m_done = true;
        })
    {}
    ~RandomPoster()
    {
        m_stop = true;
        m_thread.join();
    }
    RandomPoster(const RandomPoster &) = delete;
    RandomPoster &operator=(const RandomPoster &) = delete;

    bool done() const { return m_done; }
    int posted() const { return m_posted; }
    std::int64_t time(int i) const { return m_times[std::size_t(i)]; }

private:
    std::vector<std::int64_t> m_times;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<int> m_posted{0};
    std::thread m_thread;
};

// Clicks of "Azzera porta" posted during a run at Edit7 = 100: post until its 0 reaches the port.
Latencies measureClicks(platform::LinuxHost &host, PortLog &log, motion::MessagePump *pump,
                        int samples)
{
    const std::unique_ptr<TMain> panel = openPanel(host, 100, pump);
    TMain &window = *panel;
    log.writes.clear();
    window.CheckBox1.setChecked(true);
    auto *azzera = window.findChild<QPushButton *>(QStringLiteral("Button2"));
    RandomPoster poster(azzera, samples, 10, 60);
    QTimer watch;
    int watchedSinceDone = 0;
    QObject::connect(&watch, &QTimer::timeout, &window, [&] {
        // Late enough that the last click has been handled.
        if (poster.done() && ++watchedSinceDone == 3)
            window.motorPanel().continuous().BitBtn3Click();
    });
    watch.start(50);
    window.motorPanel().continuous().btnAvviaClick();

    std::vector<double> latencies;
    int next = 0;
    for (const auto &write : log.writes) {
        if (write.value == 0 && next < poster.posted()) {
            latencies.push_back(double(write.time - poster.time(next)) / 1000.0);
            ++next;
        }
    }
    // The last 0 is the one of "&STOP".
    if (latencies.size() > std::size_t(samples))
        latencies.resize(std::size_t(samples));
    return summarise(latencies);
}

// "&STOP" posted at a random moment of a run at Edit7 = 100, until 0 reaches the port.
Latencies measureStops(platform::LinuxHost &host, PortLog &log, motion::MessagePump *pump,
                       int samples)
{
    const std::unique_ptr<TMain> panel = openPanel(host, 100, pump);
    TMain &window = *panel;
    auto *stop = window.findChild<QPushButton *>(QStringLiteral("BitBtn3"));
    std::vector<double> latencies;
    for (int i = 0; i < samples; ++i) {
        log.writes.clear();
        window.CheckBox1.setChecked(true);
        RandomPoster poster(stop, 1, 20, 150);
        window.motorPanel().continuous().btnAvviaClick();
        for (const auto &write : log.writes) {
            if (write.value == 0) {
                latencies.push_back(double(write.time - poster.time(0)) / 1000.0);
                break;
            }
        }
    }
    return summarise(latencies);
}

// A sequence whose START line's run takes the ticks of `samples` INVERTI lines, 10 ms apart.
Latencies measureTicks(platform::LinuxHost &host, motion::MessagePump *pump, int samples)
{
    const std::unique_ptr<TMain> panel = openPanel(host, 100, pump);
    TMain &window = *panel;
    std::string text = "STOP 5\r\nSTART 20 2\r\n";
    for (int i = 0; i < samples; ++i)
        text += "INVERTI\r\n";
    text += "STOP 5\r\n";
    window.Memo1.setText(text);
    std::vector<double> late;
    // A tick removes the memo's first line: its handler is running.
    QObject::connect(
        window.Memo1.widget()->document(), &QTextDocument::contentsChanged, &window, [&] {
            if (window.motorPanel().continuous().depth() == 0)
                return;
            const auto now = std::chrono::steady_clock::now();
            const auto due =
                window.Timer1.dueAt() - std::chrono::milliseconds(window.Timer1.interval());
            late.push_back(std::chrono::duration<double, std::micro>(now - due).count());
        });
    window.motorPanel().sequence().AvviaSeq();
    while (window.Memo1.lineCount() > 0 || window.Timer1.enabled()) {
        sleepUntilNs(nowNs() + Unit);
        deliver();
    }
    return summarise(late);
}

// CPU time, in % of one core, of a run of `seconds` at `delay`, the motor window closed or open.
double measureCpu(platform::LinuxHost &host, PortLog &log, motion::MessagePump *pump, int delay,
                  double seconds, bool withMotorWindow, Periods *periods = nullptr)
{
    const Periods p = measurePeriods(host, log, pump, delay, seconds, withMotorWindow);
    if (periods)
        *periods = p;
    return p.cpuPercent;
}

// The program idle, nothing moving, the motor window open or not.
double measureIdle(platform::LinuxHost &host, double seconds, bool withMotorWindow,
                   std::int64_t *frames = nullptr)
{
    std::unique_ptr<VirtualMotorWindow> motor;
    if (withMotorWindow) {
        host.keepWriteHistory(true);
        motor = std::make_unique<VirtualMotorWindow>(host);
        motor->show();
    }
    const std::unique_ptr<TMain> panel = openPanel(host, 20);
    // The frames of the last writes are over.
    QEventLoop settle;
    QTimer::singleShot(int(TimingDiagram::SpanMicroseconds / 1000) + 500, &settle,
                       &QEventLoop::quit);
    settle.exec();
    const std::int64_t framesBefore = motor ? motor->frames() : 0;
    QEventLoop loop;
    const double cpuBefore = cpuSeconds();
    const std::int64_t wallBefore = nowNs();
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = (cpuSeconds() - cpuBefore) / (double(nowNs() - wallBefore) / 1e9) * 100.0;
    if (motor && frames)
        *frames = motor->frames() - framesBefore;
    motor.reset();
    host.keepWriteHistory(false);
    return cpu;
}

// A thread that only sleeps to the deadlines of a grid of `period`, delivering nothing. How late
// each wake-up is (µs) and the CPU time this costs.
struct Floor
{
    Latencies lateness;
    double cpuPercent = 0;
};

Floor measureFloor(double seconds, std::int64_t period = Unit)
{
    std::vector<double> late;
    const double cpuBefore = cpuSeconds();
    const std::int64_t start = nowNs();
    std::int64_t deadline = start;
    while (deadline - start < std::int64_t(seconds * 1e9)) {
        deadline += period;
        sleepUntilNs(deadline);
        late.push_back(double(nowNs() - deadline) / 1000.0);
    }
    Floor floor;
    floor.cpuPercent = (cpuSeconds() - cpuBefore) / (double(nowNs() - start) / 1e9) * 100.0;
    floor.lateness = summarise(late);
    return floor;
}

const char *policyName()
{
    switch (sched_getscheduler(0) & ~SCHED_RESET_ON_FORK) {
    case SCHED_FIFO:
        return "SCHED_FIFO";
    case SCHED_RR:
        return "SCHED_RR";
    default:
        return "SCHED_OTHER";
    }
}

struct Way
{
    const char *name;
    motion::MessagePump *pump;
};

} // namespace

int main(int argc, char **argv)
{
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::LinuxHost host;
    tavrenio::initialization(host);
    if (!tavrenio::DriverOpened()) {
        std::fprintf(stderr, "driver not started: %s\n", host.driverFailure().c_str());
        return 1;
    }
    PortLog log;
    host.setPortObserver({&PortLog::written, &log});
    QApplication application(argc, argv);
    // Every way of pausing runs at the priority that the runs themselves take.
    host.SetThreadPriority(host.GetCurrentThread(), platform::THREAD_PRIORITY_TIME_CRITICAL);

    TodaysPump todays;
    QtMessagePump spinning;
    spinning.setSpinNs(200'000);
    const Way ways[] = {
        {"today's (old)", &todays}, {"panel (new)", nullptr}, {"new + spin 200us", &spinning}};

    std::printf("Phase period (%s), each run >= %.1f s:\n", policyName(), 2.0 * scale);
    std::printf("%-18s %6s %8s %12s %10s %10s %10s %12s\n", "pause", "Edit7", "periods",
                "mean err %", "p50 us", "p99 us", "max us", "shortest/N");
    for (const int delay : {1, 2, 5, 20, 100}) {
        for (const Way &way : ways) {
            const double seconds = std::max(2.0, 0.1 * delay) * scale;
            const Periods p = measurePeriods(host, log, way.pump, delay, seconds);
            std::printf("%-18s %6d %8zu %12.4f %10.1f %10.1f %10.1f %12.3f\n", way.name, delay,
                        p.count, p.meanErrorPercent, p.p50, p.p99, p.max,
                        p.shortest * 1000.0 / double(delay * Unit));
        }
    }

    const double cpuSeconds = 4.0 * scale;
    const Floor floor = measureFloor(cpuSeconds);
    const Floor perPhase = measureFloor(cpuSeconds, 20 * Unit);
    std::printf("\nCPU, %% of one core, runs of %.1f s at Edit7 = 20 (p99 period deviation us):\n",
                cpuSeconds);
    std::printf("%-18s %16s %16s %12s %12s\n", "pause", "window closed", "window open",
                "open/closed", "closed/1ms");
    for (const Way &way : ways) {
        Periods closedP, openP;
        const double closed = measureCpu(host, log, way.pump, 20, cpuSeconds, false, &closedP);
        const double open = measureCpu(host, log, way.pump, 20, cpuSeconds, true, &openP);
        std::printf("%-18s %7.2f (%6.1f) %7.2f (%6.1f) %11.2fx %11.2fx\n", way.name, closed,
                    closedP.p99, open, openP.p99, open / closed, closed / floor.cpuPercent);
    }
    std::printf("references: a thread sleeping to a 1 ms grid %.2f%%, one waking once a phase "
                "(20 ms) %.2f%%\n",
                floor.cpuPercent, perPhase.cpuPercent);
    std::printf("a bare thread's 1 ms wake-ups late by p50 %.1f us, p99 %.1f us, max %.1f us\n",
                floor.lateness.p50, floor.lateness.p99, floor.lateness.max);
    std::int64_t idleFrames = 0;
    const double idleOpen = measureIdle(host, cpuSeconds, true, &idleFrames);
    const double idleClosed = measureIdle(host, cpuSeconds, false);
    std::printf("idle, nothing moving: window open %.2f%% (%lld frames in %.1f s), closed %.2f%% "
                "(open/1ms %.2fx)\n",
                idleOpen, static_cast<long long>(idleFrames), cpuSeconds, idleClosed,
                idleOpen / floor.cpuPercent);

    std::printf(
        "\nPhase period at Edit7 = 2, motor window closed and open (%.1f s each, in turns):\n",
        3.0 * scale);
    std::printf("%-18s %10s %10s %10s %10s %10s %12s %10s %10s\n", "pause", "CPU closed",
                "CPU open", "p99 closed", "p99 open", "p99 o/c", "shortest/N", "frames/s",
                "frame us");
    for (const Way &way : ways) {
        Periods closedP, openP;
        const double closed = measureCpu(host, log, way.pump, 2, 3.0 * scale, false, &closedP);
        const double open = measureCpu(host, log, way.pump, 2, 3.0 * scale, true, &openP);
        std::printf("%-18s %10.2f %10.2f %10.1f %10.1f %9.2fx %12.3f %10.1f %10.1f\n", way.name,
                    closed, open, closedP.p99, openP.p99, openP.p99 / closedP.p99,
                    std::min(closedP.shortest, openP.shortest) / 2000.0, openP.framesPerSecond,
                    openP.frameUs);
    }

    const int samples = std::max(10, int(100 * scale));
    std::printf("\nResponsiveness, us (p50 / p99 / max):\n");
    std::printf("%-18s %26s %26s %26s\n", "pause", "click -> handler (E7=100)",
                "STOP -> 0 (E7=100)", "tick due -> handled (E7=2)");
    for (const Way &way : ways) {
        const Latencies clicks = measureClicks(host, log, way.pump, samples);
        const Latencies stops = measureStops(host, log, way.pump, std::max(5, samples / 2));
        const Latencies ticks = measureTicks(host, way.pump, samples * 3);
        std::printf("%-18s %8.0f /%7.0f /%7.0f %8.0f /%7.0f /%7.0f %8.0f /%7.0f /%7.0f\n", way.name,
                    clicks.p50, clicks.p99, clicks.max, stops.p50, stops.p99, stops.max, ticks.p50,
                    ticks.p99, ticks.max);
    }

    tavrenio::finalization();
    return 0;
}
