/*
 * Runs the line devices of the station's BAB lines: for each access leading to a BAB neighbour, a
 * row with the TBfs lever, the Cs/Rc lever and the Cs-Rc/Lfs button. InizializzaBanalizzazione
 * finds these accesses and, through Imposta_comandi, resets their fields in Stati and their rows;
 * the mouse handlers do nothing for an access without a row. mouseUp sends the levers to lever()
 * and the button to button(), which reads and writes the shared Stati fields, starts tmrFS or
 * tmrInvBAB and returns the outcome text written through journal. Every picture change is stored
 * in the row and passed to onPicture.
 */
#include "interlocking/Banalizzazione.h"

#include <QFileInfo>

#include "common/LineDeviceTables.h"
#include "common/Stati.h"
#include "corvel/LineSection.h"
#include "interlocking/LineAccess.h"
#include "pictures/PictureNames.h"
#include "session/MenuModel.h"
#include "time/Timers.h"
#include "util/Random.h"

namespace orv {

namespace {
// Two digits with a leading zero: 5 gives "05", 12 gives "12".
QString two(int a) { return QStringLiteral("%1").arg(a, 2, 10, QLatin1Char('0')); }
const char* kMenuDevices = "mnuVisualizzaDispositiviDiBanalizzazione";
}  // namespace

QString Banalizzazione::etichetta(Dispositivo d, int accesso) {
    // TBfs on access 3 gives "TBfs03".
    const char* name = d == Dispositivo::TBfs ? "TBfs" : d == Dispositivo::CsRc ? "Cs/Rc" : "Cs-Rc/Lfs";
    return QLatin1String(name) + two(accesso);
}

void Banalizzazione::notice(const QString& text) {
    if (ctx_.MostraAvviso) ctx_.MostraAvviso(text);
}

bool Banalizzazione::InizializzaBanalizzazione() {
    righe_.clear();
    accessi_.clear();
    numero_ = 0;
    // Without the station's states or line database no row is made and the method returns false.
    if (!ctx_.station->stati || !ctx_.station->lineDb) return false;
    QStringList neighbours;
    try {
        const auto bab =
            corvel::LineSection::allOf(*ctx_.station->lineDb, ctx_.station->NomeStazione, QStringLiteral("BAB%"));
        for (const corvel::LineSection& sec : bab) neighbours << sec.neighbour();
        // One device set per access of a BAB line, in the order of the
        // station's access list (two tracks per line).
        QString why;
        // Accesses are kept only when their neighbour matches a BAB neighbour, compared without
        // case, and their number lies between 1 and numeroAccessi().
        const auto acc = readAccessi(ctx_.station->lineDb, ctx_.station->NomeStazione, &why);
        if (acc)
            for (const AccessPart& a : *acc)
                for (const QString& n : neighbours)
                    if (a.neighbour.compare(n, Qt::CaseInsensitive) == 0 && a.number >= 1 &&
                        a.number <= ctx_.station->stati->numeroAccessi())
                        accessi_.push_back(a.number);
    } catch (const db::DbError&) {
        // A database error drops the accesses found so far, so the devices are left out as a
        // whole.
        accessi_.clear();
    }
    numero_ = static_cast<int>(accessi_.size());
    // With no access only the devices menu is disabled; the other two menus are left as they are.
    if (accessi_.empty()) {
        if (ctx_.menus) ctx_.menus->setEnabled(QLatin1String(kMenuDevices), false);
        return false;
    }
    Imposta_comandi();
    if (ctx_.menus) {
        for (const char* n : {kMenuDevices, "mnuTacitazioniSuoneriaBAB", "mnuStrumentiModulisticaM40BanBa"})
            ctx_.menus->setEnabled(QLatin1String(n), true);
    }
    return true;
}

void Banalizzazione::Imposta_comandi() {
    Stati& s = *ctx_.station->stati;
    // The line device tables must exist before they are indexed by access number.
    ensureLineDeviceTables(s);
    for (int a : accessi_) {
        s.AttesaFS[a] = 0;
        s.AttesaInversioneBAB[a] = 0;
        Riga r;
        r.accesso = a;
        // A state is two lamp digits and the lever position, C or dx; TBfs starts at "01dx" only
        // when the block points towards the line and not towards the station.
        s.StatoTbfs[a] =
            s.SensoVersoLinea[a] && !s.SensoVersoStazione[a] ? QStringLiteral("01dx") : QStringLiteral("00C");
        s.StatoCsRC[a] = QStringLiteral("00C");
        // Rows hold picture base names, such as TBfs00C.
        r.tbfs = QStringLiteral("TBfs") + s.StatoTbfs[a];
        r.csrc = QStringLiteral("CsRC00C");
        r.lfs = QStringLiteral("CsRcLfs0");
        righe_.push_back(r);
    }
}

const Banalizzazione::Riga* Banalizzazione::riga(int accesso) const {
    // Linear search; null tells the mouse handlers that the access has no devices.
    for (const Riga& r : righe_)
        if (r.accesso == accesso) return &r;
    return nullptr;
}

void Banalizzazione::picture(int accesso, const QString& name) {
    for (Riga& r : righe_) {
        if (r.accesso != accesso) continue;
        // completeBaseName drops folder and extension; "csrclfs" is tested before "csrc" because
        // it also starts with "csrc".
        const QString base = QFileInfo(name).completeBaseName();
        if (base.startsWith(QLatin1String("tbfs"), Qt::CaseInsensitive)) r.tbfs = base;
        else if (base.startsWith(QLatin1String("csrclfs"), Qt::CaseInsensitive)) r.lfs = base;
        else if (base.startsWith(QLatin1String("csrc"), Qt::CaseInsensitive)) r.csrc = base;
    }
    // A bare name is looked up in the desk folder; a name with a slash is passed as it is.
    if (onPicture) onPicture(accesso, name.contains(QLatin1Char('/')) ? name : pictureFile(ctx_.deskFolder, name));
}

int Banalizzazione::wait(int base, int span) {
    // Only a station of type A draws a random wait; any other gets 1. Without a random source the
    // wait is just base.
    if (ctx_.TipoStazione != QLatin1String("A")) return 1;
    if (ctx_.Randomize) ctx_.Randomize();
    return base + (ctx_.station->random ? ctx_.station->random->below(span) : 0);
}

void Banalizzazione::mouseDown(int a, Dispositivo d, int button) {
    if (d != Dispositivo::CsRcLfs || !riga(a)) return;
    // Pressing shows the pressed picture for button 1 or 2; releasing goes through button(), which
    // puts back CsRCLfs0.
    if (button == 1) picture(a, QStringLiteral("CsRCLfs1"));
    else if (button == 2) picture(a, QStringLiteral("CsRCLfsE"));
}

void Banalizzazione::mouseUp(int a, Dispositivo d, int b) {
    if (!riga(a) || !ctx_.station->stati) return;
    QString esito;
    try {
        if (d == Dispositivo::CsRcLfs) {
            // For the button the outcome is its text; for a lever it is the state after the move.
            esito = button(a, b);
        } else {
            lever(a, d, b);
            const Stati& s = *ctx_.station->stati;
            esito = d == Dispositivo::TBfs ? s.StatoTbfs[a] : s.StatoCsRC[a];
        }
    } catch (const std::exception& e) {
        // A failure becomes a refused outcome and a notice, and is still written to the journal.
        esito = QStringLiteral("rifiutato: ") + QString::fromUtf8(e.what());
        notice(QStringLiteral("%1: %2").arg(etichetta(d, a), QString::fromUtf8(e.what())));
    }
    if (ctx_.journal) ctx_.journal(etichetta(d, a), a, b, esito);
}

// The two levers turn between centre and right; their lamps belong to the
// block timers.
void Banalizzazione::lever(int a, Dispositivo d, int b) {
    Stati& s = *ctx_.station->stati;
    QString& state = d == Dispositivo::TBfs ? s.StatoTbfs[a] : s.StatoCsRC[a];
    const QString prefix = d == Dispositivo::TBfs ? QStringLiteral("Tbfs") : QStringLiteral("CsRc");
    const QString lamps = state.left(2);
    // "01dx" with button 1 becomes "01C", "00C" with button 2 becomes "00dx", keeping the lamps;
    // any other click changes neither state nor picture.
    if (b == 1 && state.endsWith(QLatin1String("dx"))) {
        state = lamps + QStringLiteral("C");
        picture(a, prefix + state);
    } else if (b == 2 && state.endsWith(QLatin1String("C"))) {
        state = lamps + QStringLiteral("dx");
        picture(a, prefix + state);
    }
}

QString Banalizzazione::button(int a, int b) {
    Stati& s = *ctx_.station->stati;
    // The released picture comes back whatever the outcome.
    picture(a, QStringLiteral("CsRCLfs0"));
    const QString n = two(a);
    // An access absent from InversioneBABInCorso counts as no reversal in progress.
    const bool inCorso = s.InversioneBABInCorso.contains(a) && s.InversioneBABInCorso[a];
    if (b == 1) {
        // Consent needs a reversal in progress, the block pointing towards the line and Cs/Rc
        // turned right.
        if (inCorso && s.SensoVersoLinea[a] && s.StatoCsRC[a].endsWith(QLatin1String("dx"))) {
            // Consent to the reversal the neighbour asks for.
            s.AttesaInversioneBAB[a] = 0;
            s.InversioneBABConsenso[a] = true;
            // A right-hand track receives the train handed over to it; on
            // the normal track the train held by the neighbour tries again
            // at its own time (moving that countdown could bring a later
            // train early).
            if (s.AccessoBinario[a] == QLatin1String("D"))
                s.AttesaVerificaAccesso[a] = 5 + (ctx_.station->random ? ctx_.station->random->below(20) : 0);
            // After a minute unanswered the reversal timer has stopped: the
            // consent would otherwise never be carried out.
            if (ctx_.tmrInvBAB) ctx_.tmrInvBAB->start();
            return QStringLiteral("consenso all'inversione dato");
        }
        // Our own request needs no reversal in progress and none already asked by us, the block
        // pointing towards the station and Cs/Rc exactly "00dx".
        if (!inCorso && !s.InversioneBABVersoLinea[a] && s.SensoVersoStazione[a] &&
            s.StatoCsRC[a] == QLatin1String("00dx")) {
            // Our own request to turn the track's block away from the station.
            s.AttesaInversioneBAB[a] = wait(10, 80);
            s.RichiestaLineaAttiva = true;
            if (ctx_.SuoneriaFSInvBAB) ctx_.SuoneriaFSInvBAB(false);
            s.InversioneBABVersoLinea[a] = true;
            if (ctx_.tmrInvBAB) ctx_.tmrInvBAB->start();
            return QStringLiteral("richiesta di inversione inviata");
        }
        QString why;
        // The first matching case gives the reason shown to the trainee.
        if (inCorso && !s.StatoCsRC[a].endsWith(QLatin1String("dx")))
            why = QStringLiteral("per dare il consenso all'inversione richiesta ruotare prima a destra la leva Cs/Rc%1")
                      .arg(n);
        else if (inCorso || s.InversioneBABVersoLinea[a])
            why = QStringLiteral("un'inversione del blocco è già in corso");
        else if (!s.SensoVersoStazione[a]) why = QStringLiteral("il blocco del binario è già orientato verso la linea");
        else
            why =
                QStringLiteral("per richiedere l'inversione del blocco ruotare prima a destra la leva Cs/Rc%1").arg(n);
        notice(QStringLiteral("Cs-Rc/Lfs%1: nessun effetto, %2.").arg(n, why));
        return QStringLiteral("nessun effetto: ") + why;
    }
    // Any other button does nothing and gives no notice.
    if (b != 2) return QStringLiteral("nessun effetto");
    // A track taken out of service by the line blocks both the request to take it out and the one
    // to restore it.
    if (s.FuoriServizioEsterno[a]) {
        const QString why = QStringLiteral("il binario è fuori servizio per la linea");
        notice(QStringLiteral("Cs-Rc/Lfs%1: nessun effetto, %2.").arg(n, why));
        return QStringLiteral("nessun effetto: ") + why;
    }
    // The request waits 10 plus a random draw below 120, and clears both the in-service and the
    // out-of-service flags of the track.
    auto request = [&](bool outOfService) {
        s.AttesaFS[a] = wait(10, 120);
        (outOfService ? s.RichiestaFuoriServizio : s.RichiestaRiattivazione)[a] = true;
        s.RichiestaLineaAttiva = true;
        if (ctx_.SuoneriaFSInvBAB) ctx_.SuoneriaFSInvBAB(false);
        s.BinarioInServizio[a] = false;
        s.BinarioFuoriServizio[a] = false;
        if (ctx_.tmrFS) ctx_.tmrFS->start();
    };
    // Out of service needs TBfs at "01C" (lamp lit, lever centred) on a track in service;
    // restoring needs an out-of-service track with TBfs at "00dx".
    if (s.StatoTbfs[a] == QLatin1String("01C") && s.BinarioInServizio[a]) {
        request(true);
        return QStringLiteral("richiesta di fuori servizio inviata");
    }
    if (s.BinarioFuoriServizio[a] && s.StatoTbfs[a] == QLatin1String("00dx")) {
        request(false);
        return QStringLiteral("richiesta di riattivazione inviata");
    }
    QString why;
    // As above, the first matching case gives the reason.
    if (s.RichiestaFuoriServizio[a] || s.RichiestaRiattivazione[a])
        why = QStringLiteral("una richiesta sul binario è già in corso");
    else if (s.BinarioFuoriServizio[a])
        why = QStringLiteral("per rimettere in servizio il binario ruotare prima a destra la leva TBfs%1").arg(n);
    else if (!s.StatoTbfs[a].startsWith(QLatin1String("01")))
        why =
            QStringLiteral("il binario si mette fuori servizio con il blocco orientato verso la linea (TBfs%1 acceso)")
                .arg(n);
    else why = QStringLiteral("per mettere fuori servizio il binario ruotare prima al centro la leva TBfs%1").arg(n);
    notice(QStringLiteral("Cs-Rc/Lfs%1: nessun effetto, %2.").arg(n, why));
    return QStringLiteral("nessun effetto: ") + why;
}

}  // namespace orv
