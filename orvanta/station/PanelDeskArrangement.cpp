/*
 * Places the panel, the desk and their companion windows in the MDI area. Windows the trainee has
 * not placed fill their part (arrange). A move or resize by the trainee, seen through the event
 * filter, marks a window as its own. Zooms, centres and own flags are written to the station's
 * ".vista" rows after a 500 ms quiet period, and apply reads them back.
 */
#include "station/PanelDeskArrangement.h"

#include <QEvent>
#include <QGraphicsScene>
#include <QMdiArea>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "gui/WindowPlaceKeeper.h"
#include "gui/ZoomView.h"
#include "session/WindowGeometry.h"
#include "station/PanelDeskPlaces.h"

namespace orv {

namespace {
// For example, "frmQL" gives the row "frmQL.vista".
QString viewRow(const QString& window) { return window + QStringLiteral(".vista"); }
}  // namespace

PanelDeskArrangement::PanelDeskArrangement(QMdiArea* area, db::ConnectionPtr station, Member panel, Member desk)
    : QObject(area), area_(area), station_(std::move(station)) {
    // Slot 0 is always the panel and slot 1 the desk, even when one of their frames is null;
    // companions follow from slot 2.
    m_.resize(2);
    static_cast<Member&>(m_[0]) = panel;
    static_cast<Member&>(m_[1]) = desk;
    storeTimer_ = new QTimer(this);
    storeTimer_->setSingleShot(true);
    // Single-shot, so a burst of zoom or move events leads to one write 500 ms after the last.
    storeTimer_->setInterval(500);
    connect(storeTimer_, &QTimer::timeout, this, [this] { store(); });
    if (area_) area_->viewport()->installEventFilter(this);
    for (State& s : m_) {
        if (!s.frame) continue;
        s.frame->installEventFilter(this);
        if (s.view) connect(s.view, &ZoomView::viewChanged, this, [this] { storeSoon(); });
    }
}

void PanelDeskArrangement::addCompanion(Member w) {
    // A companion without a frame is ignored. Companions get no viewChanged connection, so their
    // zooms are written only with other stores.
    if (!w.frame) return;
    State s;
    static_cast<Member&>(s) = w;
    s.frame->installEventFilter(this);
    m_.push_back(std::move(s));
}

void PanelDeskArrangement::apply() {
    for (State& s : m_) {
        if (!s.frame) continue;
        const auto v = finestreRead(station_, viewRow(s.name));
        // The row's height field carries the own-place flag: 1 means the trainee placed the
        // window.
        s.own = v && v->height == 1;
        if (s.keeper) {
            s.keeper->enabled = s.own;
            if (s.own) s.keeper->apply();
        }
        // The top field holds the zoom, and left and width hold the centre's x and y. A zoom of 0
        // or less leaves the view as it is.
        if (v && s.view && v->top > 0) s.view->setView(v->top, QPointF(v->left, v->width));
        // Recording the restored geometry keeps the event filter from treating it as a new move.
        if (s.own) s.filled = s.frame->geometry();
    }
    arrange();
}

void PanelDeskArrangement::setDeskShown(bool shown) {
    deskShown_ = shown;
    arrange();
}

void PanelDeskArrangement::arrange() {
    if (!area_ || !m_[0].frame) return;
    const QSize area = area_->viewport()->size();
    auto drawing = [](const State& s) {
        return s.view && s.view->scene() ? s.view->scene()->sceneRect().size() : QSizeF();
    };
    const QMargins d = m_[0].frame->contentsMargins();
    // The panel frame's margins stand for every child window's borders.
    const QSize deco(d.left() + d.right(), d.top() + d.bottom());
    const bool desk = m_[1].frame && deskShown_;
    const PanelDeskPlaces p = fillArea(area, drawing(m_[0]), desk ? drawing(m_[1]) : QSizeF(), deco);
    // While set, the event filter and storeSoon ignore the geometry changes made below.
    arranging_ = true;
    const QRect places[2] = {p.panel, p.desk};
    for (int i = 0; i < 2; ++i) {
        State& s = m_[static_cast<size_t>(i)];
        // Own windows and empty places are left alone. With the desk hidden its place is empty, so
        // the desk frame keeps its geometry.
        if (!s.frame || s.own || places[i].isEmpty()) continue;
        s.filled = places[i];
        s.frame->setGeometry(places[i]);
    }
    // The companions in the bottom right corner, right to left.
    int right = area.width();
    for (size_t i = 2; i < m_.size(); ++i) {
        State& s = m_[i];
        const QSize size = s.frame->size();
        // With an area 1000 wide and companions 200 and 150 wide, the first goes at x 800 and the
        // next at 650, clamped to 0.
        const QRect at(std::max(0, right - size.width()), std::max(0, area.height() - size.height()), size.width(),
                       size.height());
        // The corner advances even past an own-placed companion, so the next one keeps its slot.
        right = at.left();
        if (s.own) continue;
        s.filled = at;
        s.frame->setGeometry(at);
    }
    arranging_ = false;
}

void PanelDeskArrangement::fillAgain() {
    for (State& s : m_) {
        if (!s.frame) continue;
        s.own = false;
        if (s.keeper) s.keeper->enabled = false;
        // The views are fitted before arranging, so store writes no zoom for them and the own
        // flags as 0.
        if (s.view) s.view->fitToWindow();
    }
    arrange();
    store();
}

void PanelDeskArrangement::storeSoon() {
    if (!arranging_) storeTimer_->start();
}

void PanelDeskArrangement::store() {
    storeTimer_->stop();
    for (const State& s : m_) {
        if (!s.frame) continue;
        WindowPlace v;
        // Only a view the trainee zoomed writes its zoom and centre. A fitted view leaves these
        // fields at their WindowPlace defaults.
        if (s.view && !s.view->fitted()) {
            v.top = s.view->zoom();
            const QPointF c = s.view->centre();
            v.left = c.x();
            v.width = c.y();
        }
        v.height = s.own ? 1 : 0;
        finestreWriteOrAdd(station_, viewRow(s.name), v);
    }
}

bool PanelDeskArrangement::eventFilter(QObject* o, QEvent* e) {
    const QEvent::Type t = e->type();
    if (area_ && o == area_->viewport() && t == QEvent::Resize) {
        arrange();
    } else if ((t == QEvent::Move || t == QEvent::Resize) && !arranging_) {
        for (State& s : m_) {
            // Only a visible frame whose geometry differs from where the arrangement last put it
            // counts as moved by the trainee.
            if (o != s.frame || s.own || !s.frame->isVisible() || s.frame->geometry() == s.filled) continue;
            // Moved or resized by the trainee: from now on the window keeps
            // its own place, written as every child window writes it.
            s.own = true;
            if (s.keeper) s.keeper->enabled = true;
            storeSoon();
        }
    }
    return QObject::eventFilter(o, e);
}

}  // namespace orv
