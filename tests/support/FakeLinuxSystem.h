// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/LinuxSystem.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <linux/gpio.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace support {

using platform::BYTE;
using platform::DWORD;
using platform::WORD;

// The system seam in memory: files, folders, parport devices, port permission and scheduling are
// all pretend, and every device, permission and port call is recorded in order. Nothing here
// reaches the machine.
class FakeLinuxSystem : public platform::LinuxSystem
{
public:
    // --- script ---
    std::map<std::string, std::string> files;
    // Another name of a file (a link): the name, normalised, to the file's own path.
    std::map<std::string, std::string> links;
    // A file can be opened for appending only when its folder is listed here, so a test that
    // writes elsewhere must add that folder first. A path found here is a folder to every call,
    // even if files also holds it.
    std::set<std::string> folders = {"/", "/opt", "/opt/moradel", "/tmp"};
    std::map<std::string, int> readErrors;   // path -> errno of reading it
    std::map<std::string, int> appendErrors; // path -> errno of opening it to append
    // Returned by writeAll for every descriptor while it is not 0, and nothing is appended then.
    int writeError = 0;
    std::string executable = "/opt/moradel/moradel";
    int executableError = 0;
    bool executableGone = false; // removed or replaced on disk since it started
    std::uint64_t now = 0;       // microseconds

    std::set<std::string> parports = {"/dev/parport0"};
    // Looked up before parports, so a device listed in both fails with the errno given here.
    std::map<std::string, int> parportOpenErrors;
    int claimError = 0;
    int forwardError = 0;
    int parportWriteError = 0;
    BYTE parportStatus = 0x7F; // nothing connected: the lines float high
    int parportReadError = 0;
    int iopermError = 0;
    std::map<WORD, BYTE> inPorts; // what IN finds; 0xFF elsewhere

    // One pretend chip. Valid line offsets run from 0 to lines - 1, so the default of 8 accepts 0
    // to 7 and refuses 8 with EINVAL.
    struct GpioChip
    {
        std::string name = {}; // gpiochipN
        std::string label = {};
        std::uint32_t lines = 8;
        std::map<std::uint32_t, std::string> held = {}; // taken by others, with their user
        int openError = 0;
        int infoError = 0;
        int requestError = 0; // beyond busy lines
    };
    std::map<std::string, GpioChip> gpioChips; // by path
    int gpioSetError = 0;
    // The levels of input lines by offset (low when missing), and the lines whose edges wait.
    std::map<std::uint32_t, bool> gpioLevels;
    // An offset stays here until gpioTakeEdges reports it, so each insertion is seen once.
    std::set<std::uint32_t> gpioEdges;
    int gpioGetError = 0;
    // Every request of gpioRequestLines as the kernel would receive it.
    std::vector<gpio_v2_line_request> gpioRequests;

    std::set<std::string> ftdiAdapters; // descriptions that find an adapter
    std::map<std::string, int> ftdiOpenErrors;
    int ftdiBitbangError = 0;
    int ftdiWriteError = 0;
    BYTE ftdiPins = 0;
    int ftdiReadError = 0;

    int fifoError = 0;
    int nice = 0;
    int lowestNice = 0;

    // --- record ---
    std::vector<std::string> calls;
    // Descriptors and adapter handles not yet closed, in ascending order. An empty result at the
    // end of a test shows that whatever was opened has been closed again.
    std::vector<int> openFds() const { return {m_open.begin(), m_open.end()}; }

    // --- LinuxSystem ---
    int readFile(const std::string &path, std::size_t maxBytes, std::string &contents) override
    {
        // Cleared first, so every failure leaves contents empty. A scripted error wins over what
        // files and folders hold.
        contents.clear();
        if (const auto error = readErrors.find(path); error != readErrors.end())
            return error->second;
        if (folders.count(path))
            return EISDIR;
        const auto found = files.find(path);
        if (found == files.end())
            return ENOENT;
        // A file of exactly maxBytes is still read. One byte more gives EFBIG, and no part of it
        // is handed over.
        if (found->second.size() > maxBytes)
            return EFBIG;
        contents = found->second;
        return 0;
    }

