#pragma once

#include "platform/WinApi.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The Linux calls that the host and its port driver make, behind one seam so that tests can
// stand in for the ones that reach hardware or the scheduler: port devices, port permissions,
// port instructions, thread priority. Results are 0 or an errno value unless said otherwise.
class LinuxSystem
{
public:
    virtual ~LinuxSystem() = default;

    // --- files ---
    // A regular file of at most maxBytes, whole (EFBIG when larger, EISDIR for a folder, EINVAL
    // for anything else; never waits for a FIFO).
    virtual int readFile(const std::string &path, std::size_t maxBytes, std::string &contents) = 0;
    virtual bool isDirectory(const std::string &path) = 0;
    // Whether two paths name one file: the same device and inode where both exist, the same path
    // with links resolved otherwise.
    virtual bool sameFile(const std::string &a, const std::string &b) = 0;
    // Opens for appending, creating the file when missing.
    virtual int openAppend(const std::string &path, int &fd) = 0;
    // Opens for writing from the start, creating the file when missing and emptying it otherwise.
    virtual int openTruncate(const std::string &path, int &fd) = 0;
    // All size bytes or an error.
    virtual int writeAll(int fd, const char *data, std::size_t size) noexcept = 0;
    virtual void closeFile(int fd) noexcept = 0;
    // The full path of the running executable, as the kernel gives it: " (deleted)" appended once
    // the file has been removed or replaced on disk.
    virtual int executablePath(std::string &path) = 0;
    // Whether the running executable's file has been removed or replaced on disk.
    virtual bool executableRemoved() = 0;
    virtual std::uint64_t monotonicMicroseconds() noexcept = 0;

    // --- ppdev (/dev/parportN) ---
    virtual int parportOpen(const std::string &device, int &fd) = 0;
    virtual int parportClaim(int fd) = 0;
    virtual int parportForward(int fd) = 0;
    virtual int parportWriteData(int fd, BYTE value) noexcept = 0;
    virtual int parportWriteControl(int fd, BYTE value) noexcept = 0;
    virtual void parportRelease(int fd) noexcept = 0;

    // --- port permission and port instructions of the calling thread ---
    virtual int ioperm(WORD from, DWORD count, bool on) = 0;
    virtual void outByte(WORD port, BYTE value) noexcept = 0;
    virtual void outWord(WORD port, WORD value) noexcept = 0;
    virtual void outDword(WORD port, DWORD value) noexcept = 0;

    // --- scheduling of the calling thread ---
    // Both leave threads created later with ordinary scheduling and a nice value of at least 0
    // (SCHED_RESET_ON_FORK).
    virtual int setFifoPriority(int priority) = 0;
    virtual int setNormalScheduling() = 0;
    virtual int niceValue() = 0;
    virtual int setNiceValue(int nice) = 0;
    // The lowest nice value this thread may take without privileges (RLIMIT_NICE).
    virtual int lowestNiceAllowed() = 0;
    // How late the kernel may end this thread's sleeps (PR_SET_TIMERSLACK); 1 is the least.
    virtual int setTimerSlack(unsigned long nanoseconds) = 0;
};

// The system itself.
LinuxSystem &realLinuxSystem();

} // namespace platform
