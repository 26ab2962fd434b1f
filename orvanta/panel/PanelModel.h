#pragma once
// The panel as the station file describes it: one picture per enti row
// (by ID) and one text label per "etichetta" row (by its Numero).

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "db/Database.h"
#include "common/ModelText.h"

namespace orv {

struct PanelObject {
    int id = 0;
    QString tipo;       // Tipo_ente: kind and picture family
    QString sottotipo;  // state code shown
    int numero = 0;
    double top = 0, left = 0;
    double width = 0, height = 0;  // 0: the picture's own size
    bool front = false;
    QString tooltip;  // "Segnale n" for signals
};

struct PanelLabel {
    int id = 0;
    int numero = 0;
    QString text;
    QString font;
    double pointSize = 8.25;
    long long colour = 0;  // 0x00BBGGRR
    bool bold = false;
    double top = 0, left = 0;
};

// The panel's unit: 1 unit = 1 pixel at 100 % (the picture sets are drawn
// on that grid).
class PanelModel {
public:
    // Reads enti and proprieta.ColoreSfondo. A repeated ID or label number,
    // or a position that is not "top|left", gives an error message instead.
    // An ID or a number above kMaxId is refused too: the model keeps an
    // index with one slot per ID, and the state tables one per number.
    static std::optional<PanelModel> load(const db::ConnectionPtr& station, QString* error);
    static constexpr long long kMaxId = 99999;

    const std::vector<PanelObject>& objects() const { return objects_; }  // ascending ID
    const PanelObject* object(int id) const;
    const std::map<int, PanelLabel>& labels() const { return labels_; }  // by Numero
    long long backgroundColour() const { return background_; }
    int maxId() const { return maxId_; }

    // "top|left" in decimal numbers; nothing when unreadable.
    static std::optional<std::pair<double, double>> parsePosition(const QString& text) {
        return orv::parsePosition(text);
    }
    static bool yesText(const QVariant& v) { return orv::yesText(v); }  // "Vero", "True", non-zero

private:
    std::vector<PanelObject> objects_;
    std::vector<int> index_;  // ID -> position in objects_, -1 when none
    std::map<int, PanelLabel> labels_;
    long long background_ = 0;
    int maxId_ = 0;
};

}  // namespace orv
