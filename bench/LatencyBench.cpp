// SPDX-License-Identifier: GPL-3.0-or-later
// The rig window's latency test beside cyclictest (Debian's rt-tests), at the same period and
// real-time priority, in rounds that alternate the two so that both see the same load. Reports;
// never fails.
//
//   build/bin/bench_latency [seconds a round] [rounds] [period µs] [priority]
//
// Defaults: 2 s, 10 rounds, 1000 µs (the rig's unit by default), SCHED_FIFO priority 1 (what the
// motion loops raise the main thread to; 0 for normal scheduling, as a user without the right
// gets). Three figures a round:
// - the latency test as the window runs it: the panel's pause of one unit through the program's
//   message pump (Qt's event loop waiting on a timerfd), drawing what the tests page draws (its
//   figures, progress and histogram, every 100 ms);
// - the same test on the pauses' grid alone, without Qt (clock_nanosleep to each deadline);
// - cyclictest -t1 -i <period> -p <priority>, its histogram read for the p99.
// cyclictest holds /dev/cpu_dma_latency at 0 while it runs, which keeps the processors out of
// their deeper idle states (in a virtual machine, out of the host's halt); so that both run alike,
// the latency test holds it too (root only: otherwise said, and the figures differ by that).
// Needs cyclictest on the PATH (apt-get install rt-tests); without it only the first two run.
// Without a display the window draws offscreen.
#include "motion/LatencyTest.h"
#include "platform/PauseGrid.h"
#include "platform/UnitPauseGrid.h"
#include "ui/QtMessagePump.h"

#include "ui/rig/RigTestsPage.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// What the tests page draws while its latency test runs: the figures, the progress and the
// histogram, anew every 100 ms.
class Drawing : public QWidget
{
public:
    Drawing()
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(&m_figures);
        layout->addWidget(&m_progress);
        layout->addWidget(&m_histogram);
        m_progress.setRange(0, 1000);
        resize(480, 240);
    }
    void draw(const motion::LatencyStats &stats, double done)
    {
        ++m_frames;
        m_figures.setText(QStringLiteral("p50 %1 µs, p99 %2 µs, max %3 µs")
                              .arg(double(stats.percentileNs(50)) / 1000)
                              .arg(double(stats.percentileNs(99)) / 1000)
                              .arg(double(stats.maxNs()) / 1000));
        m_progress.setValue(int(done * 1000));
        const std::int64_t bin = std::max<std::int64_t>(1000, stats.percentileNs(99) / 20);
        m_histogram.setCounts(stats.histogram(40, bin), bin);
    }
    int frames() const { return m_frames; }

private:
    QLabel m_figures;
    QProgressBar m_progress;
    LatencyHistogram m_histogram;
    int m_frames = 0;
};

// cyclictest's histogram: one count per microsecond, and those beyond it.
struct Histogram
{
    std::vector<std::uint64_t> counts;
    std::uint64_t overflows = 0;
    std::uint64_t max = 0;

    void add(const Histogram &other)
    {
        counts.resize(std::max(counts.size(), other.counts.size()), 0);
        for (std::size_t i = 0; i < other.counts.size(); ++i)
            counts[i] += other.counts[i];
        overflows += other.overflows;
        max = std::max(max, other.max);
    }
    std::uint64_t total() const
    {
        std::uint64_t sum = overflows;
        for (const std::uint64_t c : counts)
            sum += c;
        return sum;
    }
    // In µs, nearest rank; a rank among the overflows is the largest latency seen.
    double percentile(double percent) const
    {
        const std::uint64_t n = total();
        if (n == 0)
            return 0;
        const std::uint64_t rank =
            std::max<std::uint64_t>(1, std::uint64_t(double(n) * percent / 100.0 + 0.999999));
        std::uint64_t seen = 0;
        for (std::size_t us = 0; us < counts.size(); ++us) {
            seen += counts[us];
            if (seen >= rank)
                return double(us);
        }
        return double(max);
    }
};

std::optional<Histogram> cyclictest(int periodUs, std::int64_t loops, int priority)
{
    const std::string command = "cyclictest -t1 -q -i " + std::to_string(periodUs) + " -l " +
                                std::to_string(loops) + " -p " + std::to_string(priority) +
                                " -h 20000 2>/dev/null";
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    Histogram h;
    char line[256];
    bool any = false;
    while (std::fgets(line, sizeof line, pipe)) {
        unsigned long long us = 0, count = 0;
        if (line[0] != '#' && std::sscanf(line, "%llu %llu", &us, &count) == 2) {
            if (h.counts.size() <= us)
                h.counts.resize(us + 1, 0);
            h.counts[us] = count;
            any = true;
        } else if (std::sscanf(line, "# Histogram Overflows: %llu", &count) == 1) {
            h.overflows = count;
        } else if (std::sscanf(line, "# Max Latencies: %llu", &count) == 1) {
            h.max = count;
        }
    }
    if (::pclose(pipe) != 0 || !any)
        return std::nullopt;
    return h;
}

