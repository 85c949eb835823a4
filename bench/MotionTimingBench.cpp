// Timing of continuous motion through the real window, Qt's event loop (offscreen), the real
// pause and the virtual port, with each write's time taken at the port. Reports; never fails.
//
//   build/bin/bench_motion [scale] [window]   scale multiplies every run's length (default 1);
//                                             "window" measures only the window's cost (4)
//
// 1. Phase period at Edit7 = 1, 2, 5, 20, 100 for four ways of pausing: the panel's own (grid,
//    lateness made up at most one unit per pause), the naive one (sleep 1 ms, then deliver), the
//    grid that forgets any lateness of more than one unit, and the grid that makes up lateness
//    at once.
// 2. Responsiveness during a run at Edit7 = 100: a click posted at a random moment until its
//    handler runs, and "&STOP" posted until 0 reaches the port.
// 3. CPU time of the process during a 10 s run at Edit7 = 20.
// 4. The virtual motor window's cost: CPU time and phase periods of runs at Edit7 = 2 without and
//    with the window open (offscreen), taken in turns.
// 5. Sequence timer ticks that come due inside the pauses of a run at Edit7 = 2: from the due
//    time until the tick's handler runs.
#include "motion/Controls.h"
#include "platform/PauseGrid.h"
#include "platform/linux/LinuxHost.h"
#include "port/tavrenio.h"
#include "ui/VirtualMotorWindow.h"
#include "ui/mainform.h"

#include <QApplication>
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

// Sleep 1 ms, then deliver: what a plain Sleep(1) gives.
class NaivePump final : public motion::MessagePump
{
public:
    void sleepUnit() override { sleepUntilNs(nowNs() + Unit); }
    void deliverPending() override { deliver(); }
    void keepResponsive() override { deliver(); }
};

// A shared grid of deadlines with one of two simpler rules for lateness: forget any of more than
// one unit (start again from now), or make it all up at once (up to the same 50 ms bound as the
// panel's grid).
class SimpleGridPump final : public motion::MessagePump
{
public:
    explicit SimpleGridPump(bool forget)
        : m_forget(forget)
    {}
    void sleepUnit() override
    {
        const std::int64_t now = nowNs();
        m_deadline += Unit;
        const std::int64_t bound = m_forget ? 0 : platform::PauseGrid::MaxCatchUpNs;
        if (now - m_deadline > bound)
            m_deadline = now + Unit;
        sleepUntilNs(m_deadline);
    }
    void deliverPending() override { deliver(); }
    void keepResponsive() override { deliver(); }

private:
    bool m_forget;
    std::int64_t m_deadline = 0;
};

