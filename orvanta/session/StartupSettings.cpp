/*
 * Holds the start-up dialog's state for one station. `load` reads the station's proprieta row
 * through the dialog's own library object into the slider positions and the stored values, and the
 * setters keep those two in step as controls move. `ok` checks the date and time, turns them into
 * simulation stamps, hands the stamps and the traffic parameters to the main program, writes the
 * parameters back through the same library object and starts the session. `cancel` only closes the
 * station.
 */
#include "session/StartupSettings.h"

#include <QDate>
#include <algorithm>
#include <cstdlib>

#include "session/MainProgram.h"
#include "session/SessionLibrary.h"
#include "util/Vb.h"

namespace orv {

// The library object joins the session's random generator, clock and seen lists at construction,
// before `load` connects it.
StartupSettings::StartupSettings(MainProgram& program) : prog_(program) { joinSession(lib_, program); }

bool StartupSettings::load() {
    try {
        lib_.DB_stazione = prog_.stationPath;
        lib_.App_path = prog_.appPath();
        lib_.Connetti_DBstazione_DLL();
        lib_.Imposta_proprieta_pds();
        lib_.Connetti_DBlinea_DLL();
        const auto rs = lib_.DLLCN().query(
            QStringLiteral("SELECT ProbabilitaSoppressione, ProbabilitaRitardi, Puntualita, ProbabilitaGuasti, "
                           "DurataGuasti, Global_TempoMedioPreparazionePartenza, Global_AttesaSgn, Automazioni "
                           "FROM proprieta WHERE Nome_stazione = ?"),
            {prog_.NomeStazione});
        // If there is no row for this station, the result is false and every value keeps its
        // default.
        if (rs.empty()) return false;
        // Each integer is clamped to its target type's range before narrowing, so an out-of-range
        // value saturates instead of wrapping: 40000 becomes 32767 in an int16 field.
        auto clampInt = [](long long v, long long lo, long long hi) { return static_cast<int>(std::clamp(v, lo, hi)); };
        // Column indexes follow the SELECT list: 0 suppression, 1 delays, 2 punctuality, 3 faults,
        // 4 fault duration, 5 departure preparation, 6 signal wait, 7 automation modes.
        lib_.Global_ProbabilitaSoppressione = static_cast<std::int16_t>(clampInt(rs.integer(0, 0), -32768, 32767));
        puntualita_ = static_cast<std::int16_t>(clampInt(rs.integer(0, 2), -32768, 32767));
        ritardi_ = static_cast<std::int32_t>(clampInt(rs.integer(0, 1), INT32_MIN, INT32_MAX));
        durata_ = static_cast<std::int16_t>(clampInt(rs.integer(0, 4), -32768, 32767));
        guasti_ = static_cast<std::int16_t>(clampInt(rs.integer(0, 3), -32768, 32767));
        partenza_ = static_cast<std::uint8_t>(clampInt(rs.integer(0, 5), 0, 255));
        attesa_ = static_cast<std::int16_t>(clampInt(rs.integer(0, 6), -32768, 32767));
        const QString modes = rs.text(0, 7);
        // Automazioni gives the route mode from its first character and the info mode from its
        // last. "21" gives 2 and 1, a one-character "1" gives 1 for both, empty gives -1 for both,
        // and a non-digit gives 0.
        routeMode_ = modes.isEmpty() ? -1 : modes.left(1).toInt();
        infoMode_ = modes.isEmpty() ? -1 : modes.right(1).toInt();

        // Sliders hold their ranges; a stored value outside is shown at the end.
        sldProbabilitaSoppressione = std::clamp(-static_cast<int>(lib_.Global_ProbabilitaSoppressione), -10000, 0);
        sldProbabilitaRitardi = std::clamp(ritardi_, 0, 10000);
        // The suppression and punctuality sliders run negative. A stored punctuality of 120 shows
        // as -120; a stored 700 shows at -600 while puntualita_ keeps 700.
        sldPuntualita = std::clamp(-static_cast<int>(puntualita_), -600, 0);
        sldGuasti = std::clamp(static_cast<int>(guasti_), 0, 100);
        sldDurataManutenzione = std::clamp(static_cast<int>(durata_), 1, 7200);
        sldTempoMedioPreparazionePartenza = std::clamp(static_cast<int>(partenza_), 5, 120);
        // Stays -1, selecting nothing, when the stored wait is not one of the five list values,
        // for example 90.
        lstAttesaSgn = -1;
        for (int i = 0; i < 5; ++i)
            if (kAttesaValues[i] == attesa_) lstAttesaSgn = i;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The slider runs from -10000 to 0 and the stored value is its magnitude, so slider -250 stores
// 250.
void StartupSettings::setSoppressione(int v) {
    sldProbabilitaSoppressione = v;
    lib_.Global_ProbabilitaSoppressione = static_cast<std::int16_t>(std::abs(v));
}
void StartupSettings::setRitardi(int v) { ritardi_ = sldProbabilitaRitardi = v; }
void StartupSettings::setPuntualita(int v) {
    sldPuntualita = v;
    puntualita_ = static_cast<std::int16_t>(std::abs(v));
}
void StartupSettings::setGuasti(int v) {
    sldGuasti = v;
    guasti_ = static_cast<std::int16_t>(v);
}
void StartupSettings::setManutenzione(int v) {
    sldDurataManutenzione = v;
    durata_ = static_cast<std::int16_t>(v);
}
void StartupSettings::setPartenza(int v) {
    sldTempoMedioPreparazionePartenza = v;
    partenza_ = static_cast<std::uint8_t>(v);
}
// An index outside 0..4 is ignored, and the previous selection and value stay.
void StartupSettings::setAttesa(int index) {
    if (index < 0 || index > 4) return;
    lstAttesaSgn = index;
    attesa_ = static_cast<std::int16_t>(kAttesaValues[index]);
}

// Reports only the first bad box, in a fixed order. The year and month are checked before the day
// so that QDate::isValid can see all three: day 31 with month 2 passes each range but fails as a
// date.
std::optional<QString> StartupSettings::checkBoxes() const {
    auto number = [](const QString& s, int lo, int hi, int* out) {
        bool ok = false;
        // Blanks around the number are allowed (" 7 " reads as 7); empty or non-numeric text
        // fails.
        const int v = s.trimmed().toInt(&ok);
        if (!ok || v < lo || v > hi) return false;
        *out = v;
        return true;
    };
    int h, n, d, m, y;
    if (!number(txtOre, 0, 23, &h)) return QStringLiteral("L'ora deve essere un numero da 0 a 23.");
    if (!number(txtMinuti, 0, 59, &n)) return QStringLiteral("I minuti devono essere un numero da 0 a 59.");
    if (!number(txtAnno, 1902, 2037, &y)) return QStringLiteral("L'anno deve essere un numero da 1902 a 2037.");
    if (!number(txtMese, 1, 12, &m)) return QStringLiteral("Il mese deve essere un numero da 1 a 12.");
    if (!number(txtGiorno, 1, 31, &d) || !QDate::isValid(y, m, d))
        return QStringLiteral("La data indicata non esiste: controllare giorno, mese e anno.");
    return std::nullopt;
}

StartupSettings::Outcome StartupSettings::ok(QString* why) {
    // With neither option chosen, nothing happens and *why is left untouched.
    if (optOraData != 0 && optOraData != 1) return Outcome::Ignored;
    const QDateTime now = prog_.wallClock().now();
    // Real time overwrites the five boxes with the clock reading taken once above. They are then
    // checked exactly like typed values.
    if (optOraData == 0) {
        txtOre = QString::number(now.time().hour());
        txtMinuti = QString::number(now.time().minute());
        txtGiorno = QString::number(now.date().day());
        txtMese = QString::number(now.date().month());
        txtAnno = QString::number(now.date().year());
    }
    if (auto bad = checkBoxes()) {
        if (why) *why = *bad;
        return Outcome::Refused;
    }
    const bool deferred = optOraData == 1;
    std::int32_t start = 0, startOfDay = 0;
    try {
        // Both modes take the seconds from that same clock reading, since the boxes hold no
        // seconds. The second stamp is midnight of the chosen day.
        start = lib_.MkTime(txtOre.toInt(), txtMinuti.toInt(), now.time().second(), txtGiorno.toInt(), txtMese.toInt(),
                            txtAnno.toInt());
        startOfDay = lib_.MkTime(0, 0, 0, txtGiorno.toInt(), txtMese.toInt(), txtAnno.toInt());
    } catch (const std::exception& e) {
        if (why) *why = QString::fromUtf8(e.what());
        return Outcome::Refused;
    }
    // The start reaches the program and this library before anything is saved. A later Failed
    // outcome does not undo it.
    prog_.setSimulationStart(start, deferred);
    lib_.StartTime = start;

    // Copies every stored value into the program. Punctuality, faults and fault duration also go
    // into this library's globals; suppression already lives there, written by `load` and
    // `setSoppressione`.
    prog_.ProbabilitaSoppressione = lib_.Global_ProbabilitaSoppressione;
    prog_.ProbabilitaRitardi = ritardi_;
    prog_.Puntualita = puntualita_;
    prog_.ProbabilitaGuasti = guasti_;
    prog_.DurataGuasti = durata_;
    prog_.TempoMedioPreparazionePartenza = partenza_;
    prog_.AttesaSgn = attesa_;
    lib_.Global_Puntualita = puntualita_;
    lib_.Global_ProbabilitaGuasti = guasti_;
    lib_.Global_DurataManutenzione = durata_;
    lib_.Nome_PdS = prog_.NomeStazione;

    try {
        // Writes the same seven values back, keyed by station name. The Automazioni column is not
        // written.
        lib_.DLLCN().exec(
            QStringLiteral("UPDATE proprieta SET ProbabilitaSoppressione = ?, ProbabilitaRitardi = ?, Puntualita = ?, "
                           "ProbabilitaGuasti = ?, DurataGuasti = ?, Global_TempoMedioPreparazionePartenza = ?, "
                           "Global_AttesaSgn = ? WHERE Nome_stazione = ?"),
            {int(prog_.ProbabilitaSoppressione), int(prog_.ProbabilitaRitardi), int(prog_.Puntualita),
             int(prog_.ProbabilitaGuasti), int(prog_.DurataGuasti), int(prog_.TempoMedioPreparazionePartenza),
             int(prog_.AttesaSgn), prog_.NomeStazione});
        // The timetable hook is optional; without it the session still starts after the save.
        if (initialiseTimetable) initialiseTimetable(lib_, start, startOfDay);
    } catch (const std::exception& e) {
        if (why)
            *why = QStringLiteral("Impossibile preparare l'orario della giornata simulata: ") +
                   QString::fromUtf8(e.what());
        // Failed covers both a failed save and a failed timetable preparation; `startSession` is
        // not reached in either case.
        return Outcome::Failed;
    }
    prog_.startSession(routeMode_, infoMode_);
    return Outcome::Started;
}

// Fills the boxes as a user choosing deferred time would. `ok` still checks them, so an impossible
// date is refused there.
void StartupSettings::presetDeferred(int year, int month, int day, int hour, int minute) {
    optOraData = 1;
    txtOre = QString::number(hour);
    txtMinuti = QString::number(minute);
    txtGiorno = QString::number(day);
    txtMese = QString::number(month);
    txtAnno = QString::number(year);
}

void StartupSettings::cancel() { prog_.closeStation(); }

}  // namespace orv
