// SPDX-License-Identifier: GPL-3.0-or-later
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
//    handler runs, and "&STOP" posted until it reaches the button and until 0 reaches the port.
// 5. Sequence timer ticks that come due inside the pauses of a run at Edit7 = 2: from the due
//    time until the tick's handler runs.
//
//   build/bin/bench_motion ramp [scale]   a ramp from rest to 500 steps/s at 2000 steps/s² through
// the phase output stage and the pause's grid, at 200 µs and 1 ms units: each step's time
// against the closed form of constant acceleration (|error| p50 and p99), beside the period error
// of a constant-speed run at 500 steps/s on the units, in the same run.
//
//   build/bin/bench_motion output [scale]   the output modes alone, not part of the run above:
// STEP/DIR steps back to back through the phase output stage for each driver's times, checked by
// a model of the driver on the writes as the port received them (the highest step rate at which
// every interval keeps its minimum, beside the rate the times allow), and runs at 1 kHz in every
// mode with a unit of 200 µs (5 units a phase) beside the 1 ms unit (1 unit), the pause on the
// unit grid without the window.
#include "bench/OutputTiming.h"
#include "motion/Controls.h"
#include "motion/PhaseCycle.h"
#include "motion/PhaseOutput.h"
#include "motion/Ramp.h"
#include "motion/TavrenioOutputPort.h"
#include "platform/PauseGrid.h"
#include "platform/UnitPauseGrid.h"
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
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <poll.h>
#include <random>
#include <sched.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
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

// Whether the motor window is open during a measurement.
enum class Window {
    None,
    Today,
};

const char *windowName(Window window)
{
    return window == Window::Today ? "motor window" : "no window";
}

// The motor window of the kind asked for, shown, with the port keeping its recent writes for it.
class OpenWindow
{
public:
    OpenWindow(platform::LinuxHost &host, Window kind)
        : m_host(host)
    {
        if (kind == Window::None)
            return;
        host.keepWriteHistory(true);
        auto *window = new VirtualMotorWindow(host);
        m_frames = [window] { return window->frames(); };
        m_frameNs = [window] { return window->frameNs(); };
        m_widget.reset(window);
        m_widget->show();
    }
    ~OpenWindow()
    {
        if (!m_widget)
            return;
        m_widget.reset();
        m_host.keepWriteHistory(false);
    }
    OpenWindow(const OpenWindow &) = delete;
    OpenWindow &operator=(const OpenWindow &) = delete;

