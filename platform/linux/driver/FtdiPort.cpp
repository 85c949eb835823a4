// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/FtdiPort.h"

#include "platform/PortDriverProtocol.h"

#include <cerrno>
#include <string_view>

namespace backends {

namespace {

// Drives an FTDI adapter in bit-bang mode as a parallel port: bytes written to the base address go
// out on the pins, and reads of the next address build a status byte from the pins chosen as
// inputs. open settles the pin directions once, and write and readByte then rely on them. Both are
// noexcept and note their errors in m_failures, from which failure later makes its text. The
// helpers before open turn an errno value into a message for the user.
constexpr BYTE AllPins = 0xFF;

// The vendor and product of a description, as lsusb and udev write them ("0403:6001"); empty
// for a d:BUS/DEVICE one.
std::string usbId(const std::string &device)
{
    if (device.size() < 3 || device[0] == 'd')
        return {};
    // Drops a 0x prefix and pads with zeros to four digits: "0x403" becomes "403", then "0403".
    // Longer text is left as it is.
    const auto hex4 = [](std::string_view text) {
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
            text.remove_prefix(2);
        std::string padded(text.size() < 4 ? 4 - text.size() : 0, '0');
        padded += text;
        return padded;
    };
    // The search starts after the two-character prefix, so in "i:0x0403:0x6001" it finds the colon
    // between vendor and product, at 8.
    const auto colon = device.find(':', 2);
    if (colon == std::string::npos)
        return {};
    // A third field, such as the serial number of an s: description, ends the product here;
    // without one, npos as the count takes the rest of the string.
    const auto end = device.find(':', colon + 1);
    return hex4(device.substr(2, colon - 2)) + ":" +
           hex4(device.substr(colon + 1, end == std::string::npos ? end : end - colon - 1));
}

std::string quotedDevice(const std::string &device)
{
    std::string text = "'";
    text += shownPath(device);
    return text + "'";
}

// Maps the errno value of a failed open to an error code and a message that says what to do about
// it. detail is used only by the default case.
DriverError openFailure(const std::string &device, int failure, const std::string &detail)
{
    const platform::TextArg shown = Name(quotedDevice(device));
    std::string id = usbId(device);
    // A d:BUS/DEVICE description carries no vendor and product, so the permission message names
    // the default adapter's.
    if (id.empty())
        id = "0403:6001";
    switch (failure) {
    case ENOENT:
        return {platform::ERROR_FILE_NOT_FOUND,
                platform::Text(MORADEL_TEXT("CoreTexts", "Nessun adattatore FTDI risponde a %1: "
                                                         "collegarlo, o correggere device in "
                                                         "tavrenio.sys (lsusb mostra "
                                                         "fabbricante:prodotto)."),
                               {shown})};
    case EACCES:
    case EPERM:
        //: %1 the adapter, %2 its USB vendor and product (0403:6001).
        return {platform::ERROR_ACCESS_DENIED,
                platform::Text(MORADEL_TEXT("CoreTexts", "Permesso negato sull'adattatore FTDI %1: "
                                                         "creare la regola udev del README per %2 "
                                                         "(gruppo plugdev), esserne membri, poi "
                                                         "scollegarlo e ricollegarlo."),
                               {shown, Name(id)})};
    case EBUSY:
        return {ERROR_BUSY,
                platform::Text(MORADEL_TEXT("CoreTexts", "L'adattatore FTDI %1 è già in uso da un "
                                                         "altro programma: chiuderlo e riavviare "
                                                         "Moradel."),
                               {shown})};
    case EINVAL:
        return {platform::ERROR_BAD_FORMAT,
                platform::Text(MORADEL_TEXT("CoreTexts", "libftdi non capisce device %1: usare "
                                                         "i:0x0403:0x6001 o "
                                                         "s:0x0403:0x6001:SERIALE in "
                                                         "tavrenio.sys."),
                               {shown})};
    default:
        //: %2 is libftdi's own English words, or why the system refused.
        return {systemCode(failure),
                platform::Text(
                    MORADEL_TEXT("CoreTexts", "Impossibile aprire l'adattatore FTDI %1: %2."),
                    {shown, detail.empty() ? Of(errnoMeaning(failure)) : Name(detail)})};
    }
}

} // namespace

// Returns null with error filled in when the adapter can't be opened or refuses bit-bang mode.
// inputs[0] is the pin for S3, inputs[1] for S4 and so on.
std::unique_ptr<FtdiPort> FtdiPort::open(platform::LinuxSystem &system, const std::string &device,
                                         WORD base, DriverError &error,
                                         const std::vector<std::optional<std::uint32_t>> &inputs)
{
    int handle = -1;
    std::string detail;
    if (const int failure = system.ftdiOpen(device, handle, detail); failure != 0) {
        error = openFailure(device, failure, detail);
        return nullptr;
    }
    // From here the port owns the handle, so an early return closes it through the destructor.
    std::unique_ptr<FtdiPort> port(new FtdiPort(system, handle, device, base));
    // Entries past S7 are ignored, and so are unset ones and pins above 7; those lines stay
    // unwired.
    for (std::size_t i = 0; i < inputs.size() && i < StatusLineCount; ++i) {
        if (inputs[i] && *inputs[i] < 8) {
            port->m_statusPins[i] = int(*inputs[i]);
            port->m_inputPins = BYTE(port->m_inputPins | 1 << *inputs[i]);
        }
    }
    // A set bit makes the pin an output. With S3 on pin 4, m_inputPins is 0x10 and the mask 0xEF,
    // so the adapter doesn't drive the pin it has to read.
    const BYTE outputs = BYTE(AllPins & ~port->m_inputPins);
    if (const int failure = system.ftdiBitbang(handle, outputs, detail); failure != 0) {
        //: %2 is libftdi's own English words.
        error = {systemCode(failure),
                 platform::Text(MORADEL_TEXT("CoreTexts", "L'adattatore FTDI %1 non passa al modo "
                                                          "bit-bang (%2): serve un chip che lo "
                                                          "offra, come FT232R o FT245R."),
                                {Name(quotedDevice(device)), Name(detail)})};
        return nullptr;
    }
    return port;
}

FtdiPort::FtdiPort(platform::LinuxSystem &system, int handle, std::string device, WORD base)
    : m_system(system)
    , m_handle(handle)
    , m_device(std::move(device))
    , m_base(base)
{}

FtdiPort::~FtdiPort()
{
    m_system.ftdiClose(m_handle);
}

// Splits a wide write into bytes and sends only the one that falls on the base address; the others
// are dropped. A failed write is recorded, since there is no return value to carry it.
void FtdiPort::write(WORD port, DWORD width, DWORD value) noexcept
{
    forEachByte(port, width, value, [this](WORD address, BYTE byte) {
        if (address != m_base)
            return;
        if (const int failure = m_system.ftdiWrite(m_handle, byte))
            m_failures.record(failure);
    });
}

// Sets value to the byte read and inputs to the mask of status bits that a pin really backs.
// Returns false only when reading the pins fails.
bool FtdiPort::readByte(WORD address, BYTE &value, BYTE &inputs) noexcept
{
    value = 0;
    inputs = 0;
    // Compared as DWORD so that a base of FFFF gives 10000, which no address matches, instead of
    // wrapping to 0. Other registers read as 0 with no inputs, and that counts as success.
    if (DWORD(address) != DWORD(m_base) + 1)
        return true;
    // This value also stands when no pin is an input, which spares the adapter a read, and when
    // the read fails.
    value = platform::portdriver::StatusNothingHigh;
    if (m_inputPins == 0)
        return true;
    BYTE pins = 0;
    if (const int failure = m_system.ftdiReadPins(m_handle, pins); failure != 0) {
        m_failures.recordRead(failure);
        return false;
    }
    BYTE high = 0;
    for (std::size_t i = 0; i < StatusLineCount; ++i) {
        // A negative pin marks a status line that isn't wired.
        const int pin = m_statusPins[i];
        if (pin < 0)
            continue;
        // Moves the level from its pin to its register bit: with S3 on pin 4, pins of 0x10 set bit
        // 3, so high becomes 0x08. StatusImage then turns the line levels into the register's
        // byte.
        const auto line = BYTE(1 << (FirstStatusLine + int(i)));
        inputs = BYTE(inputs | line);
        if ((pins >> pin) & 1)
            high = BYTE(high | line);
    }
    value = platform::portdriver::StatusImage(high);
    return true;
}

// The sentence about input pins is added only when there are some, because the first one presents
// all eight as data outputs.
platform::Text FtdiPort::description() const
{
    const platform::Text outputs(MORADEL_TEXT("CoreTexts",
                                              "Adattatore FTDI %1 in bit-bang: i suoi otto "
                                              "piedini sono D0-D7 del registro dati a %2; "
                                              "gli altri registri sono scartati."),
                                 {Name(quotedDevice(m_device)), Name(hexText(m_base))});
    if (m_inputPins == 0)
        return outputs;
    std::string list;
    for (std::size_t i = 0; i < StatusLineCount; ++i) {
        if (m_statusPins[i] < 0)
            continue;
        list += list.empty() ? "" : ", ";
        list += 'S';
        list += std::to_string(FirstStatusLine + int(i));
        list += " = ";
        list += std::to_string(m_statusPins[i]);
    }
    //: %1 which pin reads which status line (S3 = 4, ...).
    return platform::Text::Join(
        {outputs, platform::Text(MORADEL_TEXT("CoreTexts", "Piedini letti come linee di stato, "
                                                           "non più comandati: %1."),
                                 {Name(list)})},
        " ");
}

platform::Text FtdiPort::failure() const
{
    return m_failures.text(
        platform::Text(MORADEL_TEXT("CoreTexts", "all'adattatore %1"),
                       {Name(quotedDevice(m_device))}),
        MORADEL_TEXT("CoreTexts", "se è stato scollegato, ricollegarlo e riavviare Moradel."));
}

} // namespace backends
