// SPDX-License-Identifier: GPL-3.0-or-later
// What the driver says in Italian, byte for byte, from every kind of producer: the driver file's
// faults, each back end's description and failures, the files it writes or leaves off, the
// writes that never arrived, and why nothing was started.
#include "platform/linux/LinuxHost.h"
#include "port/ddkint.h"
#include "tests/support/FakeLinuxSystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace italiantexts {
namespace {

using support::FakeLinuxSystem;

// Pins the Italian texts that the driver shows, by staging one situation after another and
// comparing each result with a fixed string. Each Row from rows() prepares a fresh fake system,
// said() starts the driver service on it and sends the row's writes, and the text that comes out
// is compared with the entry of Today at the same index. The two lists must therefore keep the
// same order and length. A changed wording, a changed order of checks in the driver or a changed
// path rule shows up as a differing string.
const char *const DriverFile = "/opt/moradel/tavrenio.sys";
const char *const SettingsFile = "/opt/moradel/moradel.INI";
// Lies outside the program's folder, unlike the settings file, so the row that aims the trace at
// it has to give the full path.
const char *const WorkingFile = "/home/user/sequenza_temp.txt";

std::string italian(const platform::Text &text)
{
    return text.italian();
}

// How far said() goes: Nothing stops before any service is installed, Start goes on to the writes,
// and SecondService tries another service while the first is running.
enum class Run { Start, Nothing, SecondService };

struct Row
{
    std::string name;
    // Runs on a system that already holds the default folders and a valid driver file, so it only
    // states what differs and may replace or erase those defaults.
    std::function<void(FakeLinuxSystem &)> setup;
    // Counts only for a row with Run::Start whose driver starts; the other paths through said()
    // return before the write loop.
    int writes = 0;
    Run run = Run::Start;
};

// Gives a setup that replaces the whole driver file. The text is captured by value because the
// setup is called long after the argument has gone.
std::function<void(FakeLinuxSystem &)> file(const std::string &text)
{
    return [text](FakeLinuxSystem &s) { s.files[DriverFile] = text; };
}

// The tooltip's texts after the start: the failure when there is one, else the description
// and, when writes failed, the failure on a line of its own.
std::string said(const Row &row)
{
    // A new system for each row keeps injected errors and files from leaking into the next one.
    FakeLinuxSystem system;
    system.folders.insert("/dev");
    system.folders.insert("/home/user");
    // The rows that only inject a read error rely on this file: it is valid, so the error alone
    // decides their text.
    system.files[DriverFile] = "port = virtual\n";
    // Has to come after the defaults, which would otherwise overwrite the row's changes, and
    // before the start, when the driver reads them.
    row.setup(system);
    platform::LinuxHost host(system);
    // Told to the host before the start, so that a trace or vcd path naming one of these two files
    // can be refused. The rows "dump on the settings" and "trace on the working file" depend on
    // it.
    host.setProgramFiles(SettingsFile, WorkingFile);
    if (row.run == Run::Nothing)
        return italian(host.driverFailure());
    // Installing succeeds even when the driver file is absent or faulty; the fault comes out at
    // the start. EXPECT is used because a gtest ASSERT can only return from a function that
    // returns void.
    EXPECT_EQ(ddkint::InstallDriverService(host, DriverFile, "tavrenio"), 0u);
    if (ddkint::StartDriverService(host, "tavrenio") != 0)
        return italian(host.driverFailure());
    if (row.run == Run::SecondService) {
        // The second service uses the same valid driver file, so the only thing in its way is the
        // device that the first one holds.
        EXPECT_EQ(ddkint::InstallDriverService(host, DriverFile, "secondo"), 0u);
        EXPECT_NE(ddkint::StartDriverService(host, "secondo"), 0u);
        return italian(host.driverFailure());
    }
    const platform::HANDLE device =
        host.CreateFileA("\\\\.\\TAVRENIO", platform::GENERIC_READ | platform::GENERIC_WRITE, 0,
                         nullptr, platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL, 0);
    for (int i = 0; i < row.writes; ++i) {
        // Little-endian bytes of the driver's write record: 78 03 00 00 is port 0x378, the next
        // four are width 0, a single byte, and the last four are the value 1.
        platform::BYTE record[12] = {0x78, 0x03, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0};
        platform::DWORD returned = 0;
        // The result is not looked at, since a write that never arrives is meant to show up in the
        // texts read after the loop.
        host.DeviceIoControl(device, 0x80FF0008, record, sizeof record, nullptr, 0, &returned,
                             nullptr);
    }
    // Read after the writes, because a driver that started well gets a failure text only once a
    // write is lost. A trace that was merely switched off leaves it empty and is told in the
    // description alone.
    const std::string failure = italian(host.driverFailure());
    // A lost write is told twice: the description already contains the warning, and the same
    // sentence follows after the line break. The expected strings of the "write lost" rows repeat
    // it for that reason.
    return italian(host.driverDescription()) + (failure.empty() ? "" : "\n" + failure);
}

// Builds the situations in the order of Today. A new row needs its entry at the same place there,
// with the same name.
std::vector<Row> rows()
{
    std::vector<Row> all;
    const auto add = [&all](Row row) { all.push_back(std::move(row)); };
    // Makes reading the driver file fail with the given errno. With folder false the program's
    // folder is removed too, which turns the same ENOENT from "file missing" into "folder does not
    // exist".
    const auto readError = [](int error, bool folder = true) {
        return [error, folder](FakeLinuxSystem &s) {
            s.readErrors[DriverFile] = error;
            if (!folder)
                s.folders.erase("/opt/moradel");
        };
    };

    add({"nothing started", file("port = virtual\n"), 0, Run::Nothing});
    add({"a second service", file("port = virtual\n"), 0, Run::SecondService});
    add({"driver file missing", readError(ENOENT)});
    add({"driver folder missing", readError(ENOENT, false)});
    // ENOTDIR gives the missing folder's text although the folder is still listed, since part of
    // the path is not a folder at all.
    add({"driver file under a file", readError(ENOTDIR)});
    add({"driver file unreadable", readError(EACCES)});
    add({"driver file a folder", readError(EISDIR)});
    add({"driver file too large", readError(EFBIG)});
    add({"driver file not regular", readError(EINVAL)});
    add({"driver file read error", readError(EIO)});
    // An errno without an Italian phrase of its own falls back to its symbolic name and the
    // system's English words, here "EREMOTEIO (Remote I/O error)".
    add({"driver file error without words", readError(EREMOTEIO)});
    // No errno has this number, so there is neither a name nor a description to quote, and the
    // text says only that the error is unknown.
    add({"driver file error unknown", readError(9999)});

    add({"not text", file("port = virtual\x01\n")});
    // A line starting with # is a comment, so the file is empty in effect. The fault belongs to no
    // line, and the text gives no line number.
    add({"no port", file("# vuoto\n")});
    add({"direct without allow", file("port = direct\n")});
    add({"gpio with device", file("port = gpio\ndevice = /dev/x\nlines = 1\n")});
    add({"gpio without lines", file("port = gpio\n")});
    // What device may hold depends on port: ftdi wants a libftdi description and turns down a
    // path, while the next row shows ppdev turning down anything that is not a full path.
    add({"ftdi device", file("port = ftdi\ndevice = /dev/x\n")});
    add({"device not a path", file("port = ppdev\ndevice = x\n")});
    add({"no equals", file("port\n")});
    // The expected text lists the keys that the driver file accepts, so adding or renaming a key
    // changes this string as well.
    add({"unknown key", file("port = virtual\nsconosciuta = 1\n")});
    // Keys are compared without regard to case, so Port repeats port. The text quotes the key as
    // written on the second line.
    add({"key twice", file("port = virtual\nPort = virtual\n")});
    add({"no value", file("port =\n")});
    add({"bad port", file("port = lpt\n")});
    // The base is read as hexadecimal, so 10000 is one more than the highest address allowed,
    // FFFF.
    add({"bad base", file("port = virtual\nbase = 10000\n")});
    add({"bad vcdbus", file("port = virtual\nvcdbus = forse\n")});
    add({"bad tracens", file("port = virtual\ntracens = forse\n")});
    // Both ends are valid addresses; the range is turned down because it runs backwards.
    add({"bad allow", file("port = direct\nallow = 37A-378\n")});
    add({"bad lines", file("port = gpio\nlines = 1 x\n")});
    add({"line twice", file("port = gpio\nlines = 3 3\n")});
    // The value has 50 digits, of which the text quotes the first 40 followed by three dots.
    add({"a long value cut", file("port = virtual\nbase = 0123456789012345678901234567890123456789"
                                  "0123456789\n")});
    // Quotes in the file are part of the value and are not stripped. The text puts its own single
    // quotes around them, hence the doubled ones in the expected string.
    add({"a value with quotes", file("port = 'vir\"tual'\n")});

    add({"virtual port", file("port = virtual\nbase = 278\n")});
    // A relative path is taken from the driver file's folder, so t.txt becomes /opt/moradel/t.txt,
    // while the absolute vcd path stays as it is.
    add({"trace and dump", file("port = virtual\ntrace = t.txt\nvcd = /tmp/d.vcd\n")});
    // The path contains a full stop, words that look like the trace sentence, a %1 and double
    // quotes. It must come through unchanged, neither split at the stop nor filled in at the
    // placeholder.
    add({"a path that reads like a sentence",
         file("port = virtual\nvcd = a. Traccia in %1 \"b\".vcd\n")});
    // The folder does not exist, so the start fails with the path in its text. The middle part,
    // lunga/per/un, gives way to an ellipsis while both ends stay readable.
    add({"a long path shortened",
         file("port = virtual\ntrace = /tmp/una/cartella/molto/lunga/per/un/percorso/che/non/"
              "finisce/mai/t.txt\n")});
    // A relative name that resolves to the driver file itself. The driver starts all the same with
    // the trace switched off, unlike the open errors further down, which stop the start.
    add({"trace on the driver file", file("port = virtual\ntrace = tavrenio.sys\n")});
    // When both name one file the trace keeps it and the dump is the one switched off.
    add({"dump on the trace", file("port = virtual\ntrace = /tmp/t\nvcd = /tmp/t\n")});
    add({"dump on the settings", file("port = virtual\nvcd = moradel.INI\n")});
    add({"trace on the working file",
         file("port = virtual\ntrace = /home/user/sequenza_temp.txt\n")});
    const char *outputErrors[] = {"folder missing", "denied",    "read-only", "a folder",
                                  "a fifo",         "disk full", "quota",     "other"};
    // Runs parallel to outputErrors, entry by entry. ENXIO is what Linux gives when a FIFO is
    // opened for writing without blocking and nobody is reading it, hence the name "a fifo".
    const int errors[] = {ENOENT, EACCES, EROFS, EISDIR, ENXIO, ENOSPC, EDQUOT, EIO};
    // Each error adds two rows, first the trace and then the dump, so Today has to alternate in
    // the same way.
    for (std::size_t i = 0; i < std::size(errors); ++i) {
        // Copied into the loop body so that each lambda captures its own value and keeps it after
        // the loop has ended.
        const int error = errors[i];
        add({std::string("trace ") + outputErrors[i], [error](FakeLinuxSystem &s) {
                 s.files[DriverFile] = "port = virtual\ntrace = /tmp/t.txt\n";
                 s.appendErrors["/tmp/t.txt"] = error;
             }});
        add({std::string("dump ") + outputErrors[i], [error](FakeLinuxSystem &s) {
                 s.files[DriverFile] = "port = virtual\nvcd = /tmp/d.vcd\n";
                 s.appendErrors["/tmp/d.vcd"] = error;
             }});
    }

    // ppdev
    const auto ppdev = [](std::function<void(FakeLinuxSystem &)> more) {
        // The extra step runs after the driver file is written, so it can add errors to this
        // configuration or replace it.
        return [more](FakeLinuxSystem &s) {
            // Giving the base spares these rows a base-addr file under /proc; the rows that are
            // about finding the base write their own driver file.
            s.files[DriverFile] = "port = ppdev\nbase = 378\n";
            more(s);
        };
    };
    const char *ppdevErrors[] = {"absent", "denied", "busy", "no port", "not ppdev", "other"};
    // Parallel to ppdevErrors. ENXIO means that the device node exists but no port answers behind
    // it, and ENOTTY that the node opens but does not understand ppdev's requests.
    const int ppdevCodes[] = {ENOENT, EACCES, EBUSY, ENXIO, ENOTTY, EIO};
    for (std::size_t i = 0; i < std::size(ppdevCodes); ++i) {
        const int error = ppdevCodes[i];
        // The driver file names no device, so /dev/parport0 is the default that the error has to
        // be attached to.
        add({std::string("ppdev open ") + ppdevErrors[i],
             ppdev([error](FakeLinuxSystem &s) { s.parportOpenErrors["/dev/parport0"] = error; })});
    }
    // Opening works here and the claim fails; in the next row the claim works too and switching
    // the data lines to output fails. Each step has its own verb in the text.
    add({"ppdev claim", ppdev([](FakeLinuxSystem &s) { s.claimError = EIO; })});
    add({"ppdev forward", ppdev([](FakeLinuxSystem &s) { s.forwardError = EIO; })});
    // With neither a base key nor a base-addr file the address cannot be known, and the start
    // fails rather than assuming 378.
    add({"ppdev no base file", file("port = ppdev\n")});
    // No base is given here either, but the text speaks of the absent device and not of an unknown
    // base address.
    add({"ppdev base of no parport", file("port = ppdev\ndevice = /dev/lp\n")});
    add({"ppdev held", [](FakeLinuxSystem &s) {
             s.files[DriverFile] = "port = ppdev\n";
             // The kernel's file holds the address in decimal: 888 is 0x378.
             s.files["/proc/sys/dev/parport/parport0/base-addr"] = "888\n";
             // The name of the current holder is read from here and quoted as (lp0), though no
             // open or claim error is injected.
             s.files["/proc/sys/dev/parport/parport0/devices/active"] = "lp0\n";
         }});
    add({"ppdev", ppdev([](FakeLinuxSystem &) {})});
    add({"ppdev one write lost", ppdev([](FakeLinuxSystem &s) { s.parportWriteError = EIO; }), 1});
    // Three failed writes check the count and the plural wording, against the singular of the row
    // above.
    add({"ppdev writes lost", ppdev([](FakeLinuxSystem &s) { s.parportWriteError = EIO; }), 3});

    // direct
    const auto direct = [](int error, const char *lockdown = nullptr) {
        // Both captures are plain copies; lockdown points to a string literal, which outlives the
        // row.
        return [error, lockdown](FakeLinuxSystem &s) {
            s.files[DriverFile] = "port = direct\nallow = 378-37A\n";
            s.iopermError = error;
            // Null means that the lockdown file does not exist at all, which is different from a
            // file that says none.
            if (lockdown)
                s.files["/sys/kernel/security/lockdown"] = lockdown;
        };
    };
    add({"direct refused", direct(EPERM)});
    // The same EPERM as above, but the brackets mark integrity as the active mode. The text then
    // blames the lockdown and no longer suggests granting the capability, which would not help.
    add({"direct in lockdown", direct(EPERM, "none [integrity] confidentiality\n")});
    add({"direct not built", direct(ENOSYS)});
    add({"direct no instructions", direct(EOPNOTSUPP)});
    add({"direct other", direct(EIO)});
    // An ioperm error of 0 is success, so this row reaches the description.
    add({"direct", direct(0)});
    // A single address is accepted as a range of one port and is shown as 378, not as 378-378.
    add({"direct one port", file("port = direct\nallow = 378\n")});

    // gpio
    const FakeLinuxSystem::GpioChip chip{"gpiochip0", "pinctrl-bcm2711", 8};
    // Puts a copy of the template chip at the default path and lets the callback alter that copy
    // in place, so one row's errors do not reach the others.
    const auto gpio = [chip](const char *text, std::function<void(FakeLinuxSystem::GpioChip &)> c) {
        return [chip, text, c](FakeLinuxSystem &s) {
            s.files[DriverFile] = text;
            s.gpioChips["/dev/gpiochip0"] = chip;
            c(s.gpioChips["/dev/gpiochip0"]);
        };
    };
    const char *one = "port = gpio\nlines = 1\n";
    // Uses file() and not gpio(), so no chip is present at the default path.
    add({"gpio chip absent", file(one)});
    add({"gpio denied", gpio(one, [](auto &c) { c.openError = EACCES; })});
    add({"gpio gone", gpio(one, [](auto &c) { c.openError = ENODEV; })});
    add({"gpio open other", gpio(one, [](auto &c) { c.openError = EIO; })});
    // The device opens, but asking for its chip information gives ENOTTY, which is how a node that
    // is no GPIO chip is told apart from one that fails to open.
    add({"gpio not a chip", gpio(one, [](auto &c) { c.infoError = ENOTTY; })});
    add({"gpio info other", gpio(one, [](auto &c) { c.infoError = EIO; })});
    // A name instead of a path makes the driver search the chips in /dev by name or label, so the
    // three rows using it test the search and not a direct open.
    const char *named = "port = gpio\nchip = altro\nlines = 1\n";
    add({"gpio no such name", gpio(named, [](auto &) {})});
    // During a search the refusal is told for /dev/gpiochip* as a whole, since without permission
    // no chip's name can be read and compared.
    add({"gpio names denied", gpio(named, [](auto &c) { c.openError = EACCES; })});
    add({"gpio no chips", file(named)});
    // With 4 lines the valid numbers are 0 to 3, so both 17 and 4 are out of range; the text names
    // only the first in the order of the file.
    add({"gpio line beyond", gpio("port = gpio\nlines = 17 4\n", [](auto &c) { c.lines = 4; })});
    // A chip without lines has no range to show, so the text leaves out the "from 0 to" part.
    add({"gpio line of none", gpio("port = gpio\nlines = 17 4\n", [](auto &c) { c.lines = 0; })});
    add({"gpio line of one", gpio("port = gpio\nlines = 17\n", [](auto &c) { c.lines = 1; })});
    add({"gpio held", gpio("port = gpio\nlines = 1 2\n", [](auto &c) {
             c.held = {{1, ""}, {2, "gpio-keys"}};
         })});
    add({"gpio held unnamed", gpio("port = gpio\nlines = 1 2\n", [](auto &c) {
             c.held = {{2, ""}};
         })});
    add({"gpio request",
         gpio("port = gpio\nlines = 1 2\n", [](auto &c) { c.requestError = EIO; })});
    add({"gpio one line", gpio(one, [](auto &) {})});
    const auto lost = [chip](FakeLinuxSystem &s) {
        s.files[DriverFile] = "port = gpio\nlines = 17 18 27 22\ntrace = /tmp/t\n";
        s.gpioChips["/dev/gpiochip0"] = chip;
        s.gpioChips["/dev/gpiochip0"].lines = 32;
        s.gpioSetError = EIO;
    };
    // The injected error matters only when something is written: with no writes the description
    // has no warning and no failure line follows.
    add({"gpio four lines", lost, 0});
    // The trace sentence comes after the back end's whole description, so in the first line the
    // warning stands before it.
    add({"gpio one write lost", lost, 1});
    add({"gpio writes lost", lost, 2});

    // ftdi
    const auto ftdi = [](int error) {
        return [error](FakeLinuxSystem &s) {
            // Written with 0x403, without the leading zero. Device texts quote it as given, but
            // the udev hint for EACCES shows the ids as four digits, 0403:6015.
            s.files[DriverFile] = "port = ftdi\ndevice = i:0x403:0x6015\n";
            s.ftdiOpenErrors["i:0x403:0x6015"] = error;
        };
    };
    // Without a device key the driver looks for i:0x0403:0x6001, and no adapter is plugged into
    // the fake system.
    add({"ftdi absent", file("port = ftdi\n")});
    add({"ftdi denied", ftdi(EACCES)});
    add({"ftdi busy", ftdi(EBUSY)});
    add({"ftdi not understood", ftdi(EINVAL)});
    // An error with no sentence of its own ends with the detail that came back from the open call,
    // here the fake's "libftdi says no".
    add({"ftdi other", ftdi(EIO)});
    add({"ftdi no bit-bang", [](FakeLinuxSystem &s) {
             // The vcd path is valid, yet the text is only about the adapter, because a failed
             // start gives its reason and no description.
             s.files[DriverFile] = "port = ftdi\nvcd = /tmp/d.vcd\n";
             s.ftdiAdapters.insert("i:0x0403:0x6001");
             s.ftdiBitbangError = EIO;
         }});
    const auto ftdiLost = [](FakeLinuxSystem &s) {
        s.files[DriverFile] = "port = ftdi\nvcd = /tmp/d.vcd\n";
        s.ftdiAdapters.insert("i:0x0403:0x6001");
        // ENODEV in place of the EIO used for ppdev and gpio, so the reason in brackets reads
        // "dispositivo inesistente".
        s.ftdiWriteError = ENODEV;
    };
    add({"ftdi", ftdiLost, 0});
    add({"ftdi one write lost", ftdiLost, 1});
    add({"ftdi writes lost", ftdiLost, 2});
    return all;
}

struct Expected
{
    const char *name;
    const char *italian;
};

// One entry for each row, in the order in which rows() adds them. The strings are compared byte
// for byte, including accents, the ellipsis and the line break before a repeated warning.
const Expected Today[] = {
    {"nothing started", "Il driver non è stato avviato: tavrenio.sys deve stare accanto al "
                        "programma, in una cartella il cui percorso non superi 241 caratteri."},
    {"a second service", "Il servizio tavrenio tiene già il dispositivo del driver: fermarlo prima "
                         "di avviare secondo."},
    {"driver file missing", "File del driver /opt/moradel/tavrenio.sys mancante: ricompilare "
                            "(cmake --build build) o copiarvi data/tavrenio.sys."},
    {"driver folder missing", "La cartella del driver /opt/moradel non esiste: avviare il "
                              "programma dalla sua cartella di compilazione."},
    {"driver file under a file", "La cartella del driver /opt/moradel non esiste: avviare il "
                                 "programma dalla sua cartella di compilazione."},
    {"driver file unreadable",
     "Permesso negato leggendo /opt/moradel/tavrenio.sys: renderlo leggibile (chmod a+r)."},
    {"driver file a folder", "/opt/moradel/tavrenio.sys è una cartella: al suo posto serve il file "
                             "del driver (data/tavrenio.sys)."},
    {"driver file too large", "/opt/moradel/tavrenio.sys è troppo grande per essere il file del "
                              "driver: rimettere data/tavrenio.sys."},
    {"driver file not regular",
     "/opt/moradel/tavrenio.sys non è un file normale: rimettere al suo posto data/tavrenio.sys."},
    {"driver file read error", "Impossibile leggere /opt/moradel/tavrenio.sys: errore di lettura o "
                               "scrittura del dispositivo."},
    {"driver file error without words", "Impossibile leggere /opt/moradel/tavrenio.sys: errore di "
                                        "sistema EREMOTEIO (Remote I/O error)."},
    {"driver file error unknown",
     "Impossibile leggere /opt/moradel/tavrenio.sys: errore di sistema sconosciuto."},
    {"not text", "tavrenio.sys: contiene caratteri che non sono testo: riscriverlo con righe "
                 "chiave = valore, come il tavrenio.sys fornito."},
    {"no port",
     "tavrenio.sys: manca la chiave port: aggiungere port = virtual, ppdev, direct, gpio o ftdi."},
    {"direct without allow", "tavrenio.sys: con port = direct serve allow, l'intervallo di porte "
                             "consentito (per esempio allow = 378-37A)."},
    {"gpio with device", "tavrenio.sys, riga 2: con port = gpio il chip si indica con chip, non "
                         "con device (per esempio chip = /dev/gpiochip0)."},
    {"gpio without lines", "tavrenio.sys: con port = gpio serve lines, le linee del chip che D0, "
                           "D1, ... comandano (per esempio lines = 17 18 27 22)."},
    {"ftdi device",
     "tavrenio.sys, riga 2: device '/dev/x' non valido: con port = ftdi serve la descrizione di "
     "libftdi dell'adattatore, come i:0x0403:0x6001 o s:0x0403:0x6001:SERIALE."},
    {"device not a path",
     "tavrenio.sys, riga 2: device 'x' non valido: serve un percorso completo come /dev/parport0."},
    {"no equals", "tavrenio.sys, riga 1: manca '=' (le righe sono chiave = valore)."},
    {"unknown key", "tavrenio.sys, riga 2: chiave sconosciuta 'sconosciuta' (le chiavi sono port, "
                    "device, base, allow, chip, lines, ingressi, antirimbalzo, trace, tracens, "
                    "vcd, vcdbus, finecorsa avanti, finecorsa indietro, home, emergenza)."},
    {"key twice", "tavrenio.sys, riga 2: la chiave Port compare due volte: lasciarne una."},
    {"no value", "tavrenio.sys, riga 1: manca il valore di port."},
    {"bad port",
     "tavrenio.sys, riga 1: port 'lpt' non valido: usare virtual, ppdev, direct, gpio o ftdi."},
    {"bad base", "tavrenio.sys, riga 2: base '10000' non valido: serve un indirizzo esadecimale da "
                 "0 a FFFF, come 378."},
    {"bad vcdbus", "tavrenio.sys, riga 2: vcdbus 'forse' non valido: usare yes o no."},
    {"bad tracens", "tavrenio.sys, riga 2: tracens 'forse' non valido: usare yes o no."},
    {"bad allow", "tavrenio.sys, riga 2: allow '37A-378' non valido: serve un intervallo "
                  "esadecimale come 378-37A."},
    {"bad lines", "tavrenio.sys, riga 2: lines '1 x' non valido: servono da 1 a 8 numeri di linea "
                  "decimali, come 17 18 27 22."},
    {"line twice", "tavrenio.sys, riga 2: la linea 3 compare due volte in lines: ogni linea "
                   "comanda un solo bit."},
    {"a long value cut", "tavrenio.sys, riga 2: base '0123456789012345678901234567890123456789...' "
                         "non valido: serve un indirizzo esadecimale da 0 a FFFF, come 378."},
    {"a value with quotes", "tavrenio.sys, riga 1: port ''vir\"tual'' non valido: usare virtual, "
                            "ppdev, direct, gpio o ftdi."},
    {"virtual port",
     "Porta virtuale a 278: nessun hardware collegato, i valori scritti restano in memoria."},
    {"trace and dump", "Porta virtuale a 378: nessun hardware collegato, i valori scritti restano "
                       "in memoria. Traccia in /opt/moradel/t.txt. VCD in /tmp/d.vcd."},
    {"a path that reads like a sentence",
     "Porta virtuale a 378: nessun hardware collegato, i valori scritti restano in memoria. VCD in "
     "/opt/moradel/a. Traccia in %1 \"b\".vcd."},
    {"a long path shortened",
     "La cartella del file di traccia /tmp/una/cartella/molto/…/percorso/che/non/finisce/mai/t.txt "
     "non esiste: crearla o correggere trace in tavrenio.sys."},
    {"trace on the driver file",
     "Porta virtuale a 378: nessun hardware collegato, i valori scritti restano in memoria. "
     "Traccia disattivata: trace in tavrenio.sys indica /opt/moradel/tavrenio.sys, che è il file "
     "del driver: indicare un altro file."},
    {"dump on the trace",
     "Porta virtuale a 378: nessun hardware collegato, i valori scritti restano in memoria. "
     "Traccia in /tmp/t. VCD disattivato: vcd in tavrenio.sys indica /tmp/t, che è il file della "
     "traccia: indicare un altro file."},
    {"dump on the settings",
     "Porta virtuale a 378: nessun hardware collegato, i valori scritti restano in memoria. VCD "
     "disattivato: vcd in tavrenio.sys indica /opt/moradel/moradel.INI, che è il file delle "
     "impostazioni: indicare un altro file."},
    {"trace on the working file",
     "Porta virtuale a 378: nessun hardware collegato, i valori scritti restano in memoria. "
     "Traccia disattivata: trace in tavrenio.sys indica /home/user/sequenza_temp.txt, che è il "
     "file di lavoro della sequenza: indicare un altro file."},
    {"trace folder missing", "La cartella del file di traccia /tmp/t.txt non esiste: crearla o "
                             "correggere trace in tavrenio.sys."},
    {"dump folder missing",
     "La cartella del file VCD /tmp/d.vcd non esiste: crearla o correggere vcd in tavrenio.sys."},
    {"trace denied", "Permesso negato sul file di traccia /tmp/t.txt: scegliere in trace un file "
                     "in una cartella scrivibile."},
    {"dump denied", "Permesso negato sul file VCD /tmp/d.vcd: scegliere in vcd un file in una "
                    "cartella scrivibile."},
    {"trace read-only", "Il file di traccia /tmp/t.txt è su un file system in sola lettura: "
                        "scegliere in trace un file altrove."},
    {"dump read-only", "Il file VCD /tmp/d.vcd è su un file system in sola lettura: scegliere in "
                       "vcd un file altrove."},
    {"trace a folder",
     "Il file di traccia /tmp/t.txt è una cartella: indicare in trace il nome di un file."},
    {"dump a folder", "Il file VCD /tmp/d.vcd è una cartella: indicare in vcd il nome di un file."},
    {"trace a fifo", "Nessun programma sta leggendo la FIFO /tmp/t.txt (file di traccia): avviare "
                     "prima il lettore o togliere trace da tavrenio.sys."},
    {"dump a fifo", "Nessun programma sta leggendo la FIFO /tmp/d.vcd (file VCD): avviare prima il "
                    "lettore o togliere vcd da tavrenio.sys."},
    {"trace disk full", "Impossibile creare il file di traccia /tmp/t.txt: disco pieno. Liberare "
                        "spazio o togliere trace da tavrenio.sys."},
    {"dump disk full", "Impossibile creare il file VCD /tmp/d.vcd: disco pieno. Liberare spazio o "
                       "togliere vcd da tavrenio.sys."},
    {"trace quota", "Impossibile creare il file di traccia /tmp/t.txt: quota del disco esaurita. "
                    "Liberare spazio o togliere trace da tavrenio.sys."},
    {"dump quota", "Impossibile creare il file VCD /tmp/d.vcd: quota del disco esaurita. Liberare "
                   "spazio o togliere vcd da tavrenio.sys."},
    {"trace other", "Impossibile aprire il file di traccia /tmp/t.txt: errore di lettura o "
                    "scrittura del dispositivo."},
    {"dump other",
     "Impossibile aprire il file VCD /tmp/d.vcd: errore di lettura o scrittura del dispositivo."},
    {"ppdev open absent", "Dispositivo /dev/parport0 assente: caricare il modulo ppdev (sudo "
                          "modprobe ppdev) o correggere device in tavrenio.sys."},
    {"ppdev open denied", "Permesso negato su /dev/parport0: aggiungere l'utente al gruppo lp "
                          "(sudo usermod -aG lp $USER) e rientrare nella sessione."},
    {"ppdev open busy", "/dev/parport0 è occupato: liberarlo dal modulo lp (sudo rmmod lp)."},
    {"ppdev open no port", "Nessuna porta parallela risponde a /dev/parport0: controllare la porta "
                           "nel BIOS e il modulo parport_pc (sudo modprobe parport_pc)."},
    {"ppdev open not ppdev",
     "/dev/parport0 non è una porta parallela (ppdev): correggere device in tavrenio.sys."},
    {"ppdev open other",
     "Impossibile aprire /dev/parport0: errore di lettura o scrittura del dispositivo."},
    {"ppdev claim",
     "Impossibile riservare /dev/parport0: errore di lettura o scrittura del dispositivo."},
    {"ppdev forward",
     "Impossibile mettere in uscita /dev/parport0: errore di lettura o scrittura del dispositivo."},
    {"ppdev no base file",
     "Indirizzo base di /dev/parport0 sconosciuto (/proc/sys/dev/parport/parport0/base-addr "
     "illeggibile): aggiungere base = 378, o l'indirizzo della porta, a tavrenio.sys."},
    {"ppdev base of no parport", "Dispositivo /dev/lp assente: caricare il modulo ppdev (sudo "
                                 "modprobe ppdev) o correggere device in tavrenio.sys."},
    {"ppdev held",
     "/dev/parport0 è già in uso (lp0): chiudere il programma che lo tiene e riavviare Moradel."},
    {"ppdev",
     "Porta parallela /dev/parport0 a 378 (ppdev): registri dati (378) e controllo (37A)."},
    {"ppdev one write lost",
     "Porta parallela /dev/parport0 a 378 (ppdev): registri dati (378) e controllo (37A). "
     "Attenzione: 1 scrittura non è arrivata alla porta /dev/parport0 (errore di lettura o "
     "scrittura del dispositivo): se la scheda è stata tolta, rimetterla e riavviare "
     "Moradel.\nAttenzione: 1 scrittura non è arrivata alla porta /dev/parport0 (errore di lettura "
     "o scrittura del dispositivo): se la scheda è stata tolta, rimetterla e riavviare Moradel."},
    {"ppdev writes lost",
     "Porta parallela /dev/parport0 a 378 (ppdev): registri dati (378) e controllo (37A). "
     "Attenzione: 3 scritture non sono arrivate alla porta /dev/parport0 (errore di lettura o "
     "scrittura del dispositivo): se la scheda è stata tolta, rimetterla e riavviare "
     "Moradel.\nAttenzione: 3 scritture non sono arrivate alla porta /dev/parport0 (errore di "
     "lettura o scrittura del dispositivo): se la scheda è stata tolta, rimetterla e riavviare "
     "Moradel."},
    {"direct refused",
     "Il kernel rifiuta l'accesso diretto alle porte 378-37A: serve la capacità CAP_SYS_RAWIO "
     "(sudo setcap cap_sys_rawio+ep /opt/moradel/moradel, di nuovo dopo ogni compilazione) e un "
     "kernel senza lockdown (Secure Boot); altrimenti usare port = ppdev."},
    {"direct in lockdown", "Il kernel è in lockdown (Secure Boot) e rifiuta l'accesso diretto alle "
                           "porte 378-37A anche a root: usare port = ppdev."},
    {"direct not built", "Il kernel non offre l'accesso diretto alle porte (ioperm): è stato "
                         "compilato senza CONFIG_X86_IOPL_IOPERM; usare port = ppdev o virtual."},
    {"direct no instructions",
     "Questo processore non ha istruzioni di porta: usare port = ppdev o virtual."},
    {"direct other", "Il kernel rifiuta l'accesso diretto alle porte 378-37A (ioperm): errore di "
                     "lettura o scrittura del dispositivo."},
    {"direct", "Accesso diretto (ioperm) alle porte 378-37A: le scritture fuori da questo "
               "intervallo sono scartate."},
    {"direct one port", "Accesso diretto (ioperm) alle porte 378: le scritture fuori da questo "
                        "intervallo sono scartate."},
    {"gpio chip absent", "Chip GPIO /dev/gpiochip0 assente: correggere chip in tavrenio.sys (ls "
                         "/dev/gpiochip* mostra i chip)."},
    {"gpio denied", "Permesso negato su /dev/gpiochip0: su Debian i chip GPIO sono solo di root. "
                    "Creare la regola udev del README (gruppo gpio), aggiungervi l'utente (sudo "
                    "usermod -aG gpio $USER) e rientrare nella sessione."},
    {"gpio gone", "Il chip GPIO /dev/gpiochip0 non risponde: è stato rimosso? Ricollegarlo."},
    {"gpio open other", "Impossibile aprire il chip GPIO /dev/gpiochip0: errore di lettura o "
                        "scrittura del dispositivo."},
    {"gpio not a chip", "/dev/gpiochip0 non è un chip GPIO: correggere chip in tavrenio.sys."},
    {"gpio info other", "Impossibile leggere il chip GPIO /dev/gpiochip0: errore di lettura o "
                        "scrittura del dispositivo."},
    {"gpio no such name", "Nessun chip GPIO si chiama 'altro': ci sono gpiochip0 "
                          "(pinctrl-bcm2711). Correggere chip in tavrenio.sys."},
    {"gpio names denied",
     "Permesso negato su /dev/gpiochip*: su Debian i chip GPIO sono solo di root. Creare la regola "
     "udev del README (gruppo gpio), aggiungervi l'utente (sudo usermod -aG gpio $USER) e "
     "rientrare nella sessione. Senza permesso non si leggono i nomi."},
    {"gpio no chips", "Nessun chip GPIO in /dev: questo computer non ne ha o il loro driver non è "
                      "caricato; correggere port o chip in tavrenio.sys."},
    {"gpio line beyond", "La linea 17 non esiste: gpiochip0 (pinctrl-bcm2711) ha 4 linee, da 0 a "
                         "3. Correggere lines in tavrenio.sys."},
    {"gpio line of none", "La linea 17 non esiste: gpiochip0 (pinctrl-bcm2711) ha 0 linee. "
                          "Correggere lines in tavrenio.sys."},
    {"gpio line of one", "La linea 17 non esiste: gpiochip0 (pinctrl-bcm2711) ha 1 linee, da 0 a "
                         "0. Correggere lines in tavrenio.sys."},
    {"gpio held",
     "Linee di gpiochip0 (pinctrl-bcm2711) già in uso: 1, 2 ('gpio-keys'). Chiudere il programma "
     "che le tiene (gpioinfo dice chi) o scegliere altre linee, e riavviare Moradel."},
    {"gpio held unnamed",
     "Linee di gpiochip0 (pinctrl-bcm2711) già in uso: 2. Chiudere il programma che le tiene "
     "(gpioinfo dice chi) o scegliere altre linee, e riavviare Moradel."},
    {"gpio request", "Il chip gpiochip0 (pinctrl-bcm2711) non dà le linee 1 2 come uscite: errore "
                     "di lettura o scrittura del dispositivo."},
    {"gpio one line", "Linee GPIO 1 del chip gpiochip0 (pinctrl-bcm2711) come D0 del registro dati "
                      "a 378; gli altri registri sono scartati."},
    {"gpio four lines",
     "Linee GPIO 17 18 27 22 del chip gpiochip0 (pinctrl-bcm2711) come D0-D3 del registro dati a "
     "378; gli altri registri sono scartati. Traccia in /tmp/t."},
    {"gpio one write lost",
     "Linee GPIO 17 18 27 22 del chip gpiochip0 (pinctrl-bcm2711) come D0-D3 del registro dati a "
     "378; gli altri registri sono scartati. Attenzione: 1 scrittura non è arrivata al chip "
     "gpiochip0 (pinctrl-bcm2711) (errore di lettura o scrittura del dispositivo): se il chip è "
     "stato scollegato, ricollegarlo e riavviare Moradel. Traccia in /tmp/t.\nAttenzione: 1 "
     "scrittura non è arrivata al chip gpiochip0 (pinctrl-bcm2711) (errore di lettura o scrittura "
     "del dispositivo): se il chip è stato scollegato, ricollegarlo e riavviare Moradel."},
    {"gpio writes lost",
     "Linee GPIO 17 18 27 22 del chip gpiochip0 (pinctrl-bcm2711) come D0-D3 del registro dati a "
     "378; gli altri registri sono scartati. Attenzione: 2 scritture non sono arrivate al chip "
     "gpiochip0 (pinctrl-bcm2711) (errore di lettura o scrittura del dispositivo): se il chip è "
     "stato scollegato, ricollegarlo e riavviare Moradel. Traccia in /tmp/t.\nAttenzione: 2 "
     "scritture non sono arrivate al chip gpiochip0 (pinctrl-bcm2711) (errore di lettura o "
     "scrittura del dispositivo): se il chip è stato scollegato, ricollegarlo e riavviare "
     "Moradel."},
    {"ftdi absent", "Nessun adattatore FTDI risponde a 'i:0x0403:0x6001': collegarlo, o correggere "
                    "device in tavrenio.sys (lsusb mostra fabbricante:prodotto)."},
    {"ftdi denied",
     "Permesso negato sull'adattatore FTDI 'i:0x403:0x6015': creare la regola udev del README per "
     "0403:6015 (gruppo plugdev), esserne membri, poi scollegarlo e ricollegarlo."},
    {"ftdi busy", "L'adattatore FTDI 'i:0x403:0x6015' è già in uso da un altro programma: "
                  "chiuderlo e riavviare Moradel."},
    {"ftdi not understood", "libftdi non capisce device 'i:0x403:0x6015': usare i:0x0403:0x6001 o "
                            "s:0x0403:0x6001:SERIALE in tavrenio.sys."},
    {"ftdi other", "Impossibile aprire l'adattatore FTDI 'i:0x403:0x6015': libftdi says no."},
    {"ftdi no bit-bang", "L'adattatore FTDI 'i:0x0403:0x6001' non passa al modo bit-bang (bitbang "
                         "mode failed): serve un chip che lo offra, come FT232R o FT245R."},
    {"ftdi", "Adattatore FTDI 'i:0x0403:0x6001' in bit-bang: i suoi otto piedini sono D0-D7 del "
             "registro dati a 378; gli altri registri sono scartati. VCD in /tmp/d.vcd."},
    {"ftdi one write lost",
     "Adattatore FTDI 'i:0x0403:0x6001' in bit-bang: i suoi otto piedini sono D0-D7 del registro "
     "dati a 378; gli altri registri sono scartati. Attenzione: 1 scrittura non è arrivata "
     "all'adattatore 'i:0x0403:0x6001' (dispositivo inesistente): se è stato scollegato, "
     "ricollegarlo e riavviare Moradel. VCD in /tmp/d.vcd.\nAttenzione: 1 scrittura non è arrivata "
     "all'adattatore 'i:0x0403:0x6001' (dispositivo inesistente): se è stato scollegato, "
     "ricollegarlo e riavviare Moradel."},
    {"ftdi writes lost",
     "Adattatore FTDI 'i:0x0403:0x6001' in bit-bang: i suoi otto piedini sono D0-D7 del registro "
     "dati a 378; gli altri registri sono scartati. Attenzione: 2 scritture non sono arrivate "
     "all'adattatore 'i:0x0403:0x6001' (dispositivo inesistente): se è stato scollegato, "
     "ricollegarlo e riavviare Moradel. VCD in /tmp/d.vcd.\nAttenzione: 2 scritture non sono "
     "arrivate all'adattatore 'i:0x0403:0x6001' (dispositivo inesistente): se è stato scollegato, "
     "ricollegarlo e riavviare Moradel."},
};

TEST(ItalianTexts, EveryProducerSaysWhatItAlwaysSaid)
{
    const std::vector<Row> all = rows();
    // Must stop the test on a mismatch, because the loop uses the index of one list to read the
    // other and could run past the end of Today.
    ASSERT_EQ(all.size(), std::size(Today));
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Checked apart from the text, so that a row added at the wrong place shows as a name that
        // does not match and is not taken for a changed wording.
        EXPECT_EQ(all[i].name, Today[i].name);
        EXPECT_EQ(said(all[i]), Today[i].italian) << all[i].name;
    }
}

} // namespace
} // namespace italiantexts
