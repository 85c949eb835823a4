// SPDX-License-Identifier: GPL-3.0-or-later
// The program that runs inside the emulated machine, as a child of its init: the real port
// access layer on the real Linux host, with a driver file it writes beside itself, against a
// real kernel's ppdev or port permissions. It reports on the console, one "@" line per fact;
// the host side compares.
//
//   moradel-guest ppdev    the ppdev run, then the port refused to a user and held by another
//   moradel-guest direct   the direct run with every capability given up after the start, then
//                          direct access without CAP_SYS_RAWIO
//   moradel-guest gpio     the run on a simulated GPIO chip, the lines refused to a user, held by
//                          another, out of range, a missing chip, the cost of a write beside
//                          ppdev's, and the chip unplugged during a run
//   moradel-guest ftdi     the adapter missing, the run on a model of an FT232R, the adapter
//                          refused to a user, the cost of a write beside ppdev's, and the adapter
//                          unplugged during a run
//   moradel-guest stepdir  STEP/DIR pulses on the simulated GPIO chip as the kernel's trace times
//                          them, to the nanosecond, for an A4988 and for the default times; the
//                          periods of paced runs in every mode there and on the parallel port
//   moradel-guest limit    STEP/DIR runs of the panel's step motion on the simulated chip, each
//                          ended by a forward limit switch on one of its lines that gpio-sim's
//                          pull trips; the steps, the rest and its latency as the kernel traced
//                          them

#include "bench/OutputTiming.h"
#include "motion/Inputs.h"
#include "motion/MotorPanel.h"
#include "motion/PhaseOutput.h"
#include "motion/TavrenioOutputPort.h"
#include "platform/InputConfig.h"
#include "platform/PauseGrid.h"
#include "platform/Text.h"
#include "platform/linux/LinuxHost.h"
#include "platform/linux/Privileges.h"
#include "port/ddkint.h"
#include "port/tavrenio.h"
#include "tests/qemu/GuestRuns.h"
#include "tests/sim/FakeControls.h"
#include "tests/sim/SimLoop.h"
#include "ui/PortInputLines.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <linux/capability.h>
#include <linux/gpio.h>
#include <linux/ppdev.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// A failure start that hangs is a finding too: it is reported, not waited for.
constexpr unsigned ScenarioSeconds = 10;

void say(const char *format, ...) __attribute__((format(printf, 1, 2)));

void say(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    std::fflush(stdout);
}

std::string programFolder()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    const std::string text(path, std::size_t(n));
    return text.substr(0, text.find_last_of('/'));
}

void writeDriverFile(const std::string &text)
{
    const std::string path = programFolder() + "/tavrenio.sys";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ::chmod(path.c_str(), 0644);
}

// Starts the port layer on a driver file that also traces, from a fresh trace; false (with the
// reason said) when the driver did not start.
bool startTracing(platform::LinuxHost &host, const std::string &driverFile)
{
    writeDriverFile(driverFile + "trace = trace.txt\n");
    ::unlink((programFolder() + "/trace.txt").c_str());
    tavrenio::initialization(host);
    if (!tavrenio::DriverOpened()) {
        say("@error %s", host.driverFailure().italian().c_str());
        return false;
    }
    say("@description %s", host.driverDescription().italian().c_str());
    return true;
}

void printDriverTrace()
{
    std::ifstream trace(programFolder() + "/trace.txt");
    for (std::string line; std::getline(trace, line);)
        say("@trace %s", line.c_str());
}

// The descriptor through which the running driver holds the port: the process's only one on
// that device.
int heldDescriptor(const char *device)
{
    DIR *fds = ::opendir("/proc/self/fd");
    if (!fds)
        return -1;
    int found = -1;
    while (const dirent *entry = ::readdir(fds)) {
        char target[256] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (::readlink(link.c_str(), target, sizeof target - 1) > 0 &&
            std::strcmp(target, device) == 0)
            found = std::atoi(entry->d_name);
    }
    ::closedir(fds);
    return found;
}

// Starts the driver as the program does at load, and reports whether it opened, the code that a
// start then gives and the tooltip's reason.
void reportStart(const char *scenario)
{
    platform::LinuxHost host;
    tavrenio::initialization(host);
    const bool opened = tavrenio::DriverOpened();
    const platform::DWORD code = opened ? 0 : ddkint::StartDriverService(host, "tavrenio");
    say("@failure %s opened %d code %u reason %s", scenario, opened ? 1 : 0, code,
        host.driverFailure().italian().c_str());
    tavrenio::finalization();
}

template<typename Body>
void inChild(const char *scenario, Body body)
{
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(ScenarioSeconds);
        body();
        std::fflush(stdout);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        say("@failure %s signal %d", scenario, WTERMSIG(status));
}

void ppdevRun()
{
    platform::LinuxHost host;
    if (!startTracing(host, "port = ppdev\n"))
        return;
    const int fd = heldDescriptor("/dev/parport0");
    for (const guest::PortWrite &write : guest::PpdevRun) {
        tavrenio::PortWriteX(write.port, write.width, std::int32_t(write.value));
        unsigned char data = 0;
        const int read = ::ioctl(fd, PPRDATA, &data);
        say("@write %X %d %08X data %02X", write.port, write.width, write.value,
            read == 0 ? data : 0x100u);
    }
    // The status register, through the read request and the kernel's PPRSTATUS.
    for (int i = 0; i < 3; ++i) {
        const tavrenio::PortReading status = tavrenio::PortReadX(0x379, 0);
        say("@status done %d value %02X inputs %02X", status.done ? 1 : 0, status.value,
            status.inputs);
    }
    tavrenio::finalization();
    printDriverTrace();
}

// Another program, started by `claim` and kept alive until the start has been reported, holds
// the device while the driver starts. `claim` runs in that program and says what it got.
template<typename Claim>
void busyWhileHeld(Claim claim)
{
    int ready[2];
    int hold[2];
    if (::pipe(ready) != 0 || ::pipe(hold) != 0)
        return;
    std::fflush(stdout);
    const pid_t claimant = ::fork();
    if (claimant == 0) {
        ::close(hold[1]);
        claim();
        char byte = 'x';
        if (::write(ready[1], &byte, 1) != 1 || ::read(hold[0], &byte, 1) < 0)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(hold[0]);
    char byte = 0;
    if (::read(ready[0], &byte, 1) == 1)
        inChild("busy", [] { reportStart("busy"); });
    ::close(hold[1]);
    ::waitpid(claimant, nullptr, 0);
}

void ppdevBusy()
{
    busyWhileHeld([] {
        const int fd = ::open("/dev/parport0", O_RDWR);
        say("@claimant %d", ::ioctl(fd, PPCLAIM));
    });
}

void ppdev()
{
    ppdevRun();
    writeDriverFile("port = ppdev\n");
    inChild("unprivileged", [] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(1000) != 0 || ::setuid(1000) != 0)
            return;
        reportStart("unprivileged");
    });
    ppdevBusy();
}

