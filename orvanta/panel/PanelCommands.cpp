#include "panel/PanelCommands.h"

#include "util/Vb.h"

namespace orv {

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
