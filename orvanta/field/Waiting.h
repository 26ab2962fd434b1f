#pragma once
// The waiting states of the trains in this station (in front of a signal,
// behind an occupied track circuit, dwell, early, departure preparation,
// stopped by the DM, help on its way) and the random failures and light
// delays of the trains on the line. Part of the movement tick.

#include <QSet>
#include <cstdint>
#include <QString>

namespace orv {

class Movement;
struct TrainRecord;
struct FieldContext;

class Waiting {
public:
    explicit Waiting(Movement& m) : m_(m) {}

    // Seconds a train whose run ends here ("4") stays at its platform before
    // the set is taken out of service and the platform is free again.
    static constexpr int kRitiroSeconds = 600;

    // A train of this station whose state is not "0".
    void inStation(TrainRecord& t);
    // A train on the line ("L").
    void onLine(TrainRecord& t);
    // At the start of each movement tick, with the simulated time: whether
    // a minute of the clock turned since the tick before.
    void startTick(std::int32_t now) {
        minuteTurned_ = ticked_ && now / 60 != lastTick_ / 60;
        ticked_ = true;
        lastTick_ = now;
    }

    // The main signal in front of the train's head, in its direction; 0 when
    // there is none (a state written without its signal word).
    int signalAhead(TrainRecord& t) const;

private:
    void call(const QString& chiamante, const QString& testo, const QString& tipo);
    double rnd() const;
    FieldContext& ctx() const;

    Movement& m_;
    bool ticked_ = false;
    bool minuteTurned_ = false;
    std::int32_t lastTick_ = 0;
};

}  // namespace orv
