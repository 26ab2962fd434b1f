/*
 * Runs the waiting rules for one train at a time on behalf of Movement, borrowing its context, its
 * track data and its record parsing. inStation reads the state code from the first word of stato
 * and counts its numeric words down by one per call. It moves the train to its next state, and
 * puts it in motion with state "0" when a signal, a track circuit or a countdown allows. A state
 * it cannot read sets the train aside through Movement. onLine handles trains out on the line: it
 * counts down help after a failure and draws random failures and delays, which it charges through
 * the library object. Apart from phone calls, log lines and library events, both change only the
 * record they are given.
 */
#include "field/Waiting.h"

#include <cmath>

#include "corvel/cmdl1.h"
#include "common/PhoneLine.h"
#include "field/Movement.h"
#include "util/Random.h"
#include "util/Vb.h"

namespace orv {

FieldContext& Waiting::ctx() const { return m_.context(); }

// Without a random object every draw is 0.5.
double Waiting::rnd() const { return ctx().station->random ? ctx().station->random->next() : 0.5; }

void Waiting::call(const QString& chiamante, const QString& testo, const QString& tipo) {
    if (ctx().telephone) ctx().telephone->RiceviComunicazione(chiamante, testo, tipo);
}

int Waiting::signalAhead(TrainRecord& t) const {
    // 0 means no signal: an unreadable position, a train on the line (head 0), a buffer stop or
    // unreadable switch ahead, or no main signal between the head and the next circuit.
    if (!t.parsePosition() || t.chain.empty() || t.chain.front() <= 0) return 0;
    const int c = t.chain.front();
    const int x = m_.nextCircuit(t, c);
    if (x < 0) return 0;
    const TrackData::SignalRef* s = m_.track().mainSignal(c, x);
    return s ? s->numero : 0;
}

void Waiting::inStation(TrainRecord& t) {
    FieldContext& c = ctx();
    Stati& st = *c.station->stati;
    const QString code = t.words.value(0);
    const int n = t.numero;
    const std::int32_t now = c.station->now();
    // Word i as a whole number; a word that is there but is no number sets
    // the train aside.
    bool bad = false;
    // Example: the word "12.7" gives 12. "abc", infinity or 3e9 sets bad and gives the default. A
    // missing word gives the default without setting bad.
    auto word = [&](int i, int dflt) {
        if (i >= t.words.size()) return dflt;
        bool ok = false;
        const double v = t.words[i].toDouble(&ok);
        if (!ok || !std::isfinite(v) || std::abs(v) > 2e9) {
            bad = true;
            return dflt;
        }
        return static_cast<int>(v);
    };
    // A third word, when present, is used, and an unreadable one sets bad; only without one is the
    // signal found from the track ahead.
    auto signalWord = [&] {
        const int g = word(2, 0);
        return (t.words.size() > 2) ? g : signalAhead(t);
    };
    auto aspect = [&](int id) {
        return c.station->stationDb->scalar(QStringLiteral("SELECT Sottotipo_ente FROM enti WHERE ID = ?"), {id});
    };
    auto headTipo = [&] {
        if (!t.parsePosition() || t.chain.empty()) return QString();
        return m_.track().circuit(t.chain.front()).tipoCdb;
    };
    auto departure = [&] {
        if (c.lib) c.lib->RegistraEvento(QStringLiteral("Partenza"), n, now, c.station->NomeStazione);
    };
    auto effectiveDeparture = [&]() -> QVariant {
        return c.station->lineDb->scalar(
            QStringLiteral("SELECT Effettiva_partenza FROM circolazione WHERE Numero = ? AND Stazione = ?"),
            {n, c.station->NomeStazione});
    };

    if (code == QLatin1String("10")) {
        int cd = word(1, 0);
        const int g = signalWord();
        if (bad) return m_.putAside(t, QStringLiteral("stato non leggibile"));
        const int id = m_.track().mainSignalId(g);
        if (id == 0) return m_.putAside(t, QStringLiteral("il segnale %1 non esiste").arg(g));
        // Any aspect other than R, including no value, counts as cleared.
        if (aspect(id).toString() != QLatin1String("R")) {
            const QString h = headTipo();
            // At a head circuit of type "stazionamento DM" the train moves to state 12, which
            // stands until something else writes it.
            if (h == QLatin1String("stazionamento DM")) {
                t.stato = QStringLiteral("12 %1").arg(g);
                return;  // the speed is left as it is
            }
            t.stato = QStringLiteral("0");
            t.velocita = 10;
            if (h == QLatin1String("stazionamento")) departure();
            return;
        }
        // The call rings once. "10 2 g" becomes "10 1 g", then "10 0 g"; the next call rings and
        // writes "10 -1 g", and a negative count then stays without further calls.
        if (cd > 0) {
            --cd;
        } else if (cd == 0) {
            call(QStringLiteral("PdM %1").arg(n), QStringLiteral("Treno %1 fermo al segnale %2").arg(n).arg(g),
                 QStringLiteral("Attesa segnale"));
            cd = -1;
        }
        t.stato = QStringLiteral("10 %1 %2").arg(cd).arg(g);
        t.velocita = 0;
    } else if (code == QLatin1String("11")) {
        // Waits for track circuit x to free; a missing x reads as -1 and sets the train aside.
        const int x = word(1, -1);
        if (bad || x < 0) return m_.putAside(t, QStringLiteral("stato non leggibile"));
        if (st.CdbLibero[x]) t.stato = QStringLiteral("0");
        t.velocita = 0;
    } else if (code == QLatin1String("14")) {
        int cd = word(1, 0);
        // Unlike state 10, the low signal number is read only from word 2, never from the track.
        const int g = word(2, 0);
        if (bad) return m_.putAside(t, QStringLiteral("stato non leggibile"));
        const int id = m_.track().lowSignalId(g);
        if (id == 0) return m_.putAside(t, QStringLiteral("il segnale basso %1 non esiste").arg(g));
        // The aspect On frees the train as "0 MAN"; otherwise the countdown and its single call
        // work as in state 10.
        if (aspect(id).toString() == QLatin1String("On")) {
            t.stato = QStringLiteral("0 MAN");
            t.velocita = 10;
            return;
        }
        if (cd > 0) {
            --cd;
        } else if (cd == 0) {
            call(QStringLiteral("PdM %1").arg(n), QStringLiteral("Treno %1 fermo al segnale basso %2").arg(n).arg(g),
                 QStringLiteral("Attesa segnale"));
            cd = -1;
        }
        t.stato = QStringLiteral("14 %1 %2").arg(cd).arg(g);
        t.velocita = 0;
    } else if (code == QLatin1String("15")) {
        int cd = word(1, 0);
        if (bad) return m_.putAside(t, QStringLiteral("stato non leggibile"));
        // This call repeats: at 0 or below it rings and restarts from 60, so at one call per tick
        // it rings every 61 ticks.
        if (cd > 0) {
            --cd;
        } else {
            call(QStringLiteral("PdM %1").arg(n),
                 QStringLiteral("Treno %1 fermo a seguito ordine del DM. In attesa nulla osta DM per ripresa marcia.")
                     .arg(n),
                 QStringLiteral("Attesa nulla osta DM"));
            cd = 60;
        }
        t.stato = QStringLiteral("15 %1").arg(cd);
        t.velocita = 0;
    } else if (code == QLatin1String("20")) {
        int s = word(1, 0);
        const int g = signalWord();
        if (bad) return m_.putAside(t, QStringLiteral("stato non leggibile"));
        // s is counted down first, and every test below, the announcements included, uses the new
        // value.
        s -= 1;
        const QString gw = g > 0 ? QStringLiteral(" %1").arg(g) : QString();
        QVariant e = effectiveDeparture();
        // A query that gives no value at all sets the train aside; a NULL departure time is
        // accepted.
        if (!e.isValid())
            return m_.putAside(t, QStringLiteral("manca l'orario del treno a %1").arg(c.station->NomeStazione));
        if (s <= 0) {
            // When the dwell ends with the departure time still ahead, the train waits for it plus
            // 0 to 9: 40 ahead with rnd 0.35 gives "22 43". Otherwise preparation starts: rnd 0.5
            // with TempoMedioPreparazionePartenza 30 gives "21 15".
            if (!e.isNull() && e.toLongLong() > now)
                t.stato =
                    QStringLiteral("22 %1").arg(e.toLongLong() + static_cast<long long>(vb::Int(rnd() * 10)) - now) +
                    gw;
            else
                t.stato =
                    QStringLiteral("21 %1").arg(static_cast<int>(vb::Int(rnd() * c.TempoMedioPreparazionePartenza))) +
                    gw;
        } else {
            t.stato = QStringLiteral("20 %1").arg(s) + gw;
        }
        t.velocita = 0;
        // Announcements and the automatic departure route.
        e = effectiveDeparture();
        const bool verifica = c.VerificaAs && c.VerificaAs();
        // More than 300 before departure, "Pronto" plays at s 300, 120 and 30. Otherwise
        // "Partenza" plays at 300, 120, 30 and 5, and at s 4 the departure route is requested
        // whether or not VerificaAs holds.
        if (!e.isNull() && e.toLongLong() - now > 300) {
            if (verifica && (s == 300 || s == 120 || s == 30) && c.AutAsSintesiVocale)
                c.AutAsSintesiVocale(n, QStringLiteral("Pronto"), QString(), QString());
        } else {
            if (verifica && (s == 300 || s == 120 || s == 30 || s == 5) && c.AutAsSintesiVocale)
                c.AutAsSintesiVocale(n, QStringLiteral("Partenza"), QString(), QString());
            if (s == 4 && c.RichiestaAutIt) c.RichiestaAutIt(n, QStringLiteral("Partenza"), 0);
        }
    } else if (code == QLatin1String("22")) {
        int s = word(1, 0);
        const int g = signalWord();
        if (bad) return m_.putAside(t, QStringLiteral("stato non leggibile"));
        s -= 1;
        const QString gw = g > 0 ? QStringLiteral(" %1").arg(g) : QString();
        // When the timetable wait ends, preparation starts with the same random length as after
        // the dwell.
        if (s <= 0)
            t.stato =
                QStringLiteral("21 %1").arg(static_cast<int>(vb::Int(rnd() * c.TempoMedioPreparazionePartenza))) + gw;
        else t.stato = QStringLiteral("22 %1").arg(s) + gw;
        t.velocita = 0;
    } else if (code == QLatin1String("21")) {
        int s = word(1, 0);
        const int g = signalWord();
        if (bad) return m_.putAside(t, QStringLiteral("stato non leggibile"));
        s -= 1;
        t.velocita = 0;
        if (s > 0) {
            t.stato = QStringLiteral("21 %1").arg(s) + (g > 0 ? QStringLiteral(" %1").arg(g) : QString());
            return;
        }
        // No signal ahead: nothing to wait for.
        const bool clear = g <= 0 || (st.SgnVia.contains(g) && st.SgnVia[g] && !st.SgnRosso[g]) ||
                           (st.SgnRav.contains(g) && st.SgnRav[g]);
        // When clear, the train starts and a departure event is registered. At a closed signal it
        // waits in state 10, with a countdown of AttesaSgn before the single call.
        if (clear) {
            t.stato = QStringLiteral("0");
            departure();
        } else {
            t.stato = QStringLiteral("10 %1 %2").arg(c.AttesaSgn).arg(g);
        }
    } else if (code == QLatin1String("31")) {
        int s = word(1, 0);
        if (bad) return m_.putAside(t, QStringLiteral("stato non leggibile"));
        s -= 1;
        t.velocita = 0;
        // Once the repair is done, the speed limit becomes 10 and the repair is reported by phone.
        if (s <= 0) {
            t.stato = QStringLiteral("0");
            t.velocitaMax = 10;
            call(QStringLiteral("PdC Treno %1").arg(n), QStringLiteral("Guasto riparato."),
                 QStringLiteral("Informazione"));
        } else {
            t.stato = QStringLiteral("31 %1").arg(s);
        }
    } else if (code == QLatin1String("4")) {
        // End of run. Left standing for ever, the set would hold its platform
        // and every later train timetabled there would wait at the entry
        // signal: the passengers get off, then the set is taken out of
        // service (it leaves the simulation as a train that ends its run at
        // another station: back on the line, no longer running). The
        // countdown is word 2, after the signal word.
        const int g = word(1, 0);
        // The count word is parsed only when present, so a short "4 g" starts the full
        // kRitiroSeconds countdown.
        int left = t.words.size() > 2 ? word(2, kRitiroSeconds) : kRitiroSeconds;
        if (bad) return m_.putAside(t, QStringLiteral("stato non leggibile"));
        left -= 1;
        t.velocita = 0;
        if (left > 0) {
            t.stato = QStringLiteral("4 %1 %2").arg(g).arg(left);
        } else {
            t.pos1 = QStringLiteral("L");
            // pos2 is S when senso is true and D when it is false.
            t.pos2 = t.senso ? QStringLiteral("S") : QStringLiteral("D");
            t.stato = QStringLiteral("0");
            if (c.ScriviLog) c.ScriviLog(QStringLiteral("Treno %1 a fine corsa ritirato dal servizio").arg(n));
        }
    } else {
        // "12", "13", "30", "32" and any other code: the train stands
        // until somebody else writes its state.
    }
}

void Waiting::onLine(TrainRecord& t) {
    FieldContext& c = ctx();
    const std::int32_t now = c.station->now();
    // Takes the first non-empty word, so leading blanks do not hide the code.
    const QString code = t.stato.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    // Help sent to a train that failed on the line reaches it there: the
    // countdown runs as in the station, otherwise the train would carry its
    // failure into the next station and stand on the access track for the
    // whole countdown. Out there nobody watches it by the second: it goes
    // down a minute at each turn of the clock's minute, and by the second
    // over its last minute (every train of the line may be waiting for
    // help when failures are frequent, and each write costs).
    if (code == QLatin1String("31")) {
        bool ok = false;
        int s = t.stato.section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty).toInt(&ok);
        // An unreadable count leaves the state untouched.
        if (!ok) return;
        // Example: "31 150" becomes 90, then 30 at the next two minute turns, then 29, 28 and so
        // on at each call. A count above 60 stays unchanged between minute turns.
        if (s > 60) {
            if (!minuteTurned_) return;
            s -= 60;
        } else {
            s -= 1;
        }
        if (s <= 0) {
            t.stato = QStringLiteral("0");
            t.velocitaMax = 10;
            call(QStringLiteral("PdC Treno %1").arg(t.numero), QStringLiteral("Guasto riparato."),
                 QStringLiteral("Informazione"));
        } else {
            t.stato = QStringLiteral("31 %1").arg(s);
        }
        return;
    }
    // Trains in any state starting with 3 draw no new failure. The chance per call is
    // (ProbabilitaGuasti/1500)^2.5, so 150 gives about 0.0032 and 0 gives none. A failure charges
    // a delay of 1500 to 7199, and no delay is drawn on that call.
    if (!code.startsWith(QLatin1Char('3')) && rnd() < std::pow(c.ProbabilitaGuasti / 1500.0, 2.5)) {
        t.stato = QStringLiteral("30");
        const int delay = vb::CInt(vb::Int(rnd() * 5700) + 1500);
        if (c.lib) c.lib->RitardaTreno(t.numero, delay, now, c.lib->CausaRitardo(QStringLiteral("Guasto")));
        return;
    }
    // The chance per call is intervalMs*ProbabilitaRitardi/3600 out of 5,000,000: 1000 ms and 36
    // give 10 in 5,000,000.
    if (rnd() * 5000000.0 < static_cast<double>(c.intervalMs) * c.ProbabilitaRitardi / 3600.0) {
        const double r1 = rnd();
        const double r2 = rnd();
        // The delay runs from about -Puntualita/2 up to Puntualita. Puntualita 120 with r1 0.5 and
        // r2 0.75 gives 90 - 30 = 60, and the result can be negative.
        const int delay = vb::CInt(vb::Int(r2 * c.Puntualita) - vb::Int(r1 * c.Puntualita / 2.0));
        if (c.lib) c.lib->RitardaTreno(t.numero, delay, now);
    }
}

}  // namespace orv