    bool isDirectory(const std::string &path) override { return folders.count(path) != 0; }
    bool sameFile(const std::string &a, const std::string &b) override
    {
        // Works on the names alone, so neither path has to exist: "/opt/moradel/../x" becomes
        // "/opt/x" before links is searched. The target of a link is taken as written and is not
        // looked up again, so it must be normalised already and must not be another link.
        const auto normal = [this](const std::string &path) {
            const std::string name = std::filesystem::path(path).lexically_normal().string();
            const auto alias = links.find(name);
            return alias == links.end() ? name : alias->second;
        };
        return normal(a) == normal(b);
    }

    int openAppend(const std::string &path, int &fd) override
    {
        if (const auto error = appendErrors.find(path); error != appendErrors.end())
            return error->second;
        if (folders.count(path))
            return EISDIR;
        // A path with no slash has the folder ".", which is not in folders by default, so it gives
        // ENOENT.
        if (!folders.count(folderOf(path)))
            return ENOENT;
        // operator[] adds an empty file when there is none and leaves the contents of an existing
        // one alone.
        files[path]; // created when missing
        fd = m_nextFd++;
        m_paths[fd] = path;
        m_open.insert(fd);
        return 0;
    }

    int openTruncate(const std::string &path, int &fd) override
    {
        // Goes through openAppend, so the errors scripted in appendErrors hold here too. The file
        // is emptied only after the open succeeds, and a refused open leaves its contents as they
        // were.
        const int failure = openAppend(path, fd);
        if (failure == 0)
            files[path].clear();
        return failure;
    }

    int writeAll(int fd, const char *data, std::size_t size) noexcept override
    {
        if (writeError != 0)
            return writeError;
        // Finds the file through the path stored when fd was opened. Data lands at the end and in
        // full, as partial writes are not imitated.
        files[m_paths[fd]].append(data, size);
        return 0;
    }

    void closeFile(int fd) noexcept override
    {
        // Records the number too, as in "close 3", so a test can tell which descriptor was closed
        // and when. Only m_open forgets it; m_paths keeps the path.
        calls.push_back("close " + std::to_string(fd));
        m_open.erase(fd);
    }

    int executablePath(std::string &path) override
    {
        // On failure path keeps whatever the caller had in it.
        if (executableError == 0)
            path = executable;
        return executableError;
    }

    bool executableRemoved() override { return executableGone; }

    std::uint64_t monotonicMicroseconds() noexcept override { return now; }

    int listFolder(const std::string &path, std::vector<std::string> &names) override
    {
        names.clear();
        // "/dev" can be listed without being in folders, because its entries come from gpioChips
        // and parports.
        if (!folders.count(path) && path != "/dev")
            return ENOENT;
        // The root already ends in a slash. Adding another would give "//", which no stored path
        // starts with.
        const std::string prefix = path == "/" ? path : path + "/";
        const auto add = [&](const std::string &entry) {
            // Keeps direct children only. For "/dev" the prefix is "/dev/", so "/dev/parport0"
            // gives "parport0", while "/dev/bus/x" is dropped for its further slash. The size test
            // drops an entry that is nothing but the prefix.
            if (entry.size() > prefix.size() && entry.compare(0, prefix.size(), prefix) == 0 &&
                entry.find('/', prefix.size()) == std::string::npos)
                names.push_back(entry.substr(prefix.size()));
        };
        // Names come grouped by source, each group in sorted order, and are not sorted as a whole.
        // Paths in folders are not listed, so subfolders do not show up.
        for (const auto &file : files)
            add(file.first);
        for (const auto &chip : gpioChips)
            add(chip.first);
        for (const auto &device : parports)
            add(device);
        return 0;
    }

    int gpioOpen(const std::string &chip, int &fd) override
    {
        calls.push_back("gpio open " + chip);
        const auto found = gpioChips.find(chip);
        // A plain file under this name opens without error, but gpioChip finds no chip for its
        // descriptor, so gpioChipInfo then answers ENOTTY. This lets a test offer a path that
        // opens and is not a GPIO chip.
        if (found == gpioChips.end())
            return files.count(chip) ? openFd(fd, chip) : ENOENT;
        if (found->second.openError != 0)
            return found->second.openError;
        return openFd(fd, chip);
    }

