#pragma once
// "Lista treni": the train list's rows in a grid. A click anywhere on the
// grid rebuilds the list; a click on a column header sorts by that column
// (a third click returns to the timetable order, which every rebuild keeps
// underneath). Rows of trains due within ten minutes, running late or
// waiting at a signal are coloured, with a legend below the grid.

#include <QWidget>
#include <functional>
#include <memory>

#include "operator/TrainList.h"

class QLabel;
class QSortFilterProxyModel;
class QTableView;

namespace orv {

class GridModel;

class frmTrainList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidthTwips = 19200;
    static constexpr int kHeightTwips = 6600;

    explicit frmTrainList(std::unique_ptr<TrainList> list, QWidget* parent = nullptr);
    ~frmTrainList() override;

    TrainList& list() { return *list_; }
    QTableView* grid() const { return grid_; }
    GridModel* model() const { return model_; }
    QSortFilterProxyModel* sorted() const { return proxy_; }
    // The line below the grid that says why the list is not up to date
    // (hidden while it is).
    QLabel* banner() const { return banner_; }

    // The colour of a marked row.
    static QColor markColour(TrainListMark mark);

    // A key released over the grid (the route keypad takes it).
    std::function<void(int key)> onKeyReleased;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showRows(const TrainList& list);

    std::unique_ptr<TrainList> list_;
    GridModel* model_;
    QSortFilterProxyModel* proxy_;
    QTableView* grid_;
    QLabel* banner_;
};

}  // namespace orv
