#include "app/CheckStation.h"

#include "corvel/cmdl1.h"
#include "session/StationOpening.h"
#include "station/StationSimulation.h"
#if ORVANTA_HAVE_CHECK
#include "StationChecker.h"
#endif

namespace orv {

QString stageMeaning(int stage) {
    static const char* const kMissing[] = {"banco", "deviatoi", "enti", "finestre", "itinerari", "proprieta"};
    if (stage <= 0) return QStringLiteral("the file is not a database");
    if (stage < 7)
        return QStringLiteral("a database without the station table '%1' (a line database, or an incomplete station)")
            .arg(QLatin1String(kMissing[stage - 1]));
    return QStringLiteral("a usable station file");
}

int runCheckStation(const QString& path, const QString& programFolder, QTextStream& out) {
    corvel::cmdl1 lib;
    const int stage = lib.VerificaDB(path, QStringLiteral("PdS"));
    if (stage < 7) {
        out << "stage " << stage << ": " << stageMeaning(stage) << "\n";
        return 2;
    }
    // What a session would refuse at opening (a read-only file, a missing
    // or foreign line database, a panel or desk that cannot be built) is
    // said in the session's own words.
    const QString refusal = whyStationNotWorkable(path, &StationSimulation::probe);
    if (refusal.isEmpty()) out << "stage " << stage << ": " << stageMeaning(stage) << "\n";
    else out << "stage " << stage << ": a station file that a session refuses: " << refusal << "\n";
#if ORVANTA_HAVE_CHECK
    const auto result = orvanta::check::checkStation(path, programFolder);
    out << orvanta::check::formatReport(result);
    out.flush();
    if (!refusal.isEmpty()) return 2;
    return result.clean() ? 0 : 1;
#else
    Q_UNUSED(programFolder);
    return refusal.isEmpty() ? 0 : 2;
#endif
}

}  // namespace orv
