// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/GpioPort.h"

#include "platform/PortDriverProtocol.h"

#include <algorithm>
#include <cerrno>

namespace backends {

namespace {

using ChipInfo = platform::LinuxSystem::GpioChipInfo;

// Connects a byte-wide port to the lines of a GPIO chip. GpioPort::open finds the chip, checks
// every offset against its size, claims outputs and inputs in one request, then closes the chip
// and keeps only the request's descriptor. That descriptor carries all later traffic: write sets
// the outputs through it, readByte takes edges and levels from it, and the destructor closes it.
// The helpers before open turn errno values into a DriverError that says what to correct. Once the
// port is open, failures of reads and writes gather in m_failures, which failure() puts into
// words.
constexpr const char *Consumer = "moradel";

// What a chip is called in the reasons: its kernel name and, when it has one, its label.
std::string chipTitle(const ChipInfo &info)
{
    // Both names are shown because openChip accepts either of them in the configuration.
    return info.label.empty() ? info.name : info.name + " (" + info.label + ")";
}

// Shared by a refused path and by a refused search of /dev, so what may also be a pattern such as
// /dev/gpiochip*.
platform::Text permissionFix(const std::string &what)
{
    return platform::Text(MORADEL_TEXT("CoreTexts",
                                       "Permesso negato su %1: su Debian i chip GPIO sono solo di "
                                       "root. Creare la regola udev del README (gruppo gpio), "
                                       "aggiungervi l'utente (sudo usermod -aG gpio $USER) e "
                                       "rientrare nella sessione."),
                          {Name(what)});
}

// Sorts the errno of a failed open by what the user can do about it: correct the path, gain
// permission or reconnect the chip. EACCES and EPERM both become ERROR_ACCESS_DENIED; the other
// cases keep their own code through systemCode.
DriverError openFailure(const std::string &chip, int failure)
{
    const std::string shown = shownPath(chip);
    switch (failure) {
    case ENOENT:
    case ENOTDIR:
        return {systemCode(failure),
                platform::Text(MORADEL_TEXT("CoreTexts", "Chip GPIO %1 assente: correggere chip in "
                                                         "tavrenio.sys (ls /dev/gpiochip* mostra i "
                                                         "chip)."),
                               {Name(shown)})};
    case EACCES:
    case EPERM:
        return {platform::ERROR_ACCESS_DENIED, permissionFix(shown)};
    case ENODEV:
    case ENXIO:
        return {systemCode(failure),
                platform::Text(MORADEL_TEXT("CoreTexts", "Il chip GPIO %1 non risponde: è stato "
                                                         "rimosso? Ricollegarlo."),
                               {Name(shown)})};
    default:
        return {systemCode(failure),
                platform::Text(MORADEL_TEXT("CoreTexts", "Impossibile aprire il chip GPIO %1: %2."),
                               {Name(shown), Of(errnoMeaning(failure))})};
    }
}

// Here the file did open, but asking it for chip information failed. ENOTTY and EINVAL are how a
// file that is no GPIO chip answers such a request, so they blame the configured path; any other
// errno is reported as a read error.
DriverError infoFailure(const std::string &chip, int failure)
{
    if (failure == ENOTTY || failure == EINVAL)
        return {ERROR_NOT_SUPPORTED,
                platform::Text(MORADEL_TEXT("CoreTexts", "%1 non è un chip GPIO: correggere chip "
                                                         "in tavrenio.sys."),
                               {Name(shownPath(chip))})};
    return {systemCode(failure),
            platform::Text(MORADEL_TEXT("CoreTexts", "Impossibile leggere il chip GPIO %1: %2."),
                           {Name(shownPath(chip)), Of(errnoMeaning(failure))})};
}

// The chips in /dev in the order of their numbers: gpiochip2 before gpiochip10.
std::vector<std::string> chipsInDev(platform::LinuxSystem &system)
{
    std::vector<std::string> names;
    // A folder that cannot be listed counts as one without chips, so openChip ends with its "no
    // chip in /dev" message.
    if (system.listFolder("/dev", names) != 0)
        return {};
    const std::string prefix = "gpiochip";
    // Keeps the prefix followed by one to four digits and nothing else: gpiochip0 stays, while
    // gpiochip, gpiochip0a and gpiochip12345 go.
    std::erase_if(names, [&](const std::string &name) {
        return name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
               name.find_first_not_of("0123456789", prefix.size()) != std::string::npos ||
               name.size() > prefix.size() + 4;
    });
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        // The shared prefix lets length stand in for the number of digits: gpiochip2 has 9
        // characters and gpiochip10 has 10, so 2 comes first, where plain string order would put
        // 10 first. Names of equal length compare digit by digit.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (std::string &name : names)
        name = "/dev/" + name;
    return names;
}

// Opens the chip that `chip` names: a path, or the name or label of one in /dev.
int openChip(platform::LinuxSystem &system, const std::string &chip, std::string &path,
             ChipInfo &info, DriverError &error)
{
    int fd = -1;
    // chip must not be empty, since its first character decides between a path and a search by
    // name or label.
    if (chip.front() == '/') {
        path = chip;
        if (const int failure = system.gpioOpen(chip, fd); failure != 0) {
            error = openFailure(chip, failure);
            return -1;
        }
        if (const int failure = system.gpioChipInfo(fd, info); failure != 0) {
            // The caller gets only -1 on failure, so a descriptor opened here has to be closed
            // here.
            system.closeFile(fd);
            error = infoFailure(chip, failure);
            return -1;
        }
        return fd;
    }
    std::string seen; // the chips that are there, for the reason
    bool refused = false;
    for (const std::string &candidate : chipsInDev(system)) {
        const int failure = system.gpioOpen(candidate, fd);
        // A refusal does not end the search, because a later chip may open and match. It is
        // remembered for the message in case none does.
        refused = refused || failure == EACCES || failure == EPERM;
        if (failure != 0)
            continue;
        if (system.gpioChipInfo(fd, info) == 0) {
            // The first match wins, so of two chips with the same label the one with the lower
            // number is taken. Its descriptor is returned open and belongs to the caller; the
            // descriptors of chips that do not match are closed at the end of the pass.
            if (info.name == chip || info.label == chip) {
                path = candidate;
                return fd;
            }
            // A board with many chips: the first few tell enough.
            constexpr std::size_t MaxSeen = 120;
            // The limit is tested before a title is added, so the text may pass 120 characters by
            // one title. From then on the length stays over the limit, and the ellipsis is added
            // once, as ends_with stops a second one.
            if (seen.size() < MaxSeen) {
                seen += seen.empty() ? "" : ", ";
                seen += chipTitle(info);
            } else if (!seen.ends_with("…")) {
                seen += ", …";
            }
        }
        system.closeFile(fd);
    }
    // Refusal goes before the other two reasons: the chip asked for may be one of those that could
    // not be opened, so saying that it does not exist could mislead.
    if (refused) {
        error = {platform::ERROR_ACCESS_DENIED,
                 platform::Text::Join(
                     {permissionFix("/dev/gpiochip*"),
                      MORADEL_TEXT("CoreTexts", "Senza permesso non si leggono i nomi.")},
                     " ")};
    } else if (seen.empty()) {
        error = {platform::ERROR_FILE_NOT_FOUND,
                 MORADEL_TEXT("CoreTexts", "Nessun chip GPIO in /dev: questo computer non ne ha o "
                                           "il loro driver non è caricato; correggere port o chip "
                                           "in tavrenio.sys.")};
    } else {
        //: %1 the chip asked for, %2 the chips there are.
        error = {platform::ERROR_FILE_NOT_FOUND,
                 platform::Text(MORADEL_TEXT("CoreTexts", "Nessun chip GPIO si chiama '%1': ci "
                                                          "sono %2. Correggere chip in "
                                                          "tavrenio.sys."),
                                {Name(shownPath(chip)), Name(seen)})};
    }
    return -1;
}

// Offsets in the order given, parted by spaces: {17, 27, 22} becomes "17 27 22".
std::string lineList(const std::vector<std::uint32_t> &lines)
{
    std::string text;
    for (const std::uint32_t line : lines) {
        text += text.empty() ? "" : " ";
        text += std::to_string(line);
    }
    return text;
}

// Who holds which of the lines, as far as the kernel says: "18 ('gpio-keys'), 27".
std::string holders(platform::LinuxSystem &system, int fd, const std::vector<std::uint32_t> &lines)
{
    std::string text;
    for (const std::uint32_t line : lines) {
        bool used = false;
        std::string consumer;
        // A line that is free, or whose state cannot be read, is left out. The result can
        // therefore be empty even after EBUSY, for instance when the holder let go in the
        // meantime, and open has a separate message for that.
        if (system.gpioLineUser(fd, line, used, consumer) != 0 || !used)
            continue;
        text += text.empty() ? "" : ", ";
        text += std::to_string(line);
        if (!consumer.empty())
            text += " ('" + consumer + "')";
    }
    return text;
}

// "S3 = 5, S4 = 6, S7 = 19": which line reads which status line.
std::string statusLineList(const std::vector<std::optional<std::uint32_t>> &inputs)
{
    std::string text;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // The position in the list gives the status line, so an unset entry is skipped but still
        // counts: {5, 6, unset, unset, 19} names S3, S4 and S7.
        if (!inputs[i])
            continue;
        text += text.empty() ? "" : ", ";
        // Piece by piece: GCC 12 warns falsely (-Wrestrict) on "S" + std::string.
        text += 'S';
        text += std::to_string(FirstStatusLine + int(i));
        text += " = ";
        text += std::to_string(*inputs[i]);
    }
    return text;
}

} // namespace

