/*
 * Shows a loading splash: a picture drawn in code, a caption and a progress bar. A timer moves the
 * bar, and its interval is redrawn at random after each step. SplashProgress does the arithmetic.
 * The timer slot copies its value to the bar, calls showMain once when mainShown is set, and
 * stops, closes and deletes the splash when finished is set. Nothing moves until start is called.
 */
#include "session/frmScreenshoot.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "util/Operator.h"
#include "util/Random.h"

namespace orv {

// A step is interval/40, taken only while it keeps the value below 100, and a new interval is
// drawn only then. An interval under 40 ms gives a step of 0. Past 80 the value jumps to 100, so
// mainShown and finished come on the same tick: a value of 75 with an interval of 250 steps by 6
// to 81, then to 100.
void SplashProgress::tick(const std::function<int()>& draw) {
    if (value + interval / 40 < 100) {
        value += interval / 40;
        interval = draw();
    }
    if (value > 80) {
        mainShown = true;
        value = 100;
    }
    if (value == 100) finished = true;
}

namespace {
// The splash's picture: the product name over a stylised panel.
QPixmap splashPicture() {
    QPixmap pm(520, 260);
    pm.fill(QColor(18, 22, 26));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen track(QColor(200, 200, 200), 6, Qt::SolidLine, Qt::FlatCap);
    p.setPen(track);
    p.drawLine(30, 170, 490, 170);
    p.drawLine(110, 170, 170, 130);
    p.drawLine(170, 130, 350, 130);
    p.drawLine(350, 130, 410, 170);
    p.setPen(QPen(QColor(220, 40, 40), 6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(200, 170, 300, 170);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 200, 80));
    p.drawEllipse(QPointF(95, 150), 7, 7);
    p.setBrush(QColor(220, 40, 40));
    p.drawEllipse(QPointF(425, 150), 7, 7);
    p.setPen(QColor(235, 235, 235));
    QFont f(QStringLiteral("DejaVu Sans"), 26, QFont::Bold);
    p.setFont(f);
    p.drawText(QRect(0, 30, 520, 60), Qt::AlignCenter, kProductName);
    return pm;
}
}  // namespace

frmScreenshoot::frmScreenshoot(Random& random, std::function<void()> showMain, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      random_(random),
      showMain_(std::move(showMain)) {
    setObjectName(QStringLiteral("frmScreenshoot"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 8);
    auto* pic = new QLabel(this);
    pic->setPixmap(splashPicture());
    lay->addWidget(pic);
    auto* text = new QLabel(QStringLiteral("Caricamento in corso"), this);
    text->setAlignment(Qt::AlignCenter);
    lay->addWidget(text);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    lay->addWidget(bar_);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] {
        progress_.tick([this] { return random_.below(500); });
        bar_->setValue(progress_.value);
        timer_->setInterval(std::max(1, progress_.interval));
        if (progress_.mainShown && showMain_) {
            // Moved out and cleared, so the main window is shown once although mainShown stays
            // set.
            auto f = std::move(showMain_);
            showMain_ = nullptr;
            f();
        }
        if (progress_.finished) {
            timer_->stop();
            close();
            // The widget is deleted once control returns to the event loop, so any pointer kept to
            // it goes stale.
            deleteLater();
        }
    });
}

void frmScreenshoot::start() {
    adjustSize();
    // With no primary screen the splash stays at its default place.
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
    show();
    progress_.interval = random_.below(500);
    // A drawn interval of 0 ms still moves the bar on: at least 1 ms.
    timer_->start(std::max(1, progress_.interval));
}

}  // namespace orv
