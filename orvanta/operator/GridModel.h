#pragma once
// The DM's read-only grids (train list, M-53) as an item model: a header
// row and rows of texts, every cell centred at the top, its text also its
// tooltip. Rows are set by position, as a grid is written: the model grows
// or shrinks at the end and reports only the cells whose text changed, so
// the view neither flickers nor loses its place.

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <QStyledItemDelegate>
#include <vector>

class QTableView;

namespace orv {

struct GridRow {
    QStringList cells;
    // What a click on a column header sorts by, per column; an invalid value
    // sorts by the text.
    std::vector<QVariant> sortKeys;
    QColor background;  // invalid: the grid's own
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int SortRole = Qt::UserRole;

    explicit GridModel(QStringList headers, QObject* parent = nullptr);

    void setRows(std::vector<GridRow> rows);
    const std::vector<GridRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList headers_;
    std::vector<GridRow> rows_;
};

// Draws cells without the focus rectangle.
class NoFocusDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// A grid as the DM's windows show it: header row only, columns at their
// design widths (twips), no focus rectangle, whole rows selected, header
// texts wrapped when the column is narrow (leaving room for the sort arrow
// of a sortable grid). Call after the view has its model.
void setupGrid(QTableView* view, const std::vector<int>& widthsTwips, bool sortable = false);
// Widens a column to its longest cell (never narrows it): a text the
// design width would cut, such as a run's two end stations.
void widenToContents(QTableView* view, int column);

}  // namespace orv
