// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/DirectPort.h"

#include "platform/PortDriverProtocol.h"

#include <cerrno>

namespace backends {

namespace {

// Both ends count: 378-37A gives 3. The sum is made in DWORD because 0-FFFF gives 65536, which a
// WORD cannot hold. The range must not be reversed.
DWORD rangeSize(PortRange range)
{
    return DWORD(range.last) - DWORD(range.first) + 1;
}

// One port is written alone, as "378", and several as "378-37A".
std::string rangeText(PortRange range)
{
    return range.first == range.last ? hexText(range.first)
                                     : hexText(range.first) + "-" + hexText(range.last);
}

// Whether the kernel is in lockdown (Secure Boot), which refuses port access even to root.
bool lockedDown(platform::LinuxSystem &system)
{
    // A file that cannot be read counts as no lockdown.
    std::string modes; // "[none] integrity confidentiality": the chosen one in brackets
    if (system.readFile("/sys/kernel/security/lockdown", 256, modes) != 0)
        return false;
    // The bracket must be there as well, so that an empty or unfamiliar text does not count as
    // lockdown. "none [integrity] confidentiality" does, as "[none]" is missing from it.
    return modes.find('[') != std::string::npos && modes.find("[none]") == std::string::npos;
}

// Lockdown is asked about first because it refuses even root, so the advice about the capability
// would not help there.
platform::Text kernelRefusal(platform::LinuxSystem &system, const std::string &range)
{
    if (lockedDown(system))
        return platform::Text(MORADEL_TEXT("CoreTexts", "Il kernel è in lockdown (Secure Boot) e "
                                                        "rifiuta l'accesso diretto alle porte %1 "
                                                        "anche a root: usare port = ppdev."),
                              {Name(range)});
    // The path goes into the setcap command shown to the user; a plain program name replaces it
    // when the path cannot be found.
    std::string program;
    if (system.executablePath(program) != 0)
        program = "moradel";
    //: %1 the ports, %2 the program's file.
    return platform::Text(MORADEL_TEXT("CoreTexts",
                                       "Il kernel rifiuta l'accesso diretto alle porte %1: serve "
                                       "la capacità CAP_SYS_RAWIO (sudo setcap cap_sys_rawio+ep "
                                       "%2, di nuovo dopo ogni compilazione) e un kernel senza "
                                       "lockdown (Secure Boot); altrimenti usare port = ppdev."),
                          {Name(range), Name(shownPath(program))});
}

} // namespace

// The permission is obtained before the object is built, and the constructor is private, so an
// object exists only after ioperm has succeeded. On failure the result is null and error holds the
// code and the reason.
std::unique_ptr<DirectPort> DirectPort::open(platform::LinuxSystem &system, PortRange allow,
                                             DriverError &error, std::optional<WORD> base)
{
    const int failure = system.ioperm(allow.first, rangeSize(allow), true);
    // Without a base the first allowed port is taken for it: with allow = 378-37A the status
    // register is then 379.
    if (failure == 0)
        return std::unique_ptr<DirectPort>(
            new DirectPort(system, allow, base.value_or(allow.first)));
    const std::string range = rangeText(allow);
    switch (failure) {
    case EPERM:
    case EACCES:
        error = {platform::ERROR_ACCESS_DENIED, kernelRefusal(system, range)};
        break;
    case ENOSYS:
        error = {ERROR_NOT_SUPPORTED,
                 MORADEL_TEXT("CoreTexts", "Il kernel non offre l'accesso diretto alle porte "
                                           "(ioperm): è stato compilato senza "
                                           "CONFIG_X86_IOPL_IOPERM; usare port = ppdev o "
                                           "virtual.")};
        break;
    case EOPNOTSUPP:
        error = {ERROR_NOT_SUPPORTED,
                 MORADEL_TEXT("CoreTexts", "Questo processore non ha istruzioni di porta: usare "
                                           "port = ppdev o virtual.")};
        break;
    default:
        // Other failures go through the general errno tables for both the code and the wording.
        error = {systemCode(failure),
                 platform::Text(MORADEL_TEXT("CoreTexts", "Il kernel rifiuta l'accesso diretto "
                                                          "alle porte %1 (ioperm): %2."),
                                {Name(range), Of(errnoMeaning(failure))})};
        break;
    }
    return nullptr;
}

// Linux grants ioperm to the calling thread, not to the process. The thread that opens the port is
// therefore remembered, and allowed compares each access with it.
DirectPort::DirectPort(platform::LinuxSystem &system, PortRange allow, WORD base)
    : m_system(system)
    , m_allow(allow)
    , m_base(base)
    , m_thread(std::this_thread::get_id())
{}

// ioperm acts on the thread that calls it, so the permission is given back only when the opening
// thread destroys the object.
DirectPort::~DirectPort()
{
    m_system.ioperm(m_allow.first, rangeSize(m_allow), false);
}

// The width is an exponent: 0 is one byte, 1 is two and 2 is four. It is tested first, which also
// keeps the shift below small.
bool DirectPort::allowed(WORD port, DWORD width) const
{
    if (width > 2 || std::this_thread::get_id() != m_thread)
        return false;
    // Computed in DWORD so that the end cannot wrap: port FFFF with width 1 ends at 10000 and is
    // refused. With 378-37A allowed, a word at 379 ends at 37A and passes, while one at 37A ends
    // at 37B and does not.
    const DWORD last = DWORD(port) + (DWORD(1) << width) - 1;
    return port >= m_allow.first && last <= m_allow.last;
}

void DirectPort::write(WORD port, DWORD width, DWORD value) noexcept
{
    if (!allowed(port, width))
        return;
    switch (width) {
    case 0:
        m_system.outByte(port, BYTE(value & 0xFF));
        break;
    case 1:
        m_system.outWord(port, WORD(value & 0xFFFF));
        break;
    // Only width 2 gets here, as allowed has refused anything larger.
    default:
        m_system.outDword(port, value);
        break;
    }
}

PortInput DirectPort::read(WORD port, DWORD width) noexcept
{
    // A refused read executes no port instruction and returns a fresh PortInput, without the done
    // mark set below.
    if (!allowed(port, width))
        return {};
    PortInput input;
    input.done = true;
    switch (width) {
    case 0:
        input.value = m_system.inByte(port);
        break;
    case 1:
        input.value = m_system.inWord(port);
        break;
    default:
        input.value = m_system.inDword(port);
        break;
    }
    // Kept as a DWORD so that a base of FFFF gives 10000, which no port matches, instead of
    // wrapping to 0.
    const DWORD status = DWORD(m_base) + 1;
    // Finds whether the access covers the status register, and at which byte. A word read at 378
    // with base 378 has the register 379 in its second byte, so the mask moves up 8 bits; a byte
    // read at 379 leaves it in place. The first comparison keeps the unsigned difference from
    // wrapping when the register lies below the port.
    if (status >= port && status - port < (DWORD(1) << width))
        input.inputs = DWORD(platform::portdriver::StatusLines) << (8 * (status - port));
    return input;
}

platform::Text DirectPort::description() const
{
    return platform::Text(MORADEL_TEXT("CoreTexts", "Accesso diretto (ioperm) alle porte %1: le "
                                                    "scritture fuori da questo intervallo sono "
                                                    "scartate."),
                          {Name(rangeText(m_allow))});
}

} // namespace backends
