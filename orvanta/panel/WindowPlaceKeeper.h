#pragma once
// Keeps a window's place in its finestre row: applied once, written back
// on every move and resize (failures ignored).

#include <QObject>
#include <QString>

#include "db/Database.h"

namespace orv {

class WindowPlaceKeeper : public QObject {
public:
    WindowPlaceKeeper(QWidget* frame, db::ConnectionPtr station, QString name);
    void apply();
    void store();
    bool enabled = true;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* frame_;
    db::ConnectionPtr station_;
    QString name_;
};

}  // namespace orv
