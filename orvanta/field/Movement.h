#pragma once
// The movement tick (tmrMovimento): moves the trains standing in this
// station over their track circuits, stops them at signals, platforms and
// occupied track circuits, and hands every waiting train (and every train
// on the line) to the waiting rules. It writes only generalita_treni: the
// occupation step of the verification cycle turns the positions into
// occupation and release.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "db/Database.h"
#include "common/TrainRows.h"
#include "common/Stati.h"
#include "common/StationContext.h"

namespace corvel {
class cmdl1;
}

namespace orv {

class PhoneLine;
class Waiting;
class Occupation;

// Everything the field simulation of trains works with. Hooks left unset
// do nothing.
struct FieldContext {
    const StationContext* station = nullptr;
    corvel::cmdl1* lib = nullptr;  // the panel's library object
    PhoneLine* telephone = nullptr;
    std::function<bool()> chiusura;  // the station is being closed
    int intervalMs = 1000;           // the movement tick

    // Session settings.
    int AttesaSgn = 180;
    int TempoMedioPreparazionePartenza = 30;
    int ProbabilitaGuasti = 0;
    int ProbabilitaRitardi = 0;
    int Puntualita = 0;

    std::function<void(const QString&)> ScriviLog;
    // Passenger information and route automation.
    std::function<bool()> VerificaAs;
    std::function<void(int numero, const QString& procedura, const QString& p1, const QString& p2)> AutAsSintesiVocale;
    std::function<void(int numero, const QString& richiesta, int parametro)> RichiestaAutIt;
};

// The track as the trains see it: the track-circuit and signal rows of enti,
// read once (the layout does not change during a session). Aspects and
// switch positions are live and read when needed.
class TrackData {
public:
    struct Circuit {
        bool exists = false;
        QString tipoCdb;
        bool tipoCdbNull = true;
        QString prec, succ;  // neighbour lists ("" = the line, "T" = buffer stop)
        QString numDev;
        bool numDevNull = true;
        bool velNull = true;
        int vmax = 0;
        int length = 0;
    };
    struct SignalRef {
        int id = 0;
        int numero = 0;
    };

    void load(const db::Connection& station);
    const Circuit& circuit(int n) const;
    // Main/low signal between c (behind) and x (beyond): nullptr when none.
    const SignalRef* mainSignal(int c, int x) const;
    const SignalRef* lowSignal(int c, int x) const;
    // Row id of main (or low) signal number n; 0 when there is none.
    int mainSignalId(int n) const { return mainById_.value(n, 0); }
    int lowSignalId(int n) const { return lowById_.value(n, 0); }
    int highestCircuit() const { return static_cast<int>(circuits_.size()) - 1; }

private:
    std::vector<Circuit> circuits_;
    QHash<QString, SignalRef> main_, low_;
    QHash<int, int> mainById_, lowById_;
};

// One generalita_treni row, as read and as it will be written.
struct TrainRecord {
    qint64 rowid = 0;  // the row's key in the train table
    int numero = 0;
    int velocita = 0;
    int velocitaMax = 0;
    QString rango;
    QString pos1, pos2, stato;
    bool senso = true;
    long long sensoRaw = 1;
    // The columns (Movement's k... bits) whose stored value is exactly what
    // writing the record's value back would store.
    unsigned asStored = 0;

    // The station chain, parsed from pos2 (head first; 0 stands for "L").
    std::vector<int> chain;
    double R = 0, T = 0;
    QStringList words;  // stato split at blanks

    // Parses pos2 ("12|11 40|25"); false when it is not a position.
    bool parsePosition();
    QString positionText() const;
};

class Movement {
public:
    explicit Movement(FieldContext ctx);
    ~Movement();
    Movement(const Movement&) = delete;
    Movement& operator=(const Movement&) = delete;

    // One tick of tmrMovimento.
    void tick();

    FieldContext& context() { return ctx_; }
    const TrackData& track() const { return track_; }
    Waiting& waiting() { return *waiting_; }

    // Trains left alone because their row cannot be worked (one log line
    // each); a train comes back as soon as its row is changed.
    bool setAside(const TrainRecord& t) const;
    void putAside(const TrainRecord& t, const QString& why);

    // Next track circuit from the head of the chain by the switch rule;
    // 0 = the line, -1 = buffer stop, -2 = cannot be read.
    int nextCircuit(const TrainRecord& t, int c) const;
    bool switchNormal(int d) const;

private:
    enum StoredBits : unsigned { kVelocita = 1, kVelocitaMax = 2, kPos1 = 4, kPos2 = 8, kStato = 16, kSenso = 32 };
    static unsigned storedAsRead(const db::TableReader::Row& row, const TrainRecord& t);
    void write(const TrainRecord& t, const TrainRecord& before);
    // The UPDATE of the columns whose bits are set, made once.
    const QString& updateText(unsigned columns);
    QString updateTexts_[64];
    void moveRunning(TrainRecord& t);
    void endOfCircuit(TrainRecord& t, int c, int x, int& v, int& target, bool& done, bool& passed);
    void move(TrainRecord& t, int target, bool boundaryChecked, int x);
    bool occupiedByTrain(int n, int self) const;
    void log(const QString& s) const;
    double rnd() const;

    FieldContext ctx_;
    TrackData track_;
    std::unique_ptr<Waiting> waiting_;
    QHash<int, QString> aside_;  // train -> the row text it was set aside with
    QHash<int, int> holders_;    // circuit -> train standing on it, this tick
    // The trains' rows, kept from tick to tick and refreshed from what changed.
    std::unique_ptr<db::TableReader> trainRows_;
    // The train table's generation when this tick read it, moved on by the
    // tick's own writes; 0 once another write came in between.
    quint64 tableAsRead_ = 0;
    QHash<int, int> lastLeft_;  // train -> the last track circuit its tail left
    QSet<int> warnedNoTimetable_;
};

}  // namespace orv
