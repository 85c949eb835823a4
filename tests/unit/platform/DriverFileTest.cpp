// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/DriverFile.h"
#include "platform/linux/LinuxHost.h"
#include "port/ddkint.h"
#include "tests/support/FakeLinuxSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using namespace platform;
using backends::PortKind;
using support::FakeLinuxSystem;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// The fake system keeps its files in a map by full path; this is the entry that the start tests
// fill, damage or erase.
const char *const DriverFile = "/opt/moradel/tavrenio.sys";

// Parses text alone, with no system behind it, so only mistakes in the writing can surface here.
// Missing devices and refused permissions belong to the start tests further down. An error code of
// 0 means success.
backends::DriverFileResult parse(const std::string &text)
{
    return backends::parseDriverFile(text, "tavrenio.sys");
}

TEST(DriverFile, ReadsKeysValuesCommentsAndLineEnds)
{
    // Covers a whole-line comment, a blank line, a key in capitals, spaces around key and value,
    // and a comment after a value. None of them may leave a trace in the values, nor may the
    // carriage returns.
    const auto a = parse("# the port\r\n\r\n  PORT =  Ppdev  # real one\r\n"
                         "device=/dev/parport1\r\nbase = 0x278\r\ntrace = t.txt\r\n");
    ASSERT_EQ(a.error.code, 0u) << a.error.reason.italian();
    EXPECT_EQ(a.config.port, PortKind::Ppdev);
    EXPECT_EQ(a.config.device, "/dev/parport1");
    EXPECT_EQ(a.config.base, 0x278);
    EXPECT_EQ(a.config.trace, "t.txt");

    // Numbers are hexadecimal with or without 0x and in either case, and spaces around the dash
    // are allowed: '378 - 37a' gives 0x378 to 0x37A, both ends included.
    const auto b = parse("port = direct\nallow = 378 - 37a\n");
    ASSERT_EQ(b.error.code, 0u) << b.error.reason.italian();
    EXPECT_EQ(b.config.allow->first, 0x378);
    EXPECT_EQ(b.config.allow->last, 0x37A);

    // The last line needs no line end. A base that was not written stays empty instead of taking a
    // default, so later code can tell the two apart.
    const auto c = parse("port=virtual");
    ASSERT_EQ(c.error.code, 0u);
    EXPECT_FALSE(c.config.base);
    EXPECT_EQ(c.config.device, "/dev/parport0");

    // A single number is a range of one port, so its last port equals the number itself.
    EXPECT_EQ(parse("port = direct\nallow = 3BC\n").config.allow->last, 0x3BC);
}

TEST(DriverFile, GpioChipAndLinesFtdiDevice)
{
    // Commas, spaces and tabs separate alike, and the numbers keep the order in which they were
    // written: 27 stays before 22. The lines key may also come before the port that gives it a
    // meaning.
    const auto gpio = parse("lines = 17, 18 27\t22\nport = GPIO\nchip = pinctrl-bcm2711\n");
    ASSERT_EQ(gpio.error.code, 0u) << gpio.error.reason.italian();
    EXPECT_EQ(gpio.config.port, PortKind::Gpio);
    EXPECT_EQ(gpio.config.chip, "pinctrl-bcm2711");
    EXPECT_EQ(gpio.config.lines, (std::vector<std::uint32_t>{17, 18, 27, 22}));
    EXPECT_EQ(parse("port = gpio\nlines = 0 1 2 3 4 5 6 7").config.chip, "/dev/gpiochip0");

    // The device's form is the port's, whichever line comes first.
    const auto ftdi = parse("device = s:0x0403:0x6001:A50285BI\nport = ftdi\n");
    ASSERT_EQ(ftdi.error.code, 0u) << ftdi.error.reason.italian();
    EXPECT_EQ(ftdi.config.port, PortKind::Ftdi);
    EXPECT_EQ(ftdi.config.device, "s:0x0403:0x6001:A50285BI");
    // The default device depends on the port: this description for ftdi, /dev/parport0 in the test
    // above.
    EXPECT_EQ(parse("port = ftdi").config.device, "i:0x0403:0x6001");

    // Keys of another back end are left alone, so that switching is one line.
    const auto other = parse("port = ppdev\nbase = 378\nchip = x\nlines = 1 2\n");
    ASSERT_EQ(other.error.code, 0u) << other.error.reason.italian();

    const struct
    {
        const char *text;
        const char *reason;
    } bad[] = {
        {"port = gpio\n", "serve lines"},
        {"port = gpio\nlines =  , ", "riga 2: lines ',' non valido: servono da 1 a 8"},
        {"port = gpio\nlines = 0 1 2 3 4 5 6 7 8", "da 1 a 8"},
        {"port = gpio\nlines = 17 x", "lines '17 x' non valido"},
        {"port = gpio\nlines = -1", "non valido"},
        {"port = gpio\nlines = 65536", "non valido"},
        {"port = gpio\nlines = 99999999999999999999", "non valido"},
        {"port = gpio\nlines = 4 5 4", "la linea 4 compare due volte"},
        {"device = /dev/gpiochip0\nport = gpio\nlines = 1", "riga 1: con port = gpio il chip"},
        {"port = ftdi\ndevice = /dev/ttyUSB0", "riga 2: device '/dev/ttyUSB0' non valido: con "
                                               "port = ftdi serve la descrizione di libftdi"},
        {"port = ftdi\ndevice = x:1", "i:0x0403:0x6001"},
        {"device = i:0x0403:0x6001\nport = ppdev", "riga 1: device 'i:0x0403:0x6001' non valido: "
                                                   "serve un percorso completo"},
    };
    for (const auto &c : bad) {
        const auto result = parse(c.text);
        EXPECT_EQ(result.error.code, ERROR_BAD_FORMAT) << c.text;
        // Looks for a part of the reason, so a row pins down the words that matter and leaves the
        // rest of the sentence free.
        EXPECT_THAT(result.error.reason.italian(), HasSubstr(c.reason)) << c.text;
    }
}

