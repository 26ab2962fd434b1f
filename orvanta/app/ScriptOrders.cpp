/*
 * Carries out a script's order lines and returns a short outcome text for the report. "m40" builds
 * an M40 order, fills it in, and signs and delivers it. "disturbance" launches a rare disturbance
 * through eventiRari. Every other verb goes to the maintenance object. An M40 order that starts
 * signing is kept in orders_ until it reports delivered. Its notices go both to the program's
 * notice line and to the optional notice callback.
 */
#include "app/ScriptOrders.h"

#include <algorithm>
#include <memory>

#include "app/Script.h"
#include "corvel/cmdl1.h"
#include "disturbances/EventiRari.h"
#include "operator/M40.h"
#include "operator/Manutenzione.h"
#include "session/MainProgram.h"

namespace orv {

ScriptOrders::ScriptOrders(MainProgram& program, const StationContext& station, TimerHost& timers,
                           std::function<Manutenzione*()> manutenzione, std::function<void(const QString&)> notice)
    : program_(program),
      station_(station),
      timers_(timers),
      manutenzione_(std::move(manutenzione)),
      notice_(std::move(notice)) {}

ScriptOrders::~ScriptOrders() = default;

QString ScriptOrders::run(const ScriptAction& a) {
    if (a.orderVerb == QLatin1String("m40")) return m40(a);
    if (a.orderVerb == QLatin1String("disturbance")) {
        EventiRari* e = eventiRari ? eventiRari() : nullptr;
        if (!e) return QStringLiteral("eventi rari non disponibili");
        // A missing value reads as an empty string and so as 0. The first value is the kind and
        // the second is passed to launch.
        const int k = a.values.value(0).toInt();
        QString why;
        if (!e->launch(k, a.values.value(1).toInt(), &why)) return QStringLiteral("rifiutato: ") + why;
        return QStringLiteral("avviato: ") + EventiRari::kindName(k);
    }
    Manutenzione* m = manutenzione_ ? manutenzione_() : nullptr;
    if (!m) return QStringLiteral("manutenzione non disponibile");
    // Exactly one value is taken as an object id. Otherwise the first two values, empty when
    // absent, are handed over.
    if (a.values.size() == 1) return m->EffettuaManutenzioneId(a.values[0].toInt());
    return m->EffettuaManutenzione(a.values.value(0), a.values.value(1));
}

// Delivered orders are swept only here, so they stay in orders_ until the next m40 line runs.
QString ScriptOrders::m40(const ScriptAction& a) {
    // Delivered orders are done with.
    orders_.erase(std::remove_if(orders_.begin(), orders_.end(), [](const auto& o) { return o->consegnato(); }),
                  orders_.end());
    const QString form = a.values.value(0).toLower();
    // The form is compared in lower case. Any form other than "banba" or "dbba", including none,
    // selects DLdbBmBcaBTel.
    const M40Kind kind = form == QLatin1String("banba")  ? M40Kind::DLBANBA
                         : form == QLatin1String("dbba") ? M40Kind::DLdbBA
                                                         : M40Kind::DLdbBmBcaBTel;
    M40Context c;
    c.station = &station_;
    // The empty owner makes this an aliasing pointer to the program's library that never deletes
    // it. The library must outlive the order.
    c.lib = std::shared_ptr<corvel::cmdl1>(std::shared_ptr<void>(), &program_.library());
    MainProgram* p = &program_;
    c.timers = &timers_;
    c.clock = &program_.wallClock();
    // Each notice is shown on the program's notice line with 0 and is also passed to the report
    // callback when one is set.
    auto notice = [p, n = notice_](const QString& t) {
        p->MostraAvviso(t, 0);
        if (n) n(t);
    };
    c.MostraAvviso = notice;
    // A refusal at signing is the line's outcome; a remark at delivery is a notice.
    auto refusal = std::make_shared<QString>();
    c.avvisa = [notice, refusal](const QString& t) {
        *refusal = t;
        notice(t);
    };
    auto order = std::make_unique<M40>(kind, std::move(c));
    order->treno = a.values.value(1);
    // Each further value is "n/p1/p2…": it marks prescription n, and part b becomes parameter b of
    // n. For example, "3/12/A" sets prescrizioniDM[3] and parameters 1 and 2 of 3 to "12" and "A".
    for (const QString& row : a.values.mid(2)) {
        const QStringList v = row.split(QLatin1Char('/'));
        const int n = v.value(0).toInt();
        order->prescrizioniDM[n] = true;
        for (int b = 1; b < v.size(); ++b) order->setParametro(b, n, v[b]);
    }
    // Any outcome other than Avviata is a refusal. With no text from avvisa it is reported as no
    // train.
    if (order->FirmaEConsegna() != M40::Firma::Avviata)
        return QStringLiteral("rifiutato: ") + (refusal->isEmpty() ? QStringLiteral("nessun treno") : *refusal);
    const QString out = QStringLiteral("firmato: consegna in corso (passo %1)").arg(order->passo());
    orders_.push_back(std::move(order));
    return out;
}

}  // namespace orv
