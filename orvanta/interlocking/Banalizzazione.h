#pragma once
// The bidirectional-line devices of a station on a double line worked in
// both directions on each track (automatic block "BAB"): for each track
// (line access) the lever that takes the track out of service and back
// (TBfs), the block-reversal lever (Cs/Rc) and the push-button that sends
// the request or the consent (Cs-Rc/Lfs). The devices only set request
// flags; the panel's block timers (reversal, out of service) act on them
// and repaint the devices.
//
// A plain class: the window frmDispBanalizz draws the rows and forwards
// the presses here.

#include <QString>
#include <functional>
#include <vector>

#include "db/Database.h"
#include "common/StationContext.h"

namespace orv {

class MenuModel;
class SimTimer;

struct BanalizzazioneContext {
    const StationContext* station = nullptr;  // linea, accessi
    QString TipoStazione;                     // "A": longer random waits
    QString deskFolder;                       // from pictureFolder(): ends with "/"
    MenuModel* menus = nullptr;               // the main window's entries of the devices
    std::function<void()> Randomize;          // reseeds the random numbers from the clock
    SimTimer* tmrInvBAB = nullptr;            // the panel's reversal and out-of-service timers
    SimTimer* tmrFS = nullptr;
    std::function<void(bool tacita)> SuoneriaFSInvBAB;
    std::function<void(const QString& text)> MostraAvviso;
    // Every press and its outcome (the session journal).
    std::function<void(const QString& device, int access, int button, const QString& esito)> journal;
};

class Banalizzazione {
public:
    enum class Dispositivo { TBfs, CsRc, CsRcLfs };

    // One row of devices: its access and the picture (kind and state, no
    // folder) each device shows.
    struct Riga {
        int accesso = 0;
        QString tbfs, csrc, lfs;
    };

    explicit Banalizzazione(BanalizzazioneContext ctx) : ctx_(std::move(ctx)) {}
    Banalizzazione(const Banalizzazione&) = delete;
    Banalizzazione& operator=(const Banalizzazione&) = delete;

    // Finds the station's BAB lines and their accesses, builds the rows
    // (Imposta_comandi) and enables the main window's entries; with none,
    // disables the window's entry. True when the station has devices.
    bool InizializzaBanalizzazione();

    int NumeroDispositiviBanalizzazione() const { return numero_; }
    const std::vector<Riga>& righe() const { return righe_; }
    const Riga* riga(int accesso) const;

    // Mouse events on a device of an access (button 1 left, 2 right).
    void mouseDown(int accesso, Dispositivo d, int button);
    void mouseUp(int accesso, Dispositivo d, int button);

    // A device changed its picture: the full picture file of an access's
    // device (the panel's block timers report through the same path).
    std::function<void(int accesso, const QString& file)> onPicture;
    // Records a picture shown by anyone (keeps righe() current) and passes
    // it on to the view.
    void picture(int accesso, const QString& name);

    // Label of a device: "TBfs", "Cs/Rc" or "Cs-Rc/Lfs" and the access in two digits.
    static QString etichetta(Dispositivo d, int accesso);

private:
    void Imposta_comandi();
    void lever(int a, Dispositivo d, int button);
    QString button(int a, int button);
    int wait(int base, int span);
    void notice(const QString& text);

    BanalizzazioneContext ctx_;
    int numero_ = 0;
    std::vector<int> accessi_;  // AccessiBanalizzati: the access of each device set
    std::vector<Riga> righe_;
};

}  // namespace orv
