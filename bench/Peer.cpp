/*
 * Draws a dial with its needle and a part-filled tank through whatever painter the caller passes.
 * Both functions fill the surface white, then work out every coordinate from the size given, with
 * Scale and Font bringing distances and point sizes to the wanted DPI. Later shapes cover earlier
 * ones, so the drawing order is part of the picture. The roundings matter as well, because
 * bench/PeerCheck.cpp compares the result with the program's paint pixel by pixel. The painter is
 * left with the last pen, brush and font set.
 */
#include "Peer.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <cmath>

namespace {

constexpr double kDegrees = 0.017453292519943295;

// A drawing distance given at 96 DPI, at the DPI the window is scaled to: rounded halves away
// from zero, never scaled below 96 DPI.
int Scale(int pixels, int dpi) {
    // Adding 48, half the divisor, before the division rounds to nearest for the non-negative
    // distances passed here: 5 at 144 DPI is 7.5 and gives (720 + 48) / 96 = 8.
    return dpi > 96 ? static_cast<int>((static_cast<long long>(pixels) * dpi + 48) / 96) : pixels;
}

// A point is 1/72 inch, so 8 points at 96 DPI are 10.67, rounded to 11 pixels. A pixel size keeps
// the text independent of the density the image itself reports.
QFont Font(int points, int dpi) {
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(static_cast<int>(std::lround(points * dpi / 72.0)));
    return font;
}

} // namespace

// Max must differ from Min, since their difference divides both the needle's and the marks'
// angles.
void PeerDrawGauge(QPainter& painter, QSize size, const TPeerGauge& gauge, int dpi) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int width = size.width();
    const int height = size.height();
    const int cx = width / 2;
    const int cy = height / 2;
    // At 193x253 and 96 DPI the centre is (96, 126) and the radius 96 - 20 = 76.
    const int radius = (width < height ? width : height) / 2 - Scale(20, dpi);
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen covers one pixel more than the width given, so 2 * radius - 1 makes the
    // outline 2 * radius pixels across.
    painter.drawEllipse(cx - radius, cy - radius, 2 * radius - 1, 2 * radius - 1);

    // The needle's angle in single precision, as the program keeps it.
    const auto angle = static_cast<float>(-150.0 + static_cast<double>(gauge.Value - gauge.Min) /
                                                       (gauge.Max - gauge.Min) * 300.0);
    const int needle = radius / 16;
    // The tip's angle is rounded to single precision a second time, while the base angles stay in
    // double. Value 37 of 0..100 gives -150 + 111 = -39 degrees, which points right and up because
    // y grows downwards.
    const double a = static_cast<float>(angle * kDegrees);
    const double a1 = (angle - 90.0) * kDegrees;
    const double a2 = (angle + 90.0) * kDegrees;
    // The tip lies on the circle and the base corners a sixteenth of the radius either side of the
    // centre. In the default rounding mode nearbyint takes halves to even.
    const QPolygon triangle{QPoint(cx + static_cast<int>(std::nearbyint(radius * std::cos(a))),
                                   cy + static_cast<int>(std::nearbyint(radius * std::sin(a)))),
                            QPoint(cx + static_cast<int>(std::nearbyint(needle * std::cos(a1))),
                                   cy + static_cast<int>(std::nearbyint(needle * std::sin(a1)))),
                            QPoint(cx + static_cast<int>(std::nearbyint(needle * std::cos(a2))),
                                   cy + static_cast<int>(std::nearbyint(needle * std::sin(a2))))};
    painter.setBrush(Qt::red);
    painter.setPen(Qt::red);
    painter.drawPolygon(triangle, Qt::OddEvenFill);

    // The marks come after the needle and so lie over its tip. Text takes the pen's colour too.
    painter.setPen(Qt::black);
    const QFont labelFont = Font(8, dpi);
    const QFontMetrics labelMetrics(labelFont);
    painter.setFont(labelFont);
    const int labelRadius = radius + Scale(10, dpi);
    for (int i = gauge.Min; i <= gauge.Max; ++i) {
        const double t =
            (-150.0 + static_cast<double>(i - gauge.Min) / (gauge.Max - gauge.Min) * 300.0) *
            kDegrees;
        // Long marks and labels fall on values divisible by ten, not on every tenth mark counted
        // from Min.
        const int length = Scale(i % 10 == 0 ? 15 : 5, dpi);
        const double c = std::cos(t);
        const double s = std::sin(t);
        painter.drawLine(cx + static_cast<int>(std::nearbyint((radius - length) * c)),
                         cy + static_cast<int>(std::nearbyint((radius - length) * s)),
                         cx + static_cast<int>(std::nearbyint(radius * c)),
                         cy + static_cast<int>(std::nearbyint(radius * s)));
        if (i % 10 == 0) {
            const QString text = QString::number(i);
            const int x = cx + static_cast<int>(std::nearbyint(labelRadius * c)) -
                          labelMetrics.horizontalAdvance(text) / 2;
            const int y =
                cy + static_cast<int>(std::nearbyint(labelRadius * s)) - labelMetrics.height() / 2;
            // The position computed is the top of the text's cell, but drawText wants the
            // baseline, hence the ascent.
            painter.drawText(x, y + labelMetrics.ascent(), text);
        }
    }
    const QFont valueFont = Font(12, dpi);
    const QFontMetrics valueMetrics(valueFont);
    painter.setFont(valueFont);
    const QString value = QString::number(gauge.Value);
    painter.drawText(cx - valueMetrics.horizontalAdvance(value) / 2,
                     cy + radius - Scale(30, dpi) + valueMetrics.ascent(), value);
    const QFont titleFont = Font(10, dpi);
    const QFontMetrics titleMetrics(titleFont);
    painter.setFont(titleFont);
    const QString title = QStringLiteral("Simulazione Contagiri");
    painter.drawText(cx - titleMetrics.horizontalAdvance(title) / 2,
                     cy - radius - Scale(35, dpi) + titleMetrics.ascent(), title);
}

