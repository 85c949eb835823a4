// SPDX-License-Identifier: GPL-3.0-or-later
// A model of an FT232R adapter for the emulated machine: a USB gadget on the emulated host
// controller (dummy_hcd) that presents 0403:6001 through FunctionFS, answers the chip's vendor
// requests and records what arrives, one line each, in the file given:
//
//   control <type> <request> <value> <index> <length>   every vendor request, as it came
//   bitmode <mode> mask <mask>                         each set bitmode request
//   bulk <byte> <byte> ...                             each transfer to the bulk OUT endpoint
//   pins <byte>                                        each read of the pins, with its answer
//   enable | disable                                   the host configured it, or let it go
//
// In bit-bang mode a pin outside the mask is an input: it reads the level that the file INPUTS
// gives it (two hexadecimal digits; low while the file is missing).
//
// Started by the guest program; runs until it is killed. Not the chip: its answers are the
// documented ones, its timing that of the emulated controller.
//
//   moradel-ftdi-model LOG [INPUTS]

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <endian.h>
#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char *Gadget = "/sys/kernel/config/usb_gadget/ftdi";
constexpr const char *Mount = "/dev/ffs-ftdi";

int logFile = -1;

void record(const char *format, ...) __attribute__((format(printf, 1, 2)));

void record(const char *format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n < 0)
        return;
    std::size_t length = std::min(std::size_t(n), sizeof line - 2);
    line[length++] = '\n';
    // One write per line, so that a kill loses nothing that was recorded.
    if (::write(logFile, line, length) < 0)
        std::perror("record");
}

[[noreturn]] void fail(const char *what)
{
    record("error %s: %s", what, std::strerror(errno));
    std::_Exit(1);
}

void writeFile(const std::string &path, const std::string &text)
{
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != ssize_t(text.size()))
        fail(path.c_str());
    ::close(fd);
}

void makeFolder(const std::string &path)
{
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        fail(path.c_str());
}

// The device as an FT232R shows itself: its IDs, its release (6.00, by which libftdi tells the
// R type), its strings.
void createGadget()
{
    const std::string gadget = Gadget;
    makeFolder(gadget);
    writeFile(gadget + "/idVendor", "0x0403");
    writeFile(gadget + "/idProduct", "0x6001");
    writeFile(gadget + "/bcdDevice", "0x0600");
    writeFile(gadget + "/bcdUSB", "0x0200");
    makeFolder(gadget + "/strings/0x409");
    writeFile(gadget + "/strings/0x409/manufacturer", "FTDI");
    writeFile(gadget + "/strings/0x409/product", "FT232R USB UART");
    writeFile(gadget + "/strings/0x409/serialnumber", "MORADEL1");
    makeFolder(gadget + "/configs/c.1");
    writeFile(gadget + "/configs/c.1/MaxPower", "90");
    makeFolder(gadget + "/functions/ffs.ftdi");
    if (::symlink((gadget + "/functions/ffs.ftdi").c_str(),
                  (gadget + "/configs/c.1/ffs.ftdi").c_str()) != 0 &&
        errno != EEXIST)
        fail("link the function");
    makeFolder(Mount);
    if (::mount("ftdi", Mount, "functionfs", 0, nullptr) != 0)
        fail("mount functionfs");
}

// One vendor-specific interface with a bulk IN (1) and a bulk OUT (2) endpoint of 64 bytes, the
// chip's; the emulated controller gives them those numbers in this order.
struct __attribute__((packed)) Descriptors
{
    usb_functionfs_descs_head_v2 header;
    std::uint32_t fsCount;
    std::uint32_t hsCount;
    struct __attribute__((packed))
    {
        usb_interface_descriptor interface;
        usb_endpoint_descriptor_no_audio in;
        usb_endpoint_descriptor_no_audio out;
    } fs, hs;
};

