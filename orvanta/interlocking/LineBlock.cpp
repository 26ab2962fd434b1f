#include "interlocking/LineBlock.h"

#include <map>

#include "common/DeskView.h"
#include "common/Stati.h"
#include "time/Timers.h"
#include "util/Operator.h"
#include "util/Random.h"

namespace orv {

const QString LineBlock::kAvvisoInversione =
    QStringLiteral("Non è possibile invertire di propria iniziativa il senso del blocco!");
const QString LineBlock::kAvvisoConsenso = QStringLiteral(
    "Non è possibile invertire di propria iniziativa il senso del blocco senza avere prima ricevuto il consenso del "
    "Dirigente Centrale.");
const QString LineBlock::kAvvisoTipoBlocco =
    QStringLiteral("Il comando non è applicabile per il tipo di blocco esistente!");
const QString LineBlock::kTitoloSpiombamento = QStringLiteral("Spiombamento necessario");

namespace {

const QString k12 = QStringLiteral("1_2"), k21 = QStringLiteral("2_1"), kNull = QStringLiteral("NULL"),
              kLibera = QStringLiteral("270SV"), kOccupata = QStringLiteral("AC");

// Column positions of linea.
enum Col {
    cNumeroBinari = 2,
    cTipoBlocco = 3,
    c12Occupazione = 5,
    c12Senso = 8,
    c12Richieste = 9,
    c21Occupazione = 11,
    c21Senso = 14,
    c21Richieste = 15,
    cConsenso = 17,
    cAccettazioneCasuale = 19,
};

// One linea row read with "SELECT *": fields by position, changes kept
// apart until they are stored.
struct LineaRecord {
    db::Recordset rs;
    std::map<int, QString> changes;

    // A missing direction or request reads as "NULL", the text the line
    // database uses for "none".
    QString text(int pos) const {
        auto it = changes.find(pos);
        if (it != changes.end()) return it->second;
        const QVariant& v = rs.at(0, pos);
        return v.isNull() ? kNull : v.toString();
    }
    bool yes(int pos) const { return rs.yes(0, pos); }
    void set(int pos, const QString& value) { changes[pos] = value; }

