// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/JpegPicture.h"

#include "platform/FileIO.h"

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// The picture is drawn unscaled; anything larger than a screen is no picture of ours.
constexpr JDIMENSION LargestSide = 4096;
constexpr std::size_t MaxPictureBytes = 1024 * 1024;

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
bool decode(Decoder &d, const std::vector<unsigned char> &file, std::vector<unsigned char> &pixels)
{
    d.info.err = jpeg_std_error(&d.errors.base);
    d.errors.base.error_exit = onError;
    d.errors.base.emit_message = onMessage;
    if (setjmp(d.errors.escape)) {
        jpeg_destroy_decompress(&d.info);
        return false;
    }
    jpeg_create_decompress(&d.info);
    jpeg_mem_src(&d.info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&d.info, TRUE);
    d.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d.info);
    if (d.info.output_components != 3 || d.info.output_width > LargestSide ||
        d.info.output_height > LargestSide) {
        jpeg_destroy_decompress(&d.info);
        return false;
    }
    d.width = d.info.output_width;
    d.height = d.info.output_height;
    pixels.resize(std::size_t(d.width) * d.height * 3);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = pixels.data() + std::size_t(d.info.output_scanline) * d.width * 3;
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    const bool clean = d.errors.base.num_warnings == 0;
    jpeg_destroy_decompress(&d.info);
    return clean;
}

} // namespace

QImage LoadJpegPicture(const QString &path)
{
    std::string bytes;
    if (platform::ReadWholeFile(path.toStdString(), MaxPictureBytes, bytes) != 0 || bytes.empty())
        return {};
    const std::vector<unsigned char> data(bytes.begin(), bytes.end());
    std::vector<unsigned char> pixels;
    Decoder decoder{};
    if (!decode(decoder, data, pixels))
        return {};
    const JDIMENSION width = decoder.width;
    const JDIMENSION height = decoder.height;
    QImage image(int(width), int(height), QImage::Format_RGB888);
    for (JDIMENSION y = 0; y < height; ++y)
        std::copy_n(pixels.data() + std::size_t(y) * width * 3, std::size_t(width) * 3,
                    image.scanLine(int(y)));
    return image;
}
