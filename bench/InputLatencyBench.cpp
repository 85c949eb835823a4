// SPDX-License-Identifier: GPL-3.0-or-later
// From a limit switch's change to the rest written, p50 and p99, beside the same runs' phase
// period error: on the simulated loop, and on the real loop (the main window on the virtual
// port) with a line that changes at a chosen moment of the clock, beside "&STOP" pressed by a
// timer at the same moments. A continuous run at Edit7 = 10,
// the switch in its way tripping at a random moment 20 to 150 ms into it.
//   build/bin/bench_inputs [samples]
#include "motion/InputLines.h"
#include "motion/MotorPanel.h"
#include "platform/PauseGrid.h"
#include "platform/linux/LinuxHost.h"
#include "port/tavrenio.h"
#include "tests/sim/SimPanel.h"
#include "ui/mainform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Delay = 10;
constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::max();

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

// The forward limit on S5, tripping at `flipNs` on `clock`.
struct Switch final : motion::InputLines
{
    std::int64_t (*clock)(void *) = nullptr;
    void *context = nullptr;
    std::int64_t flipNs = Never;
    std::optional<std::uint8_t> read() override
    {
        return clock(context) >= flipNs ? std::uint8_t(1u << 5) : std::uint8_t(0);
    }
};

platform::InputConfig forwardLimit()
{
    platform::InputConfig config;
    config.forwardLimit.bit = 5;
    config.debounceMs = 0;
    return config;
}

struct Figures
{
    std::vector<double> latencyUs;
    std::vector<double> periodErrorUs;
};

// Adds the periods between the phase writes before the rest, against Delay units of `unitNs`.
void addPeriods(Figures &figures, const std::vector<std::int64_t> &times, double unitNs)
{
    for (std::size_t i = 2; i < times.size(); ++i)
        figures.periodErrorUs.push_back(std::abs(double(times[i] - times[i - 1]) - Delay * unitNs) /
                                        1000.0);
}

Figures simulated(int samples, std::mt19937 &random)
{
    Figures figures;
    std::uniform_int_distribution<std::int64_t> at(20'000'000, 150'000'000);
    for (int i = 0; i < samples; ++i) {
        sim::SimPanel p;
        p.Edit1.setText("01");
        p.Edit2.setText("02");
        p.Edit3.setText("04");
        p.Edit4.setText("08");
        p.Edit7.setText(std::to_string(Delay));
        Switch line;
        line.clock = [](void *loop) {
            return std::int64_t(static_cast<sim::SimLoop *>(loop)->nowNs());
        };
        line.context = &p.loop;
        line.flipNs = at(random);
        p.motor.setInputConfig(forwardLimit());
        p.motor.setInputLines(&line);
        p.loop.at(0, [&p] {
            p.loop.tick(p.CheckBox1);
            p.loop.click(p.BitBtn1);
        });
        p.loop.runUntil(1000);
        std::vector<std::int64_t> times;
        for (const auto &[ns, value] : p.writesNs()) {
            if (value == 0) {
                figures.latencyUs.push_back(double(std::int64_t(ns) - line.flipNs) / 1000.0);
                break;
            }
            times.push_back(std::int64_t(ns));
        }
        addPeriods(figures, times, 1e6);
    }
    return figures;
}

struct PortLog
{
    std::vector<std::pair<std::int64_t, platform::DWORD>> writes;
    static void written(void *context, platform::WORD, platform::DWORD, platform::DWORD value)
    {
        auto *log = static_cast<PortLog *>(context);
        if (log->writes.size() < log->writes.capacity())
            log->writes.emplace_back(platform::monotonicNs(), value);
    }
};

