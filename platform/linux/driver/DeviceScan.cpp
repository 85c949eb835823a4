// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/DeviceScan.h"

#include "platform/linux/FtdiLibrary.h"
#include "platform/linux/driver/DriverFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/gpio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backends {

namespace {

// The devices of /dev whose names start with `prefix` and go on with a number, in the number's
// order.
std::vector<std::string> devicesNamed(const char *prefix)
{
    // Pairs carry the parsed number so that the sort goes by value: parport2 comes before
    // parport10, which sorting by name would reverse. When /dev cannot be opened the list stays
    // empty.
    std::vector<std::pair<long, std::string>> found;
    if (DIR *dir = ::opendir("/dev")) {
        const std::size_t length = std::strlen(prefix);
        while (const dirent *entry = ::readdir(dir)) {
            const char *name = entry->d_name;
            // The bare prefix is skipped here because strtol would read its empty rest as 0 with
            // nothing left over, and the test below would accept it.
            if (std::strncmp(name, prefix, length) != 0 || name[length] == '\0')
                continue;
            char *end = nullptr;
            const long number = std::strtol(name + length, &end, 10);
            // The number must reach the end of the name, so a name like parport0x is left out.
            if (*end == '\0')
                found.emplace_back(number, std::string("/dev/") + name);
        }
        ::closedir(dir);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto &entry : found)
        paths.push_back(std::move(entry.second));
    return paths;
}

// Reads at most 256 bytes in one go. A file that cannot be opened gives "", the same as an empty
// one.
std::string readSmallFile(const std::string &path)
{
    std::string text;
    if (std::FILE *file = std::fopen(path.c_str(), "re")) {
        std::array<char, 256> buffer{};
        const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), file);
        text.assign(buffer.data(), read);
        std::fclose(file);
    }
    return text;
}

// The effective group is compared on its own because getgroups may leave it out of its list. A
// failed getgroups returns -1, which the count test turns into "not a member".
bool userInGroup(gid_t group)
{
    if (::getegid() == group)
        return true;
    std::array<gid_t, 256> groups{};
    const int count = ::getgroups(int(groups.size()), groups.data());
    return count > 0 &&
           std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
}

std::string groupName(gid_t group)
{
    // The entry lies in storage that a later getgrgid call may overwrite, so the name is copied
    // out at once. A group without an entry gives null.
    const ::group *entry = ::getgrgid(group);
    return entry && entry->gr_name ? entry->gr_name : "";
}

ParallelPortFound parallelPort(const std::string &path)
{
    ParallelPortFound port;
    port.path = path;
    // The device's file name is also its directory name under /proc: /dev/parport0 is looked up as
    // parport0.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    // "888\t0\n": the base first, in decimal.
    const std::string base = readSmallFile("/proc/sys/dev/parport/" + name + "/base-addr");
    char *end = nullptr;
    const unsigned long value = std::strtoul(base.c_str(), &end, 10);
    // When strtoul read no digits, end is still at the start, so a missing file leaves the base
    // unset instead of 0. For "888\t0\n" it stops at the tab and gives 888, which is 378
    // hexadecimal. A value above FFFF would be cut by the WORD, so it is left unset too.
    if (end != base.c_str() && value <= 0xFFFF)
        port.base = platform::WORD(value);
    port.mayOpen = ::access(path.c_str(), R_OK | W_OK) == 0;
    struct stat info
    {};
    if (::stat(path.c_str(), &info) == 0) {
        port.group = groupName(info.st_gid);
        port.inGroup = userInGroup(info.st_gid);
    }
    return port;
}

