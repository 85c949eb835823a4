// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/PpdevPort.h"

#include "platform/PortDriverProtocol.h"

#include <cerrno>

namespace backends {

namespace {

// `step` says what failed, with the device as %1 and why as %2.
platform::Text openFailure(const std::string &device, int error, platform::TextSource step)
{
    const platform::TextArg shown = Name(shownPath(device));
    // The open, claim and forward steps of PpdevPort::open all report through here. Codes with a
    // known remedy get their own advice and ignore step; the others name the failed step and the
    // meaning of the code.
    switch (error) {
    case ENOENT:
        return platform::Text(MORADEL_TEXT("CoreTexts", "Dispositivo %1 assente: caricare il "
                                                        "modulo ppdev (sudo modprobe ppdev) o "
                                                        "correggere device in tavrenio.sys."),
                              {shown});
    case EACCES:
    case EPERM:
        return platform::Text(MORADEL_TEXT("CoreTexts", "Permesso negato su %1: aggiungere "
                                                        "l'utente al gruppo lp (sudo usermod -aG "
                                                        "lp $USER) e rientrare nella sessione."),
                              {shown});
    case EBUSY:
        return platform::Text(
            MORADEL_TEXT("CoreTexts", "%1 è occupato: liberarlo dal modulo lp (sudo rmmod lp)."),
            {shown});
    case ENXIO:
    case ENODEV:
        return platform::Text(MORADEL_TEXT("CoreTexts", "Nessuna porta parallela risponde a %1: "
                                                        "controllare la porta nel BIOS e il "
                                                        "modulo parport_pc (sudo modprobe "
                                                        "parport_pc)."),
                              {shown});
    // The device opened but does not know the ppdev requests, as happens when the path names some
    // other kind of device.
    case ENOTTY:
        return platform::Text(MORADEL_TEXT("CoreTexts", "%1 non è una porta parallela (ppdev): "
                                                        "correggere device in tavrenio.sys."),
                              {shown});
    default:
        return platform::Text(step, {shown, Of(errnoMeaning(error))});
    }
}

// The first decimal number of a base-addr file ("888\t1912").
std::optional<WORD> firstDecimal(const std::string &text)
{
    // Reading stops at the first character that is not a digit, so "888\t1912" gives 888, which is
    // 0x378, and the second number is ignored.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    DWORD value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        value = value * 10 + DWORD(text[i] - '0');
        // Checked after each digit, so value is at most 65535 before the next multiplication and
        // the DWORD cannot overflow, however long the number is.
        if (value > 0xFFFF)
            return std::nullopt;
    }
    // An address of 0 is treated like missing digits: the base stays unknown and open asks for one
    // in the driver file.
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
    // The name needs something after the prefix, so a plain "parport" is refused here.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return {};
    const std::string number = name.substr(prefix.size());
    // Only one to three digits get through, so nothing else from the device name, such as a
    // further path, ends up in the /proc path. "/dev/parport0" leads to
    // "/proc/sys/dev/parport/parport0".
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
    // A failed read counts as a free port: open then goes on to the claim instead of refusing a
    // port whose state it cannot learn.
    if (folder.empty() || system.readFile(folder + "/devices/active", 256, text) != 0)
        return {};
    // The line end has to go before the comparison below, or "none\n" would be taken for the name
    // of a holder.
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
    // A failure here returns before any PpdevPort exists, so there is no descriptor to close and
    // nothing to release.
    if (const int failure = system.parportOpen(device, fd); failure != 0) {
        error = {
            systemCode(failure),
            openFailure(device, failure, MORADEL_TEXT("CoreTexts", "Impossibile aprire %1: %2."))};
        return nullptr;
    }
    // From here on the destructor releases and closes on every failure.
    std::unique_ptr<PpdevPort> port(new PpdevPort(system, fd, device, base.value_or(0)));
    // A base given by the caller is used as it is, without looking at /proc. Otherwise m_base
    // stays 0 until the lookup succeeds, and the port is not returned if it fails.
    if (!base) {
        const std::string file = parportBaseFile(device);
        std::string text;
        // ENOENT only marks the lookup as failed when the device name leads to no /proc file; the
        // error reported below is ERROR_BAD_FORMAT in either case.
        const int failure = file.empty() ? ENOENT : system.readFile(file, 256, text);
        const auto found = failure == 0 ? firstDecimal(text) : std::nullopt;
        if (!found) {
            // With no file to name, the message leaves out the path that the second one shows as
            // unreadable.
            if (file.empty()) {
                error = {platform::ERROR_BAD_FORMAT,
                         platform::Text(MORADEL_TEXT("CoreTexts",
                                                     "Indirizzo base di %1 sconosciuto: aggiungere "
                                                     "base = 378, o l'indirizzo della porta, a "
                                                     "tavrenio.sys."),
                                        {Name(shownPath(device))})};
                return nullptr;
            }
            //: %1 the device, %2 the file in /proc that gives its address.
            error = {platform::ERROR_BAD_FORMAT,
                     platform::Text(MORADEL_TEXT("CoreTexts",
                                                 "Indirizzo base di %1 sconosciuto (%2 "
                                                 "illeggibile): aggiungere base = 378, o "
                                                 "l'indirizzo della porta, a tavrenio.sys."),
                                    {Name(shownPath(device)), Name(shownPath(file))})};
            return nullptr;
        }
        port->m_base = *found;
    }
    // PPCLAIM sleeps for as long as another program holds the port, which would hang the start.
    if (const std::string holder = parportHolder(system, device); !holder.empty()) {
        //: %1 the device, %2 the kernel's name for whoever holds it (lp0).
        error = {ERROR_BUSY,
                 platform::Text(MORADEL_TEXT("CoreTexts", "%1 è già in uso (%2): chiudere il "
                                                          "programma che lo tiene e riavviare "
                                                          "Moradel."),
                                {Name(shownPath(device)), Name(holder)})};
        return nullptr;
    }
    // The claim comes before the direction is set, because ppdev refuses port operations from a
    // descriptor that has not claimed the port.
    if (const int failure = system.parportClaim(fd); failure != 0) {
        error = {systemCode(failure),
                 openFailure(device, failure,
                             MORADEL_TEXT("CoreTexts", "Impossibile riservare %1: %2."))};
        return nullptr;
    }
    // Set between the two steps so that the destructor releases the port if setting the direction
    // fails, but does not release one that was never claimed.
    port->m_claimed = true;
    if (const int failure = system.parportForward(fd); failure != 0) {
        error = {systemCode(failure),
                 openFailure(device, failure,
                             MORADEL_TEXT("CoreTexts", "Impossibile mettere in uscita %1: %2."))};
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
    // The release needs the descriptor, so it comes before the close.
    if (m_claimed)
        m_system.parportRelease(m_fd);
    m_system.closeFile(m_fd);
}

void PpdevPort::write(WORD port, DWORD width, DWORD value) noexcept
{
    // Each byte is matched by its own address, so a wide write that starts below the base can
    // still reach the data register, and one that covers both registers updates both.
    forEachByte(port, width, value, [this](WORD address, BYTE byte) {
        int failure = 0;
        if (address == m_base)
            failure = m_system.parportWriteData(m_fd, byte);
        else if (DWORD(address) == DWORD(m_base) + 2)
            failure = m_system.parportWriteControl(m_fd, byte);
        // A dropped byte leaves failure at 0 and is not recorded. A failed one is recorded without
        // stopping the remaining bytes, and the text comes out later through failure().
        if (failure != 0)
            m_failures.record(failure);
    });
}

bool PpdevPort::readByte(WORD address, BYTE &value, BYTE &inputs) noexcept
{
    // These values stand for any address other than the status register: the read succeeds with 0,
    // and the empty mask says that no bit comes from a real line.
    value = 0;
    inputs = 0;
    if (DWORD(address) != DWORD(m_base) + 1)
        return true;
    if (const int failure = m_system.parportReadStatus(m_fd, value); failure != 0) {
        // Kept through recordRead, apart from the write failures; the false return tells the
        // caller that this byte was not read.
        m_failures.recordRead(failure);
        return false;
    }
    // Marks which bits of value were sampled from the port's input lines; the mask is set only
    // once the status read has succeeded.
    inputs = platform::portdriver::StatusLines;
    return true;
}

platform::Text PpdevPort::failure() const
{
    return m_failures.text(
        platform::Text(MORADEL_TEXT("CoreTexts", "alla porta %1"), {Name(shownPath(m_device))}),
        MORADEL_TEXT("CoreTexts", "se la scheda è stata tolta, rimetterla e riavviare Moradel."));
}

platform::Text PpdevPort::description() const
{
    // The base appears twice because the data register sits at the base itself. With base 0x378
    // the registers named are 0x378 for data and 0x37A for control.
    return platform::Text(MORADEL_TEXT("CoreTexts", "Porta parallela %1 a %2 (ppdev): registri "
                                                    "dati (%3) e controllo (%4)."),
                          {Name(shownPath(m_device)), Name(hexText(m_base)), Name(hexText(m_base)),
                           Name(hexText(DWORD(m_base) + 2))});
}

} // namespace backends
