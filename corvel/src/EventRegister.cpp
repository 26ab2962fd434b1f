// The register of actual arrivals and departures, and the library's text
// log.
#include "corvel/SeenLists.h"
#include "corvel/cmdl1.h"
#include "util/Vb.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <limits>
#include <stdexcept>

#include "RunOrder.h"

using corvel::detail::timeOf;

namespace corvel {

void cmdl1::RegistraEvento(const QString& TipoEvento, std::int32_t NumTreno, std::int32_t Orario,
                           const QString& Stazione) {
    const bool arrival = TipoEvento == QLatin1String("Arrivo");
    if (!arrival && TipoEvento != QLatin1String("Partenza")) return;

    // Each step stands on its own: a failing one is skipped and the next
    // goes on, and the train is remembered as seen whatever happened.
    std::optional<qint64> delta;  // actual minus expected
    std::optional<qint64> planned;
    try {
        const auto rs = DLLCN2().query(
            arrival
                ? QStringLiteral(
                      "SELECT Effettivo_arrivo, Orario_arrivo FROM circolazione WHERE Numero = ? AND Stazione = ?")
                : QStringLiteral(
                      "SELECT Effettiva_partenza, Orario_partenza FROM circolazione WHERE Numero = ? AND Stazione = ?"),
            {NumTreno, Stazione});
        if (!rs.empty()) {
            if (const auto expected = timeOf(rs.at(0, 0))) delta = Orario - *expected;
            planned = timeOf(rs.at(0, 1));
        }
    } catch (const std::exception&) {
    }

    if (delta) {
        try {
            if (arrival)
                // The expected departure keeps the planned dwell after the
                // actual arrival.
                DLLCN2().exec(
                    QStringLiteral("UPDATE circolazione SET Effettivo_arrivo = ?, "
                                   "Effettiva_partenza = Orario_partenza + ? WHERE Numero = ? AND Stazione = ?"),
                    {Orario, *delta, NumTreno, Stazione});
            else
                DLLCN2().exec(
                    QStringLiteral("UPDATE circolazione SET Effettiva_partenza = ? WHERE Numero = ? AND Stazione = ?"),
                    {Orario, NumTreno, Stazione});
        } catch (const std::exception&) {
        }
    }

    // The later stops move by the same amount. The station's own row already
    // holds the actual time just written and is left out of the shift. A
    // difference beyond 16 bits (over nine hours) is not carried on.
    if (delta && planned && *delta >= std::numeric_limits<std::int16_t>::min() &&
        *delta <= std::numeric_limits<std::int16_t>::max() && *planned < std::numeric_limits<std::int32_t>::max()) {
        try {
            shiftExpectedTimes(NumTreno, static_cast<std::int16_t>(*delta), static_cast<std::int32_t>(*planned + 1),
                               Stazione);
        } catch (const std::exception&) {
        }
    }

    seen_->append(arrival ? SeenLists::Event::Arrival : SeenLists::Event::Departure, NumTreno);
}

void cmdl1::noteLeftStation(std::int32_t NumTreno) { seen_->closeRun(NumTreno); }

namespace {

// The text a value is logged as.
QString logText(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return QString();
    switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::Double:
        case QMetaType::Float:
            return orv::vb::NumText(v.toDouble());
        case QMetaType::QDateTime:
            return orv::vb::FormatDate(v.toDateTime(), QStringLiteral("dd/mm/yyyy hh:nn:ss"));
        default:
            return v.toString();
    }
}

}  // namespace

void cmdl1::Registra(const QVariant& Info) {
    const QString path = App_path.isEmpty() ? QStringLiteral("log_InizializzaOrario.txt")
                                            : QDir(App_path).filePath(QStringLiteral("log_InizializzaOrario.txt"));
    QFile f(path);
    if (!f.open(QIODevice::Append | QIODevice::Text))
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()).toStdString());
    QTextStream out(&f);
    out << logText(Info) << '\n';
    out.flush();
    if (f.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()).toStdString());
}

void cmdl1::VisMovimento() {}

}  // namespace corvel