    std::int64_t frames() const { return m_widget ? m_frames() : 0; }
    std::int64_t frameNs() const { return m_widget ? m_frameNs() : 0; }
    bool open() const { return bool(m_widget); }

private:
    platform::LinuxHost &m_host;
    std::unique_ptr<QWidget> m_widget;
    std::function<std::int64_t()> m_frames;
    std::function<std::int64_t()> m_frameNs;
};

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
                       int delay, double seconds, Window motorWindow = Window::None)
{
    auto motor = std::make_unique<OpenWindow>(host, motorWindow);
    const std::unique_ptr<TMain> panel = openPanel(host, delay, pump);
    TMain &window = *panel;
    log.writes.clear();
    window.CheckBox1.setChecked(true);
    QTimer::singleShot(int(seconds * 1000), &window,
                       [&window] { window.motorPanel().continuous().BitBtn3Click(); });
    const std::int64_t framesBefore = motor->frames();
    const std::int64_t frameNsBefore = motor->frameNs();
    const double cpuBefore = cpuSeconds();
    const std::int64_t wallBefore = nowNs();
    window.motorPanel().continuous().btnAvviaClick();
    const double cpu = (cpuSeconds() - cpuBefore) / (double(nowNs() - wallBefore) / 1e9) * 100.0;

    double framesPerSecond = 0, frameUs = 0;
    if (motor->open()) {
        const auto frames = double(motor->frames() - framesBefore);
        framesPerSecond = frames / (double(nowNs() - wallBefore) / 1e9);
        frameUs = frames > 0 ? double(motor->frameNs() - frameNsBefore) / frames / 1e3 : 0;
    }
    motor.reset();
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
            // Qt adopts a thread the first time it is used from it, and the thread's first
            // allocation sets up a heap of its own; both take a while: before the first post is
            // timed, not within it.
            QThread::currentThread();
            void *volatile block = std::malloc(256);
            std::free(block);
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
                        int samples, Latencies *arrived = nullptr)
{
    const std::unique_ptr<TMain> panel = openPanel(host, 100, pump);
    TMain &window = *panel;
    log.writes.clear();
    window.CheckBox1.setChecked(true);
    auto *azzera = window.findChild<QPushButton *>(QStringLiteral("Button2"));
    // When each posted click reaches the button, before its handler runs.
    struct Arrivals : QObject
    {
        std::vector<std::int64_t> times;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MetaCall)
                times.push_back(nowNs());
            return false;
        }
    } arrivals;
    arrivals.times.reserve(std::size_t(samples));
    azzera->installEventFilter(&arrivals);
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
    azzera->removeEventFilter(&arrivals);
    if (arrived) {
        std::vector<double> delivery;
        for (std::size_t i = 0; i < arrivals.times.size() && int(i) < poster.posted(); ++i)
            delivery.push_back(double(arrivals.times[i] - poster.time(int(i))) / 1000.0);
        *arrived = summarise(delivery);
    }
    return summarise(latencies);
}

// The main thread blocked in poll() on an eventfd that a second thread writes at random moments:
// how long each wake-up takes, the least that a click posted from elsewhere can take.
Latencies measureWakeFloor(int samples)
{
    const int fd = eventfd(0, EFD_CLOEXEC);
    std::vector<std::int64_t> posted(static_cast<std::size_t>(samples));
    std::vector<double> late;
    std::thread poster([&] {
        std::mt19937 random(54321);
        std::uniform_int_distribution<int> wait(10'000, 60'000);
        for (int i = 0; i < samples; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(wait(random)));
            posted[std::size_t(i)] = nowNs();
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
        }
    });
    for (int i = 0; i < samples; ++i) {
        pollfd watched{fd, POLLIN, 0};
        while (poll(&watched, 1, -1) < 0 && errno == EINTR) {
        }
        const std::int64_t woke = nowNs();
        std::uint64_t count = 0;
        [[maybe_unused]] const auto got = ::read(fd, &count, sizeof count);
        late.push_back(double(woke - posted[std::size_t(i)]) / 1000.0);
    }
    poster.join();
    ::close(fd);
    return summarise(late);
}

// "&STOP" posted at a random moment of a run at Edit7 = 100, until 0 reaches the port; and until
// it reaches the button, before its handler runs.
Latencies measureStops(platform::LinuxHost &host, PortLog &log, motion::MessagePump *pump,
                       int samples, Latencies *arrived = nullptr)
{
    const std::unique_ptr<TMain> panel = openPanel(host, 100, pump);
    TMain &window = *panel;
    auto *stop = window.findChild<QPushButton *>(QStringLiteral("BitBtn3"));
    struct Arrival : QObject
    {
        std::int64_t time = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MetaCall)
                time = nowNs();
            return false;
        }
    } arrival;
    stop->installEventFilter(&arrival);
    std::vector<double> latencies;
    std::vector<double> delivery;
    for (int i = 0; i < samples; ++i) {
        log.writes.clear();
        window.CheckBox1.setChecked(true);
        RandomPoster poster(stop, 1, 20, 150);
        window.motorPanel().continuous().btnAvviaClick();
        for (const auto &write : log.writes) {
            if (write.value == 0) {
                latencies.push_back(double(write.time - poster.time(0)) / 1000.0);
                delivery.push_back(double(arrival.time - poster.time(0)) / 1000.0);
                break;
            }
        }
    }
    stop->removeEventFilter(&arrival);
    if (arrived)
        *arrived = summarise(delivery);
    return summarise(latencies);
}

