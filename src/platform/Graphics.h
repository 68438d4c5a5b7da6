// The drawing surface: a canvas with its pen, brush and font, recording what a paint draws,
// which a replay then rasterises into a pixel buffer.
#pragma once

#include "platform/Services.h"
#include "platform/Types.h"
#include "platform/raster/Raster.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vcl {

// Resolves a system colour to its current RGB value, through the services' colour lookup;
// plain colours pass through.
TColor ColorToRGB(TColor color);
// The system's colours, theme or palette changed: the backend calls this before it
// repaints, so that the texts kept in the old colours go.
void SystemColorsChanged();
// Another text renderer is in use: the texts kept from the old one go.
void TextRendererChanged();
// The buffer's pixel value (0xFFRRGGBB) for a colour, system colours resolved.
raster::TPixel ColorToPixel(TColor color);

class TPen {
  public:
    TColor Color() const { return FColor; }
    void SetColor(TColor value) { FColor = value; }

  private:
    TColor FColor = clBlack;
};

enum class TBrushStyle { bsSolid, bsClear };
using enum TBrushStyle;

class TBrush {
  public:
    TColor Color() const { return FColor; }
    // Any colour assignment makes the brush solid, even one that keeps the colour.
    void SetColor(TColor value) {
        FColor = value;
        FStyle = bsSolid;
    }
    TBrushStyle Style() const { return FStyle; }
    // A clear brush also turns white, so a later solid style paints white until recoloured.
    void SetStyle(TBrushStyle value) {
        FStyle = value;
        if (value == bsClear)
            FColor = clWhite;
    }

  private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

class TFont {
  public:
    // The screen's logical pixels per inch, read once at start-up: point sizes use it.
    static int ScreenPixelsPerInch;

    const String& Name() const { return FName; }
    void SetName(const String& value) { FName = value; }
    // Negative: the character height in pixels without internal leading.
    std::int32_t Height() const { return FHeight; }
    void SetHeight(std::int32_t value) { FHeight = value; }
    // Points; rounded to the nearest pixel with halves away from zero.
    std::int32_t Size() const;
    void SetSize(std::int32_t points);
    TColor Color() const { return FColor; }
    void SetColor(TColor value) { FColor = value; }

    void Assign(const TFont& source) { *this = source; }
    // Whether the glyphs come out the same shape and size: every field but the colour. A field
    // added here that changes the glyphs belongs in it.
    bool SameFace(const TFont& other) const {
        return FHeight == other.FHeight && SameChars(FName, other.FName);
    }
    // Every field; the name compared as bytes, since each paint compares each text's font.
    friend bool operator==(const TFont& a, const TFont& b) {
        return a.FColor == b.FColor && a.SameFace(b);
    }

  private:
    String FName = u"Segoe UI";
    std::int32_t FHeight = -12;
    TColor FColor = clWindowText;
};

// Measures and draws text; the backend provides the glyphs.
class ITextRenderer {
  public:
    virtual ~ITextRenderer() = default;
    // Width and height (ascent + descent) of the text cell of text in font.
    virtual TPoint Extent(const TFont& font, const String& text) = 0;
    // Draws the glyphs only, with the top-left corner of the text cell at (x, y).
    virtual void Draw(const raster::TPixelBuffer& target, std::int32_t x, std::int32_t y,
                      const TFont& font, const String& text) = 0;
    // Called when a replay into a buffer is done, so cached drawing state can be dropped.
    virtual void Release(const raster::TPixelBuffer& /*target*/) {}
    // Every pixel Draw may change, relative to the top-left corner of the text cell (extent
    // wide and high). Glyphs may reach past their cell; by default a cell height all round
    // is taken to hold them.
    virtual TRect InkBounds(const TFont& font, const String& text, TPoint extent);
};

// The services' text renderer; null without one.
ITextRenderer* TextRenderer();

class TPaintRecord;
struct TPaintOp;
struct TPaintText;
enum class TPaintOpKind : std::uint8_t;

class TCanvas {
  public:
    TPen Pen;
    TBrush Brush;
    TFont Font;

    TPoint PenPos() const { return FPenPos; }

    void FillRect(const TRect& rect);
    void Rectangle(const TRect& rect);
    void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    void Polygon(std::initializer_list<TPoint> points);
    void Polygon(const std::vector<TPoint>& points);
    void MoveTo(std::int32_t x, std::int32_t y);
    void LineTo(std::int32_t x, std::int32_t y);
    void TextOut(std::int32_t x, std::int32_t y, const String& text);
    std::int32_t TextWidth(const String& text);
    std::int32_t TextHeight(const String& text);

    // The paint cycle binds the canvas to a record for the length of one paint: what is drawn
    // is kept there as operations, for a surface of width x height that starts as background,
    // and no pixel is set until the record is replayed. Drawing while unbound changes the state
    // but records nothing. measured, when given, is an earlier paint of the same surface whose
    // text measures still hold (same text renderer, same settings): a text recorded at the
    // step of the operations where it recorded the same text in the same face and height takes
    // its extent and ink from there, wherever either is drawn.
    void BindRecord(TPaintRecord& record, std::int32_t width, std::int32_t height,
                    raster::TPixel background, const TPaintRecord* measured = nullptr);
    void Unbind();
    bool Bound() const { return FRecord != nullptr; }

  private:
    TPaintRecord* FRecord = nullptr;
    const TPaintRecord* FMeasured = nullptr;
    TPoint FPenPos;

    TPoint Extent(const String& text);
    // The item of FMeasured at the step the next recorded operation takes (its index in the
    // list of operations, wherever it is drawn), if it is text in the current face and height;
    // nullptr otherwise.
    const TPaintText* MeasuredBefore(const String& text) const;
    // An operation of kind in the box, with the pen's colour and the brush's fill.
    TPaintOp Shape(TPaintOpKind kind, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                   std::int32_t y2) const;
};

} // namespace vcl
