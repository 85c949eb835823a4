// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/DriverFile.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <array>

namespace backends {

namespace {

// Line ends are not among them because run has already split the text at those.
constexpr std::string_view Blanks = " \t";
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The result is a view into the caller's text, not a copy, and is empty when there is nothing but
// blanks.
std::string_view trim(std::string_view text)
{
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(Blanks);
    return text.substr(first, last - first + 1);
}

// A value quoted in a reason, cut short so that the reason stays one readable line. The cut
// never splits a UTF-8 character, which the status bar would show as a replacement mark.
std::string quoted(std::string_view value)
{
    // Counted in bytes, unlike the characters of shownPath. When a two-byte character takes bytes
    // 39 and 40, the cut moves back from 40 to 39 and leaves it out whole.
    constexpr std::size_t MaxShown = 40;
    std::size_t shown = std::min(value.size(), MaxShown);
    while (shown < value.size() && shown > 0 &&
           (static_cast<unsigned char>(value[shown]) & 0xC0) == 0x80)
        --shown;
    std::string out = "'";
    out += value.substr(0, shown);
    if (value.size() > shown)
        out += "...";
    return out + "'";
}

// The values index KeyNames, m_seen and m_keyLines, so a new key goes before KeyCount and its name
// at the same place in KeyNames.
enum Key {
    KeyPort,
    KeyDevice,
    KeyBase,
    KeyAllow,
    KeyChip,
    KeyLines,
    KeyTrace,
    KeyVcd,
    KeyVcdBus,
    KeyTraceNs,
    KeyInputs,
    KeyDebounce,
    KeyForwardLimit,
    KeyBackwardLimit,
    KeyHome,
    KeyEmergency,
    KeyCount
};
// In the order of Key. A name left out would shift the later ones and leave an empty entry at the
// end, which a line starting with "=" would then match. A key of two words is compared whole, so
// it needs exactly one space between them.
constexpr std::array<std::string_view, KeyCount> KeyNames = {"port",
                                                             "device",
                                                             "base",
                                                             "allow",
                                                             "chip",
                                                             "lines",
                                                             "trace",
                                                             "vcd",
                                                             "vcdbus",
                                                             "tracens",
                                                             "ingressi",
                                                             "antirimbalzo",
                                                             "finecorsa avanti",
                                                             "finecorsa indietro",
                                                             "home",
                                                             "emergenza"};

// "S3" to "S7", as a status line's bit (3 to 7); 0 for anything else.
int statusLine(std::string_view text)
{
    // The length is tested first, so that both characters exist when they are read. "s5" is
    // accepted like "S5" and gives 5. As the lines begin at 3, 0 is free to mean none.
    if (text.size() != 2 || platform::AsciiLower(text[0]) != 's' || text[1] < '3' || text[1] > '7')
        return 0;
    return text[1] - '0';
}

// A decimal number with an optional sign, within ±limit.
std::optional<std::int64_t> signedDecimal(std::string_view text, std::int64_t limit)
{
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Also catches a sign with nothing after it.
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Testing after each digit, and not at the end, keeps the value from overflowing however
        // long the text is: it never goes beyond ten times the limit plus 9.
        if (value > limit)
            return std::nullopt;
    }
    return negative ? -value : value;
}

// What libftdi's ftdi_usb_open_string takes: d:BUS/DEVICE, i:VENDOR:PRODUCT[:INDEX] or
// s:VENDOR:PRODUCT:SERIAL.
bool ftdiDescription(std::string_view value)
{
    // Looks at the form's first two characters and asks for something after them; the rest is not
    // examined here. The letter must be lower case.
    return value.size() > 2 && value[1] == ':' &&
           (value[0] == 'd' || value[0] == 'i' || value[0] == 's');
}

// Meant for one run over one file. The parse functions write into m_result, either a setting or,
// through fail, an error, and run stops at the first error. What depends on several keys is
// checked after the last line, because the keys may come in any order.
class Parser
{
public:
    explicit Parser(std::string_view fileName)
        : m_fileName(fileName)
    {}

