// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WinApi.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct gpio_v2_line_request;

namespace platform {

class FtdiLibrary;

// The Linux calls that the host and its port driver make, behind one seam so that tests can
// stand in for the ones that reach hardware or the scheduler: port devices, GPIO chips, FTDI
// adapters, port permissions, port instructions, thread priority. Results are 0 or an errno
// value unless said otherwise.
class LinuxSystem
{
public:
    virtual ~LinuxSystem() = default;

    // --- files ---
    // A regular file of at most maxBytes, whole (EFBIG when larger, EISDIR for a folder, EINVAL
    // for anything else; never waits for a FIFO).
    virtual int readFile(const std::string &path, std::size_t maxBytes, std::string &contents) = 0;
    virtual bool isDirectory(const std::string &path) = 0;
    // Whether two paths name one file: the same device and inode where both exist, otherwise the
    // same path once every link is followed to its end (a dangling one to the file it names).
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
    // The status register (PPRSTATUS) as the port's hardware gives it: S7 (BUSY) inverted.
    virtual int parportReadStatus(int fd, BYTE &value) noexcept = 0;

    // The names in a folder, "." and ".." left out, in no particular order.
    virtual int listFolder(const std::string &path, std::vector<std::string> &names) = 0;

    // --- GPIO chips (/dev/gpiochipN, the kernel's character device, uAPI v2) ---
    struct GpioChipInfo
    {
        std::string name;  // the kernel's, "gpiochip0"
        std::string label; // the driver's, "pinctrl-bcm2711"; may be empty
        std::uint32_t lines = 0;
    };
    virtual int gpioOpen(const std::string &chip, int &fd) = 0;
    virtual int gpioChipInfo(int fd, GpioChipInfo &info) = 0;
    // Whether a line is taken (by the kernel or a program), and the name its user gave.
    virtual int gpioLineUser(int fd, std::uint32_t offset, bool &used, std::string &consumer) = 0;
    // Requests the lines as outputs, all in one request that linesFd then stands for.
    virtual int gpioRequestOutputs(int fd, const std::vector<std::uint32_t> &offsets,
                                   const std::string &consumer, int &linesFd) = 0;
    // Sets the requested lines whose bit is in mask (bit i: the i-th offset of the request).
    virtual int gpioSetValues(int linesFd, std::uint64_t bits, std::uint64_t mask) noexcept = 0;
    // Outputs and inputs in one request: the outputs first (bits 0, 1, ... of the values, at 0),
    // then the inputs, with edge detection both ways and, when debounceMicroseconds is not 0, the
    // kernel's debounce.
    struct GpioLineRequest
    {
        std::vector<std::uint32_t> outputs;
        std::vector<std::uint32_t> inputs;
        std::uint32_t debounceMicroseconds = 0;
        std::string consumer;
    };
    virtual int gpioRequestLines(int fd, const GpioLineRequest &request, int &linesFd) = 0;
    // The levels of the requested lines whose bit is in mask.
    virtual int gpioGetValues(int linesFd, std::uint64_t mask, std::uint64_t &bits) noexcept = 0;
    // Takes every edge event that waits on a request from gpioRequestLines, without waiting for
    // one: changed gets the bit of each line that had one.
    virtual int gpioTakeEdges(int linesFd, std::uint64_t &changed) noexcept = 0;

    // --- FTDI USB adapters (libftdi1, loaded at the first open) ---
    // Opens the adapter that libftdi's description names (i:0x0403:0x6001, s:VID:PID:SERIAL,
    // d:BUS/DEVICE). Errors: ENOENT none answers, EACCES its USB device may not be opened,
    // EBUSY another program has claimed it, EINVAL a description libftdi does not read,
    // ELIBACC libftdi1 cannot be loaded (or lacks a function), EIO otherwise; detail then holds
    // libftdi's or the loader's own words.
    virtual int ftdiOpen(const std::string &description, int &handle, std::string &detail) = 0;
    // Asynchronous bit-bang: the pins in outputs driven by the bytes written.
    virtual int ftdiBitbang(int handle, BYTE outputs, std::string &detail) = 0;
    // One byte, one USB transfer.
    virtual int ftdiWrite(int handle, BYTE value) noexcept = 0;
    // The levels of the eight pins, inputs and outputs alike (ftdi_read_pins).
    virtual int ftdiReadPins(int handle, BYTE &pins) noexcept = 0;
    virtual void ftdiClose(int handle) noexcept = 0;

    // --- port permission and port instructions of the calling thread ---
    virtual int ioperm(WORD from, DWORD count, bool on) = 0;
    virtual void outByte(WORD port, BYTE value) noexcept = 0;
    virtual void outWord(WORD port, WORD value) noexcept = 0;
    virtual void outDword(WORD port, DWORD value) noexcept = 0;
    virtual BYTE inByte(WORD port) noexcept = 0;
    virtual WORD inWord(WORD port) noexcept = 0;
    virtual DWORD inDword(WORD port) noexcept = 0;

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
// The system itself, with FTDI adapters through that library rather than the program's one.
std::unique_ptr<LinuxSystem> LinuxSystemWith(FtdiLibrary &ftdi);

// The kernel's request for gpioRequestLines; 0, or EINVAL when it cannot hold the lines.
int FillGpioLineRequest(const LinuxSystem::GpioLineRequest &lines, gpio_v2_line_request &request);

} // namespace platform
