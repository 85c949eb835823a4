// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/PortDriver.h"

#include "platform/FileIO.h"

#include "platform/linux/driver/DirectPort.h"
#include "platform/linux/driver/FtdiPort.h"
#include "platform/linux/driver/GpioPort.h"
#include "platform/linux/driver/PpdevPort.h"

#include <cerrno>

namespace backends {

namespace {

DriverError readFailure(platform::LinuxSystem &system, const std::string &path, int failure)
{
    const std::string file = shownPath(path);
    const std::string folder = shownPath(platform::FolderOf(path));
    switch (failure) {
    case ENOENT:
        if (!system.isDirectory(platform::FolderOf(path)))
            return {platform::ERROR_PATH_NOT_FOUND,
                    "La cartella del driver " + folder +
                        " non esiste: avviare il programma dalla sua cartella di compilazione."};
        return {platform::ERROR_FILE_NOT_FOUND,
                "File del driver " + file +
                    " mancante: ricompilare (cmake --build build) o copiarvi data/tavrenio.sys."};
    case ENOTDIR:
        return {platform::ERROR_PATH_NOT_FOUND,
                "La cartella del driver " + folder +
                    " non esiste: avviare il programma dalla sua cartella di compilazione."};
    case EACCES:
    case EPERM:
        return {platform::ERROR_ACCESS_DENIED,
                "Permesso negato leggendo " + file + ": renderlo leggibile (chmod a+r)."};
    case EISDIR:
        return {platform::ERROR_ACCESS_DENIED,
                file +
                    " è una cartella: al suo posto serve il file del driver (data/tavrenio.sys)."};
    case EFBIG:
        return {platform::ERROR_BAD_FORMAT,
                file +
                    " è troppo grande per essere il file del driver: rimettere data/tavrenio.sys."};
    case EINVAL:
        return {platform::ERROR_BAD_FORMAT,
                file + " non è un file normale: rimettere al suo posto data/tavrenio.sys."};
    default:
        return {systemCode(failure),
                "Impossibile leggere " + file + ": " + errnoMeaning(failure) + "."};
    }
}

// The reason an output is left off: the file that it names is one the program keeps.
std::string refusedOutput(const char *output, const char *key, const std::string &path,
                          const std::string &what)
{
    return std::string(" ") + output + " " + key + " in tavrenio.sys indica " + shownPath(path) +
           ", che è " + what + ": indicare un altro file.";
}

} // namespace

std::unique_ptr<PortDriver> PortDriver::start(platform::LinuxSystem &system,
                                              const std::string &imagePath, DriverError &error,
                                              const std::vector<ProgramFile> &programFiles,
                                              const VcdLineNames &lineNames)
{
    std::string text;
    if (const int failure = system.readFile(imagePath, MaxDriverFileSize, text); failure != 0) {
        error = readFailure(system, imagePath, failure);
        return nullptr;
    }
    const DriverFileResult parsed = parseDriverFile(text, platform::FileNameOf(imagePath));
    if (parsed.error.code != 0) {
        error = parsed.error;
        return nullptr;
    }
    const DriverConfig &config = parsed.config;
    const std::uint64_t startTime = system.monotonicMicroseconds();

    std::unique_ptr<PortDriver> driver(new PortDriver);
    driver->m_kind = config.port;
    const auto besideDriverFile = [&](const std::string &name) {
        return name.front() == '/' ? name : platform::FolderOf(imagePath) + "/" + name;
    };
    // Opening an output creates or empties its file: never one that the program keeps.
    std::vector<ProgramFile> kept = {{imagePath, "il file del driver"}};
    kept.insert(kept.end(), programFiles.begin(), programFiles.end());
    const auto keptAs = [&](const std::string &path) -> const ProgramFile * {
        for (const ProgramFile &file : kept) {
            if (system.sameFile(path, file.path))
                return &file;
        }
        return nullptr;
    };
    std::string tracePath = config.trace.empty() ? std::string() : besideDriverFile(config.trace);
    if (const ProgramFile *file = tracePath.empty() ? nullptr : keptAs(tracePath)) {
        driver->m_outputsRefused +=
            refusedOutput("Traccia disattivata:", "trace", tracePath, file->what);
        tracePath.clear();
    }
    std::string vcdPath = config.vcd.empty() ? std::string() : besideDriverFile(config.vcd);
    if (!vcdPath.empty()) {
        const ProgramFile trace = {tracePath, "il file della traccia"};
        const ProgramFile *file = keptAs(vcdPath);
        if (!file && !tracePath.empty() && system.sameFile(vcdPath, tracePath))
            file = &trace;
        if (file) {
            driver->m_outputsRefused +=
                refusedOutput("VCD disattivato:", "vcd", vcdPath, file->what);
            vcdPath.clear();
        }
    }

    // The trace first: it opens nothing that would need undoing if it fails.
    if (!tracePath.empty()) {
        driver->m_trace =
            PortTrace::open(system, tracePath, startTime, error,
                            config.traceNs ? TraceStamp::Nanoseconds : TraceStamp::Microseconds);
        if (!driver->m_trace)
            return nullptr;
    }
    switch (config.port) {
    case PortKind::Virtual:
        driver->m_backend =
            std::make_unique<VirtualPort>(config.base.value_or(DefaultBase), system, startTime);
        break;
    case PortKind::Ppdev:
        driver->m_backend = PpdevPort::open(system, config.device, config.base, error);
        break;
    case PortKind::Direct:
        driver->m_backend = DirectPort::open(system, *config.allow, error);
        break;
    case PortKind::Gpio:
        driver->m_backend = GpioPort::open(system, config.chip, config.lines,
                                           config.base.value_or(DefaultBase), error);
        break;
    case PortKind::Ftdi:
        driver->m_backend =
            FtdiPort::open(system, config.device, config.base.value_or(DefaultBase), error);
        break;
    }
    if (!driver->m_backend)
        return nullptr;
    // Last, so that a back end that fails to open leaves no dump behind it.
    if (!vcdPath.empty()) {
        WORD port = config.base.value_or(DefaultBase);
        std::optional<BYTE> initial;
        if (const VirtualPort *virtualPort = driver->virtualPort())
            initial = virtualPort->registers()[0];
        else if (config.port == PortKind::Ppdev)
            port = static_cast<const PpdevPort *>(driver->m_backend.get())->base();
        else if (config.port == PortKind::Direct)
            port = config.allow->first;
        driver->m_vcd = VcdDump::open(system, vcdPath, startTime, port, initial, config.vcdBus,
                                      driver->m_backend->description(), error, lineNames);
        if (!driver->m_vcd)
            return nullptr;
    }
    error = {};
    return driver;
}

PortDriver::~PortDriver() = default;

const VirtualPort *PortDriver::virtualPort() const
{
    return m_kind == PortKind::Virtual ? static_cast<const VirtualPort *>(m_backend.get())
                                       : nullptr;
}

VirtualPort *PortDriver::virtualPort()
{
    return m_kind == PortKind::Virtual ? static_cast<VirtualPort *>(m_backend.get()) : nullptr;
}

std::string PortDriver::description() const
{
    std::string text = m_backend->description();
    if (const std::string failed = m_backend->failure(); !failed.empty())
        text += " " + failed;
    if (m_trace)
        text += " Traccia in " + shownPath(m_trace->path()) + ".";
    if (m_vcd)
        text += " VCD in " + shownPath(m_vcd->path()) + ".";
    return text + m_outputsRefused;
}

} // namespace backends
