#pragma once
// The written orders M 40: the DM fills in a copy of the printed form for a
// train standing in the station, signs it, and the crew receives it after
// a random time (the progress bar, tmrConsegna). On delivery the order may
// hold the train (state "12"/"13" on its signal) or authorise it to pass a
// signal at danger at 30 km/h ("0 PASS"). Three forms exist, one for each
// kind of line block; they differ in rows, blanks and the hold state.
// The windows frmM40... only show this object and forward their input.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "db/Database.h"
#include "common/StationContext.h"

namespace corvel {
class cmdl1;
}

namespace orv {

class SimTimer;
class TimerHost;
class WallClock;

enum class M40Kind { DLBANBA, DLdbBA, DLdbBmBcaBTel };

struct M40Form {
    M40Kind kind;
    QString window;   // frmM40DLBANBA ...
    QString caption;  // "M 40 D.L./BAN (B.A.)" ...
    QString picture;  // file in the forms folder
    int rows;
    std::set<int> p1, p2, p3;  // rows with a first, second, third blank
    QString holdCode;          // "13 " or "12 "
    // The printed text of each prescription (row 1 first); "___" marks a blank.
    QStringList prescrizioni;
    bool hasBlank(int which, int row) const;
    static const M40Form& of(M40Kind k);
};

struct M40Context {
    const StationContext* station = nullptr;
    std::shared_ptr<corvel::cmdl1> lib;  // UnMkTime
    TimerHost* timers = nullptr;         // tmrConsegna
    const WallClock* clock = nullptr;    // reseeding
    std::function<void(const QString&)> MostraAvviso;
    // A refusal or a remark for the DM (message box).
    std::function<void(const QString&)> avvisa;
};

class M40 {
public:
    static const QString kNumeroTreno;  // the train list before a choice

    M40(M40Kind kind, M40Context c);
    ~M40();
    M40(const M40&) = delete;
    M40& operator=(const M40&) = delete;

    const M40Form& form() const { return form_; }
    QString caption() const { return caption_; }
    QString data() const { return data_; }  // "d/mm/yyyy"
    QString NomeStazione() const { return c_.station->NomeStazione; }
    const QStringList& treni() const { return treni_; }  // standing in the station
    bool signingEnabled() const { return firmaAbilitata_; }

    // The form's contents, as the window edits them.
    QString treno = kNumeroTreno;
    std::map<int, bool> prescrizioniDM, prescrizioniAG;
    void setParametro(int which, int row, const QString& text);
    QString parametro(int which, int row) const;

    enum class Firma { Avviata, NessunTreno, Rifiutata };
    // "Firma e consegna": validates the order and starts the delivery. A
    // refusal says why through `avvisa`.
    Firma FirmaEConsegna();
    bool inConsegna() const;
    bool firmato() const { return firmato_; }
    int progresso() const { return progresso_; }
    int passo() const;
    SimTimer* tmrConsegna() const { return tmrConsegna_; }

    // tmrConsegna: the bar grows; the tick that finds it full delivers.
    void tickConsegna();
    // Closing the window: a delivery in progress is dropped.
    void chiudi();
    bool consegnato() const { return consegnato_; }

    // Delivered: the window closes. Caption or bar changed: redraw.
    std::function<void()> onConsegnato;
    std::function<void()> onChanged;

private:
    void consegna();
    QString validate(std::int32_t* numero) const;

    const M40Form& form_;
    M40Context c_;
    QString caption_, data_;
    QStringList treni_;
    bool firmaAbilitata_ = false;
    std::map<std::pair<int, int>, QString> parametri_;
    SimTimer* tmrConsegna_ = nullptr;
    int progresso_ = 0;
    bool firmato_ = false;
    bool consegnato_ = false;
    // What was signed: read at delivery.
    std::int32_t numero_ = 0;
    std::map<int, bool> dm_;
    std::map<std::pair<int, int>, QString> firmati_;
};

}  // namespace orv