TEST(DriverFile, InputsOfEachBackEnd)
{
    // A lone dash keeps a place in the list without wiring it: '5, 6 - 13 19' gives 5, 6, nothing,
    // 13, 19. Dropping the dash would shift 13 and 19 to other places.
    const auto gpio = parse("port = gpio\nlines = 17 18 27 22\ningressi = 5, 6 - 13\t19\n"
                            "Antirimbalzo = 5\n");
    ASSERT_EQ(gpio.error.code, 0u) << gpio.error.reason.italian();
    using Inputs = std::vector<std::optional<std::uint32_t>>;
    EXPECT_EQ(gpio.config.inputs, (Inputs{5, 6, std::nullopt, 13, 19}));
    EXPECT_EQ(gpio.config.debounceMilliseconds, 5u);
    // A short list stays short: two entries give two elements, not five padded with empty ones.
    EXPECT_EQ(parse("port = gpio\nlines = 1\ningressi = - 4").config.inputs,
              (Inputs{std::nullopt, 4}));

    const auto ftdi = parse("ingressi = 4 5 - - 7\nport = ftdi\n");
    ASSERT_EQ(ftdi.error.code, 0u) << ftdi.error.reason.italian();
    EXPECT_EQ(ftdi.config.inputs, (Inputs{4, 5, std::nullopt, std::nullopt, 7}));

    // These keys contain a space and are matched in any case, as is the S of the line. Several
    // spaces before the steps are allowed, and the steps may be negative or zero.
    const auto machine = parse("port = virtual\nfinecorsa avanti = S5 100\n"
                               "FINECORSA INDIETRO = s4   -100\nhome = S3 0\nemergenza = S6\n");
    ASSERT_EQ(machine.error.code, 0u) << machine.error.reason.italian();
    // A reference into the result, so 'machine' has to outlive its use.
    const backends::VirtualSwitches &switches = machine.config.switches;
    EXPECT_EQ(switches.forward.line, 5);
    EXPECT_EQ(switches.forward.steps, 100);
    EXPECT_EQ(switches.backward.line, 4);
    EXPECT_EQ(switches.backward.steps, -100);
    EXPECT_EQ(switches.home.line, 3);
    EXPECT_EQ(switches.home.steps, 0);
    // The emergency switch has a line but no steps; a second number after it is an error in the
    // table below.
    EXPECT_EQ(switches.emergency, 6);

    // Absent: nothing wired anywhere.
    const auto plain = parse("port = virtual\n");
    EXPECT_TRUE(plain.config.inputs.empty());
    EXPECT_FALSE(plain.config.switches.any());
    EXPECT_EQ(plain.config.debounceMilliseconds, 0u);
    // Another back end's inputs are left alone, as its other keys are.
    EXPECT_EQ(parse("port = ppdev\ningressi = 40 41\nhome = S3 0\n").error.code, 0u);

    // A dash stands for an empty place only when alone, so '2 -3' is refused and not read as 2,
    // nothing, 3. One line cannot be both output and input, nor carry two switches. Several rows
    // have no port key and still report the bad value, which shows that it is reported ahead of
    // the missing port.
    const struct
    {
        const char *text;
        const char *reason;
    } bad[] = {
        {"port = gpio\nlines = 1\ningressi = 1 2 3 4 5 6", "riga 3: ingressi '1 2 3 4 5 6' non "
                                                           "valido: servono fino a 5 numeri"},
        {"port = gpio\nlines = 1\ningressi = 2 x", "ingressi '2 x' non valido"},
        {"port = gpio\nlines = 1\ningressi = 2 -3", "ingressi '2 -3' non valido"},
        {"port = gpio\nlines = 1\ningressi = , ,", "non valido"},
        {"port = gpio\nlines = 1\ningressi = 70000", "non valido"},
        {"port = gpio\nlines = 1\ningressi = 3 4 3", "3 compare due volte in ingressi"},
        {"port = gpio\nlines = 1 2\ningressi = 5 2", "riga 3: la linea 2 è sia in lines sia in "
                                                     "ingressi"},
        {"ingressi = 2 8\nport = ftdi", "riga 1: il piedino 8 in ingressi non esiste"},
        {"port = gpio\nlines = 1\nantirimbalzo = -1", "antirimbalzo '-1' non valido"},
        {"port = gpio\nlines = 1\nantirimbalzo = 1001", "da 0 a 1000"},
        {"finecorsa avanti = S5", "riga 1: finecorsa avanti 'S5' non valido: servono la linea di "
                                  "stato, da S3 a S7, e i passi dalla partenza (per esempio "
                                  "finecorsa avanti = S5 100)"},
        {"finecorsa indietro = S8 -100", "finecorsa indietro = S4 -100"},
        {"home = S3 zero", "home = S3 0"},
        {"home = S3 10000000000", "home 'S3 10000000000' non valido"},
        {"emergenza = S6 1", "emergenza 'S6 1' non valido"},
        {"home = S3 0\nemergenza = s3", "riga 2: la linea S3 ha già un altro interruttore"},
        {"finecorsa avanti = S5 10\nfinecorsa indietro = S5 -10", "la linea S5 ha già"},
        {"home = S3 0\nHome = S4 0", "la chiave Home compare due volte"},
        {"finecorsa = S5 100", "chiave sconosciuta 'finecorsa'"},
    };
    // Every row must give the same code, so the reason is what tells the mistakes apart.
    for (const auto &c : bad) {
        const auto result = parse(c.text);
        EXPECT_EQ(result.error.code, ERROR_BAD_FORMAT) << c.text;
        EXPECT_THAT(result.error.reason.italian(), HasSubstr(c.reason)) << c.text;
    }
}

