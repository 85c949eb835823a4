// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/driver/VcdDump.h"

namespace backends {

// Streams the value changes of one port register to a file, with VcdEncoder formatting the text
// and LinuxSystem doing the output. A dump opens by writing the header and the starting values,
// then record() appends a chunk for each write that changes the register. The destructor adds the
// closing timestamp and releases the descriptor. Times are microseconds since m_start, and the
// encoder's state is kept in step with what the file accepted.
std::unique_ptr<VcdDump> VcdDump::open(platform::LinuxSystem &system, const std::string &path,
                                       std::uint64_t startMicroseconds, WORD port,
                                       std::optional<BYTE> initial, bool withVector,
                                       const std::string &comment, DriverError &error,
                                       const VcdLineNames &names)
{
    int fd = -1;
    if (const int failure = system.openTruncate(path, fd); failure != 0) {
        error = outputFileError(failure, path, MORADEL_TEXT("CoreTexts", "file VCD"), "vcd");
        return nullptr;
    }
    // From here the dump owns fd, and its destructor closes it.
    std::unique_ptr<VcdDump> dump(
        new VcdDump(system, fd, path, startMicroseconds, port, withVector));
    std::string head = dump->m_encoder.header(port, comment, names);
    char values[VcdEncoder::MaxChunk];
    head.append(values, dump->m_encoder.start(values, initial));
    system.writeAll(fd, head.data(), head.size());
    return dump;
}

VcdDump::VcdDump(platform::LinuxSystem &system, int fd, std::string path, std::uint64_t start,
                 WORD port, bool withVector)
    : m_system(system)
    , m_fd(fd)
    , m_path(std::move(path))
    , m_start(start)
    , m_port(port)
    , m_encoder(withVector)
{}

VcdDump::~VcdDump()
{
    char end[VcdEncoder::MaxChunk];
    // The closing stamp must go out while the descriptor is still open.
    m_system.writeAll(m_fd, end, m_encoder.finish(end, elapsed()));
    m_system.closeFile(m_fd);
}

std::uint64_t VcdDump::elapsed() const noexcept
{
    const std::uint64_t now = m_system.monotonicMicroseconds();
    // A clock reading before m_start counts as 0, since the unsigned difference would wrap to a
    // huge time.
    return now >= m_start ? now - m_start : 0;
}

void VcdDump::record(WORD port, DWORD width, DWORD value) noexcept
{
    // Only the bytes that land on the register count; the port is the lowest address written.
    if (port > m_port || DWORD(m_port) - port >= (DWORD(1) << width))
        return;
    // Picks the byte for m_port out of a wider write: with m_port 0x378, port 0x377, width 1 and
    // value 0xAB12, the shift is 8 and data is 0xAB.
    const auto data = BYTE((value >> (8 * (m_port - port))) & 0xFF);
    char chunk[VcdEncoder::MaxChunk];
    // change() moves the encoder's time and value on before the write is tried, so the copy is
    // taken first.
    const VcdEncoder before = m_encoder;
    const std::size_t length = m_encoder.change(chunk, elapsed(), data);
    // A change the file did not take is not in it: the next one is written from what it holds.
    if (length != 0 && m_system.writeAll(m_fd, chunk, length) != 0)
        m_encoder = before;
}

} // namespace backends
