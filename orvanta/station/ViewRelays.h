#pragma once
// The panel and desk views the simulation draws on. The simulation is built
// before any window exists (and a headless run has none), so its rooms draw
// on these relays: each keeps what every object shows now and passes it on to
// the window attached to it, which is brought up to date when it attaches.

#include <QHash>
#include <QString>

#include "common/DeskView.h"
#include "common/PanelView.h"

namespace orv {

class PanelViewRelay : public PanelView {
public:
    void setPicture(int id, const QString& file) override {
        shown_.insert(id, file);
        if (view_) view_->setPicture(id, file);
    }
    // The window that shows the panel from now on (null: none); it is given
    // every picture shown so far.
    void attach(PanelView* view) {
        view_ = view;
        if (view_)
            for (auto it = shown_.cbegin(); it != shown_.cend(); ++it) view_->setPicture(it.key(), it.value());
    }
    PanelView* attached() const { return view_; }
    // The picture file object `id` shows now ("" when none was set).
    QString shown(int id) const { return shown_.value(id); }
    void clear() { shown_.clear(); }

private:
    PanelView* view_ = nullptr;
    QHash<int, QString> shown_;
};

class DeskViewRelay : public DeskView {
public:
    void setPicture(int id, const QString& file, double heightTwips) override {
        Shown& s = shown_[id];
        s.file = file;
        if (heightTwips > 0) s.heightTwips = heightTwips;
        if (view_) view_->setPicture(id, file, heightTwips);
    }
    // As PanelViewRelay::attach; a control once resized keeps its height.
    void attach(DeskView* view) {
        view_ = view;
        if (view_)
            for (auto it = shown_.cbegin(); it != shown_.cend(); ++it)
                view_->setPicture(it.key(), it.value().file, it.value().heightTwips);
    }
    DeskView* attached() const { return view_; }
    QString shown(int id) const { return shown_.value(id).file; }
    void clear() { shown_.clear(); }

private:
    struct Shown {
        QString file;
        double heightTwips = 0;
    };
    DeskView* view_ = nullptr;
    QHash<int, Shown> shown_;
};

}  // namespace orv