    int gpioChipInfo(int fd, GpioChipInfo &info) override
    {
        const GpioChip *chip = gpioChip(fd);
        if (!chip)
            return ENOTTY;
        if (chip->infoError != 0)
            return chip->infoError;
        info = {chip->name, chip->label, chip->lines};
        return 0;
    }

    int gpioLineUser(int fd, std::uint32_t offset, bool &used, std::string &consumer) override
    {
        const GpioChip *chip = gpioChip(fd);
        // A descriptor that is no chip and an offset past the last line both give EINVAL, and used
        // and consumer are left alone.
        if (!chip || offset >= chip->lines)
            return EINVAL;
        const auto held = chip->held.find(offset);
        used = held != chip->held.end();
        // Emptied for a free line, so the name from an earlier query does not linger in the
        // caller's loop.
        consumer = used ? held->second : std::string();
        return 0;
    }

    int gpioRequestOutputs(int fd, const std::vector<std::uint32_t> &offsets,
                           const std::string &consumer, int &linesFd) override
    {
        // The text is built and recorded before any check, so refused requests appear in calls as
        // well. Offsets 2 and 5 for consumer "x" give "gpio request 2 5 as x".
        std::string call = "gpio request";
        for (const std::uint32_t offset : offsets)
            call += " " + std::to_string(offset);
        calls.push_back(call + " as " + consumer);
        const GpioChip *chip = gpioChip(fd);
        if (!chip)
            return ENOTTY;
        // Offsets are checked in the order given and the first bad one decides the errno. No
        // descriptor is opened until all have passed, so a failed request leaves nothing to close.
        for (const std::uint32_t offset : offsets) {
            if (offset >= chip->lines)
                return EINVAL;
            if (chip->held.count(offset))
                return EBUSY;
        }
        if (chip->requestError != 0)
            return chip->requestError;
        // "lines" only fills the path slot. It keeps a descriptor of requested lines from being
        // taken for its chip, as long as no chip is keyed by that word.
        return openFd(linesFd, "lines");
    }

    int gpioSetValues(int, std::uint64_t bits, std::uint64_t mask) noexcept override
    {
        // Both numbers are cut to their low 32 bits and padded to two digits: bits 5 with mask 15
        // are recorded as "gpio set 05/0F".
        return record("gpio set " + hex(DWORD(bits), 2) + "/" + hex(DWORD(mask), 2), gpioSetError);
    }

    int gpioRequestLines(int fd, const GpioLineRequest &lines, int &linesFd) override
    {
        std::string call = "gpio request";
        for (const std::uint32_t offset : lines.outputs)
            call += " " + std::to_string(offset);
        // The word "in" is there even when no inputs are asked for, which sets these entries apart
        // from those of gpioRequestOutputs: output 2 alone gives "gpio request 2 in as x".
        call += " in";
        for (const std::uint32_t offset : lines.inputs)
            call += " " + std::to_string(offset);
        calls.push_back(call + " as " + lines.consumer);
        gpio_v2_line_request request = {};
        // Uses the platform's own conversion, so tests see the very structure it builds. If the
        // conversion fails, the call is in calls but no request is kept.
        if (const int failure = platform::FillGpioLineRequest(lines, request); failure != 0)
            return failure;
        // Stored before the chip and its lines are checked, so a request refused with EBUSY or
        // EINVAL can still be examined.
        gpioRequests.push_back(request);
        const GpioChip *chip = gpioChip(fd);
        if (!chip)
            return ENOTTY;
        for (std::uint32_t i = 0; i < request.num_lines; ++i) {
            if (request.offsets[i] >= chip->lines)
                return EINVAL;
            if (chip->held.count(request.offsets[i]))
                return EBUSY;
        }
        if (chip->requestError != 0)
            return chip->requestError;
        const int failure = openFd(linesFd, "lines");
        // Remembers which offset stands at which position. gpioGetValues and gpioTakeEdges use
        // position i as bit i, and the kernel structure has room for 64 offsets at most, so 64
        // bits are enough.
        m_lineOffsets[linesFd].assign(request.offsets, request.offsets + request.num_lines);
        return failure;
    }

