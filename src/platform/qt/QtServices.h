// The Qt implementations of the component layer's services. Private to the Qt backend.
#pragma once

#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Timers.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QStaticText>

#include <functional>
#include <optional>
#include <unordered_map>

namespace vcl::qt {

// Timers of the event loop. Qt fires a late timer once and does not queue missed periods.
class TQtTimerService final : public QObject, public ITimerService {
  public:
    int Start(std::uint32_t interval, std::function<void()> onTick) override;
    void Kill(int id) override;

  protected:
    void timerEvent(QTimerEvent* event) override;

  private:
    std::unordered_map<int, std::function<void()>> FTimers;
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

  private:
    struct TFontEntry {
        QFont Font;
        QFontMetrics Metrics;
    };
    // Fonts are few (one face, three sizes), so looking them up beats rebuilding them.
    std::unordered_map<std::u16string, std::unordered_map<std::int32_t, TFontEntry>> FFonts;
    const TFontEntry& Entry(const TFont& font);

    // The same labels are drawn on every paint: their shaped layout and extent are kept
    // rather than shaped again each time.
    struct TLayout {
        QStaticText Text;
        TPoint Extent;
    };
    std::unordered_map<std::u16string, TLayout> FLayouts;
    const TLayout& Layout(const TFont& font, const String& text);

    QImage FImage;
    QPainter FPainter;
    const raster::TPixel* FBits = nullptr;
};

TColor SystemColor(int index);

} // namespace vcl::qt
