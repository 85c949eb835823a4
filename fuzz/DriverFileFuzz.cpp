// SPDX-License-Identifier: GPL-3.0-or-later
// The driver file parser: whatever the file holds, a result that says what was chosen or why
// not, the same for every kind of line end, and port addresses read as documented.
#include "fuzz/FuzzSupport.h"
#include "platform/linux/driver/DriverFile.h"

#include <optional>
#include <string>

namespace {

// Hexadecimal, one to four digits, after an optional 0x or 0X.
std::optional<unsigned> referenceAddress(std::string_view text)
{
    // The prefix goes before the length test, so "0x0378" still has four digits to read. A bare
    // "0x" keeps both characters and fails on the "x".
    if (text.size() > 2 && (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X"))
        text.remove_prefix(2);
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        // Setting bit 0x20 turns "A" to "F" into lower case and leaves digits alone. It would also
        // turn the control bytes 0x10 to 0x19 into digits, which is why c itself is compared with
        // '0'.
        const auto digit = std::string_view("0123456789abcdef").find(char(c | 0x20));
        if (c < '0' || digit == std::string_view::npos)
            return std::nullopt;
        // "378" goes through 3 and 55 to 888. Four digits reach 65535 at most, so the value cannot
        // overflow.
        value = value * 16 + unsigned(digit);
    }
    return value;
}

void checkAddress(std::string_view text)
{
    const auto got = backends::parsePortAddress(text);
    const auto expected = referenceAddress(text);
    // Both must accept or both refuse. The values are compared only when got holds one, and by
    // then expected is known to hold one too.
    fuzz::check(got.has_value() == expected.has_value() && (!got || *got == *expected),
                "a port address is one to four hexadecimal digits after an optional 0x",
                [&] { return fuzz::escaped(text); });
}

// Works from the lead byte: it sets the length, and the bytes after it must be of the form
// 10xxxxxx. Stray continuation bytes, C0, C1 and F5 upwards match no branch and keep length 0,
// which fails.
bool validUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead < 0xE0)
            length = 2;
        else if (lead >= 0xE0 && lead < 0xF0)
            length = 3;
        else if (lead >= 0xF0 && lead < 0xF5)
            length = 4;
        // Length 0 has to leave here, or i would never advance. The second test keeps the loop
        // below from reading past the end when the last character is cut short.
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// Compares the error code and its wording as well as the settings, so a variant of a bad file must
// fail for the same stated reason.
bool sameResult(const backends::DriverFileResult &a, const backends::DriverFileResult &b)
{
    // Two absent ranges are equal; an absent one never equals a present one.
    const auto range = [](const std::optional<backends::PortRange> &r) {
        return r ? std::optional(std::pair(r->first, r->last)) : std::nullopt;
    };
    return a.error.code == b.error.code && a.error.reason.italian() == b.error.reason.italian() &&
           a.config.port == b.config.port && a.config.device == b.config.device &&
           a.config.base == b.config.base && range(a.config.allow) == range(b.config.allow) &&
           a.config.chip == b.config.chip && a.config.lines == b.config.lines &&
           a.config.trace == b.config.trace && a.config.vcd == b.config.vcd &&
           a.config.vcdBus == b.config.vcdBus && a.config.traceNs == b.config.traceNs;
}

// Used only in failure messages. The base and the allowed range appear only when set, and the
// whole text is escaped because it can carry text taken from the input.
std::string describe(const backends::DriverFileResult &result)
{
    const auto &config = result.config;
    std::string out = "code " + std::to_string(result.error.code) + " (" +
                      result.error.reason.italian() + ") port " + std::to_string(int(config.port)) +
                      " device " + config.device + " chip " + config.chip + " lines " +
                      std::to_string(config.lines.size()) + " trace " + config.trace + " vcd " +
                      config.vcd + (config.vcdBus ? " vcdbus" : "") +
                      (config.traceNs ? " tracens" : "");
    if (config.base)
        out += " base " + std::to_string(*config.base);
    if (config.allow)
        out += " allow " + std::to_string(config.allow->first) + "-" +
               std::to_string(config.allow->last);
    return fuzz::escaped(out);
}

// The text with every line break, CR LF, LF or CR alone, made `lineEnd`.
std::string withLineEnds(std::string_view text, std::string_view lineEnd)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += lineEnd;
            // CR LF counts as one break, so its LF is skipped: "a\r\n\rb" has two breaks, not
            // three. substr stops at the end of the text, so a final CR is fine here.
            if (text.substr(i, 2) == "\r\n")
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto result = backends::parseDriverFile(text, "tavrenio.sys");
    const auto &config = result.config;
    const std::string reason = result.error.reason.italian();
    const auto detail = [&] { return fuzz::escaped(text) + "\n-> " + describe(result); };

