/*
 * Handles the desk's line-block commands: the TmRCs direction-request lever, the TlB seal lever
 * with its hold timer, and PSenBA, which applies a pending direction request to the section row
 * shared with the neighbouring station in the line database. Levers are read and written in the
 * banco table and mirrored as desk pictures. RichiestaSensoInCorso, the SensoVerso flags,
 * LineaOccupata and TlBCountdown live in Stati, shared with the rest of the interlocking. warned_
 * and showing_ keep one warning per access from repeating. A TlB press on an unsealed lever starts
 * the countdown timer, and a release before it runs out stops it.
 */
#include "interlocking/LineBlock.h"

#include "common/DeskView.h"
#include "corvel/LineSection.h"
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

// The texts this block compares against and writes into the line section's direction, request and
// occupation columns.
const QString kNull = QStringLiteral("NULL"), kLibera = QStringLiteral("270SV"), kOccupata = QStringLiteral("AC");

using corvel::GroupColumn;
using corvel::LineGroup;
using corvel::LineSection;

// A group's direction or request as the block reads it: a missing value
// reads as "NULL", the text the line database uses for "none".
QString code(const LineSection& row, LineGroup g, GroupColumn c) {
    const QVariant& v = row.value(g, c);
    return v.isNull() ? kNull : v.toString();
}

}  // namespace

// The timer exists only when a host is given. Its handler captures `this`, so the destructor
// destroys it through the same host.
LineBlock::LineBlock(LineBlockContext ctx) : ctx_(std::move(ctx)) {
    if (ctx_.timers) {
        tmrTlB_ = ctx_.timers->createTimer(QStringLiteral("tmrTlB"), 1000);
        tmrTlB_->setHandler([this](SimTimer&) { tmrTlBTick(); });
    }
}

LineBlock::~LineBlock() {
    if (tmrTlB_ && ctx_.timers) ctx_.timers->destroyTimer(tmrTlB_);
}

// True only when a random source exists and below(10) returns 0.
bool LineBlock::chance() { return ctx_.station->random && ctx_.station->random->below(10) == 0; }

// ------------------------------------------------------------------ PSenBA

