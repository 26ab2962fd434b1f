/*
 * Implements the M 40 written order. The constructor reads the date and the trains standing still
 * at the station. The window edits treno, the prescription ticks and the blanks, and
 * FirmaEConsegna validates them, snapshots what was signed and starts tmrConsegna. Each tick
 * advances progresso_ by the drawn step; the tick that finds it at 100 stops the timer and calls
 * consegna. consegna reads the train's state and, in one transaction, writes a hold state on its
 * signal or the pass state, reporting through the context callbacks and onConsegnato.
 */
#include "operator/M40.h"

#include <QDateTime>
#include <QVariant>
#include <utility>

#include "corvel/cmdl1.h"
#include "time/Timers.h"
#include "util/Random.h"

namespace orv {

const QString M40::kNumeroTreno = QStringLiteral("Numero Treno");

bool M40Form::hasBlank(int which, int row) const {
    // A which outside 1 to 3 picks p3 here, but the range check below then returns false for it.
    const std::set<int>& s = which == 1 ? p1 : which == 2 ? p2 : p3;
    return (which >= 1 && which <= 3) && s.count(row) > 0;
}

const M40Form& M40Form::of(M40Kind k) {
    // Indexed by the M40Kind value, so the entries must stay in the enum's order.
    static const M40Form forms[] = {
        {M40Kind::DLBANBA,
         QStringLiteral("frmM40DLBANBA"),
         QStringLiteral("M 40 D.L./BAN (B.A.)"),
         QStringLiteral("M40DLBANBA.gif"),
         20,
         {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 15, 17, 18, 19, 20},
         {3, 4, 5, 10, 11, 13},
         {5},
         QStringLiteral("13 "),
         {}},
        {M40Kind::DLdbBA,
         QStringLiteral("frmM40DLdbBA"),
         QStringLiteral("M 40 D.L./d.b. (B.A.)"),
         QStringLiteral("M40DLdbBA.gif"),
         22,
         {1, 2, 3, 4, 7, 8, 9, 10, 11, 13, 15, 16, 17, 20, 21, 22},
         {3, 4, 8, 9, 10, 15},
         {15},
         QStringLiteral("12 "),
         {}},
        {M40Kind::DLdbBmBcaBTel,
         QStringLiteral("frmM40DLdbBmBcaBTel"),
         QStringLiteral("M 40 D.L./d.b. (B.m./B.ca./b.tel.)"),
         QStringLiteral("M40DLdbBmBcaBTel.gif"),
         22,
         {1, 2, 3, 4, 7, 9, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22},
         {3, 4, 9, 10, 13},
         {13},
         QStringLiteral("12 "),
         {}},
    };
    return forms[static_cast<int>(k)];
}

M40::M40(M40Kind kind, M40Context c) : form_(M40Form::of(kind)), c_(std::move(c)) {
    caption_ = form_.caption;
    // The date is filled only when the library is present and station->ora is set: day unpadded,
    // month two digits, year four.
    if (c_.lib && c_.station->ora) {
        const QDateTime t = c_.lib->UnMkTime(c_.station->now());
        data_ = QStringLiteral("%1/%2/%3")
                    .arg(t.date().day())
                    .arg(t.date().month(), 2, 10, QLatin1Char('0'))
                    .arg(t.date().year(), 4, 10, QLatin1Char('0'));
    }
    // The trains standing in the station, in the order the line file gives them.
    if (c_.station->lineDb) {
        // A failed query leaves the list empty, which disables signing.
        try {
            const auto rs = c_.station->lineDb->query(
                QStringLiteral("SELECT Numero FROM generalita_treni WHERE Posizione1 = ? AND Velocita = 0"),
                {QStringLiteral("PdS|") + c_.station->NomeStazione});
            for (int r = 0; r < rs.rowCount(); ++r) treni_ << rs.text(r, 0);
        } catch (const std::exception&) {
            treni_.clear();
        }
    }
    firmaAbilitata_ = !treni_.isEmpty();
    if (c_.timers) {
        tmrConsegna_ =
            c_.timers->createTimer(QStringLiteral("tmrConsegna"), 1000, [this](SimTimer&) { tickConsegna(); });
        // The tag holds the current step; "5" is what passo reports before any signing.
        tmrConsegna_->tag = QStringLiteral("5");
    }
}

M40::~M40() {
    if (tmrConsegna_ && c_.timers) c_.timers->destroyTimer(tmrConsegna_);
}

void M40::setParametro(int which, int row, const QString& text) {
    // Blanks the form does not print are dropped, so parametri_ only holds real cells.
    if (!form_.hasBlank(which, row)) return;
    parametri_[{which, row}] = text;
}

QString M40::parametro(int which, int row) const {
    auto it = parametri_.find({which, row});
    return it == parametri_.end() ? QString() : it->second;
}

bool M40::inConsegna() const { return tmrConsegna_ && tmrConsegna_->enabled(); }
int M40::passo() const { return tmrConsegna_ ? tmrConsegna_->tag.toInt() : 0; }

namespace {
bool ticked(const std::map<int, bool>& m, int row) {
    auto it = m.find(row);
    return it != m.end() && it->second;
}
constexpr int kNumeroSegnaleMassimo = 99999;
bool sameStation(const QString& typed, const QString& station) {
    return typed.trimmed().compare(station, Qt::CaseInsensitive) == 0;
}
}  // namespace

QString M40::validate(std::int32_t* numero) const {
    // The train text must parse as a number and exist in generalita_treni; the first failure found
    // becomes the refusal text, and an empty string means valid.
    const auto n = corvel::cmdl1::trainNumber(treno.trimmed());
    if (!n)
        return QStringLiteral("Operazione annullata. \"") + treno.trimmed() +
               QStringLiteral("\" non è un numero di treno: scegliere il treno dall'elenco.");
    try {
        if (!c_.station->lineDb ||
            c_.station->lineDb->query(QStringLiteral("SELECT Numero FROM generalita_treni WHERE Numero = ?"), {*n})
                .empty())
            return QStringLiteral("Operazione annullata. Il treno %1 non esiste.").arg(*n);
    } catch (const std::exception& e) {
        return QStringLiteral("Operazione annullata. ") + QString::fromLocal8Bit(e.what());
    }
    // The signal of the pass prescription is compared with the train's: it
    // must be a signal's number, as the panel numbers its objects.
    if (ticked(prescrizioniDM, 4) && !parametro(1, 4).trimmed().isEmpty()) {
        const auto s = corvel::cmdl1::trainNumber(parametro(1, 4).trimmed());
        const QString prefix = QStringLiteral("Operazione annullata. Nella prescrizione 4 il numero del segnale \"") +
                               parametro(1, 4).trimmed();
        if (!s) return prefix + QStringLiteral("\" non è un numero.");
        if (*s < 1 || *s > kNumeroSegnaleMassimo)
            return prefix + QStringLiteral("\" non è un numero da 1 a %1.").arg(kNumeroSegnaleMassimo);
    }
    *numero = *n;
    return {};
}

M40::Firma M40::FirmaEConsegna() {
    // Blank or still the placeholder: no message is shown, and the caller just gets NessunTreno.
    if (treno.trimmed().isEmpty() || treno == kNumeroTreno) return Firma::NessunTreno;
    std::int32_t n = 0;
    const QString why = validate(&n);
    if (!why.isEmpty()) {
        if (c_.avvisa) c_.avvisa(why);
        return Firma::Rifiutata;
    }
    // What is signed is what is delivered.
    numero_ = n;
    dm_ = prescrizioniDM;
    firmati_ = parametri_;
    // A step of at least 1: a drawn 0 would never deliver the order.
    if (c_.station->random && c_.clock) c_.station->random->reseedFromClock(*c_.clock);
    // Without a random source the step is 25: progress goes 25, 50, 75, 100, and the fifth tick
    // delivers.
    const int step = 1 + (c_.station->random ? c_.station->random->below(49) : 24);
    if (tmrConsegna_) {
        tmrConsegna_->tag = QString::number(step);
        tmrConsegna_->start();
    }
    // The suffix is appended once, even if the order is signed again.
    if (!firmato_) caption_ += QStringLiteral(" (Consegna modulo in corso...)");
    firmato_ = true;
    if (onChanged) onChanged();
    return Firma::Avviata;
}

void M40::tickConsegna() {
    if (progresso_ < 100) {
        // Capped at 100; e.g. a step of 30 gives 30, 60, 90, 100, and the next tick delivers.
        progresso_ = std::min(100, progresso_ + passo());
        if (onChanged) onChanged();
        return;
    }
    // Stopped before delivering, so the timer never retries; a failed delivery leaves progresso_
    // at 100, and signing again delivers on the first tick.
    if (tmrConsegna_) tmrConsegna_->stop();
    consegna();
}

void M40::consegna() {
    const QString S = c_.station->NomeStazione;
    // Reads the blanks as they were signed, not as currently edited.
    auto signedText = [this](int which, int row) {
        auto it = firmati_.find({which, row});
        return it == firmati_.end() ? QString() : it->second;
    };
    const QString numero = QString::number(numero_);
    try {
        if (!c_.station->lineDb) throw std::runtime_error("file di linea non aperto");
        const auto rs =
            c_.station->lineDb->query(QStringLiteral("SELECT Stato FROM generalita_treni WHERE Numero = ?"), {numero_});
        // A train gone from the line counts as delivered, so the window closes after the notice.
        if (rs.empty()) {
            if (c_.MostraAvviso)
                c_.MostraAvviso(QStringLiteral("Modulo M40 non consegnato: il treno ") + numero +
                                QStringLiteral(" non è più in linea."));
            consegnato_ = true;
            if (onConsegnato) onConsegnato();
            return;
        }
        // The state is split into words; w0 and w2 are the first and third, empty when absent.
        const QStringList w = rs.text(0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString w0 = w.value(0), w2 = w.value(2);
        // The hold applies when prescription 1 or 2 has this station in its first blank,
        // prescription 3 has it in its second blank, or prescription 10 is ticked whatever its
        // text; station names compare trimmed and case-insensitive.
        const bool hold = (ticked(dm_, 1) && sameStation(signedText(1, 1), S)) ||
                          (ticked(dm_, 2) && sameStation(signedText(1, 2), S)) ||
                          (ticked(dm_, 3) && sameStation(signedText(2, 3), S)) || ticked(dm_, 10);
        // The pass needs prescription 4 naming this station, the state code "10", and the signal
        // typed in the first blank equal to the state's third word: e.g. a third word "205" with "
        // 205 " typed passes.
        const bool pass = ticked(dm_, 4) && sameStation(signedText(2, 4), S) && w0 == QLatin1String("10") &&
                          signedText(1, 4).trimmed() == w2;
        // Both updates share one transaction; an exception skips commit and goes to the catch
        // below.
        db::Transaction tr(c_.station->lineDb);
        if (hold) {
            // The signal the train stands at: third word of a waiting state,
            // second of an order already given ("12 s", "13 s"), none for a
            // running train.
            QString signal = w2;
            if (signal.isEmpty() &&
                (w0 == QLatin1String("12") || w0 == QLatin1String("13") || w0 == QLatin1String("4")))
                signal = w.value(1);
            // With a "12 " form, a train that has no signal only gets a warning; the "13 " form
            // writes its code even with an empty signal.
            if (signal.isEmpty() && form_.holdCode.startsWith(QLatin1String("12"))) {
                if (c_.avvisa)
                    c_.avvisa(QStringLiteral("Il treno ") + numero +
                              QStringLiteral(" non è fermo a un segnale: la prescrizione di arresto non ha effetto."));
            } else {
                c_.station->lineDb->exec(QStringLiteral("UPDATE generalita_treni SET Stato = ? WHERE Numero = ?"),
                                         {form_.holdCode + signal, numero_});
            }
        }
        // Runs after the hold update, so when both apply the train ends in "0 PASS".
        if (pass)
            c_.station->lineDb->exec(QStringLiteral("UPDATE generalita_treni SET Stato = '0 PASS', Velocita = ?, "
                                                    "Velocita_max = ? WHERE Numero = ?"),
                                     {30, 30, numero_});
        tr.commit();
    } catch (const std::exception& e) {
        if (c_.avvisa)
            c_.avvisa(QStringLiteral("Modulo M40 non consegnato al treno ") + numero + QStringLiteral(": ") +
                      QString::fromLocal8Bit(e.what()));
        // A failure leaves consegnato_ false, and the window stays open.
        return;
    }
    if (c_.MostraAvviso) c_.MostraAvviso(QStringLiteral("Modulo M40 consegnato al PdM e PdB del treno ") + numero);
    consegnato_ = true;
    if (onConsegnato) onConsegnato();
}

void M40::chiudi() {
    // Only stops the timer; the progress and the signed snapshot stay.
    if (tmrConsegna_) tmrConsegna_->stop();
}

}  // namespace orv
