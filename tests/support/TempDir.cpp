// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace support {

TempDir::TempDir()
{
    // mkdtemp replaces the six X in place with a unique ending, so it needs a writable string, and
    // pattern holds the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "moradel-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
    // Open to others, so that a child running as another user reaches what lies inside.
    std::filesystem::permissions(m_path, std::filesystem::perms(0755));
}

TempDir::~TempDir()
{
    std::error_code error;
    // Give back the rights a test took away, or the folder cannot be emptied.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(m_path, error)) {
        // A folder gets its rights back when the walk meets it, which is before the iterator steps
        // down into it.
        if (entry.is_directory(error))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
    }
    std::filesystem::remove_all(m_path, error);
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Inserting into a stream that failed to open fails as well, so this one check covers the open
    // and the insertion.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

namespace {

// Who a child becomes: nobody where `unprivileged` asks for it (only from root), else no change.
struct ChildUser
{
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
    // Whether root's supplementary groups go too (the nobody of runInChild has always kept them).
    bool dropGroups = false;
};

// Forks and runs body in the child, whose exception message comes back through a pipe. How the
// child ended says the rest: exit 0 means that body ran and its message, if any, arrived, 2 that
// the user could not be changed, and 3 that the pipe broke.
ChildOutcome runChild(const std::function<void()> &body, ChildUser user)
{
    int channel[2];
    if (::pipe(channel) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    // The child leaves by _exit on these paths, so it does not run the exit handlers or flush the
    // stdio buffers that it inherited from the test program.
    if (child == 0) {
        ::close(channel[0]);
        // The user goes last: once root is given up, the process may no longer change its groups.
        if (user.change && ((user.dropGroups && ::setgroups(0, nullptr) != 0) ||
                            ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0))
            ::_exit(2);
        std::string message;
        try {
            body();
        } catch (const std::exception &error) {
            message = error.what();
        }
        const char *data = message.data();
        std::size_t left = message.size();
        // write may take only part of the message, so the loop carries on from where it stopped.
        while (left > 0) {
            const ssize_t put = ::write(channel[1], data, left);
            if (put <= 0)
                ::_exit(3);
            data += put;
            left -= std::size_t(put);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    ChildOutcome outcome;
    char buffer[512];
    ssize_t got = 0;
    // Reads to the end before waiting. A message larger than the pipe holds would otherwise block
    // the child in write and the parent in waitpid.
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        outcome.message.append(buffer, std::size_t(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Death by a signal is a result for the caller to judge, while a nonzero exit is a failure of
    // the helper and throws.
    if (WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the child failed");
    return outcome;
}

} // namespace

ChildOutcome runInChild(const std::function<void()> &body, bool unprivileged)
{
    // Without root there is no right to become another user, so the child simply stays who it is.
    return runChild(body, {unprivileged && ::geteuid() == 0, 65534, 65534, false});
}

ChildOutcome runInChildAs(uid_t uid, gid_t gid, const std::function<void()> &body)
{
    // Always asks for the change, so without root the child exits with 2 and runChild throws.
    return runChild(body, {true, uid, gid, true});
}

std::string runUnprivileged(const std::function<void()> &body)
{
    const ChildOutcome outcome = runInChild(body, true);
    if (outcome.signal != 0)
        throw std::runtime_error("the unprivileged child failed");
    return outcome.message;
}

} // namespace support
