#pragma once
// The DM's maintenance window and the three written-order windows M 40 of
// an open station: small windows over the main window, one of each at a
// time (asking again brings the open one to the front). The maintenance
// logic belongs to the station and outlives its window; each order window
// has its own library object and delivery timer.

#include <QPointer>
#include <functional>

class QWidget;

namespace orv {

class MainProgram;
struct StationContext;
class TimerHost;
class Manutenzione;
class frmManutenzione;
class frmM40;
enum class M40Kind;

class OrderWindows {
public:
    struct Context {
        MainProgram* main = nullptr;
        std::function<const StationContext&()> station;  // the open station the orders are written at
        QWidget* host = nullptr;                         // the main window
        TimerHost* timers = nullptr;                     // tmrConsegna
        std::function<Manutenzione*()> manutenzione;
    };

    OrderWindows() = default;
    ~OrderWindows();
    OrderWindows(const OrderWindows&) = delete;
    OrderWindows& operator=(const OrderWindows&) = delete;

    void attach(Context c) { c_ = std::move(c); }

    void showManutenzione();
    void showM40(M40Kind kind);
    void closeAll();

    frmManutenzione* manutenzioneWindow() const;
    frmM40* m40(M40Kind kind) const;

private:
    bool open() const;
    void report(const QString& text);

    Context c_;
    QPointer<frmManutenzione> manutenzione_;
    QPointer<frmM40> m40_[3];
};

}  // namespace orv
