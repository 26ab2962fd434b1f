/*
 * Builds the desk from the banco table: load reads every row in ascending ID into a DeskButton and
 * gives no model at the first bad row, and button() then finds a button by its ID.
 */
#include "interlocking/DeskModel.h"

#include "common/ModelText.h"

namespace orv {

// Linear search that returns the first match. The pointer points into buttons_, so it holds only
// while this model exists and its list is unchanged. It is null for an unknown ID.
const DeskButton* DeskModel::button(int id) const {
    for (const DeskButton& b : buttons_)
        if (b.id == id) return &b;
    return nullptr;
}

std::optional<DeskModel> DeskModel::load(const db::ConnectionPtr& station, QString* error) {
    // The message is written only when the caller gave somewhere to put it; either way the load
    // yields no model.
    auto fail = [&](const QString& e) {
        if (error) *error = QStringLiteral("Il banco di manovra non può essere caricato: ") + e;
        return std::nullopt;
    };
    DeskModel m;
    const auto rs = station->query(QStringLiteral("SELECT * FROM banco ORDER BY ID ASC"));
    int previous = 0;
    for (int r = 0; r < rs.rowCount(); ++r) {
        DeskButton b;
        b.id = static_cast<int>(rs.integer(r, 0));
        // Rows come sorted by ID, so a repeated ID sits next to its twin and comparing with the
        // previous row is enough.
        if (b.id == previous) return fail(QStringLiteral("nella tabella banco l'ID %1 è ripetuto.").arg(b.id));
        previous = b.id;
        b.tipo = rs.text(r, 1);
        b.sottotipo = rs.text(r, 2);
        b.numero = static_cast<int>(rs.integer(r, 3));
        const auto pos = parsePosition(rs.text(r, 4));
        if (!pos)
            return fail(
                QStringLiteral("nella tabella banco la posizione \"%1\" dell'ID %2 non è nella forma alto|sinistra.")
                    .arg(rs.text(r, 4))
                    .arg(b.id));
        b.top = pos->first;
        b.left = pos->second;
        b.width = rs.number(r, 5);
        b.height = rs.number(r, 6);
        b.label = rs.text(r, 7);
        b.font = rs.text(r, 8);
        b.colour = rs.integer(r, 9);
        b.bold = yesText(rs.at(r, 10));
        // A missing or non-positive size falls back to 8 points, which makes labelHeight() 240
        // twips.
        b.pointSize = rs.number(r, 11) > 0 ? rs.number(r, 11) : 8;
        const QString lp = rs.text(r, 12);
        // The label position is optional: a blank column leaves hasLabelPlace false.
        if (!lp.trimmed().isEmpty()) {
            const auto l = parsePosition(lp);
            if (!l)
                return fail(QStringLiteral("nella tabella banco la posizione dell'etichetta \"%1\" dell'ID %2 non è "
                                           "nella forma alto|sinistra.")
                                .arg(lp)
                                .arg(b.id));
            b.labelTop = l->first;
            b.labelLeft = l->second;
            b.hasLabelPlace = true;
        }
        m.buttons_.push_back(b);
    }
    return m;
}

}  // namespace orv
