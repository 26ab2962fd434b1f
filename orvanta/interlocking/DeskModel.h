#pragma once
// The control desk as the station file describes it: one button (picture
// and label) per banco row, in twips.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "db/Database.h"

namespace orv {

struct DeskButton {
    int id = 0;
    QString tipo, sottotipo;
    int numero = 0;
    double top = 0, left = 0, width = 0, height = 0;  // twips
    QString label;
    QString font;
    long long colour = 0;  // 0x00BBGGRR
    bool bold = false;
    double pointSize = 8;
    double labelTop = 0, labelLeft = 0;
    bool hasLabelPlace = false;
    double labelHeight() const { return 30.0 * pointSize; }  // 30 twips per point
};

class DeskModel {
public:
    // Reads banco in ascending ID. A position that is not "top|left" gives
    // an error message naming the row.
    static std::optional<DeskModel> load(const db::ConnectionPtr& station, QString* error);
    const std::vector<DeskButton>& buttons() const { return buttons_; }
    const DeskButton* button(int id) const;

private:
    std::vector<DeskButton> buttons_;
};

// Mouse events of the desk, forwarded by the window. button: 1 left,
// 2 right; shift: 1 Shift, 2 Ctrl, 4 Alt.
struct DeskInput {
    std::function<void(int id, int button, int shift)> mouseDown;
    std::function<void(int id, int button, int shift)> mouseUp;
    std::function<void(int id)> click;
};

}  // namespace orv
