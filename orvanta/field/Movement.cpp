#include "field/Movement.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

#include "corvel/cmdl1.h"
#include "common/PhoneLine.h"
#include "field/Occupation.h"
#include "field/Waiting.h"
#include "util/Random.h"
#include "util/Vb.h"

// Choices of this tick where the rules leave room:
// - a head crosses at most one boundary per tick, always after the end of
//   track circuit checks of that tick; a head that would reach the end only
//   with the tick's new speed stops 1 m short and crosses in the next tick;
// - "RV=" and "RV-" (running towards CDB_precedente) give 100 and 60 km/h
//   at most, every other aspect beginning with "RV" gives 30 km/h;
// - at the end of a crossover ("*") with no track circuit behind the head,
//   the one its tail left last stands for it (a short train on the
//   crossover alone); failing that, the switch that the rule would
//   otherwise ask decides;
// - a train passing a signal at danger ("0 PASS") does so at 30 km/h at most;
// - state "13" stands until another state is written (the written order);
// - a train never enters a track circuit that another train's chain holds,
//   even before the verification cycle has marked it occupied;
// - a row that cannot be worked (position or state unreadable, a signal or
//   track circuit that does not exist, no timetable row where one is needed
//   to stop) is set aside with one log line until the row is changed.
namespace orv {

namespace {
constexpr int kLineLength = 32767;  // the line beyond the station, as a track circuit

int toInt(const QString& s, bool* ok) { return s.trimmed().toInt(ok); }
}  // namespace

// ---- track data ----------------------------------------------------------

void TrackData::load(const db::Connection& st) {
    circuits_.clear();
    main_.clear();
    low_.clear();
    mainById_.clear();
    lowById_.clear();
    const auto rs = st.query(QStringLiteral(
        "SELECT Numero, Tipo_CDB, CDB_precedente, CDB_successivo, Numero_deviatoio, Velocita_max, Lunghezza_reale "
        "FROM enti WHERE Tipo_ente LIKE 'cdb%' ORDER BY ID"));
    int top = 0;
    for (int r = 0; r < rs.rowCount(); ++r) top = std::max(top, static_cast<int>(rs.integer(r, 0)));
    circuits_.resize(static_cast<size_t>(top) + 1);
    for (int r = 0; r < rs.rowCount(); ++r) {
        const int n = static_cast<int>(rs.integer(r, 0));
        if (n < 0) continue;
        Circuit& c = circuits_[static_cast<size_t>(n)];
        if (c.exists) continue;  // the first row of a number counts
        c.exists = true;
        c.tipoCdbNull = rs.at(r, 1).isNull();
        c.tipoCdb = rs.text(r, 1);
        c.prec = rs.text(r, 2).trimmed();
        c.succ = rs.text(r, 3).trimmed();
        c.numDevNull = rs.at(r, 4).isNull();
        c.numDev = rs.text(r, 4).trimmed();
        c.velNull = rs.at(r, 5).isNull() || rs.text(r, 5).trimmed().isEmpty();
        c.vmax = static_cast<int>(rs.integer(r, 5));
        c.length = static_cast<int>(rs.integer(r, 6));
    }
    const auto sg = st.query(QStringLiteral(
        "SELECT ID, Numero, Tipo_CDB, Tipo_ente FROM enti WHERE Tipo_ente LIKE 'sgn1%' OR Tipo_ente LIKE 'sgn2%' "
        "OR Tipo_ente LIKE 'sgn3%' OR Tipo_ente LIKE 'sgnbasso%' ORDER BY Numero, ID"));
    for (int r = 0; r < sg.rowCount(); ++r) {
        const SignalRef ref{static_cast<int>(sg.integer(r, 0)), static_cast<int>(sg.integer(r, 1))};
        const bool low = sg.text(r, 3).startsWith(QLatin1String("sgnbasso"), Qt::CaseInsensitive);
        auto& byKey = low ? low_ : main_;
        auto& byId = low ? lowById_ : mainById_;
        const QString key = sg.text(r, 2);
        if (!byKey.contains(key)) byKey.insert(key, ref);
        if (!byId.contains(ref.numero)) byId.insert(ref.numero, ref.id);
    }
}

const TrackData::Circuit& TrackData::circuit(int n) const {
    static const Circuit none;
    if (n < 0 || n >= static_cast<int>(circuits_.size())) return none;
    return circuits_[static_cast<size_t>(n)];
}

const TrackData::SignalRef* TrackData::mainSignal(int c, int x) const {
    auto it = main_.constFind(QString::number(x) + QLatin1Char(' ') + QString::number(c));
    return it == main_.constEnd() ? nullptr : &it.value();
}

const TrackData::SignalRef* TrackData::lowSignal(int c, int x) const {
    auto it = low_.constFind(QString::number(x) + QLatin1Char(' ') + QString::number(c));
    return it == low_.constEnd() ? nullptr : &it.value();
}

// ---- train record -----------------------------------------------------------

bool TrainRecord::parsePosition() {
    chain.clear();
    const int blank = pos2.indexOf(QLatin1Char(' '));
    if (blank <= 0) return false;
    const QStringList entries = pos2.left(blank).split(QLatin1Char('|'));
    for (int i = 0; i < entries.size(); ++i) {
        const QString e = entries[i].trimmed();
        if (e == QLatin1String("L")) {
            if (i != 0) return false;  // only the head may have left
            chain.push_back(0);
            continue;
        }
        bool ok = false;
        const int n = toInt(e, &ok);
        if (!ok || n <= 0) return false;
        chain.push_back(n);
    }
    const QStringList d = pos2.mid(blank + 1).trimmed().split(QLatin1Char('|'));
    if (d.size() != 2) return false;
    bool ok1 = false, ok2 = false;
    R = d[0].trimmed().toDouble(&ok1);
    T = d[1].trimmed().toDouble(&ok2);
    return ok1 && ok2 && std::isfinite(R) && std::isfinite(T);
}

QString TrainRecord::positionText() const {
    QStringList parts;
    for (int n : chain) parts << (n == 0 ? QStringLiteral("L") : QString::number(n));
    return parts.join(QLatin1Char('|')) + QLatin1Char(' ') + QString::number(static_cast<long long>(vb::Int(R))) +
           QLatin1Char('|') + QString::number(static_cast<long long>(vb::Int(T)));
}

// ---- the tick ---------------------------------------------------------------

Movement::Movement(FieldContext ctx) : ctx_(std::move(ctx)) {
    if (ctx_.station->stationDb) track_.load(*ctx_.station->stationDb);
    waiting_ = std::make_unique<Waiting>(*this);
}

Movement::~Movement() = default;

void Movement::log(const QString& s) const {
    if (ctx_.ScriviLog) ctx_.ScriviLog(s);
}

double Movement::rnd() const { return ctx_.station->random ? ctx_.station->random->next() : 0.5; }

bool Movement::setAside(const TrainRecord& t) const {
    auto it = aside_.constFind(t.numero);
    return it != aside_.constEnd() && it.value() == t.pos1 + QLatin1Char('#') + t.pos2 + QLatin1Char('#') + t.stato;
}

void Movement::putAside(const TrainRecord& t, const QString& why) {
    aside_.insert(t.numero, t.pos1 + QLatin1Char('#') + t.pos2 + QLatin1Char('#') + t.stato);
    log(QStringLiteral("Treno %1 lasciato fermo: %2 (Posizione2 \"%3\", Stato \"%4\")")
            .arg(t.numero)
            .arg(why, t.pos2, t.stato));
}

bool Movement::occupiedByTrain(int n, int self) const {
    const int h = holders_.value(n, 0);
    return h != 0 && h != self;
}

bool Movement::switchNormal(int d) const {
    const QVariant v =
        ctx_.station->stationDb->scalar(QStringLiteral("SELECT Posizione FROM deviatoi WHERE Numero = ?"), {d});
    if (!v.isValid() || v.isNull()) return true;
    return v.toLongLong() != 0;
}

int Movement::nextCircuit(const TrainRecord& t, int c) const {
    const auto& cc = track_.circuit(c);
    const QString fwd = t.senso ? cc.succ : cc.prec;
    const QString back = t.senso ? cc.prec : cc.succ;
    if (fwd.isEmpty()) return 0;
    if (fwd == QLatin1String("T")) return -1;
    const QStringList f = fwd.split(QLatin1Char('|'));
    auto entry = [&](int i) {
        bool ok = false;
        const int n = toInt(f.value(i), &ok);
        return ok && n > 0 ? n : -2;
    };
    if (f.size() == 1) return entry(0);
    // The switch d decides: normal = first entry, reverse = the other one.
    auto bySwitch = [&](const QString& dText) {
        bool ok = false;
        const int d = toInt(QString(dText).remove(QLatin1Char('*')), &ok);
        if (!ok) return -2;
        return switchNormal(d) ? entry(0) : entry(static_cast<int>(f.size()) - 1);
    };
    const QStringList devs = cc.numDevNull ? QStringList() : cc.numDev.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (devs.isEmpty()) return entry(0);
    if (devs.size() == 1) return bySwitch(devs[0]);
    const QString d1 = devs[0], d2 = devs[1];
    const bool star1 = d1.contains(QLatin1Char('*'));
    const bool star2 = d2.contains(QLatin1Char('*'));
    if (!star1 && !star2) return bySwitch(t.senso ? d2 : d1);
    // End of a crossover: where the train comes from tells the way. A train
    // short enough to stand on the crossover alone came from the track
    // circuit its tail left last; with neither, the switch that would be
    // asked decides.
    int behind = t.chain.size() >= 2 ? t.chain[1] : 0;
    if (behind <= 0 && t.chain.size() == 1) {
        const int left = lastLeft_.value(t.numero, 0);
        if (left > 0 && back.split(QLatin1Char('|')).contains(QString::number(left))) behind = left;
    }
    const bool haveBehind = behind > 0;
    bool ok = false;
    const int firstBack = toInt(back.split(QLatin1Char('|')).value(0), &ok);
    const bool fromFirst = haveBehind && ok && behind == firstBack;
    if (star1) {
        if (t.senso) return (haveBehind && fromFirst) ? entry(0) : bySwitch(d2);
        return (!haveBehind || fromFirst) ? bySwitch(d2) : entry(1);
    }
    if (t.senso) return (!haveBehind || fromFirst) ? bySwitch(d2) : entry(1);
    return (haveBehind && fromFirst) ? entry(0) : bySwitch(d1);
}

void Movement::tick() {
    if (ctx_.chiusura && ctx_.chiusura()) return;
    if (!ctx_.station->lineDb || !ctx_.station->stati) return;
    const QString here = QStringLiteral("PdS|") + ctx_.station->NomeStazione;
    try {
        db::Transaction tx(ctx_.station->lineDb);
        if (!trainRows_ || trainRows_->connection() != ctx_.station->lineDb)
            trainRows_ = trainrows::reader(ctx_.station->lineDb);
        trainRows_->refresh();
        tableAsRead_ = ctx_.station->lineDb->generation(QStringLiteral("generalita_treni"));
        std::vector<TrainRecord> trains(trainRows_->rows().size());
        size_t i = 0;
        for (const auto& [key, row] : trainRows_->rows()) {
            TrainRecord& t = trains[i++];
            t.rowid = key;
            t.numero = static_cast<int>(db::integerOf(row[trainrows::Numero]));
            t.velocita = static_cast<int>(db::integerOf(row[trainrows::Velocita]));
            t.velocitaMax = static_cast<int>(db::integerOf(row[trainrows::Velocita_max]));
            t.rango = db::textOf(row[trainrows::Rango]);
            t.pos1 = db::textOf(row[trainrows::Posizione1]);
            t.pos2 = db::textOf(row[trainrows::Posizione2]);
            t.stato = db::textOf(row[trainrows::Stato]);
            t.sensoRaw = db::integerOf(row[trainrows::Senso]);
            t.senso = t.sensoRaw != 0;
            t.asStored = storedAsRead(row, t);
        }
        // In Numero order (the key, so the rows come that way already).
        const auto byNumero = [](const TrainRecord& a, const TrainRecord& b) { return a.numero < b.numero; };
        if (!std::is_sorted(trains.begin(), trains.end(), byNumero))
            std::stable_sort(trains.begin(), trains.end(), byNumero);
        // Who stands where: a train never enters a track circuit that another
        // one holds, even before the verification cycle has seen it.
        waiting_->startTick(ctx_.station->now());
        holders_.clear();
        for (TrainRecord& t : trains) {
            if (t.pos1 != here || setAside(t)) continue;
            if (!t.parsePosition()) continue;
            for (int n : t.chain) {
                if (n <= 0) continue;
                const int other = holders_.value(n, 0);
                if (other != 0 && other != t.numero) {
                    putAside(t, QStringLiteral("il cdb %1 è già occupato dal treno %2").arg(n).arg(other));
                    break;
                }
                holders_.insert(n, t.numero);
            }
        }
        for (TrainRecord& t : trains) {
            const TrainRecord before = t;
            try {
                if (t.pos1 == here) {
                    if (setAside(t)) continue;
                    t.words = t.stato.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    bool ok = false;
                    if (!t.words.isEmpty()) t.words[0].toInt(&ok);
                    if (!ok) {
                        putAside(t, QStringLiteral("stato non leggibile"));
                        continue;
                    }
                    const QString& code = t.words[0];
                    if (code == QLatin1String("0")) moveRunning(t);
                    else waiting_->inStation(t);
                } else if (t.pos1 == QLatin1String("L")) {
                    waiting_->onLine(t);
                } else if (!t.pos1.startsWith(QLatin1String("PdS|"))) {
                    if (!setAside(t)) putAside(t, QStringLiteral("Posizione1 non leggibile"));
                    continue;
                }
            } catch (const VbError& e) {
                t = before;
                putAside(t, QString::fromStdString(e.what()));
                continue;
            }
            if (t.velocita != before.velocita || t.velocitaMax != before.velocitaMax || t.pos1 != before.pos1 ||
                t.pos2 != before.pos2 || t.stato != before.stato || t.senso != before.senso)
                write(t, before);
        }
        tx.commit();
    } catch (const db::DbError& e) {
        log(QStringLiteral("Movimento treni: errore del database (%1)").arg(e.text()));
    }
}

// Which of the columns a tick may write hold exactly what writing the
// record's value back would store (an INTEGER column an integer equal to
// it, a TEXT column that text): those need not be written when the value
// stays. A null, a real or a text in an INTEGER column is not, as writing
// the record's value back turns it into that value.
unsigned Movement::storedAsRead(const db::TableReader::Row& row, const TrainRecord& t) {
    const auto integer = [&](size_t c, long long v) {
        return row[c].typeId() == QMetaType::LongLong && row[c].toLongLong() == v;
    };
    const auto text = [&](size_t c) { return row[c].typeId() == QMetaType::QString && !row[c].isNull(); };
    unsigned bits = 0;
    if (integer(trainrows::Velocita, t.velocita)) bits |= kVelocita;
    if (integer(trainrows::Velocita_max, t.velocitaMax)) bits |= kVelocitaMax;
    if (text(trainrows::Posizione1)) bits |= kPos1;
    if (text(trainrows::Posizione2)) bits |= kPos2;
    if (text(trainrows::Stato)) bits |= kStato;
    if (integer(trainrows::Senso, t.sensoRaw)) bits |= kSenso;
    return bits;
}

// Writes what the tick changed of a train's row. While nobody else wrote
// the table since the tick read it (the tick's own writes aside), the row
// still holds what was read, and only the columns whose value changed, or
// whose stored value writing would alter, are set: the row ends exactly as
// the whole update would leave it, with fewer values to bind (a failed
// train counting down its help changes its state alone, every second).
// Once another write came in between (a call answered at once, a delay
// written), every column is written, as a row may no longer hold what
// was read.
void Movement::write(const TrainRecord& t, const TrainRecord& before) {
    const QString table = QStringLiteral("generalita_treni");
    const bool asRead = tableAsRead_ != 0 && ctx_.station->lineDb->generation(table) == tableAsRead_;
    if (!asRead) tableAsRead_ = 0;
    const long long senso = t.senso == before.senso ? before.sensoRaw : (t.senso ? 1 : 0);
    const auto keep = [&](unsigned bit, bool same) { return asRead && same && (before.asStored & bit); };
    // The statement's text is one of 64, by the columns it sets.
    unsigned columns = 0;
    db::Params p;
    std::vector<std::pair<size_t, QVariant>> written;  // for the shared rows
    const auto set = [&](unsigned bit, size_t column, QVariant v) {
        columns |= bit;
        p.push_back(v);
        written.emplace_back(column, std::move(v));
    };
    if (!keep(kVelocita, t.velocita == before.velocita))
        set(kVelocita, trainrows::Velocita, static_cast<qlonglong>(t.velocita));
    if (!keep(kVelocitaMax, t.velocitaMax == before.velocitaMax))
        set(kVelocitaMax, trainrows::Velocita_max, static_cast<qlonglong>(t.velocitaMax));
    if (!keep(kPos1, t.pos1 == before.pos1)) set(kPos1, trainrows::Posizione1, t.pos1);
    if (!keep(kPos2, t.pos2 == before.pos2)) set(kPos2, trainrows::Posizione2, t.pos2);
    if (!keep(kStato, t.stato == before.stato)) set(kStato, trainrows::Stato, t.stato);
    if (!keep(kSenso, senso == before.sensoRaw)) set(kSenso, trainrows::Senso, static_cast<qlonglong>(senso));
    if (columns == 0) return;
    p.push_back(t.numero);
    const db::ConnectionPtr& line = ctx_.station->lineDb;
    const quint64 generationBefore = line->generation(table);
    line->exec(updateText(columns), p);
    // The shared rows take what was written, so that no reader reads again
    // the rows this tick wrote.
    if (trainRows_ && trainRows_->connection() == line)
        trainRows_->cache()->noteWrite(generationBefore, t.rowid, written);
    if (asRead) tableAsRead_ = line->generation(table);
}

const QString& Movement::updateText(unsigned columns) {
    QString& sql = updateTexts_[columns & 63];
    if (sql.isEmpty()) {
        QStringList sets;
        const std::pair<unsigned, const char*> names[] = {{kVelocita, "Velocita"}, {kVelocitaMax, "Velocita_max"},
                                                          {kPos1, "Posizione1"},   {kPos2, "Posizione2"},
                                                          {kStato, "Stato"},       {kSenso, "Senso"}};
        for (const auto& [bit, name] : names)
            if (columns & bit) sets << QLatin1String(name) + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE generalita_treni SET %1 WHERE Numero = ?").arg(sets.join(QStringLiteral(", ")));
    }
    return sql;
}

// A running train (state "0").
void Movement::moveRunning(TrainRecord& t) {
    if (!t.parsePosition()) {
        putAside(t, QStringLiteral("posizione non leggibile"));
        return;
    }
    // Random failure.
    const double pFail = std::pow(ctx_.ProbabilitaGuasti / 1500.0, 2.5);
    if (rnd() < pFail) {
        t.stato = QStringLiteral("30");
        t.velocita = 0;
        t.velocitaMax = 0;
        const int delay = vb::CInt(vb::Int(rnd() * 7200));
        if (ctx_.lib) ctx_.lib->RitardaTreno(t.numero, delay, ctx_.station->now());
        if (ctx_.telephone)
            ctx_.telephone->RiceviComunicazione(QStringLiteral("PdM Treno %1").arg(t.numero),
                                                QStringLiteral("Treno guasto. Richiesta soccorso."),
                                                QStringLiteral("Guasto"));
        return;
    }
    // Every track circuit left: the train is on the line.
    if (t.chain.size() == 1 && t.chain[0] == 0) {
        t.pos1 = QStringLiteral("L");
        t.pos2 = t.senso ? QStringLiteral("S") : QStringLiteral("D");
        if (ctx_.lib) ctx_.lib->noteLeftStation(t.numero);
        for (auto it = holders_.begin(); it != holders_.end();) {
            if (it.value() == t.numero) it = holders_.erase(it);
            else ++it;
        }
        return;
    }
    const int c = t.chain.front();
    if (c == 0) {  // the head is out on the line, the tail still inside
        // Stood (repaired after a failure out there): it moves off as from a
        // platform.
        move(t, t.velocita == 0 ? 10 : t.velocita, true, 0);
        return;
    }
    const auto& cc = track_.circuit(c);
    if (!cc.exists) {
        putAside(t, QStringLiteral("il cdb %1 non esiste").arg(c));
        return;
    }
    // Start-up and the limit in force.
    int v;
    if (t.velocita == 10) {
        t.velocita = 40;
        v = 40;
    } else if (t.velocita == 0) {
        t.velocita = 10;
        v = 10;
    } else {
        v = t.velocitaMax;
    }
    t.velocitaMax = v;
    const int s0 = vb::CLng(t.velocita / 3.6 * ctx_.intervalMs / 1000.0);
    int target = 0;
    if (!cc.numDevNull && cc.numDev.isEmpty() && !cc.velNull) {
        v = cc.vmax;
        target = vb::CInt(v - vb::Int(rnd() * 5));
    }
    const QString fwd = t.senso ? cc.succ : cc.prec;
    if (fwd == QLatin1String("T")) {  // buffer stop: the train reverses
        t.senso = !t.senso;
        return;
    }
    bool boundary = false;
    int x = 0;
    if (s0 >= t.R) {
        x = nextCircuit(t, c);
        if (x == -2) {
            putAside(t, QStringLiteral("il cdb dopo %1 non è leggibile").arg(c));
            return;
        }
        bool done = false, passed = false;
        endOfCircuit(t, c, x, v, target, done, passed);
        if (done) return;
        // Past a signal at danger on a hand signal or written order: never
        // faster than 30 km/h, from the signal on.
        if (passed) target = std::min(target, 30);
        boundary = true;
    } else {
        target = std::min(t.velocita + 3 - static_cast<int>(vb::Int(rnd() * 6)), v);
    }
    move(t, target, boundary, x);
}

void Movement::endOfCircuit(TrainRecord& t, int c, int x, int& v, int& target, bool& done, bool& passed) {
    Stati& s = *ctx_.station->stati;
    const auto& cc = track_.circuit(c);
    const std::int32_t now = ctx_.station->now();
    // The next track circuit is taken.
    if (x != 0 && (!s.CdbLibero[x] || occupiedByTrain(x, t.numero))) {
        t.stato = QStringLiteral("11 %1").arg(x);
        log(QStringLiteral("CDB: treno %1 sta tentando di andare sul cdb %2").arg(t.numero).arg(x));
        done = true;
        return;
    }
    // Speed changes on leaving this track circuit.
    const QStringList tw = cc.tipoCdb.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int rank = QStringLiteral("ABCP").indexOf(t.rango.trimmed().left(1));
    if (cc.tipoCdb.startsWith(QLatin1String("cv")) && tw.value(1) == QString::number(x)) {
        if (rank >= 0 && tw.size() > 2 + rank) v = tw[2 + rank].toInt();
    } else if (cc.tipoCdb.startsWith(QLatin1String("blocco"))) {
        bool ok = false;
        const int k = tw.value(1).toInt(&ok);
        if (ok && s.LineaOccupata.contains(k) && !s.LineaOccupata[k] && rank >= 0) {
            const Table<QString>* speeds[] = {&s.VelocitaLineaRangoA, &s.VelocitaLineaRangoB, &s.VelocitaLineaRangoC,
                                              &s.VelocitaLineaRangoP};
            const Table<QString>& sp = *speeds[rank];
            if (sp.contains(k)) v = vb::CInt(vb::Val(sp[k]));
        }
    }
    if (!cc.tipoCdbNull) t.velocitaMax = v;
    target = vb::CInt(v - vb::Int(rnd() * 5));

    const auto timetable = [&](const char* cols) {
        return ctx_.station->lineDb->query(
            QStringLiteral("SELECT %1 FROM circolazione WHERE Numero = ? AND Stazione = ?").arg(QLatin1String(cols)),
            {t.numero, ctx_.station->NomeStazione});
    };
    const auto announce = [&](const QString& proc, const QString& p1) {
        if (ctx_.VerificaAs && ctx_.VerificaAs() && ctx_.AutAsSintesiVocale)
            ctx_.AutAsSintesiVocale(t.numero, proc, p1, QString());
    };
    const auto registerArrival = [&] {
        if (ctx_.lib) ctx_.lib->RegistraEvento(QStringLiteral("Arrivo"), t.numero, now, ctx_.station->NomeStazione);
    };
    const bool platform = cc.tipoCdb == QLatin1String("stazionamento");
    const bool platformDM = cc.tipoCdb == QLatin1String("stazionamento DM");

    QString g;
    if (const TrackData::SignalRef* sig = track_.mainSignal(c, x)) {
        g = QString::number(sig->numero);
        const QString a =
            ctx_.station->stationDb->scalar(QStringLiteral("SELECT Sottotipo_ente FROM enti WHERE ID = ?"), {sig->id})
                .toString();
        if (a == QLatin1String("R")) {
            if (t.words.value(1) == QLatin1String("PASS")) {
                t.stato = QStringLiteral("0");
                t.velocitaMax = 30;
                passed = true;
                return;  // passes at once with the target of the track
            }
            target = 0;
            if (platform || platformDM) {
                const auto row = timetable("Orario_arrivo, Orario_partenza, Secondi_fermata, Operazioni");
                if (row.empty()) {
                    t.velocita = 0;
                    putAside(t, QStringLiteral("manca l'orario del treno a %1").arg(ctx_.station->NomeStazione));
                    done = true;
                    return;
                }
                const QVariant arr = row.at(0, 0), dep = row.at(0, 1);
                if (dep.isNull()) {
                    t.stato = QStringLiteral("4 ") + g;  // end of run
                } else if (!arr.isNull() && arr.toLongLong() == dep.toLongLong()) {
                    t.stato = row.text(0, 3).trimmed().isEmpty() ? QStringLiteral("10 %1 %2").arg(ctx_.AttesaSgn).arg(g)
                                                                 : QStringLiteral("13");
                } else {
                    t.stato = QStringLiteral("20 %1 %2").arg(row.integer(0, 2)).arg(g);
                    announce(QStringLiteral("Stazione"), ctx_.station->NomeStazione);
                }
                registerArrival();
            } else {
                // A train ending its run here, taken onto a track without
                // platform because its own was held, ends it where it
                // stands (it is taken out of service from there). On the
                // line's boundary circuit it has not come in yet: it waits
                // at the entry signal.
                const bool outside = cc.tipoCdb.startsWith(QLatin1String("blocco"));
                const auto row = timetable("Orario_arrivo, Orario_partenza");
                if (!outside && !row.empty() && !row.at(0, 0).isNull() && row.at(0, 1).isNull()) {
                    t.stato = QStringLiteral("4 ") + g;
                    registerArrival();
                } else {
                    t.stato = QStringLiteral("10 %1 %2").arg(ctx_.AttesaSgn).arg(g);
                }
            }
        } else if (a == QLatin1String("G")) {
            target = static_cast<int>(vb::Int(v * 3.0 / 4));
        } else if (a == QLatin1String("V")) {
            target = v;
        } else if (a == QLatin1String("RG") || a == QLatin1String("Rav") || a == QLatin1String("Ravv") ||
                   a == QLatin1String("RGG") || a == QLatin1String("RGV")) {
            target = 30;
        } else if (a == QLatin1String("Gx")) {
            target = static_cast<int>(vb::Int(v * 2.0 / 3));
        } else if (a == QLatin1String("RGx")) {
            target = t.senso ? 30 : static_cast<int>(vb::Int(v * 2.0 / 3));
        } else if (a == QLatin1String("GV")) {
            target = std::min(v, 50);
        } else if (a == QLatin1String("(GV)x")) {
            target = std::min(v, 85);
        } else if (a == QLatin1String("GxVx")) {
            target = std::min(100, v);
        } else if (!t.senso && a == QLatin1String("R(GV)x")) {
            target = std::min(60, v);
        } else if (!t.senso && a == QLatin1String("RGxVx")) {
            target = std::min(100, v);
        } else if (!t.senso && a.startsWith(QLatin1String("RV="))) {
            target = std::min(100, v);
        } else if (!t.senso && a.startsWith(QLatin1String("RV-"))) {
            target = std::min(60, v);
        } else if (a.startsWith(QLatin1String("RV"))) {
            target = 30;  // red over green: diverging route at reduced speed
        }
    }
    // A scheduled stop at a platform with the way ahead clear.
    if (platform && t.stato == QLatin1String("0") && t.velocita != 10 &&
        !(ctx_.lib && ctx_.lib->CercaListaTreni(t.numero, QStringLiteral("Partenza")))) {
        const auto row = timetable("Orario_arrivo, Orario_partenza, Secondi_fermata, Binario");
        if (row.empty()) {
            if (!warnedNoTimetable_.contains(t.numero)) {
                warnedNoTimetable_.insert(t.numero);
                log(QStringLiteral("Treno %1: manca l'orario a %2, il treno prosegue senza fermarsi")
                        .arg(t.numero)
                        .arg(ctx_.station->NomeStazione));
            }
        } else {
            const QVariant arr = row.at(0, 0), dep = row.at(0, 1);
            const bool stop = arr.isNull() || dep.isNull() || arr.toLongLong() != dep.toLongLong();
            const QString gw = g.isEmpty() ? QString() : QLatin1Char(' ') + g;
            if (stop) {
                t.stato = QStringLiteral("20 %1").arg(row.integer(0, 2)) + gw;
                target = 0;
            }
            if (stop) announce(QStringLiteral("Stazione"), ctx_.station->NomeStazione);
            else announce(QStringLiteral("Transito"), row.text(0, 3));
            if (dep.isNull()) {
                t.stato = QStringLiteral("4") + gw;
                target = 0;
            }
            registerArrival();
        }
    }
    if (!g.isEmpty()) {
        v = target;
        if (target > 0) target = std::min(target + 3 - static_cast<int>(vb::Int(rnd() * 6)), target);
        t.velocitaMax = v;
    }
    // Shunting stops at a low signal showing "Off".
    if (const TrackData::SignalRef* low = track_.lowSignal(c, x)) {
        const QStringList now = t.stato.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!now.isEmpty() && now.last() == QLatin1String("MAN")) {
            const QString a = ctx_.station->stationDb
                                  ->scalar(QStringLiteral("SELECT Sottotipo_ente FROM enti WHERE ID = ?"), {low->id})
                                  .toString();
            if (a == QLatin1String("Off")) {
                t.stato = QStringLiteral("14 %1 %2").arg(ctx_.AttesaSgn).arg(low->numero);
                target = 0;
            }
        }
    }
    // The direction in force on the next track circuit.
    if (t.stato.section(QLatin1Char(' '), 0, 0) == QLatin1String("0") && x != 0) {
        const auto& xc = track_.circuit(x);
        const QString list = t.senso ? xc.succ : xc.prec;
        const bool hasSwitch = !xc.numDev.isEmpty();
        if (hasSwitch)
            log(QStringLiteral("CDB: senso attuale %1 - treno %2 verifica per andare su %3 da %4")
                    .arg(t.senso ? QStringLiteral("True") : QStringLiteral("False"))
                    .arg(t.numero)
                    .arg(x)
                    .arg(c));
        if (!list.isEmpty()) {
            const QStringList e = list.split(QLatin1Char('|'));
            const QString cs = QString::number(c);
            const bool back = hasSwitch ? (e.first() == cs || e.last() == cs) : list == cs;
            if (back) t.senso = !t.senso;
            log(QStringLiteral("CDB: senso selezionato %1")
                    .arg(t.senso ? QStringLiteral("True") : QStringLiteral("False")));
        }
    }
}

