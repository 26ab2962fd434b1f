/*
 * Backs the operator's read-only grids with a table model whose rows are replaced as a whole
 * through setRows. setRows compares the new rows with the held ones by position, so views see
 * removals at the end, per-row change ranges and insertions at the end, and never a reset. data
 * serves display, tooltip, alignment, background, and a sort role that prefers a per-column key
 * over the text. setupGrid and widenToContents size a QTableView that already has its model:
 * widths come from twips scaled to the font and are widened for header words or cell contents.
 */
#include "operator/GridModel.h"

#include <algorithm>

#include <QHeaderView>
#include <QFontMetrics>
#include <QTableView>

namespace orv {

GridModel::GridModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)) {}

int GridModel::rowCount(const QModelIndex& parent) const {
    // Flat table: a valid parent (a child level) has no rows, and columnCount treats it the same
    // way.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : headers_.size(); }

void GridModel::setRows(std::vector<GridRow> rows) {
    const int oldCount = static_cast<int>(rows_.size());
    const int newCount = static_cast<int>(rows.size());
    // Shrinking is reported first, so the comparison below only walks rows present in both lists;
    // e.g. 5 old rows and 3 new remove rows 3 to 4, then compare rows 0 to 2.
    if (newCount < oldCount) {
        beginRemoveRows(QModelIndex(), newCount, oldCount - 1);
        rows_.resize(static_cast<size_t>(newCount));
        endRemoveRows();
    }
    // The rows both had: only what changed is reported.
    const int common = std::min(oldCount, newCount);
    const int columns = headers_.size();
    for (int r = 0; r < common; ++r) {
        GridRow& now = rows_[static_cast<size_t>(r)];
        GridRow& next = rows[static_cast<size_t>(r)];
        int first = -1, last = -1;
        // A background change marks every column, since each cell draws it.
        const bool recoloured = now.background != next.background;
        for (int c = 0; c < columns; ++c) {
            // A cell missing from a shorter cell list counts as empty text, so dropping a trailing
            // empty cell reports no change.
            const QString a = c < now.cells.size() ? now.cells.at(c) : QString();
            const QString b = c < next.cells.size() ? next.cells.at(c) : QString();
            if (a != b || recoloured) {
                // first and last bound the changed columns; unchanged columns between them are
                // reported too, as one range.
                if (first < 0) first = c;
                last = c;
            }
        }
        const bool resorted = now.sortKeys != next.sortKeys;
        now = std::move(next);
        // The move comes before the signal so the view reads the new values; a row whose only
        // change is its sort keys is signalled with SortRole alone, with no text change reported.
        if (first >= 0) emit dataChanged(index(r, first), index(r, last));
        else if (resorted) emit dataChanged(index(r, 0), index(r, columns - 1), {SortRole});
    }
    if (newCount > oldCount) {
        beginInsertRows(QModelIndex(), oldCount, newCount - 1);
        // Appended rows are moved out of the by-value argument, which is discarded after the call.
        for (int r = oldCount; r < newCount; ++r) rows_.push_back(std::move(rows[static_cast<size_t>(r)]));
        endInsertRows();
    }
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    // Out-of-range indexes give an empty variant instead of reading past rows_.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const GridRow& row = rows_[static_cast<size_t>(index.row())];
    const int c = index.column();
    const QString text = c < row.cells.size() ? row.cells.at(c) : QString();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return text;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignHCenter | Qt::AlignTop));
        case Qt::BackgroundRole:
            // An invalid colour yields no background, so the view draws its own.
            return row.background.isValid() ? QVariant(row.background) : QVariant();
        case SortRole:
            // A column without a valid key sorts by its display text.
            if (static_cast<size_t>(c) < row.sortKeys.size() && row.sortKeys[static_cast<size_t>(c)].isValid())
                return row.sortKeys[static_cast<size_t>(c)];
            return text;
        default:
            return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= headers_.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return headers_.at(section);
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // No ItemIsEditable flag: cells can be selected but never edited.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void NoFocusDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
}

void setupGrid(QTableView* view, const std::vector<int>& widthsTwips, bool sortable) {
    view->setItemDelegate(new NoFocusDelegate(view));
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    QHeaderView* h = view->horizontalHeader();
    h->setDefaultAlignment(Qt::AlignHCenter | Qt::AlignTop | Qt::Alignment(static_cast<int>(Qt::TextWordWrap)));
    h->setHighlightSections(false);
    h->setMinimumSectionSize(16);
    // The design widths (drawn for a small font of about five pixels a
    // character: scaled to the font in use), widened where a word of the
    // header would not fit; the header as tall as its longest wrapped text.
    const QFontMetrics fm(h->font());
    // Design widths assume about five pixels per character; a wider font scales them up, never
    // down. E.g. an average width of 7 px gives scale 1.4, so 720 twips becomes 720 / 15 * 1.4 =
    // 67 px.
    const double scale = std::max(1.0, QFontMetrics(view->font()).averageCharWidth() / 5.0);
    const QAbstractItemModel* m = view->model();
    // Room for the sort arrow beside the header's words.
    const int mark = sortable ? h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h) + 6 : 0;
    // The largest number of wrapped lines any header needs; it sets the fixed header height.
    int lines = 1;
    // Columns are sized only for the widths given, not for every model column.
    for (size_t c = 0; c < widthsTwips.size(); ++c) {
        const QString text = m ? m->headerData(static_cast<int>(c), Qt::Horizontal).toString() : QString();
        int width = static_cast<int>(widthsTwips[c] / 15.0 * scale);
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            width = std::max(width, fm.horizontalAdvance(word) + 12 + mark);
        view->setColumnWidth(static_cast<int>(c), width);
        // The wrap is measured in the column width less 8 px padding and the arrow; the line count
        // is a ceiling division of the wrapped height by the line height.
        const QRect r = fm.boundingRect(QRect(0, 0, width - 8 - mark, 1000), Qt::TextWordWrap, text);
        lines = std::max(lines, (r.height() + fm.height() - 1) / fm.height());
    }
    h->setFixedHeight(lines * fm.height() + 8);
    // Row height is one text line plus 4 px, matching cells that never wrap.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
}

void widenToContents(QTableView* view, int column) {
    const QAbstractItemModel* m = view->model();
    if (!m) return;
    // Every row, not only those in view: the list scrolls.
    const QFontMetrics fm(view->font());
    int need = 0;
    for (int r = 0; r < m->rowCount(); ++r)
        need = std::max(need, fm.horizontalAdvance(m->index(r, column).data().toString()));
    // Adds the style's focus-frame margin on both sides plus 12 px padding.
    need += 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 12;
    if (need > view->columnWidth(column)) view->setColumnWidth(column, need);
}

}  // namespace orv
