// The peer the paint benchmarks compare against: the same dial and tank drawn the plain Qt
// way, with QPainter on a QImage, antialiasing off, the same texts and the same fonts.
#pragma once

#include <QPainter>
#include <QSize>

struct TPeerGauge {
    int Min = 0;
    int Max = 100;
    int Value = 0;
};

// Both draw a surface of the given size with its top-left corner at the painter's origin.
void PeerDrawGauge(QPainter& painter, QSize size, const TPeerGauge& gauge, int screenDpi);
void PeerDrawTank(QPainter& painter, QSize size, int level, int screenDpi);
