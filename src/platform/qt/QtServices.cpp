#include "platform/qt/QtServices.h"
#include "platform/PaintQueue.h"

#include "platform/qt/QtSupport.h"

#include <QApplication>
#include <QGlyphRun>
#include <QMessageBox>
#include <QPalette>
#include <QRawFont>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

namespace vcl::qt {

std::uintptr_t TQtTimerService::StartSystemTimer(std::uint32_t interval) {
    const auto period = std::chrono::milliseconds(interval > INT_MAX ? INT_MAX : interval);
    const int qtId = startTimer(period, Qt::PreciseTimer);
    return qtId > 0 ? static_cast<std::uintptr_t>(qtId) : 0;
}

void TQtTimerService::KillSystemTimer(std::uintptr_t id) {
    killTimer(static_cast<int>(id));
}

void TQtTimerService::timerEvent(QTimerEvent* event) {
    const TPaintBatch batch;
    if (event->timerId() > 0)
        FTimers.Dispatch(static_cast<std::uintptr_t>(event->timerId()));
}

void TQtErrorReport::Show(const String& title, const String& text, std::function<void()> closed) {
    QTimer::singleShot(0, qApp, [title, text, closed = std::move(closed)] {
        QMessageBox box(QMessageBox::Critical, ToQString(title), ToQString(text), QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        closed();
    });
}

void TQtErrorReport::ShowFatal(const String& title, const String& text) {
    QMessageBox box(QMessageBox::Critical, ToQString(title), ToQString(text), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

TQtTextRenderer::~TQtTextRenderer() {
    if (FPainter.isActive())
        FPainter.end();
}

const TQtTextRenderer::TFontEntry& TQtTextRenderer::Entry(const TFont& font) {
    // Runs of text in one font are the rule: the last font answers without a look-up.
    if (FLastEntry != nullptr && FLastEntryHeight == font.Height() && FLastEntryName == font.Name())
        return *FLastEntry;
    auto& bySize = FFonts[font.Name()];
    auto it = bySize.find(font.Height());
    if (it == bySize.end()) {
        const QFont qfont = ToQFont(font);
        it = bySize.emplace(font.Height(), TFontEntry{qfont, QFontMetrics(qfont)}).first;
    }
    FLastEntry = &it->second;
    FLastEntryName = font.Name();
    FLastEntryHeight = font.Height();
    return it->second;
}

TQtTextRenderer::TLayout& TQtTextRenderer::Layout(const TFont& font, const String& text) {
    // TextOut measures a text and then draws it: the second look-up is the first one's.
    if (FLastLayout != nullptr && FLastLayoutHeight == font.Height() && FLastLayoutText == text &&
        FLastLayoutName == font.Name())
        return *FLastLayout;
    FKey.assign(font.Name());
    FKey.push_back(u'\0');
    FKey.push_back(static_cast<char16_t>(font.Height() & 0xFFFF));
    FKey.push_back(static_cast<char16_t>((font.Height() >> 16) & 0xFFFF));
    FKey += text;
    auto it = FLayouts.find(FKey);
    if (it == FLayouts.end()) {
        // A bound on what is kept: labels repeat, but a property can make any number appear.
        if (FLayouts.size() >= 1024)
            FLayouts.clear();
        const TFontEntry& entry = Entry(font);
        TLayout layout;
        layout.Text = ToQString(text);
        const std::int32_t height = entry.Metrics.ascent() + entry.Metrics.descent();
        // Texts that a layout would break into lines are measured by the metrics alone.
        const bool oneLine = std::none_of(layout.Text.begin(), layout.Text.end(), [](QChar c) {
            return c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator ||
                   c == QChar::ParagraphSeparator;
        });
        FShaped.reset();
        if (oneLine) {
            // One line of the whole text: its advance is what the font metrics measure.
            FShaped.emplace(layout.Text, entry.Font);
            // Kept shaped after the layout: its first draw and its ink bounds read the glyphs
            // instead of shaping the text again.
            FShaped->setCacheEnabled(true);
            FShaped->beginLayout();
            QTextLine line = FShaped->createLine();
            line.setNumColumns(static_cast<int>(layout.Text.size()));
            FShaped->endLayout();
            layout.Extent = {static_cast<std::int32_t>(qRound(line.horizontalAdvance())), height};
        } else {
            layout.Extent = {entry.Metrics.horizontalAdvance(layout.Text), height};
        }
        it = FLayouts.emplace(FKey, std::move(layout)).first;
        FShapedFor = FShaped ? &it->second : nullptr;
    }
    FLastLayout = &it->second;
    FLastLayoutName = font.Name();
    FLastLayoutHeight = font.Height();
    FLastLayoutText = text;
    return it->second;
}

TPoint TQtTextRenderer::Extent(const TFont& font, const String& text) {
    return Layout(font, text).Extent;
}

void TQtTextRenderer::BeginOn(const raster::TPixelBuffer& target) {
    if (FPainting == target.Pixels && FPainter.isActive())
        return;
    if (FPainter.isActive())
        FPainter.end();
    auto it = std::find_if(FSurfaces.begin(), FSurfaces.end(), [&](const TSurfaceImage& s) {
        return s.Bits == target.Pixels && s.Width == target.Width && s.Height == target.Height &&
               s.Stride == target.Stride;
    });
    if (it == FSurfaces.end()) {
        if (FSurfaces.size() >= 4)
            FSurfaces.erase(FSurfaces.begin());
        FSurfaces.push_back(
            {target.Pixels, target.Width, target.Height, target.Stride,
             QImage(reinterpret_cast<uchar*>(target.Pixels), target.Width, target.Height,
                    static_cast<qsizetype>(target.Stride) * 4, QImage::Format_RGB32)});
        it = FSurfaces.end() - 1;
    }
    FPainter.begin(&it->Image);
    FPainting = target.Pixels;
    FClip.reset(); // a painter begins unclipped
}

// The clip in the image's own coordinates, which start at the buffer's first pixel.
QRect TQtTextRenderer::ClipOf(const raster::TPixelBuffer& target) {
    const auto left = static_cast<int>(
        std::max<std::int64_t>(std::int64_t{target.Clip.Left} - target.OriginX, 0));
    const auto top =
        static_cast<int>(std::max<std::int64_t>(std::int64_t{target.Clip.Top} - target.OriginY, 0));
    const auto right = static_cast<int>(
        std::min<std::int64_t>(std::int64_t{target.Clip.Right} - target.OriginX, target.Width));
    const auto bottom = static_cast<int>(
        std::min<std::int64_t>(std::int64_t{target.Clip.Bottom} - target.OriginY, target.Height));
    return left < right && top < bottom ? QRect(left, top, right - left, bottom - top) : QRect();
}

void TQtTextRenderer::ClipTo(const QRect& clip, const raster::TPixelBuffer& target) {
    if (clip == QRect(0, 0, target.Width, target.Height)) {
        if (FClip)
            FPainter.setClipping(false);
        FClip.reset();
    } else if (FClip != clip) {
        FPainter.setClipRect(clip);
        FClip = clip;
    }
}

void TQtTextRenderer::Draw(const raster::TPixelBuffer& target, std::int32_t x, std::int32_t y,
                           const TFont& font, const String& text) {
    if (target.Pixels == nullptr || text.empty())
        return;
    TLayout& layout = Layout(font, text);
    const std::int64_t width = layout.Extent.X;
    const std::int64_t height = layout.Extent.Y;
    // Text wholly outside the surface draws nothing; this also keeps far-off coordinates
    // away from the text engine.
    if (x >= target.Right() || y >= target.Bottom() || x + width <= target.OriginX ||
        y + height <= target.OriginY)
        return;
    // The image starts at the buffer's first pixel; text that reaches the buffer starts
    // less than its own extent before it, so this fits an int.
    x = static_cast<std::int32_t>(std::int64_t{x} - target.OriginX);
    y = static_cast<std::int32_t>(std::int64_t{y} - target.OriginY);
    // Glyphs may overhang their cell, so only a clip that leaves nothing of the surface lets
    // the text be skipped; any other goes to the painter, which cuts the glyphs exactly.
    const QRect open = ClipOf(target);
    if (open.isEmpty())
        return;
    BeginOn(target);
    ClipTo(open, target);
    const TFontEntry& entry = Entry(font);
    FPainter.setFont(entry.Font);
    FPainter.setPen(ToQColor(font.Color()));
    if (++layout.Draws < 2) {
        if (FShaped && FShapedFor == &layout && FShaped->lineCount() == 1) {
            const qreal top = y + entry.Metrics.ascent() - FShaped->lineAt(0).ascent();
            FShaped->draw(&FPainter, QPointF(x, top));
        } else {
            FPainter.drawText(QPoint(x, y + entry.Metrics.ascent()), layout.Text);
        }
        return;
    }
    if (!layout.Static) {
        layout.Static.emplace(layout.Text);
        layout.Static->setTextFormat(Qt::PlainText);
        layout.Static->prepare(QTransform(), entry.Font);
    }
    // A static text's origin is the top-left corner of its line, as the text cell's is.
    FPainter.drawStaticText(QPoint(x, y), *layout.Static);
}

// The glyphs' own boxes where the layout placed them, or what the font's metrics say they
// cover: either is at least every pixel they set. A pixel more all round for antialiased
// edges. Far less than a cell height all round: a new reading damages little more than its
// own cell.
TRect TQtTextRenderer::InkBounds(const TFont& font, const String& text, TPoint /*extent*/) {
    TLayout& layout = Layout(font, text);
    if (!layout.Ink) {
        const TFontEntry& entry = Entry(font);
        // The cell's top lies an ascent above the baseline.
        const int baseline = entry.Metrics.ascent();
        // Relative to the cell's top-left corner.
        QRectF ink;
        if (FShaped && FShapedFor == &layout && FShaped->lineCount() == 1) {
            // Just measured: the glyphs' own boxes where the layout placed them, rather than
            // the text shaped again by the metrics.
            for (const QGlyphRun& run : FShaped->glyphRuns()) {
                const QRawFont raw = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
                    const QRectF box = raw.boundingRect(glyphs[i]).translated(positions[i]);
                    if (!box.isEmpty())
                        ink = ink.isEmpty() ? box : ink.united(box);
                }
            }
            ink.translate(0, baseline - FShaped->lineAt(0).ascent());
        } else {
            // The metrics measure from the baseline.
            ink = QRectF(entry.Metrics.boundingRect(layout.Text)).translated(0, baseline);
        }
        layout.Ink = ink.isEmpty() ? TRect{}
                                   : TRect{static_cast<std::int32_t>(std::floor(ink.left())) - 1,
                                           static_cast<std::int32_t>(std::floor(ink.top())) - 1,
                                           static_cast<std::int32_t>(std::ceil(ink.right())) + 1,
                                           static_cast<std::int32_t>(std::ceil(ink.bottom())) + 1};
    }
    return *layout.Ink;
}

void TQtTextRenderer::Release(const raster::TPixelBuffer& target) {
    if (FPainting != target.Pixels)
        return;
    if (FPainter.isActive())
        FPainter.end();
    FPainting = nullptr;
}

TColor SystemColor(TSystemColor color) {
    const QPalette palette = QGuiApplication::palette();
    QColor value;
    switch (color) {
    case scWindowText:
        value = palette.color(QPalette::Active, QPalette::WindowText);
        break;
    case scBtnFace:
        value = palette.color(QPalette::Active, QPalette::Button);
        break;
    case scBtnShadow:
        value = palette.color(QPalette::Active, QPalette::Dark);
        break;
    case scBtnHighlight:
        value = palette.color(QPalette::Active, QPalette::Light);
        break;
    default:
        value = Qt::black;
        break;
    }
    return value.red() | (value.green() << 8) | (value.blue() << 16);
}

} // namespace vcl::qt
