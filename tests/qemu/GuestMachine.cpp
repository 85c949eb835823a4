// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/qemu/GuestMachine.h"

#include "platform/linux/FtdiLibrary.h"
#include "tests/qemu/Initramfs.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace guest {

namespace {

// Packs the guest programs, kernel modules and the host's shared libraries into an initramfs,
// boots it in QEMU as a child process and turns the console output into a Result. Extra QEMU
// arguments gather in the object and join the command line when boot() runs, so they must be added
// before it. The archive, console text, error output and trace log pass through files in the work
// folder, and the trace log is read from there on request, after a boot.
constexpr const char *Firmware = "/usr/share/qemu/qboot.rom";
constexpr const char *Busybox = "/bin/busybox";

// Runs only in the forked child, between fork and exec. A failure leaves through _exit, so the
// child neither returns into the test's code nor flushes output buffers copied from the parent.
void redirect(int fd, const std::string &path, int flags)
{
    const int file = ::open(path.c_str(), flags, 0644);
    if (file < 0 || ::dup2(file, fd) < 0)
        ::_exit(126);
    ::close(file);
}

// The shared libraries that a program loads, the loader with them, as ldd finds them here.
std::vector<std::string> sharedLibraries(const std::string &program)
{
    std::vector<std::string> libraries;
    FILE *ldd = ::popen(("ldd '" + program + "' 2>/dev/null").c_str(), "r");
    if (!ldd)
        throw std::runtime_error("ldd failed");
    char line[4096];
    while (std::fgets(line, sizeof line, ldd)) {
        // "\tlibc.so.6 => /lib/x86_64-linux-gnu/libc.so.6 (0x...)", "\t/lib64/ld-linux... (0x...)"
        const char *path = std::strchr(line, '/');
        // Lines without a slash name no file to pack, such as the one for the kernel's virtual
        // library.
        if (!path)
            continue;
        // The path ends at the first space or newline, which drops the load address: the first
        // line above gives "/lib/x86_64-linux-gnu/libc.so.6".
        libraries.emplace_back(path, std::strcspn(path, " \n"));
    }
    ::pclose(ldd);
    return libraries;
}

// Where this machine's loader finds a library that a program opens with dlopen, which ldd does
// not see.
std::string libraryPath(const char *soname)
{
    void *handle = ::dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        throw std::runtime_error(std::string("cannot load ") + soname);
    link_map *map = nullptr;
    std::string path;
    // The name belongs to the loader's link map, so it is copied before dlclose can release it.
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
        path = map->l_name;
    ::dlclose(handle);
    // An absolute path is required because boot() cuts off the first character to get the name
    // inside the archive.
    if (path.empty() || path[0] != '/')
        throw std::runtime_error(std::string("no path for ") + soname);
    return path;
}

// The guest program's libraries with libftdi1 and those it loads, each once.
std::vector<std::string> guestLibraries()
{
    std::vector<std::string> libraries = sharedLibraries(MORADEL_GUEST_PROGRAM);
    const std::string ftdi = libraryPath(platform::FtdiLibrary::Soname);
    std::vector<std::string> more = sharedLibraries(ftdi);
    // ldd lists what a library depends on, not the library itself.
    more.push_back(ftdi);
    for (std::string &library : more) {
        if (std::find(libraries.begin(), libraries.end(), library) == libraries.end())
            libraries.push_back(std::move(library));
    }
    return libraries;
}

} // namespace

std::string kernelFolder()
{
    return MORADEL_KERNEL_FOLDER;
}

GuestMachine::GuestMachine(std::string mode, std::string work)
    : m_mode(std::move(mode))
    , m_work(std::move(work))
{}

void GuestMachine::addArguments(const std::vector<std::string> &arguments)
{
    m_arguments.insert(m_arguments.end(), arguments.begin(), arguments.end());
}

void GuestMachine::trace(const std::string &event)
{
    addArguments({"-trace", event});
}

std::string GuestMachine::traceLog() const
{
    return support::readFile(file("trace.log"));
}