// Returns null with error filled in, or a port that owns the line request. The chip's descriptor
// is closed on every way out after openChip succeeds, whether or not a port results.
std::unique_ptr<GpioPort> GpioPort::open(platform::LinuxSystem &system, const std::string &chip,
                                         const std::vector<std::uint32_t> &lines, WORD base,
                                         DriverError &error,
                                         const std::vector<std::optional<std::uint32_t>> &inputs,
                                         std::uint32_t debounceMilliseconds)
{
    // The wired inputs without their gaps, in the order of the status lines. The bit numbers given
    // out further down rely on this same order.
    std::vector<std::uint32_t> wired;
    for (const std::optional<std::uint32_t> &input : inputs) {
        if (input)
            wired.push_back(*input);
    }
    std::string path;
    ChipInfo info;
    const int fd = openChip(system, chip, path, info, error);
    if (fd < 0)
        return nullptr;
    const std::string title = chipTitle(info);
    for (const std::uint32_t line : lines) {
        // Offsets start at 0, so a chip with 54 lines accepts 0 to 53. A chip without lines gets a
        // message of its own, because there is no last line to name and info.lines - 1 would have
        // no meaning.
        if (line >= info.lines) {
            system.closeFile(fd);
            if (info.lines == 0) {
                error = {platform::ERROR_BAD_FORMAT,
                         platform::Text(MORADEL_TEXT_N("CoreTexts",
                                                       "La linea %1 non esiste: %2 ha %n linee. "
                                                       "Correggere lines in tavrenio.sys."),
                                        {Name(std::to_string(line)), Name(title)}, 0)};
                return nullptr;
            }
            //: %1 the line, %2 the chip, %n how many lines it has, %3 the last of them.
            error = {
                platform::ERROR_BAD_FORMAT,
                platform::Text(
                    MORADEL_TEXT_N("CoreTexts", "La linea %1 non esiste: %2 ha %n linee, da 0 a "
                                                "%3. Correggere lines in tavrenio.sys."),
                    {Name(std::to_string(line)), Name(title), Name(std::to_string(info.lines - 1))},
                    info.lines)};
            return nullptr;
        }
    }
    // The same check for the inputs, kept apart so that the message points to the ingressi setting
    // and not to lines.
    for (const std::uint32_t line : wired) {
        if (line >= info.lines) {
            system.closeFile(fd);
            //: %1 the line, %2 the chip, %n how many lines it has, %3 the last of them.
            error = {platform::ERROR_BAD_FORMAT,
                     platform::Text(MORADEL_TEXT_N("CoreTexts",
                                                   "La linea %1 di ingressi non esiste: %2 ha %n "
                                                   "linee, da 0 a %3. Correggere ingressi in "
                                                   "tavrenio.sys."),
                                    {Name(std::to_string(line)), Name(title),
                                     Name(std::to_string(info.lines ? info.lines - 1 : 0))},
                                    info.lines)};
            return nullptr;
        }
    }
    // Filled in by whichever request is made below. The one with inputs takes its debounce in
    // microseconds, hence the factor of 1000: 5 ms is passed as 5000.
    int linesFd = -1;
    // Outputs and inputs together, since after EBUSY any of them may be the line that somebody
    // else holds.
    std::vector<std::uint32_t> all = lines;
    all.insert(all.end(), wired.begin(), wired.end());
    // Without inputs, the request the port always made.
    const int failure =
        wired.empty() ? system.gpioRequestOutputs(fd, lines, Consumer, linesFd)
                      : system.gpioRequestLines(
                            fd, {lines, wired, debounceMilliseconds * 1000, Consumer}, linesFd);
    if (failure == EBUSY) {
        // The holders are asked for through the chip's descriptor, so this has to come before
        // closeFile below.
        const std::string held = holders(system, fd, all);
        if (held.empty()) {
            error = {ERROR_BUSY,
                     platform::Text(MORADEL_TEXT("CoreTexts",
                                                 "Linee di %1 già in uso. Chiudere il programma "
                                                 "che le tiene (gpioinfo dice chi) o scegliere "
                                                 "altre linee, e riavviare Moradel."),
                                    {Name(title)})};
        } else {
            //: %1 the chip, %2 the lines that others hold, with who holds them.
            error = {ERROR_BUSY,
                     platform::Text(MORADEL_TEXT("CoreTexts",
                                                 "Linee di %1 già in uso: %2. Chiudere il "
                                                 "programma che le tiene (gpioinfo dice chi) o "
                                                 "scegliere altre linee, e riavviare Moradel."),
                                    {Name(title), Name(held)})};
        }
    } else if (failure != 0 && wired.empty()) {
        //: %1 the chip, %2 the lines' numbers, %3 why.
        error = {systemCode(failure),
                 platform::Text(
                     MORADEL_TEXT("CoreTexts", "Il chip %1 non dà le linee %2 come uscite: %3."),
                     {Name(title), Name(lineList(lines)), Of(errnoMeaning(failure))})};
    } else if (failure != 0) {
        //: %1 the chip, %2 the outputs' numbers, %3 the inputs', %4 why.
        error = {systemCode(failure),
                 platform::Text(MORADEL_TEXT("CoreTexts", "Il chip %1 non dà le linee %2 come "
                                                          "uscite e %3 come ingressi con i loro "
                                                          "fronti: %4."),
                                {Name(title), Name(lineList(lines)), Name(lineList(wired)),
                                 Of(errnoMeaning(failure))})};
    }
    // The request holds the lines by itself.
    system.closeFile(fd);
    // The branches above have already set error for every nonzero failure.
    if (failure != 0)
        return nullptr;
    std::unique_ptr<GpioPort> port(new GpioPort(system, linesFd, title, lines, base));
    // In the request's bit masks the outputs come first and the wired inputs follow. With four
    // outputs and inputs {5, unset, 6}, S3 gets bit 4 and S5 gets bit 5, S4 stays at -1, and
    // m_inputMask becomes 0x30. Only a wired input advances bit, which keeps the numbering in step
    // with wired.
    int bit = int(lines.size());
    for (std::size_t i = 0; i < inputs.size() && i < StatusLineCount; ++i) {
        if (inputs[i]) {
            port->m_statusBits[i] = bit;
            port->m_inputMask |= std::uint64_t(1) << bit;
            ++bit;
        }
    }
    // The inputs and the debounce are kept for description(); reads work from m_statusBits and
    // m_inputMask.
    port->m_inputs = inputs;
    port->m_debounce = debounceMilliseconds;
    return port;
}

