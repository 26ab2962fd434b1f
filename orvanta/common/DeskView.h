#pragma once
// What the desk's logic asks of the desk window, and a recorder for tests.

#include <QHash>
#include <QString>
#include <vector>

namespace orv {

class DeskView {
public:
    virtual ~DeskView() = default;
    // Shows the picture file (full path) on button `id`; a height in twips
    // above 0 also resizes the picture (width kept).
    virtual void setPicture(int id, const QString& file, double heightTwips) = 0;
};

// Repaints a desk control by its kind and state code with the station's
// picture rule (the verification cycle does it; the field asks it for the
// lamps its trains light or put out).
class DeskPainter {
public:
    virtual ~DeskPainter() = default;
    virtual void repaintDesk(int id, const QString& tipo, const QString& sottotipo, double heightTwips = 0) = 0;
};

class RecordingDeskView : public DeskView {
public:
    struct Call {
        int id;
        QString file;
        double height;
    };
    void setPicture(int id, const QString& file, double heightTwips) override {
        calls.push_back({id, file, heightTwips});
        current.insert(id, file);
    }
    std::vector<Call> calls;
    QHash<int, QString> current;
};

}  // namespace orv
