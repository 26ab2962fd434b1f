#include "app/CheckStation.h"

#include "corvel/cmdl1.h"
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
    out << "stage " << stage << ": " << stageMeaning(stage) << "\n";
    if (stage < 7) return 2;
#if ORVANTA_HAVE_CHECK
    const auto result = orvanta::check::checkStation(path, programFolder);
    out << orvanta::check::formatReport(result);
    out.flush();
    return result.clean() ? 0 : 1;
#else
    Q_UNUSED(programFolder);
    return 0;
#endif
}

}  // namespace orv
