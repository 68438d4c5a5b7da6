// The screen: the DPIs that fonts and new windows start from.
#pragma once

#include "platform/Graphics.h"

#include <cstdint>

namespace vcl {

// The DPI at which a form's layout table is written; a layout never scales below it.
inline constexpr std::int32_t DesignPixelsPerInch = 96;

// A form deals with three DPIs: the font DPI here, read once at start-up, which point sizes
// of fonts use; the DPI of the monitor a new window opens on, here too; and the layout DPI
// of each form (TForm::PixelsPerInch), which follows the monitor the window is on.
class TScreen {
  public:
    std::int32_t FontPixelsPerInch() const { return TFont::ScreenPixelsPerInch; }
    void SetFontPixelsPerInch(std::int32_t value) { TFont::ScreenPixelsPerInch = value; }
    // The program's name for the font DPI.
    std::int32_t PixelsPerInch() const { return FontPixelsPerInch(); }
    // The DPI of the monitor a new window opens on.
    std::int32_t NewWindowPixelsPerInch = DesignPixelsPerInch;
};

// The screen object of the running program; null without one.
inline TScreen* Screen = nullptr;

} // namespace vcl
