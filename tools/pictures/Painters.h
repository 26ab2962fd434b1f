#pragma once

#include "Catalogue.h"

#include <QColor>
#include <QPainter>

namespace pictures {

// Colours the pictures are blended onto (the stations use them as window backgrounds).
inline const QColor kPanelBackground(0x0c, 0x0e, 0x0d);
inline const QColor kDeskConsole(0x8a, 0x96, 0x88);

// Each painter draws in the family's native units (panel units or desk pixels);
// the caller has already scaled the painter.
// Returns false when the family's kind or the state is not known.
bool paintPanel(QPainter &p, const Family &f, const QString &state);
bool paintDesk(QPainter &p, const Family &f, const QString &state, QSizeF sizePx);
// Written order form; rows = 20 or 22.
void paintForm(QPainter &p, const QString &name, QSizeF sizePx);

}  // namespace pictures
