#pragma once
// The two train enquiries of the DM, answered for any train of the line
// from its number as typed: where the train is and its planned and actual
// times at every station of its run ("Informazioni circolazione treni"),
// and the train's characteristics with its planned times ("Informazioni
// generali convogli"). Neither changes any data.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "db/Database.h"
#include "common/StationContext.h"

namespace corvel {
class cmdl1;
}

namespace orv {

struct TrainEnquiryContext {
    const StationContext* station = nullptr;
    // The enquiry's own library object (its StartTime is the session start).
    std::shared_ptr<corvel::cmdl1> lib;
};

// One station of the run; empty texts are blank labels.
struct EnquiryStop {
    QString stazione, arrivoPrevisto, partenzaPrevista, arrivoEffettivo, partenzaEffettiva;
};

struct EnquiryAnswer {
    enum class Esito {
        Mostrato,          // the train's run is shown
        NonNumerico,       // the text is not a train number: nothing changes
        TrenoSconosciuto,  // no such train on the line: nothing changes
        SenzaOrario,       // the train has no timetable rows: an empty timetable
        Errore,            // the line database could not be read: nothing changes
    };
    Esito esito = Esito::Mostrato;
    std::int32_t numero = 0;
    // For the window's message line: why nothing is shown, or a remark on
    // what is shown (a train that does not call here). Empty: nothing to say.
    QString messaggio;
    std::vector<EnquiryStop> fermate;
    bool changesWindow() const { return esito == Esito::Mostrato || esito == Esito::SenzaOrario; }
};

// The message box text for a search text that is not a train number.
QString enquiryBadNumberText();

class InfoCircolazione {
public:
    explicit InfoCircolazione(TrainEnquiryContext c) : c_(std::move(c)) {}
    struct Answer : EnquiryAnswer {
        QString info;  // the running sentence ("Ultima rilevazione")
    };
    // "Invia": the enquiry for the typed number at the simulated time.
    Answer invia(const QString& typed);

private:
    TrainEnquiryContext c_;
};

class InfoConvogli {
public:
    explicit InfoConvogli(TrainEnquiryContext c) : c_(std::move(c)) {}
    static constexpr int kCharacteristics = 9;
    // The captions of the characteristics, in order.
    static const std::array<QString, kCharacteristics>& labels();
    static QString daysTooltip();
    struct Answer : EnquiryAnswer {
        std::array<QString, kCharacteristics> info;
        QString noteTooltip;  // the whole note when it was cut
    };
    Answer invia(const QString& typed);

private:
    TrainEnquiryContext c_;
};

}  // namespace orv
