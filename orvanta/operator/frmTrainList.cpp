/*
 * Shows a TrainList in a sortable grid with a warning banner and a colour legend. The rows go from
 * the list into a GridModel, through a QSortFilterProxyModel, and into the table. The list's
 * changed callback rebuilds the model and the banner through showRows. The constructor sets that
 * callback and then asks the list for its first contents. Mouse releases on the grid's viewport
 * ask the list to rebuild, and key releases on the grid go to onKeyReleased.
 */
#include "operator/frmTrainList.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include "operator/GridModel.h"

namespace orv {

namespace {

// GridModel takes its headers as a QStringList, so the list's headers are copied into one.
QStringList headerList() {
    QStringList h;
    for (const QString& t : TrainList::headers()) h << t;
    return h;
}

QLabel* legendItem(const QColor& colour, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Without auto-fill the label paints no background, and the Window colour set below would not
    // show.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(p);
    l->setContentsMargins(6, 1, 6, 1);
    return l;
}

}  // namespace

QColor frmTrainList::markColour(TrainListMark mark) {
    switch (mark) {
        case TrainListMark::Due:
            return QColor(205, 230, 255);
        case TrainListMark::Late:
            return QColor(255, 222, 160);
        case TrainListMark::AtSignal:
            return QColor(255, 190, 190);
        case TrainListMark::None:
            break;
    }
    // An unmarked row gets an invalid QColor, which means no colour was chosen for it.
    return {};
}

frmTrainList::frmTrainList(std::unique_ptr<TrainList> list, QWidget* parent) : QWidget(parent), list_(std::move(list)) {
    setObjectName(QStringLiteral("frmTrainList"));
    setWindowTitle(QStringLiteral("Lista treni"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);

    model_ = new GridModel(headerList(), this);
    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(GridModel::SortRole);
    // With dynamic sorting, each setRows from showRows is sorted again by the column the user
    // chose.
    proxy_->setDynamicSortFilter(true);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("mfgLista"));
    grid_->setModel(proxy_);
    setupGrid(grid_, std::vector<int>(TrainList::widthsTwips().begin(), TrainList::widthsTwips().end()), true);
    // Ascending, descending, then the timetable order again.
    QHeaderView* h = grid_->horizontalHeader();
    h->setSortIndicatorClearable(true);
    // A section of -1 means no column starts sorted, so the proxy first shows the rows in the
    // model's own order.
    h->setSortIndicator(-1, Qt::AscendingOrder);
    grid_->setSortingEnabled(true);
    // Mouse clicks on cells arrive at the viewport, while key events arrive at the table itself,
    // so both need the filter. Clicks on the header reach neither, so sorting does not rebuild the
    // list.
    grid_->viewport()->installEventFilter(this);
    grid_->installEventFilter(this);
    box->addWidget(grid_, 1);

    banner_ = new QLabel(this);
    banner_->setObjectName(QStringLiteral("lblAvviso"));
    banner_->setWordWrap(true);
    banner_->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold; padding: 2px 6px;"));
    banner_->hide();
    box->addWidget(banner_);

    auto* legend = new QHBoxLayout;
    legend->setContentsMargins(4, 0, 4, 2);
    legend->setSpacing(6);
    legend->addWidget(legendItem(markColour(TrainListMark::Due), QStringLiteral("Atteso entro 10 minuti"), this));
    legend->addWidget(legendItem(markColour(TrainListMark::Late),
                                 QStringLiteral("In ritardo di %1 minuti o più").arg(TrainList::kLateMinutes), this));
    legend->addWidget(legendItem(markColour(TrainListMark::AtSignal), QStringLiteral("Fermo al segnale"), this));
    legend->addStretch(1);
    box->addLayout(legend);

    // Twips are divided by 15 to get pixels, so the window opens at 1280 by 440.
    resize(kWidthTwips / 15, kHeightTwips / 15);
    // The callback is set before the first ElaborazioneContenuti, so any change that call reports
    // already reaches the grid.
    list_->changed = [this] { showRows(*list_); };
    list_->ElaborazioneContenuti();
}

frmTrainList::~frmTrainList() {
    // The callback captures this, and clearing it stops the list from calling into a window that
    // is being destroyed.
    if (list_) list_->changed = nullptr;
}

void frmTrainList::showRows(const TrainList& list) {
    std::vector<GridRow> rows;
    rows.reserve(list.rows().size());
    for (const TrainListRow& r : list.rows()) {
        GridRow g;
        for (const QString& c : r.cells) g.cells << c;
        // Columns without a key below keep an empty QVariant.
        g.sortKeys.resize(TrainList::kColumns);
        g.sortKeys[TrainList::Treno] = r.numero;
        if (r.arrivo) g.sortKeys[TrainList::Arrivo] = *r.arrivo;
        if (r.partenza) g.sortKeys[TrainList::Partenza] = *r.partenza;
        // "--" (nothing known) before every delay.
        const auto d = TrainList::delayMinutes(r.cells[TrainList::Ritardo]);
        // Any real delay, even an early train at -3, sorts after -100000.
        g.sortKeys[TrainList::Ritardo] = d ? *d : -100000;
        g.background = markColour(r.mark);
        rows.push_back(std::move(g));
    }
    model_->setRows(std::move(rows));

    QString why;
    if (!list.lastError().isEmpty())
        why =
            QStringLiteral("Lista treni non aggiornata: errore nella lettura della linea (%1).").arg(list.lastError());
    banner_->setText(why);
    // An empty text hides the line, so the banner shows only while lastError is set.
    banner_->setVisible(!why.isEmpty());
}

bool frmTrainList::eventFilter(QObject* watched, QEvent* e) {
    if (watched == grid_->viewport() && e->type() == QEvent::MouseButtonRelease) {
        list_->ElaborazioneContenuti();
    } else if (watched == grid_ && e->type() == QEvent::KeyRelease) {
        if (onKeyReleased) onKeyReleased(static_cast<QKeyEvent*>(e)->key());
    }
    // The base result is passed on, so the grid still handles the click or key itself.
    return QWidget::eventFilter(watched, e);
}

}  // namespace orv
