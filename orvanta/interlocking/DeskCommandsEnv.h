#pragma once
// What the desk's commands, its 1-second tick and the route timers share:
// the open station (state tables, connections, clock), the desk's library
// object, the views and the session services they call. The station is
// required; every service is optional: tests and the headless runner set
// only what they watch.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <stdexcept>

#include "db/Database.h"
#include "common/Stati.h"
#include "common/StationContext.h"

namespace corvel {
class cmdl1;
}

namespace orv {

class DeskView;
class PanelView;
class SimTimer;
class SessionJournal;

struct DeskEnvironment {
    const StationContext* station = nullptr;
    corvel::cmdl1* lib = nullptr;  // the desk's own library object
    QString appPath;
    QString deskFolder;  // from pictureFolder(): ends with "/"
    QString panelFolder;
    DeskView* desk = nullptr;
    PanelView* panel = nullptr;
    // The panel's blinking-shield timer: its tag is the list of shields.
    SimTimer* tmrIntermittenzaScudetti = nullptr;

    std::function<void(const QString& text)> MostraAvviso;  // duration 0
    std::function<void(bool tacita)> Cicalino;
    std::function<void(bool tacita)> SuoneriaAT;
    // Line-direction request of an access (line block commands).
    std::function<void(int access)> PSenBA;
    std::function<int()> ProbabilitaGuasti;
    // The route keypad works the station: the desk is not in use.
    std::function<bool()> keypadMode;
    // The simulation is paused: commands are refused, saying why.
    std::function<bool()> inPausa;
    SessionJournal* journal = nullptr;
};

// A route or control whose data cannot be worked (a number that is not one,
// an object that does not exist). The text names what is missing.
class DeskDataError : public std::runtime_error {
public:
    explicit DeskDataError(const QString& what) : std::runtime_error(what.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

namespace desk {

// Blank-separated list; empty entries (and so an empty column) are skipped.
inline QStringList blankList(const QString& s) { return s.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// A whole number from a list entry; DeskDataError naming `what` otherwise.
int number(const QString& text, const QString& what);

bool deskInUse(const DeskEnvironment& env);
int randomBelow(const DeskEnvironment& env, int n);
void notice(const DeskEnvironment& env, const QString& text);
void buzzer(const DeskEnvironment& env, bool tacita);
void deskPicture(const DeskEnvironment& env, int id, const QString& name, double heightTwips = 0);
void panelPicture(const DeskEnvironment& env, int id, const QString& name);
void storeSottotipo(const DeskEnvironment& env, int id, const QString& code);
void journal(const DeskEnvironment& env, int id, const QString& tipo, int numero, const QString& label, int button,
             const QString& evento, const QString& esito);

// The track circuit of a switch: the first enti row whose Numero_deviatoio
// names it alone or in a "|" list. Empty when there is none.
struct SwitchCircuit {
    int id = 0;      // enti ID
    int numero = 0;  // track-circuit number
    double manutenzione = 1;
    bool found = false;
};
SwitchCircuit switchCircuit(const DeskEnvironment& env, int sw);

}  // namespace desk
}  // namespace orv
