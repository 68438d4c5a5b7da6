#include "platform/SurfaceDiff.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>

#if defined(_WIN32) && defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vcl {

namespace {

// Bands whose merge puts up fewer extra pixels than this are merged anyway: one rectangle
// more costs the window system more than a few hundred pixels do.
constexpr std::int64_t kFreePixels = 256;

std::int64_t Area(const TRect& r) {
    return static_cast<std::int64_t>(r.Right - r.Left) * (r.Bottom - r.Top);
}

TRect Union(const TRect& a, const TRect& b) {
    return Rect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                std::max(a.Bottom, b.Bottom));
}

bool Usable(const raster::TPixelBuffer& b) {
    return b.Pixels != nullptr && b.Width > 0 && b.Height > 0 && b.Stride >= b.Width;
}

const raster::TPixel* Row(const raster::TPixelBuffer& b, int y) {
    return b.Pixels + static_cast<std::ptrdiff_t>(y) * b.Stride;
}

// Extra pixels that merging bands i and i + 1 would put up. Bands are sorted top to
// bottom and do not overlap, so the union's area less both areas is the waste.
std::int64_t MergeCost(const std::vector<TRect>& bands, std::size_t i) {
    return Area(Union(bands[i], bands[i + 1])) - Area(bands[i]) - Area(bands[i + 1]);
}

// Adds the changed columns left .. right - 1 of row y to the bands, rows top to bottom.
void AddChangedRow(std::vector<TRect>& bands, int y, int left, int right) {
    if (!bands.empty() && bands.back().Bottom == y) {
        TRect& band = bands.back();
        band.Left = std::min(band.Left, left);
        band.Right = std::max(band.Right, right);
        band.Bottom = y + 1;
    } else {
        bands.push_back(Rect(left, y, right, y + 1));
    }
}

// Merges the cheapest neighbouring pair while it is nearly free or there are too many.
void MergeBands(std::vector<TRect>& bands, std::size_t maxRects) {
    const std::size_t limit = std::max<std::size_t>(maxRects, 1);
    while (bands.size() > 1) {
        std::size_t best = 0;
        std::int64_t bestCost = std::numeric_limits<std::int64_t>::max();
        for (std::size_t i = 0; i + 1 < bands.size(); ++i) {
            const std::int64_t cost = MergeCost(bands, i);
            if (cost < bestCost) {
                bestCost = cost;
                best = i;
            }
        }
        if (bands.size() <= limit && bestCost > kFreePixels)
            break;
        bands[best] = Union(bands[best], bands[best + 1]);
        bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
}

// A row of a TRunPicture is a list of pieces, each a count word and what follows it: with
// kRun set, one colour for count pixels; without, count pixels as they are.
constexpr std::uint32_t kRun = 0x80000000u;
constexpr std::uint32_t kCount = ~kRun;
// Pixels alike in a row shorter than this stay in a stretch: a run takes two words, and
// each piece costs a step when a row is compared, which a few more words in a stretch do not.
constexpr int kShortestRun = 8;

// Writes pixels into row. The pieces are laid out in scratch first, which has room for the
// longest a row can take: a count word for each stretch, which is followed by a run or the
// row's end, and each pixel once.
void EncodeRow(const raster::TPixel* pixels, int width, std::vector<std::uint32_t>& scratch,
               std::vector<std::uint32_t>& row) {
    scratch.resize(static_cast<std::size_t>(width) + static_cast<std::size_t>(width) / 4 + 2);
    std::uint32_t* out = scratch.data();
    std::uint32_t* stretch = nullptr; // the count of the open stretch
    int x = 0;
    while (x < width) {
        const raster::TPixel colour = pixels[x];
        int end = x + 1;
        while (end < width && pixels[end] == colour)
            ++end;
        const int count = end - x;
        if (count >= kShortestRun) {
            *out++ = kRun | static_cast<std::uint32_t>(count);
            *out++ = colour;
            stretch = nullptr;
        } else {
            if (stretch == nullptr) {
                stretch = out++;
                *stretch = 0;
            }
            *stretch += static_cast<std::uint32_t>(count);
            for (int k = 0; k < count; ++k)
                *out++ = colour;
        }
        x = end;
    }
    // A row keeps the room it once had: after the first few paints, storing a changed row
    // allocates nothing.
    row.assign(scratch.data(), out);
}

// Below this many pixels a comparison is done in place; from it on, by a comparison that
// reads wider than the loop is compiled to.
constexpr int kLongPiece = 16;

#if defined(_WIN32) && defined(__SSE2__)
// The Windows C runtime's memcmp (Wine's above all) reads a few bytes at a time: sixteen
// pixels are compared at once here instead, four 128-bit loads from each side.
bool SameLongPixels(const raster::TPixel* a, const raster::TPixel* b, int count) {
    int k = 0;
    for (; k + kLongPiece <= count; k += kLongPiece) {
        const auto* x = reinterpret_cast<const __m128i*>(a + k);
        const auto* y = reinterpret_cast<const __m128i*>(b + k);
        const __m128i low =
            _mm_or_si128(_mm_xor_si128(_mm_loadu_si128(x), _mm_loadu_si128(y)),
                         _mm_xor_si128(_mm_loadu_si128(x + 1), _mm_loadu_si128(y + 1)));
        const __m128i high =
            _mm_or_si128(_mm_xor_si128(_mm_loadu_si128(x + 2), _mm_loadu_si128(y + 2)),
                         _mm_xor_si128(_mm_loadu_si128(x + 3), _mm_loadu_si128(y + 3)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(low, high), _mm_setzero_si128())) !=
            0xFFFF)
            return false;
    }
    raster::TPixel differ = 0;
    for (; k < count; ++k)
        differ |= a[k] ^ b[k];
    return differ == 0;
}
#else
// glibc's memcmp is vectorised for the processor it runs on.
bool SameLongPixels(const raster::TPixel* a, const raster::TPixel* b, int count) {
    return std::memcmp(a, b, static_cast<std::size_t>(count) * sizeof(raster::TPixel)) == 0;
}
#endif

