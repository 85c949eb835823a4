// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ProfileFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using settings::ProfileFile;

namespace {

// Pins the rules by which ProfileFile reads and writes one key of a profile on disk. Both tests
// walk a table: ReadRules writes the bytes of a case and asks for one key, and WriteRules writes
// one key, compares the whole file, then reads the value back. File contents are bytes as they lie
// on disk, in Windows-1252, while names and values passed to or got from ProfileFile are UTF-8.
// Each case has a directory of its own, so none sees the file of another.
struct ReadCase
{
    const char *what;
    const char *file; // nullptr: no file
    const char *section;
    const char *key;
    const char *expected;
};

// The two blanks at the end are on purpose: the cases that fall back expect "dflt", so the default
// loses its trailing blanks too.
const char *const Default = "dflt  ";

// In the last case the bytes E8, 80 and 81 become "è", the euro sign and U+0081 in UTF-8, so a
// byte without a character of its own still passes through. A section found without the key ends
// the search: with [s] then [S], a key of the second gives the default.
const ReadCase readCases[] = {
    {"missing file", nullptr, "s", "k", "dflt"},
    {"names ignore case, the value keeps it", "[iNDIRIZZO porta]\r\nINDIRIZZO=3bc\r\n",
     "Indirizzo porta", "Indirizzo", "3bc"},
    {"accented letters ignore case too", "[\xC0]\r\n\xE8=1\r\n", "\xC3\xA0", "\xC3\x88", "1"},
    {"and the letters of 80-9F", "[\x8A\x9C]\r\nk=1\r\n", "\xC5\xA1\xC5\x92", "K", "1"}, // šŒ
    {"blanks around names and values", "  [ s\t]  \r\n\t k \t=  v w \t\r\n", "s", "k", "v w"},
    {"spaces around the caller's names", "[s]\r\nk=1\r\n", "  s ", " k  ", "1"},
    {"tabs around the caller's names count", "[s]\r\nk=1\r\n", "\ts", "k", "dflt"},
    {"double quotes", "[s]\r\nk= \"  a b \" \r\n", "s", "k", "  a b "},
    {"single quotes", "[s]\r\nk='x'\r\n", "s", "k", "x"},
    {"mismatched quotes stay", "[s]\r\nk=\"x'\r\n", "s", "k", "\"x'"},
    {"one quote stays", "[s]\r\nk=\"\r\n", "s", "k", "\""},
    {"comment lines", "[s]\r\n;k=1\r\n  ;k=2\r\n#k=3\r\nk=4\r\n", "s", "k", "4"},
    {"a semicolon inside a value", "[s]\r\nk=val ;x\r\n", "s", "k", "val ;x"},
    {"first section wins", "[s]\r\nj=1\r\n[S]\r\nk=2\r\n", "s", "k", "dflt"},
    {"first key wins", "[s]\r\nk=1\r\nK=2\r\n", "s", "k", "1"},
    {"before the first section", "k=1\r\n[s]\r\n", "s", "k", "dflt"},
    {"empty value is found", "[s]\r\nk=\r\n", "s", "k", ""},
    {"a line without '=' is no key", "[s]\r\nk\r\n", "s", "k", "dflt"},
    {"text after ']'", "[s] junk\r\nk=1\r\n", "s", "k", "1"},
    {"CR line ends", "[s]\rj=1\rk=2\r", "s", "k", "2"},
    {"LF line ends", "[s]\nj=1\nk=2\n", "s", "k", "2"},
    {"no final line break", "[s]\r\nk=2", "s", "k", "2"},
    {"a byte-order mark is part of the line", "\xEF\xBB\xBF[s]\r\nk=1\r\n", "s", "k", "dflt"},
    {"Windows-1252 value", "[s]\r\nk=\xE8\x80\x81\r\n", "s", "k", "\xC3\xA8\xE2\x82\xAC\xC2\x81"},
};

struct WriteCase
{
    const char *what;
    const char *before; // nullptr: no file
    const char *section;
    const char *key;
    const char *value;
    const char *after;
};

// A changed line is written anew: "  K = old " becomes "K=new", with the file's spelling of the
// key, no blanks, and CR LF even in an LF file; the other lines keep their breaks. A new key goes
// after the last key of its section, before later comments. Some literals are split before "5"
// because a hex escape takes every hex digit that follows, and \xAC5 would be one escape.
const WriteCase writeCases[] = {
    {"new file", nullptr, "s", "k", "v", "[s]\r\nk=v\r\n"},
    {"empty file", "", "s", "k", "v", "[s]\r\nk=v\r\n"},
    {"a key changes its value only, every other line stays",
     "; top\n[S]\r\n  K = old \r\nz=1\r\n\r\n[t]\r\nk=x\r\n", "s", "k", "new",
     "; top\n[S]\r\nK=new\r\nz=1\r\n\r\n[t]\r\nk=x\r\n"},
    {"new key after the last key of its section", "[s]\r\n;c\r\na=1\r\n;d\r\n\r\n[t]\r\nb=2\r\n",
     "s", "c", "3", "[s]\r\n;c\r\na=1\r\nc=3\r\n;d\r\n\r\n[t]\r\nb=2\r\n"},
    {"new key in a section without keys", "[s]\r\n[t]\r\n", "s", "c", "3", "[s]\r\nc=3\r\n[t]\r\n"},
    {"new section at the end, no blank line", "[s]\r\na=1\r\n", "t", "b", "2",
     "[s]\r\na=1\r\n[t]\r\nb=2\r\n"},
    {"new section after a last line without break", "[s]\r\na=1", "t", "b", "2",
     "[s]\r\na=1\r\n[t]\r\nb=2\r\n"},
    {"new key after a last line without break", "[s]\r\na=1", "s", "b", "2",
     "[s]\r\na=1\r\nb=2\r\n"},
    {"changed last line without break", "[s]\r\na=1", "s", "a", "2", "[s]\r\na=2\r\n"},
    {"LF file", "[s]\na=1\nb=2\n", "s", "a", "9", "[s]\na=9\r\nb=2\n"},
    {"CR file", "[s]\ra=1\r", "s", "c", "3", "[s]\ra=1\rc=3\r\n"},
    {"value verbatim, names trimmed", nullptr, " s ", " k ", " v ", "[s]\r\nk= v \r\n"},
    {"first section of the name", "[s]\r\nk=1\r\n[s]\r\nk=2\r\n", "S", "K", "3",
     "[s]\r\nk=3\r\n[s]\r\nk=2\r\n"},
    {"Windows-1252 on disk", nullptr, "s", "k",
     "\xC3\xA8\xE2\x82\xAC"
     "5",
     "[s]\r\nk=\xE8\x80"
     "5\r\n"},
    {"no byte: ?", nullptr, "s", "k", "\xCE\xA9", "[s]\r\nk=?\r\n"},
};

} // namespace

