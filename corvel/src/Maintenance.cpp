// Wear of the station's field objects: every use by the interlocking takes
// a small random bite out of enti.Stato_manutenzione (1 as new, 0 failed),
// a bigger one the older the object is.
#include "corvel/cmdl1.h"

#include <cmath>

#include "util/Random.h"

using orv::db::DbError;
using orv::db::Params;

namespace corvel {

namespace {

// A kind code as a LIKE prefix: the code is matched literally.
QString likePrefix(const QString& kind) {
    QString k = kind;
    k.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    k.replace(QLatin1Char('%'), QLatin1String("\\%"));
    k.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return k + QLatin1Char('%');
}

}  // namespace

QString cmdl1::maintenanceCondition(const QString& TipoEnte, std::int16_t NumeroEnte, std::int16_t IDEnte,
                                    Params& params) const {
    if (IDEnte != 0) {
        params.push_back(static_cast<int>(IDEnte));
        return QStringLiteral("ID = ?");
    }
    params.push_back(likePrefix(TipoEnte));
    params.push_back(static_cast<int>(NumeroEnte));
    return QStringLiteral("Tipo_ente LIKE ? ESCAPE '\\' AND Numero = ?");
}

float cmdl1::RicavaStatoManutenzione(const QString& TipoEnte, std::int16_t NumeroEnte, std::int16_t IDEnte) {
    Params p;
    const QString where = maintenanceCondition(TipoEnte, NumeroEnte, IDEnte, p);
    const auto rs = DLLCN().query(
        QStringLiteral("SELECT Stato_manutenzione FROM enti WHERE ") + where + QStringLiteral(" ORDER BY ID LIMIT 1"),
        p);
    if (rs.empty())
        throw DbError(QStringLiteral("no field object %1 %2 (ID %3)").arg(TipoEnte).arg(NumeroEnte).arg(IDEnte));
    return static_cast<float>(rs.number(0, 0));
}

void cmdl1::DecrementaManutenzione(const QString& TipoEnte, std::int16_t NumeroEnte, std::int16_t IDEnte) {
    Params p;
    const QString where = maintenanceCondition(TipoEnte, NumeroEnte, IDEnte, p);
    const auto rs = DLLCN().query(
        QStringLiteral("SELECT Stato_manutenzione FROM enti WHERE ") + where + QStringLiteral(" ORDER BY ID LIMIT 1"),
        p);
    if (rs.empty())
        throw DbError(QStringLiteral("no field object %1 %2 (ID %3)").arg(TipoEnte).arg(NumeroEnte).arg(IDEnte));
    // The state as stored (not narrowed to single precision), so that taking
    // the whole of it leaves exactly 0.
    const double s = rs.number(0, 0);

    Randomize();
    const double r = random_->next();
    // A failed object has nothing left to wear.
    if (s <= 0) return;

    // Single precision, as the wear has always been computed; then four
    // decimals, halves away from zero. The number travels bound, so the
    // regional decimal separator never comes into it.
    const float x =
        static_cast<float>(Global_ProbabilitaGuasti) * static_cast<float>(r) / 1000.0f / static_cast<float>(s);
    const double rounded = std::round(static_cast<double>(x) * 10000.0) / 10000.0;
    const double d = s - rounded >= 0 ? rounded : s;
    if (d == 0) return;

    // Several objects can match a kind and number; none is taken below 0.
    Params up{d, d};
    up.insert(up.end(), p.begin(), p.end());
    DLLCN().exec(QStringLiteral("UPDATE enti SET Stato_manutenzione = CASE WHEN Stato_manutenzione - ? < 0 THEN 0 "
                                "ELSE Stato_manutenzione - ? END WHERE ") +
                     where,
                 up);
}

}  // namespace corvel
