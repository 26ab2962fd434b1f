/*
 * Small helpers shared by the desk commands. Each reaches the views, the journal or the random
 * source through DeskEnvironment and does nothing, or returns a neutral value, when the matching
 * callback or object is absent. switchCircuit and storeSottotipo go straight to the station
 * database and need it present.
 */
#include "interlocking/DeskCommandsEnv.h"

#include "common/DeskView.h"
#include "common/PanelView.h"
#include "pictures/PictureNames.h"
#include "session/SessionJournal.h"
#include "util/Random.h"

namespace orv::desk {

// Parses a trimmed integer; on failure it throws DeskDataError naming the field, so what "Numero"
// with text "x" gives: Numero "x" non è un numero.
int number(const QString& text, const QString& what) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok) throw DeskDataError(QStringLiteral("%1 \"%2\" non è un numero").arg(what, text));
    return n;
}

// The desk is in use unless a keypadMode callback exists and reports true.
bool deskInUse(const DeskEnvironment& env) { return !(env.keypadMode && env.keypadMode()); }

// Returns 0 when there is no random source.
int randomBelow(const DeskEnvironment& env, int n) { return env.station->random ? env.station->random->below(n) : 0; }

void notice(const DeskEnvironment& env, const QString& text) {
    if (env.MostraAvviso) env.MostraAvviso(text);
}

void buzzer(const DeskEnvironment& env, bool tacita) {
    if (env.Cicalino) env.Cicalino(tacita);
}

void deskPicture(const DeskEnvironment& env, int id, const QString& name, double heightTwips) {
    if (env.desk) env.desk->setPicture(id, pictureFile(env.deskFolder, name), heightTwips);
}

void panelPicture(const DeskEnvironment& env, int id, const QString& name) {
    if (env.panel) env.panel->setPicture(id, pictureFile(env.panelFolder, name));
}

void storeSottotipo(const DeskEnvironment& env, int id, const QString& code) {
    env.station->stationDb->exec(QStringLiteral("UPDATE banco SET Sottotipo = ? WHERE ID = ?"), {code, id});
}

void journal(const DeskEnvironment& env, int id, const QString& tipo, int numero, const QString& label, int button,
             const QString& evento, const QString& esito) {
    if (!env.journal) return;
    SessionJournal::Entry e;
    e.OraSimulazione = env.station->now();
    e.id = id;
    e.tipo = tipo;
    e.numero = numero;
    e.etichetta = label;
    e.button = button;
    e.evento = evento;
    e.esito = esito;
    env.journal->add(std::move(e));
}

SwitchCircuit switchCircuit(const DeskEnvironment& env, int sw) {
    const QString n = QString::number(sw);
    const auto rs = env.station->stationDb->query(
        QStringLiteral("SELECT ID, Numero, Stato_manutenzione FROM enti WHERE Numero_deviatoio LIKE ? "
                       "OR Numero_deviatoio LIKE ? OR Numero_deviatoio = ? ORDER BY ID"),
        {QStringLiteral("%|") + n, n + QStringLiteral("|%"), n});
    SwitchCircuit c;
    if (rs.empty()) return c;
    c.found = true;
    c.id = static_cast<int>(rs.integer(0, 0));
    c.numero = static_cast<int>(rs.integer(0, 1));
    c.manutenzione = rs.at(0, 2).isNull() ? 1.0 : rs.number(0, 2);
    return c;
}

}  // namespace orv::desk