struct Periods
{
    double meanErrorPercent = 0;
    double p50 = 0, p99 = 0, max = 0; // |deviation| of single periods, µs
    double shortest = 0;              // µs
    std::size_t count = 0;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = std::size_t(std::ceil(p * double(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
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
    window.motorPanel().continuous().btnAvviaClick();

    motor.reset();
    host.keepWriteHistory(false);
    std::vector<std::int64_t> times;
    for (const auto &write : log.writes) {
        if (write.value == 0)
            break;
        times.push_back(write.time);
    }
    Periods out;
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
Latencies measureClicks(platform::LinuxHost &host, PortLog &log, int samples)
{
    const std::unique_ptr<TMain> panel = openPanel(host, 100);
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
Latencies measureStops(platform::LinuxHost &host, PortLog &log, int samples)
{
    const std::unique_ptr<TMain> panel = openPanel(host, 100);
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
Latencies measureTicks(platform::LinuxHost &host, int samples)
{
    const std::unique_ptr<TMain> panel = openPanel(host, 100);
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

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double measureCpu(platform::LinuxHost &host, PortLog &log, double seconds)
{
    const double cpuBefore = cpuSeconds();
    const std::int64_t wallBefore = nowNs();
    measurePeriods(host, log, nullptr, 20, seconds);
    const double wall = double(nowNs() - wallBefore) / 1e9;
    return (cpuSeconds() - cpuBefore) / wall * 100.0;
}

// The machine's own floor: a thread that only sleeps to the deadlines of a 1 ms grid, delivering
// nothing. How late each wake-up is (µs) and the CPU time this costs.
struct Floor
{
    Latencies lateness;
    double cpuPercent = 0;
};

Floor measureFloor(double seconds)
{
    std::vector<double> late;
    const double cpuBefore = cpuSeconds();
    const std::int64_t start = nowNs();
    std::int64_t deadline = start;
    while (deadline - start < std::int64_t(seconds * 1e9)) {
        deadline += Unit;
        sleepUntilNs(deadline);
        late.push_back(double(nowNs() - deadline) / 1000.0);
    }
    Floor floor;
    floor.cpuPercent = (cpuSeconds() - cpuBefore) / (double(nowNs() - start) / 1e9) * 100.0;
    floor.lateness = summarise(late);
    return floor;
}

struct WindowCost
{
    double cpuPercent = 0;
    Periods periods;
};

// Runs at Edit7 = 2 without and with the window, in turns, each `seconds` long.
void measureWindowCost(platform::LinuxHost &host, PortLog &log, double seconds, int rounds,
                       WindowCost &without, WindowCost &with)
{
    for (int round = 0; round < rounds; ++round) {
        for (const bool window : {false, true}) {
            const double cpuBefore = cpuSeconds();
            const std::int64_t wallBefore = nowNs();
            const Periods p = measurePeriods(host, log, nullptr, 2, seconds, window);
            const double wall = double(nowNs() - wallBefore) / 1e9;
            WindowCost &cost = window ? with : without;
            cost.cpuPercent += (cpuSeconds() - cpuBefore) / wall * 100.0 / rounds;
            cost.periods.meanErrorPercent += p.meanErrorPercent / rounds;
            cost.periods.p50 += p.p50 / rounds;
            cost.periods.p99 += p.p99 / rounds;
            cost.periods.max = std::max(cost.periods.max, p.max);
            cost.periods.count += p.count;
        }
    }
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

    NaivePump naive;
    SimpleGridPump forgetting(true);
    SimpleGridPump catchingUp(false);
    const struct
    {
        const char *name;
        motion::MessagePump *pump;
    } ways[] = {{"panel grid", nullptr},
                {"naive 1 ms", &naive},
                {"grid, forgets", &forgetting},
                {"grid, makes up at once", &catchingUp}};

    const bool windowOnly = argc > 2 && std::string(argv[2]) == "window";
    if (!windowOnly) {
        std::printf("Phase period (%s), each run >= %.0f s:\n", policyName(), 2.0 * scale);
        std::printf("%-24s %6s %8s %12s %10s %10s %10s %14s\n", "pause", "Edit7", "periods",
                    "mean err %", "p50 us", "p99 us", "max us", "shortest us");
        for (const int delay : {1, 2, 5, 20, 100}) {
            double panelPeriod = 0;
            for (const auto &way : ways) {
                const double seconds = std::max(2.0, 0.1 * delay) * scale;
                const Periods p = measurePeriods(host, log, way.pump, delay, seconds);
                std::printf("%-24s %6d %8zu %12.4f %10.1f %10.1f %10.1f %14.1f", way.name, delay,
                            p.count, p.meanErrorPercent, p.p50, p.p99, p.max, p.shortest);
                // The mean period against the panel's, both from the same run.
                const double period = 1.0 + p.meanErrorPercent / 100.0;
                if (way.pump == nullptr)
                    panelPeriod = period;
                else
                    std::printf("   (mean period %.4fx the panel's)", period / panelPeriod);
                std::printf("\n");
            }
        }

        const int samples = int(200 * scale);
        const Latencies clicks = measureClicks(host, log, samples);
        const Latencies stops = measureStops(host, log, std::max(1, samples / 2));
        std::printf("\nResponsiveness during a run at Edit7 = 100:\n");
        std::printf("%-34s %8s %10s %10s %10s\n", "", "samples", "p50 us", "p99 us", "max us");
        std::printf("%-34s %8zu %10.1f %10.1f %10.1f\n", "click posted -> handler runs",
                    clicks.count, clicks.p50, clicks.p99, clicks.max);
        std::printf("%-34s %8zu %10.1f %10.1f %10.1f\n", "\"&STOP\" posted -> 0 on the port",
                    stops.count, stops.p50, stops.p99, stops.max);

        const double cpu = measureCpu(host, log, 10.0 * scale);
        const Floor floor = measureFloor(10.0 * scale);
        std::printf("\nCPU time during a %.0f s run at Edit7 = 20: %.2f%% of one core\n",
                    10.0 * scale, cpu);
        std::printf(
            "The floor, a thread that only sleeps on the same 1 ms grid: %.2f%% of one core;"
            "\nits wake-ups late by p50 %.1f us, p99 %.1f us, max %.1f us\n",
            floor.cpuPercent, floor.lateness.p50, floor.lateness.p99, floor.lateness.max);

        const Latencies ticks = measureTicks(host, std::max(10, samples * 5));
        std::printf("\nSequence timer, ticks due inside the pauses of a run at Edit7 = 2:\n");
        std::printf("%-34s %8s %10s %10s %10s\n", "", "samples", "p50 us", "p99 us", "max us");
        std::printf("%-34s %8zu %10.1f %10.1f %10.1f\n", "due -> tick handled", ticks.count,
                    ticks.p50, ticks.p99, ticks.max);
    }

    WindowCost without, with;
    const int rounds = 3;
    measureWindowCost(host, log, 4.0 * scale, rounds, without, with);
    std::printf("\nThe virtual motor window, runs at Edit7 = 2 (%d x %.0f s each, in turns):\n",
                rounds, 4.0 * scale);
    std::printf("%-16s %10s %8s %12s %10s %10s %10s\n", "", "CPU %", "periods", "mean err %",
                "p50 us", "p99 us", "max us");
    for (const auto &[name, cost] :
         {std::pair<const char *, const WindowCost &>{"without", without}, {"with window", with}})
        std::printf("%-16s %10.2f %8zu %12.4f %10.1f %10.1f %10.1f\n", name, cost.cpuPercent,
                    cost.periods.count, cost.periods.meanErrorPercent, cost.periods.p50,
                    cost.periods.p99, cost.periods.max);
    std::printf("CPU with / without: %.2fx (+%.2f points of one core)\n",
                with.cpuPercent / without.cpuPercent, with.cpuPercent - without.cpuPercent);

    tavrenio::finalization();
    return 0;
}
