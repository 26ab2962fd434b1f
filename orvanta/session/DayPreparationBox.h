#pragma once
// The progress box "Preparazione dell'orario della giornata...": it exists
// only from "OK" of the initial settings until the day's timetable is
// prepared, so it never stands in front of the settings dialog.

#include <QPointer>
#include <QProgressDialog>
#include <QString>

namespace orv {

class DayPreparationBox {
public:
    static const QString kText;

    explicit DayPreparationBox(QWidget* parent) : parent_(parent) {}
    ~DayPreparationBox();
    DayPreparationBox(const DayPreparationBox&) = delete;
    DayPreparationBox& operator=(const DayPreparationBox&) = delete;

    void begin();                // shows the box at 0 %
    void progress(int percent);  // keeps it drawn while the work goes on
    void end();                  // closes it for good

    QProgressDialog* box() const { return box_; }

private:
    QWidget* parent_;
    QPointer<QProgressDialog> box_;
};

}  // namespace orv
