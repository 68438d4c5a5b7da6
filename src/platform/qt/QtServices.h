// The Qt implementations of the component layer's services. Private to the Qt backend.
#pragma once

#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/Timers.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QRect>
#include <QStaticText>
#include <QTextLayout>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vcl::qt {

// Timers on Qt timers of the event loop, ticked by shared clocks. Qt fires a late timer
// once and does not queue missed periods.
class TQtTimerService final : public QObject, public ITimerService, private ISystemTimers {
  public:
    int Start(std::uint32_t interval, std::function<void()> onTick) override {
        return FTimers.Start(interval, std::move(onTick));
    }
    void Kill(int id) override { FTimers.Kill(id); }

  protected:
    void timerEvent(QTimerEvent* event) override;

  private:
    // Destroyed before the QObject, which its Qt timers belong to.
    TClockedTimers FTimers{*this};

    std::uintptr_t StartSystemTimer(std::uint32_t interval) override;
    void KillSystemTimer(std::uintptr_t id) override;
};

// Modal message boxes, opened from the event loop after the failing handler has returned.
class TQtErrorReport final : public IErrorReport {
  public:
    void Show(const String& title, const String& text, std::function<void()> closed) override;
    void ShowFatal(const String& title, const String& text) override;
};

// Glyphs from Qt's text engine, drawn straight into the canvas's pixel buffer.
class TQtTextRenderer final : public ITextRenderer {
  public:
    ~TQtTextRenderer() override;
    TPoint Extent(const TFont& font, const String& text) override;
    void Draw(const raster::TPixelBuffer& target, std::int32_t x, std::int32_t y, const TFont& font,
              const String& text) override;
    void Release(const raster::TPixelBuffer& target) override;
    TRect InkBounds(const TFont& font, const String& text, TPoint extent) override;

  private:
    struct TFontEntry {
        QFont Font;
        QFontMetrics Metrics;
    };
    // Fonts are few (one face, three sizes), so looking them up beats rebuilding them.
    std::unordered_map<std::u16string, std::unordered_map<std::int32_t, TFontEntry>> FFonts;
    const TFontEntry& Entry(const TFont& font);
    const TFontEntry* FLastEntry = nullptr;
    std::u16string FLastEntryName;
    std::int32_t FLastEntryHeight = 0;

    // The same labels are drawn on every paint: their shaped layout and extent are kept
    // rather than shaped again each time. A text's first draw (a level that changes every
    // tick is drawn once) uses the shaping its measure made; one drawn again gets a prepared
    // static layout, which is what the scale labels end up with.
    struct TLayout {
        QString Text;
        TPoint Extent;
        int Draws = 0;
        std::optional<QStaticText> Static;
        std::optional<TRect> Ink; // measured when first asked for
    };
    std::unordered_map<std::u16string, TLayout> FLayouts;
    // The shaped text of the last new layout: measuring a text shapes it, and its first
    // draw, which follows at once, uses that shaping instead of shaping it again. Only one
    // is kept; a text drawn again gets its static layout instead.
    std::optional<QTextLayout> FShaped;
    const TLayout* FShapedFor = nullptr;
    TLayout& Layout(const TFont& font, const String& text);
    // The last layout found, and the key buffer reused for each look-up. Layouts live in
    // nodes of their own, so the pointer holds until the map is cleared.
    TLayout* FLastLayout = nullptr;
    std::u16string FLastLayoutName;
    std::int32_t FLastLayoutHeight = 0;
    String FLastLayoutText;
    std::u16string FKey;

    // Each surface keeps its QImage, and with it Qt's paint engine, from one paint to the
    // next: building an engine for every paint would cost more than the text itself.
    struct TSurfaceImage {
        const raster::TPixel* Bits = nullptr;
        int Width = 0;
        int Height = 0;
        int Stride = 0;
        QImage Image;
    };
    std::vector<TSurfaceImage> FSurfaces;
    QPainter FPainter;
    const raster::TPixel* FPainting = nullptr;
    // The painter's clip, set only when it changes; none while the whole surface is open.
    std::optional<QRect> FClip;
    void BeginOn(const raster::TPixelBuffer& target);
    // The part of the target a draw may change: its clip within its bounds; empty if none.
    static QRect ClipOf(const raster::TPixelBuffer& target);
    void ClipTo(const QRect& clip, const raster::TPixelBuffer& target);
};

TColor SystemColor(TSystemColor color);

} // namespace vcl::qt