bool SamePixels(const raster::TPixel* a, const raster::TPixel* b, int count) {
    if (count >= kLongPiece)
        return SameLongPixels(a, b, count);
    raster::TPixel differ = 0;
    for (int k = 0; k < count; ++k)
        differ |= a[k] ^ b[k];
    return differ == 0;
}

// Whether count pixels are all colour: the first is, and each equals the next.
bool SameColour(const raster::TPixel* pixels, int count, raster::TPixel colour) {
    return pixels[0] == colour && SamePixels(pixels, pixels + 1, count - 1);
}

// Finds the first and last columns where pixels differs from row: false when none does.
bool DiffRow(const std::vector<std::uint32_t>& row, const raster::TPixel* pixels, int& left,
             int& right) {
    left = -1;
    int x = 0;
    for (std::size_t i = 0; i < row.size();) {
        const std::uint32_t head = row[i];
        const int count = static_cast<int>(head & kCount);
        const raster::TPixel* at = pixels + x;
        int first = -1;
        int last = -1;
        if ((head & kRun) != 0) {
            const raster::TPixel color = row[i + 1];
            i += 2;
            if (!SameColour(at, count, color)) {
                first = 0;
                while (at[first] == color)
                    ++first;
                last = count - 1;
                while (at[last] == color)
                    --last;
            }
        } else {
            const std::uint32_t* kept = row.data() + i + 1;
            i += 1 + static_cast<std::size_t>(count);
            if (!SamePixels(kept, at, count)) {
                first = 0;
                while (kept[first] == at[first])
                    ++first;
                last = count - 1;
                while (kept[last] == at[last])
                    --last;
            }
        }
        if (first >= 0) {
            if (left < 0)
                left = x + first;
            right = x + last + 1;
        }
        x += count;
    }
    return left >= 0;
}

} // namespace