// As editors save it: a UTF-8 byte-order mark first, and CR LF, LF or CR alone at line ends.
TEST(DriverFile, ByteOrderMarkAndEveryKindOfLineEnd)
{
    // The same two settings in four spellings, including a blank line made of two lone CRs and a
    // file that mixes LF with CR LF. All must give the same port and base.
    for (const char *text :
         {"\xEF\xBB\xBFport = ppdev\r\nbase = 278\r\n", "port = ppdev\rbase = 278\r",
          "port = ppdev\r\rbase = 278", "\xEF\xBB\xBFport=ppdev\nbase=278\r\n"}) {
        const auto result = parse(text);
        ASSERT_EQ(result.error.code, 0u) << text << ": " << result.error.reason.italian();
        EXPECT_EQ(result.config.port, PortKind::Ppdev) << text;
        EXPECT_EQ(result.config.base, 0x278) << text;
    }
    EXPECT_THAT(parse("port = virtual\r\rspeed = 9\r").error.reason.italian(), HasSubstr("riga 3"));
    // The mark has to be gone before the # is looked for; otherwise this would be an unknown key
    // or a line without '=' rather than a file without a port.
    EXPECT_THAT(parse("\xEF\xBB\xBF# only a comment\n").error.reason.italian(),
                HasSubstr("manca la chiave port"));
    // Only at the very start.
    EXPECT_THAT(parse("port = virtual\n\xEF\xBB\xBF"
                      "base = 378\n")
                    .error.reason.italian(),
                HasSubstr("chiave sconosciuta"));
}

