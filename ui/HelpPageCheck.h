// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

// What a help page may hold before the window lays it out. Qt lays out a nested table again for
// each way its container measures it, so the work doubles with each level: 25 levels take
// minutes, thousands overflow the stack; a cell 100000 columns wide takes half a second. Images
// are decoded whole. The bounds are several times what a real help page needs (the shipped ones
// pass a third of each), and keep the layout of the largest page they allow to a few frames.
namespace help {

struct PageLimits
{
    std::size_t bytes = 128 * 1024;
    int elementDepth = 40;
    int tableDepth = 3;
    // A cell counts once at the first level of tables, twice at the second, four times at the
    // third: what its layout costs.
    std::int64_t tableCells = 1200;
    int cellSpan = 64;
    int images = 32;
    std::int64_t imagePixels = 2 * 1000 * 1000;
};
inline constexpr PageLimits Limits{};

// The largest file an image is read from.
inline constexpr std::size_t MaxImageBytes = 4 * 1024 * 1024;

enum class Refusal {
    None,
    Unreadable,
    TooLarge,
    ElementsTooDeep,
    TablesTooDeep,
    TooManyCells,
    SpanTooWide,
    TooManyImages,
    ImagesTooLarge,
};

// What the page's markup holds, as far as its bounds go: the scan stops at the first bound
// passed.
struct PageMeasure
{
    int elementDepth = 0;
    int tableDepth = 0;
    std::int64_t tableCells = 0;
    int cellSpan = 0;
    int images = 0;
    std::int64_t imagePixels = 0;
};

struct PageCheck
{
    Refusal refusal = Refusal::None;
    QByteArray bytes; // the page as read and checked
    PageMeasure measure;
};

// Reads the page at `path` (a regular file, never waiting on a FIFO) and checks it against
// `limits`; images are measured from their headers, relative to the page's folder.
PageCheck CheckPage(const QString &path, const PageLimits &limits = Limits);
// The same for a page already read, whose relative images lie in `folder`.
PageCheck CheckPageBytes(const QByteArray &bytes, const QString &folder,
                         const PageLimits &limits = Limits);

// One line for the window: why the page at `path` is not shown.
QString RefusalText(Refusal refusal, const QString &path, const PageLimits &limits = Limits);

// The bytes of a "data:" address (base64 or percent-encoded); false when it is none.
bool DataUrlBytes(const QString &url, QByteArray &bytes);

// The images that a page shows, however they are asked for: each decoded only when its header
// says it fits in what the page has left.
class ImageBudget
{
public:
    explicit ImageBudget(const PageLimits &limits = Limits)
        : m_limits(limits)
    {}
    void reset()
    {
        m_images = 0;
        m_pixels = 0;
    }
    // The image in `bytes`, or a null image when it is none or does not fit.
    QImage load(const QByteArray &bytes);

private:
    PageLimits m_limits;
    int m_images = 0;
    std::int64_t m_pixels = 0;
};

} // namespace help