void Movement::move(TrainRecord& t, int target, bool boundaryChecked, int x) {
    t.velocita = target;
    int s = vb::CLng(target / 3.6 * ctx_.intervalMs / 1000.0);
    const bool headOut = t.chain.front() == 0;
    // The head never crosses a boundary whose checks were not made in this
    // tick: it stops just short and crosses in the next one.
    if (!headOut && !boundaryChecked && s >= t.R) s = std::max(0, static_cast<int>(t.R) - 1);
    t.R -= s;
    t.T += s;
    // One boundary per tick.
    // A train that does not move this tick stays where it is, also with its
    // head exactly at the end of its track circuit (a train put at the end
    // of its platform stops there at a red signal, not one circuit beyond).
    if (!headOut && boundaryChecked && t.R <= 0 && x >= 0 && s > 0) {
        t.chain.insert(t.chain.begin(), x);
        t.R += x == 0 ? kLineLength : track_.circuit(x).length;
        if (x > 0) holders_.insert(x, t.numero);
    }
    while (t.chain.size() > 1) {
        const int tail = t.chain.back();
        const int len = tail == 0 ? kLineLength : track_.circuit(tail).length;
        if (t.T <= len) break;
        t.T -= len;
        t.chain.pop_back();
        lastLeft_.insert(t.numero, tail);
        if (holders_.value(tail) == t.numero) holders_.remove(tail);
    }
    t.pos2 = t.positionText();
}

}  // namespace orv
