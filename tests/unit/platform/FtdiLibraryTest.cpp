// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/FtdiLibrary.h"
#include "platform/linux/LinuxSystem.h"
#include "platform/linux/SharedLibrary.h"
#include "platform/linux/driver/FtdiPort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using ::testing::HasSubstr;

// Checks what happens when a dynamically loaded library, or one function in it, cannot be had,
// going up through three layers. SharedLibrary is tried alone, then FtdiLibrary, which hands out a
// function table or null with a reason, then a LinuxSystem and FtdiPort built over such a library.
// The name below stands for a library that does not load, while libc.so.6 loads but has no
// ftdi_new.
constexpr const char *Missing = "libmoradel-missing.so.0";

TEST(SharedLibraryTest, NamesWhatIsMissing)
{
    platform::SharedLibrary library;
    std::string problem;
    EXPECT_FALSE(library.open(Missing, problem));
    EXPECT_THAT(problem, HasSubstr(Missing));
    // Starts as a real address, so the null check after the failed find proves that find clears
    // the pointer and does not just leave it alone.
    decltype(&::strlen) length = &::strlen;
    problem.clear();
    EXPECT_FALSE(library.find("strlen", length, problem)); // nothing open
    EXPECT_EQ(length, nullptr);
    EXPECT_THAT(problem, HasSubstr("strlen"));

    ASSERT_TRUE(library.open("libc.so.6", problem)) << problem;
    ASSERT_TRUE(library.find("strlen", length, problem)) << problem;
    EXPECT_EQ(length("four"), 4u);
    decltype(&::ftdi_new) create = nullptr;
    EXPECT_FALSE(library.find("ftdi_new", create, problem));
    EXPECT_EQ(create, nullptr);
    EXPECT_THAT(problem, HasSubstr("ftdi_new"));
    library.close();
}

TEST(FtdiLibraryTest, AMissingLibraryOrFunctionGivesNoFunctionsAndSaysWhy)
{
    const struct
    {
        const char *soname;
        // A library that does not load is named itself; one that loads is passed over in favour of
        // the first function it lacks, here ftdi_new.
        const char *named; // in the problem
    } cases[] = {{Missing, Missing}, {"libc.so.6", "ftdi_new"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.soname);
        platform::FtdiLibrary library(c.soname);
        for (int ask = 0; ask < 2; ++ask) { // the failure stays, and says so each time
            std::string problem;
            EXPECT_EQ(library.functions(problem), nullptr);
            EXPECT_THAT(problem, HasSubstr(c.named));
        }
    }
    std::string problem;
    // This half needs libftdi1 installed on the machine running the test; without it the assertion
    // stops here and prints the loader's reason.
    const platform::FtdiFunctions *f = platform::systemFtdiLibrary().functions(problem);
    ASSERT_NE(f, nullptr) << problem;
    EXPECT_NE(f->libusb_get_device_descriptor, nullptr); // through libftdi1's own libusb
    EXPECT_EQ(platform::systemFtdiLibrary().functions(problem), f);
}

// The back end fails to open as for any adapter it cannot open, with the loader's words, and the
// system stays usable: a second open says the same.
TEST(FtdiLibraryTest, BackEndOnAMissingLibraryFailsToOpen)
{
    for (const char *soname : {Missing, "libc.so.6"}) {
        SCOPED_TRACE(soname);
        platform::FtdiLibrary library(soname);
        const auto system = platform::LinuxSystemWith(library);
        int handle = -1;
        std::string detail;
        EXPECT_EQ(system->ftdiOpen("i:0x0403:0x6001", handle, detail), ELIBACC);
        EXPECT_FALSE(detail.empty());
        for (int attempt = 0; attempt < 2; ++attempt) {
            backends::DriverError error;
            EXPECT_EQ(backends::FtdiPort::open(*system, "i:0x0403:0x6001", 0x378, error), nullptr);
            EXPECT_EQ(error.code, backends::ERROR_GEN_FAILURE);
            EXPECT_THAT(error.reason.italian(),
                        HasSubstr("Impossibile aprire l'adattatore FTDI 'i:0x0403:0x6001': "));
            // The soname reaches the user's text through the detail that ftdiOpen fills in.
            EXPECT_THAT(error.reason.italian(), HasSubstr(soname));
        }
    }
}

} // namespace
