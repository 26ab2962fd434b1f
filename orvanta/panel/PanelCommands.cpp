#include "panel/PanelCommands.h"

#include "util/Vb.h"

namespace orv {

int ordinePaletta(const db::ConnectionPtr& station, const db::ConnectionPtr& line, int id) {
    try {
        const auto rs = station->query(QStringLiteral("SELECT Tipo_ente, Numero FROM enti WHERE ID = ?"), {id});
        if (rs.empty() || rs.text(0, 0).left(3) != QLatin1String("cdb")) return 0;
        db::Transaction tx(line);
        const int n = line->exec(QStringLiteral("UPDATE generalita_treni SET Stato = '0 PASS', Velocita = '30', "
                                                "Velocita_max = '30' WHERE Posizione2 LIKE ? AND Stato LIKE '12%'"),
                                 {QLatin1Char('%') + rs.text(0, 1) + QLatin1Char('%')});
        tx.commit();
        return n;
    } catch (const db::DbError&) {
        return 0;
    }
}

bool salvaPosizioneEtichetta(const db::ConnectionPtr& station, int numero, double top, double left) {
    try {
        station->exec(QStringLiteral("UPDATE enti SET Posizione = ? WHERE Tipo_ente = 'etichetta' AND Numero = ?"),
                      {vb::NumText(top) + QLatin1Char('|') + vb::NumText(left), numero});
        return true;
    } catch (const db::DbError&) {
        return false;
    }
}

}  // namespace orv
