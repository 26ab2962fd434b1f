/*
 * Builds a PanelModel from the station database. It reads the background colour, then walks enti
 * in ascending ID, checking each row and sorting it into a text label keyed by Numero or a picture
 * object. Any invalid row stops the whole load through fail, which fills the error text and
 * returns no model. After the walk, an ID-indexed table is filled so object() finds an object by
 * ID without searching.
 */
#include "panel/PanelModel.h"

namespace orv {

// Out-of-range IDs and IDs with no picture object (label rows, gaps between IDs) give null, since
// index_ holds -1 for them.
const PanelObject* PanelModel::object(int id) const {
    if (id < 0 || id >= static_cast<int>(index_.size()) || index_[static_cast<size_t>(id)] < 0) return nullptr;
    return &objects_[static_cast<size_t>(index_[static_cast<size_t>(id)])];
}

std::optional<PanelModel> PanelModel::load(const db::ConnectionPtr& station, QString* error) {
    auto fail = [&](const QString& e) {
        if (error) *error = QStringLiteral("Il quadro luminoso non può essere caricato: ") + e;
        return std::nullopt;
    };
    PanelModel m;
    const auto bg = station->query(QStringLiteral("SELECT ColoreSfondo FROM proprieta"));
    // With no proprieta row the background stays 0.
    m.background_ = bg.empty() ? 0 : bg.integer(0, 0);

    const auto rs = station->query(QStringLiteral("SELECT * FROM enti ORDER BY ID ASC"));
    int previous = 0;
    for (int r = 0; r < rs.rowCount(); ++r) {
        // Bounded before use: the index below holds one slot per ID.
        const long long rawId = rs.integer(r, 0);
        // Checked before the cast to int, so a huge stored value cannot wrap into a small
        // valid-looking ID.
        if (rawId <= 0 || rawId > kMaxId)
            return fail(QStringLiteral("nella tabella enti c'è un ID non valido (%1; gli ID vanno da 1 a %2).")
                            .arg(rs.text(r, 0))
                            .arg(kMaxId));
        const int id = static_cast<int>(rawId);
        const long long rawNumero = rs.integer(r, 3);
        if (rawNumero < 0 || rawNumero > kMaxId)
            return fail(QStringLiteral("nella tabella enti il numero %1 dell'ID %2 è fuori dai limiti (da 0 a %3).")
                            .arg(rs.text(r, 3))
                            .arg(id)
                            .arg(kMaxId));
        // This relies on the ORDER BY ID: equal IDs come out next to each other, so comparing with
        // the previous row finds every duplicate.
        if (id == previous) return fail(QStringLiteral("nella tabella enti l'ID %1 è ripetuto.").arg(id));
        previous = id;
        const QString tipo = rs.text(r, 1);
        const auto pos = parsePosition(rs.text(r, 4));
        if (!pos)
            return fail(QStringLiteral("nella tabella enti la posizione \"%1\" dell'ID %2 non è nella forma "
                                       "alto|sinistra.")
                            .arg(rs.text(r, 4))
                            .arg(id));
        if (tipo.compare(QLatin1String("etichetta"), Qt::CaseInsensitive) == 0) {
            PanelLabel l;
            l.id = id;
            l.numero = static_cast<int>(rs.integer(r, 3));
            // Label numbers are unique among labels only; an object may share a Numero with a
            // label.
            if (m.labels_.count(l.numero))
                return fail(QStringLiteral("nella tabella enti il numero %1 di etichetta è ripetuto (ID %2).")
                                .arg(l.numero)
                                .arg(id));
            l.text = rs.text(r, 2);
            l.colour = rs.integer(r, 6);
            const double size = rs.number(r, 7);
            // A missing, zero or negative size falls back to 8.25 points.
            l.pointSize = size > 0 ? size : 8.25;
            l.font = rs.text(r, 8).isEmpty() ? QStringLiteral("Times New Roman") : rs.text(r, 8);
            l.bold = yesText(rs.at(r, 12));
            l.top = pos->first;
            l.left = pos->second;
            m.labels_.emplace(l.numero, l);
            continue;
        }
        PanelObject o;
        o.id = id;
        o.tipo = tipo;
        o.sottotipo = rs.text(r, 2);
        o.numero = static_cast<int>(rs.integer(r, 3));
        o.top = pos->first;
        o.left = pos->second;
        o.width = rs.number(r, 10);
        o.height = rs.number(r, 11);
        o.front = yesText(rs.at(r, 12));
        // Any Tipo_ente starting with sgn in any case gets a tooltip; for Numero 12 it reads
        // "Segnale 12".
        if (tipo.left(3).compare(QLatin1String("sgn"), Qt::CaseInsensitive) == 0)
            o.tooltip = QStringLiteral("Segnale ") + QString::number(o.numero);
        m.objects_.push_back(o);
        // Rows come in ascending ID, so this ends as the largest object ID; label rows never raise
        // it.
        m.maxId_ = id;
    }
    // One slot per ID from 0 to maxId_, bounded by kMaxId through the checks above; with no
    // objects the index has the single slot 0.
    m.index_.assign(static_cast<size_t>(m.maxId_ + 1), -1);
    for (size_t i = 0; i < m.objects_.size(); ++i)
        m.index_[static_cast<size_t>(m.objects_[i].id)] = static_cast<int>(i);
    return m;
}

}  // namespace orv
