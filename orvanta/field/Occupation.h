#pragma once
// The last step of the verification cycle: the track circuits the trains
// stand on (generalita_treni.Posizione2) become occupation and release of
// CdbLibero, with what follows from them in the interlocking: the signal
// behind the train back to its rest aspect, route points released,
// switches no longer immobilised, level crossings reopening, the line
// block occupied on departure and freed on arrival.

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "db/Database.h"
#include "common/TrainRows.h"
#include "common/StationContext.h"

namespace orv {

class SimTimer;
class DeskPainter;

struct OccupationContext {
    const StationContext* station = nullptr;
    SimTimer* tmrBlocco = nullptr;
    std::function<void()> SuonaCambioAspetto;
    std::function<void(bool tacita)> Cicalino;
};

class Occupation {
public:
    explicit Occupation(OccupationContext ctx);

    // Step 13 of the cycle (the cycle gives the desk repaint and the
    // transaction of its tick).
    void run(DeskPainter& cycle);

    // The occupied track circuits of the last run, as listed by the trains.
    const QStringList& TreniInStazione() const { return treni_; }
    OccupationContext& context() { return ctx_; }

private:
    struct Signal {
        int numero;
        bool low;
        QString iniziale;
        int inFront;  // the track circuit in front of the signal (-1 unknown)
    };
    struct Shield {
        int numero;
        int a, b;
    };
    struct Crossing {
        int numero;
        std::vector<int> cdbs;
        QString list;
    };
    void load();
    void release(DeskPainter& cycle, int n);
    void occupy(DeskPainter& cycle, int n);
    void backToRest(const Signal& g);
    bool freeAndUnlocked(int n) const;
    int blockAccess(int n) const;  // access k of a "blocco k" track circuit, 0 when none
    void writeLineOccupation(int k, const QString& code, bool freeDirection);
    void lever(DeskPainter& cycle, const QString& tipo, int numero, const QString& state);

    OccupationContext ctx_;
    bool loaded_ = false;
    // The trains' places, kept from tick to tick and refreshed from what changed.
    std::unique_ptr<db::TableReader> trainRows_;
    QStringList treni_;
    QHash<int, QString> cdbTipo_;                    // cdb -> Tipo_CDB
    QHash<int, QList<int>> immobilising_;            // switch -> its cdbs, in ID order
    QHash<int, std::vector<Signal>> signalsBeyond_;  // cdb beyond the signal -> signals
    std::vector<Shield> shields_;
    QHash<int, QList<int>> shieldsOf_;  // cdb -> shields watching it
    std::vector<Crossing> crossings_;
    QHash<int, QList<int>> crossingsOf_;  // cdb -> crossings listing it
};

}  // namespace orv
