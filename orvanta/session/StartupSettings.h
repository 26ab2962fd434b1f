#pragma once
// The initial settings of a session: real or deferred time, and the traffic
// parameters, read from and saved back to the station's proprieta row.
// frmStartup is its view; the headless runner and --start use it directly.

#include <QString>
#include <functional>
#include <optional>

#include "corvel/cmdl1.h"

namespace orv {

class MainProgram;

class StartupSettings {
public:
    // Values of the waiting-time list, seconds.
    static constexpr int kAttesaValues[5] = {60, 120, 180, 240, 300};

    explicit StartupSettings(MainProgram& program);

    // Connects the dialog's own library object and reads the saved row.
    // False when the row cannot be read (the dialog then shows defaults).
    bool load();

    // Slider positions (as the dialog shows them) and list selection.
    int sldProbabilitaSoppressione = 0;         // -10000..0: minus the value
    int sldProbabilitaRitardi = 0;              // 0..10000
    int sldPuntualita = 0;                      // -600..0: minus the value
    int sldGuasti = 0;                          // 0..100
    int sldDurataManutenzione = 1;              // 1..7200
    int sldTempoMedioPreparazionePartenza = 5;  // 5..120
    int lstAttesaSgn = -1;                      // index 0..4, -1 none

    // Moving a slider or picking a list item stores the value at once.
    void setSoppressione(int slider);
    void setRitardi(int slider);
    void setPuntualita(int slider);
    void setGuasti(int slider);
    void setManutenzione(int slider);
    void setPartenza(int slider);
    void setAttesa(int index);

    // -1 neither option, 0 real time, 1 deferred time.
    int optOraData = -1;
    QString txtOre, txtMinuti, txtGiorno, txtMese, txtAnno;

    int routeAutomationMode() const { return routeMode_; }
    int passengerInfoMode() const { return infoMode_; }

    enum class Outcome { Ignored, Refused, Started, Failed };
    // "&OK". Refused: the boxes do not make a date and time (the dialog
    // stays, message in *why); Failed: the timetable could not be prepared.
    Outcome ok(QString* why = nullptr);
    // "&Annulla": closes the station.
    void cancel();

    // Answers as a person would: real time, or deferred from a date and time.
    void presetRealTime() { optOraData = 0; }
    void presetDeferred(int year, int month, int day, int hour, int minute);

    // Checks the five boxes; the Italian message or nothing.
    std::optional<QString> checkBoxes() const;

    corvel::cmdl1& library() { return lib_; }

    // Prepares the simulated day from the start and start-of-day stamps.
    // Set by the program to the library's timetable initialisation.
    std::function<void(corvel::cmdl1&, std::int32_t start, std::int32_t startOfDay)> initialiseTimetable;

    // The values the settings hold now (what "&OK" stores).
    std::int16_t soppressione() const { return lib_.Global_ProbabilitaSoppressione; }
    std::int32_t ritardi() const { return ritardi_; }
    std::int16_t puntualita() const { return puntualita_; }
    std::int16_t guasti() const { return guasti_; }
    std::int16_t durata() const { return durata_; }
    std::uint8_t partenza() const { return partenza_; }
    std::int16_t attesa() const { return attesa_; }

private:
    MainProgram& prog_;
    corvel::cmdl1 lib_;
    std::int32_t ritardi_ = 0;
    std::int16_t puntualita_ = 0, guasti_ = 0, durata_ = 0, attesa_ = 0;
    std::uint8_t partenza_ = 0;
    int routeMode_ = -1, infoMode_ = -1;
};

}  // namespace orv
