#pragma once
// The panel's verification cycle (tmrVerifica): compares the interlocking
// state with what each panel object shows, repaints what changed, marks
// failed track circuits occupied, blinks moving switches, completes switch
// movements in keypad mode, reads the line direction of every access and
// finally hands over to the occupation step.

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "corvel/LineSection.h"
#include "db/Database.h"
#include "db/TableCache.h"
#include "common/DeskView.h"
#include "common/Stati.h"
#include "common/StationContext.h"

namespace orv {

class PanelView;
class DeskView;
class SimTimer;

struct VerificationContext {
    const StationContext* station = nullptr;
    QString panelFolder;  // from pictureFolder(): ends with "/"
    QString deskFolder;
    PanelView* panel = nullptr;
    DeskView* desk = nullptr;
    SimTimer* tmrVerifica = nullptr;
    SimTimer* tmrIntermittenzaLuci = nullptr;
    SimTimer* tmrIntermittenzaSgnB = nullptr;
    std::function<bool()> chiusura;    // the station is being closed
    std::function<bool()> keypadMode;  // the route keypad works the station
    // Completes a switch movement ("N" or "R"): the desk's ManovraDev.
    std::function<void(int switchNumber, const QString& position)> ManovraDev;
    // Maintenance state of an object by ID (0 = failed). Unset: the value of
    // enti.Stato_manutenzione read in the same tick.
    std::function<double(int id)> RicavaStatoManutenzione;
    // Track occupation by trains: the cycle's last step.
    std::function<void(class VerificationCycle&)> occupazione;
    // A data problem met during a tick (each different text once).
    std::function<void(const QString&)> onProblem;
};

class VerificationCycle : public DeskPainter {
public:
    explicit VerificationCycle(VerificationContext ctx);

    void tick();

    int FaseLampeggioDeviatoi() const { return fase_; }
    VerificationContext& context() { return ctx_; }
    Stati& stati() { return *ctx_.station->stati; }

    // For the occupation step: a desk picture change, its state code stored
    // in banco within the tick's transaction.
    void repaintDesk(int id, const QString& tipo, const QString& sottotipo, double heightTwips = 0) override;
    QString panelFile(const QString& name) const;
    QString deskFile(const QString& name) const;

    enum class Kind { Other, Cdb, Main, Low, Ctl, SgnPL, PL, Shield, Arrow, AT, Int, Fs, Label };
    static Kind kindOf(const QString& tipo);

private:
    struct Row {
        int id = 0;
        QString tipo, sub, stored;
        int numero = 0;
        QString tipoCdb, prec, succ, numDev;
        QString width, height;
        double manut = 1;
        Kind kind = Kind::Other;
    };

    void readRows();
    static bool fillRow(const db::Recordset& rs, int i, Row& r);
    bool readChangedRows(const std::vector<qint64>& ids);
    void repaint(Row& r, const QString& suffix);        // picture and state code
    void picture(const Row& r, const QString& suffix);  // picture only
    void ruleW(Row& r, bool* pictureChanged);
    void problem(const QString& text);

    void stepTrackCircuits();
    void stepArrows();
    void stepApproachLamps();
    void stepMainSignals();
    void stepTz();
    void stepLowSignals();
    void stepSwitchMovements();
    void stepLevelCrossings();
    void stepLevelCrossingSignals();
    void stepShields();
    void stepIndicators();
    void stepLineDirection();
    void flushRows();
    void flushPictures();

    bool cdbLocked(const QString& n) const;
    bool cdbFree(const QString& n, bool* ok) const;

    VerificationContext ctx_;
    int fase_ = 0;
    std::vector<Row> rows_;
    quint64 rowsGeneration_ = 0;  // enti's generation that rows_ reflect (0: none)
    bool rowsFlushed_ = true;     // sub == stored in every row
    std::vector<int> byKind_[13];
    QHash<int, int> ctlByNumero_;                         // sgnctl Numero -> row
    QHash<int, int> rowById_;                             // ID -> row
    std::unique_ptr<corvel::LineSectionTable> sections_;  // linea, refreshed from what changed
    QHash<int, QString> staged_;                          // pictures of this tick, last one wins
    std::vector<int> stagedOrder_;
    QSet<QString> reported_;
};

}  // namespace orv
