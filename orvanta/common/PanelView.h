#pragma once
// What the panel's logic asks of the panel window, and a recorder for tests.

#include <QHash>
#include <QString>
#include <utility>
#include <vector>

namespace orv {

class PanelView {
public:
    virtual ~PanelView() = default;
    // Shows the picture file (full path) on object `id`.
    virtual void setPicture(int id, const QString& file) = 0;
};

class RecordingPanelView : public PanelView {
public:
    void setPicture(int id, const QString& file) override {
        calls.emplace_back(id, file);
        current.insert(id, file);
    }
    // File name (without folder) currently shown by `id`, "" when never set.
    QString shown(int id) const {
        const QString f = current.value(id);
        return f.mid(f.lastIndexOf(QLatin1Char('/')) + 1);
    }
    std::vector<std::pair<int, QString>> calls;
    QHash<int, QString> current;
};

}  // namespace orv
