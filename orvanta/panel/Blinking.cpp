/*
 * Animates the panel's blinking objects. Five timers get handlers, and each handler switches the
 * pictures of the objects listed in its timer's tag between two states. After each pass it flips
 * that handler's own phase_ bit, so all the objects on one timer blink together. A tag is a
 * space-separated list of entries whose fields are joined by "|". A picture is the file
 * panelFolder + name + ".gif". The arrows do not use a tag: their state is read from the line's
 * section requests for each access. The handlers capture this, so disconnect must run before this
 * object goes away.
 */
#include "panel/Blinking.h"

#include <QStringList>

#include "common/Stati.h"
#include "panel/PanelTimers.h"
#include "common/PanelView.h"
#include "time/Timers.h"

namespace orv {

namespace {

QStringList entries(const QString& list) { return list.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// An orientation other than these four is returned unchanged.
QString opposite(const QString& o) {
    if (o == QLatin1String("sx")) return QStringLiteral("dx");
    if (o == QLatin1String("dx")) return QStringLiteral("sx");
    if (o == QLatin1String("su")) return QStringLiteral("giu");
    if (o == QLatin1String("giu")) return QStringLiteral("su");
    return o;
}

}  // namespace

Blinking::Blinking(BlinkingContext ctx) : ctx_(std::move(ctx)) {}

void Blinking::connect(PanelTimers& t) {
    t.tmrIntermittenzaLuci->setHandler([this](SimTimer& s) { tickLuci(s.tag); });
    t.tmrIntermittenzaSgnB->setHandler([this](SimTimer& s) { tickSgnBasso(s.tag); });
    t.tmrIntermittenzaScudetti->setHandler([this](SimTimer& s) { tickScudetti(s.tag); });
    t.tmrIntallDeviatoi->setHandler([this](SimTimer& s) { tickDeviatoi(s.tag); });
    t.tmrIntermittenzaIG->setHandler([this](SimTimer&) { tickFrecce(); });
}

void Blinking::disconnect(PanelTimers& t) {
    for (SimTimer* s : {t.tmrIntermittenzaLuci, t.tmrIntermittenzaSgnB, t.tmrIntermittenzaScudetti, t.tmrIntallDeviatoi,
                        t.tmrIntermittenzaIG})
        s->setHandler({});
}

void Blinking::show(int id, const QString& name) {
    // Without a panel, nothing is drawn.
    if (ctx_.panel) ctx_.panel->setPicture(id, ctx_.panelFolder + name + QStringLiteral(".gif"));
}

bool Blinking::signalSuffixes(const QString& aspect, QString* lit, QString* dark) {
    // One character per lamp, "-" for a dark one.
    static const struct {
        const char *aspect, *lit, *dark;
    } table[] = {
        {"Gx", "G", "-"},      {"RGx", "RG", "R-"},    {"Ravvx", "Ravv", "R"}, {"RavvBx", "RavvB", "R"},
        {"(GV)x", "GV", "--"}, {"R(GV)x", "RGV", "R"}, {"GxVx", "-V", "G-"},   {"RGxVx", "R-V", "RG-"},
    };
    // For example, "RGx" gives lit "RG" and dark "R-". An aspect not in the table returns false.
    for (const auto& e : table)
        if (aspect == QLatin1String(e.aspect)) {
            *lit = QLatin1String(e.lit);
            *dark = QLatin1String(e.dark);
            return true;
        }
    return false;
}

// An entry is "id|base|aspect". For example, "12|S3|RGx" shows "S3RG" on one tick and "S3R-" on
// the next. Entries that are too short, or have an unknown aspect, are skipped.
void Blinking::tickLuci(const QString& list) {
    const bool on = phase_[Luci];
    for (const QString& e : entries(list)) {
        const QStringList f = e.split(QLatin1Char('|'));
        if (f.size() < 3) continue;
        QString lit, dark;
        if (!signalSuffixes(f[2], &lit, &dark)) continue;
        // The panel draws every picture at its object's own size, which is
        // what the entry's width and height repeat for "Gx".
        show(f[0].toInt(), f[1] + (on ? lit : dark));
    }
    phase_[Luci] = !on;
}

// An entry is "id|base". The suffix alternates between "Off" and "On".
void Blinking::tickSgnBasso(const QString& list) {
    const bool on = phase_[SgnBasso];
    for (const QString& e : entries(list)) {
        const QStringList f = e.split(QLatin1Char('|'));
        if (f.size() < 2) continue;
        show(f[0].toInt(), f[1] + (on ? QStringLiteral("Off") : QStringLiteral("On")));
    }
    phase_[SgnBasso] = !on;
}

void Blinking::tickScudetti(const QString& list) {
    const bool on = phase_[Scudetti];
    for (const QString& e : entries(list)) {
        const QStringList f = e.split(QLatin1Char('|'));
        if (f.size() < 2) continue;
        show(f[0].toInt(), f[1] + (on ? QStringLiteral("N") : QStringLiteral("B")));
    }
    phase_[Scudetti] = !on;
}

// The entries are bare object ids. Text that does not parse as a number is skipped.
void Blinking::tickDeviatoi(const QString& list) {
    const bool on = phase_[Deviatoi];
    for (const QString& e : entries(list)) {
        bool ok = false;
        const int id = e.toInt(&ok);
        if (ok) show(id, on ? QStringLiteral("IntOff") : QStringLiteral("IntOn"));
    }
    phase_[Deviatoi] = !on;
}

void Blinking::tickFrecce() {
    const bool on = phase_[Frecce];
    Stati& s = *ctx_.station->stati;
    for (int k = 1; k <= s.numeroAccessi(); ++k) {
        try {
            // The request of the access's own track: on a double line each
            // track has its own columns ("12_" or "21_", as for its
            // occupation and direction); a single line writes both.
            if (!sections_ || sections_->connection() != ctx_.station->lineDb)
                sections_ = std::make_unique<corvel::LineSectionTable>(ctx_.station->lineDb);
            sections_->refresh();
            // 1: a request away from the station, 2: towards it, 0: none.
            int kind = 0;
            if (const auto sec = sections_->find(ctx_.station->NomeStazione, s.AccessoPdsAdiacente[k])) {
                const QString r = sec->statoRichieste(sec->trackGroup(s.AccessoBinario[k]));
                // A request that matches neither direction leaves kind at 0.
                kind = r == sec->awayDirection() ? 1 : r == sec->towardsDirection() ? 2 : 0;
            }
            // The database is also queried the tick after a request ends. That one query restores
            // the arrow, and then the access leaves blinkingArrows_.
            if (kind != 0 || blinkingArrows_.contains(k)) {
                const auto arrow = ctx_.station->stationDb->query(
                    QStringLiteral("SELECT * FROM enti WHERE Tipo_ente LIKE 'IG%' AND Numero = ?"), {k});
                if (!arrow.empty()) {
                    // Columns 0, 1, 2 and 6 are read as id, type, current state and orientation.
                    const int id = static_cast<int>(arrow.integer(0, 0));
                    const QString tipo = arrow.text(0, 1);
                    const QString o = arrow.text(0, 6);
                    if (kind != 0)
                        show(id, on ? tipo + QStringLiteral("BF") + (kind == 1 ? o : opposite(o))
                                    : tipo + QStringLiteral("B"));
                    else show(id, tipo + arrow.text(0, 2));  // the request is over: the arrow's own state again
                }
            }
            if (kind != 0) blinkingArrows_.insert(k);
            else blinkingArrows_.remove(k);
        } catch (const db::DbError&) {
            // A missing section or arrow is a data problem the checker reports.
        }
        // PSenBA runs for every access, even after a database error on it.
        if (ctx_.PSenBA) ctx_.PSenBA(k);
    }
    phase_[Frecce] = !on;
}

}  // namespace orv