    void store(const db::ConnectionPtr& line) const {
        for (const auto& [pos, value] : changes)
            line->exec(QStringLiteral("UPDATE linea SET \"%1\" = ? WHERE Estremo1 = ? AND Estremo2 = ?")
                           .arg(rs.fieldNames().at(pos)),
                       {value, rs.at(0, 0), rs.at(0, 1)});
    }
};

// The section between the station and its neighbour, station as Estremo1
// first; *side1 tells which way it was found.
bool readLinea(const db::ConnectionPtr& line, const QString& station, const QString& neighbour, LineaRecord* out,
               bool* side1) {
    const QString sql = QStringLiteral("SELECT * FROM linea WHERE Estremo1 = ? AND Estremo2 = ?");
    out->changes.clear();
    out->rs = line->query(sql, {station, neighbour});
    *side1 = true;
    if (out->rs.rowCount() != 1) {
        out->rs = line->query(sql, {neighbour, station});
        *side1 = false;
    }
    return out->rs.rowCount() == 1 && out->rs.fieldCount() > cAccettazioneCasuale;
}

}  // namespace

LineBlock::LineBlock(LineBlockContext ctx) : ctx_(std::move(ctx)) {
    if (ctx_.timers) {
        tmrTlB_ = ctx_.timers->createTimer(QStringLiteral("tmrTlB"), 1000);
        tmrTlB_->setHandler([this](SimTimer&) { tmrTlBTick(); });
    }
}

LineBlock::~LineBlock() {
    if (tmrTlB_ && ctx_.timers) ctx_.timers->destroyTimer(tmrTlB_);
}

bool LineBlock::chance() { return ctx_.random && ctx_.random->below(10) == 0; }

// ------------------------------------------------------------------ PSenBA

void LineBlock::PSenBA(int a) {
    Stati& s = *ctx_.stati;
    if (!s.RichiestaSensoInCorso.contains(a) || !s.RichiestaSensoInCorso[a]) {
        warned_.remove(a);
        return;
    }
    if (!s.AccessoPdsAdiacente.contains(a) || !s.SensoVersoLinea.contains(a)) return;

    // Outcome of one round: settled (or nothing to do), start again with
    // the row read afresh, or stop on a warning without storing.
    enum class Round { Done, Again, Warning };
    QString warning;
    bool clear = false;

    auto round = [&](LineaRecord& row, bool side1) -> Round {
        const QString tipo = row.text(cTipoBlocco).left(3);
        const bool single = row.text(cNumeroBinari) == QLatin1String("1");
        const bool free = row.text(c12Occupazione) == kLibera;
        const bool random = row.yes(cAccettazioneCasuale);

        if (tipo == QLatin1String("BCA")) {
            const QString r = row.text(c12Richieste);
            const QString senso = row.text(c12Senso);
            if (senso == kNull && free && ((side1 && r == k12) || (!side1 && r == k21) || r == kNull)) {
                QString value;
                if (s.SensoVersoLinea[a]) {
                    s.SensoVersoLinea[a] = false;
                    s.SensoVersoStazione[a] = false;
                    value = kNull;
                } else {
                    // Not accepted this time: the request stays for a later call.
                    if (random && !chance()) return Round::Done;
                    s.SensoVersoLinea[a] = true;
                    s.SensoVersoStazione[a] = false;
                    value = side1 ? k12 : k21;
                }
                row.set(c12Senso, value);
                row.set(c12Richieste, kNull);
                if (single) {
                    row.set(c21Senso, value);
                    row.set(c21Richieste, kNull);
                }
                clear = true;
            } else if (senso != kNull && free && s.SensoVersoLinea[a]) {
                s.SensoVersoLinea[a] = false;
                s.SensoVersoStazione[a] = false;
                row.set(c12Senso, kNull);
                if (single) row.set(c21Senso, kNull);
                clear = true;
            }
            return Round::Done;
        }

        if (tipo == QLatin1String("BAc")) {
            const QString senso = row.text(side1 ? c12Senso : c21Senso);
            if (senso != (side1 ? k12 : k21)) {
                warning = kAvvisoInversione;
                return Round::Warning;
            }
            if (row.text(c12Occupazione) != kOccupata) {
                if (random && !chance()) return side1 ? Round::Done : Round::Again;
                s.SensoVersoLinea[a] = true;
                s.SensoVersoStazione[a] = false;
                clear = true;
            }
            return Round::Done;
        }

        if (tipo != QLatin1String("BAB")) {
            warning = kAvvisoTipoBlocco;
            return Round::Warning;
        }

        // BAB: first a reversal towards the station (needs the central
        // controller's consent), then a request away from it.
        const int senso = side1 ? c12Senso : c21Senso;
        const int richieste = side1 ? c12Richieste : c21Richieste;
        const QString away = side1 ? k12 : k21;
        const QString towards = side1 ? k21 : k12;
        if (row.text(senso) == away && row.text(richieste) == towards && free) {
            if (!row.yes(cConsenso)) {
                warning = kAvvisoConsenso;
                return Round::Warning;
            }
            if (random && !chance()) return Round::Again;
            s.SensoVersoLinea[a] = false;
            s.SensoVersoStazione[a] = true;
            row.set(senso, towards);
            row.set(richieste, kNull);
            clear = true;
        }
        // The acceptance is tested on the "12" group from both ends.
        if (row.text(c12Senso) == (side1 ? k21 : k12) && row.text(c12Richieste) == (side1 ? k12 : k21) &&
            row.text(c12Occupazione) == kLibera) {
            if (random && !chance()) return Round::Again;
            s.SensoVersoLinea[a] = true;
            s.SensoVersoStazione[a] = false;
            row.set(senso, away);
            row.set(richieste, kNull);
            clear = true;
        }
        return Round::Done;
    };

    try {
        db::Transaction tx(ctx_.line);
        // Starting again ends within a few rounds with a one-in-ten chance;
        // the bound only guards against a broken random source.
        for (int n = 0; n < 1000; ++n) {
            LineaRecord row;
            bool side1 = true;
            if (!readLinea(ctx_.line, ctx_.NomeStazione, s.AccessoPdsAdiacente[a], &row, &side1)) break;
            clear = false;
            const Round r = round(row, side1);
            if (r == Round::Again) continue;
            if (r == Round::Done) {
                row.store(ctx_.line);
                if (clear) s.RichiestaSensoInCorso[a] = false;
            }
            break;
        }
        tx.commit();
    } catch (const db::DbError&) {
        // Ends where it got, as every desk command does.
    }

    // Shown after the line file is released: a message box may stay open.
    if (!warning.isEmpty())
        warnOnce(a, warning);
    else
        warned_.remove(a);
}

void LineBlock::warnOnce(int a, const QString& text) {
    if (warned_.value(a) == text) return;
    const QString key = QString::number(a) + QLatin1Char('|') + text;
    if (showing_.contains(key)) return;
    warned_.insert(a, text);
    showing_.insert(key);
    if (ctx_.op) ctx_.op->warn(text);
    showing_.remove(key);
}

// ------------------------------------------------------------------ levers

bool LineBlock::readLever(int id, const QString& tipo, Lever* out) const {
    const auto rs =
        ctx_.station->query(QStringLiteral("SELECT ID, Tipo, Sottotipo, Numero FROM banco WHERE ID = ?"), {id});
    if (rs.empty() || rs.text(0, 1).compare(tipo, Qt::CaseInsensitive) != 0) return false;
    out->id = id;
    out->tipo = rs.text(0, 1);
    out->sottotipo = rs.text(0, 2);
    out->numero = static_cast<int>(rs.integer(0, 3));
    return true;
}

void LineBlock::setLever(const Lever& l, const QString& sottotipo) {
    ctx_.station->exec(QStringLiteral("UPDATE banco SET Sottotipo = ? WHERE ID = ?"), {sottotipo, l.id});
    if (ctx_.desk) ctx_.desk->setPicture(l.id, ctx_.deskFolder + l.tipo + sottotipo + QStringLiteral(".gif"), 0);
}

// The TlB lamp digit: dark while the block section is occupied.
QString LineBlock::tlbDigit(int n) const {
    const Stati& s = *ctx_.stati;
    return s.LineaOccupata.contains(n) && s.LineaOccupata[n] ? QStringLiteral("0") : QStringLiteral("1");
}

void LineBlock::TmRCsMouseDown(int id, int button) {
    Stati& s = *ctx_.stati;
    Lever l;
    try {
        if (!readLever(id, QStringLiteral("TmRCs"), &l)) return;
        const int n = l.numero;
        if (!s.RichiestaSensoInCorso.contains(n)) return;
        if (button == 2 && l.sottotipo == QLatin1String("00C")) {
            setLever(l, QStringLiteral("01dx"));
            if (!s.SensoVersoLinea[n]) {
                s.RichiestaSensoInCorso[n] = true;
                warned_.remove(n);   // the operator's own command answers again
                PSenBA(n);
                tellPending(n);
            } else {
                notice(QStringLiteral("Senso di blocco verso %1 già stabilito: nessuna richiesta.").arg(s.AccessoPdsAdiacente[n]));
            }
        } else if (button == 1 && l.sottotipo == QLatin1String("01dx")) {
            setLever(l, QStringLiteral("00C"));
            if (s.BloccoGuasto.contains(n) && s.BloccoGuasto[n]) {
                notice(QStringLiteral("Blocco %1 guasto.").arg(n));
            } else {
                s.RichiestaSensoInCorso[n] = true;
                warned_.remove(n);
                PSenBA(n);
                tellPending(n);
            }
        } else if (button == 1 || button == 2) {
            notice(QStringLiteral("Levetta TmRCs %1 già %2.")
                       .arg(n)
                       .arg(button == 2 ? QStringLiteral("girata a destra") : QStringLiteral("al centro")));
        }
    } catch (const db::DbError&) {
    }
}

void LineBlock::notice(const QString& text) {
    if (ctx_.MostraAvviso) ctx_.MostraAvviso(text, 0);
}

void LineBlock::tellPending(int a) {
    Stati& s = *ctx_.stati;
    // Settled, or a warning box has said why.
    if (!s.RichiestaSensoInCorso[a] || warned_.contains(a)) return;
    const QString other = s.AccessoPdsAdiacente[a];
    QString why = QStringLiteral("non accolta da %1").arg(other);
    LineaRecord row;
    bool side1 = true;
    if (readLinea(ctx_.line, ctx_.NomeStazione, other, &row, &side1)) {
        const bool trackS = s.AccessoBinario[a] == QLatin1String("S");
        const bool group21 = side1 ? trackS : !trackS;
        // The axle-counter block looks at the "12" occupation from both ends.
        const bool bca = row.text(cTipoBlocco).left(3) == QLatin1String("BCA");
        if (row.text(bca || !group21 ? c12Occupazione : c21Occupazione) != kLibera)
            why = QStringLiteral("linea occupata");
        else if (s.SensoVersoStazione[a])
            why = QStringLiteral("senso stabilito verso la stazione");
        else if (row.yes(cAccettazioneCasuale))
            why = QStringLiteral("in attesa dell'accettazione di %1").arg(other);
    }
    notice(QStringLiteral("Richiesta di senso verso %1 non ancora accolta: %2.").arg(other, why));
}

void LineBlock::TlBMouseDown(int id, int button) {
    Lever l;
    try {
        if (!readLever(id, QStringLiteral("TlB"), &l)) return;
        const int n = l.numero;
        const QString d = tlbDigit(n);
        if (button == 1) {
            if (l.sottotipo.mid(1) == QLatin1String("C")) {
                // The question is asked with no database work pending.
                const bool yes = ctx_.op && ctx_.op->askYesNo(
                                                QStringLiteral("Spiombare levetta TlBca n° %1?").arg(n), kTitoloSpiombamento);
                if (yes) setLever(l, d + QStringLiteral("Csp"));
            } else if (l.sottotipo.mid(1) == QLatin1String("Csp")) {
                setLever(l, QStringLiteral("0sx"));
                ctx_.stati->TlBCountdown = 5;
                if (tmrTlB_) {
                    tmrTlB_->tag = QString::number(n);
                    tmrTlB_->start();
                }
            }
        } else if (button == 2) {
            setLever(l, d + QStringLiteral("C"));
        }
    } catch (const db::DbError&) {
    }
}

void LineBlock::TlBMouseUp(int id, int button) {
    if (button != 1) return;
    Lever l;
    try {
        if (!readLever(id, QStringLiteral("TlB"), &l)) return;
        // A sealed lever does not move: the release after a seal question
        // answered "No" leaves it sealed.
        if (l.sottotipo != QLatin1String("0sx") && l.sottotipo.mid(1) != QLatin1String("Csp")) return;
        setLever(l, tlbDigit(l.numero) + QStringLiteral("Csp"));
        if (tmrTlB_) tmrTlB_->stop();
    } catch (const db::DbError&) {
    }
}

void LineBlock::tmrTlBTick() {
    Stati& s = *ctx_.stati;
    if (s.TlBCountdown != 0) {
        --s.TlBCountdown;
        return;
    }
    // The lever was held through five further ticks: free the section.
    bool ok = false;
    const int n = tmrTlB_ ? tmrTlB_->tag.toInt(&ok) : 0;
    auto done = [this] {
        if (!tmrTlB_) return;
        tmrTlB_->tag.clear();
        tmrTlB_->stop();
    };
    if (!ok || !s.LineaOccupata.contains(n) || !s.AccessoBinario.contains(n)) return done();
    try {
        const auto lever = ctx_.station->query(
            QStringLiteral("SELECT ID, Tipo, Sottotipo, Numero FROM banco WHERE Tipo = 'TlB' AND Numero = ?"), {n});
        if (!lever.empty())
            setLever(Lever{static_cast<int>(lever.integer(0, 0)), lever.text(0, 1), lever.text(0, 2), n},
                     tlbDigit(n) + QStringLiteral("Csp"));
        s.LineaOccupata[n] = false;

        const QString& me = ctx_.NomeStazione;
        const QString& other = s.AccessoPdsAdiacente[n];
        db::Transaction tx(ctx_.line);
        const auto rs = ctx_.line->query(
            QStringLiteral("SELECT Estremo1, Estremo2, \"12_occupazione\", \"12_senso\", \"21_occupazione\", \"21_senso\" "
                           "FROM linea WHERE (Estremo1 = ? AND Estremo2 = ?) OR (Estremo2 = ? AND Estremo1 = ?)"),
            {me, other, me, other});
        if (!rs.empty()) {
            const QString track = s.AccessoBinario[n];
            const bool atEnd2 = rs.text(0, 1).compare(me, Qt::CaseInsensitive) == 0;
            QString occupazione = atEnd2 ? QStringLiteral("21_occupazione") : QStringLiteral("12_occupazione");
            QString senso;
            if (track == QLatin1String("S"))
                occupazione = atEnd2 ? QStringLiteral("12_occupazione") : QStringLiteral("21_occupazione");
            else if (track == QLatin1String("U"))
                senso = atEnd2 ? QStringLiteral("21_senso") : QStringLiteral("12_senso");
            const db::Params key{rs.at(0, 0), rs.at(0, 1)};
            ctx_.line->exec(QStringLiteral("UPDATE linea SET \"%1\" = ? WHERE Estremo1 = ? AND Estremo2 = ?").arg(occupazione),
                            {kLibera, key[0], key[1]});
            if (!senso.isEmpty())
                ctx_.line->exec(QStringLiteral("UPDATE linea SET \"%1\" = ? WHERE Estremo1 = ? AND Estremo2 = ?").arg(senso),
                                {kNull, key[0], key[1]});
        }
        tx.commit();
    } catch (const db::DbError&) {
    }
    done();
}

}  // namespace orv
