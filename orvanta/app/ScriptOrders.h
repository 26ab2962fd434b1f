#pragma once
// The maintenance and M 40 lines of a headless run's script: the crew sent
// to an object as from the maintenance window, an order filled in, signed
// and delivered on its own tmrConsegna as from an M 40 window.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace orv {

class MainProgram;
class Manutenzione;
class EventiRari;
class M40;
class TimerHost;
struct ScriptAction;
struct StationContext;

class ScriptOrders {
public:
    // `station`: the open station the orders are written at. `notice`: the
    // notice line of the run's report (delivered orders, refusals).
    ScriptOrders(MainProgram& program, const StationContext& station, TimerHost& timers,
                 std::function<Manutenzione*()> manutenzione, std::function<void(const QString&)> notice = {});
    ~ScriptOrders();
    // Carries out the line; returns its outcome for the report.
    QString run(const ScriptAction& a);
    // "disturbance K [access]": the rare disturbances of the open station.
    std::function<EventiRari*()> eventiRari;

private:
    QString m40(const ScriptAction& a);

    MainProgram& program_;
    const StationContext& station_;
    TimerHost& timers_;
    std::function<Manutenzione*()> manutenzione_;
    std::function<void(const QString&)> notice_;
    std::vector<std::unique_ptr<M40>> orders_;  // signed, until delivered
};

}  // namespace orv
