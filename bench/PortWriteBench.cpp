// SPDX-License-Identifier: GPL-3.0-or-later
// PortWriteX through the port access layer, the Linux host and the virtual port: time per write
// and heap allocations per write, with the trace off and on, with the virtual port keeping its
// recent writes for the virtual motor window, and with that window open and polling (offscreen):
// every 256 writes the window's frames that came due are delivered, outside the timing. And the
// same through a ppdev back end on a stand-in for its device, whose calls cost nothing: the
// driver's own share of a real rig's write, with the window never opened and keeping its writes.
#include "platform/linux/LinuxHost.h"
#include "port/ddkint.h"
#include "port/tavrenio.h"
// GCC 12 at -O3 sees an overlap in the stand-in's string building that cannot happen.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#include "tests/support/FakeLinuxSystem.h"
#pragma GCC diagnostic pop

#include <benchmark/benchmark.h>

#ifdef MORADEL_BENCH_WINDOW
#include "ui/motorview/VirtualMotorWindow.h"

#include <QApplication>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

namespace {

// Constant-initialised, so allocations made by other static initialisers before main are counted
// too. Relaxed order is enough for a plain tally, since no other data is published through it.
std::atomic<std::uint64_t> allocations{0};

void *allocate(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken here for a failure, while operator new must
    // give a non-null pointer even for size 0. One byte is asked for instead.
    if (void *p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void *allocateAligned(std::size_t size, std::align_val_t alignment)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc traditionally
    // requires: 20 bytes at alignment 16 become (20 + 15) / 16 * 16 = 32.
    if (void *p = std::aligned_alloc(align, (size + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}

enum class Mode {
    DriverRequest,
    DriverRequestTraced,
    PortInstruction,
    HistoryKept,
    WindowPolling,
    DriverRequestVcd,
    PpdevHistoryOff,
    PpdevHistoryKept
};

bool ppdev(Mode mode)
{
    return mode == Mode::PpdevHistoryOff || mode == Mode::PpdevHistoryKept;
}

// A parallel port whose writes go nowhere, and record nothing, on the real clock.
class QuietPpdev : public support::FakeLinuxSystem
{
public:
    QuietPpdev() { files["/opt/moradel/tavrenio.sys"] = "port = ppdev\nbase = 378\n"; }
    std::uint64_t monotonicMicroseconds() noexcept override
    {
        return platform::realLinuxSystem().monotonicMicroseconds();
    }
    int parportWriteData(int, platform::BYTE) noexcept override { return 0; }
    int parportWriteControl(int, platform::BYTE) noexcept override { return 0; }
};

// A driver already running on a fresh host, started from a driver file of its own; the layer
// then opens its device at load, as the program does when the driver runs.
class Setup
{
public:
    explicit Setup(Mode mode)
        : m_folder(std::filesystem::temp_directory_path() /
                   ("moradel-bench-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_folder);
        std::string driverFile = (m_folder / "tavrenio.sys").string();
        if (ppdev(mode)) {
            driverFile = "/opt/moradel/tavrenio.sys";
            m_host = std::make_unique<platform::LinuxHost>(m_quiet);
        } else {
            m_host = std::make_unique<platform::LinuxHost>();
            std::ofstream(driverFile)
                << "port = virtual\nbase = 378\n"
                << (mode == Mode::DriverRequestTraced ? "trace = trace.txt\n" : "")
                << (mode == Mode::DriverRequestVcd ? "vcd = dump.vcd\n" : "");
        }
        ddkint::InstallDriverService(*m_host, driverFile.c_str(), tavrenio::ServiceName);
        m_started = ddkint::StartDriverService(*m_host, tavrenio::ServiceName) == 0;
        tavrenio::initialization(*m_host);
    }
    ~Setup()
    {
        tavrenio::finalization();
        std::filesystem::remove_all(m_folder);
    }
    bool ready() const { return m_started && tavrenio::DriverOpened(); }
    platform::LinuxHost &host() { return *m_host; }
    std::string failure() const { return m_host->driverFailure().italian(); }

private:
    std::filesystem::path m_folder;
    QuietPpdev m_quiet;
    std::unique_ptr<platform::LinuxHost> m_host;
    bool m_started = false;
};

void portWriteX(benchmark::State &state, Mode mode)
{
    Setup setup(mode);
    if (!setup.ready()) {
        state.SkipWithError(setup.failure().c_str());
        return;
    }
    if (mode == Mode::PortInstruction)
        tavrenio::SetDirectIO(true);
    if (mode == Mode::HistoryKept || mode == Mode::PpdevHistoryKept)
        setup.host().keepWriteHistory(true);
#ifdef MORADEL_BENCH_WINDOW
    std::unique_ptr<VirtualMotorWindow> window;
    if (mode == Mode::WindowPolling) {
        setup.host().keepWriteHistory(true);
        window = std::make_unique<VirtualMotorWindow>(setup.host());
        window->show();
        QCoreApplication::processEvents();
    }
#endif

    std::int32_t phase = 0;
    std::uint64_t polled = 0; // allocations of the window's frames, outside the writes
    const std::uint64_t before = allocations.load();
    for (auto _ : state) {
        tavrenio::PortWriteX(0x378, 0, 1 << (phase & 3));
        ++phase;
#ifdef MORADEL_BENCH_WINDOW
        if (window && (phase & 255) == 0) {
            state.PauseTiming();
            const std::uint64_t frameStart = allocations.load();
            QCoreApplication::processEvents();
            polled += allocations.load() - frameStart;
            state.ResumeTiming();
        }
#endif
    }
    const std::uint64_t after = allocations.load() - polled;
    state.counters["allocs/write"] =
        benchmark::Counter(double(after - before) / double(state.iterations()));
}

BENCHMARK_CAPTURE(portWriteX, virtual_trace_off, Mode::DriverRequest);
BENCHMARK_CAPTURE(portWriteX, virtual_trace_on, Mode::DriverRequestTraced);
BENCHMARK_CAPTURE(portWriteX, virtual_direct_io, Mode::PortInstruction);
BENCHMARK_CAPTURE(portWriteX, virtual_history_kept, Mode::HistoryKept);
#ifdef MORADEL_BENCH_WINDOW
BENCHMARK_CAPTURE(portWriteX, virtual_window_polling, Mode::WindowPolling);
#endif
BENCHMARK_CAPTURE(portWriteX, virtual_vcd_on, Mode::DriverRequestVcd);
BENCHMARK_CAPTURE(portWriteX, ppdev_history_off, Mode::PpdevHistoryOff);
BENCHMARK_CAPTURE(portWriteX, ppdev_history_kept, Mode::PpdevHistoryKept);

} // namespace

// Every heap allocation of the process is counted.
void *operator new(std::size_t size)
{
    return allocate(size);
}
void *operator new[](std::size_t size)
{
    return allocate(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    // This form reports failure by returning null, so it cannot go through allocate, which throws.
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void *operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
void *operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
void operator delete(void *p) noexcept
{
    // free accepts blocks from malloc and from aligned_alloc alike, so the plain, sized and
    // aligned forms below can all have the same body.
    std::free(p);
}
void operator delete[](void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

int main(int argc, char **argv)
{
#ifdef MORADEL_BENCH_WINDOW
    // Must come before QApplication is constructed, since that is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    // Initialize takes the flags it knows out of argv, so anything left over is a mistyped or
    // foreign argument and ends the program with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
