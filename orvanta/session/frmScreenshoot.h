#pragma once
// The loading splash: borderless, centred, a progress bar that fills in
// random steps; it shows the main window past 80 % and closes at 100 %.

#include <QWidget>
#include <functional>

class QProgressBar;
class QTimer;

namespace orv {

class Random;

// The bar's arithmetic, kept apart from the widget.
struct SplashProgress {
    int value = 0;
    int interval = 0;  // ms; drawn as Int(Rnd * 500), at least 1 ms in use
    bool mainShown = false;
    bool finished = false;
    // One tick; draw() returns a new random interval.
    void tick(const std::function<int()>& draw);
};

class frmScreenshoot : public QWidget {
    Q_OBJECT
public:
    frmScreenshoot(Random& random, std::function<void()> showMain, QWidget* parent = nullptr);
    void start();

private:
    Random& random_;
    std::function<void()> showMain_;
    SplashProgress progress_;
    QProgressBar* bar_;
    QTimer* timer_;
};

}  // namespace orv
