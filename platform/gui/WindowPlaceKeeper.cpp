/*
 * Restores a window's geometry from a WindowPlaceStore. An event filter on the window writes the
 * geometry back on every move or resize while the window is visible.
 */
#include "gui/WindowPlaceKeeper.h"

#include <QEvent>
#include <QWidget>

namespace orv {

WindowPlaceKeeper::WindowPlaceKeeper(QWidget* frame, WindowPlaceStore store)
    : QObject(frame), frame_(frame), store_(std::move(store)) {
    frame_->installEventFilter(this);
}

void WindowPlaceKeeper::apply() {
    if (!store_.read) return;
    const auto place = store_.read();
    if (!place || place->width() <= 0 || place->height() <= 0) return;
    const bool was = enabled;
    // Writing is off while the stored place is applied, so the move and resize this causes don't
    // write it straight back.
    enabled = false;
    frame_->setGeometry(*place);
    enabled = was;
}

void WindowPlaceKeeper::store() {
    if (enabled && store_.write) store_.write(frame_->geometry());
}

bool WindowPlaceKeeper::eventFilter(QObject* o, QEvent* e) {
    if (o == frame_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize) && frame_->isVisible()) store();
    return QObject::eventFilter(o, e);
}

}  // namespace orv
