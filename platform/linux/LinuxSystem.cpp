// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxSystem.h"

#include "platform/FileIO.h"
#include "platform/linux/FtdiLibrary.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <map>
#include <sched.h>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
// Carries out the LinuxSystem calls on the real machine: files, GPIO chips, ppdev parallel ports,
// processor port instructions and thread scheduling through the kernel, FTDI adapters through
// libftdi. Calls that can fail mostly return 0 or an errno value and pass their results through
// reference parameters. Two tables live between calls: the line offsets that gpioRequestLines
// stores for gpioTakeEdges until closeFile, and the FTDI contexts that ftdiOpen adds and ftdiClose
// clears. This macro picks the real port instructions on x86; elsewhere the class gets stubs.
#define MORADEL_HAVE_PORT_IO 1
#endif

namespace platform {

namespace {

// Must be called right after the failed call, before anything else can change errno. An errno of 0
// becomes EIO, because callers read 0 as success.
int lastErrno()
{
    return errno != 0 ? errno : EIO;
}

// A fixed-size name from the kernel, which need not end in a zero when full.
std::string kernelName(const char *name, std::size_t size)
{
    // strnlen stops at the first zero or at size, so a 32-byte field that is full gives 32
    // characters and nothing beyond it is read.
    return std::string(name, ::strnlen(name, size));
}

// libftdi reports a failure as a negative number whose meaning depends on the call, and words.
int ftdiOpenErrno(int result, std::string_view words)
{
    switch (result) {
    // One number stands for two failures, so libftdi's words decide: a text with "configuration"
    // in it gives EBUSY, any other ENOENT.
    case -3: // not found, or its configuration could not be set: the serial driver holds it
        return words.find("configuration") != std::string_view::npos ? EBUSY : ENOENT;
    case -4: // libusb_open refused: the USB device file is not writable
        return EACCES;
    // Another user already holds the adapter's interface.
    case -5:
        return EBUSY;
    case -8: // also "unable to fetch product description"
        return words.find("permission") != std::string_view::npos ? EACCES : EIO;
    // The description is not in a form that libftdi can parse.
    case -11:
        return EINVAL;
    default:
        return EIO;
    }
}

// How long a USB transfer may take before it counts as failed: libftdi's 5 s would freeze the
// panel on an adapter that stops answering.
constexpr int FtdiTimeoutMilliseconds = 100;

class RealLinuxSystem final : public LinuxSystem
{
public:
    // Only keeps the reference, so the library object must outlive this one. Its functions are
    // first asked for in ftdiOpen, and a machine without libftdi can use all the rest.
    explicit RealLinuxSystem(FtdiLibrary &ftdiLibrary)
        : m_ftdiLibrary(ftdiLibrary)
    {}

    int readFile(const std::string &path, std::size_t maxBytes, std::string &contents) override
    {
        contents.clear();
        const int error = ReadWholeFile(path, maxBytes, contents);
        // Callers expect errno values, so the file reader's own code for something other than a
        // regular file is translated.
        return error == ErrorNotRegularFile ? EINVAL : error;
    }

