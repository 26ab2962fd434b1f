#pragma once
// "M-53": the day's train register in a read-only grid, filled once when
// the window opens.

#include <QWidget>
#include <functional>
#include <memory>

#include "operator/M53.h"

class QLabel;
class QTableView;

namespace orv {

class GridModel;

class frmM53 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidthTwips = 12450;
    static constexpr int kHeightTwips = 4800;

    // The register is read at once.
    explicit frmM53(std::unique_ptr<M53> registro, QWidget* parent = nullptr);
    ~frmM53() override;

    M53& registro() { return *registro_; }
    QTableView* grid() const { return grid_; }
    GridModel* model() const { return model_; }
    QLabel* banner() const { return banner_; }

    // A key released over the grid (the route keypad takes it).
    std::function<void(int key)> onKeyReleased;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fill();

    std::unique_ptr<M53> registro_;
    GridModel* model_;
    QTableView* grid_;
    QLabel* banner_;
};

}  // namespace orv