    if (result.error.code == 0) {
        // The range is required for direct access only. first may equal last, which allows a
        // single port.
        fuzz::check(config.port != backends::PortKind::Direct ||
                        (config.allow && config.allow->first <= config.allow->last),
                    "direct access comes with a range of ports", detail);
        // The size is tested first so that device[1] exists: one character, a colon and at least
        // one character more.
        if (config.port == backends::PortKind::Ftdi)
            fuzz::check(config.device.size() > 2 && config.device[1] == ':',
                        "an FTDI device is a libftdi description", detail);
        else
            fuzz::check(!config.device.empty() && config.device.front() == '/',
                        "the device is a full path", detail);
        fuzz::check(config.port != backends::PortKind::Gpio ||
                        (!config.lines.empty() && config.lines.size() <= 8),
                    "GPIO comes with one to eight lines", detail);
    } else {
        fuzz::check(result.error.code == platform::ERROR_BAD_FORMAT,
                    "a bad file fails with ERROR_BAD_FORMAT", detail);
        // rfind with position 0 matches only at the very start. The name is the one given to
        // parseDriverFile above.
        fuzz::check(reason.rfind("tavrenio.sys", 0) == 0, "the reason names the file", detail);
        fuzz::check(reason.find_first_of("\r\n") == std::string::npos, "the reason is one line",
                    detail);
        // Holds in one direction only: a file that is not UTF-8 may lead to a reason that is not,
        // but a valid file must never get a reason with, say, a character cut in half.
        fuzz::check(!validUtf8(text) || validUtf8(reason), "the reason is UTF-8 when the file is",
                    detail);
    }

    // Line ends and a leading byte-order mark, as editors write them, change nothing.
    const std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    // The last variant puts a mark in front only when the text has none. A text that already
    // starts with one is parsed again as it is, since a second mark would be a different input.
    for (const std::string &variant :
         {withLineEnds(text, "\n"), withLineEnds(text, "\r"), withLineEnds(text, "\r\n"),
          text.starts_with(ByteOrderMark) ? std::string(text)
                                          : std::string(ByteOrderMark) + std::string(text)}) {
        const auto other = backends::parseDriverFile(variant, "tavrenio.sys");
        fuzz::check(
            sameResult(other, result), "line ends and a byte-order mark change nothing", [&] {
                return detail() + "\nand " + fuzz::escaped(variant) + "\n-> " + describe(other);
            });
    }

    // The whole input is tried as an address first, then each piece of it, so that addresses
    // inside an otherwise valid file are compared too.
    checkAddress(text);
    for (std::size_t begin = 0; begin < text.size();) {
        // "allow=0x378-0x37a" is cut into "allow", "0x378" and "0x37a". Without a further
        // separator min turns npos into the size, and begin then passes the end and stops the
        // loop. Two separators in a row give an empty piece, which both sides must refuse.
        const auto end = std::min(text.find_first_of(" =-\n", begin), text.size());
        checkAddress(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return 0;
}
