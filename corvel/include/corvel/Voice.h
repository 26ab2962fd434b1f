#pragma once
// Where the station announcements go. The library builds the text of an
// announcement and hands it to a Voice; the program's voice speaks it
// through the system's speech service, the headless runner and the tests
// keep it (RecordingVoice).

#include <QString>
#include <cstdint>
#include <vector>

#include "corvel/Export.h"

namespace corvel {

struct CORVEL_API Annuncio {
    std::int32_t ora = 0;    // simulated time it was made
    QString procedura;       // the kind: "Arrivo", "Partenza", ...
    std::int32_t treno = 0;  // 0 for announcements about no train
    QString testo;           // the words, as spoken
};

class CORVEL_API Voice {
public:
    virtual ~Voice() = default;
    // Must not wait for the words to be spoken.
    virtual void speak(const Annuncio& a) = 0;
};

class CORVEL_API RecordingVoice : public Voice {
public:
    void speak(const Annuncio& a) override { said.push_back(a); }
    std::vector<Annuncio> said;
};

}  // namespace corvel
