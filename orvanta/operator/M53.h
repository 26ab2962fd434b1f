#pragma once
// The station's train register M-53 for the current day: every train that
// stops at or passes the station between the last midnight and the next,
// with its timetable, platform track and notes, in timetable order. Built
// once, when the window opens; the DM reopens it to see later changes.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "db/Database.h"
#include "common/StationContext.h"

namespace corvel {
class cmdl1;
}

namespace orv {

struct M53Context {
    const StationContext* station = nullptr;
    std::shared_ptr<corvel::cmdl1> lib;  // the register's own library object
};

struct M53Row {
    std::int32_t numero = 0;
    std::array<QString, 7> cells;
    std::optional<std::int32_t> arrivo, partenza;  // planned time stamps
};

class M53 {
public:
    static constexpr int kColumns = 7;
    enum Column { Treno, Classificazione, Corsa, OrarioArrivo, OrarioPartenza, Binario, Note };
    static const std::array<QString, kColumns>& headers();
    static const std::array<int, kColumns>& widthsTwips();

    explicit M53(M53Context c) : c_(std::move(c)) {}

    // Fills the register for the day of the simulated time. A database
    // failure leaves it empty (lastError says why).
    void ElaborazioneContenuti();
    const std::vector<M53Row>& rows() const { return rows_; }
    // Midnight at the start of the register's day (time stamp).
    std::int32_t dayStart() const { return dayStart_; }
    QString lastError() const { return lastError_; }

private:
    M53Context c_;
    std::vector<M53Row> rows_;
    std::int32_t dayStart_ = 0;
    QString lastError_;
};

}  // namespace orv
