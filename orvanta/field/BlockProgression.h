#pragma once
// The line block between this station and its neighbours, kept moving by
// three panel timers:
//   tmrBlocco  follows a departed train section by section ("AC" → "180" →
//              "270" → "270SV") and then resets the desk's TlB indicator;
//   tmrInvBAB  reverses the automatic block of a double-line track: asked by
//              the neighbour (the DM consents) or by us (the neighbour agrees);
//   tmrFS      takes a line track out of service and back.
//
// Two readings of the line columns were settled here:
// * The reversal and out-of-service checks read the occupation of
//   21_occupazione when this station is Estremo1 and 12_occupazione when it
//   is Estremo2, whatever the track — for some tracks the other group than
//   the one the departure occupation writes. Kept as it is: nothing in the
//   line data tells which group was meant, and stations sharing one line
//   file must read the same columns.
// * The progression expects "2_1" in the 12_ group for a station at Estremo1
//   on track "D" and "1_2" for a station at Estremo2 on track "S", which is
//   the opposite of the direction a (wrong-track) departure has there after a
//   reversal. We let the progression run there with either direction, so a
//   wrong-track departure is followed through its sections like any other
//   instead of freeing the line as soon as its tail leaves the boundary.

#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "corvel/LineSection.h"
#include "db/Database.h"
#include "common/LineDeviceTables.h"
#include "common/Stati.h"
#include "common/StationContext.h"

namespace orv {

class SimTimer;
class PanelView;
class DeskView;

struct BlockProgressionContext {
    const StationContext* station = nullptr;
    QString TipoStazione;  // "A": the neighbour's consent is asked
    QString panelFolder;   // from pictureFolder(): ends with "/"
    QString deskFolder;
    PanelView* panel = nullptr;  // IG arrows and fs lamps (may be null)
    DeskView* desk = nullptr;    // TlB indicators (may be null)
    // The bidirectional-line devices of an access (CsRC, Tbfs): full picture path.
    std::function<void(int access, const QString& file)> devicePicture;
    // VerRich_fs followed by RispRich_fs: the neighbour agrees. Unset: agrees.
    std::function<bool(const QString& station, const QString& neighbour)> consensoVicino;
    // RiceviComunicazione of the incoming-call window.
    std::function<void(const QString& caller, const QString& text, const QString& type)> telefono;
    std::function<void(bool tacita)> suoneriaFSInvBAB;
    std::function<void(const QString&)> log;     // ScriviLog
    std::function<void(const QString&)> notice;  // MostraAvviso
    SimTimer* tmrBlocco = nullptr;
    SimTimer* tmrInvBAB = nullptr;
    SimTimer* tmrFS = nullptr;
};

class BlockProgression {
public:
    explicit BlockProgression(BlockProgressionContext ctx);

    void tickBlocco();
    void tickInvBAB();
    void tickFS();

    BlockProgressionContext& context() { return ctx_; }

private:
    // The line section of access k; nothing (and a notice) when it is missing.
    std::optional<corvel::LineSection> readSection(int k);
    void blocco(int k);
    void resetTlB(int k);
    bool invBAB(int k);
    bool fs(int k, bool* endTick);
    void setBoundaryCircuits(int k, bool libero);
    void arrowPicture(int k, const QString& suffix);  // "" = its current state
    void fsLamp(int k, bool on);
    void device(int k, const QString& name);
    void bell(bool on);
    bool neighbourAgrees(int k);
    void problem(const QString& text);
    template <class F>
    void guarded(int k, const char* what, F&& f);

    BlockProgressionContext ctx_;
    QSet<QString> reported_;
};

}  // namespace orv
