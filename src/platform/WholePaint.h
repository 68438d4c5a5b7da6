// A whole paint of a surface onto pixels of its own, away from the screen: what the tests and
// the benchmarks look at. The program itself never paints this way.
#pragma once

#include "platform/raster/Raster.h"

namespace vcl {

class IPaintSource;

// One paint of source: its surface starts as its parent's background, the canvas takes the
// surface's font and colour, and OnPaint draws. What the handler drew before an error stays;
// the error goes to the application's report. The pixels stay until the next whole paint: every
// surface takes its turn on one buffer.
const raster::TPixelBuffer& PaintWhole(IPaintSource& source);
// The pixels of source's last whole paint, while no other surface has painted since; empty
// otherwise.
raster::TPixelBuffer WholePaintOf(const IPaintSource& source);

} // namespace vcl