void directRun()
{
    platform::LinuxHost host;
    if (!startTracing(host, std::string("port = direct\nallow = ") + guest::DirectAllow + "\n"))
        return;
    // As the program does with raised privileges: every capability given up once the driver
    // holds its ports, which it keeps.
    const std::string failure = platform::DropPrivileges();
    const platform::Capabilities left = platform::ThreadCapabilities();
    say("@dropped %s %llx %llx", failure.empty() ? "0" : failure.c_str(),
        static_cast<unsigned long long>(left.effective),
        static_cast<unsigned long long>(left.permitted));
    // Once through driver requests, once with port instructions.
    for (const bool direct : {false, true}) {
        tavrenio::SetDirectIO(direct);
        for (const guest::PortWrite &write : guest::DirectRun) {
            tavrenio::PortWriteX(write.port, write.width, std::int32_t(write.value));
            say("@write %X %d %08X", write.port, write.width, write.value);
        }
    }
    tavrenio::SetDirectIO(false);
    tavrenio::finalization();
    printDriverTrace();
}

// Root without the capability that port permissions need.
bool dropRawIo()
{
    if (::prctl(PR_CAPBSET_DROP, CAP_SYS_RAWIO, 0, 0, 0) != 0)
        return false;
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const unsigned mask = 1u << CAP_SYS_RAWIO;
    for (auto &set : data) {
        set.effective &= ~mask;
        set.permitted &= ~mask;
        set.inheritable &= ~mask;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

void direct()
{
    inChild("direct", [] { directRun(); });
    writeDriverFile(std::string("port = direct\nallow = ") + guest::DirectAllow + "\n");
    inChild("no-rawio", [] {
        if (dropRawIo())
            reportStart("no-rawio");
    });
}

std::string readText(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool writeText(const std::string &path, const std::string &text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (fd >= 0)
        ::close(fd);
    return written;
}

double secondsNow()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The cost of one write to the data register, over many, on the back end that the driver file
// names; in a child, so that each back end starts afresh.
void reportCost(const char *name, const std::string &driverFile, unsigned count)
{
    inChild(name, [&] {
        writeDriverFile(driverFile);
        platform::LinuxHost host;
        tavrenio::initialization(host);
        if (!tavrenio::DriverOpened()) {
            say("@error cost %s: %s", name, host.driverFailure().italian().c_str());
            return;
        }
        constexpr std::int32_t Phases[] = {0x01, 0x02, 0x04, 0x08};
        const double started = secondsNow();
        for (unsigned i = 0; i < count; ++i)
            tavrenio::PortWriteX(0x378, 0, Phases[i % 4]);
        const double seconds = secondsNow() - started;
        say("@cost %s %u %.1f", name, count, seconds / count * 1e6);
        tavrenio::finalization();
    });
}

// The device goes away during a run (unplug runs as root): the writes after it must fail without
// ending the program, and the driver must say so.
//   "@unplugged before <reason> after <reason> writes <n>"
//   "@unplugged-read done <0|1> before <0|1>", when the driver file wires inputs
template<typename Unplug>
void reportUnplugged(const std::string &driverFile, Unplug unplug, bool read = false)
{
    inChild("unplugged", [&] {
        writeDriverFile(driverFile);
        platform::LinuxHost host;
        tavrenio::initialization(host);
        if (!tavrenio::DriverOpened()) {
            say("@error unplugged: %s", host.driverFailure().italian().c_str());
            return;
        }
        tavrenio::PortWriteX(0x378, 0, 0x01);
        const bool readBefore = !read || tavrenio::PortReadX(0x379, 0).done;
        const std::string before = host.driverFailure().italian();
        if (!unplug()) {
            say("@error unplug: %s", std::strerror(errno));
            return;
        }
        unsigned writes = 0;
        for (const std::int32_t value : {0x02, 0x04, 0x08}) {
            tavrenio::PortWriteX(0x378, 0, value);
            ++writes;
        }
        if (read)
            say("@unplugged-read done %d before %d", tavrenio::PortReadX(0x379, 0).done ? 1 : 0,
                readBefore ? 1 : 0);
        say("@unplugged before [%s] after [%s] writes %u", before.c_str(),
            host.driverFailure().italian().c_str(), writes);
        tavrenio::finalization();
    });
}

// gpio ----------------------------------------------------------------------------------------

const std::string Tracing = "/sys/kernel/tracing";
const std::string GpioSim = "/sys/devices/platform/gpio-sim.0";

std::string gpioDriverFile(const std::string &chip, const std::string &lines)
{
    return "port = gpio\nchip = " + chip + "\nlines = " + lines + "\n";
}

std::string gpioRunLines()
{
    std::ostringstream lines;
    for (const unsigned line : guest::GpioLines)
        lines << (&line == guest::GpioLines ? "" : " ") << line;
    return lines.str();
}

// The first entry of a sysfs folder whose name starts with prefix, or "".
std::string entryStartingWith(const std::string &folder, const char *prefix)
{
    std::string found;
    if (DIR *entries = ::opendir(folder.c_str())) {
        while (const dirent *entry = ::readdir(entries)) {
            if (std::strncmp(entry->d_name, prefix, std::strlen(prefix)) == 0)
                found = entry->d_name;
        }
        ::closedir(entries);
    }
    return found;
}

// What the simulated chip's lines carry, one bit each, as the chip itself says.
unsigned simulatedLines()
{
    const std::string chip = GpioSim + "/" + entryStartingWith(GpioSim, "gpiochip");
    unsigned lines = 0;
    for (unsigned line = 0; line < guest::GpioChipLines; ++line) {
        const std::string value = readText(chip + "/sim_gpio" + std::to_string(line) + "/value");
        if (value.empty())
            return 0x100;
        lines |= unsigned(value[0] == '1') << line;
    }
    return lines;
}

// The global number of the chip's line 0, which the trace events give.
int simulatedBase()
{
    const std::string chip = entryStartingWith(GpioSim + "/gpio", "gpiochip");
    return chip.empty() ? -1 : std::atoi(chip.c_str() + 8);
}

// The kernel's trace of the run: the run's markers and every line value set, with their times.
//   "@gpio-trace <seconds> mark <write>", "@gpio-trace <seconds> value <offset> <value>"
void printGpioTrace(int base)
{
    std::istringstream trace(readText(Tracing + "/trace"));
    for (std::string line; std::getline(trace, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto event = line.find(": ", line.find(']'));
        if (event == std::string::npos)
            continue;
        const std::size_t timeStart = line.find_last_of(' ', event) + 1;
        const std::string time = line.substr(timeStart, event - timeStart);
        unsigned mark = 0;
        int gpio = 0;
        int value = 0;
        if (std::sscanf(line.c_str() + event, ": tracing_mark_write: moradel write %u", &mark) == 1)
            say("@gpio-trace %s mark %u", time.c_str(), mark);
        else if (std::sscanf(line.c_str() + event, ": gpio_value: %d set %d", &gpio, &value) == 2)
            say("@gpio-trace %s value %d %d", time.c_str(), gpio - base, value);
        else
            say("@gpio-trace %s other %s", time.c_str(), line.c_str() + event + 2);
    }
}

void gpioRun()
{
    const int base = simulatedBase();
    if (!writeText(Tracing + "/events/gpio/gpio_value/enable", "1") ||
        !writeText(Tracing + "/trace", "")) {
        say("@error tracefs: %s", std::strerror(errno));
        return;
    }
    platform::LinuxHost host;
    if (!startTracing(host, gpioDriverFile(guest::GpioChipLabel, gpioRunLines())))
        return;
    const int marker = ::open((Tracing + "/trace_marker").c_str(), O_WRONLY);
    for (std::size_t i = 0; i < std::size(guest::LineRun); ++i) {
        const guest::PortWrite &write = guest::LineRun[i].write;
        ::dprintf(marker, "moradel write %zu\n", i);
        tavrenio::PortWriteX(write.port, write.width, std::int32_t(write.value));
        say("@write %X %d %08X lines %02X", write.port, write.width, write.value, simulatedLines());
    }
    ::dprintf(marker, "moradel write %zu\n", std::size(guest::LineRun));
    ::close(marker);
    writeText(Tracing + "/events/gpio/gpio_value/enable", "0");
    printGpioTrace(base);
    tavrenio::finalization();
    say("@released %02X", simulatedLines());
    printDriverTrace();
}

// The chip's free lines as the status lines: S3 1, S4 3, S6 4, S7 6 (S5 not wired).
const std::string GpioInputs = "ingressi = 1 3 - 4 6\n";
constexpr unsigned GpioInputLines[] = {1, 3, 4, 6};

bool pullLine(unsigned line, bool up)
{
    const std::string chip = GpioSim + "/" + entryStartingWith(GpioSim, "gpiochip");
    return writeText(chip + "/sim_gpio" + std::to_string(line) + "/pull",
                     up ? "pull-up" : "pull-down");
}

// The status lines read through the real kernel while gpio-sim's pulls set the inputs:
//   "@inputs <case> pulled <lines> done <0|1> value <image> inputs <mask>"
void gpioInputs(const char *name, const std::string &extra)
{
    platform::LinuxHost host;
    if (!startTracing(host,
                      gpioDriverFile(guest::GpioChipLabel, gpioRunLines()) + GpioInputs + extra))
        return;
    const auto read = [](const char *what, unsigned pulled) {
        // The kernel's debounce, when asked for, holds a change back for its period.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const tavrenio::PortReading status = tavrenio::PortReadX(0x379, 0);
        say("@inputs %s pulled %02X done %d value %02X inputs %02X", what, pulled,
            status.done ? 1 : 0, status.value, status.inputs);
    };
    for (const unsigned pulled : {0x00u, 0x02u, 0x08u, 0x10u, 0x40u, 0x5Au}) {
        for (const unsigned line : GpioInputLines)
            pullLine(line, (pulled >> line & 1) != 0);
        char what[32];
        std::snprintf(what, sizeof what, "%s-levels", name);
        read(what, pulled);
    }
    for (const unsigned line : GpioInputLines)
        pullLine(line, false);
    read((std::string(name) + "-low").c_str(), 0);
    // A trip shorter than a pause: up and down again before the read.
    pullLine(1, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pullLine(1, false);
    read((std::string(name) + "-pulse").c_str(), 0);
    read((std::string(name) + "-after").c_str(), 0);
    tavrenio::PortWriteX(0x378, 0, 0x0F); // the outputs still set as before
    say("@outputs %02X", simulatedLines() & 0xA5);
    tavrenio::finalization();
}

void gpioBusy()
{
    busyWhileHeld([] {
        const int chip = ::open("/dev/gpiochip0", O_RDWR);
        gpio_v2_line_request request = {};
        for (const unsigned line : guest::GpioLines)
            request.offsets[request.num_lines++] = line;
        std::strcpy(request.consumer, "holder");
        request.config.flags = GPIO_V2_LINE_FLAG_OUTPUT;
        say("@claimant %d", ::ioctl(chip, GPIO_V2_GET_LINE_IOCTL, &request));
    });
}

void gpio()
{
    gpioRun();
    gpioInputs("plain", "");
    gpioInputs("debounced", "antirimbalzo = 2\n");
    writeDriverFile(gpioDriverFile("/dev/gpiochip0", gpioRunLines()));
    inChild("unprivileged", [] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(1000) != 0 || ::setuid(1000) != 0)
            return;
        reportStart("unprivileged");
    });
    gpioBusy();
    writeDriverFile(gpioDriverFile("/dev/gpiochip0", "0 1 2 8"));
    inChild("beyond", [] { reportStart("beyond"); });
    writeDriverFile(gpioDriverFile("/dev/gpiochip7", gpioRunLines()));
    inChild("missing", [] { reportStart("missing"); });

    reportCost("ppdev", "port = ppdev\n", 2000);
    reportCost("gpio", gpioDriverFile(guest::GpioChipLabel, gpioRunLines()), 2000);
    reportCost("ppdev", "port = ppdev\n", 2000);

    // Last: the chip does not come back.
    reportUnplugged(
        gpioDriverFile(guest::GpioChipLabel, gpioRunLines()) + GpioInputs,
        [] { return writeText("/sys/kernel/config/gpio-sim/moradel/live", "0"); }, true);
}

// ftdi ----------------------------------------------------------------------------------------

const std::string ModelLog = "/tmp/ftdi-model.log";

std::string ftdiDriverFile()
{
    return std::string("port = ftdi\ndevice = ") + guest::FtdiDevice + "\n";
}

// Plugs the model of the adapter in and waits until the host has configured it; its process, or
// -1 when it did not come up.
pid_t startModel()
{
    std::fflush(stdout);
    const pid_t model = ::fork();
    if (model == 0) {
        const std::string program = programFolder() + "/moradel-ftdi-model";
        ::execl(program.c_str(), program.c_str(), ModelLog.c_str(), guest::FtdiInputsFile, nullptr);
        ::_exit(127);
    }
    for (int tries = 0; tries < 2000; ++tries) {
        const std::string log = readText(ModelLog);
        if (log.find("enable\n") != std::string::npos)
            return model;
        if (log.find("error") != std::string::npos || ::waitpid(model, nullptr, WNOHANG) != 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    say("@error the model did not come up: %s", readText(ModelLog).c_str());
    return -1;
}

// What the model recorded of the run: the last transfer may still be on its way to the file when
// the write that made it returns, so it waits for every byte of the run, then for anything more.
void printModelLog()
{
    const auto transfers = [](const std::string &log) {
        std::size_t count = 0;
        for (std::size_t at = log.find("\nbulk "); at != std::string::npos;
             at = log.find("\nbulk ", at + 1))
            ++count;
        return count;
    };
    std::size_t expected = 0;
    for (const guest::LineWrite &write : guest::LineRun)
        expected += write.data >= 0 ? 1 : 0;
    for (int tries = 0; tries < 500 && transfers(readText(ModelLog)) < expected; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::istringstream lines(readText(ModelLog));
    for (std::string line; std::getline(lines, line);)
        say("@model %s", line.c_str());
}

void ftdiRun()
{
    platform::LinuxHost host;
    if (!startTracing(host, ftdiDriverFile()))
        return;
    for (const guest::LineWrite &run : guest::LineRun) {
        const guest::PortWrite &write = run.write;
        tavrenio::PortWriteX(write.port, write.width, std::int32_t(write.value));
        say("@write %X %d %08X", write.port, write.width, write.value);
    }
    tavrenio::finalization();
    printDriverTrace();
}

// The adapter's pins 1, 3 and 6 as S3, S4 and S7; the model gives them the levels of the file
// the guest writes.
//   "@ftdi-inputs levels <pins> done <0|1> value <image> inputs <mask>"
void ftdiInputs()
{
    inChild("inputs", [] {
        platform::LinuxHost host;
        if (!startTracing(host, ftdiDriverFile() + "ingressi = 1 3 - - 6\n"))
            return;
        tavrenio::PortWriteX(0x378, 0, 0xFF); // the outputs high: they must not read as inputs
        for (const unsigned levels : {0x00u, 0x02u, 0x08u, 0x40u, 0x4Au, 0xB5u}) {
            char text[8];
            std::snprintf(text, sizeof text, "%02X", levels);
            std::ofstream(guest::FtdiInputsFile, std::ios::trunc) << text;
            const tavrenio::PortReading status = tavrenio::PortReadX(0x379, 0);
            say("@ftdi-inputs levels %02X done %d value %02X inputs %02X", levels,
                status.done ? 1 : 0, status.value, status.inputs);
        }
        tavrenio::finalization();
    });
    // What the model saw of it: the mode and the reads of the pins.
    std::istringstream lines(readText(ModelLog));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("bitmode", 0) == 0 || line.rfind("pins", 0) == 0)
            say("@model-late %s", line.c_str());
    }
}

void ftdi()
{
    writeDriverFile(ftdiDriverFile());
    inChild("absent", [] { reportStart("absent"); });
    const pid_t model = startModel();
    if (model < 0)
        return;
    ftdiRun();
    printModelLog();
    writeDriverFile(ftdiDriverFile());
    inChild("unprivileged", [] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(1000) != 0 || ::setuid(1000) != 0)
            return;
        reportStart("unprivileged");
    });

    reportCost("ppdev", "port = ppdev\n", 2000);
    reportCost("ftdi", ftdiDriverFile(), 200);
    reportCost("ppdev", "port = ppdev\n", 2000);
    ftdiInputs();
    reportUnplugged(
        ftdiDriverFile() + "ingressi = 1 3 - - 6\n",
        [] { return writeText("/sys/kernel/config/usb_gadget/ftdi/UDC", "\n"); }, true);
    ::kill(model, SIGKILL);
    ::waitpid(model, nullptr, 0);
}

// stepdir ------------------------------------------------------------------------------------

// The program's output port, each write recorded with the times it was called and returned.
class RecordingPort final : public motion::OutputPort
{
public:
    struct Write
    {
        std::int64_t called;
        std::int64_t returned;
        std::uint8_t data;
    };
    RecordingPort() { m_writes.reserve(1 << 16); }

    void write(std::int32_t port, std::int32_t width, std::int32_t value) override
    {
        const std::int64_t called = m_port.now();
        m_port.write(port, width, value);
        m_writes.push_back({called, m_port.now(), std::uint8_t(value)});
    }
    std::int64_t now() override { return m_port.now(); }
    void waitUntil(std::int64_t deadline) override { m_port.waitUntil(deadline); }

    const std::vector<Write> &writes() const { return m_writes; }
    void clear() { m_writes.clear(); }
    // The writes as the port received them, at the moment each was called.
    std::vector<outputtiming::LineWrite> called() const
    {
        std::vector<outputtiming::LineWrite> out;
        for (const Write &write : m_writes)
            out.push_back({write.called, write.data});
        return out;
    }

private:
    motion::TavrenioOutputPort m_port;
    std::vector<Write> m_writes;
};

// Where a field lies in a tracefs format file's records.
struct Field
{
    std::size_t offset = 0;
    std::size_t size = 0;
};

// "\tfield:unsigned gpio;\toffset:8;\tsize:4;\tsigned:0;": the field named `name`, or nothing.
std::optional<Field> fieldOf(const std::string &format, const std::string &name)
{
    std::istringstream lines(format);
    for (std::string line; std::getline(lines, line);) {
        const auto field = line.find("field:");
        const auto end = line.find(';', field);
        if (field == std::string::npos || end == std::string::npos)
            continue;
        std::string declaration = line.substr(field + 6, end - field - 6);
        declaration = declaration.substr(0, declaration.find('['));
        const auto last = declaration.find_last_of(" \t*");
        if (declaration.substr(last == std::string::npos ? 0 : last + 1) != name)
            continue;
        Field out;
        if (std::sscanf(line.c_str() + end, "; offset:%zu; size:%zu;", &out.offset, &out.size) == 2)
            return out;
    }
    return std::nullopt;
}

// One line set, as the kernel's gpio_value event records it.
struct LineSet
{
    std::int64_t ns; // the trace clock "mono": the monotonic clock
    unsigned gpio;
    int value;
    bool get; // a read of the line
};

std::uint64_t readUnsigned(const unsigned char *at, std::size_t size)
{
    std::uint64_t value = 0;
    std::memcpy(&value, at, std::min<std::size_t>(size, sizeof value)); // little-endian
    return value;
}

// The kernel's ring buffer of processor 0, read as its pages (trace_pipe_raw), and the
// gpio_value events in it with their times to the nanosecond: the text trace rounds them to
// microseconds. The page and event layouts are the ones that tracefs's header_page,
// header_event and the event's format file describe. False when a page says events were lost.
bool readLineSets(std::vector<LineSet> &sets)
{
    const std::string page = readText(Tracing + "/events/header_page");
    const std::string format = readText(Tracing + "/events/gpio/gpio_value/format");
    const auto stamp = fieldOf(page, "timestamp");
    const auto commit = fieldOf(page, "commit");
    const auto data = fieldOf(page, "data");
    const auto type = fieldOf(format, "common_type");
    const auto gpio = fieldOf(format, "gpio");
    const auto get = fieldOf(format, "get");
    const auto value = fieldOf(format, "value");
    const int id = std::atoi(readText(Tracing + "/events/gpio/gpio_value/id").c_str());
    if (!stamp || !commit || !data || !type || !gpio || !get || !value || id <= 0) {
        say("@error the trace's formats: %s %s", page.c_str(), format.c_str());
        return false;
    }
    const std::size_t pageSize = data->offset + data->size;
    const int fd =
        ::open((Tracing + "/per_cpu/cpu0/trace_pipe_raw").c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        say("@error trace_pipe_raw: %s", std::strerror(errno));
        return false;
    }
    constexpr std::uint64_t MissedEvents = 1u << 31;
    constexpr std::uint64_t MissedFlags = MissedEvents | 1u << 30;
    constexpr unsigned Padding = 29, TimeExtend = 30, TimeStamp = 31;
    bool complete = true;
    std::vector<unsigned char> buffer(pageSize);
    for (ssize_t got; (got = ::read(fd, buffer.data(), pageSize)) > 0;) {
        const unsigned char *bytes = buffer.data();
        std::uint64_t time = readUnsigned(bytes + stamp->offset, stamp->size);
        const std::uint64_t committed = readUnsigned(bytes + commit->offset, commit->size);
        if (committed & MissedEvents)
            complete = false;
        const std::size_t end =
            std::min(data->offset + std::size_t(committed & ~MissedFlags), std::size_t(got));
        for (std::size_t at = data->offset; at + 4 <= end;) {
            const auto header = std::uint32_t(readUnsigned(bytes + at, 4));
            const unsigned typeLength = header & 0x1F;
            const std::uint64_t delta = header >> 5;
            const auto word = [&](std::size_t index) {
                return at + 4 + 4 * index + 4 <= end ? readUnsigned(bytes + at + 4 + 4 * index, 4)
                                                     : 0;
            };
            if (typeLength == Padding) {
                if (delta == 0)
                    break; // the rest of the page is empty
                at += 4 + std::size_t(word(0));
                continue;
            }
            if (typeLength == TimeExtend || typeLength == TimeStamp) {
                const std::uint64_t extended = (word(0) << 27) | delta;
                time = typeLength == TimeExtend ? time + extended : extended;
                at += 8;
                continue;
            }
            time += delta;
            const std::size_t length = typeLength == 0 ? std::size_t(word(0)) - 4 : 4 * typeLength;
            const std::size_t record = at + (typeLength == 0 ? 8 : 4);
            at = record + length;
            if (at > end || readUnsigned(bytes + record + type->offset, type->size) != unsigned(id))
                continue;
            sets.push_back({std::int64_t(time),
                            unsigned(readUnsigned(bytes + record + gpio->offset, gpio->size)),
                            int(readUnsigned(bytes + record + value->offset, value->size)),
                            readUnsigned(bytes + record + get->offset, get->size) != 0});
        }
    }
    ::close(fd);
    return complete;
}

// The writes that `run` makes, as the kernel's trace of the chip's lines shows them: each write
// sets every requested line once, the data lines D0, D1, ... in the order of GpioLines; its time
// is that of its last line set, the nearest to the moment the chip takes them. Written over, in
// `writes`; false (with the reason said) when the trace does not read as that. Reads of the lines
// (the inputs') are left out.
bool tracedWrites(const std::function<void()> &run, std::vector<outputtiming::LineWrite> &writes)
{
    if (!writeText(Tracing + "/trace", "") || !writeText(Tracing + "/tracing_on", "1")) {
        say("@error tracefs: %s", std::strerror(errno));
        return false;
    }
    run();
    writeText(Tracing + "/tracing_on", "0");
    std::vector<LineSet> sets;
    sets.reserve(1 << 18);
    if (!readLineSets(sets)) {
        say("@error the trace lost events");
        return false;
    }
    std::erase_if(sets, [](const LineSet &set) { return set.get; });
    const int base = simulatedBase();
    constexpr std::size_t Lines = std::size(guest::GpioLines);
    writes.clear();
    for (std::size_t first = 0; first + Lines <= sets.size(); first += Lines) {
        std::uint8_t data = 0;
        for (std::size_t bit = 0; bit < Lines; ++bit) {
            const LineSet &set = sets[first + bit];
            if (int(set.gpio) - base != int(guest::GpioLines[bit]) ||
                (bit > 0 && set.ns < sets[first + bit - 1].ns)) {
                say("@error trace event %zu: line %d, not %u", first + bit, int(set.gpio) - base,
                    guest::GpioLines[bit]);
                return false;
            }
            data = std::uint8_t(data | (set.value != 0 ? 1u << bit : 0u));
        }
        writes.push_back({sets[first + Lines - 1].ns, data});
    }
    if (sets.size() % Lines != 0) {
        say("@error %zu trace events, not whole writes of %zu lines", sets.size(), Lines);
        return false;
    }
    return true;
}

// What the trace shows against what the port layer was asked to write: the same values in the
// same order, and each within its call.
//   "@traced <run> writes <n> traced <n> same <0|1> outside <n>"
void compareWithTrace(const char *run, const RecordingPort &port,
                      const std::vector<outputtiming::LineWrite> &traced)
{
    const std::vector<RecordingPort::Write> &made = port.writes();
    bool same = made.size() == traced.size();
    std::size_t outside = 0;
    for (std::size_t i = 0; same && i < made.size(); ++i) {
        same = made[i].data == traced[i].data;
        outside += traced[i].ns < made[i].called || traced[i].ns > made[i].returned ? 1 : 0;
    }
    say("@traced %s writes %zu traced %zu same %d outside %zu", run, made.size(), traced.size(),
        same ? 1 : 0, outside);
}

void sayInterval(const char *run, const char *name, const outputtiming::Spread &spread,
                 std::int64_t setting)
{
    say("@interval %s %s min %lld p50 %lld p99 %lld max %lld count %zu setting %lld", run, name,
        static_cast<long long>(spread.min), static_cast<long long>(spread.p50),
        static_cast<long long>(spread.p99), static_cast<long long>(spread.max), spread.count,
        static_cast<long long>(setting));
}

// A few thousand steps back to back, direction changes among them, a rest and its wake-up, for
// the driver's preset times and for the default ones, as the kernel traced the chip's lines.
//   "@steps <driver> taken <n> planned <n> position <n> rogue <n> faults <n>"
//   "@interval <driver> <high|low|setup|hold|wake|period> min ... setting <ns>"
void stepDirOnGpio(RecordingPort &port)
{
    for (const char *driver : {"a4988", "default"}) {
        const platform::OutputConfig config = outputtiming::stepDirRig(driver);
        const std::vector<int> planned = outputtiming::plannedDirections(2700);
        motion::PhaseOutput output(config, port);
        port.clear();
        std::vector<outputtiming::LineWrite> writes;
        if (!tracedWrites(
                [&] { outputtiming::stepBackToBack(output, 0x378, planned, planned.size() / 2); },
                writes))
            return;
        compareWithTrace(driver, port, writes);
        const outputtiming::StepDirFigures figures =
            outputtiming::checkStepDir(config, writes, planned);
        long long position = 0;
        for (const int direction : planned)
            position += direction;
        say("@steps %s taken %llu planned %zu position %lld of %lld rogue %llu faults %llu", driver,
            static_cast<unsigned long long>(figures.steps), planned.size(),
            static_cast<long long>(figures.position), position,
            static_cast<unsigned long long>(figures.rogue),
            static_cast<unsigned long long>(figures.faults.total()));
        const platform::StepDirTiming &t = config.timing;
        sayInterval(driver, "high", figures.high, t.stepHighNs);
        sayInterval(driver, "low", figures.low, t.stepLowNs);
        sayInterval(driver, "setup", figures.setup, t.dirSetupNs);
        sayInterval(driver, "hold", figures.hold, t.dirHoldNs);
        sayInterval(driver, "wake", figures.wake, t.wakeNs);
        sayInterval(driver, "period", figures.period, t.stepHighNs + t.stepLowNs);
    }
}

// Paced runs at 1 kHz, a unit of 1 ms and of 200 µs, in every mode: the periods as `record`
// gives the writes.
//   "@period <back end> <mode> <unit µs> mean <%> p50 <ns> p99 <ns> max <ns> shortest <ns>
//    count <n>"
void pacedRuns(const char *backend, RecordingPort &port,
               const std::function<bool(const std::function<void()> &,
                                        std::vector<outputtiming::LineWrite> &)> &record)
{
    constexpr std::size_t Phases = 250;
    constexpr std::int64_t PeriodNs = 1'000'000;
    for (const platform::OutputMode mode :
         {platform::OutputMode::Phases, platform::OutputMode::HalfSteps,
          platform::OutputMode::StepDir}) {
        const platform::OutputConfig config = mode == platform::OutputMode::StepDir
                                                  ? outputtiming::stepDirRig("a4988")
                                                  : outputtiming::phaseRig(mode);
        for (const std::int64_t unitUs : {1000, 200}) {
            motion::PhaseOutput output(config, port);
            platform::UnitPauseGrid grid(unitUs * 1000);
            port.clear();
            std::vector<outputtiming::LineWrite> writes;
            if (!record(
                    [&] {
                        outputtiming::runPaced(output, grid, 0x378, PeriodNs / (unitUs * 1000),
                                               Phases);
                    },
                    writes))
                return;
            const outputtiming::PeriodFigures p = outputtiming::periods(config, writes, PeriodNs);
            say("@period %s %s %lld mean %.4f p50 %lld p99 %lld max %lld shortest %lld count %zu",
                backend, outputtiming::modeName(mode), static_cast<long long>(unitUs),
                p.meanErrorPercent, static_cast<long long>(p.deviation.p50),
                static_cast<long long>(p.deviation.p99), static_cast<long long>(p.deviation.max),
                static_cast<long long>(p.shortest), p.count);
        }
    }
}

// The kernel's trace of the chip's lines, on the monotonic clock, ready and off.
bool traceLineValues()
{
    const bool traced = writeText(Tracing + "/buffer_size_kb", "8192") &&
                        writeText(Tracing + "/trace_clock", "mono") &&
                        writeText(Tracing + "/tracing_on", "0") &&
                        writeText(Tracing + "/events/gpio/gpio_value/enable", "1");
    if (!traced)
        say("@error tracefs: %s", std::strerror(errno));
    return traced;
}

void stepdir()
{
    if (!traceLineValues())
        return;
    inChild("stepdir-gpio", [] {
        writeDriverFile(gpioDriverFile(guest::GpioChipLabel, gpioRunLines()));
        platform::LinuxHost host;
        tavrenio::initialization(host);
        if (!tavrenio::DriverOpened()) {
            say("@error gpio: %s", host.driverFailure().italian().c_str());
            return;
        }
        RecordingPort port;
        stepDirOnGpio(port);
        pacedRuns("gpio", port, tracedWrites);
        tavrenio::finalization();
    });
    // No trace of the parallel port's register: the times at which the writes were called.
    inChild("stepdir-ppdev", [] {
        writeDriverFile("port = ppdev\n");
        platform::LinuxHost host;
        tavrenio::initialization(host);
        if (!tavrenio::DriverOpened()) {
            say("@error ppdev: %s", host.driverFailure().italian().c_str());
            return;
        }
        RecordingPort port;
        for (const char *driver : {"a4988", "default"}) {
            const platform::OutputConfig config = outputtiming::stepDirRig(driver);
            const std::vector<int> planned = outputtiming::plannedDirections(2700);
            motion::PhaseOutput output(config, port);
            port.clear();
            outputtiming::stepBackToBack(output, 0x378, planned, planned.size() / 2);
            const outputtiming::StepDirFigures figures =
                outputtiming::checkStepDir(config, port.called(), planned);
            say("@ppdev-steps %s taken %llu rogue %llu faults %llu", driver,
                static_cast<unsigned long long>(figures.steps),
                static_cast<unsigned long long>(figures.rogue),
                static_cast<unsigned long long>(figures.faults.total()));
            sayInterval((std::string("ppdev-") + driver).c_str(), "period", figures.period,
                        config.timing.stepHighNs + config.timing.stepLowNs);
        }
        pacedRuns("ppdev", port,
                  [&port](const std::function<void()> &run,
                          std::vector<outputtiming::LineWrite> &writes) {
                      run();
                      writes = port.called();
                      return true;
                  });
        tavrenio::finalization();
    });
}

// limit ---------------------------------------------------------------------------------------

// The pauses of the panel's routines on the guest's clock, with no window to deliver to: each
// unit sleeps to the next millisecond of a grid, a wake-up late by less than a unit made up by
// the next, a longer gap (between runs) starting the grid afresh.
class GridPump final : public motion::MessagePump
{
public:
    void sleepUnit() override
    {
        const std::int64_t now = platform::monotonicNs();
        if (now - m_grid > platform::PauseGrid::UnitNs)
            m_grid = now;
        m_grid += platform::PauseGrid::UnitNs;
        platform::sleepUntilNs(m_grid);
    }
    void deliverPending() override {}
    void keepResponsive() override {}

private:
    std::int64_t m_grid = 0;
};

// The motor panel's own handlers on the real port layer: the controls as the window's design
// starts them (the simulated loop only owns the timers, which nothing starts), the guest's clock
// and the port's writes recorded.
struct GuestPanel
{
    GuestPanel(platform::WinApi &host, RecordingPort &port)
        : panel{.ePort = ePort,
                .Edit1 = Edit1,
                .Edit2 = Edit2,
                .Edit3 = Edit3,
                .Edit4 = Edit4,
                .Edit5 = Edit5,
                .Edit6 = Edit6,
                .Edit7 = Edit7,
                .Edit8 = Edit8,
                .Edit9 = Edit9,
                .coDataType = coDataType,
                .cbDirect = cbDirect,
                .CheckBox1 = CheckBox1,
                .CheckBox2 = CheckBox2,
                .CheckBox3 = CheckBox3,
                .CheckBox4 = CheckBox4,
                .abil = abil,
                .TrackBar1 = TrackBar1,
                .BitBtn1 = BitBtn1,
                .BitBtn3 = BitBtn3,
                .BitBtn4 = BitBtn4,
                .BitBtn5 = BitBtn5,
                .BitBtn7 = BitBtn7,
                .BitBtn8 = BitBtn8,
                .BitBtn9 = BitBtn9,
                .Button2 = Button2,
                .Button3 = Button3,
                .Button4 = Button4,
                .Memo1 = Memo1,
                .Timer1 = Timer1,
                .Timer2 = Timer2,
                .Shape1 = Shape1,
                .OpenDialog1 = OpenDialog1,
                .SaveDialog1 = SaveDialog1,
                .pump = pump,
                .output = port}
        , motor(panel, host)
    {}

    sim::SimLoop loop;
    GridPump pump;
    sim::FakeTextField ePort{"378", 4};
    sim::FakeTextField Edit1{"00"};
    sim::FakeTextField Edit2{"00"};
    sim::FakeTextField Edit3{"00"};
    sim::FakeTextField Edit4{"00"};
    sim::FakeTextField Edit5{"1"};
    sim::FakeTextField Edit6{"2"};
    sim::FakeTextField Edit7{"100"};
    sim::FakeTextField Edit8{"1"};
    sim::FakeTextField Edit9{"0", 0, false};
    sim::FakeWidthSelector coDataType;
    sim::FakeCheckBox cbDirect;
    sim::FakeCheckBox CheckBox1;
    sim::FakeCheckBox CheckBox2;
    sim::FakeCheckBox CheckBox3;
    sim::FakeCheckBox CheckBox4;
    sim::FakeCheckBox abil;
    sim::FakeSlider TrackBar1{50, 0};
    sim::FakeButton BitBtn1{false};
    sim::FakeButton BitBtn3;
    sim::FakeButton BitBtn4{false};
    sim::FakeButton BitBtn5;
    sim::FakeButton BitBtn7{false};
    sim::FakeButton BitBtn8{false};
    sim::FakeButton BitBtn9;
    sim::FakeButton Button2;
    sim::FakeButton Button3;
    sim::FakeButton Button4;
    sim::FakeMemo Memo1{"\r\n"};
    sim::FakeTimer Timer1{loop, 1000};
    sim::FakeTimer Timer2{loop, 500};
    sim::FakeIndicator Shape1;
    sim::FakeFileDialog OpenDialog1;
    sim::FakeFileDialog SaveDialog1;

    motion::Panel panel;
    motion::MotorPanel motor;
};

// The last value written, for the rest that the output stage writes.
class LastWritePort final : public motion::OutputPort
{
public:
    void write(std::int32_t, std::int32_t, std::int32_t value) override { last = value; }
    std::int64_t now() override { return platform::monotonicNs(); }
    void waitUntil(std::int64_t) override {}
    std::int32_t last = -1;
};

// The chip's lines as the rig's: STEP/DIR/EN on D0-D2 as the stepdir run has them, a forward
// limit switch on S5, wired to line 4 beside the other free lines.
const std::string LimitInputs = "ingressi = 1 3 4 - 6\n";
constexpr unsigned LimitLine = 4;
constexpr int LimitTrips = 30;
constexpr int LimitStepUnits = 2; // Edit5: a step every 2 ms
constexpr int LimitSteps = 200;   // Edit8: far more than a run takes before its trip

struct Trip
{
    std::int64_t before = 0, after = 0; // the write to the line's pull, on the monotonic clock
    std::size_t first = 0, end = 0;     // the run's writes
    bool halted = false;
    std::string reason;
};

// "+" of LimitSteps through the panel's step motion, the switch tripped by gpio-sim's pull from
// another thread at a known moment of the run, LimitTrips times, each at a different point of a
// unit; the chip's lines traced by the kernel. Per trip, from the trace: the steps taken, the
// STEP pulses begun after the pull changed, whether the run's last write is the rest, and the
// time from the pull's change to the rest; then the spread of those times and the step periods
// before the trips, against their nominal.
//   "@trip <i> steps <n> after <n> rest <0|1> last <data> halted <0|1> latency <ns> pull <ns>
//    reason [<text>]"
//   "@limit-latency min <ns> p50 <ns> p99 <ns> max <ns> count <n> unit <ns>"
//   "@limit-period mean <%> min <ns> p50 <ns> p99 <ns> max <ns> count <n> nominal <ns>"
void limitTrips()
{
    const std::string pull = GpioSim + "/" + entryStartingWith(GpioSim, "gpiochip") + "/sim_gpio" +
                             std::to_string(LimitLine) + "/pull";
    pullLine(LimitLine, false);
    writeDriverFile(gpioDriverFile(guest::GpioChipLabel, gpioRunLines()) + LimitInputs);
    platform::LinuxHost host;
    tavrenio::initialization(host);
    if (!tavrenio::DriverOpened()) {
        say("@error limit: %s", host.driverFailure().italian().c_str());
        return;
    }
    RecordingPort port;
    GuestPanel p(host, port);
    const platform::OutputConfig config = outputtiming::stepDirRig("a4988");
    p.motor.setOutputConfig(config);
    platform::InputConfig inputs;
    inputs.forwardLimit.bit = 5;
    p.motor.setInputConfig(inputs);
    PortInputLines lines([&p] { return p.ePort.text(); }, inputs);
    p.motor.setInputLines(&lines);
    p.Edit5.setText(std::to_string(LimitStepUnits));
    p.Edit8.setText(std::to_string(LimitSteps));
    LastWritePort restPort;
    motion::PhaseOutput(config, restPort).writeRest(0x378, 0);
    const auto rest = std::uint8_t(restPort.last);
    p.motor.writeRestAtStart();
    port.clear(); // before the trace

    std::vector<Trip> trips(LimitTrips);
    std::vector<outputtiming::LineWrite> traced;
    const bool recorded = tracedWrites(
        [&] {
            for (int i = 0; i < LimitTrips; ++i) {
                Trip &trip = trips[std::size_t(i)];
                trip.first = port.writes().size();
                // 20 ms into the run, and each trip 0.37 ms further into a unit than the last.
                const std::int64_t at =
                    platform::monotonicNs() + 20'000'000 + (i * 370'000) % 1'000'000;
                std::thread puller([&trip, &pull, at] {
                    platform::sleepUntilNs(at);
                    const int fd = ::open(pull.c_str(), O_WRONLY);
                    trip.before = platform::monotonicNs();
                    const bool pulled = ::write(fd, "pull-up", 7) == 7;
                    trip.after = platform::monotonicNs();
                    ::close(fd);
                    if (!pulled)
                        say("@error pull-up: %s", std::strerror(errno));
                });
                const std::uint64_t halts = p.motor.halts();
                try {
                    p.motor.steps().btnnextClick();
                } catch (const platform::TextError &error) {
                    trip.reason = error.text().italian();
                } catch (const std::exception &error) {
                    trip.reason = error.what();
                }
                puller.join();
                trip.end = port.writes().size();
                trip.halted = p.motor.halts() > halts;
                // Released, and read inactive for longer than the debounce, as between motions.
                pullLine(LimitLine, false);
                p.motor.pollInputs();
                std::this_thread::sleep_for(std::chrono::milliseconds(3 * inputs.debounceMs));
                p.motor.pollInputs();
                if (p.motor.inputs().active(motion::InputSwitch::ForwardLimit))
                    say("@error the limit switch stays active after trip %d", i);
            }
        },
        traced);
    tavrenio::finalization();
    if (!recorded)
        return;
    const std::vector<RecordingPort::Write> &made = port.writes();
    bool same = made.size() == traced.size();
    for (std::size_t i = 0; same && i < made.size(); ++i)
        same = made[i].data == traced[i].data;
    if (!same) {
        say("@error the trace is not the run's: %zu writes, %zu traced", made.size(),
            traced.size());
        return;
    }
    const auto rising = [&config, &traced](std::size_t i, std::size_t first) {
        const bool before = i > first && (traced[i - 1].data >> config.lines.step & 1) != 0;
        return !before && (traced[i].data >> config.lines.step & 1) != 0;
    };
    const std::int64_t nominal = LimitStepUnits * platform::PauseGrid::UnitNs;
    std::vector<std::int64_t> latencies, deviations;
    std::int64_t periodSum = 0;
    for (int n = 0; n < LimitTrips; ++n) {
        const Trip &trip = trips[std::size_t(n)];
        unsigned steps = 0, after = 0;
        std::int64_t lastRise = -1;
        for (std::size_t i = trip.first; i < trip.end; ++i) {
            if (!rising(i, trip.first))
                continue;
            ++steps;
            if (traced[i].ns > trip.before) {
                ++after;
            } else {
                // The first period ends the driver's wake-up: left out.
                if (lastRise >= 0 && steps > 2) {
                    const std::int64_t period = traced[i].ns - lastRise;
                    periodSum += period;
                    deviations.push_back(std::abs(period - nominal));
                }
                lastRise = traced[i].ns;
            }
        }
        // The rest keeps DIR as it was.
        const auto restLike = [&config, rest](std::uint8_t data) {
            const unsigned dir = config.lines.dir >= 0 ? 1u << config.lines.dir : 0u;
            return ((data ^ rest) & ~dir) == 0;
        };
        const bool restLast = trip.end > trip.first && restLike(traced[trip.end - 1].data) &&
                              traced[trip.end - 1].ns > trip.before;
        const std::int64_t latency =
            trip.end > trip.first ? traced[trip.end - 1].ns - trip.before : -1;
        if (restLast)
            latencies.push_back(latency);
        say("@trip %d steps %u after %u rest %d last %02X halted %d latency %lld pull %lld "
            "reason [%s]",
            n, steps, after, restLast ? 1 : 0,
            trip.end > trip.first ? traced[trip.end - 1].data : 0, trip.halted ? 1 : 0,
            static_cast<long long>(latency), static_cast<long long>(trip.after - trip.before),
            trip.reason.c_str());
    }
    const outputtiming::Spread latency = outputtiming::spread(latencies);
    say("@limit-latency min %lld p50 %lld p99 %lld max %lld count %zu unit %lld",
        static_cast<long long>(latency.min), static_cast<long long>(latency.p50),
        static_cast<long long>(latency.p99), static_cast<long long>(latency.max), latency.count,
        static_cast<long long>(platform::PauseGrid::UnitNs));
    const outputtiming::Spread deviation = outputtiming::spread(deviations);
    const double mean = deviations.empty()
                            ? 0
                            : (double(periodSum) / double(deviations.size()) - double(nominal)) /
                                  double(nominal) * 100.0;
    say("@limit-period mean %.4f min %lld p50 %lld p99 %lld max %lld count %zu nominal %lld", mean,
        static_cast<long long>(deviation.min), static_cast<long long>(deviation.p50),
        static_cast<long long>(deviation.p99), static_cast<long long>(deviation.max),
        deviation.count, static_cast<long long>(nominal));
}

void limit()
{
    if (traceLineValues())
        inChild("limit", [] { limitTrips(); });
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "ppdev")
        ppdev();
    else if (mode == "direct")
        direct();
    else if (mode == "gpio")
        gpio();
    else if (mode == "ftdi")
        ftdi();
    else if (mode == "stepdir")
        stepdir();
    else if (mode == "limit")
        limit();
    else
        say("@error unknown mode '%s'", mode.c_str());
    say("@done");
    return 0;
}
