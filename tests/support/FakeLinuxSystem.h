#pragma once

#include "platform/linux/LinuxSystem.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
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
    std::set<std::string> folders = {"/", "/opt", "/opt/moradel", "/tmp"};
    std::map<std::string, int> readErrors;   // path -> errno of reading it
    std::map<std::string, int> appendErrors; // path -> errno of opening it to append
    int writeError = 0;
    std::string executable = "/opt/moradel/moradel";
    int executableError = 0;
    bool executableGone = false; // removed or replaced on disk since it started
    std::uint64_t now = 0;       // microseconds

    std::set<std::string> parports = {"/dev/parport0"};
    std::map<std::string, int> parportOpenErrors;
    int claimError = 0;
    int forwardError = 0;
    int iopermError = 0;

    int fifoError = 0;
    int nice = 0;
    int lowestNice = 0;

    // --- record ---
    std::vector<std::string> calls;
    std::vector<int> openFds() const { return {m_open.begin(), m_open.end()}; }

    // --- LinuxSystem ---
    int readFile(const std::string &path, std::size_t maxBytes, std::string &contents) override
    {
        contents.clear();
        if (const auto error = readErrors.find(path); error != readErrors.end())
            return error->second;
        if (folders.count(path))
            return EISDIR;
        const auto found = files.find(path);
        if (found == files.end())
            return ENOENT;
        if (found->second.size() > maxBytes)
            return EFBIG;
        contents = found->second;
        return 0;
    }

    bool isDirectory(const std::string &path) override { return folders.count(path) != 0; }
    bool sameFile(const std::string &a, const std::string &b) override
    {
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
        if (!folders.count(folderOf(path)))
            return ENOENT;
        files[path]; // created when missing
        fd = m_nextFd++;
        m_paths[fd] = path;
        m_open.insert(fd);
        return 0;
    }

    int openTruncate(const std::string &path, int &fd) override
    {
        const int failure = openAppend(path, fd);
        if (failure == 0)
            files[path].clear();
        return failure;
    }

    int writeAll(int fd, const char *data, std::size_t size) noexcept override
    {
        if (writeError != 0)
            return writeError;
        files[m_paths[fd]].append(data, size);
        return 0;
    }

    void closeFile(int fd) noexcept override
    {
        calls.push_back("close " + std::to_string(fd));
        m_open.erase(fd);
    }

    int executablePath(std::string &path) override
    {
        if (executableError == 0)
            path = executable;
        return executableError;
    }

    bool executableRemoved() override { return executableGone; }

    std::uint64_t monotonicMicroseconds() noexcept override { return now; }

    int parportOpen(const std::string &device, int &fd) override
    {
        calls.push_back("open " + device);
        if (const auto error = parportOpenErrors.find(device); error != parportOpenErrors.end())
            return error->second;
        if (!parports.count(device))
            return ENOENT;
        fd = m_nextFd++;
        m_open.insert(fd);
        return 0;
    }

    int parportClaim(int) override { return record("claim", claimError); }
    int parportForward(int) override { return record("forward", forwardError); }

    int parportWriteData(int, BYTE value) noexcept override
    {
        return record("data " + hex(value, 2), 0);
    }

    int parportWriteControl(int, BYTE value) noexcept override
    {
        return record("control " + hex(value, 2), 0);
    }

    void parportRelease(int) noexcept override { calls.push_back("release"); }

    int ioperm(WORD from, DWORD count, bool on) override
    {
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

    int setFifoPriority(int priority) override
    {
        return record("fifo " + std::to_string(priority), fifoError);
    }

    int setNormalScheduling() override { return record("normal", 0); }
    int niceValue() override { return nice; }

    int setNiceValue(int value) override
    {
        nice = value;
        return record("nice " + std::to_string(value), 0);
    }

    int lowestNiceAllowed() override { return lowestNice; }

    int setTimerSlack(unsigned long nanoseconds) override
    {
        return record("slack " + std::to_string(nanoseconds), 0);
    }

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
        return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    }

    int record(std::string call, int error)
    {
        calls.push_back(std::move(call));
        return error;
    }

    int m_nextFd = 3;
    std::map<int, std::string> m_paths;
    std::set<int> m_open;
};

} // namespace support
