// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/PpdevPort.h"

#include <cerrno>

namespace backends {

namespace {

std::string openFailure(const std::string &device, int error, const char *step)
{
    const std::string shown = shownPath(device);
    switch (error) {
    case ENOENT:
        return "Dispositivo " + shown +
               " assente: caricare il modulo ppdev (sudo modprobe ppdev) o correggere device in "
               "tavrenio.sys.";
    case EACCES:
    case EPERM:
        return "Permesso negato su " + shown +
               ": aggiungere l'utente al gruppo lp (sudo usermod -aG lp $USER) e rientrare "
               "nella sessione.";
    case EBUSY:
        return shown + " è occupato: liberarlo dal modulo lp (sudo rmmod lp).";
    case ENXIO:
    case ENODEV:
        return "Nessuna porta parallela risponde a " + shown +
               ": controllare la porta nel BIOS e il modulo parport_pc (sudo modprobe "
               "parport_pc).";
    case ENOTTY:
        return shown + " non è una porta parallela (ppdev): correggere device in tavrenio.sys.";
    default:
        return std::string("Impossibile ") + step + " " + shown + ": " + errnoMeaning(error) + ".";
    }
}

// The first decimal number of a base-addr file ("888\t1912").
std::optional<WORD> firstDecimal(const std::string &text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    DWORD value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        value = value * 10 + DWORD(text[i] - '0');
        if (value > 0xFFFF)
            return std::nullopt;
    }
    if (digits == 0 || value == 0)
        return std::nullopt;
    return WORD(value);
}

// The /proc folder of the parport behind /dev/parportN; empty for other names.
std::string parportProcFolder(const std::string &device)
{
    const auto slash = device.find_last_of('/');
    const std::string name = slash == std::string::npos ? device : device.substr(slash + 1);
    const std::string prefix = "parport";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return {};
    const std::string number = name.substr(prefix.size());
    if (number.find_first_not_of("0123456789") != std::string::npos || number.size() > 3)
        return {};
    return "/proc/sys/dev/parport/parport" + number;
}

// The kernel's name for whoever holds the port now ("ppdev0", "lp0"); empty when it is free or
// when /proc does not say.
std::string parportHolder(platform::LinuxSystem &system, const std::string &device)
{
    const std::string folder = parportProcFolder(device);
    std::string text;
    if (folder.empty() || system.readFile(folder + "/devices/active", 256, text) != 0)
        return {};
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text == "none" ? std::string() : text;
}

} // namespace

std::string parportBaseFile(const std::string &device)
{
    const std::string folder = parportProcFolder(device);
    return folder.empty() ? folder : folder + "/base-addr";
}

std::unique_ptr<PpdevPort> PpdevPort::open(platform::LinuxSystem &system, const std::string &device,
                                           std::optional<WORD> base, DriverError &error)
{
    int fd = -1;
    if (const int failure = system.parportOpen(device, fd); failure != 0) {
        error = {systemCode(failure), openFailure(device, failure, "aprire")};
        return nullptr;
    }
    // From here on the destructor releases and closes on every failure.
    std::unique_ptr<PpdevPort> port(new PpdevPort(system, fd, device, base.value_or(0)));
    if (!base) {
        const std::string file = parportBaseFile(device);
        std::string text;
        const int failure = file.empty() ? ENOENT : system.readFile(file, 256, text);
        const auto found = failure == 0 ? firstDecimal(text) : std::nullopt;
        if (!found) {
            error = {platform::ERROR_BAD_FORMAT,
                     "Indirizzo base di " + shownPath(device) + " sconosciuto" +
                         (file.empty() ? std::string() : " (" + shownPath(file) + " illeggibile)") +
                         ": aggiungere base = 378, o l'indirizzo della porta, a tavrenio.sys."};
            return nullptr;
        }
        port->m_base = *found;
    }
    // PPCLAIM sleeps for as long as another program holds the port, which would hang the start.
    if (const std::string holder = parportHolder(system, device); !holder.empty()) {
        error = {ERROR_BUSY, shownPath(device) + " è già in uso (" + holder +
                                 "): chiudere il programma che lo tiene e riavviare Moradel."};
        return nullptr;
    }
    if (const int failure = system.parportClaim(fd); failure != 0) {
        error = {systemCode(failure), openFailure(device, failure, "riservare")};
        return nullptr;
    }
    port->m_claimed = true;
    if (const int failure = system.parportForward(fd); failure != 0) {
        error = {systemCode(failure), openFailure(device, failure, "mettere in uscita")};
        return nullptr;
    }
    return port;
}

PpdevPort::PpdevPort(platform::LinuxSystem &system, int fd, std::string device, WORD base)
    : m_system(system)
    , m_fd(fd)
    , m_device(std::move(device))
    , m_base(base)
{}

PpdevPort::~PpdevPort()
{
    if (m_claimed)
        m_system.parportRelease(m_fd);
    m_system.closeFile(m_fd);
}

void PpdevPort::write(WORD port, DWORD width, DWORD value) noexcept
{
    forEachByte(port, width, value, [this](WORD address, BYTE byte) {
        int failure = 0;
        if (address == m_base)
            failure = m_system.parportWriteData(m_fd, byte);
        else if (DWORD(address) == DWORD(m_base) + 2)
            failure = m_system.parportWriteControl(m_fd, byte);
        if (failure != 0)
            m_failures.record(failure);
    });
}

std::string PpdevPort::failure() const
{
    return m_failures.text("alla porta " + shownPath(m_device),
                           "se la scheda è stata tolta, rimetterla e riavviare Moradel.");
}

std::string PpdevPort::description() const
{
    return "Porta parallela " + shownPath(m_device) + " a " + hexText(m_base) +
           " (ppdev): registri dati (" + hexText(m_base) + ") e controllo (" +
           hexText(DWORD(m_base) + 2) + ").";
}

} // namespace backends