GpioChipFound gpioChip(const std::string &path)
{
    // The file name stands in as the chip's name until the chip information replaces it. A chip
    // that cannot be opened is still listed, with no label or lines and mayOpen false.
    GpioChipFound chip;
    chip.path = path;
    chip.name = path.substr(path.find_last_of('/') + 1);
    // Reading is enough for the information requests. Whether the user may also write is asked
    // separately with access.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return chip;
    chip.mayOpen = ::access(path.c_str(), R_OK | W_OK) == 0;
    gpiochip_info info{};
    if (::ioctl(fd, GPIO_GET_CHIPINFO_IOCTL, &info) == 0) {
        // strnlen stops at the end of the fixed-size field even if no terminator is found in it.
        chip.name.assign(info.name, strnlen(info.name, sizeof info.name));
        chip.label.assign(info.label, strnlen(info.label, sizeof info.label));
        // The names of a chip of many lines are more than anyone reads in a list.
        const std::uint32_t shown = std::min<std::uint32_t>(info.lines, 64);
        for (std::uint32_t offset = 0; offset < shown; ++offset) {
            // The request starts zeroed because the kernel wants its padding to be zero; the
            // offset is the one input.
            gpio_v2_line_info line{};
            line.offset = offset;
            // A failed request still adds an empty name, so that the index in lineNames stays
            // equal to the line's offset.
            if (::ioctl(fd, GPIO_V2_GET_LINEINFO_IOCTL, &line) == 0)
                chip.lineNames.emplace_back(line.name, strnlen(line.name, sizeof line.name));
            else
                chip.lineNames.emplace_back();
        }
    }
    ::close(fd);
    return chip;
}

void ftdiAdapters(DevicesFound &found)
{
    // Without the library's functions the adapter list stays empty, while the ports and chips
    // found before are kept.
    const platform::FtdiFunctions *f = platform::systemFtdiLibrary().functions(found.ftdiProblem);
    if (!f)
        return;
    ftdi_context *context = f->ftdi_new();
    if (!context) {
        found.ftdiProblem = "ftdi_new() failed";
        return;
    }
    ftdi_device_list *list = nullptr;
    // Vendor and product 0: every adapter of FTDI's own identifiers.
    const int count = f->ftdi_usb_find_all(context, &list, 0, 0);
    if (count < 0) {
        // The error text belongs to the context, so it is copied into the string before ftdi_free
        // below.
        found.ftdiProblem = f->ftdi_get_error_string(context);
    } else {
        for (ftdi_device_list *item = list; item; item = item->next) {
            libusb_device_descriptor descriptor{};
            if (f->libusb_get_device_descriptor(item->dev, &descriptor) != 0)
                continue;
            // Both buffers start zeroed and the result of the call is ignored: an adapter whose
            // strings cannot be read is still listed, with empty ones.
            std::array<char, 128> product{};
            std::array<char, 128> serial{};
            f->ftdi_usb_get_strings(context, item->dev, nullptr, 0, product.data(),
                                    int(product.size()), serial.data(), int(serial.size()));
            FtdiAdapterFound adapter;
            adapter.product = product.data();
            adapter.serial = serial.data();
            // The longest text written here, "s:0xffff:0xffff:", has 16 characters. The serial is
            // appended afterwards as a string, so its length does not matter to this buffer.
            // Without a serial the i: form is used, as in i:0x0403:0x6001.
            char description[64];
            if (adapter.serial.empty())
                std::snprintf(description, sizeof description, "i:0x%04x:0x%04x",
                              descriptor.idVendor, descriptor.idProduct);
            else
                std::snprintf(description, sizeof description,
                              "s:0x%04x:0x%04x:", descriptor.idVendor, descriptor.idProduct);
            adapter.description = description + adapter.serial;
            found.ftdiAdapters.push_back(std::move(adapter));
        }
        // The list holds references to USB devices of the context's session, so it goes before the
        // context.
        f->ftdi_list_free(&list);
    }
    f->ftdi_free(context);
}

// Keeps no state between scans, so each scan looks at the machine afresh.
class SystemScanner final : public DeviceScanner
{
public:
    DevicesFound scan() override
    {
        DevicesFound found;
        for (const std::string &path : devicesNamed("parport"))
            found.parallelPorts.push_back(parallelPort(path));
        for (const std::string &path : devicesNamed("gpiochip"))
            found.gpioChips.push_back(gpioChip(path));
        ftdiAdapters(found);
        return found;
    }
};

} // namespace

std::unique_ptr<DeviceScanner> SystemDeviceScanner()
{
    return std::make_unique<SystemScanner>();
}

} // namespace backends
