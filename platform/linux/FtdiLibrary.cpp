// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/FtdiLibrary.h"

#include <utility>

namespace platform {

FtdiLibrary::FtdiLibrary(std::string soname)
    : m_soname(std::move(soname))
{}

const FtdiFunctions *FtdiLibrary::functions(std::string &problem)
{
    // Threads that arrive during the load wait for it to finish, so the members can be read below
    // without a lock; they do not change afterwards.
    std::call_once(m_once, [this] { load(); });
    // On success problem is left as the caller had it.
    if (!m_loaded)
        problem = m_problem;
    return m_loaded ? &m_functions : nullptr;
}

void FtdiLibrary::load()
{
    if (!m_library.open(m_soname, m_problem))
        return;
    FtdiFunctions &f = m_functions;
    // libusb's function comes from the libusb that libftdi1 itself loads.
    m_loaded =
        m_library.find("ftdi_new", f.ftdi_new, m_problem) &&
        m_library.find("ftdi_free", f.ftdi_free, m_problem) &&
        m_library.find("ftdi_get_error_string", f.ftdi_get_error_string, m_problem) &&
        m_library.find("ftdi_usb_open_string", f.ftdi_usb_open_string, m_problem) &&
        m_library.find("ftdi_usb_close", f.ftdi_usb_close, m_problem) &&
        m_library.find("ftdi_set_bitmode", f.ftdi_set_bitmode, m_problem) &&
        m_library.find("ftdi_write_data", f.ftdi_write_data, m_problem) &&
        m_library.find("ftdi_read_pins", f.ftdi_read_pins, m_problem) &&
        m_library.find("ftdi_usb_find_all", f.ftdi_usb_find_all, m_problem) &&
        m_library.find("ftdi_usb_get_strings", f.ftdi_usb_get_strings, m_problem) &&
        m_library.find("ftdi_list_free", f.ftdi_list_free, m_problem) &&
        m_library.find("libusb_get_device_descriptor", f.libusb_get_device_descriptor, m_problem);
    if (!m_loaded) {
        // Some pointers may already be filled in; they are cleared because closing the library can
        // leave them pointing at unloaded code. Callers thus get all functions or none.
        m_functions = {};
        m_library.close();
    }
}

FtdiLibrary &systemFtdiLibrary()
{
    // Constructed at the first call, which C++ makes safe between threads. That alone loads
    // nothing; functions() does.
    static FtdiLibrary library;
    return library;
}

} // namespace platform
