// The peer for the running-cost measurements: the same window written the plain Qt way:
// widgets, two QTimers and QPainter straight onto the panels, with the same layout scaled
// by the same rule.
// With VELOMETRA_PEER_FLOOR set to a non-zero number it is the floor of those measurements:
// its ticks still advance the dial and the tank but ask for no repaint, so it costs what its
// timers cost. It still paints whatever the window system asks for, the first picture
// included: a window that showed nothing would be no window to compare with.
#include "Peer.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace {

int Scale(int value, int dpi) {
    return static_cast<int>(std::lround(value * dpi / 96.0));
}

QRect Box(int left, int top, int width, int height, int dpi) {
    const int l = Scale(left, dpi), t = Scale(top, dpi);
    return QRect(l, t, Scale(left + width, dpi) - l, Scale(top + height, dpi) - t);
}

class TSurface final : public QWidget {
  public:
    TSurface(QWidget* parent, QRect panel, QRect surface,
             std::function<void(QPainter&, QSize)> draw)
        : QWidget(parent), FSurface(surface), FDraw(std::move(draw)) {
        setGeometry(panel);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().button());
        painter.setPen(palette().light().color());
        painter.drawLine(0, 0, width() - 1, 0);
        painter.drawLine(0, 0, 0, height() - 1);
        painter.setPen(palette().dark().color());
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
        painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
        painter.translate(FSurface.topLeft());
        painter.setClipRect(QRect(QPoint(0, 0), FSurface.size()));
        FDraw(painter, FSurface.size());
    }

  private:
    QRect FSurface;
    std::function<void(QPainter&, QSize)> FDraw;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    // Where "Segoe UI" is missing, the program's bundled Noto Sans stands in for it, as it
    // does in the program; without it the texts would come out in another face.
    if (!QFontDatabase::hasFamily(QStringLiteral("Segoe UI"))) {
        const QStringList families = QFontDatabase::applicationFontFamilies(
            QFontDatabase::addApplicationFont(QStringLiteral(PEER_FONT)));
        if (!families.isEmpty())
            QFont::insertSubstitution(QStringLiteral("Segoe UI"), families.front());
    }
    const int dpi =
        static_cast<int>(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInch()));
    const int d = dpi < 96 ? 96 : dpi;
    const bool paintTicks = qEnvironmentVariableIntValue("VELOMETRA_PEER_FLOOR") == 0;

    QWidget window;
    window.setWindowTitle(QStringLiteral("DIDATTICA PER LE SCUOLE a richiesta i sorgenti (peer)"));
    window.resize(Scale(685, d), Scale(356, d));
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(Scale(12, d));
    window.setFont(font);

    TPeerGauge gauge;
    int direction = 1;
    int level = 0;
    int valve = 0; // +1 filling, -1 draining

    auto* dial = new TSurface(&window, Box(8, 8, 213, 273, d), Box(8, 8, 193, 253, d),
                              [&](QPainter& p, QSize s) { PeerDrawGauge(p, s, gauge, dpi); });
    auto* tank = new TSurface(&window, Box(246, 8, 423, 273, d), Box(6, 8, 381, 253, d),
                              [&](QPainter& p, QSize s) { PeerDrawTank(p, s, level, dpi); });

    QTimer sweep;
    sweep.setInterval(50);
    QObject::connect(&sweep, &QTimer::timeout, [&] {
        gauge.Value += 2 * direction;
        if (gauge.Value >= gauge.Max || gauge.Value <= gauge.Min)
            direction = -direction;
        if (paintTicks)
            dial->update();
    });
    QTimer fill;
    fill.setInterval(50);
    QObject::connect(&fill, &QTimer::timeout, [&] {
        if (valve > 0 && level < 800)
            ++level;
        else if (valve < 0 && level > 0)
            --level;
        if (paintTicks)
            tank->update();
    });
    fill.start();

    auto* start = new QPushButton(QStringLiteral("Start Simulazione"), &window);
    start->setGeometry(Box(16, 306, 117, 37, d));
    QObject::connect(start, &QPushButton::clicked, [&] {
        sweep.isActive() ? sweep.stop() : sweep.start();
        start->setText(sweep.isActive() ? QStringLiteral("Stop Simulazione")
                                        : QStringLiteral("Start Simulazione"));
    });
    const struct {
        const char* Text;
        int Left;
        int Valve;
    } valves[] = {{"RIEMPI", 336, 1}, {"CHIUDI", 447, 0}, {"SVUOTA", 561, -1}};
    for (const auto& v : valves) {
        auto* button = new QPushButton(QString::fromLatin1(v.Text), &window);
        button->setGeometry(Box(v.Left, 287, 97, 37, d));
        const int which = v.Valve;
        QObject::connect(button, &QPushButton::clicked, [&, which] {
            valve = which;
            if (which == 0)
                fill.stop();
            else
                fill.start();
        });
    }
    window.show();
    return QApplication::exec();
}