    DriverFileResult run(std::string_view text)
    {
        // The whole text is searched before any line is read, so a binary file gets one clear
        // reason instead of a complaint about some odd line. Bytes from 80 up pass, because UTF-8
        // text needs them in paths and comments.
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F)
                return fail(0, MORADEL_TEXT("CoreTexts",
                                            "contiene caratteri che non sono testo: riscriverlo "
                                            "con righe chiave = valore, come il tavrenio.sys "
                                            "fornito"));
        }
        // Editors put a UTF-8 byte-order mark first, and end lines with CR LF, LF or CR alone.
        if (text.starts_with(ByteOrderMark))
            text.remove_prefix(ByteOrderMark.size());
        // Raised before each line is parsed, so the first line is 1, and 0 is left for fail to
        // mean the file as a whole.
        std::size_t lineNumber = 0;
        // Stopping at the first error keeps its reason from being overwritten by one from a later
        // line.
        while (!text.empty() && m_result.error.code == 0) {
            ++lineNumber;
            const auto end = text.find_first_of("\r\n");
            const std::string_view line = text.substr(0, end);
            std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
            // CR LF is passed as one line end; counted as two, it would add an empty line and make
            // the line numbers in the reasons wrong.
            if (end != std::string_view::npos && text[end] == '\r' && next < text.size() &&
                text[next] == '\n')
                ++next;
            // This moves only the view's start. The line taken above still points into the same
            // text and stays valid.
            text.remove_prefix(next);
            parseLine(lineNumber, line);
        }
        if (m_result.error.code != 0)
            return m_result;
        // Reported as a fault of the whole file, since there is no line to point at.
        if (!m_seen[KeyPort])
            return fail(0, MORADEL_TEXT("CoreTexts", "manca la chiave port: aggiungere port = "
                                                     "virtual, ppdev, direct, gpio o ftdi"));
        DriverConfig &config = m_result.config;
        // Checked after the loop because allow may stand before or after port. With the other
        // ports a missing allow is accepted.
        if (config.port == PortKind::Direct && !config.allow)
            return fail(0, MORADEL_TEXT("CoreTexts", "con port = direct serve allow, "
                                                     "l'intervallo di porte consentito (per "
                                                     "esempio allow = 378-37A)"));
        // Comes before the test for lines, so that a chip given under the wrong key is reported
        // first, at its own line.
        if (config.port == PortKind::Gpio && m_seen[KeyDevice] && !m_seen[KeyChip])
            return fail(m_deviceLine,
                        MORADEL_TEXT("CoreTexts", "con port = gpio il chip si indica con chip, "
                                                  "non con device (per esempio chip = "
                                                  "/dev/gpiochip0)"));
        if (config.port == PortKind::Gpio && config.lines.empty())
            return fail(0, MORADEL_TEXT("CoreTexts", "con port = gpio serve lines, le linee "
                                                     "del chip che D0, D1, ... comandano (per "
                                                     "esempio lines = 17 18 27 22)"));
        // checkInputs has already put its error into m_result; the pointer only says that there is
        // one.
        if (const DriverFileResult *failed = checkInputs())
            return *failed;
        // The device's form depends on the port, which may come after it.
        if (config.port == PortKind::Ftdi) {
            // With no device key, the FTDI port gets its own default description. A given one must
            // have the form libftdi takes, so a path such as /dev/ttyUSB0 is refused.
            if (!m_seen[KeyDevice])
                config.device = DefaultFtdiDevice;
            else if (!ftdiDescription(config.device))
                return fail(m_deviceLine,
                            platform::Text(MORADEL_TEXT("CoreTexts",
                                                        "device %1 non valido: con port = ftdi "
                                                        "serve la descrizione di libftdi "
                                                        "dell'adattatore, come i:0x0403:0x6001 o "
                                                        "s:0x0403:0x6001:SERIALE"),
                                           {Name(quoted(config.device))}));
        } else if (m_seen[KeyDevice] && config.device.front() != '/') {
            // For the ports other than ftdi a given device must be a full path, even when the port
            // makes no use of it. Taking its first character is valid because parseLine has
            // already refused an empty value.
            return fail(m_deviceLine,
                        platform::Text(MORADEL_TEXT("CoreTexts", "device %1 non valido: serve un "
                                                                 "percorso completo come "
                                                                 "/dev/parport0"),
                                       {Name(quoted(config.device))}));
        }
        return m_result;
    }

