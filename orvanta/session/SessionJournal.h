#pragma once
// What the operator did at the desk during a session: one entry per press
// or release of a desk control, and one per outcome that the interlocking
// reports later (a route registered, refused, cancelled, released). The
// headless runner reads the entries back for its report.

#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace orv {

class SessionJournal {
public:
    struct Entry {
        std::int32_t OraSimulazione = 0;  // simulated time stamp
        int id = 0;                       // banco ID of the control (0: none)
        QString tipo;                     // banco Tipo ("P", "D", "FD", "PL" …)
        int numero = 0;                   // banco Numero
        QString etichetta;                // label (route name for "P")
        int button = 0;                   // 1 left, 2 right, 0 not a press
        QString evento;                   // "premuto", "rilasciato", "esito"
        QString esito;                    // "registrato", "rifiutato: …", "annullato" …
    };

    // Set: every entry is handed to it instead of being kept here (a long
    // headless run keeps its journal in a file).
    std::function<void(const Entry&)> sink;

    void add(Entry e);
    const std::vector<Entry>& entries() const { return entries_; }
    void clear() { entries_.clear(); }
    // The entries whose result begins with `prefix` (all when empty).
    std::vector<Entry> withResult(const QString& prefix) const;
    // One line per entry: time, control, button, event and result, tab-separated.
    static QString line(const Entry& e);

private:
    // A session of days repeats the same few texts thousands of times: each
    // entry shares the one copy kept here.
    QString shared(const QString& text);

    std::vector<Entry> entries_;
    QSet<QString> texts_;
};

}  // namespace orv
