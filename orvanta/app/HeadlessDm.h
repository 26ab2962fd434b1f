#pragma once
// The DM of a headless run with route automation: nobody sits at the
// telephone or the panel, so a standard DM answers the calls, asks the
// central controller for help for failed trains, sends the maintenance
// worker to a failed field object and gives the departure order (paddle)
// on a "stazionamento DM" platform. Everything goes through
// the telephone and the panel's own commands.

#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QString>
#include <cstdint>
#include <functional>

#include "app/JsonSpool.h"
#include "db/Database.h"
#include "common/StationContext.h"

namespace orv {

class Manutenzione;
class Telephone;

struct PhoneMessageView {
    const QString& Chiamante;
    const QString& Testo;
    const QString& Tipo_messaggio;
};

class HeadlessDm {
public:
    // Seconds between the failure (the driver's call, or the failed train
    // first seen) and the request for help.
    static constexpr int kSoccorsoDopo = 300;
    // Seconds between two looks at the trains.
    static constexpr int kGiroTreni = 20;

    struct Context {
        Telephone* telephone = nullptr;
        const StationContext* station = nullptr;
        std::int32_t AttesaSgn = 0;  // the driver's patience at a signal (paddle order)
        std::function<QString(std::int32_t)> timeText;
        // The station's maintenance (one intervention at a time); unset: no repairs.
        std::function<Manutenzione*()> manutenzione;
    };
    explicit HeadlessDm(Context c) : ctx_(std::move(c)) {}

    // Called once per simulated second.
    void step(std::int32_t now);

    // What was said and done, for the report.
    QJsonArray telefonate() const { return calls_.all(); }
    QJsonArray azioni() const { return actions_.all(); }
    int soccorsi() const { return rescues_; }

    // Departures held back from a line access: its track is out of service
    // for works, or the neighbour refuses trains, until told otherwise; a
    // failed block holds its access too (nothing can be sent over it).
    bool exitHeld(int accesso) const;
    int ordiniPaletta() const { return paddles_; }
    int riparazioni() const { return repairs_; }

private:
    void answer(std::int32_t now);
    void lookAtTrains(std::int32_t now);
    // A failed field object (worn to nothing) is repaired, one at a time,
    // the most worn first: left failed, it refuses every route over it.
    void lookAtObjects(std::int32_t now);
    void note(std::int32_t now, const QString& what, const QString& train);
    // The works office and a neighbour refusing trains: hold or free accesses.
    void disturbo(std::int32_t now, const PhoneMessageView& m);

    Context ctx_;
    QHash<qlonglong, std::int32_t> failedSince_;  // train -> when it was seen failed
    QSet<int> lavori_;                            // accesses out of service for works
    QSet<QString> rifiutano_;                     // neighbours refusing trains
    std::int32_t lastLook_ = 0;
    JsonSpool calls_, actions_;
    int rescues_ = 0, paddles_ = 0, repairs_ = 0;
};

}  // namespace orv
