#pragma once
// Plays a headless run's script on the open station: route buttons held
// until they light, cancellations, levers turned step by step, answers
// queued for the next question box. Keeps what was done, with its outcome.

#include <QJsonArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/Script.h"

namespace orv {

class MainProgram;
class RecordingOperator;
struct DeskInput;

class ScriptPlayer {
public:
    ScriptPlayer(Script& script, MainProgram& program, DeskInput& desk, RecordingOperator& op);

    // Finds the desk control each action names; false, with *why, for the
    // first name the desk does not have.
    bool bind(QString* why);
    // Plays every action due at the current simulated time, and releases
    // the route buttons that lit or were held long enough.
    void runDue();

    // Carries out a telephone line and says how it went.
    std::function<QString(const ScriptAction&)> phone;
    // Types the keys on the route keypad and says what came of them. Unset:
    // the station has no keypad, and a script with keypad lines is refused.
    std::function<QString(const QStringList& keys)> keypad;
    // Carries out a maintenance or M 40 line and says how it went.
    std::function<QString(const ScriptAction&)> orders;
    // Where a lever stands ("sx", "C", "dx") when its code does not say it
    // (the override levers keep their code); empty: read the code.
    std::function<QString(int id)> leverPosition;

    const QJsonArray& done() const { return done_; }
    // The actions whose time had not come when the run ended.
    QJsonArray notDone() const;

private:
    // Actions on the desk's controls (the others need no control).
    static bool onDesk(ScriptAction::Kind k) {
        return k == ScriptAction::Kind::Press || k == ScriptAction::Kind::Cancel || k == ScriptAction::Kind::Lever;
    }
    struct Held {
        int id = 0;
        std::int32_t releaseBy = 0;
        int line = 0;
    };
    QString deskState(int id) const;
    QString timeOf(std::int32_t t) const;
    void click(int id, int button);
    void record(const ScriptAction& a, const QString& outcome);
    void releaseHeld(std::int32_t now);
    void play(const ScriptAction& a, int id, std::int32_t now);
    QString playTraffic(const ScriptAction& a);

    Script& script_;
    MainProgram& program_;
    DeskInput& desk_;
    RecordingOperator& op_;
    bool deskWired_ = false;
    std::vector<int> controlOf_;
    std::vector<Held> held_;
    size_t next_ = 0;
    QJsonArray done_;
};

}  // namespace orv