    int gpioGetValues(int linesFd, std::uint64_t mask, std::uint64_t &bits) noexcept override
    {
        bits = 0;
        const std::vector<std::uint32_t> &offsets = m_lineOffsets[linesFd];
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            const auto level = gpioLevels.find(offsets[i]);
            if ((mask >> i & 1) != 0 && level != gpioLevels.end() && level->second)
                bits |= std::uint64_t(1) << i;
        }
        // bits is already filled in when gpioGetError makes the call fail.
        return record("gpio get " + hex(DWORD(mask), 2), gpioGetError);
    }

    int gpioTakeEdges(int linesFd, std::uint64_t &changed) noexcept override
    {
        changed = 0;
        const std::vector<std::uint32_t> &offsets = m_lineOffsets[linesFd];
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            // erase returns 1 only if the edge was waiting, so testing and taking it are one step.
            // Edges of lines that this request does not hold stay for another one.
            if (gpioEdges.erase(offsets[i]))
                changed |= std::uint64_t(1) << i;
        }
        return 0;
    }

    int ftdiOpen(const std::string &description, int &handle, std::string &detail) override
    {
        calls.push_back("ftdi open " + description);
        // A scripted failure wins even if the description is also in ftdiAdapters. Both failures
        // fill detail; success leaves it untouched.
        if (const auto error = ftdiOpenErrors.find(description); error != ftdiOpenErrors.end()) {
            detail = "libftdi says no";
            return error->second;
        }
        if (!ftdiAdapters.count(description)) {
            detail = "device not found";
            return ENOENT;
        }
        // The handle comes from the same counter as file descriptors, so openFds lists it until
        // ftdiClose.
        return openFd(handle, description);
    }

    int ftdiBitbang(int, BYTE outputs, std::string &detail) override
    {
        if (ftdiBitbangError != 0)
            detail = "bitbang mode failed";
        return record("ftdi bitbang " + hex(outputs, 2), ftdiBitbangError);
    }

    int ftdiWrite(int, BYTE value) noexcept override
    {
        return record("ftdi write " + hex(value, 2), ftdiWriteError);
    }

    int ftdiReadPins(int, BYTE &pins) noexcept override
    {
        // On failure pins keeps the caller's value, yet the attempt is still recorded.
        if (ftdiReadError == 0)
            pins = ftdiPins;
        return record("ftdi pins", ftdiReadError);
    }

    void ftdiClose(int handle) noexcept override
    {
        calls.push_back("ftdi close");
        m_open.erase(handle);
    }

    int parportOpen(const std::string &device, int &fd) override
    {
        calls.push_back("open " + device);
        if (const auto error = parportOpenErrors.find(device); error != parportOpenErrors.end())
            return error->second;
        if (!parports.count(device))
            return ENOENT;
        // Shares the counter and m_open with the files, so closeFile is what takes a port off
        // openFds.
        fd = m_nextFd++;
        m_open.insert(fd);
        return 0;
    }

    int parportClaim(int) override { return record("claim", claimError); }
    int parportForward(int) override { return record("forward", forwardError); }

    int parportWriteData(int, BYTE value) noexcept override
    {
        // Data and control writes share parportWriteError, so a test cannot make just one of them
        // fail.
        return record("data " + hex(value, 2), parportWriteError);
    }

    int parportWriteControl(int, BYTE value) noexcept override
    {
        return record("control " + hex(value, 2), parportWriteError);
    }

    void parportRelease(int) noexcept override { calls.push_back("release"); }

    int parportReadStatus(int, BYTE &value) noexcept override
    {
        if (parportReadError == 0)
            value = parportStatus;
        return record("status", parportReadError);
    }

    int ioperm(WORD from, DWORD count, bool on) override
    {
        // Giving up the ports succeeds whatever iopermError says. From 0x378 with a count of 3,
        // the record reads "ioperm 378 3 on".
        return record("ioperm " + hex(from, 1) + " " + std::to_string(count) +
                          (on ? " on" : " off"),
                      on ? iopermError : 0);
    }

    void outByte(WORD port, BYTE value) noexcept override
    {
        calls.push_back("outb " + hex(port, 1) + " " + hex(value, 2));
    }

    void outWord(WORD port, WORD value) noexcept override
    {
        calls.push_back("outw " + hex(port, 1) + " " + hex(value, 4));
    }

    void outDword(WORD port, DWORD value) noexcept override
    {
        calls.push_back("outl " + hex(port, 1) + " " + hex(value, 8));
    }

    BYTE inByte(WORD port) noexcept override
    {
        calls.push_back("inb " + hex(port, 1));
        return inPort(port);
    }

    WORD inWord(WORD port) noexcept override
    {
        calls.push_back("inw " + hex(port, 1));
        // Little-endian, as on the x86 bus: the lower port gives the low byte. With 0x34 at the
        // port and 0x12 at the next one, the result is 0x1234.
        return WORD(inPort(port) | inPort(WORD(port + 1)) << 8);
    }

    DWORD inDword(WORD port) noexcept override
    {
        calls.push_back("inl " + hex(port, 1));
        DWORD value = 0;
        // Starts at the highest port, so that the byte at port itself is shifted in last and ends
        // up lowest. Ports without a script count as 0xFF, and four of them read 0xFFFFFFFF.
        for (int i = 3; i >= 0; --i)
            value = value << 8 | inPort(WORD(port + i));
        return value;
    }

    int setFifoPriority(int priority) override
    {
        return record("fifo " + std::to_string(priority), fifoError);
    }

    int setNormalScheduling() override { return record("normal", 0); }
    int niceValue() override { return nice; }

    int setNiceValue(int value) override
    {
        // Taken as given and not compared with lowestNice. A caller has to respect
        // lowestNiceAllowed by itself, and niceValue then returns the new value.
        nice = value;
        return record("nice " + std::to_string(value), 0);
    }

    int lowestNiceAllowed() override { return lowestNice; }

    int setTimerSlack(unsigned long nanoseconds) override
    {
        return record("slack " + std::to_string(nanoseconds), 0);
    }

    // Upper-case hexadecimal with at least the given number of digits: hex(5, 2) is "05", and
    // hex(0x378, 1) is "378" since the width never cuts a number short. Static, so tests can build
    // the texts they expect in calls.
    static std::string hex(DWORD value, int digits)
    {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
        return buffer;
    }