void LineBlock::PSenBA(int a) {
    // Acts only while a request is pending for access `a`. With none, the remembered warning is
    // dropped so a later one is shown again.
    Stati& s = *ctx_.station->stati;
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

    // One pass over a freshly read row. It sets `warning` and `clear` through the capture and
    // changes the row only in memory; the caller decides whether to store it.
    auto round = [&](LineSection& row) -> Round {
        const bool side1 = row.stationAtEstremo1();
        const QString tipo = row.blockKind();
        const bool single = row.singleTrack();
        const bool free = code(row, LineGroup::G12, GroupColumn::Occupazione) == kLibera;
        const bool random = row.accettazioneCasuale();

        if (tipo == QLatin1String("BCA")) {
            // The axle-counter block works on the "12" group from both ends.
            const QString r = code(row, LineGroup::G12, GroupColumn::StatoRichieste);
            const QString senso = code(row, LineGroup::G12, GroupColumn::Senso);
            // BCA with no direction set, the section free and a request away from the station or
            // none. If the direction already points toward the line it is released to "NULL";
            // otherwise it is set away. A single track mirrors the change onto group 21.
            if (senso == kNull && free && (r == row.awayDirection() || r == kNull)) {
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
                    value = row.awayDirection();
                }
                row.setSenso(LineGroup::G12, value);
                row.setStatoRichieste(LineGroup::G12, kNull);
                if (single) {
                    row.setSenso(LineGroup::G21, value);
                    row.setStatoRichieste(LineGroup::G21, kNull);
                }
                clear = true;
            } else if (senso != kNull && free && s.SensoVersoLinea[a]) {
                s.SensoVersoLinea[a] = false;
                s.SensoVersoStazione[a] = false;
                row.setSenso(LineGroup::G12, kNull);
                if (single) row.setSenso(LineGroup::G21, kNull);
                clear = true;
            }
            return Round::Done;
        }

        if (tipo == QLatin1String("BAc")) {
            // BAc accepts only when the departure group already runs away from the station, and
            // then only while the "12" group is not occupied by kOccupata.
            if (code(row, row.departureGroup(), GroupColumn::Senso) != row.awayDirection()) {
                warning = kAvvisoInversione;
                return Round::Warning;
            }
            if (code(row, LineGroup::G12, GroupColumn::Occupazione) != kOccupata) {
                // A refusal ends the pass at end 1 of the section; from the other end the row is
                // read again and retried.
                if (random && !chance()) return side1 ? Round::Done : Round::Again;
                s.SensoVersoLinea[a] = true;
                s.SensoVersoStazione[a] = false;
                clear = true;
            }
            return Round::Done;
        }

        // Any kind other than BCA, BAc or BAB only warns.
        if (tipo != QLatin1String("BAB")) {
            warning = kAvvisoTipoBlocco;
            return Round::Warning;
        }

        // BAB: first a reversal towards the station (needs the central
        // controller's consent), then a request away from it, both on the
        // group of the trains leaving the station.
        const LineGroup own = row.departureGroup();
        const QString away = row.awayDirection();
        const QString towards = row.towardsDirection();
        // The first step turns a pending request toward the station on a free section into that
        // direction, provided the central controller's consent is set.
        if (code(row, own, GroupColumn::Senso) == away && code(row, own, GroupColumn::StatoRichieste) == towards &&
            free) {
            if (!row.consensoInversione()) {
                warning = kAvvisoConsenso;
                return Round::Warning;
            }
            if (random && !chance()) return Round::Again;
            s.SensoVersoLinea[a] = false;
            s.SensoVersoStazione[a] = true;
            row.setSenso(own, towards);
            row.setStatoRichieste(own, kNull);
            clear = true;
        }
        // The acceptance is tested on the "12" group from both ends.
        if (code(row, LineGroup::G12, GroupColumn::Senso) == towards &&
            code(row, LineGroup::G12, GroupColumn::StatoRichieste) == away &&
            code(row, LineGroup::G12, GroupColumn::Occupazione) == kLibera) {
            // When the departure group is "12", the first step's result can satisfy this test in
            // the same pass.
            if (random && !chance()) return Round::Again;
            s.SensoVersoLinea[a] = true;
            s.SensoVersoStazione[a] = false;
            row.setSenso(own, away);
            row.setStatoRichieste(own, kNull);
            clear = true;
        }
        return Round::Done;
    };

    try {
        db::Transaction tx(ctx_.station->lineDb);
        // Starting again ends within a few rounds with a one-in-ten chance;
        // the bound only guards against a broken random source.
        for (int n = 0; n < 1000; ++n) {
            // The row is read again at each pass, so a retry sees the stored values and drops the
            // previous pass's in-memory changes. With no row, the loop ends without storing.
            auto row = LineSection::find(*ctx_.station->lineDb, ctx_.station->NomeStazione, s.AccessoPdsAdiacente[a]);
            if (!row) break;
            clear = false;
            const Round r = round(*row);
            if (r == Round::Again) continue;
            if (r == Round::Done) {
                // Only a settled pass is stored; a warning leaves the row as it was. The request
                // is cleared only when something changed.
                row->store(*ctx_.station->lineDb);
                if (clear) s.RichiestaSensoInCorso[a] = false;
            }
            break;
        }
        tx.commit();
    } catch (const db::DbError&) {
        // Ends where it got, as every desk command does.
    }

    // Shown after the line file is released: a message box may stay open.
    if (!warning.isEmpty()) warnOnce(a, warning);
    else warned_.remove(a);
}