// Answers for the status register at base + 1. Any other address, the data register included,
// reads 0 with no inputs and still counts as a success; false is returned only when the chip
// itself fails.
bool GpioPort::readByte(WORD address, BYTE &value, BYTE &inputs) noexcept
{
    value = 0;
    inputs = 0;
    // Compared as DWORD so that the sum does not wrap: with a base of 0xFFFF it is 0x10000, which
    // no address equals, instead of 0.
    if (DWORD(address) != DWORD(m_base) + 1)
        return true;
    value = platform::portdriver::StatusNothingHigh;
    // With no input wired the idle value is the whole answer, and the chip is not asked.
    if (m_inputMask == 0)
        return true;
    // The edges first: one that comes after them shows in the levels.
    std::uint64_t changed = 0;
    std::uint64_t levels = 0;
    int failure = m_system.gpioTakeEdges(m_linesFd, changed);
    if (failure == 0)
        failure = m_system.gpioGetValues(m_linesFd, m_inputMask, levels);
    // Either call may have failed, as the second runs only after the first succeeds. m_lastLevels
    // stays as it was, so the next good read compares with the last good one.
    if (failure != 0) {
        m_failures.recordRead(failure);
        return false;
    }
    // A line that changed and came back since the last read shows, this once, the level it
    // visited: a switch tripped for less than a pause is not missed.
    std::uint64_t shown = levels;
    // Flips a line that had an edge yet stands where it stood before. Last 0, edge seen, now 0:
    // levels ^ m_lastLevels is 0, its complement lets the edge through, and 1 is shown. Last 0,
    // edge seen, now 1: the complement is 0, and the new level 1 is shown as it is. The first read
    // has no earlier level to compare with, so it shows the plain levels.
    if (m_levelsKnown)
        shown ^= changed & ~(levels ^ m_lastLevels) & m_inputMask;
    // The true levels are stored, not the shown ones. After a pulse shown as 1 on a line resting
    // at 0, the next read without edges must give 0 again; storing shown would make the pulse the
    // new reference.
    m_lastLevels = levels;
    m_levelsKnown = true;
    BYTE high = 0;
    for (std::size_t i = 0; i < StatusLineCount; ++i) {
        const int bit = m_statusBits[i];
        if (bit < 0)
            continue;
        // Moves from the request's bit to the register's bit: index 0 is S3, mask 0x08, and index
        // 4 is S7, mask 0x80. Only wired lines enter inputs, so a caller can tell a low line from
        // one that is not there.
        const auto line = BYTE(1 << (FirstStatusLine + int(i)));
        inputs = BYTE(inputs | line);
        if ((shown >> bit) & 1)
            high = BYTE(high | line);
    }
    // high holds line levels only; StatusImage makes the register's value out of them.
    value = platform::portdriver::StatusImage(high);
    return true;
}