// Asks the processors for wake-ups within 0 µs while it lives, as cyclictest does.
class NoDeepIdle
{
public:
    NoDeepIdle()
        : m_fd(::open("/dev/cpu_dma_latency", O_WRONLY | O_CLOEXEC))
    {
        const std::int32_t zero = 0;
        if (m_fd >= 0 && ::write(m_fd, &zero, sizeof zero) != sizeof zero) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~NoDeepIdle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    NoDeepIdle(const NoDeepIdle &) = delete;
    NoDeepIdle &operator=(const NoDeepIdle &) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

bool setPriority(int priority)
{
    sched_param param = {};
    param.sched_priority = priority;
    const int policy = priority > 0 ? SCHED_FIFO : SCHED_OTHER;
    return ::sched_setscheduler(0, policy | SCHED_RESET_ON_FORK, &param) == 0;
}

void print(const char *what, const motion::LatencyStats &s)
{
    std::printf("  %-36s p50 %8.1f  p99 %8.1f  max %9.1f µs  (%zu wake-ups)\n", what,
                double(s.percentileNs(50)) / 1000, double(s.percentileNs(99)) / 1000,
                double(s.maxNs()) / 1000, s.count());
}

void print(const char *what, const Histogram &h)
{
    std::printf("  %-36s p50 %8.1f  p99 %8.1f  max %9.1f µs  (%llu wake-ups)\n", what,
                h.percentile(50), h.percentile(99), double(h.max),
                static_cast<unsigned long long>(h.total()));
}

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
    const int periodUs = argc > 3 ? std::atoi(argv[3]) : 1000;
    const int priority = argc > 4 ? std::atoi(argv[4]) : 1;
    if (seconds <= 0 || rounds <= 0 || periodUs < 100 || periodUs > 1000 || priority < 0) {
        std::fprintf(stderr,
                     "usage: %s [seconds a round] [rounds] [period 100-1000 µs] "
                     "[priority, 0 for normal]\n",
                     argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    Drawing window;
    window.show();

    const bool raised = setPriority(priority);
    const std::string scheduling =
        priority == 0 ? std::string("normal scheduling")
        : raised      ? "SCHED_FIFO priority " + std::to_string(priority) + " for both"
                      : std::string("SCHED_FIFO refused: normal scheduling for both");
    std::printf("Latency test beside cyclictest: period %d µs, %s, %g s a round, %d rounds\n",
                periodUs, scheduling.c_str(), seconds, rounds);

    const std::int64_t unitNs = std::int64_t(periodUs) * 1000;
    const auto durationNs = std::int64_t(seconds * 1e9);
    QtMessagePump pump;
    pump.setUnitNs(unitNs);
    platform::UnitPauseGrid grid(unitNs);
    motion::LatencyStats allOurs, allBare;
    Histogram allCyclic;
    bool haveCyclic = true;
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d\n", round);
        // Released before cyclictest runs, which takes it itself.
        std::optional<NoDeepIdle> noDeepIdle;
        noDeepIdle.emplace();
        if (round == 1)
            std::printf("  /dev/cpu_dma_latency held at 0 for the latency test as for "
                        "cyclictest: %s\n",
                        noDeepIdle->held() ? "yes" : "no (not root)");
        const int framesBefore = window.frames();
        motion::LatencyTest ours(unitNs, platform::monotonicNs,
                                 [&pump] { pump.pause(1, [] { return false; }); });
        ours.run(durationNs, [&window, &ours, durationNs](std::int64_t elapsed) {
            window.draw(ours.stats(), double(elapsed) / double(durationNs));
        });
        print("latency test (message pump, window)", ours.stats());
        std::printf("  %-36s %d updates drawn meanwhile\n", "", window.frames() - framesBefore);
        motion::LatencyTest bare(unitNs, platform::monotonicNs, [&grid] {
            grid.pauseBegins();
            grid.sleepUnit();
            grid.pauseEnds();
        });
        bare.run(durationNs);
        print("latency test (grid alone, no Qt)", bare.stats());
        noDeepIdle.reset();
        for (const std::int64_t s : ours.stats().samples())
            allOurs.add(s);
        for (const std::int64_t s : bare.stats().samples())
            allBare.add(s);
        if (haveCyclic) {
            const std::optional<Histogram> h =
                cyclictest(periodUs, durationNs / unitNs, raised ? priority : 0);
            if (h) {
                print("cyclictest", *h);
                allCyclic.add(*h);
            } else {
                haveCyclic = false;
                std::printf("  cyclictest did not run (apt-get install rt-tests)\n");
            }
        }
    }
    std::printf("all rounds\n");
    print("latency test (message pump, window)", allOurs);
    print("latency test (grid alone, no Qt)", allBare);
    if (haveCyclic && allCyclic.total() > 0) {
        print("cyclictest", allCyclic);
        const double reference = std::max(1.0, allCyclic.percentile(99));
        std::printf("p99 ratio to cyclictest: message pump %.2f, grid alone %.2f "
                    "(target: at most 1.25)\n",
                    double(allOurs.percentileNs(99)) / 1000 / reference,
                    double(allBare.percentileNs(99)) / 1000 / reference);
    }
    return 0;
}