void LineBlock::warnOnce(int a, const QString& text) {
    // Nothing is shown when the same text was already shown for this access. showing_ stops a
    // nested call with the same access and text while op->warn is still running.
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
    // Returns false when there is no row or when Tipo differs from `tipo` ignoring case; `out` is
    // then left untouched.
    const auto rs = ctx_.station->stationDb->query(
        QStringLiteral("SELECT ID, Tipo, Sottotipo, Numero FROM banco WHERE ID = ?"), {id});
    if (rs.empty() || rs.text(0, 1).compare(tipo, Qt::CaseInsensitive) != 0) return false;
    out->id = id;
    out->tipo = rs.text(0, 1);
    out->sottotipo = rs.text(0, 2);
    out->numero = static_cast<int>(rs.integer(0, 3));
    return true;
}

void LineBlock::setLever(const Lever& l, const QString& sottotipo) {
    ctx_.station->stationDb->exec(QStringLiteral("UPDATE banco SET Sottotipo = ? WHERE ID = ?"), {sottotipo, l.id});
    // The picture name is folder + tipo + sottotipo + ".gif". Example: a TlB lever set to "1Csp"
    // shows "TlB1Csp.gif".
    if (ctx_.desk) ctx_.desk->setPicture(l.id, ctx_.deskFolder + l.tipo + sottotipo + QStringLiteral(".gif"), 0);
}

// The TlB lamp digit: dark while the block section is occupied.
QString LineBlock::tlbDigit(int n) const {
    const Stati& s = *ctx_.station->stati;
    // Example: LineaOccupata[2] true gives "0"; an unknown index gives "1".
    return s.LineaOccupata.contains(n) && s.LineaOccupata[n] ? QStringLiteral("0") : QStringLiteral("1");
}

