// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/SharedLibrary.h"

#include <ftdi.h>
#include <libusb.h>
#include <mutex>
#include <string>

namespace platform {

// The functions of libftdi1 (and of its libusb) that the ftdi back end and the device scan call.
// Only their types come from the headers: nothing links them.
struct FtdiFunctions
{
    decltype(&::ftdi_new) ftdi_new = nullptr;
    decltype(&::ftdi_free) ftdi_free = nullptr;
    decltype(&::ftdi_get_error_string) ftdi_get_error_string = nullptr;
    decltype(&::ftdi_usb_open_string) ftdi_usb_open_string = nullptr;
    decltype(&::ftdi_usb_close) ftdi_usb_close = nullptr;
    decltype(&::ftdi_set_bitmode) ftdi_set_bitmode = nullptr;
    decltype(&::ftdi_write_data) ftdi_write_data = nullptr;
    decltype(&::ftdi_read_pins) ftdi_read_pins = nullptr;
    decltype(&::ftdi_usb_find_all) ftdi_usb_find_all = nullptr;
    decltype(&::ftdi_usb_get_strings) ftdi_usb_get_strings = nullptr;
    decltype(&::ftdi_list_free) ftdi_list_free = nullptr;
    decltype(&::libusb_get_device_descriptor) libusb_get_device_descriptor = nullptr;
};

// libftdi1, loaded the first time an adapter is opened or looked for rather than at the
// program's start, which needs neither it nor libusb.
class FtdiLibrary
{
public:
    static constexpr const char *Soname = "libftdi1.so.2";

    explicit FtdiLibrary(std::string soname = Soname);
    FtdiLibrary(const FtdiLibrary &) = delete;
    FtdiLibrary &operator=(const FtdiLibrary &) = delete;

    // Every function, or null with the loader's words in problem when the library or one of its
    // functions is missing. Loads once, whichever thread asks first; a failure stays.
    const FtdiFunctions *functions(std::string &problem);

private:
    void load();

    std::once_flag m_once;
    std::string m_soname;
    SharedLibrary m_library;
    FtdiFunctions m_functions;
    bool m_loaded = false;
    std::string m_problem;
};

// The program's one.
FtdiLibrary &systemFtdiLibrary();

} // namespace platform