TEST(ProfileFile, ReadRules)
{
    for (const ReadCase &c : readCases) {
        SCOPED_TRACE(c.what);
        support::TempDir dir;
        const std::string path = dir.file("p.INI");
        if (c.file)
            support::writeFile(path, c.file);
        // The default is passed in every case, so an empty result can only mean that the key was
        // found with an empty value.
        EXPECT_EQ(ProfileFile(path).readString(c.section, c.key, Default), c.expected);
    }
}

TEST(ProfileFile, WriteRules)
{
    for (const WriteCase &c : writeCases) {
        SCOPED_TRACE(c.what);
        support::TempDir dir;
        const std::string path = dir.file("p.INI");
        if (c.before)
            support::writeFile(path, c.before);
        ProfileFile ini(path);
        ini.writeString(c.section, c.key, c.value);
        // Compares the complete file, so a change to any line the write should not touch fails
        // here.
        EXPECT_EQ(support::readFile(path), c.after);
        // What was written reads back, outer blanks of the value aside.
        std::string value = c.value;
        // A value of blanks only becomes empty: find_first_not_of gives npos, and erase(0, npos)
        // removes everything. The next line then erases from npos + 1, which is 0, and is
        // harmless.
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of(' ') + 1);
        // The omega has no byte in Windows-1252 and was written as "?", so it cannot read back as
        // itself.
        if (value.find("\xCE\xA9") == std::string::npos) {
            // Reads through the same object that wrote, so the value must be seen without opening
            // the file anew.
            EXPECT_EQ(ini.readString(c.section, c.key, Default), value);
        }
    }
}