// With `withSwitch`, the switch ends each run; without, "&STOP" from a precise timer at the same
// moments, the reference the switch is measured beside (no switch read).
Figures real(platform::LinuxHost &host, PortLog &log, int samples, std::mt19937 &random,
             bool withSwitch)
{
    Figures figures;
    std::uniform_int_distribution<std::int64_t> at(20'000'000, 150'000'000);
    TMain window(host, TMain::DriverNotes{}, nullptr, nullptr);
    window.Edit1.setText("01");
    window.Edit2.setText("02");
    window.Edit3.setText("04");
    window.Edit4.setText("08");
    window.Edit7.setText(std::to_string(Delay));
    window.show();
    for (int i = 0; i < 100; ++i) {
        platform::sleepUntilNs(platform::monotonicNs() + platform::PauseGrid::UnitNs);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    Switch line;
    line.clock = [](void *) { return platform::monotonicNs(); };
    window.motorPanel().setInputConfig(forwardLimit());
    if (withSwitch)
        window.motorPanel().setInputLines(&line);
    for (int i = 0; i < samples; ++i) {
        line.flipNs = Never;
        window.motorPanel().btnAzzeraClick();
        log.writes.clear();
        window.CheckBox1.setChecked(true);
        // The switch at any moment; the reference's timer in whole milliseconds, as it takes them.
        const std::int64_t after = withSwitch ? at(random) : at(random) / 1'000'000 * 1'000'000;
        line.flipNs = platform::monotonicNs() + after;
        if (!withSwitch)
            QTimer::singleShot(int(after / 1'000'000), Qt::PreciseTimer, &window,
                               [&window] { window.motorPanel().continuous().BitBtn3Click(); });
        try {
            window.motorPanel().continuous().btnAvviaClick();
        } catch (const platform::TextError &) {
            // The switch's box: what the run ends with.
        }
        std::vector<std::int64_t> times;
        for (const auto &[ns, value] : log.writes) {
            if (value == 0) {
                figures.latencyUs.push_back(double(ns - line.flipNs) / 1000.0);
                break;
            }
            times.push_back(ns);
        }
        addPeriods(figures, times, double(platform::PauseGrid::UnitNs));
    }
    window.motorPanel().setInputLines(nullptr);
    return figures;
}

void print(const char *name, const Figures &f)
{
    std::printf("%-10s %8zu %12.1f %12.1f %12.1f %14.1f %14.1f\n", name, f.latencyUs.size(),
                percentile(f.latencyUs, 0.5), percentile(f.latencyUs, 0.99),
                percentile(f.latencyUs, 1.0), percentile(f.periodErrorUs, 0.5),
                percentile(f.periodErrorUs, 0.99));
}

} // namespace

int main(int argc, char **argv)
{
    const int samples = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    std::mt19937 random(20270104);
    // The simulated loop first: it opens the port layer on a test host of its own.
    const Figures sim = simulated(samples, random);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::LinuxHost host;
    tavrenio::initialization(host);
    if (!tavrenio::DriverOpened()) {
        std::fprintf(stderr, "driver not started: %s\n", host.driverFailure().italian().c_str());
        return 1;
    }
    PortLog log;
    log.writes.reserve(1'000'000);
    host.setPortObserver({&PortLog::written, &log});
    QApplication application(argc, argv);
    host.SetThreadPriority(host.GetCurrentThread(), platform::THREAD_PRIORITY_TIME_CRITICAL);
    const Figures loop = real(host, log, samples, random, true);
    const Figures reference = real(host, log, samples, random, false);
    tavrenio::finalization();

    std::printf("limit switch to rest, us (unit 1000 us); phase period |error|, us (Edit7 = %d)\n",
                Delay);
    std::printf("%-10s %8s %12s %12s %12s %14s %14s\n", "loop", "samples", "p50", "p99", "max",
                "period p50", "period p99");
    print("simulated", sim);
    print("real", loop);
    print("real STOP", reference);
    std::printf("real p50 / reference p50: %.2f; p99: %.2f\n",
                percentile(loop.latencyUs, 0.5) / percentile(reference.latencyUs, 0.5),
                percentile(loop.latencyUs, 0.99) / percentile(reference.latencyUs, 0.99));
    return 0;
}
