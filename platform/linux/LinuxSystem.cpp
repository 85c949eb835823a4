#include "platform/linux/LinuxSystem.h"

#include "platform/FileIO.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define MORADEL_HAVE_PORT_IO 1
#endif

namespace platform {

namespace {

int lastErrno()
{
    return errno != 0 ? errno : EIO;
}

class RealLinuxSystem final : public LinuxSystem
{
public:
    int readFile(const std::string &path, std::size_t maxBytes, std::string &contents) override
    {
        contents.clear();
        const int error = ReadWholeFile(path, maxBytes, contents);
        return error == ErrorNotRegularFile ? EINVAL : error;
    }

    bool isDirectory(const std::string &path) override
    {
        struct stat info = {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    bool sameFile(const std::string &a, const std::string &b) override
    {
        struct stat first = {};
        struct stat second = {};
        if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0)
            return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
        std::error_code error;
        const auto resolvedA =
            std::filesystem::weakly_canonical(std::filesystem::absolute(a), error);
        if (error)
            return false;
        const auto resolvedB =
            std::filesystem::weakly_canonical(std::filesystem::absolute(b), error);
        return !error && resolvedA == resolvedB;
    }

    int openAppend(const std::string &path, int &fd) override
    {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
        return fd < 0 ? lastErrno() : 0;
    }

    int openTruncate(const std::string &path, int &fd) override
    {
        fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
        return fd < 0 ? lastErrno() : 0;
    }

    int writeAll(int fd, const char *data, std::size_t size) noexcept override
    {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n < 0 ? lastErrno() : EIO;
            data += n;
            size -= std::size_t(n);
        }
        return 0;
    }

    void closeFile(int fd) noexcept override { ::close(fd); }

    int executablePath(std::string &path) override
    {
        char buffer[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
        if (n < 0)
            return lastErrno();
        if (std::size_t(n) >= sizeof buffer)
            return ENAMETOOLONG;
        path.assign(buffer, std::size_t(n));
        return 0;
    }

    bool executableRemoved() override
    {
        // The link leads to the running file even once it has no name left.
        struct stat info = {};
        return ::stat("/proc/self/exe", &info) == 0 && info.st_nlink == 0;
    }

    std::uint64_t monotonicMicroseconds() noexcept override
    {
        timespec now = {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return std::uint64_t(now.tv_sec) * 1000000u + std::uint64_t(now.tv_nsec) / 1000u;
    }

    int parportOpen(const std::string &device, int &fd) override
    {
        fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
        return fd < 0 ? lastErrno() : 0;
    }

    int parportClaim(int fd) override { return ioctlResult(::ioctl(fd, PPCLAIM)); }

    int parportForward(int fd) override
    {
        int reverse = 0;
        return ioctlResult(::ioctl(fd, PPDATADIR, &reverse));
    }

    int parportWriteData(int fd, BYTE value) noexcept override
    {
        unsigned char byte = value;
        return ioctlResult(::ioctl(fd, PPWDATA, &byte));
    }

    int parportWriteControl(int fd, BYTE value) noexcept override
    {
        unsigned char byte = value;
        return ioctlResult(::ioctl(fd, PPWCONTROL, &byte));
    }

    void parportRelease(int fd) noexcept override { ::ioctl(fd, PPRELEASE); }

#ifdef MORADEL_HAVE_PORT_IO
    int ioperm(WORD from, DWORD count, bool on) override
    {
        return ::ioperm(from, count, on ? 1 : 0) == 0 ? 0 : lastErrno();
    }
    void outByte(WORD port, BYTE value) noexcept override
    {
        ::outb(value, port);
    }
    void outWord(WORD port, WORD value) noexcept override
    {
        ::outw(value, port);
    }
    void outDword(WORD port, DWORD value) noexcept override
    {
        ::outl(value, port);
    }
#else
    int ioperm(WORD, DWORD, bool) override
    {
        return EOPNOTSUPP; // no port instructions on this processor
    }
    void outByte(WORD, BYTE) noexcept override {}
    void outWord(WORD, WORD) noexcept override {}
    void outDword(WORD, DWORD) noexcept override {}
#endif

    int setFifoPriority(int priority) override
    {
        sched_param param = {};
        param.sched_priority = priority;
        // Thread 0 is the calling one. Threads it starts later, such as Qt's helpers, must not
        // share its real-time priority: equal real-time threads do not share a core.
        return ::sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0 ? 0
                                                                                      : lastErrno();
    }

    int setNormalScheduling() override
    {
        sched_param param = {};
        // The flag also gives threads started later a nice value of 0 when this one's is lower.
        return ::sched_setscheduler(0, SCHED_OTHER | SCHED_RESET_ON_FORK, &param) == 0
                   ? 0
                   : lastErrno();
    }

    int niceValue() override
    {
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
        return errno == 0 ? nice : 0;
    }

    int setNiceValue(int nice) override
    {
        return ::setpriority(PRIO_PROCESS, id_t(::gettid()), nice) == 0 ? 0 : lastErrno();
    }

    int lowestNiceAllowed() override
    {
        rlimit limit = {};
        if (::getrlimit(RLIMIT_NICE, &limit) != 0)
            return 19;
        if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 40)
            return -20;
        const int lowest = 20 - int(limit.rlim_cur);
        return lowest > 19 ? 19 : lowest;
    }

    int setTimerSlack(unsigned long nanoseconds) override
    {
        return ::prctl(PR_SET_TIMERSLACK, nanoseconds, 0UL, 0UL, 0UL) == 0 ? 0 : lastErrno();
    }

private:
    static int ioctlResult(int result)
    {
        return result < 0 ? lastErrno() : 0;
    }
};

} // namespace

LinuxSystem &realLinuxSystem()
{
    static RealLinuxSystem system;
    return system;
}

} // namespace platform