TEST(DriverFile, LongPathsAreShortenedInTheMiddle)
{
    // Each \xC3\xA8 is one character in two bytes, placed in the part of the path that survives
    // the cut, so a count of bytes would give a different result.
    const std::string longFolder = "/home/" + std::string(100, 'a') + "/\xC3\xA8\xC3\xA8/bin";
    // The limit is 60 characters: 60 pass unchanged, while 61 become the first 24, an ellipsis and
    // the last 35, again 60 in total. In the last row '/home/' and 18 letters make the 24, and 15
    // letters plus the 20 characters from the slash before the accents make the 35.
    const struct
    {
        std::string path;
        std::string shown;
    } cases[] = {
        {"/opt/moradel/tavrenio.sys", "/opt/moradel/tavrenio.sys"},
        {std::string(60, 'x'), std::string(60, 'x')},
        {std::string(61, 'x'), std::string(24, 'x') + "\xE2\x80\xA6" + std::string(35, 'x')},
        // Characters, not bytes, and never half of one.
        {longFolder + "/tavrenio.sys", "/home/" + std::string(18, 'a') + "\xE2\x80\xA6" +
                                           std::string(15, 'a') +
                                           "/\xC3\xA8\xC3\xA8/bin/tavrenio.sys"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(backends::shownPath(c.path), c.shown);
}

TEST(DriverFile, ShippedFileSelectsTheVirtualPortAt378)
{
    std::string text;
    // Reads the file from disk through the real system, unlike the other tests. The macro must be
    // a string literal, as it is joined to the file name at compile time.
    ASSERT_EQ(realLinuxSystem().readFile(MORADEL_DATA_DIR "/tavrenio.sys", 65536, text), 0);
    const auto shipped = parse(text);
    ASSERT_EQ(shipped.error.code, 0u) << shipped.error.reason.italian();
    EXPECT_EQ(shipped.config.port, PortKind::Virtual);
    // The file may name the base or leave it out; in the second case the default has to be 0x378
    // for this to hold.
    EXPECT_EQ(shipped.config.base.value_or(backends::DefaultBase), 0x378);
    EXPECT_EQ(shipped.config.trace, "");
}

// Every way the driver can fail to start: the code the start returns and the reason it gives.
TEST(DriverFile, StartFailsWithAFittingCodeAndAReasonWithTheFix)
{
    // Each setUp starts from a system whose driver file is valid and changes only what its case
    // needs, so the code and reason follow from that change. The reason is a fragment of the
    // Italian text.
    const struct
    {
        const char *name;
        std::function<void(FakeLinuxSystem &)> setUp;
        DWORD code;
        std::string reason;
    } cases[] = {
        {"file missing", [](FakeLinuxSystem &s) { s.files.erase(DriverFile); },
         ERROR_FILE_NOT_FOUND, "data/tavrenio.sys"},
        {"folder missing",
         [](FakeLinuxSystem &s) {
             // With the folder gone as well, the code is for a missing path instead of a missing
             // file, and the reason names the folder.
             s.files.erase(DriverFile);
             s.folders.erase("/opt/moradel");
         },
         ERROR_PATH_NOT_FOUND, "/opt/moradel non esiste"},
        {"unreadable", [](FakeLinuxSystem &s) { s.readErrors[DriverFile] = EACCES; },
         ERROR_ACCESS_DENIED, "chmod a+r"},
        {"a folder", [](FakeLinuxSystem &s) { s.readErrors[DriverFile] = EISDIR; },
         ERROR_ACCESS_DENIED, "cartella"},
        {"huge", [](FakeLinuxSystem &s) { s.files[DriverFile] = std::string(70000, '#'); },
         ERROR_BAD_FORMAT, "troppo grande"},
        {"unknown key", [](FakeLinuxSystem &s) { s.files[DriverFile] = "port = virtual\nspeed=9"; },
         ERROR_BAD_FORMAT, "riga 2: chiave sconosciuta 'speed'"},
        {"no equals sign", [](FakeLinuxSystem &s) { s.files[DriverFile] = "port virtual\n"; },
         ERROR_BAD_FORMAT, "riga 1: manca '='"},
        {"bad port", [](FakeLinuxSystem &s) { s.files[DriverFile] = "port = serial\n"; },
         ERROR_BAD_FORMAT, "virtual, ppdev, direct, gpio o ftdi"},
        {"bad base", [](FakeLinuxSystem &s) { s.files[DriverFile] = "port=virtual\nbase=10000"; },
         ERROR_BAD_FORMAT, "base '10000' non valido"},
        {"base not hex", [](FakeLinuxSystem &s) { s.files[DriverFile] = "port=virtual\nbase=37G"; },
         ERROR_BAD_FORMAT, "esadecimale"},
        {"reversed range",
         [](FakeLinuxSystem &s) { s.files[DriverFile] = "port = direct\nallow = 37A-378\n"; },
         ERROR_BAD_FORMAT, "allow '37A-378'"},
        {"direct without range", [](FakeLinuxSystem &s) { s.files[DriverFile] = "port = direct"; },
         ERROR_BAD_FORMAT, "serve allow"},
        {"key twice",
         [](FakeLinuxSystem &s) { s.files[DriverFile] = "port = virtual\nport = ppdev\n"; },
         ERROR_BAD_FORMAT, "due volte"},
        {"empty value", [](FakeLinuxSystem &s) { s.files[DriverFile] = "port =\n"; },
         ERROR_BAD_FORMAT, "manca il valore"},
        {"no port key", [](FakeLinuxSystem &s) { s.files[DriverFile] = "# nothing\n"; },
         ERROR_BAD_FORMAT, "manca la chiave port"},
        {"relative device",
         [](FakeLinuxSystem &s) { s.files[DriverFile] = "port=ppdev\ndevice=parport0"; },
         ERROR_BAD_FORMAT, "percorso completo"},
        {"binary", [](FakeLinuxSystem &s) { s.files[DriverFile] = std::string("MZ\0\x90\x03", 5); },
         ERROR_BAD_FORMAT, "non sono testo"},
        {"ppdev device missing",
         [](FakeLinuxSystem &s) {
             // The base is given so that the start does not stop for want of one; the case 'ppdev
             // base unknown' below leaves it out and gets that error.
             s.files[DriverFile] = "port=ppdev\nbase=378";
             s.parports.clear();
         },
         ERROR_FILE_NOT_FOUND, "modprobe ppdev"},
        {"ppdev not permitted",
         [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port=ppdev\nbase=378";
             // The file names no device, so the error is set on the default one.
             s.parportOpenErrors["/dev/parport0"] = EACCES;
         },
         ERROR_ACCESS_DENIED, "gruppo lp"},
        {"ppdev held by lp",
         [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port=ppdev\nbase=378";
             // The claim fails, not the opening, so the check on open descriptors at the end of
             // the loop matters here.
             s.claimError = EBUSY;
         },
         backends::ERROR_BUSY, "rmmod lp"},
        {"ppdev base unknown", [](FakeLinuxSystem &s) { s.files[DriverFile] = "port=ppdev"; },
         ERROR_BAD_FORMAT, "base = 378"},
        {"direct not permitted",
         [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port=direct\nallow=378-37A";
             // The reason must repeat the allowed range and name the capability that is missing.
             s.iopermError = EPERM;
         },
         ERROR_ACCESS_DENIED,
         "Il kernel rifiuta l'accesso diretto alle porte 378-37A: serve la capacità "
         "CAP_SYS_RAWIO (sudo setcap cap_sys_rawio+ep /opt/moradel/moradel"},
        {"direct refused by a kernel in lockdown",
         [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port=direct\nallow=378-37A";
             // The brackets mark the mode in force. The system error is the same EPERM as in the
             // case before, so this file alone changes the reason from a missing capability to
             // lockdown.
             s.files["/sys/kernel/security/lockdown"] = "none [integrity] confidentiality\n";
             s.iopermError = EPERM;
         },
         ERROR_ACCESS_DENIED, "Il kernel è in lockdown"},
        {"direct not offered by the kernel",
         [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port=direct\nallow=378-37A";
             // ENOSYS here and EOPNOTSUPP in the next case share one code; only the reason
             // separates a kernel without the call from a processor without the instructions.
             s.iopermError = ENOSYS;
         },
         backends::ERROR_NOT_SUPPORTED, "Il kernel non offre l'accesso diretto"},
        {"direct on a processor without port instructions",
         [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port=direct\nallow=378-37A";
             s.iopermError = EOPNOTSUPP;
         },
         backends::ERROR_NOT_SUPPORTED, "processore"},
        {"direct refused otherwise",
         [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port=direct\nallow=378-37A";
             // EINVAL gives the code used for a badly written file, with the system error put into
             // words.
             s.iopermError = EINVAL;
         },
         ERROR_BAD_FORMAT, "argomento non valido"},
        {"driver file unreadable otherwise",
         [](FakeLinuxSystem &s) { s.readErrors[DriverFile] = EIO; }, backends::ERROR_GEN_FAILURE,
         "errore di lettura o scrittura del dispositivo"},
        {"driver file behind a loop of links",
         [](FakeLinuxSystem &s) { s.readErrors[DriverFile] = ELOOP; }, backends::ERROR_GEN_FAILURE,
         "troppi collegamenti simbolici"},
        {"ppdev direction refused",
         [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port=ppdev\nbase=378";
             s.forwardError = EIO;
         },
         backends::ERROR_GEN_FAILURE, "errore di lettura o scrittura del dispositivo"},
        {"trace on a full disk",
         [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port=virtual\ntrace=/tmp/t.txt";
             // A full disk is a general failure, whereas the read-only file system of the next
             // case counts as access denied.
             s.appendErrors["/tmp/t.txt"] = ENOSPC;
         },
         backends::ERROR_GEN_FAILURE, "disco pieno"},
        {"trace on a read-only file system",
         [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port=virtual\ntrace=/tmp/t.txt";
             s.appendErrors["/tmp/t.txt"] = EROFS;
         },
         ERROR_ACCESS_DENIED, "sola lettura"},
        {"a long path",
         [](FakeLinuxSystem &s) {
             // The folder name alone has 300 letters, so the unshortened path would break the
             // 300-byte limit checked in the loop. '/tmp/' and 19 letters make the first 24
             // characters; 29 letters and '/t.txt' make the last 35.
             s.files[DriverFile] = "port=virtual\ntrace=/tmp/" + std::string(300, 'd') + "/t.txt";
         },
         ERROR_PATH_NOT_FOUND,
         "/tmp/" + std::string(19, 'd') + "\xE2\x80\xA6" + std::string(29, 'd') + "/t.txt"},
        {"trace folder missing",
         [](FakeLinuxSystem &s) { s.files[DriverFile] = "port=virtual\ntrace=/nowhere/t.txt"; },
         ERROR_PATH_NOT_FOUND, "/nowhere/t.txt"},
        {"trace not permitted",
         [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port=virtual\ntrace=/tmp/t.txt";
             s.appendErrors["/tmp/t.txt"] = EACCES;
         },
         ERROR_ACCESS_DENIED, "cartella scrivibile"},
        {"gpio chip missing",
         [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port=gpio\nchip=/dev/gpiochip3\nlines=1";
         },
         ERROR_FILE_NOT_FOUND, "Chip GPIO /dev/gpiochip3 assente"},
        {"gpio chip root's only",
         [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port=gpio\nlines=1";
             // The fields are name, label, number of lines, lines in use with their users, and the
             // error on opening.
             s.gpioChips["/dev/gpiochip0"] = {"gpiochip0", "sim", 8, {}, EACCES};
         },
         ERROR_ACCESS_DENIED, "regola udev del README (gruppo gpio)"},
        {"gpio lines held by another program",
         [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port=gpio\nlines=1 2 3";
             s.gpioChips["/dev/gpiochip0"] = {"gpiochip0", "sim", 8, {{2, "gpio-keys"}, {3, ""}}};
         },
         backends::ERROR_BUSY, "Linee di gpiochip0 (sim) già in uso: 2 ('gpio-keys'), 3."},
        {"gpio line beyond the chip",
         [](FakeLinuxSystem &s) {
             // The parser accepts 27, as it cannot know the chip; the mistake shows once the chip
             // reports 8 lines, and it still counts as a bad file.
             s.files[DriverFile] = "port=gpio\nlines=1 27";
             s.gpioChips["/dev/gpiochip0"] = {"gpiochip0", "sim", 8};
         },
         ERROR_BAD_FORMAT, "La linea 27 non esiste: gpiochip0 (sim) ha 8 linee, da 0 a 7."},
        {"gpio not a chip",
         [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port=gpio\nchip=/dev/null\nlines=1";
             // The path exists, so the reason is that it is no GPIO chip, not that it is missing.
             s.files["/dev/null"] = "";
         },
         backends::ERROR_NOT_SUPPORTED, "/dev/null non è un chip GPIO"},
        {"gpio label not found",
         [](FakeLinuxSystem &s) {
             // A chip value that is not a path is looked up among the chips' names. When none
             // matches, the reason lists those present, with the label in brackets where there is
             // one.
             s.files[DriverFile] = "port=gpio\nchip=pinctrl\nlines=1";
             s.gpioChips["/dev/gpiochip0"] = {"gpiochip0", "sim", 8};
             s.gpioChips["/dev/gpiochip1"] = {"gpiochip1", "", 4};
         },
         ERROR_FILE_NOT_FOUND,
         "Nessun chip GPIO si chiama 'pinctrl': ci sono gpiochip0 (sim), "
         "gpiochip1."},
        {"gpio labels unreadable",
         [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port=gpio\nchip=pinctrl\nlines=1";
             // The label would match, but the chip cannot be opened to read it. The reason has to
             // be the denied permission, not a chip that was not found.
             s.gpioChips["/dev/gpiochip0"] = {"gpiochip0", "pinctrl", 8, {}, EACCES};
         },
         ERROR_ACCESS_DENIED, "Permesso negato su /dev/gpiochip*"},
        {"gpio no chips at all",
         [](FakeLinuxSystem &s) { s.files[DriverFile] = "port=gpio\nchip=pinctrl\nlines=1"; },
         ERROR_FILE_NOT_FOUND, "Nessun chip GPIO in /dev"},
        {"ftdi adapter missing", [](FakeLinuxSystem &s) { s.files[DriverFile] = "port=ftdi"; },
         ERROR_FILE_NOT_FOUND, "Nessun adattatore FTDI risponde a 'i:0x0403:0x6001': collegarlo"},
        {"ftdi adapter not writable",
         [](FakeLinuxSystem &s) {
             // The reason writes the ids with four digits, as udev rules do: 0x403:0x6015 becomes
             // 0403:6015.
             s.files[DriverFile] = "port=ftdi\ndevice=s:0x403:0x6015:FT1";
             s.ftdiOpenErrors["s:0x403:0x6015:FT1"] = EACCES;
         },
         ERROR_ACCESS_DENIED, "regola udev del README per 0403:6015 (gruppo plugdev)"},
        {"ftdi adapter claimed by another program",
         [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port=ftdi";
             s.ftdiOpenErrors["i:0x0403:0x6001"] = EBUSY;
         },
         backends::ERROR_BUSY, "già in uso da un altro programma"},
        {"ftdi adapter fails otherwise",
         [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port=ftdi";
             // For an error without advice of its own, the reason carries the library's message
             // after the device.
             s.ftdiOpenErrors["i:0x0403:0x6001"] = EIO;
         },
         backends::ERROR_GEN_FAILURE, "'i:0x0403:0x6001': libftdi says no."},
        {"ftdi adapter without bit-bang",
         [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port=ftdi";
             // The adapter is present, so opening succeeds and the failure comes from the change
             // of mode; the adapter must then be released.
             s.ftdiAdapters.insert("i:0x0403:0x6001");
             s.ftdiBitbangError = EIO;
         },
         backends::ERROR_GEN_FAILURE, "non passa al modo bit-bang (bitbang mode failed)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeLinuxSystem system;
        // A working file first; setUp then replaces, damages or removes it.
        system.files[DriverFile] = "port = virtual\n";
        c.setUp(system);
        LinuxHost host(system);
        // Installing succeeds even where the file is missing or wrong, because the faults are
        // reported by the start.
        ASSERT_EQ(ddkint::InstallDriverService(host, DriverFile, "tavrenio"), 0u);
        EXPECT_EQ(ddkint::StartDriverService(host, "tavrenio"), c.code);
        EXPECT_THAT(host.driverFailure().italian(), HasSubstr(c.reason));
        // The reason has to fit on one line, whatever text from the file or the system went into
        // it.
        EXPECT_THAT(host.driverFailure().italian(), Not(HasSubstr("\n")));
        // Said in words: no bare system code.
        EXPECT_THAT(host.driverFailure().italian(), Not(ContainsRegex("errore [0-9]")));
        // Counts bytes, not characters, so accented letters weigh double.
        EXPECT_LE(host.driverFailure().italian().size(), 300u);
        // Whatever the back end had opened is given back.
        EXPECT_TRUE(system.openFds().empty());
    }
}

// Whatever the file holds, the start either works or fails with a code and a one-line reason.
TEST(DriverFile, AnyContentStartsOrFailsCleanly)
{
    // Includes a known key in capitals and one that does not exist. As keys are drawn
    // independently, repeated ones turn up too.
    const std::vector<std::string> keys = {"port", "device", "base", "allow", "trace",
                                           "PORT", "x",      "chip", "lines"};
    // Most values suit one key and are wrong for others, so random pairs reach both the accepting
    // and the refusing paths.
    const std::vector<std::string> values = {
        "virtual", "ppdev",     "direct",        "0x378",
        "378",     "FFFF",      "10000",         "378-37A",
        "37A-378", "-",         "/dev/parport0", "/dev/none",
        "/tmp/t",  "t.txt",     "\xC3\xA8",      "",
        "0x",      "378 - 37a", "gpio",          "ftdi",
        "1 2 3",   "7, 8",      "sim",           "i:0x0403:0x6001"};
    // The zero byte is built with a length, since a plain literal would end at it and add nothing.
    const std::vector<std::string> noise = {
        "=", "#", "\t", " ", "\r", std::string(1, '\0'), "\x7F", "\xFF", "\x01", "==", "0x378"};
    // The fixed seed makes a build produce the same files on every run, so a failure can be
    // repeated.
    std::mt19937 random(20240611);
    // Holds the generator by reference, so every pick advances the one sequence. The list must not
    // be empty, as its size is the divisor.
    const auto pick = [&](const std::vector<std::string> &from) {
        return from[random() % from.size()];
    };
    int started = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // From 0 to 5 lines, so the empty file is among the inputs.
        const auto lines = random() % 6;
        for (unsigned i = 0; i < lines; ++i) {
            // About one line in eight is pure noise of up to five pieces; the others have the
            // shape of a key and a value.
            if (random() % 8 == 0) {
                for (auto n = random() % 6; n > 0; --n)
                    text += pick(noise);
            } else {
                text += pick(keys) + (random() % 4 ? " = " : "=") + pick(values);
            }
            // The noise may hold a carriage return, which ends the comment early and leaves the
            // rest as a line of its own.
            if (random() % 5 == 0)
                text += " # " + pick(noise);
            text += random() % 3 ? "\n" : "\r\n";
        }
        FakeLinuxSystem system;
        // The kernel gives these addresses in decimal: 888 is 0x378 and 1912 is 0x778. They let a
        // ppdev file without a base find one.
        system.files["/proc/sys/dev/parport/parport0/base-addr"] = "888\t1912\n";
        // With this chip and the adapter below, gpio and ftdi files have devices to open, so
        // random text can get past the parser.
        system.gpioChips["/dev/gpiochip0"] = {"gpiochip0", "sim", 8};
        system.ftdiAdapters.insert("i:0x0403:0x6001");
        system.files[DriverFile] = text;
        LinuxHost host(system);
        ASSERT_EQ(ddkint::InstallDriverService(host, DriverFile, "tavrenio"), 0u);
        const DWORD code = ddkint::StartDriverService(host, "tavrenio");
        if (code == 0) {
            ++started;
            EXPECT_FALSE(host.driverDescription().italian().empty());
            // A start that worked must also stop without an error, whichever back end the text
            // chose.
            EXPECT_EQ(ddkint::StopDriverService(host, "tavrenio"), 0u);
        } else {
            const std::string reason = host.driverFailure().italian();
            EXPECT_FALSE(reason.empty()) << text;
            EXPECT_EQ(reason.find('\n'), std::string::npos) << text;
        }
        // After a failed start no descriptor may remain open.
        EXPECT_TRUE(system.openFds().empty() || code == 0);
    }
    // Without this the test would also pass if every random file were refused.
    EXPECT_GT(started, 0); // both outcomes are exercised
}

} // namespace