GuestMachine::Result GuestMachine::boot(double timeLimitSeconds)
{
    const std::string kernel = kernelFolder();
    Initramfs initramfs;
    for (const char *folder : {"bin", "dev", "proc", "sys", "tmp", "modules", "moradel"})
        initramfs.addDirectory(folder);
    // 5, 1 is Linux's console device. The kernel opens it for init's standard streams before init
    // could create any device itself.
    initramfs.addCharacterDevice("dev/console", 5, 1);
    initramfs.addFile("init", MORADEL_GUEST_INIT, 0755);
    initramfs.addFile("bin/busybox", Busybox, 0755);
    for (const char *module :
         {"parport", "parport_pc", "ppdev", "configfs", "irq_sim", "gpio-sim", "usb-common",
          "usbcore", "udc-core", "dummy_hcd", "libcomposite", "usb_f_fs"})
        initramfs.addFile(std::string("modules/") + module + ".ko", kernel + "/" + module + ".ko",
                          0644);
    initramfs.addFile("moradel/moradel-guest", MORADEL_GUEST_PROGRAM, 0755);
    initramfs.addFile("moradel/moradel-ftdi-model", MORADEL_FTDI_MODEL, 0755);
    // The guest program loads libftdi1, whose libudev Debian ships only shared: it runs on the
    // host's own libraries, at their own paths.
    std::vector<std::string> folders;
    for (const std::string &library : guestLibraries()) {
        // Adds each parent folder, outermost first, because the kernel's unpacker does not create
        // missing ones. The search starts after the leading slash:
        // "/lib/x86_64-linux-gnu/libc.so.6" gives "lib", then "lib/x86_64-linux-gnu".
        for (std::size_t slash = library.find('/', 1); slash != std::string::npos;
             slash = library.find('/', slash + 1)) {
            const std::string folder = library.substr(1, slash - 1);
            // Libraries share folders, so the list keeps each one from being added twice.
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
                initramfs.addDirectory(folder);
                folders.push_back(folder);
            }
        }
        initramfs.addFile(library.substr(1), library, 0755);
    }
    initramfs.write(file("initramfs.cpio"));

    // panic=-1 makes a panicking kernel restart at once, and -no-reboot turns that restart into
    // QEMU's exit, so a panic does not have to wait for the time limit.
    std::vector<std::string> arguments = {"qemu-system-x86_64",
                                          "-nodefaults",
                                          "-nographic",
                                          "-no-reboot",
                                          "-serial",
                                          "stdio",
                                          "-bios",
                                          Firmware,
                                          "-m",
                                          "256M",
                                          "-smp",
                                          "1",
                                          "-kernel",
                                          kernel + "/vmlinux",
                                          "-initrd",
                                          file("initramfs.cpio"),
                                          "-append",
                                          "console=ttyS0 loglevel=1 panic=-1 moradel=" + m_mode,
                                          "-D",
                                          file("trace.log")};
    arguments.insert(arguments.end(), m_arguments.begin(), m_arguments.end());

    Result result;
    const auto started = std::chrono::steady_clock::now();
    const pid_t qemu = ::fork();
    if (qemu < 0)
        throw std::runtime_error("fork failed");
    if (qemu == 0) {
        redirect(0, "/dev/null", O_RDONLY);
        redirect(1, file("console.txt"), O_WRONLY | O_CREAT | O_TRUNC);
        redirect(2, file("qemu-errors.txt"), O_WRONLY | O_CREAT | O_TRUNC);
        std::vector<char *> argv;
        // These pointers refer to the strings in arguments, which must stay unchanged until
        // execvp; the null pointer added after them marks the end of the list.
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    const auto limit = started + std::chrono::duration<double>(timeLimitSeconds);
    int status = 0;
    // WNOHANG returns 0 while QEMU still runs, so the loop can check the limit between sleeps of
    // 20 ms. The measured time can therefore exceed the real run by about one sleep.
    while (::waitpid(qemu, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limit) {
            ::kill(qemu, SIGKILL);
            ::waitpid(qemu, &status, 0);
            // Marks a boot killed at the limit, after the second waitpid has collected the
            // process.
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Exit codes 126 from a failed redirection and 127 from a failed exec also count as not
    // powered off.
    result.poweredOff = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.qemuErrors = support::readFile(file("qemu-errors.txt"));

    std::istringstream console(support::readFile(file("console.txt")));
    for (std::string line; std::getline(console, line);) {
        // getline removes only the line feed, while a serial console ends its lines with a
        // carriage return as well.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Parses the number after the four characters of "@up ", so "@up 1.25" gives 1.25. The
        // line also stays in the console list, and without one initSeconds keeps its -1.
        if (line.rfind("@up ", 0) == 0)
            result.initSeconds = std::atof(line.c_str() + 4);
        result.console.push_back(line);
    }
    return result;
}

} // namespace guest
