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

// Starts the port driver from its configuration file and answers questions about its state.
// PortDriver::start reads and parses the file, then opens the trace, the back end and the VCD dump
// in that order; a step that fails gives null and a filled-in error. An output that would
// overwrite one of the program's files is only switched off, and description() says so. The data
// byte and the history come from the virtual port when that is the back end, and from the driver's
// own members otherwise, so m_kind must match the back end's type.
DriverError readFailure(platform::LinuxSystem &system, const std::string &path, int failure)
{
    const platform::TextArg file = Name(shownPath(path));
    const platform::TextArg folder = Name(shownPath(platform::FolderOf(path)));
    const platform::Text noFolder(MORADEL_TEXT("CoreTexts",
                                               "La cartella del driver %1 non esiste: avviare il "
                                               "programma dalla sua cartella di compilazione."),
                                  {folder});
    switch (failure) {
    case ENOENT:
        // ENOENT does not tell whether the file or its folder is missing, and the advice differs,
        // so the folder is looked up.
        if (!system.isDirectory(platform::FolderOf(path)))
            return {platform::ERROR_PATH_NOT_FOUND, noFolder};
        return {platform::ERROR_FILE_NOT_FOUND,
                platform::Text(MORADEL_TEXT("CoreTexts", "File del driver %1 mancante: ricompilare "
                                                         "(cmake --build build) o copiarvi "
                                                         "data/tavrenio.sys."),
                               {file})};
    // Some part of the path before the file name is not a folder, which calls for the same advice
    // as a missing one.
    case ENOTDIR:
        return {platform::ERROR_PATH_NOT_FOUND, noFolder};
    case EACCES:
    case EPERM:
        return {platform::ERROR_ACCESS_DENIED,
                platform::Text(MORADEL_TEXT("CoreTexts", "Permesso negato leggendo %1: renderlo "
                                                         "leggibile (chmod a+r)."),
                               {file})};
    case EISDIR:
        return {platform::ERROR_ACCESS_DENIED,
                platform::Text(MORADEL_TEXT("CoreTexts", "%1 è una cartella: al suo posto serve il "
                                                         "file del driver (data/tavrenio.sys)."),
                               {file})};
    // Taken as the answer to a file above the MaxDriverFileSize that start passes to readFile.
    case EFBIG:
        return {
            platform::ERROR_BAD_FORMAT,
            platform::Text(MORADEL_TEXT("CoreTexts", "%1 è troppo grande per essere il file "
                                                     "del driver: rimettere data/tavrenio.sys."),
                           {file})};
    case EINVAL:
        return {platform::ERROR_BAD_FORMAT,
                platform::Text(MORADEL_TEXT("CoreTexts", "%1 non è un file normale: rimettere al "
                                                         "suo posto data/tavrenio.sys."),
                               {file})};
    default:
        return {systemCode(failure),
                platform::Text(MORADEL_TEXT("CoreTexts", "Impossibile leggere %1: %2."),
                               {file, Of(errnoMeaning(failure))})};
    }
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
    // A code of 0 is what marks a parsed file; only then is parsed.config used.
    if (parsed.error.code != 0) {
        error = parsed.error;
        return nullptr;
    }
    const DriverConfig &config = parsed.config;
    // Read once and handed to the driver, the virtual port, the trace and the dump, so that their
    // times count from the same moment.
    const std::uint64_t startTime = system.monotonicMicroseconds();

    // Owned from here on, so each early return below also destroys whatever has been opened so
    // far.
    std::unique_ptr<PortDriver> driver(new PortDriver(system));
    driver->m_kind = config.port;
    driver->m_start = startTime;
    // A relative name is taken from the folder of the driver file, not from the working directory:
    // out.log beside /opt/x/tavrenio.sys means /opt/x/out.log. The name must not be empty, which
    // both callers check first.
    const auto besideDriverFile = [&](const std::string &name) {
        return name.front() == '/' ? name : platform::FolderOf(imagePath) + "/" + name;
    };
    // Opening an output creates or empties its file: never one that the program keeps.
    std::vector<ProgramFile> kept = {{imagePath, MORADEL_TEXT("CoreTexts", "il file del driver")}};
    kept.insert(kept.end(), programFiles.begin(), programFiles.end());
    // sameFile decides, not a comparison of the two strings. The pointer returned leads into kept,
    // so kept must not grow while one is in use.
    const auto keptAs = [&](const std::string &path) -> const ProgramFile * {
        for (const ProgramFile &file : kept) {
            if (system.sameFile(path, file.path))
                return &file;
        }
        return nullptr;
    };
    std::string tracePath = config.trace.empty() ? std::string() : besideDriverFile(config.trace);
    if (const ProgramFile *file = tracePath.empty() ? nullptr : keptAs(tracePath)) {
        //: %1 the file, %2 which of the program's files it is.
        driver->m_outputsRefused.push_back(
            platform::Text(MORADEL_TEXT("CoreTexts", "Traccia disattivata: trace in tavrenio.sys "
                                                     "indica %1, che è %2: indicare un altro "
                                                     "file."),
                           {Name(shownPath(tracePath)), Of(file->what)}));
        // An empty path means no trace from here on. The driver still starts, and the refusal
        // waits in m_outputsRefused for description().
        tracePath.clear();
    }
    std::string vcdPath = config.vcd.empty() ? std::string() : besideDriverFile(config.vcd);
    if (!vcdPath.empty()) {
        const ProgramFile trace = {tracePath, MORADEL_TEXT("CoreTexts", "il file della traccia")};
        const ProgramFile *file = keptAs(vcdPath);
        // The dump must not share the trace's file either. A trace that was refused has an empty
        // path by now and is not compared; a match with one of the program's files takes
        // precedence in the message.
        if (!file && !tracePath.empty() && system.sameFile(vcdPath, tracePath))
            file = &trace;
        if (file) {
            driver->m_outputsRefused.push_back(
                platform::Text(MORADEL_TEXT("CoreTexts", "VCD disattivato: vcd in tavrenio.sys "
                                                         "indica %1, che è %2: indicare un altro "
                                                         "file."),
                               {Name(shownPath(vcdPath)), Of(file->what)}));
            vcdPath.clear();
        }
    }

    // The trace first: it opens nothing that would need undoing if it fails.
    if (!tracePath.empty()) {
        driver->m_trace =
            PortTrace::open(system, tracePath, startTime, error,
                            config.traceNs ? TraceStamp::Nanoseconds : TraceStamp::Microseconds);
        // Unlike a refused path, a trace that cannot be opened stops the start.
        if (!driver->m_trace)
            return nullptr;
    }
    // Each open sets error itself when it returns null, so one check after the switch serves all
    // of them. A Direct configuration must carry allow, which is dereferenced here and again
    // below.
    switch (config.port) {
    case PortKind::Virtual:
        driver->m_backend =
            std::make_unique<VirtualPort>(config.base.value_or(DefaultBase), system, startTime,
                                          config.switches, DriveLinesNamed(lineNames));
        break;
    case PortKind::Ppdev:
        // The base is passed on still optional, without DefaultBase filled in; the port that opens
        // is asked for its base() afterwards.
        driver->m_backend = PpdevPort::open(system, config.device, config.base, error);
        break;
    case PortKind::Direct:
        driver->m_backend = DirectPort::open(system, *config.allow, error, config.base);
        break;
    case PortKind::Gpio:
        driver->m_backend =
            GpioPort::open(system, config.chip, config.lines, config.base.value_or(DefaultBase),
                           error, config.inputs, config.debounceMilliseconds);
        break;
    case PortKind::Ftdi:
        driver->m_backend = FtdiPort::open(system, config.device, config.base.value_or(DefaultBase),
                                           error, config.inputs);
        break;
    }
    if (!driver->m_backend)
        return nullptr;
    // Right as it stands for Virtual, Gpio and Ftdi, which were opened with this same value. Ppdev
    // and Direct replace it below.
    driver->m_dataPort = config.base.value_or(DefaultBase);
    switch (config.port) {
    case PortKind::Virtual:
        break;
    case PortKind::Ppdev:
        driver->m_dataPort = static_cast<const PpdevPort *>(driver->m_backend.get())->base();
        driver->m_rig = "ppdev " + shownPath(config.device);
        break;
    case PortKind::Direct:
        // Without a base, the first allowed port serves as the data port.
        driver->m_dataPort = config.base.value_or(config.allow->first);
        // A range of one port is written as a single address, a longer one as first and last
        // joined by a hyphen.
        driver->m_rig =
            "direct " + hexText(config.allow->first) +
            (config.allow->last == config.allow->first ? std::string()
                                                       : "-" + hexText(config.allow->last));
        break;
    case PortKind::Gpio:
        driver->m_rig = "gpio " + shownPath(config.chip);
        break;
    case PortKind::Ftdi:
        driver->m_rig = "ftdi " + config.device;
        break;
    }
    // Last, so that a back end that fails to open leaves no dump behind it.
    if (!vcdPath.empty()) {
        WORD port = config.base.value_or(DefaultBase);
        // Only the virtual port can tell what its data register holds at the start; for real
        // devices the value stays unset.
        std::optional<BYTE> initial;
        if (const VirtualPort *virtualPort = driver->virtualPort())
            initial = virtualPort->registers()[0];
        else if (config.port == PortKind::Ppdev)
            port = static_cast<const PpdevPort *>(driver->m_backend.get())->base();
        else if (config.port == PortKind::Direct)
            port = config.allow->first;
        // A Direct dump is given the first allowed port even when a base is configured, so port
        // can differ from m_dataPort.
        driver->m_vcd = VcdDump::open(system, vcdPath, startTime, port, initial, config.vcdBus,
                                      driver->m_backend->description().italian(), error, lineNames);
        if (!driver->m_vcd)
            return nullptr;
    }
    // On success the caller's error is cleared, whatever it held before the call.
    error = {};
    return driver;
}

