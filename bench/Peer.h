// The peer the paint benchmarks compare against: the same dial and tank drawn the plain Qt
// way, with QPainter on a QImage, antialiasing off, the same texts and the same fonts.
#pragma once

#include <QImage>

struct TPeerGauge {
    int Min = 0;
    int Max = 100;
    int Value = 0;
};

void PeerDrawGauge(QImage& image, const TPeerGauge& gauge, int screenDpi);
void PeerDrawTank(QImage& image, int level, int screenDpi);
