// SPDX-License-Identifier: GPL-3.0-or-later
// The sequence file loader: CR, LF and CR LF each become CR LF and nothing else changes but the
// code page; saving what was loaded gives the loaded bytes back.
#include "fuzz/FuzzSupport.h"
#include "motion/SequenceFile.h"
#include "platform/FileIO.h"

#include <algorithm>
#include <string>

namespace {

// Checks the sequence loader and saver against a small model of line break handling. Each input is
// written to a scratch file and loaded, and the text, put back into Windows-1252, must equal the
// model's output. That text is then saved, compared byte for byte with the same output, and loaded
// again.
std::string crLfLines(std::string_view bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            out += "\r\n";
            // A CR LF pair counts as one break, so CR CR LF gives two breaks, not three. At the
            // last byte substr returns a single character, which cannot match.
            if (bytes.substr(i, 2) == "\r\n")
                ++i;
        } else {
            out += bytes[i];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    static const std::string loadedPath = fuzz::scratchPath("loaded.txt");
    static const std::string savedPath = fuzz::scratchPath("saved.txt");
    fuzz::writeBytes(loadedPath, bytes);

    const std::string expected = crLfLines(bytes);
    std::string text;
    try {
        text = motion::LoadSequenceFile(loadedPath);
    } catch (const std::exception &error) {
        fuzz::fail("a sequence file loads", fuzz::escaped(bytes) + "\n" + error.what());
    }
    const auto detail = [&] {
        return "file: " + fuzz::escaped(bytes) + "\nloaded: " + fuzz::escaped(text);
    };
    fuzz::check(platform::Utf8ToWindows1252(text) == expected,
                "loading changes line breaks to CR LF and nothing else", detail);
    // The cast matters where char is signed: a byte from 0x80 up would be negative and pass for
    // ASCII.
    const bool ascii = std::all_of(expected.begin(), expected.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    fuzz::check(!ascii || text == expected, "ASCII text loads as it is", detail);

    try {
        motion::SaveSequenceFile(savedPath, text);
    } catch (const std::exception &error) {
        fuzz::fail("a loaded sequence saves", detail() + "\n" + error.what());
    }
    // Compared with the model's output, not the raw input: a lone LF comes back as CR LF.
    const std::string saved = fuzz::readBytes(savedPath);
    fuzz::check(saved == expected, "saving gives back the bytes loaded",
                [&] { return detail() + "\nsaved: " + fuzz::escaped(saved); });
    fuzz::check(motion::LoadSequenceFile(savedPath) == text, "the saved file loads the same",
                detail);
    return 0;
}
