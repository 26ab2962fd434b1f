// What a route's exit signal may show given the line section beyond the
// station, and whether that section is free.
#include "corvel/cmdl1.h"

#include "corvel/LineSection.h"

#include <QStringList>

using orv::db::DbError;

namespace corvel {

namespace {

QStringList blankFields(const QString& s) { return s.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// The linea row of a station and its neighbour (the station as Estremo1
// first; unless exactly one row answers, the names exchanged).
LineSection lineSection(const orv::db::Connection& line, const QString& station, const QString& neighbour) {
    auto s = LineSection::find(line, station, neighbour);
    if (!s) throw DbError(QStringLiteral("nessuna sezione di linea tra %1 e %2").arg(station, neighbour));
    return *s;
}

}  // namespace

void cmdl1::C_Sgn(const QString& Itinerario, const QString& OptSegnale) {
    const auto route = DLLCN().query(QStringLiteral("SELECT * FROM itinerari WHERE Nome = ?"), {Itinerario});
    if (route.empty()) throw DbError(QStringLiteral("itinerario %1 inesistente").arg(Itinerario));
    const QStringList pairs = blankFields(route.text(0, 7));
    if (pairs.isEmpty()) throw DbError(QStringLiteral("itinerario %1 senza aspetti").arg(Itinerario));
    const QStringList first = pairs.first().split(QLatin1Char('|'));
    const QString s0 = first.value(0);
    const QString E = first.value(1);
    const QString access = route.text(0, 9).trimmed();

    const QString signal = OptSegnale.isEmpty() ? s0 : OptSegnale;
    if (signal != s0) {
        Aspetto_sgn = signal + QLatin1Char('|') + E;
        return;
    }

    const QString station = DLLCN().scalar(QStringLiteral("SELECT Nome_Stazione FROM proprieta")).toString();
    const auto acc = DLLCN2().query(QStringLiteral("SELECT * FROM accessi WHERE Nome_stazione = ?"), {station});
    if (acc.empty()) throw DbError(QStringLiteral("nessun elenco di accessi per %1").arg(station));
    QString neighbour;
    bool found = false;
    for (const QString& part : acc.text(0, 1).split(QStringLiteral("  "), Qt::SkipEmptyParts)) {
        const QStringList f = part.trimmed().split(QLatin1Char('|'));
        if (f.value(0) == access) {
            neighbour = f.value(1);
            found = true;
            break;
        }
    }
    if (!found) throw DbError(QStringLiteral("accesso %1 inesistente per %2").arg(access, station));

    // The block signal ahead of a train leaving the station.
    const LineSection sec = lineSection(DLLCN2(), station, neighbour);
    const QString x = sec.prossimoSegnale(sec.departureGroup());
    const bool y = sec.prossimoLampeggiante(sec.departureGroup());

    // Routes whose listed aspect is one of the four "clear" families follow
    // the signal ahead; any other listed aspect only drops to "G" behind a
    // restrictive one.
    struct Family {
        const char* listed;
        const char* flashing;  // signal ahead at "G" flashing
        const char* caution;   // signal ahead at "R"
    };
    static const Family families[] = {
        {"V", "Gx", "G"}, {"RV", "RGx", "RG"}, {"RV-", "RGx-", "RG-"}, {"RV=", "RGx=", "RG="}};
    QString aspect;
    bool restricted = false;
    const Family* fam = nullptr;
    for (const Family& f : families)
        if (E == QLatin1String(f.listed)) fam = &f;
    if (fam) {
        if (x == QLatin1String("V")) {
            aspect = E;
        } else if (x == QLatin1String("G")) {
            aspect = y ? QString::fromLatin1(fam->flashing) : E;
            restricted = y;
        } else if (x == QLatin1String("R")) {
            aspect = QString::fromLatin1(fam->caution);
            restricted = true;
        } else {
            return;  // nothing known about the signal ahead: no result
        }
    } else if (x == QLatin1String("G")) {
        aspect = y ? QStringLiteral("G") : E;
        restricted = y;
    } else if (x == QLatin1String("R")) {
        aspect = QStringLiteral("G");
        restricted = true;
    } else {
        aspect = E;
    }
    Aspetto_sgn = s0 + QLatin1Char('|') + aspect;
    Ric_sgn = restricted;
}

void cmdl1::VerRich_fs(const QString& Nome_PdS, const QString& Nome_PdsAdicente) {
    RispRich_fs = false;
    const LineSection sec = lineSection(DLLCN2(), Nome_PdS, Nome_PdsAdicente);
    RispRich_fs = sec.occupazione(sec.departureGroup()) == LineSection::kLibera;
}

}  // namespace corvel
