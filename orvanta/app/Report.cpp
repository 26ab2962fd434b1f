#include "app/Report.h"

#include <QDateTime>

#include "corvel/cmdl1.h"

namespace orv {

TrainWatch::Place TrainWatch::placeOf(const QString& posizione1, const QString& posizione2, const QString& stato) {
    Place p;
    p.posizione1 = posizione1;
    p.testa = posizione2.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('|'), 0, 0);
    p.stato = stato.trimmed().section(QLatin1Char(' '), 0, 0);
    return p;
}

namespace {
QJsonObject placeJson(const TrainWatch::Place& p) {
    return QJsonObject{{QStringLiteral("posizione1"), p.posizione1},
                       {QStringLiteral("testa"), p.testa},
                       {QStringLiteral("stato"), p.stato}};
}
}  // namespace

void TrainWatch::poll(const db::ConnectionPtr& line, const QString& time) {
    const bool first = polls_++ == 0;
    const auto rs = line->query(QStringLiteral("SELECT Numero, Posizione1, Posizione2, Stato FROM generalita_treni"));
    for (int r = 0; r < rs.rowCount(); ++r) {
        const int numero = static_cast<int>(rs.integer(r, 0));
        const Place p = placeOf(rs.text(r, 1), rs.text(r, 2), rs.text(r, 3));
        auto it = trains_.find(numero);
        if (it == trains_.end()) {
            Seen s;
            s.start = s.last = p;
            if (!first) {
                // A train that appeared during the run (an extraordinary one).
                s.start = Place{};
                QJsonObject e = placeJson(p);
                e.insert(QStringLiteral("ora"), time);
                s.events.append(e);
            }
            trains_.emplace(numero, std::move(s));
            continue;
        }
        if (it->second.last == p) continue;
        it->second.last = p;
        QJsonObject e = placeJson(p);
        e.insert(QStringLiteral("ora"), time);
        it->second.events.append(e);
    }
}

QJsonArray TrainWatch::trains(corvel::cmdl1& lib, const db::ConnectionPtr& line, const QString& station,
                              std::int32_t now) const {
    auto timeText = [&](const QVariant& v) -> QJsonValue {
        if (v.isNull() || v.toString().isEmpty()) return QJsonValue::Null;
        return lib.UnMkTime(static_cast<std::int32_t>(v.toLongLong())).toString(QStringLiteral("HH:mm:ss"));
    };
    QJsonArray out;
    for (const auto& [numero, s] : trains_) {
        if (s.events.isEmpty()) continue;
        QJsonObject t;
        t.insert(QStringLiteral("numero"), numero);
        t.insert(QStringLiteral("inizio"), placeJson(s.start));
        t.insert(QStringLiteral("eventi"), s.events);
        const auto c = line->query(QStringLiteral("SELECT Orario_arrivo, Orario_partenza, Effettivo_arrivo, "
                                                  "Effettiva_partenza FROM circolazione WHERE Numero = ? AND Stazione = ?"),
                                   {numero, station});
        if (!c.empty()) {
            t.insert(QStringLiteral("orario_arrivo"), timeText(c.at(0, 0)));
            t.insert(QStringLiteral("orario_partenza"), timeText(c.at(0, 1)));
            t.insert(QStringLiteral("effettivo_arrivo"), timeText(c.at(0, 2)));
            t.insert(QStringLiteral("effettiva_partenza"), timeText(c.at(0, 3)));
            QString delay;
            try {
                delay = lib.RicavaRitardo(numero, now);
            } catch (const std::exception&) {
                delay = QStringLiteral("--");
            }
            t.insert(QStringLiteral("ritardo"), delay);
        }
        out.append(t);
    }
    return out;
}

}  // namespace orv
