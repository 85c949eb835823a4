// The program that runs inside the emulated machine, as a child of its init: the real port
// access layer on the real Linux host, with a driver file it writes beside itself, against a
// real kernel's ppdev or port permissions. It reports on the console, one "@" line per fact;
// the host side compares.
//
//   moradel-guest ppdev    the ppdev run, then the port refused to a user and held by another
//   moradel-guest direct   the direct run, then direct access without CAP_SYS_RAWIO

#include "platform/linux/LinuxHost.h"
#include "port/ddkint.h"
#include "port/tavrenio.h"
#include "tests/qemu/GuestRuns.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <linux/capability.h>
#include <linux/ppdev.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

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
        say("@error %s", host.driverFailure().c_str());
        return false;
    }
    say("@description %s", host.driverDescription().c_str());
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
        host.driverFailure().c_str());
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
    tavrenio::finalization();
    printDriverTrace();
}

// Another program holds the port while the driver starts.
void ppdevBusy()
{
    int ready[2];
    int hold[2];
    if (::pipe(ready) != 0 || ::pipe(hold) != 0)
        return;
    std::fflush(stdout);
    const pid_t claimant = ::fork();
    if (claimant == 0) {
        ::close(hold[1]);
        const int fd = ::open("/dev/parport0", O_RDWR);
        const int claimed = ::ioctl(fd, PPCLAIM);
        say("@claimant %d", claimed);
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
    directRun();
    writeDriverFile(std::string("port = direct\nallow = ") + guest::DirectAllow + "\n");
    inChild("no-rawio", [] {
        if (dropRawIo())
            reportStart("no-rawio");
    });
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "ppdev")
        ppdev();
    else if (mode == "direct")
        direct();
    else
        say("@error unknown mode '%s'", mode.c_str());
    say("@done");
    return 0;
}