// Takes over linesFd, which the destructor closes. m_mask has one bit for each output, so four
// lines give 0x0F; the shift needs fewer than 64 lines. It reads the member m_lines, already
// filled because the class declares it before m_mask, and not the parameter, which has been moved
// from.
GpioPort::GpioPort(platform::LinuxSystem &system, int linesFd, std::string chip,
                   std::vector<std::uint32_t> lines, WORD base)
    : m_system(system)
    , m_linesFd(linesFd)
    , m_chip(std::move(chip))
    , m_lines(std::move(lines))
    , m_base(base)
    , m_mask((std::uint64_t(1) << m_lines.size()) - 1)
{}

GpioPort::~GpioPort()
{
    // Released, the lines keep their value or fall back, as the chip's driver decides.
    m_system.closeFile(m_linesFd);
}

// Of a wide write only the byte that lands on base counts. The word 0x1234 written at base puts
// 0x34 on the lines and drops 0x12; written at base - 1, it is 0x12 that lands. With four lines,
// 0x34 & 0x0F leaves 0x04. The full mask sets every output, so bits at 0 pull their lines low. A
// failure is recorded and not returned, and later writes are still tried.
void GpioPort::write(WORD port, DWORD width, DWORD value) noexcept
{
    forEachByte(port, width, value, [this](WORD address, BYTE byte) {
        if (address != m_base)
            return;
        if (const int failure = m_system.gpioSetValues(m_linesFd, byte & m_mask, m_mask))
            m_failures.record(failure);
    });
}

