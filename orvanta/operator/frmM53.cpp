/*
 * Shows the M53 register in a table. The constructor takes headers and column widths from M53,
 * adds a hidden warning banner and fills the grid once. fill has the register process its content,
 * copies each row's cells into GridModel rows, widens the Corsa and Note columns to fit, and shows
 * the banner when lastError is not empty. Key releases over the grid are passed on to
 * onKeyReleased.
 */
#include "operator/frmM53.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "operator/GridModel.h"

namespace orv {

namespace {

QStringList headerList() {
    QStringList h;
    for (const QString& t : M53::headers()) h << t;
    return h;
}

}  // namespace

frmM53::frmM53(std::unique_ptr<M53> registro, QWidget* parent) : QWidget(parent), registro_(std::move(registro)) {
    setObjectName(QStringLiteral("frmM53"));
    setWindowTitle(QStringLiteral("M-53"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);
    model_ = new GridModel(headerList(), this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("mfgLista"));
    grid_->setModel(model_);
    setupGrid(grid_, std::vector<int>(M53::widthsTwips().begin(), M53::widthsTwips().end()));
    grid_->installEventFilter(this);
    box->addWidget(grid_, 1);
    banner_ = new QLabel(this);
    banner_->setObjectName(QStringLiteral("lblAvviso"));
    banner_->setWordWrap(true);
    banner_->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold; padding: 2px 6px;"));
    banner_->hide();
    box->addWidget(banner_);
    // Twips become pixels at 15 per pixel, so the window is 830 × 320.
    resize(kWidthTwips / 15, kHeightTwips / 15);
    fill();
}

frmM53::~frmM53() = default;

void frmM53::fill() {
    registro_->ElaborazioneContenuti();
    std::vector<GridRow> rows;
    for (const M53Row& r : registro_->rows()) {
        GridRow g;
        for (const QString& c : r.cells) g.cells << c;
        rows.push_back(std::move(g));
    }
    model_->setRows(std::move(rows));
    widenToContents(grid_, M53::Corsa);
    widenToContents(grid_, M53::Note);
    // The rows are shown even when an error is reported; the banner only adds the error text under
    // them.
    if (!registro_->lastError().isEmpty()) {
        banner_->setText(QStringLiteral("Registro M-53 non disponibile: errore nella lettura della linea (%1).")
                             .arg(registro_->lastError()));
        banner_->show();
    }
}

bool frmM53::eventFilter(QObject* watched, QEvent* e) {
    if (watched == grid_ && e->type() == QEvent::KeyRelease && onKeyReleased)
        onKeyReleased(static_cast<QKeyEvent*>(e)->key());
    // The event is never consumed, so the grid still handles every key itself.
    return QWidget::eventFilter(watched, e);
}

}  // namespace orv
