// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WinApi.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The ports on this machine that a back end of the driver file can drive, for the user to choose
// from: facts only, which the window puts into words.
namespace backends {

struct ParallelPortFound
{
    std::string path;                   // /dev/parport0
    std::optional<platform::WORD> base; // from /proc/sys/dev/parport/parportN/base-addr
    bool mayOpen = false;               // this user may read and write the device
    std::string group;                  // the device's group ("lp"), "" when unknown
    bool inGroup = false;               // this user is in that group already (a new login is due)
};

struct GpioChipFound
{
    std::string path;  // /dev/gpiochip0
    std::string name;  // gpiochip0
    std::string label; // pinctrl-bcm2711
    bool mayOpen = false;
    std::vector<std::string> lineNames; // by offset; "" for a line without a name
};

struct FtdiAdapterFound
{
    std::string description; // as the driver file's device takes it: s:0x0403:0x6001:SERIAL
    std::string product;     // "FT232R USB UART"
    std::string serial;
};

struct DevicesFound
{
    std::vector<ParallelPortFound> parallelPorts;
    std::vector<GpioChipFound> gpioChips;
    std::vector<FtdiAdapterFound> ftdiAdapters;
    // libftdi's words when it could not look (no USB access), else "".
    std::string ftdiProblem;
};

class DeviceScanner
{
public:
    virtual ~DeviceScanner() = default;
    virtual DevicesFound scan() = 0;
};

// This machine's devices: /dev/parport*, /dev/gpiochip* through the GPIO character device's
// chip and line information, FTDI adapters through libftdi's enumeration.
std::unique_ptr<DeviceScanner> SystemDeviceScanner();

} // namespace backends