platform::Text GpioPort::description() const
{
    // Expects at least one line: four give "D0-D3", and a single one gives plain "D0".
    const std::string data =
        m_lines.size() == 1 ? "D0" : "D0-D" + std::to_string(m_lines.size() - 1);
    //: %1 the lines' numbers, %2 the chip, %3 the data lines (D0-D3), %4 the port.
    const platform::Text outputs(
        MORADEL_TEXT("CoreTexts", "Linee GPIO %1 del chip %2 come %3 del "
                                  "registro dati a %4; gli altri registri sono "
                                  "scartati."),
        {Name(lineList(m_lines)), Name(m_chip), Name(data), Name(hexText(m_base))});
    // The sentence about status lines appears only when some input is wired, and it mentions the
    // debounce only when that is not 0.
    if (m_inputMask == 0)
        return outputs;
    if (m_debounce == 0)
        return platform::Text::Join(
            {outputs, platform::Text(MORADEL_TEXT("CoreTexts", "Linee di stato: %1."),
                                     {Name(statusLineList(m_inputs))})},
            " ");
    //: %1 which line reads which status line, %2 milliseconds.
    return platform::Text::Join(
        {outputs,
         platform::Text(MORADEL_TEXT("CoreTexts",
                                     "Linee di stato: %1, con l'antirimbalzo del kernel di %2 ms."),
                        {Name(statusLineList(m_inputs)), Name(std::to_string(m_debounce))})},
        " ");
}

// Covers reads as well as writes, as readByte and write record into the same m_failures.
platform::Text GpioPort::failure() const
{
    return m_failures.text(
        platform::Text(MORADEL_TEXT("CoreTexts", "al chip %1"), {Name(m_chip)}),
        MORADEL_TEXT("CoreTexts",
                     "se il chip è stato scollegato, ricollegarlo e riavviare Moradel."));
}

} // namespace backends