Descriptors descriptors()
{
    Descriptors d = {};
    d.header.magic = htole32(FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
    d.header.length = htole32(sizeof d);
    // Vendor requests go to the device, not to the interface: without this the function never
    // sees them.
    d.header.flags =
        htole32(FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC | FUNCTIONFS_ALL_CTRL_RECIP);
    d.fsCount = htole32(3);
    d.hsCount = htole32(3);
    for (auto *speed : {&d.fs, &d.hs}) {
        speed->interface.bLength = sizeof speed->interface;
        speed->interface.bDescriptorType = USB_DT_INTERFACE;
        speed->interface.bNumEndpoints = 2;
        speed->interface.bInterfaceClass = USB_CLASS_VENDOR_SPEC;
        speed->interface.bInterfaceSubClass = 0xFF;
        speed->interface.bInterfaceProtocol = 0xFF;
        speed->interface.iInterface = 0;
        speed->in.bLength = sizeof speed->in;
        speed->in.bDescriptorType = USB_DT_ENDPOINT;
        speed->in.bEndpointAddress = 1 | USB_DIR_IN;
        speed->in.bmAttributes = USB_ENDPOINT_XFER_BULK;
        speed->out = speed->in;
        speed->out.bEndpointAddress = 2 | USB_DIR_OUT;
    }
    d.fs.in.wMaxPacketSize = d.fs.out.wMaxPacketSize = htole16(64);
    d.hs.in.wMaxPacketSize = d.hs.out.wMaxPacketSize = htole16(512);
    return d;
}

struct __attribute__((packed)) Strings
{
    usb_functionfs_strings_head header;
};

int openEndpoint(const char *name, int flags)
{
    const std::string path = std::string(Mount) + "/" + name;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        fail(path.c_str());
    return fd;
}

// What the chip holds between requests.
std::atomic<unsigned> latency{16};
std::atomic<unsigned> pins{0};
std::atomic<unsigned> outputMask{0xFF};
const char *inputsFile = nullptr;

// The levels of the input pins, from the file that stands for the wires.
unsigned inputLevels()
{
    if (!inputsFile)
        return 0;
    const int fd = ::open(inputsFile, O_RDONLY);
    if (fd < 0)
        return 0;
    char text[8] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    return n > 0 ? unsigned(std::strtoul(text, nullptr, 16)) & 0xFF : 0;
}

// A setup request the function must answer: data for an IN request, an acknowledgement for an
// OUT one, a stall for what the chip does not know.
void answer(int ep0, const usb_ctrlrequest &setup)
{
    const unsigned type = setup.bRequestType;
    const unsigned request = setup.bRequest;
    const unsigned value = le16toh(setup.wValue);
    const unsigned index = le16toh(setup.wIndex);
    const unsigned length = le16toh(setup.wLength);
    record("control %02X %02X %04X %04X %u", type, request, value, index, length);

    const bool in = (type & USB_DIR_IN) != 0;
    const bool vendor = (type & USB_TYPE_MASK) == USB_TYPE_VENDOR;
    unsigned char reply[64] = {};
    int replyLength = -1; // a stall
    if (vendor && in) {
        switch (request) {
        case 0x05: // modem status: no line asserted, transmitter empty
            reply[0] = 0x01;
            reply[1] = 0x60;
            replyLength = 2;
            break;
        case 0x0A:
            reply[0] = static_cast<unsigned char>(latency.load());
            replyLength = 1;
            break;
        case 0x0C: { // in bit-bang mode the outputs read back what was driven
            const unsigned mask = outputMask.load();
            reply[0] = static_cast<unsigned char>((pins.load() & mask) | (inputLevels() & ~mask));
            record("pins %02X", reply[0]);
            replyLength = 1;
            break;
        }
        default:
            break;
        }
    } else if (vendor) {
        switch (request) {
        case 0x00: // reset, purges
        case 0x01: // modem control
        case 0x02: // flow control
        case 0x03: // baud rate
        case 0x04: // data characteristics
        case 0x06: // event character
        case 0x07: // error character
            replyLength = 0;
            break;
        case 0x09:
            latency = value & 0xFF;
            replyLength = 0;
            break;
        case 0x0B:
            record("bitmode %02X mask %02X", value >> 8, value & 0xFF);
            outputMask = value & 0xFF;
            replyLength = 0;
            break;
        default:
            break;
        }
    }

    if (in) {
        if (replyLength < 0) {
            (void)!::read(ep0, reply, 0);
            return;
        }
        const std::size_t n = std::min<std::size_t>(std::size_t(replyLength), length);
        if (::write(ep0, reply, n) < 0)
            record("error answer %02X: %s", request, std::strerror(errno));
    } else {
        if (replyLength < 0) {
            (void)!::write(ep0, reply, 0);
            return;
        }
        unsigned char data[4096];
        if (::read(ep0, data, std::min<std::size_t>(length, sizeof data)) < 0)
            record("error acknowledge %02X: %s", request, std::strerror(errno));
    }
}

// Every transfer to the OUT endpoint, as it came; in bit-bang mode its last byte is on the pins.
void receive(int out)
{
    unsigned char data[4096];
    for (;;) {
        const ssize_t n = ::read(out, data, sizeof data);
        if (n < 0) {
            if (errno == EINTR || errno == ESHUTDOWN)
                continue;
            return;
        }
        if (n == 0)
            continue;
        std::string line = "bulk";
        for (ssize_t i = 0; i < n; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", data[i]);
            line += hex;
        }
        pins = data[n - 1];
        record("%s", line.c_str());
    }
}

// The chip answers each poll of its IN endpoint with its two status bytes.
void sendStatus(int in)
{
    const unsigned char status[2] = {0x01, 0x60};
    for (;;) {
        if (::write(in, status, sizeof status) < 0 && errno != EINTR && errno != ESHUTDOWN)
            return;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    logFile = ::open(argv[1], O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (argc > 2)
        inputsFile = argv[2];
    if (logFile < 0)
        return 1;

    createGadget();
    const int ep0 = openEndpoint("ep0", O_RDWR);
    const Descriptors d = descriptors();
    if (::write(ep0, &d, sizeof d) != ssize_t(sizeof d))
        fail("write the descriptors");
    Strings strings = {};
    strings.header.magic = htole32(FUNCTIONFS_STRINGS_MAGIC);
    strings.header.length = htole32(sizeof strings);
    if (::write(ep0, &strings, sizeof strings) != ssize_t(sizeof strings))
        fail("write the strings");
    const int in = openEndpoint("ep1", O_RDWR);
    const int out = openEndpoint("ep2", O_RDWR);
    std::thread(receive, out).detach();
    std::thread(sendStatus, in).detach();

    // Plugged in: the emulated controller's only device port.
    writeFile(std::string(Gadget) + "/UDC", "dummy_udc.0");

    for (;;) {
        usb_functionfs_event events[4];
        const ssize_t n = ::read(ep0, events, sizeof events);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("read ep0");
        }
        for (std::size_t i = 0; i < std::size_t(n) / sizeof events[0]; ++i) {
            switch (events[i].type) {
            case FUNCTIONFS_ENABLE:
                record("enable");
                break;
            case FUNCTIONFS_DISABLE:
                record("disable");
                break;
            case FUNCTIONFS_SETUP:
                answer(ep0, events[i].u.setup);
                break;
            default:
                break;
            }
        }
    }
}