    // Follows symbolic links. A path that cannot be examined counts as no directory.
    bool isDirectory(const std::string &path) override
    {
        struct stat info = {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    // Compares device and inode, so hard links and symbolic links to one file count as the same,
    // however the paths are spelt.
    bool sameFile(const std::string &a, const std::string &b) override
    {
        struct stat first = {};
        struct stat second = {};
        if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0)
            return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
        // Where one is missing, the file that opening it would create: a dangling link names it.
        std::string resolvedA;
        std::string resolvedB;
        // If a is a dangling link to /x/log and b is /x/log itself, both resolve to the same path
        // and count as one file. A path that cannot be resolved makes the answer false.
        return ResolvePath(a, resolvedA) == 0 && ResolvePath(b, resolvedB) == 0 &&
               resolvedA == resolvedB;
    }

    int openAppend(const std::string &path, int &fd) override
    {
        // Each write lands at the end of the file, even if something else has made it longer.
        // O_NONBLOCK keeps the open from hanging on a named pipe that nobody reads; it fails
        // instead.
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
        return fd < 0 ? lastErrno() : 0;
    }

    int openTruncate(const std::string &path, int &fd) override
    {
        // An existing file is emptied by the open itself, before anything is written, so a check
        // that it may be overwritten has to come earlier.
        fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
        return fd < 0 ? lastErrno() : 0;
    }

    // On an error, part of the data may already be in the file. A descriptor that would block
    // gives EAGAIN and is not tried again.
    int writeAll(int fd, const char *data, std::size_t size) noexcept override
    {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            // A write that takes nothing counts as EIO; going on would loop for ever.
            if (n <= 0)
                return n < 0 ? lastErrno() : EIO;
            // A write may take less than it was given: with 4 of 10 bytes taken, the next round
            // starts 4 further on with 6 left.
            data += n;
            size -= std::size_t(n);
        }
        return 0;
    }

    void closeFile(int fd) noexcept override
    {
        // Before the close, because the kernel may hand out the same number again at once, and a
        // new descriptor must not find the old offsets. For a descriptor that is not listed this
        // does nothing.
        m_gpioOffsets.erase(fd);
        ::close(fd);
    }

