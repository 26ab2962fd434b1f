/*
 * Runs the desk's 1-second tick inside one station-file transaction. switches() counts commanded
 * switch movements down and completes them with ManovraDev. originLevers() blinks the TlTm levers
 * of blocked origin points. levelCrossings() counts barrier movements down and completes them with
 * ManovraPL. Counters and command flags live in the shared Stati tables, and lever codes are
 * stored at each change so the blink phase carries over to the next tick.
 */
#include "interlocking/DeskTick.h"

#include "common/DeskView.h"
#include "util/Vb.h"

namespace orv {

using namespace desk;

void DeskTick::tick() {
    if (!env_.station->stati || !env_.station->stationDb) return;
    try {
        db::Transaction tx(env_.station->stationDb);
        switches();
        originLevers();
        levelCrossings();
        tx.commit();
        // A good tick forgets the last problem, so the same problem coming back later is reported
        // again.
        lastProblem_.clear();
    } catch (const std::exception& e) {
        // Reported once while it lasts: the tick runs every second.
        const QString text = QStringLiteral("Banco di manovra: %1").arg(QString::fromUtf8(e.what()));
        if (text != lastProblem_) notice(env_, text);
        lastProblem_ = text;
    }
}

void DeskTick::blinkSwitchLever(int id, const QString& tipo, QString code, const QString& lit) {
    // Toggles the two lamp letters: "10dx" with lit "10" becomes "00dx", and the next tick turns
    // it back to "10dx".
    const QString lamps = code.left(2) == QLatin1String("00") ? lit : QStringLiteral("00");
    code = lamps + code.mid(2);
    storeSottotipo(env_, id, code);
    deskPicture(env_, id, tipo + code);
}

void DeskTick::switches() {
    Stati& s = *env_.station->stati;
    // Every commanded switch, D (1..100) and FD (above 100): FD switches set
    // by a route are completed here too, so that a route over one reaches
    // its end from the desk as it does from the keypad.
    const bool keypad = !deskInUse(env_);
    // The loop runs from 1 to the upper bound of DevComandoNormale and uses the same number to
    // index the other switch arrays.
    for (int n = 1; n <= s.DevComandoNormale.ubound(); ++n) {
        const bool toNormal = s.DevComandoNormale[n];
        const bool toReverse = s.DevComandoRovescio[n];
        if (!toNormal && !toReverse) continue;
        // In keypad mode the verification cycle moves a switch through the
        // track circuit that holds it alone; one without such a circuit (a
        // crossover sharing its circuit) is moved here, or never would be.
        if (keypad &&
            !env_.station->stationDb
                 ->query(QStringLiteral("SELECT ID FROM enti WHERE Tipo_ente LIKE 'cdb%' AND Numero_deviatoio = ?"),
                         {QString::number(n)})
                 .empty())
            continue;
        const QString tipo = n > 100 ? QStringLiteral("FD") : QStringLiteral("D");
        // A running counter only counts down. The movement completes on the first tick that finds
        // the counter at zero, so a counter of 3 ends on the fourth tick.
        if (s.DevTempoManovra[n] != 0) {
            --s.DevTempoManovra[n];
            const auto lever = env_.station->stationDb->query(
                QStringLiteral("SELECT ID, Sottotipo FROM banco WHERE Tipo = ? AND Numero = ?"), {tipo, n});
            // The lever blinks only on a desk in use, lighting the target side's lamp: "10" for
            // normal, "01" for reverse. If both commands are set, normal wins.
            if (!lever.empty() && deskInUse(env_))
                blinkSwitchLever(static_cast<int>(lever.integer(0, 0)), tipo, lever.text(0, 1),
                                 toNormal ? QStringLiteral("10") : QStringLiteral("01"));
        } else {
            ManovraDev(n, toNormal ? QStringLiteral("N") : QStringLiteral("R"));
        }
    }
}

void DeskTick::originLevers() {
    Stati& s = *env_.station->stati;
    if (!deskInUse(env_)) return;
    const auto rs = env_.station->stationDb->query(
        QStringLiteral("SELECT ID, Sottotipo, Numero FROM banco WHERE Tipo = 'TlTm' ORDER BY Numero ASC"));
    for (int r = 0; r < rs.rowCount(); ++r) {
        const int n = static_cast<int>(rs.integer(r, 2));
        if (!s.PuntoOrigineBloccatoMan.contains(n) || !s.PuntoOrigineBloccatoMan[n]) continue;
        const int id = static_cast<int>(rs.integer(r, 0));
        // Alternates between "1dx" and "0dx" on each tick; any other stored code becomes "1dx".
        const QString code = rs.text(r, 1) == QLatin1String("1dx") ? QStringLiteral("0dx") : QStringLiteral("1dx");
        storeSottotipo(env_, id, code);
        deskPicture(env_, id, QStringLiteral("TlTm") + code);
    }
}

void DeskTick::levelCrossings() {
    Stati& s = *env_.station->stati;
    const auto rs =
        env_.station->stationDb->query(QStringLiteral("SELECT ID, Sottotipo, Numero FROM banco WHERE Tipo = 'PL'"));
    for (int r = 0; r < rs.rowCount(); ++r) {
        const int n = static_cast<int>(rs.integer(r, 2));
        const int id = static_cast<int>(rs.integer(r, 0));
        QString code = rs.text(r, 1);
        // The counter is decremented before the test, so running reflects the state after this
        // tick's step.
        if (s.PLTempoManovra[n] != 0) --s.PLTempoManovra[n];
        const bool running = s.PLTempoManovra[n] != 0;
        // Closing blinks the "10" lamp and keeps "sx", or "C" for any other code. A code other
        // than "00sx" or "00C" goes dark first.
        if (s.PLInManovra[n] && s.PLVerso[n] == QLatin1String("A") && running) {
            if (code.endsWith(QLatin1String("sx")))
                code = code == QLatin1String("00sx") ? QStringLiteral("10sx") : QStringLiteral("00sx");
            else code = code == QLatin1String("00C") ? QStringLiteral("10C") : QStringLiteral("00C");
            storeSottotipo(env_, id, code);
            deskPicture(env_, id, QStringLiteral("PL") + code);
        } else if (s.PLVerso[n] == QLatin1String("C") && running) {
            code = code == QLatin1String("00C") ? QStringLiteral("01C") : QStringLiteral("00C");
            storeSottotipo(env_, id, code);
            deskPicture(env_, id, QStringLiteral("PL") + code);
        }
        // The movement completes when one step remains: a counter of 3 goes to 2, then to 1, and
        // completes on that same second tick.
        if (s.PLTempoManovra[n] == 1) {
            s.PLTempoManovra[n] = 0;
            ManovraPL(n);
        }
    }
}

void DeskTick::ManovraDev(int Numero, const QString& NuovaPosizione) {
    Stati& s = *env_.station->stati;
    // Only the command for the reached side is cleared. The position is written as 1 for normal
    // and 0 for reverse, which switching the desk on reads back for the lamps.
    const bool normal = NuovaPosizione == QLatin1String("N");
    if (normal) {
        s.DevComandoNormale[Numero] = false;
        s.DevNormale[Numero] = true;
        s.DevRovescio[Numero] = false;
    } else {
        s.DevComandoRovescio[Numero] = false;
        s.DevRovescio[Numero] = true;
        s.DevNormale[Numero] = false;
    }
    env_.station->stationDb->exec(QStringLiteral("UPDATE deviatoi SET Posizione = ? WHERE Numero = ?"),
                                  {normal ? 1 : 0, Numero});

    if (deskInUse(env_)) {
        const QString tipo = Numero > 100 ? QStringLiteral("FD") : QStringLiteral("D");
        const auto lever = env_.station->stationDb->query(
            QStringLiteral("SELECT ID, Sottotipo FROM banco WHERE Tipo = ? AND Numero = ?"), {tipo, Numero});
        if (!lever.empty()) {
            // The lamps go dark on a switched-off desk and otherwise light the reached side. The
            // position letters stay, so "00sx" reaching normal on a lit desk becomes "10sx".
            const QString lamps = !s.BancoAcceso ? QStringLiteral("00")
                                  : normal       ? QStringLiteral("10")
                                                 : QStringLiteral("01");
            const QString code = lamps + lever.text(0, 1).mid(2);
            const int id = static_cast<int>(lever.integer(0, 0));
            deskPicture(env_, id, tipo + code);
            storeSottotipo(env_, id, code);
        }
    }

    bool crossingMoving = false;
    // The buzzer is silenced only when no level-crossing counter anywhere is running.
    for (int p = s.PLTempoManovra.lbound(); p <= s.PLTempoManovra.ubound(); ++p)
        if (s.PLTempoManovra[p] != 0) crossingMoving = true;
    if (!crossingMoving) buzzer(env_, true);

    // Track circuits that hold only this switch show it controlled again.
    const auto cdb = env_.station->stationDb->query(
        QStringLiteral("SELECT ID, Tipo_ente FROM enti WHERE Tipo_ente LIKE 'cdb%' AND Numero_deviatoio = ?"),
        {QString::number(Numero)});
    // Numero_deviatoio must equal the number exactly, so circuits that list it with others in a
    // "|" list keep their state.
    for (int r = 0; r < cdb.rowCount(); ++r) {
        const int id = static_cast<int>(cdb.integer(r, 0));
        panelPicture(env_, id, cdb.text(r, 1) + QStringLiteral("L"));
        env_.station->stationDb->exec(QStringLiteral("UPDATE enti SET Sottotipo_ente = 'L' WHERE ID = ?"), {id});
    }
}

void DeskTick::ManovraPL(int Numero) {
    Stati& s = *env_.station->stati;
    // Acts only on a crossing in movement whose counter is already zero; levelCrossings sets the
    // counter to zero just before calling.
    if (!s.PLInManovra[Numero] || s.PLTempoManovra[Numero] != 0) return;
    const auto lever = env_.station->stationDb->query(
        QStringLiteral("SELECT ID, Sottotipo FROM banco WHERE Tipo = 'PL' AND Numero = ?"), {Numero});
    const bool closing = s.PLVerso[Numero] == QLatin1String("A");
    const bool opening = s.PLVerso[Numero] == QLatin1String("C");
    // A direction other than "A" (closing) or "C" (opening) leaves everything unchanged,
    // PLInManovra included.
    if (!closing && !opening) return;
    s.PLInManovra[Numero] = false;
    s.PLChiuso[Numero] = closing;
    s.PLAperto[Numero] = !closing;
    if (!lever.empty()) {
        const int id = static_cast<int>(lever.integer(0, 0));
        const QString old = lever.text(0, 1);
        const QString pos = old.endsWith(QLatin1String("sx")) ? QStringLiteral("sx") : QStringLiteral("C");
        const QString lamps = !s.BancoAcceso ? QStringLiteral("00")
                              : closing      ? QStringLiteral("10")
                                             : QStringLiteral("01");
        // Only a lever coded in the "sx" or "C" position is repainted and stored: closing on a lit
        // desk turns "00sx" into "10sx".
        if (old.endsWith(QLatin1String("sx")) || old.endsWith(QLatin1String("C"))) {
            deskPicture(env_, id, QStringLiteral("PL") + lamps + pos);
            storeSottotipo(env_, id, lamps + pos);
        }
    }
    if (opening) buzzer(env_, true);
}

}  // namespace orv
