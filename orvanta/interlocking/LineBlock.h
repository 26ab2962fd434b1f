#pragma once
// Line-block commands of the desk: the direction request (PSenBA) for
// axle-counter (BCA), coded-current (BAc) and bidirectional automatic (BAB)
// blocks, the TmRCs request lever and the sealed TlB release lever with
// its five-second hold.
//
// A plain class: the desk window forwards lever presses here, the panel's
// arrow tick and route registration call PSenBA. Warnings go to the
// operator as message boxes.

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>

#include "db/Database.h"
#include "common/StationContext.h"

namespace orv {

class DeskView;
class Operator;
class SimTimer;
class TimerHost;

struct LineBlockContext {
    const StationContext* station = nullptr;  // banco: lever state codes; linea
    QString deskFolder;                       // from pictureFolder(): ends with "/"
    DeskView* desk = nullptr;                 // may be null (keypad mode, tests)
    Operator* op = nullptr;
    TimerHost* timers = nullptr;  // owner of tmrTlB
    // Status-bar notice (MostraAvviso).
    std::function<void(const QString& text, int seconds)> MostraAvviso;
};

class LineBlock {
public:
    static const QString kAvvisoInversione;  // BAc: own-initiative reversal
    static const QString kAvvisoConsenso;    // BAB: no controller's consent
    static const QString kAvvisoTipoBlocco;  // any other block type
    static const QString kTitoloSpiombamento;

    explicit LineBlock(LineBlockContext ctx);
    ~LineBlock();
    LineBlock(const LineBlock&) = delete;
    LineBlock& operator=(const LineBlock&) = delete;

    // Settles a pending direction request of access a; nothing while
    // RichiestaSensoInCorso(a) is false.
    void PSenBA(int a);

    // Desk lever events (button: 1 left, 2 right). `id` is the banco ID of
    // a TmRCs or TlB row; other rows are ignored.
    void TmRCsMouseDown(int id, int button);
    void TlBMouseDown(int id, int button);
    void TlBMouseUp(int id, int button);
    void tmrTlBTick();

    SimTimer* tmrTlB() const { return tmrTlB_; }
    LineBlockContext& context() { return ctx_; }

private:
    struct Lever {
        int id = 0;
        QString tipo, sottotipo;
        int numero = 0;
    };
    bool readLever(int id, const QString& tipo, Lever* out) const;
    void setLever(const Lever& l, const QString& sottotipo);
    QString tlbDigit(int n) const;

    void warnOnce(int a, const QString& text);
    void notice(const QString& text);
    // After the operator's request: why it is still pending, when no
    // warning has said it.
    void tellPending(int a);
    bool chance();

    LineBlockContext ctx_;
    SimTimer* tmrTlB_ = nullptr;
    // The periodic arrow tick runs PSenBA twice a second for every access:
    // a warning is shown once for an access and not again while the same
    // condition persists; it is forgotten as soon as a call ends without
    // it (the request settled or the line changed) or the operator works
    // the TmRCs lever again. `showing_` keeps a box that is still open
    // (the GUI's nested event loop keeps ticking) from being stacked.
    QHash<int, QString> warned_;
    QSet<QString> showing_;
    QString warnedThisCall_;
};

}  // namespace orv