// A sequence whose START line's run takes the ticks of `samples` INVERTI lines, 10 ms apart.
Latencies measureTicks(platform::LinuxHost &host, motion::MessagePump *pump, int samples,
                       Latencies *alarmed = nullptr)
{
    const std::unique_ptr<TMain> panel = openPanel(host, 100, pump);
    TMain &window = *panel;
    std::string text = "STOP 5\r\nSTART 20 2\r\n";
    for (int i = 0; i < samples; ++i)
        text += "INVERTI\r\n";
    text += "STOP 5\r\n";
    window.Memo1.setText(text);
    std::vector<double> late;
    std::vector<double> woken;
    // When alarms woke the loop since the last tick: the first after a tick's due time is its own.
    struct Alarms : QObject
    {
        std::vector<std::int64_t> times;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::SockAct && times.size() < 1000)
                times.push_back(nowNs());
            return false;
        }
    } alarms;
    alarms.times.reserve(1000);
    QCoreApplication::instance()->installEventFilter(&alarms);
    // A tick removes the memo's first line: its handler is running.
    QObject::connect(
        window.Memo1.widget()->document(), &QTextDocument::contentsChanged, &window, [&] {
            if (window.motorPanel().continuous().depth() == 0)
                return;
            const auto now = std::chrono::steady_clock::now();
            const auto due =
                window.Timer1.dueAt() - std::chrono::milliseconds(window.Timer1.interval());
            late.push_back(std::chrono::duration<double, std::micro>(now - due).count());
            const std::int64_t dueNs =
                std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch())
                    .count();
            const auto first = std::lower_bound(alarms.times.begin(), alarms.times.end(), dueNs);
            if (first != alarms.times.end())
                woken.push_back(double(*first - dueNs) / 1000.0);
            alarms.times.clear();
        });
    window.motorPanel().sequence().AvviaSeq();
    while (window.Memo1.lineCount() > 0 || window.Timer1.enabled()) {
        sleepUntilNs(nowNs() + Unit);
        deliver();
    }
    QCoreApplication::instance()->removeEventFilter(&alarms);
    if (alarmed)
        *alarmed = summarise(woken);
    return summarise(late);
}

// CPU time, in % of one core, of a run of `seconds` at `delay`, the motor window closed or open.
double measureCpu(platform::LinuxHost &host, PortLog &log, motion::MessagePump *pump, int delay,
                  double seconds, Window window, Periods *periods = nullptr)
{
    const Periods p = measurePeriods(host, log, pump, delay, seconds, window);
    if (periods)
        *periods = p;
    return p.cpuPercent;
}