std::vector<TRect> ChangedRects(const raster::TPixelBuffer& shown, const raster::TPixelBuffer& next,
                                std::size_t maxRects) {
    std::vector<TRect> bands;
    if (!Usable(next))
        return bands;
    if (!Usable(shown) || shown.Width != next.Width || shown.Height != next.Height) {
        bands.push_back(Rect(0, 0, next.Width, next.Height));
        return bands;
    }
    for (int y = 0; y < next.Height; ++y) {
        const raster::TPixel* a = Row(shown, y);
        const raster::TPixel* b = Row(next, y);
        if (SamePixels(a, b, next.Width))
            continue;
        int left = 0;
        while (a[left] == b[left])
            ++left;
        int right = next.Width;
        while (a[right - 1] == b[right - 1])
            --right;
        AddChangedRow(bands, y, left, right);
    }
    MergeBands(bands, maxRects);
    return bands;
}

void TRunPicture::Assign(const raster::TPixelBuffer& picture) {
    if (!Usable(picture)) {
        Clear();
        return;
    }
    FWidth = picture.Width;
    FHeight = picture.Height;
    FRows.resize(static_cast<std::size_t>(FHeight));
    for (int y = 0; y < FHeight; ++y)
        EncodeRow(Row(picture, y), FWidth, FScratch, FRows[static_cast<std::size_t>(y)]);
}

std::vector<TRect> TRunPicture::Update(const raster::TPixelBuffer& next, std::size_t maxRects) {
    std::vector<TRect> bands;
    if (!Usable(next)) {
        Clear();
        return bands;
    }
    if (Empty() || FWidth != next.Width || FHeight != next.Height) {
        Assign(next);
        bands.push_back(Rect(0, 0, next.Width, next.Height));
        return bands;
    }
    for (int y = 0; y < FHeight; ++y) {
        std::vector<std::uint32_t>& row = FRows[static_cast<std::size_t>(y)];
        int left = 0;
        int right = 0;
        if (!DiffRow(row, Row(next, y), left, right))
            continue;
        EncodeRow(Row(next, y), FWidth, FScratch, row);
        AddChangedRow(bands, y, left, right);
    }
    MergeBands(bands, maxRects);
    return bands;
}

void TRunPicture::Clear() {
    FWidth = 0;
    FHeight = 0;
    std::vector<std::vector<std::uint32_t>>().swap(FRows);
    std::vector<std::uint32_t>().swap(FScratch);
}

raster::TPixel TRunPicture::At(int x, int y) const {
    const std::vector<std::uint32_t>& row = FRows.at(static_cast<std::size_t>(y));
    int start = 0;
    for (std::size_t i = 0; i < row.size();) {
        const std::uint32_t head = row[i];
        const int count = static_cast<int>(head & kCount);
        if (x < start + count)
            return (head & kRun) != 0 ? row[i + 1]
                                      : row[i + 1 + static_cast<std::size_t>(x - start)];
        start += count;
        i += (head & kRun) != 0 ? 2 : 1 + static_cast<std::size_t>(count);
    }
    return 0;
}

std::size_t TRunPicture::Bytes() const {
    const std::size_t words =
        std::accumulate(FRows.begin(), FRows.end(), FScratch.capacity(),
                        [](std::size_t sum, const std::vector<std::uint32_t>& row) {
                            return sum + row.capacity();
                        });
    return FRows.capacity() * sizeof(FRows.front()) + words * sizeof(std::uint32_t);
}

void CopyRects(const raster::TPixelBuffer& source, const raster::TPixelBuffer& target,
               const std::vector<TRect>& rects) {
    if (!Usable(source) || !Usable(target))
        return;
    const int width = std::min(source.Width, target.Width);
    const int height = std::min(source.Height, target.Height);
    for (const TRect& r : rects) {
        const int left = std::clamp(r.Left, 0, width);
        const int right = std::clamp(r.Right, left, width);
        const int top = std::clamp(r.Top, 0, height);
        const int bottom = std::clamp(r.Bottom, top, height);
        const auto bytes = static_cast<std::size_t>(right - left) * sizeof(raster::TPixel);
        for (int y = top; y < bottom; ++y)
            std::memcpy(target.Pixels + static_cast<std::ptrdiff_t>(y) * target.Stride + left,
                        Row(source, y) + left, bytes);
    }
}

} // namespace vcl