void PeerDrawTank(QPainter& painter, QSize size, int level, int dpi) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int width = size.width();
    const int height = size.height();
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    // QRect's corner points are inclusive, hence the -1: at 381x253 and 96 DPI the tank spans x 50
    // to 330 and y 20 to 232, a height of 213.
    const QRect tank(QPoint(Scale(50, dpi), Scale(20, dpi)),
                     QPoint(width - Scale(50, dpi) - 1, height - Scale(20, dpi) - 1));
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // Shrunk by one because the pen adds a pixel on the right and at the bottom.
    painter.drawRect(tank.adjusted(0, 0, -1, -1));
    const int tankHeight = tank.height();
    // Halves go to even: level 400 gives 213 * 400 / 800 = 106.5, so 106 rows.
    const int fill = static_cast<int>(std::nearbyint(tankHeight * level / 800.0));
    // Painted after the outline, so the blue also covers the outline up to the level. At level 0
    // the rectangle is empty.
    painter.fillRect(QRect(tank.left(), tank.bottom() + 1 - fill, tank.width(), fill), Qt::blue);
    const QFont labelFont = Font(10, dpi);
    const QFontMetrics labelMetrics(labelFont);
    painter.setFont(labelFont);
    for (int i = 0; i <= 10; ++i) {
        // Counts up from the row just below the tank: mark 0 is at 233 and mark 10 at 233 - 213 =
        // 20, the tank's top.
        const int y = tank.bottom() + 1 - static_cast<int>(std::nearbyint(i * tankHeight / 10.0));
        // The end point is drawn too, so it lacks the + 1 of the start, which gives ten pixels at
        // 96 DPI.
        painter.drawLine(tank.right() + 1 + Scale(5, dpi), y, tank.right() + Scale(15, dpi), y);
        painter.drawText(tank.right() + 1 + Scale(20, dpi),
                         y - Scale(7, dpi) + labelMetrics.ascent(),
                         QString::number(i * 80) + QStringLiteral(" L"));
    }
    const QFont readoutFont = Font(12, dpi);
    const QFontMetrics readoutMetrics(readoutFont);
    painter.setFont(readoutFont);
    // The tank's top is itself Scale(20, dpi), so the readout's cell starts at row 0 at any DPI.
    painter.drawText(tank.left(), tank.top() - Scale(20, dpi) + readoutMetrics.ascent(),
                     QStringLiteral("Livello del serbatoio: ") + QString::number(level) +
                         QStringLiteral(" L"));
}
