#pragma once
// Keeps a window's place in a store of its own: applied once, written back
// on every move and resize. Where the places are kept (and whether writing
// them fails) is the store's business; the keeper never complains.

#include <QObject>
#include <QRect>
#include <functional>
#include <optional>

namespace orv {

struct WindowPlaceStore {
    // The remembered place in pixels, or nothing.
    std::function<std::optional<QRect>()> read;
    // Remembers the place in pixels (failures are the store's to ignore).
    std::function<void(const QRect&)> write;
};

class WindowPlaceKeeper : public QObject {
public:
    WindowPlaceKeeper(QWidget* frame, WindowPlaceStore store);
    void apply();
    void store();
    bool enabled = true;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* frame_;
    WindowPlaceStore store_;
};

}  // namespace orv