private:
    static std::string folderOf(const std::string &path)
    {
        const auto slash = path.find_last_of('/');
        // "/x" lies in "/", which must not shrink to an empty string; "/opt/a" lies in "/opt".
        return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    }

    int openFd(int &fd, const std::string &path)
    {
        fd = m_nextFd++;
        m_paths[fd] = path;
        m_open.insert(fd);
        return 0;
    }

    // Goes from descriptor to path to chip on each call, so changes a test makes to gpioChips
    // after the open take effect. Null means that the descriptor is unknown or belongs to
    // something other than a chip.
    const GpioChip *gpioChip(int fd) const
    {
        const auto path = m_paths.find(fd);
        if (path == m_paths.end())
            return nullptr;
        const auto chip = gpioChips.find(path->second);
        return chip == gpioChips.end() ? nullptr : &chip->second;
    }

    // Adds the call before handing back the error, so failed calls keep their place in the order
    // too.
    int record(std::string call, int error)
    {
        calls.push_back(std::move(call));
        return error;
    }

    BYTE inPort(WORD port) const
    {
        const auto found = inPorts.find(port);
        return found == inPorts.end() ? BYTE(0xFF) : found->second;
    }

    // 0 to 2 are the standard streams of a real process. Numbers only go up and are not reused
    // after a close, so each one in calls stands for a single open.
    int m_nextFd = 3;
    std::map<int, std::vector<std::uint32_t>> m_lineOffsets;
    std::map<int, std::string> m_paths;
    std::set<int> m_open;
};

} // namespace support