// The program idle, nothing moving, the motor window open or not.
double measureIdle(platform::LinuxHost &host, double seconds, bool withMotorWindow,
                   std::int64_t *frames = nullptr)
{
    auto motor = std::make_unique<OpenWindow>(host, withMotorWindow ? Window::Today : Window::None);
    const std::unique_ptr<TMain> panel = openPanel(host, 20);
    // The frames of the last writes are over.
    QEventLoop settle;
    QTimer::singleShot(int(TimingDiagram::SpanMicroseconds / 1000) + 500, &settle,
                       &QEventLoop::quit);
    settle.exec();
    const std::int64_t framesBefore = motor->frames();
    QEventLoop loop;
    const double cpuBefore = cpuSeconds();
    const std::int64_t wallBefore = nowNs();
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = (cpuSeconds() - cpuBefore) / (double(nowNs() - wallBefore) / 1e9) * 100.0;
    if (frames)
        *frames = motor->frames() - framesBefore;
    motor.reset();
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

// The motor window alone, open while the port is written every `periodMs` from a timer of the
// event loop: its frames per second, the processor time per frame, and the process's CPU time.
struct FrameFigures
{
    double framesPerSecond = 0, frameUs = 0, cpuPercent = 0;
};

FrameFigures measureFrames(platform::LinuxHost &host, Window window, double seconds, int periodMs)
{
    auto motor = std::make_unique<OpenWindow>(host, window);
    const std::int32_t phases[4] = {1, 2, 4, 8};
    int next = 0;
    QTimer writer;
    writer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&writer, &QTimer::timeout,
                     [&] { tavrenio::PortWriteX(0x378, 0, phases[next++ % 4]); });
    writer.start(periodMs);
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    const std::int64_t framesBefore = motor->frames();
    const std::int64_t frameNsBefore = motor->frameNs();
    const double cpuBefore = cpuSeconds();
    const std::int64_t wallBefore = nowNs();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const double wall = double(nowNs() - wallBefore) / 1e9;
    FrameFigures out;
    out.cpuPercent = (cpuSeconds() - cpuBefore) / wall * 100.0;
    const auto frames = double(motor->frames() - framesBefore);
    out.framesPerSecond = frames / wall;
    out.frameUs = frames > 0 ? double(motor->frameNs() - frameNsBefore) / frames / 1e3 : 0;
    writer.stop();
    motor.reset();
    return out;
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

void printPeriods(platform::LinuxHost &host, PortLog &log, const std::vector<Way> &ways,
                  double scale)
{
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
}

// Processor time: runs at Edit7 = 20 with the motor window closed and open, the idle program, runs
// at Edit7 = 2, the motor window alone. Only the first when `cpuOnly`.
void printCpu(platform::LinuxHost &host, PortLog &log, const std::vector<Way> &ways, double scale,
              bool cpuOnly, const std::function<void(double)> &printFrames)
{
    const double cpuSeconds = 4.0 * scale;
    const Floor floor = measureFloor(cpuSeconds);
    const Floor perPhase = measureFloor(cpuSeconds, 20 * Unit);
    std::printf("\nCPU, %% of one core, %.1f s at Edit7 = 20 in two turns (p99 period deviation "
                "us):\n",
                cpuSeconds);
    std::printf("%-18s %16s %16s %12s %12s\n", "pause", "window closed", "window open",
                "open/closed", "closed/1ms");
    std::printf("%-18s %16s %16s %12s %12s   %s\n", "", "(p99 us)", "(p99 us)", "", "",
                "frames/s and frame cost");
    for (const Way &way : ways) {
        // Closed and open in turns, so that a busy moment of the machine weighs on both.
        constexpr int Turns = 2;
        double closed = 0, open = 0, closedP99 = 0, openP99 = 0, frames = 0, frameUs = 0;
        for (int turn = 0; turn < Turns; ++turn) {
            Periods closedP, openP;
            closed +=
                measureCpu(host, log, way.pump, 20, cpuSeconds / Turns, Window::None, &closedP) /
                Turns;
            open += measureCpu(host, log, way.pump, 20, cpuSeconds / Turns, Window::Today, &openP) /
                    Turns;
            closedP99 = std::max(closedP99, closedP.p99);
            openP99 = std::max(openP99, openP.p99);
            frames += openP.framesPerSecond / Turns;
            frameUs += openP.frameUs / Turns;
        }
        std::printf("%-18s %7.2f (%6.1f) %7.2f (%6.1f) %11.2fx %11.2fx   %4.0f / %4.0f us\n",
                    way.name, closed, closedP99, open, openP99, open / closed,
                    closed / floor.cpuPercent, frames, frameUs);
    }
    std::printf("references: a thread sleeping to a 1 ms grid %.2f%%, one waking once a phase "
                "(20 ms) %.2f%%\n",
                floor.cpuPercent, perPhase.cpuPercent);
    std::printf("a bare thread's 1 ms wake-ups late by p50 %.1f us, p99 %.1f us, max %.1f us\n",
                floor.lateness.p50, floor.lateness.p99, floor.lateness.max);
    if (cpuOnly)
        return;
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
        const double closed =
            measureCpu(host, log, way.pump, 2, 3.0 * scale, Window::None, &closedP);
        const double open = measureCpu(host, log, way.pump, 2, 3.0 * scale, Window::Today, &openP);
        std::printf("%-18s %10.2f %10.2f %10.1f %10.1f %9.2fx %12.3f %10.1f %10.1f\n", way.name,
                    closed, open, closedP.p99, openP.p99, openP.p99 / closedP.p99,
                    std::min(closedP.shortest, openP.shortest) / 2000.0, openP.framesPerSecond,
                    openP.frameUs);
    }

    std::printf("\nThe motor window alone, the port written every 20 ms from a timer (%.1f s "
                "each):\n",
                2.0 * scale);
    printFrames(2.0 * scale);
}