    int executablePath(std::string &path) override
    {
        char buffer[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
        if (n < 0)
            return lastErrno();
        // readlink adds no zero and cuts silently, so a full buffer may hold a shortened path. Up
        // to 4095 bytes are accepted.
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
        // 3 s and 4,500,000 ns give 3,000,000 + 4,500 = 3,004,500. The seconds are widened before
        // the multiplication, so it cannot overflow a narrower time type.
        return std::uint64_t(now.tv_sec) * 1000000u + std::uint64_t(now.tv_nsec) / 1000u;
    }

    // Gives bare names without the folder, in whatever order the system lists them; a caller that
    // needs an order must sort. The list is empty if the folder cannot be opened.
    int listFolder(const std::string &path, std::vector<std::string> &names) override
    {
        names.clear();
        DIR *folder = ::opendir(path.c_str());
        if (!folder)
            return lastErrno();
        while (const dirent *entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(folder);
        return 0;
    }

    int gpioOpen(const std::string &chip, int &fd) override
    {
        fd = ::open(chip.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        return fd < 0 ? lastErrno() : 0;
    }

    int gpioChipInfo(int fd, GpioChipInfo &info) override
    {
        gpiochip_info kernel = {};
        if (::ioctl(fd, GPIO_GET_CHIPINFO_IOCTL, &kernel) < 0)
            return lastErrno();
        info.name = kernelName(kernel.name, sizeof kernel.name);
        info.label = kernelName(kernel.label, sizeof kernel.label);
        info.lines = kernel.lines;
        return 0;
    }

    // Only asks about the line and does not request it, so its holder is not disturbed.
    int gpioLineUser(int fd, std::uint32_t offset, bool &used, std::string &consumer) override
    {
        gpio_v2_line_info line = {};
        line.offset = offset;
        if (::ioctl(fd, GPIO_V2_GET_LINEINFO_IOCTL, &line) < 0)
            return lastErrno();
        used = (line.flags & GPIO_V2_LINE_FLAG_USED) != 0;
        consumer = kernelName(line.consumer, sizeof line.consumer);
        return 0;
    }

    int gpioRequestOutputs(int fd, const std::vector<std::uint32_t> &offsets,
                           const std::string &consumer, int &linesFd) override
    {
        gpio_v2_line_request request = {};
        // Checked before the loop, since request.offsets has room for just GPIO_V2_LINES_MAX
        // entries.
        if (offsets.empty() || offsets.size() > GPIO_V2_LINES_MAX)
            return EINVAL;
        for (std::size_t i = 0; i < offsets.size(); ++i)
            request.offsets[i] = offsets[i];
        request.num_lines = std::uint32_t(offsets.size());
        // copy() adds no final zero. The request was zeroed and the last byte is left out, so a
        // long name is cut but still ends properly.
        consumer.copy(request.consumer, sizeof request.consumer - 1);
        request.config.flags = GPIO_V2_LINE_FLAG_OUTPUT;
        if (::ioctl(fd, GPIO_V2_GET_LINE_IOCTL, &request) < 0)
            return lastErrno();
        // A new descriptor, separate from the chip's: the lines stay held until this one is
        // closed.
        linesFd = request.fd;
        return 0;
    }

    // Bit i means the i-th offset of the request, not line i of the chip. For offsets 17 and 27,
    // bits 2 with mask 3 sets 17 low and 27 high in one call. Lines outside the mask keep their
    // value.
    int gpioSetValues(int linesFd, std::uint64_t bits, std::uint64_t mask) noexcept override
    {
        gpio_v2_line_values values = {};
        values.bits = bits;
        values.mask = mask;
        return ioctlResult(::ioctl(linesFd, GPIO_V2_LINE_SET_VALUES_IOCTL, &values));
    }

    // linesFd is to be used only when the result is 0. Unlike gpioRequestOutputs, this also takes
    // inputs and prepares their edge events for gpioTakeEdges.
    int gpioRequestLines(int fd, const GpioLineRequest &lines, int &linesFd) override
    {
        gpio_v2_line_request request = {};
        if (const int failure = FillGpioLineRequest(lines, request); failure != 0)
            return failure;
        if (::ioctl(fd, GPIO_V2_GET_LINE_IOCTL, &request) < 0)
            return lastErrno();
        linesFd = request.fd;
        if (!lines.inputs.empty()) {
            // Edge events are taken at each read, never waited for.
            const int flags = ::fcntl(linesFd, F_GETFL);
            // The flags are read first so that adding O_NONBLOCK does not drop the others.
            if (flags < 0 || ::fcntl(linesFd, F_SETFL, flags | O_NONBLOCK) < 0) {
                // Saved before the close, which may change errno.
                const int failure = lastErrno();
                ::close(linesFd);
                return failure;
            }
            std::vector<std::uint32_t> &offsets = m_gpioOffsets[linesFd];
            offsets = lines.outputs;
            offsets.insert(offsets.end(), lines.inputs.begin(), lines.inputs.end());
        }
        return 0;
    }

    int gpioGetValues(int linesFd, std::uint64_t mask, std::uint64_t &bits) noexcept override
    {
        gpio_v2_line_values values = {};
        values.mask = mask;
        if (::ioctl(linesFd, GPIO_V2_LINE_GET_VALUES_IOCTL, &values) < 0)
            return lastErrno();
        bits = values.bits & mask;
        return 0;
    }

    // Empties the queue of edge events and reports which lines moved since the last call, in the
    // bit order of the request. Several edges on one line still give one bit.
    int gpioTakeEdges(int linesFd, std::uint64_t &changed) noexcept override
    {
        changed = 0;
        const auto found = m_gpioOffsets.find(linesFd);
        // The descriptor was not requested with inputs here, or has been closed.
        if (found == m_gpioOffsets.end())
            return EBADF;
        const std::vector<std::uint32_t> &offsets = found->second;
        gpio_v2_line_event events[16];
        for (;;) {
            const ssize_t got = ::read(linesFd, events, sizeof events);
            // EAGAIN is the normal end: the queue is empty. An interrupted read also ends the call
            // with what it has; events still waiting are left for the next one.
            if (got < 0)
                return errno == EAGAIN ? 0 : errno == EINTR ? 0 : lastErrno();
            const std::size_t count = std::size_t(got) / sizeof events[0];
            for (std::size_t e = 0; e < count; ++e) {
                for (std::size_t i = 0; i < offsets.size(); ++i) {
                    // Events name a line by its offset on the chip, which has to be turned back
                    // into its place in the request.
                    if (offsets[i] == events[e].offset)
                        changed |= std::uint64_t(1) << i;
                }
            }
            // A batch that is not full means the queue has been emptied. With 20 events waiting,
            // the first read takes 16 and the second 4; with exactly 16, a further read ends in
            // EAGAIN.
            if (count < std::size(events))
                return 0;
        }
    }

    int ftdiOpen(const std::string &description, int &handle, std::string &detail) override
    {
        // Closing needs the functions that opened: they stay once an adapter has been opened.
        if (!m_f) {
            // If the library cannot be had, m_f stays null and the next open tries again.
            m_f = m_ftdiLibrary.functions(detail);
            if (!m_f)
                return ELIBACC;
        }
        ftdi_context *context = m_f->ftdi_new();
        if (!context) {
            detail = "ftdi_new() failed";
            return ENOMEM;
        }
        const int result = m_f->ftdi_usb_open_string(context, description.c_str());
        if (result < 0) {
            // The text belongs to the context, so it is copied before the context is freed.
            detail = m_f->ftdi_get_error_string(context);
            m_f->ftdi_free(context);
            return ftdiOpenErrno(result, detail);
        }
        context->usb_write_timeout = FtdiTimeoutMilliseconds;
        context->usb_read_timeout = FtdiTimeoutMilliseconds;
        handle = 0;
        // Takes the lowest free slot: with slots 0 and 2 in use, the new handle is 1. If none is
        // free, the table grows by one.
        while (std::size_t(handle) < m_ftdi.size() && m_ftdi[std::size_t(handle)])
            ++handle;
        if (std::size_t(handle) == m_ftdi.size())
            m_ftdi.push_back(nullptr);
        m_ftdi[std::size_t(handle)] = context;
        return 0;
    }

    // A 1 in outputs makes that pin an output, a 0 an input.
    int ftdiBitbang(int handle, BYTE outputs, std::string &detail) override
    {
        ftdi_context *context = ftdi(handle);
        if (!context)
            return EBADF;
        if (m_f->ftdi_set_bitmode(context, outputs, BITMODE_BITBANG) < 0) {
            detail = m_f->ftdi_get_error_string(context);
            return EIO;
        }
        return 0;
    }

    int ftdiWrite(int handle, BYTE value) noexcept override
    {
        ftdi_context *context = ftdi(handle);
        if (!context)
            return EBADF;
        unsigned char byte = value;
        // The result is the number of bytes sent, so anything other than 1 is a failure, 0
        // included.
        return m_f->ftdi_write_data(context, &byte, 1) == 1 ? 0 : EIO;
    }

    // Reads the levels at the pins themselves, inputs as well as outputs. On failure, pins keeps
    // its former value.
    int ftdiReadPins(int handle, BYTE &pins) noexcept override
    {
        ftdi_context *context = ftdi(handle);
        if (!context)
            return EBADF;
        unsigned char byte = 0;
        if (m_f->ftdi_read_pins(context, &byte) < 0)
            return EIO;
        pins = byte;
        return 0;
    }

    void ftdiClose(int handle) noexcept override
    {
        ftdi_context *context = ftdi(handle);
        if (!context)
            return;
        // The pins keep the last byte: the chip stays in bit-bang mode until it is reset.
        m_f->ftdi_usb_close(context);
        m_f->ftdi_free(context);
        // Frees the slot for the next ftdiOpen and turns a second close of the same handle into a
        // no-op.
        m_ftdi[std::size_t(handle)] = nullptr;
    }

    int parportOpen(const std::string &device, int &fd) override
    {
        fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
        return fd < 0 ? lastErrno() : 0;
    }

    // The port may be shared with other drivers, so ppdev accepts the data, control and status
    // calls only between this and parportRelease.
    int parportClaim(int fd) override { return ioctlResult(::ioctl(fd, PPCLAIM)); }

    int parportForward(int fd) override
    {
        // 0 means forward: the computer drives the data lines. Any other value would turn them
        // into inputs.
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

    int parportReadStatus(int fd, BYTE &value) noexcept override
    {
        unsigned char byte = 0;
        if (::ioctl(fd, PPRSTATUS, &byte) < 0)
            return lastErrno();
        value = byte;
        return 0;
    }

#ifdef MORADEL_HAVE_PORT_IO
    // The kernel grants ports to the calling thread. Without the grant, the in and out
    // instructions below end the program with a segmentation fault. The :: is needed, or the
    // method would call itself.
    int ioperm(WORD from, DWORD count, bool on) override
    {
        return ::ioperm(from, count, on ? 1 : 0) == 0 ? 0 : lastErrno();
    }
    // The C library's functions take the value first and the port second, the reverse of this
    // interface. For words, a mix-up would still compile without a conversion.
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
    BYTE inByte(WORD port) noexcept override
    {
        return ::inb(port);
    }
    WORD inWord(WORD port) noexcept override
    {
        return ::inw(port);
    }
    DWORD inDword(WORD port) noexcept override
    {
        return ::inl(port);
    }
#else
    int ioperm(WORD, DWORD, bool) override
    {
        return EOPNOTSUPP; // no port instructions on this processor
    }
    // Writes go nowhere and reads give all bits set, as a PC bus does where no device answers.
    void outByte(WORD, BYTE) noexcept override {}
    void outWord(WORD, WORD) noexcept override {}
    void outDword(WORD, DWORD) noexcept override {}
    BYTE inByte(WORD) noexcept override
    {
        return 0xFF;
    }
    WORD inWord(WORD) noexcept override
    {
        return 0xFFFF;
    }
    DWORD inDword(WORD) noexcept override
    {
        return 0xFFFFFFFF;
    }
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

    // The normal class demands priority 0, which the zeroed param gives. The flag is also kept
    // because a thread without the privilege may not clear it once setFifoPriority has set it.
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
        // -1 is a valid nice value as well as the sign of an error, so only errno tells them
        // apart, and it has to be cleared first. A failure reads as 0, the ordinary value.
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
        return errno == 0 ? nice : 0;
    }

    int setNiceValue(int nice) override
    {
        // On Linux the nice value belongs to a thread, so the thread's number is passed and the
        // rest of the process keeps its own.
        return ::setpriority(PRIO_PROCESS, id_t(::gettid()), nice) == 0 ? 0 : lastErrno();
    }

    // The kernel keeps this limit as 20 minus the nice value: a limit of 30 allows -10, and 40
    // allows -20. A limit of 0 would give 20, which is cut to 19, the weakest there is.
    int lowestNiceAllowed() override
    {
        rlimit limit = {};
        if (::getrlimit(RLIMIT_NICE, &limit) != 0)
            return 19;
        // Large limits are dealt with before the conversion to int, which they might not fit.
        if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 40)
            return -20;
        const int lowest = 20 - int(limit.rlim_cur);
        return lowest > 19 ? 19 : lowest;
    }

    int setTimerSlack(unsigned long nanoseconds) override
    {
        // Applies to the calling thread alone. The unused arguments are written as unsigned long
        // because prctl takes a variable list and cannot convert them.
        return ::prctl(PR_SET_TIMERSLACK, nanoseconds, 0UL, 0UL, 0UL) == 0 ? 0 : lastErrno();
    }

private:
    static int ioctlResult(int result)
    {
        return result < 0 ? lastErrno() : 0;
    }

    // Null for a handle that was never given out or is closed. A context exists only after m_f has
    // been set, so callers that check for null may use m_f too.
    ftdi_context *ftdi(int handle) const noexcept
    {
        return handle >= 0 && std::size_t(handle) < m_ftdi.size() ? m_ftdi[std::size_t(handle)]
                                                                  : nullptr;
    }

    FtdiLibrary &m_ftdiLibrary;
    const FtdiFunctions *m_f = nullptr; // once an adapter has been opened
    // Never shrinks, so the handles of other adapters stay valid when one is closed.
    std::vector<ftdi_context *> m_ftdi; // by handle; null where closed
    // The offsets of each request with inputs, in the order of its bits.
    std::map<int, std::vector<std::uint32_t>> m_gpioOffsets;
};

} // namespace

// Gives outputs the low bits and inputs the bits after them, an order that gpioRequestLines
// repeats for its own table. It makes no system call, so the request can be examined without a
// chip.
int FillGpioLineRequest(const LinuxSystem::GpioLineRequest &lines, gpio_v2_line_request &request)
{
    request = {};
    const std::size_t count = lines.outputs.size() + lines.inputs.size();
    // 64 lines would not leave a bit for the mask's arithmetic; no port needs as many.
    if (count == 0 || count > GPIO_V2_LINES_MAX || count >= 64)
        return EINVAL;
    for (std::size_t i = 0; i < count; ++i)
        request.offsets[i] =
            i < lines.outputs.size() ? lines.outputs[i] : lines.inputs[i - lines.outputs.size()];
    request.num_lines = std::uint32_t(count);
    lines.consumer.copy(request.consumer, sizeof request.consumer - 1);
    // Both edges are asked for, so a short pulse leaves a trace even if the level is back by the
    // next read.
    constexpr std::uint64_t InputFlags = std::uint64_t(GPIO_V2_LINE_FLAG_INPUT) |
                                         std::uint64_t(GPIO_V2_LINE_FLAG_EDGE_RISING) |
                                         std::uint64_t(GPIO_V2_LINE_FLAG_EDGE_FALLING);
    // With 3 outputs and 2 inputs, count is 5: 31 without the low 7 leaves 24, bits 3 and 4.
    const std::uint64_t inputMask =
        ((std::uint64_t(1) << count) - 1) & ~((std::uint64_t(1) << lines.outputs.size()) - 1);
    gpio_v2_line_config &config = request.config;
    // These flags hold for each line that no attribute overrides. With outputs present they
    // describe the outputs, and the inputs of a mixed request get theirs from the attribute below.
    config.flags = lines.outputs.empty() ? InputFlags : std::uint64_t(GPIO_V2_LINE_FLAG_OUTPUT);
    if (!lines.outputs.empty() && !lines.inputs.empty()) {
        gpio_v2_line_config_attribute &flags = config.attrs[config.num_attrs++];
        flags.attr.id = GPIO_V2_LINE_ATTR_ID_FLAGS;
        flags.attr.flags = InputFlags;
        flags.mask = inputMask;
    }
    // A period of 0 asks for no debouncing, and an attribute is then not used up. num_attrs counts
    // on from the flags attribute, so this one is entry 0 or 1.
    if (!lines.inputs.empty() && lines.debounceMicroseconds != 0) {
        gpio_v2_line_config_attribute &debounce = config.attrs[config.num_attrs++];
        debounce.attr.id = GPIO_V2_LINE_ATTR_ID_DEBOUNCE;
        debounce.attr.debounce_period_us = lines.debounceMicroseconds;
        debounce.mask = inputMask;
    }
    return 0;
}

// One object for the whole process, made at the first call, so its GPIO and FTDI tables are shared
// by all who use it.
LinuxSystem &realLinuxSystem()
{
    static RealLinuxSystem system(systemFtdiLibrary());
    return system;
}

// Each call makes a separate object with its own FTDI handles and GPIO table. The library passed
// in must outlive it.
std::unique_ptr<LinuxSystem> LinuxSystemWith(FtdiLibrary &ftdi)
{
    return std::make_unique<RealLinuxSystem>(ftdi);
}

} // namespace platform