private:
    // The inputs' limits depend on the port, which may come after them. Like every key of
    // another back end, they are left alone with the others.
    const DriverFileResult *checkInputs()
    {
        // Returns m_result's address when an input is refused and null when all are good. For
        // ports other than ftdi and gpio the numbers are not compared with anything.
        const DriverConfig &config = m_result.config;
        for (std::size_t i = 0; i < config.inputs.size(); ++i) {
            const std::optional<std::uint32_t> &input = config.inputs[i];
            // A line written as "-" has no number to check.
            if (!input)
                continue;
            const std::string shown = std::to_string(*input);
            // An adapter's pins are numbered 0 to 7, so 8 is the first number refused.
            if (config.port == PortKind::Ftdi && *input > 7) {
                fail(m_keyLines[KeyInputs],
                     platform::Text(MORADEL_TEXT("CoreTexts", "il piedino %1 in ingressi non "
                                                              "esiste: l'adattatore FTDI ha i "
                                                              "piedini da 0 a 7"),
                                    {Name(shown)}));
                return &m_result;
            }
            // The lines are outputs, so a number in both lists would make one line an output and
            // an input. This needs both lists complete, whichever key came first.
            if (config.port == PortKind::Gpio &&
                std::find(config.lines.begin(), config.lines.end(), *input) != config.lines.end()) {
                fail(m_keyLines[KeyInputs],
                     platform::Text(MORADEL_TEXT("CoreTexts", "la linea %1 è sia in lines sia in "
                                                              "ingressi: una linea è un'uscita o "
                                                              "un ingresso"),
                                    {Name(shown)}));
                return &m_result;
            }
        }
        return nullptr;
    }

    // Records the error in m_result and returns a copy of it, so that run can return it directly.
    // The parse functions drop the copy and just return, as the stored code is what ends run's
    // loop. Settings read before the error stay in the config, so the code has to be looked at
    // first.
    DriverFileResult fail(std::size_t line, platform::Text what)
    {
        m_result.error.code = platform::ERROR_BAD_FORMAT;
        const platform::TextArg file = Name(shownPath(m_fileName));
        if (line == 0) {
            //: The driver file, %1, and what is wrong with it, %2.
            m_result.error.reason =
                platform::Text(MORADEL_TEXT("CoreTexts", "%1: %2."), {file, Of(std::move(what))});
            return m_result;
        }
        //: A line of the driver file: %1 the file, %2 the line's number, %3 what is wrong.
        m_result.error.reason =
            platform::Text(MORADEL_TEXT("CoreTexts", "%1, riga %2: %3."),
                           {file, Name(std::to_string(line)), Of(std::move(what))});
        return m_result;
    }

    void parseLine(std::size_t number, std::string_view line)
    {
        // A '#' starts a comment wherever it stands, even inside a value: trace = /tmp/a#1 is read
        // as /tmp/a. Without one, find gives npos and substr keeps the whole line.
        line = trim(line.substr(0, line.find('#')));
        if (line.empty())
            return;
        // The first '=' divides the line, so a value may contain others.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            fail(number, MORADEL_TEXT("CoreTexts", "manca '=' (le righe sono chiave = valore)"));
            return;
        }
        const std::string_view name = trim(line.substr(0, equals));
        const std::string_view value = trim(line.substr(equals + 1));
        std::size_t key = 0;
        // Ends with the key's index, or with KeyCount when no name matches. Upper and lower case
        // are the same here.
        while (key < KeyCount && !platform::EqualsIgnoringAsciiCase(name, KeyNames[key]))
            ++key;
        if (key == KeyCount) {
            fail(number, platform::Text(MORADEL_TEXT("CoreTexts",
                                                     "chiave sconosciuta %1 (le chiavi sono port, "
                                                     "device, base, allow, chip, lines, "
                                                     "ingressi, antirimbalzo, trace, tracens, "
                                                     "vcd, vcdbus, finecorsa avanti, finecorsa "
                                                     "indietro, home, emergenza)"),
                                        {Name(quoted(name))}));
            return;
        }
        // A repeated key is an error rather than the last one winning. The parse functions count
        // on this: the lists they append to are empty when they start.
        if (m_seen[key]) {
            fail(number, platform::Text(MORADEL_TEXT("CoreTexts",
                                                     "la chiave %1 compare due volte: lasciarne "
                                                     "una"),
                                        {Name(std::string(name))}));
            return;
        }
        m_seen[key] = true;
        // Kept for checkInputs, which runs after the last line and still has to name the right
        // one.
        m_keyLines[key] = number;
        // Refused here for every key, so that the functions below may look at the value's first
        // character without testing for it.
        if (value.empty()) {
            fail(number, platform::Text(MORADEL_TEXT("CoreTexts", "manca il valore di %1"),
                                        {Name(std::string(KeyNames[key]))}));
            return;
        }
        // The index is below KeyCount at this point, so it is a real key.
        parseValue(number, Key(key), value);
    }

    // Stores one value in the config or records why it is wrong. Values whose validity depends on
    // the port are stored unchecked and judged at the end of run.
    void parseValue(std::size_t number, Key key, std::string_view value)
    {
        DriverConfig &config = m_result.config;
        switch (key) {
        case KeyPort:
            if (platform::EqualsIgnoringAsciiCase(value, "virtual"))
                config.port = PortKind::Virtual;
            else if (platform::EqualsIgnoringAsciiCase(value, "ppdev"))
                config.port = PortKind::Ppdev;
            else if (platform::EqualsIgnoringAsciiCase(value, "direct"))
                config.port = PortKind::Direct;
            else if (platform::EqualsIgnoringAsciiCase(value, "gpio"))
                config.port = PortKind::Gpio;
            else if (platform::EqualsIgnoringAsciiCase(value, "ftdi"))
                config.port = PortKind::Ftdi;
            else
                fail(number,
                     platform::Text(MORADEL_TEXT("CoreTexts", "port %1 non valido: usare virtual, "
                                                              "ppdev, direct, gpio o ftdi"),
                                    {Name(quoted(value))}));
            break;
        case KeyDevice:
            // Its form is checked in run, once the port is known.
            config.device = std::string(value);
            m_deviceLine = number;
            break;
        case KeyChip:
            config.chip = std::string(value);
            break;
        case KeyLines:
            parseLines(number, value);
            break;
        case KeyBase:
            // An invalid address leaves base unset, and the test below reports it.
            config.base = parsePortAddress(value);
            if (!config.base)
                fail(number, platform::Text(MORADEL_TEXT("CoreTexts",
                                                         "base %1 non valido: serve un indirizzo "
                                                         "esadecimale da 0 a FFFF, come 378"),
                                            {Name(quoted(value))}));
            break;
        case KeyAllow:
            parseRange(number, value);
            break;
        case KeyTrace:
            config.trace = std::string(value);
            break;
        case KeyVcd:
            config.vcd = std::string(value);
            break;
        case KeyVcdBus:
            // "no" is accepted without touching the field, which keeps the value it began with.
            if (platform::EqualsIgnoringAsciiCase(value, "yes"))
                config.vcdBus = true;
            else if (!platform::EqualsIgnoringAsciiCase(value, "no"))
                fail(number, platform::Text(
                                 MORADEL_TEXT("CoreTexts", "vcdbus %1 non valido: usare yes o no"),
                                 {Name(quoted(value))}));
            break;
        case KeyTraceNs:
            if (platform::EqualsIgnoringAsciiCase(value, "yes"))
                config.traceNs = true;
            else if (!platform::EqualsIgnoringAsciiCase(value, "no"))
                fail(number, platform::Text(
                                 MORADEL_TEXT("CoreTexts", "tracens %1 non valido: usare yes o no"),
                                 {Name(quoted(value))}));
            break;
        case KeyInputs:
            parseInputs(number, value);
            break;
        case KeyDebounce: {
            const auto milliseconds = signedDecimal(value, MaxDebounceMilliseconds);
            // signedDecimal accepts a sign, so signs are refused here by looking at the text. That
            // also catches "-0", which has become a plain 0 as a number. A value over the limit
            // comes back as nothing.
            if (!milliseconds || *milliseconds < 0 || value[0] == '+' || value[0] == '-')
                fail(number, platform::Text(MORADEL_TEXT("CoreTexts",
                                                         "antirimbalzo %1 non valido: servono i "
                                                         "millisecondi, da 0 a 1000"),
                                            {Name(quoted(value))}));
            else
                config.debounceMilliseconds = std::uint32_t(*milliseconds);
            break;
        }
        case KeyForwardLimit:
            parseSwitch(number, Key(key), value, config.switches.forward);
            break;
        case KeyBackwardLimit:
            parseSwitch(number, Key(key), value, config.switches.backward);
            break;
        case KeyHome:
            parseSwitch(number, Key(key), value, config.switches.home);
            break;
        case KeyEmergency: {
            // This key takes a line alone, without steps. When the line belongs to another switch,
            // lineTaken has already recorded the reason and nothing is stored.
            const int line = statusLine(value);
            if (line == 0)
                fail(number,
                     platform::Text(MORADEL_TEXT("CoreTexts", "emergenza %1 non valido: serve la "
                                                              "linea di stato, da S3 a S7 (per "
                                                              "esempio emergenza = S6)"),
                                    {Name(quoted(value))}));
            else if (lineTaken(number, line))
                break;
            else
                config.switches.emergency = line;
            break;
        }
        // Listed so that the switch covers the whole enum; parseLine does not pass it on.
        case KeyCount:
            break;
        }
    }

    // Whether another switch of the virtual port already reads line; says so when it does.
    bool lineTaken(std::size_t number, int line)
    {
        // All four switches can be compared, including the one being set: a second line with the
        // same key has been refused before, so it has no line from the file yet.
        const VirtualSwitches &switches = m_result.config.switches;
        if (switches.forward.line != line && switches.backward.line != line &&
            switches.home.line != line && switches.emergency != line)
            return false;
        fail(number, platform::Text(MORADEL_TEXT("CoreTexts", "la linea S%1 ha già un altro "
                                                              "interruttore: ognuno vuole la "
                                                              "sua linea"),
                                    {Name(std::to_string(line))}));
        // The reason is recorded by now, so a caller that gets true must leave its switch unset.
        return true;
    }

    // "S5 100": the line, then the steps from the start where the switch trips.
    void parseSwitch(std::size_t number, Key key, std::string_view value, VirtualSwitch &target)
    {
        const auto blank = value.find_first_of(Blanks);
        const int line = statusLine(value.substr(0, blank));
        const auto steps = blank == std::string_view::npos
                               ? std::nullopt
                               : signedDecimal(trim(value.substr(blank)), MaxSwitchSteps);
        if (line == 0 || !steps) {
            // The example is chosen by key so that the reason shows a line the user can copy; the
            // backward limit's has negative steps.
            const char *example = key == KeyForwardLimit    ? "finecorsa avanti = S5 100"
                                  : key == KeyBackwardLimit ? "finecorsa indietro = S4 -100"
                                                            : "home = S3 0";
            //: %1 the key, %2 its value, %3 an example of the key with a good value.
            fail(number,
                 platform::Text(
                     MORADEL_TEXT("CoreTexts", "%1 %2 non valido: servono la linea di "
                                               "stato, da S3 a S7, e i passi dalla "
                                               "partenza (per esempio %3)"),
                     {Name(std::string(KeyNames[key])), Name(quoted(value)), Name(example)}));
            return;
        }
        if (lineTaken(number, line))
            return;
        // Line and steps are stored together after both have passed, so a switch is never left
        // half set.
        target = {line, *steps};
    }

    // The decimal line offset that starts at `i`, which it passes; nothing when there is none
    // or it is beyond any chip's.
    static std::optional<std::uint32_t> lineOffset(std::string_view value, std::size_t &i)
    {
        std::uint32_t offset = 0;
        std::size_t digits = 0;
        // Stops at the first character that is not a digit and leaves `i` there for the caller to
        // judge: for "17x" it returns 17, and the caller's next round fails at the x.
        for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i, ++digits) {
            offset = offset * 10 + std::uint32_t(value[i] - '0');
            // Tested at each digit, so that a long row of them cannot overflow the 32 bits.
            if (offset > MaxGpioOffset)
                return std::nullopt;
        }
        // No digit at the start means that the caller met a character that does not belong there.
        if (digits == 0)
            return std::nullopt;
        return offset;
    }

    // The offsets or pins of S3, S4, ... in this order, "-" for a line not wired; blanks or
    // commas between them.
    void parseInputs(std::size_t number, std::string_view value)
    {
        // Built before the loop because several exits below give the same reason.
        const platform::Text usage(MORADEL_TEXT("CoreTexts",
                                                "ingressi %1 non valido: servono fino a 5 numeri "
                                                "decimali, per S3, S4, S5, S6 e S7 in "
                                                "quest'ordine, - per una linea non collegata "
                                                "(per esempio ingressi = 5 6 13 - 19)"),
                                   {Name(quoted(value))});
        // The position in the list is what ties a number to its status line: the first is S3 and
        // the fifth S7. "5 6 13 - 19" gives S3 = 5, S4 = 6, S5 = 13, nothing for S6 and S7 = 19. A
        // shorter list leaves the last lines without an entry.
        std::vector<std::optional<std::uint32_t>> &inputs = m_result.config.inputs;
        std::size_t i = 0;
        while (i < value.size()) {
            if (value[i] == ' ' || value[i] == '\t' || value[i] == ',') {
                ++i;
                continue;
            }
            // Tested after the separators have been passed, so blanks after the fifth entry do no
            // harm and a sixth entry is refused.
            if (inputs.size() == StatusLineCount) {
                fail(number, usage);
                return;
            }
            if (value[i] == '-') {
                ++i;
                // The "-" has to stand alone; "-5" is refused rather than read as an unwired line
                // followed by 5.
                if (i < value.size() && value[i] != ' ' && value[i] != '\t' && value[i] != ',') {
                    fail(number, usage);
                    return;
                }
                // An empty entry holds the place, so that the numbers after it keep their status
                // lines.
                inputs.push_back(std::nullopt);
                continue;
            }
            const std::optional<std::uint32_t> read = lineOffset(value, i);
            if (!read) {
                fail(number, usage);
                return;
            }
            const std::uint32_t offset = *read;
            // Only numbers are compared, so "-" may appear more than once.
            if (std::find(inputs.begin(), inputs.end(), std::optional(offset)) != inputs.end()) {
                fail(number,
                     platform::Text(MORADEL_TEXT("CoreTexts", "%1 compare due volte in ingressi: "
                                                              "ogni linea legge un solo ingresso"),
                                    {Name(std::to_string(offset))}));
                return;
            }
            inputs.push_back(offset);
        }
        // Reached with an empty list when the value is nothing but separators, such as a single
        // comma.
        if (inputs.empty())
            fail(number, usage);
    }

    void parseRange(std::size_t number, std::string_view value)
    {
        // Without a dash, one address stands for both ends: "378" allows port 378 alone. In "378-"
        // the second address is empty, which parsePortAddress refuses.
        const auto dash = value.find('-');
        const auto first = parsePortAddress(trim(value.substr(0, dash)));
        const auto last =
            dash == std::string_view::npos ? first : parsePortAddress(trim(value.substr(dash + 1)));
        // Equal ends are accepted and reversed ones refused. DirectPort relies on this order when
        // it works out the size of the range.
        if (!first || !last || *last < *first) {
            fail(number, platform::Text(MORADEL_TEXT("CoreTexts",
                                                     "allow %1 non valido: serve un intervallo "
                                                     "esadecimale come 378-37A"),
                                        {Name(quoted(value))}));
            return;
        }
        m_result.config.allow = PortRange{*first, *last};
    }

    // Decimal line offsets, blanks or commas between them.
    void parseLines(std::size_t number, std::string_view value)
    {
        const platform::Text usage(MORADEL_TEXT("CoreTexts",
                                                "lines %1 non valido: servono da 1 a 8 numeri di "
                                                "linea decimali, come 17 18 27 22"),
                                   {Name(quoted(value))});
        // The order matters: the first offset is the line that D0 drives, the second D1, and so
        // on.
        std::vector<std::uint32_t> &lines = m_result.config.lines;
        std::size_t i = 0;
        while (i < value.size()) {
            if (value[i] == ' ' || value[i] == '\t' || value[i] == ',') {
                ++i;
                continue;
            }
            const std::optional<std::uint32_t> read = lineOffset(value, i);
            // The list is full before this number is added, so the number just read is one too
            // many. Separators after the last allowed one are still accepted, because they are
            // passed above.
            if (!read || lines.size() == MaxGpioLines) {
                fail(number, usage);
                return;
            }
            const std::uint32_t offset = *read;
            // One line cannot follow two data bits, so a repeated offset is refused with its own
            // reason.
            if (std::find(lines.begin(), lines.end(), offset) != lines.end()) {
                fail(number, platform::Text(MORADEL_TEXT("CoreTexts",
                                                         "la linea %1 compare due volte in lines: "
                                                         "ogni linea comanda un solo bit"),
                                            {Name(std::to_string(offset))}));
                return;
            }
            lines.push_back(offset);
        }
        // As with the inputs, a value of separators alone gets through the loop without adding
        // anything.
        if (lines.empty())
            fail(number, usage);
    }

    // No chip has more lines than this; a larger number is a typing error.
    static constexpr std::uint32_t MaxGpioOffset = 65535;
    // The reason for antirimbalzo states this limit in words, so the two have to be changed
    // together.
    static constexpr std::int64_t MaxDebounceMilliseconds = 1000;
    // A billion steps: far beyond any machine's travel.
    static constexpr std::int64_t MaxSwitchSteps = 1'000'000'000;

    // An own copy, so the reasons do not depend on how long the caller's text lives.
    std::string m_fileName;
    // The line of the device key, for the checks of its form that run makes after the last line.
    std::size_t m_deviceLine = 0;
    // Holds both the settings read so far and the first error; its error code is also what tells
    // run to stop.
    DriverFileResult m_result;
    // Marks the keys that have appeared, which tells a missing key from a repeated one.
    std::array<bool, KeyCount> m_seen = {};
    std::array<std::size_t, KeyCount> m_keyLines = {};
};

} // namespace

std::optional<WORD> parsePortAddress(std::string_view text)
{
    // The prefix is removed only when something follows it. A bare "0x" keeps its x, which the
    // loop then refuses as a digit.
    if (text.size() > 2 && text[0] == '0' && platform::AsciiLower(text[1]) == 'x')
        text.remove_prefix(2);
    // Four digits at most keep the result within a WORD. Leading zeros count, so "0378" is
    // accepted and "00378" is not.
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    DWORD value = 0;
    for (const char c : text) {
        DWORD digit = 0;
        if (c >= '0' && c <= '9')
            digit = DWORD(c - '0');
        else if (platform::AsciiLower(c) >= 'a' && platform::AsciiLower(c) <= 'f')
            digit = DWORD(platform::AsciiLower(c) - 'a' + 10);
        else
            return std::nullopt;
        // For "378" the value goes 3, 55, 888.
        value = value * 16 + digit;
    }
    return WORD(value);
}

// Each call has a Parser of its own, so nothing carries over from one file to the next. The text
// is not opened or read from disk here, and fileName serves only to name the file in the reasons.
DriverFileResult parseDriverFile(std::string_view text, std::string_view fileName)
{
    return Parser(fileName).run(text);
}

} // namespace backends