PortDriver::~PortDriver() = default;

// Null for every real device, which is how the methods below choose between the port's state and
// the driver's own. The static_cast relies on start having created a VirtualPort for exactly this
// kind.
const VirtualPort *PortDriver::virtualPort() const
{
    return m_kind == PortKind::Virtual ? static_cast<const VirtualPort *>(m_backend.get())
                                       : nullptr;
}

VirtualPort *PortDriver::virtualPort()
{
    return m_kind == PortKind::Virtual ? static_cast<VirtualPort *>(m_backend.get()) : nullptr;
}

// The virtual port's first register is the data byte itself; the other back ends are not read, and
// m_data answers for them.
BYTE PortDriver::data() const
{
    if (const VirtualPort *port = virtualPort())
        return port->registers()[0];
    return m_data;
}

// Turning it on twice keeps the history already gathered; turning it off discards it. For a real
// device the new history starts from the current m_data and has the same capacity as the virtual
// port's.
void PortDriver::keepHistory(bool on)
{
    if (VirtualPort *port = virtualPort())
        port->keepHistory(on);
    else if (!on)
        m_history.reset();
    else if (!m_history)
        m_history = std::make_unique<WriteHistory>(VirtualPort::HistoryCapacity, m_data);
}

// For a real device this is null while no history is kept, and a pointer obtained earlier is dead
// after keepHistory(false).
const WriteHistory *PortDriver::history() const
{
    if (const VirtualPort *port = virtualPort())
        return port->history();
    return m_history.get();
}

std::uint64_t PortDriver::elapsedMicroseconds() const
{
    const std::uint64_t now = m_system.monotonicMicroseconds();
    // The values are unsigned, so a reading before m_start would wrap to a huge number: 400 - 500
    // must give 0, not nearly 2^64.
    return now >= m_start ? now - m_start : 0;
}

// One line, built anew on each call: the back end, its failures if there are any, the open trace
// and dump, then the outputs refused at the start. Write failures that happen later therefore show
// up in the next call.
platform::Text PortDriver::description() const
{
    std::vector<platform::Text> sentences = {m_backend->description()};
    if (platform::Text failed = m_backend->failure(); !failed.empty())
        sentences.push_back(std::move(failed));
    if (m_trace)
        sentences.push_back(platform::Text(MORADEL_TEXT("CoreTexts", "Traccia in %1."),
                                           {Name(shownPath(m_trace->path()))}));
    if (m_vcd)
        sentences.push_back(platform::Text(MORADEL_TEXT("CoreTexts", "VCD in %1."),
                                           {Name(shownPath(m_vcd->path()))}));
    sentences.insert(sentences.end(), m_outputsRefused.begin(), m_outputsRefused.end());
    return platform::Text::Join(sentences, " ");
}

} // namespace backends