std::vector<outputtiming::LineWrite> lineWrites(const PortLog &log)
{
    std::vector<outputtiming::LineWrite> writes;
    writes.reserve(log.writes.size());
    for (const PortLog::Write &write : log.writes)
        writes.push_back({write.time, std::uint8_t(write.value & 0xFF)});
    return writes;
}

// The output modes on the virtual port, each write timed at the port.
void printOutputModes(PortLog &log, double scale)
{
    motion::TavrenioOutputPort port;
    const auto steps = std::size_t(std::max(1000.0, 20'000 * scale));
    std::printf("STEP/DIR back to back (%s), %zu steps a driver, DIR changing in blocks and at "
                "every step in turns, one rest and wake-up:\n",
                policyName(), steps);
    std::printf("%-9s %12s %12s %7s %22s %22s %22s %22s %7s %6s\n", "driver", "steps/s",
                "times allow", "ratio", "shortest high / set", "shortest low / set",
                "shortest setup / set", "shortest hold / set", "faults", "rogue");
    for (const char *driver : {"default", "a4988", "drv8825", "tmc2209", "dm542"}) {
        const platform::OutputConfig config = outputtiming::stepDirRig(driver);
        const std::vector<int> planned = outputtiming::plannedDirections(steps);
        motion::PhaseOutput output(config, port);
        log.writes.clear();
        outputtiming::stepBackToBack(output, 0x378, planned, planned.size() / 2);
        const outputtiming::StepDirFigures f =
            outputtiming::checkStepDir(config, lineWrites(log), planned);
        const platform::StepDirTiming &t = config.timing;
        const double rate = f.period.p50 > 0 ? 1e9 / double(f.period.p50) : 0;
        const double allowed = 1e9 / double(t.stepHighNs + t.stepLowNs);
        const auto shortest = [](const outputtiming::Spread &s, std::int64_t setting) {
            char text[32];
            std::snprintf(text, sizeof text, "%lld / %lld ns", static_cast<long long>(s.min),
                          static_cast<long long>(setting));
            return std::string(text);
        };
        std::printf("%-9s %12.0f %12.0f %7.3f %22s %22s %22s %22s %7llu %6llu\n", driver, rate,
                    allowed, rate / allowed, shortest(f.high, t.stepHighNs).c_str(),
                    shortest(f.low, t.stepLowNs).c_str(), shortest(f.setup, t.dirSetupNs).c_str(),
                    shortest(f.hold, t.dirHoldNs).c_str(),
                    static_cast<unsigned long long>(f.faults.total()),
                    static_cast<unsigned long long>(f.rogue));
        std::printf("%-9s pulse p50 %lld / p99 %lld ns, period p50 %lld / p99 %lld ns, wake-up "
                    "%lld ns (set %lld)\n",
                    "", static_cast<long long>(f.high.p50), static_cast<long long>(f.high.p99),
                    static_cast<long long>(f.period.p50), static_cast<long long>(f.period.p99),
                    static_cast<long long>(f.wake.min), static_cast<long long>(t.wakeNs));
    }

    const auto phases = std::size_t(std::max(500.0, 3000 * scale));
    std::printf("\nPeriod at 1 kHz, %zu phases a run, the pause on the unit grid (|period - "
                "1 ms|, us):\n",
                phases);
    std::printf("%-12s %6s %6s %12s %10s %10s %10s %12s %14s\n", "mode", "unit", "units",
                "mean err %", "p50 us", "p99 us", "max us", "shortest/N", "p99 200/1000");
    constexpr std::int64_t PeriodNs = 1'000'000;
    for (const platform::OutputMode mode :
         {platform::OutputMode::Phases, platform::OutputMode::HalfSteps,
          platform::OutputMode::StepDir}) {
        const platform::OutputConfig config = mode == platform::OutputMode::StepDir
                                                  ? outputtiming::stepDirRig("a4988")
                                                  : outputtiming::phaseRig(mode);
        double reference = 0;
        for (const std::int64_t unitUs : {1000, 200}) {
            motion::PhaseOutput output(config, port);
            platform::UnitPauseGrid grid(unitUs * 1000);
            log.writes.clear();
            const std::int64_t units = PeriodNs / (unitUs * 1000);
            outputtiming::runPaced(output, grid, 0x378, units, phases);
            const outputtiming::PeriodFigures p =
                outputtiming::periods(config, lineWrites(log), PeriodNs);
            const double p99 = double(p.deviation.p99) / 1000.0;
            if (unitUs == 1000)
                reference = p99;
            char ratio[16] = "";
            if (unitUs != 1000)
                std::snprintf(ratio, sizeof ratio, "%.2fx", reference > 0 ? p99 / reference : 0);
            std::printf("%-12s %6lld %6lld %12.4f %10.1f %10.1f %10.1f %12.3f %14s\n",
                        outputtiming::modeName(mode), static_cast<long long>(unitUs),
                        static_cast<long long>(units), p.meanErrorPercent,
                        double(p.deviation.p50) / 1000.0, p99, double(p.deviation.max) / 1000.0,
                        double(p.shortest) / double(PeriodNs), ratio);
        }
    }
}

void printRamp(PortLog &log, double scale)
{
    motion::TavrenioOutputPort port;
    constexpr double A = 2000;
    constexpr double Target = 500;
    constexpr std::int64_t PeriodNs = 2'000'000;
    platform::MotorConfig motor;
    motor.acceleration = A;
    motor.deceleration = A;
    const auto steps = std::size_t(std::max(300.0, 1000 * scale));
    const double rampSteps = Target * Target / (2 * A);
    const auto closedForm = [&](double n) {
        return n <= rampSteps ? std::sqrt(2 * n / A) : Target / A + (n - rampSteps) / Target;
    };
    std::printf("Ramp from rest to %.0f steps/s at %.0f steps/s2, %zu steps (%s), |step time - "
                "closed form| beside a constant run's |period - 2 ms|, us:\n",
                Target, A, steps, policyName());
    // The ramp's step times from its first step; its steps' lengths against the closed form's;
    // a constant run's periods: the step lengths and the periods compare like with like.
    std::printf("%6s %12s %12s %12s %12s %14s %14s %14s %14s\n", "unit", "ramp p50", "ramp p99",
                "ramp max", "ramp worst %", "step p50", "step p99", "constant p50", "constant p99");
    const platform::OutputConfig config = outputtiming::phaseRig(platform::OutputMode::Phases);
    for (const std::int64_t unitUs : {200, 1000}) {
        motion::PhaseOutput output(config, port);
        platform::UnitPauseGrid grid(unitUs * 1000);
        // The ramp, each step one pause of its own length on the grid.
        log.writes.clear();
        motion::Ramp ramp(motor);
        ramp.start(Target);
        for (std::size_t k = 0; k < steps; ++k) {
            const int phase = int(k % 4);
            output.writePhase(0x378, 0,
                              motion::phasePattern(config.mode, outputtiming::WavePatterns, phase),
                              true);
            grid.pauseBegins();
            grid.sleepSpan(std::int64_t(ramp.nextInterval() * 1e9 + 0.5));
            grid.pauseEnds();
        }
        output.writeRest(0x378, 0);
        std::vector<double> rampErrors;
        std::vector<double> intervalErrors;
        double worst = 0;
        std::int64_t previous = 0;
        const std::int64_t first = log.writes.empty() ? 0 : log.writes.front().time;
        std::size_t n = 0;
        for (const PortLog::Write &write : log.writes) {
            if (write.value == 0)
                continue;
            const double expected = closedForm(double(n)) * 1e9;
            const double error = std::abs(double(write.time - first) - expected);
            rampErrors.push_back(error / 1000.0);
            if (n > 0) {
                worst = std::max(worst, 100 * error / expected);
                const double interval = closedForm(double(n)) - closedForm(double(n - 1));
                intervalErrors.push_back(std::abs(double(write.time - previous) - interval * 1e9) /
                                         1000.0);
            }
            previous = write.time;
            ++n;
        }
        // The constant-speed run on the units, right after.
        log.writes.clear();
        outputtiming::runPaced(output, grid, 0x378, PeriodNs / (unitUs * 1000), steps);
        std::vector<double> periodErrors;
        for (std::size_t i = 1; i < log.writes.size(); ++i) {
            if (log.writes[i].value == 0 || log.writes[i - 1].value == 0)
                continue;
            const auto period = log.writes[i].time - log.writes[i - 1].time;
            periodErrors.push_back(std::abs(double(period - PeriodNs)) / 1000.0);
        }
        std::printf("%6lld %12.1f %12.1f %12.1f %12.3f %14.1f %14.1f %14.1f %14.1f\n",
                    static_cast<long long>(unitUs), percentile(rampErrors, 0.5),
                    percentile(rampErrors, 0.99), percentile(rampErrors, 1.0), worst,
                    percentile(intervalErrors, 0.5), percentile(intervalErrors, 0.99),
                    percentile(periodErrors, 0.5), percentile(periodErrors, 0.99));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // "frames [seconds]": the motor window's frames alone (for a profiler).
    // "cpu [scale]": the CPU table at Edit7 = 20 alone; "latency [scale]": the latencies alone.
    const bool framesOnly = argc > 1 && std::string(argv[1]) == "frames";
    const bool cpuOnly = argc > 1 && std::string(argv[1]) == "cpu";
    const bool latencyOnly = argc > 1 && std::string(argv[1]) == "latency";
    const bool outputOnly = argc > 1 && std::string(argv[1]) == "output";
    const bool rampOnly = argc > 1 && std::string(argv[1]) == "ramp";
    const double scale = framesOnly ? 1.0
                         : cpuOnly || latencyOnly || outputOnly || rampOnly
                             ? (argc > 2 ? std::atof(argv[2]) : 1.0)
                         : argc > 1 ? std::atof(argv[1])
                                    : 1.0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::LinuxHost host;
    tavrenio::initialization(host);
    if (!tavrenio::DriverOpened()) {
        std::fprintf(stderr, "driver not started: %s\n", host.driverFailure().italian().c_str());
        return 1;
    }
    PortLog log;
    host.setPortObserver({&PortLog::written, &log});
    QApplication application(argc, argv);
    // Every way of pausing runs at the priority that the runs themselves take.
    host.SetThreadPriority(host.GetCurrentThread(), platform::THREAD_PRIORITY_TIME_CRITICAL);

    const auto printFrames = [&host](double seconds) {
        std::printf("%-12s %10s %10s %12s\n", "window", "frames/s", "frame us", "CPU %");
        for (const Window window : {Window::None, Window::Today}) {
            const FrameFigures f = measureFrames(host, window, seconds, 20);
            std::printf("%-12s %10.1f %10.1f %12.2f\n", windowName(window), f.framesPerSecond,
                        f.frameUs, f.cpuPercent);
        }
    };
    if (rampOnly) {
        printRamp(log, scale);
        tavrenio::finalization();
        return 0;
    }
    if (outputOnly) {
        printOutputModes(log, scale);
        tavrenio::finalization();
        return 0;
    }
    // "run [seconds] [none|window]": one run of the panel's pause at Edit7 = 20 (for a profiler).
    if (argc > 1 && std::string(argv[1]) == "run") {
        const double seconds = argc > 2 ? std::atof(argv[2]) : 4.0;
        const std::string kind = argc > 3 ? argv[3] : "none";
        const Window window = kind == "window" ? Window::Today : Window::None;
        const Periods p = measurePeriods(host, log, nullptr, 20, seconds, window);
        std::printf("run at Edit7 = 20, %s: CPU %.2f%%, %.1f frames/s, %.1f us a frame\n",
                    windowName(window), p.cpuPercent, p.framesPerSecond, p.frameUs);
        tavrenio::finalization();
        return 0;
    }
    if (framesOnly) {
        // "frames [seconds] [window]": the window alone, for a profiler; beside no window without
        // the third.
        const double seconds = argc > 2 ? std::atof(argv[2]) : 4.0;
        if (argc > 3) {
            const FrameFigures f = measureFrames(host, Window::Today, seconds, 20);
            std::printf("%s, a write every 20 ms: %.1f frames/s, %.1f us a frame, CPU %.2f%%\n",
                        windowName(Window::Today), f.framesPerSecond, f.frameUs, f.cpuPercent);
        } else {
            printFrames(seconds);
        }
        tavrenio::finalization();
        return 0;
    }

    TodaysPump todays;
    QtMessagePump spinning;
    spinning.setSpinNs(200'000);
    const std::vector<Way> ways = {
        {"today's (old)", &todays}, {"panel (new)", nullptr}, {"new + spin 200us", &spinning}};

    if (!cpuOnly && !latencyOnly)
        printPeriods(host, log, ways, scale);

    if (!latencyOnly)
        printCpu(host, log, ways, scale, cpuOnly, printFrames);
    if (cpuOnly) {
        tavrenio::finalization();
        return 0;
    }

    const int samples = std::max(10, int(100 * scale));
    std::printf("\nResponsiveness, us (p50 / p99 / max):\n");
    std::printf("%-18s %26s %26s %26s %26s\n", "pause", "click -> handler (E7=100)",
                "(click reaches the button)", "STOP -> 0 (E7=100)", "tick due -> handled (E7=2)");
    for (const Way &way : ways) {
        Latencies arrived;
        const Latencies clicks = measureClicks(host, log, way.pump, samples, &arrived);
        Latencies stopArrived;
        const Latencies stops =
            measureStops(host, log, way.pump, std::max(5, samples / 2), &stopArrived);
        Latencies alarmed;
        const Latencies ticks = measureTicks(host, way.pump, samples * 3, &alarmed);
        std::printf(
            "%-18s %8.0f /%7.0f /%7.0f %8.0f /%7.0f /%7.0f %8.0f /%7.0f /%7.0f %8.0f /%7.0f "
            "/%7.0f\n",
            way.name, clicks.p50, clicks.p99, clicks.max, arrived.p50, arrived.p99, arrived.max,
            stops.p50, stops.p99, stops.max, ticks.p50, ticks.p99, ticks.max);
        std::printf("%-18s \"&STOP\" reaches the button p50 %.0f / p99 %.0f us after it is "
                    "posted; the tick's alarm wakes the loop p50 %.0f / p99 %.0f us after it is "
                    "due\n",
                    "", stopArrived.p50, stopArrived.p99, alarmed.p50, alarmed.p99);
    }
    const Latencies floorWake = measureWakeFloor(samples);
    std::printf(
        "reference: this thread blocked in poll() on an eventfd that another thread writes: "
        "woken after p50 %.0f us, p99 %.0f us, max %.0f us\n",
        floorWake.p50, floorWake.p99, floorWake.max);

    tavrenio::finalization();
    return 0;
}
