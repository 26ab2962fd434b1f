#include "app/Report.h"

#include <QDateTime>

#include "corvel/cmdl1.h"
#include "operator/Telephone.h"

namespace orv {

void PhoneWatch::poll(const Telephone& phone, const QString& time) {
    const auto& received = phone.received();
    for (; received_ < received.size(); ++received_) {
        const PhoneMessage& m = received[received_];
        calls_.append(QJsonObject{{QStringLiteral("ora"), time},
                                  {QStringLiteral("chiamante"), m.Chiamante},
                                  {QStringLiteral("testo"), m.Testo},
                                  {QStringLiteral("tipo"), m.Tipo_messaggio},
                                  {QStringLiteral("risposta"), QJsonValue::Null}});
    }
    // The telephone answers its calls in the order they came: an answer
    // belongs to the oldest unanswered call with its words.
    const auto& answers = phone.answers();
    for (; answered_ < answers.size(); ++answered_) {
        const Telephone::Answered& a = answers[answered_];
        for (int i = 0; i < calls_.size(); ++i) {
            QJsonObject c = calls_.at(i).toObject();
            const bool same = c.value(QStringLiteral("chiamante")) == a.message.Chiamante &&
                              c.value(QStringLiteral("testo")) == a.message.Testo &&
                              c.value(QStringLiteral("tipo")) == a.message.Tipo_messaggio;
            if (!same || !c.value(QStringLiteral("risposta")).isNull()) continue;
            c.insert(QStringLiteral("risposta"), a.risposta);
            c.insert(QStringLiteral("ora_risposta"), time);
            calls_.replace(i, c);
            break;
        }
    }
}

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
        if (it != trains_.end()) {
            Seen& seen = it->second;
            const bool here = p.posizione1.startsWith(QLatin1String("PdS|"));
            if (here) seen.inStation = true;
            else if (seen.inStation && p.posizione1 == QLatin1String("L")) seen.left = true;
            if (p.stato == QLatin1String("30")) seen.failed = true;
            else if (seen.failed) seen.rescued = true;
        }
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

QJsonObject TrainWatch::riepilogo(corvel::cmdl1& lib, const db::ConnectionPtr& line, const QString& station,
                                   std::int32_t from, std::int32_t to, const QSet<int>& soppressi) const {
    auto timeText = [&](qint64 v) { return lib.UnMkTime(static_cast<std::int32_t>(v)).toString(QStringLiteral("HH:mm:ss")); };
    // The day's rows carry the day's times; the rows of trains that do not
    // run today keep their times of day 0, placed on the run's first day.
    const std::int32_t day0 = from - (from - lib.MkTime(0, 0, 0, lib.UnMkTime(from).date().day(),
                                                         lib.UnMkTime(from).date().month(), lib.UnMkTime(from).date().year()));
    const auto rs = line->query(
        QStringLiteral("SELECT circolazione.Numero, Orario_arrivo, Orario_partenza, Effettivo_arrivo, Effettiva_partenza, "
                       "Posizione1, Binario FROM circolazione INNER JOIN generalita_treni ON generalita_treni.Numero = "
                       "circolazione.Numero WHERE Stazione = ? ORDER BY circolazione.Numero"),
        {station});
    // Where each train comes from: the station before this one in its run.
    QHash<int, QString> previous;
    {
        const auto run = line->query(QStringLiteral(
            "SELECT Numero, Stazione FROM circolazione ORDER BY Numero, "
            "CASE WHEN Orario_arrivo IS NULL THEN 0 ELSE 1 END, Orario_arrivo"));
        for (int r = 1; r < run.rowCount(); ++r)
            if (run.text(r, 1) == station && run.integer(r, 0) == run.integer(r - 1, 0))
                previous.insert(static_cast<int>(run.integer(r, 0)), run.text(r - 1, 1));
    }
    struct Due {
        int numero;
        qint64 due;
        bool reached;
    };
    QList<Due> dues;
    for (int r = 0; r < rs.rowCount(); ++r) {
        const int numero = static_cast<int>(rs.integer(r, 0));
        const auto it = trains_.find(numero);
        const bool reached = (it != trains_.end() && it->second.inStation) || rs.text(r, 5).startsWith(QLatin1String("PdS|"));
        if (!rs.at(r, 1).isNull()) {
            dues.append({numero, rs.integer(r, 1), reached});
        } else if (!rs.at(r, 2).isNull()) {
            // Starting here: queued by platform.
            previous.insert(numero, QStringLiteral("binario|") + rs.text(r, 6));
            dues.append({numero, rs.integer(r, 2), reached});
        }
    }
    // A train not seen here although a train due after it from the same
    // neighbour already came has been skipped: lost. One that is only held
    // up behind the trains before it is still on its way.
    auto overtaken = [&](int numero, qint64 due) {
        const QString from = previous.value(numero);
        if (from.isEmpty()) return false;
        for (const Due& d : dues)
            if (d.numero != numero && d.reached && d.due > due && previous.value(d.numero) == from) return true;
        return false;
    };
    QJsonArray list;
    QHash<QString, int> counts;
    int failed = 0, rescued = 0;
    for (int r = 0; r < rs.rowCount(); ++r) {
        const int numero = static_cast<int>(rs.integer(r, 0));
        const QVariant arr = rs.at(r, 1), dep = rs.at(r, 2);
        if (arr.isNull() && dep.isNull()) continue;
        qint64 due = arr.isNull() ? dep.toLongLong() : arr.toLongLong();
        const bool cancelled = soppressi.contains(numero);
        if (cancelled && due < 86400 * 2) due = day0 + due % 86400;
        if (due < from || due > to) continue;
        const auto it = trains_.find(numero);
        const Seen* seen = it == trains_.end() ? nullptr : &it->second;
        const bool here = rs.text(r, 5).startsWith(QLatin1String("PdS|"));
        const bool transit = !arr.isNull() && !dep.isNull() && arr.toLongLong() == dep.toLongLong();
        QString esito;
        if (cancelled && !(seen && seen->inStation)) {
            esito = QStringLiteral("soppresso");
        } else if (seen && seen->inStation && (seen->left || !here)) {
            esito = transit ? QStringLiteral("passato") : dep.isNull() ? QStringLiteral("arrivato") : QStringLiteral("partito");
        } else if (here || (seen && seen->inStation)) {
            esito = dep.isNull() ? QStringLiteral("arrivato") : QStringLiteral("in_stazione");
        } else {
            const QVariant ea = rs.at(r, 3), ed = rs.at(r, 4);
            const qint64 expected = !ea.isNull() ? ea.toLongLong() : !ed.isNull() ? ed.toLongLong() : due;
            const bool late = expected + kPersoDopo < to;
            esito = late && overtaken(numero, arr.isNull() ? dep.toLongLong() : arr.toLongLong())
                        ? QStringLiteral("perso")
                        : QStringLiteral("in_viaggio");
        }
        counts[esito] += 1;
        QJsonObject t{{QStringLiteral("numero"), numero}, {QStringLiteral("ora"), timeText(due)}, {QStringLiteral("esito"), esito}};
        if (seen && seen->failed) {
            ++failed;
            t.insert(QStringLiteral("guasto"), true);
            t.insert(QStringLiteral("soccorso"), seen->rescued);
            if (seen->rescued) ++rescued;
        }
        list.append(t);
    }
    QJsonObject c;
    for (const char* k : {"passato", "partito", "arrivato", "in_stazione", "soppresso", "in_viaggio", "perso"})
        c.insert(QLatin1String(k), counts.value(QLatin1String(k)));
    c.insert(QStringLiteral("guasti"), failed);
    c.insert(QStringLiteral("guasti_soccorsi"), rescued);
    return QJsonObject{{QStringLiteral("treni_previsti"), list.size()},
                       {QStringLiteral("conteggi"), c},
                       {QStringLiteral("persi"), counts.value(QStringLiteral("perso"))},
                       {QStringLiteral("treni"), list}};
}

}  // namespace orv
