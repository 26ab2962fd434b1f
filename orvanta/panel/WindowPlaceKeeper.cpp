/*
 * Restores a window's stored place from its finestre row and writes the frame's geometry back
 * whenever the visible frame moves or resizes.
 */
#include "panel/WindowPlaceKeeper.h"

#include <QEvent>
#include <QWidget>

#include "session/WindowGeometry.h"

namespace orv {

WindowPlaceKeeper::WindowPlaceKeeper(QWidget* frame, db::ConnectionPtr station, QString name)
    : QObject(frame), frame_(frame), station_(std::move(station)), name_(std::move(name)) {
    frame_->installEventFilter(this);
}

void WindowPlaceKeeper::apply() {
    const auto place = finestreRead(station_, name_);
    if (!place || place->width <= 0 || place->height <= 0) return;
    // Writing is off while the place is applied, so the resulting move and resize events do not
    // store it back; the previous setting returns after.
    const bool was = enabled;
    enabled = false;
    frame_->setGeometry(place->pixels().toRect());
    enabled = was;
}

void WindowPlaceKeeper::store() {
    if (enabled && station_) finestreWrite(station_, name_, WindowPlace::fromPixels(QRectF(frame_->geometry())));
}

bool WindowPlaceKeeper::eventFilter(QObject* o, QEvent* e) {
    if (o == frame_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize) && frame_->isVisible()) store();
    return QObject::eventFilter(o, e);
}

}  // namespace orv
