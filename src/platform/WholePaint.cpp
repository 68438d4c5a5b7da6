/*
 * Records a source's paint, replays the record onto one shared pixel buffer and hands that buffer
 * out. The state is file-wide: gDepth picks the record for a nested paint, while gSurface and
 * gPainted describe the latest replay. An error from recording is reported only after the replay.
 */
#include "platform/WholePaint.h"

#include "platform/Graphics.h"
#include "platform/PaintRecord.h"
#include "platform/Presentation.h"

#include <cstddef>
#include <deque>
#include <vector>

namespace vcl {

namespace {

std::vector<raster::TPixel> gPixels;
raster::TPixelBuffer gSurface;
const IPaintSource* gPainted = nullptr;
// A record for each paint that runs inside another one's OnPaint, which is still recording.
std::deque<TPaintRecord> gRecords;
std::size_t gDepth = 0;

class TDepth {
  public:
    TDepth() { ++gDepth; }
    ~TDepth() { --gDepth; }
    TDepth(const TDepth&) = delete;
    TDepth& operator=(const TDepth&) = delete;
};

} // namespace

const raster::TPixelBuffer& PaintWhole(IPaintSource& source) {
    // A paint started inside RecordPaint finds gDepth one higher and takes the next record.
    // Growing a deque at its end leaves the outer paint's reference valid.
    if (gRecords.size() <= gDepth)
        gRecords.emplace_back();
    TPaintRecord& record = gRecords[gDepth];
    std::exception_ptr error;
    {
        const TDepth depth;
        error = source.RecordPaint(record);
    }
    const std::int32_t width = record.Width();
    const std::int32_t height = record.Height();
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The buffer only grows; a smaller paint uses its front part.
    if (gPixels.size() < count)
        gPixels.resize(count);
    gSurface = {count > 0 ? gPixels.data() : nullptr, width, height, width};
    gPainted = &source;
    record.Replay(gSurface);
    if (ITextRenderer* renderer = TextRenderer(); renderer != nullptr && gSurface.Pixels != nullptr)
        renderer->Release(gSurface);
    ReportPaintError(error);
    return gSurface;
}

raster::TPixelBuffer WholePaintOf(const IPaintSource& source) {
    return gPainted == &source ? gSurface : raster::TPixelBuffer{};
}

} // namespace vcl