// Button 2 on a lever at "00C" sets "01dx" and raises a request unless the direction already
// points toward the line. Button 1 on "01dx" sets "00C" and raises a request unless the block is
// failed. Any other press only reports the lever's position. Numbers without an access are
// ignored.
void LineBlock::TmRCsMouseDown(int id, int button) {
    Stati& s = *ctx_.station->stati;
    Lever l;
    try {
        if (!readLever(id, QStringLiteral("TmRCs"), &l)) return;
        const int n = l.numero;
        if (!s.RichiestaSensoInCorso.contains(n)) return;
        if (button == 2 && l.sottotipo == QLatin1String("00C")) {
            setLever(l, QStringLiteral("01dx"));
            if (!s.SensoVersoLinea[n]) {
                s.RichiestaSensoInCorso[n] = true;
                warned_.remove(n);  // the operator's own command answers again
                PSenBA(n);
                tellPending(n);
            } else {
                notice(QStringLiteral("Senso di blocco verso %1 già stabilito: nessuna richiesta.")
                           .arg(s.AccessoPdsAdiacente[n]));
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
    Stati& s = *ctx_.station->stati;
    // Settled, or a warning box has said why.
    if (!s.RichiestaSensoInCorso[a] || warned_.contains(a)) return;
    const QString other = s.AccessoPdsAdiacente[a];
    QString why = QStringLiteral("non accolta da %1").arg(other);
    if (const auto row = LineSection::find(*ctx_.station->lineDb, ctx_.station->NomeStazione, other)) {
        // The axle-counter block looks at the "12" occupation from both
        // ends, the others at the access's own track.
        const bool bca = row->blockKind() == QLatin1String("BCA");
        const LineGroup g = bca ? LineGroup::G12 : row->trackGroup(s.AccessoBinario[a]);
        // The reason is chosen in order: section occupied, direction already toward the station,
        // random acceptance pending, otherwise not accepted by the neighbour.
        if (code(*row, g, GroupColumn::Occupazione) != kLibera) why = QStringLiteral("linea occupata");
        else if (s.SensoVersoStazione[a]) why = QStringLiteral("senso stabilito verso la stazione");
        else if (row->accettazioneCasuale()) why = QStringLiteral("in attesa dell'accettazione di %1").arg(other);
    }
    notice(QStringLiteral("Richiesta di senso verso %1 non ancora accolta: %2.").arg(other, why));
}

// The sottotipo is a lamp digit followed by "C" or "Csp". Button 1 on "C" asks before unsealing to
// digit+"Csp". Button 1 on "Csp" sets "0sx", sets the countdown to 5 and starts the timer for this
// number. Button 2 reseals to digit+"C". Example: with the section occupied, "0C" answered yes
// becomes "0Csp".
void LineBlock::TlBMouseDown(int id, int button) {
    Lever l;
    try {
        if (!readLever(id, QStringLiteral("TlB"), &l)) return;
        const int n = l.numero;
        const QString d = tlbDigit(n);
        if (button == 1) {
            if (l.sottotipo.mid(1) == QLatin1String("C")) {
                // The question is asked with no database work pending.
                const bool yes = ctx_.op && ctx_.op->askYesNo(QStringLiteral("Spiombare levetta TlBca n° %1?").arg(n),
                                                              kTitoloSpiombamento);
                if (yes) setLever(l, d + QStringLiteral("Csp"));
            } else if (l.sottotipo.mid(1) == QLatin1String("Csp")) {
                setLever(l, QStringLiteral("0sx"));
                // The tick lowers this value five times and acts on the sixth tick, provided the
                // lever is not released first.
                ctx_.station->stati->TlBCountdown = 5;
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
    // Only the release of button 1 counts. A lever at "0sx" or any "…Csp" goes back to digit+"Csp"
    // and the timer stops, which cancels a countdown that has not run out.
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
    Stati& s = *ctx_.station->stati;
    // Counts the countdown down to 0 first; only a tick that finds it at 0 frees the section.
    if (s.TlBCountdown != 0) {
        --s.TlBCountdown;
        return;
    }
    // The lever was held through five further ticks: free the section.
    bool ok = false;
    // The access number comes from the tag set at the press. A missing or unreadable tag, or an
    // unknown access, just stops the timer.
    const int n = tmrTlB_ ? tmrTlB_->tag.toInt(&ok) : 0;
    auto done = [this] {
        if (!tmrTlB_) return;
        tmrTlB_->tag.clear();
        tmrTlB_->stop();
    };
    if (!ok || !s.LineaOccupata.contains(n) || !s.AccessoBinario.contains(n)) return done();
    try {
        const auto lever = ctx_.station->stationDb->query(
            QStringLiteral("SELECT ID, Tipo, Sottotipo, Numero FROM banco WHERE Tipo = 'TlB' AND Numero = ?"), {n});
        // The lever is set back to "…Csp" with the digit worked out before LineaOccupata is
        // cleared.
        if (!lever.empty())
            setLever(Lever{static_cast<int>(lever.integer(0, 0)), lever.text(0, 1), lever.text(0, 2), n},
                     tlbDigit(n) + QStringLiteral("Csp"));
        // The state is cleared before the line transaction, so a database error afterwards leaves
        // the state free even if the section row is not updated.
        s.LineaOccupata[n] = false;

        db::Transaction tx(ctx_.station->lineDb);
        if (auto sec = LineSection::find(*ctx_.station->lineDb, ctx_.station->NomeStazione, s.AccessoPdsAdiacente[n])) {
            // The access's own track is freed; a single track loses its direction too.
            const QString track = s.AccessoBinario[n];
            const LineGroup g = sec->trackGroup(track);
            sec->setOccupazione(g, kLibera);
            // Only track "U" also loses its direction.
            if (track == QLatin1String("U")) sec->setSenso(g, kNull);
            sec->store(*ctx_.station->lineDb);
        }
        tx.commit();
    } catch (const db::DbError&) {
    }
    // The timer is stopped and its tag cleared both after success and after a database error.
    done();
}

}  // namespace orv
