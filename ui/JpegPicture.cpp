// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/JpegPicture.h"

#include "platform/FileIO.h"
#include "platform/linux/SharedLibrary.h"

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// The picture is drawn unscaled; anything larger than a screen is no picture of ours.
constexpr JDIMENSION LargestSide = 4096;
constexpr std::size_t MaxPictureBytes = 1024 * 1024;

// libjpeg's functions, looked up when the first picture is decoded: the program's start does not
// need the library. jpeg_create_decompress is a macro over jpeg_CreateDecompress.
struct JpegFunctions
{
    decltype(&::jpeg_std_error) std_error = nullptr;
    decltype(&::jpeg_CreateDecompress) CreateDecompress = nullptr;
    decltype(&::jpeg_destroy_decompress) destroy_decompress = nullptr;
    decltype(&::jpeg_mem_src) mem_src = nullptr;
    decltype(&::jpeg_read_header) read_header = nullptr;
    decltype(&::jpeg_start_decompress) start_decompress = nullptr;
    decltype(&::jpeg_read_scanlines) read_scanlines = nullptr;
    decltype(&::jpeg_finish_decompress) finish_decompress = nullptr;
};

// The structures of the headers are those of the library loaded.
static_assert(JPEG_LIB_VERSION == 62, "libjpeg.so.62 is loaded: its headers are needed");

// Null when the library or one of its functions is missing: no picture then.
const JpegFunctions *jpegLibrary()
{
    static const JpegFunctions *const loaded = []() -> const JpegFunctions * {
        static platform::SharedLibrary library;
        static JpegFunctions f;
        std::string problem;
        const bool found = library.open("libjpeg.so.62", problem) &&
                           library.find("jpeg_std_error", f.std_error, problem) &&
                           library.find("jpeg_CreateDecompress", f.CreateDecompress, problem) &&
                           library.find("jpeg_destroy_decompress", f.destroy_decompress, problem) &&
                           library.find("jpeg_mem_src", f.mem_src, problem) &&
                           library.find("jpeg_read_header", f.read_header, problem) &&
                           library.find("jpeg_start_decompress", f.start_decompress, problem) &&
                           library.find("jpeg_read_scanlines", f.read_scanlines, problem) &&
                           library.find("jpeg_finish_decompress", f.finish_decompress, problem);
        if (!found)
            library.close();
        return found ? &f : nullptr;
    }();
    return loaded;
}

struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf escape;
};

void onError(j_common_ptr info)
{
    // libjpeg's default would end the process.
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->escape, 1);
}

// Warnings are counted, not printed: a file that decodes only with warnings is corrupt.
void onMessage(j_common_ptr info, int level)
{
    if (level < 0)
        ++info->err->num_warnings;
}

struct Decoder
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    JDIMENSION width = 0;
    JDIMENSION height = 0;
};

// Nothing local to this function changes between setjmp and a longjmp: the decoder's state and
// the pixels live with the caller.
bool decode(const JpegFunctions &jpeg, Decoder &d, const std::vector<unsigned char> &file,
            std::vector<unsigned char> &pixels)
{
    d.info.err = jpeg.std_error(&d.errors.base);
    d.errors.base.error_exit = onError;
    d.errors.base.emit_message = onMessage;
    if (setjmp(d.errors.escape)) {
        jpeg.destroy_decompress(&d.info);
        return false;
    }
    jpeg.CreateDecompress(&d.info, JPEG_LIB_VERSION, sizeof d.info);
    jpeg.mem_src(&d.info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg.read_header(&d.info, TRUE);
    d.info.out_color_space = JCS_RGB;
    jpeg.start_decompress(&d.info);
    if (d.info.output_components != 3 || d.info.output_width > LargestSide ||
        d.info.output_height > LargestSide) {
        jpeg.destroy_decompress(&d.info);
        return false;
    }
    d.width = d.info.output_width;
    d.height = d.info.output_height;
    pixels.resize(std::size_t(d.width) * d.height * 3);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = pixels.data() + std::size_t(d.info.output_scanline) * d.width * 3;
        jpeg.read_scanlines(&d.info, &row, 1);
    }
    jpeg.finish_decompress(&d.info);
    const bool clean = d.errors.base.num_warnings == 0;
    jpeg.destroy_decompress(&d.info);
    return clean;
}

} // namespace

QImage LoadJpegPicture(const QString &path)
{
    const JpegFunctions *jpeg = jpegLibrary();
    if (!jpeg)
        return {};
    std::string bytes;
    if (platform::ReadWholeFile(path.toStdString(), MaxPictureBytes, bytes) != 0 || bytes.empty())
        return {};
    const std::vector<unsigned char> data(bytes.begin(), bytes.end());
    std::vector<unsigned char> pixels;
    Decoder decoder{};
    if (!decode(*jpeg, decoder, data, pixels))
        return {};
    const JDIMENSION width = decoder.width;
    const JDIMENSION height = decoder.height;
    QImage image(int(width), int(height), QImage::Format_RGB888);
    for (JDIMENSION y = 0; y < height; ++y)
        std::copy_n(pixels.data() + std::size_t(y) * width * 3, std::size_t(width) * 3,
                    image.scanLine(int(y)));
    return image;
}
