/*
 * A non-modal dialog, deleted on close, for looking up a train's stops. It has a number field, a
 * send button and a result label above a coloured band that holds headings, column heads and one
 * row of five cells per stop. Positions come from the Layout in twips, at 15 twips per pixel.
 * showStops rebuilds the rows, and resizeToRows grows the band and the fixed window height by one
 * row for each row after the first. refused shows an answer that does not change the window as a
 * red message and returns the focus to the number field.
 */
#include "operator/EnquiryWindow.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "util/Operator.h"

namespace orv {

namespace {
constexpr int kTwipsPerPixel = 15;
constexpr int kRowPx = EnquiryWindow::kRowTwips / kTwipsPerPixel;
// Widths in pixels, indexed by cell in the order of kCellNames: station, then expected and actual
// arrival and departure.
constexpr int kCellWidthPx[] = {225, 52, 60, 52, 56};
const char* const kCellNames[] = {"lblStaz", "lblArrivoP", "lblPartenzaP", "lblArrivoE", "lblPartenzaE"};

// Widgets are placed by absolute geometry; the dialog uses no layout.
QLabel* label(const QString& text, QWidget* parent, const QRect& r, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QLatin1String(name));
    l->setGeometry(r);
    return l;
}
}  // namespace

EnquiryWindow::EnquiryWindow(Operator& op, const Layout& layout, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      op_(op),
      layout_(layout),
      baseHeightTwips_(layout.baseHeightTwips) {
    // The dialog deletes itself when closed, so a caller must not keep a pointer to it past
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    label(QStringLiteral("Ricerca treno:"), this, QRect(24, 8, 120, 16), "lblRicerca");
    txtNumTreno_ = new QLineEdit(this);
    txtNumTreno_->setObjectName(QStringLiteral("txtNumTreno"));
    txtNumTreno_->setAlignment(Qt::AlignRight);
    txtNumTreno_->setMaxLength(6);
    txtNumTreno_->setGeometry(24, 26, 72, 24);
    cmdInvia_ = new QPushButton(QStringLiteral("Invia"), this);
    cmdInvia_->setObjectName(QStringLiteral("cmdInvia"));
    // As the default button, Invia is pressed by Enter in the number field.
    cmdInvia_->setDefault(true);
    cmdInvia_->setAutoDefault(true);
    cmdInvia_->setGeometry(104, 25, 68, 26);
    lblEsito_ = label(QString(), this, QRect(184, 6, 320, 46), "lblEsito");
    lblEsito_->setWordWrap(true);
    lblEsito_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(cmdInvia_, &QPushButton::clicked, this, [this] { invia(); });

    band_ = new QFrame(this);
    band_->setObjectName(QStringLiteral("shpOrari"));
    band_->setAutoFillBackground(true);
    QPalette bp = band_->palette();
    bp.setColor(QPalette::Window, QColor(255, 243, 205));
    band_->setPalette(bp);
    band_->setGeometry(10, layout_.bandTopPx, kWidthTwips / kTwipsPerPixel - 20, kBandTwips / kTwipsPerPixel);
    // Lowering the band keeps it behind the labels drawn over it.
    band_->lower();

    const int headingY = layout_.bandTopPx + 4;
    const int headingCells[] = {Stazione, ArrivoPrevisto, ArrivoEffettivo};
    // Up to three heading texts are placed in bold over the station, expected arrival and actual
    // arrival columns, each 130 px wide.
    for (int i = 0; i < layout_.heading.size() && i < 3; ++i) {
        QLabel* h = label(layout_.heading.at(i), this,
                          QRect(layout_.left[headingCells[i]] / kTwipsPerPixel, headingY, 130, 16));
        QFont f = h->font();
        f.setBold(true);
        h->setFont(f);
    }
    // The column heads, each word over its column.
    const QStringList heads = layout_.columnHeads.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int headCells[] = {ArrivoPrevisto, PartenzaPrevista, ArrivoEffettivo, PartenzaEffettiva};
    for (int i = 0; i < heads.size() && i < 4; ++i)
        label(heads.at(i), this,
              QRect(layout_.left[headCells[i]] / kTwipsPerPixel, headingY + 16, kCellWidthPx[headCells[i]], 16),
              "lblColonna");
    // Row 0 is created here and never removed, so rows_.front() in showStops always exists.
    addRow();
    resizeToRows();
}

QLabel* EnquiryWindow::cell(int row, Cell c) const {
    // Also null for a column whose layout left is 0 or less.
    if (row < 0 || row >= rowCount()) return nullptr;
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(c)];
}

void EnquiryWindow::addRow() {
    const int r = rowCount();
    // Cells start 40 px below the band's top, under the heading and column-head lines.
    const int y = layout_.bandTopPx + 40 + r * kRowPx;
    std::vector<QLabel*> row(5, nullptr);
    for (int c = 0; c < 5; ++c) {
        // A column with no left position is disabled: its slot stays null, and every user of cells
        // checks for that.
        if (layout_.left[c] <= 0) continue;
        QLabel* l =
            label(QString(), this, QRect(layout_.left[c] / kTwipsPerPixel, y, kCellWidthPx[c], kRowPx), kCellNames[c]);
        l->setProperty("row", r);
        // Labels created after the dialog is shown stay hidden unless shown explicitly; raise
        // keeps them above the band.
        l->show();
        l->raise();
        row[static_cast<size_t>(c)] = l;
    }
    // Row 0 is the origin: it has no arrival.
    if (r == 0)
        for (int c : {ArrivoPrevisto, ArrivoEffettivo})
            if (row[static_cast<size_t>(c)]) row[static_cast<size_t>(c)]->hide();
    rows_.push_back(row);
}

void EnquiryWindow::removeLastRow() {
    // Deleting a null slot of a disabled column does nothing.
    for (QLabel* l : rows_.back()) delete l;
    rows_.pop_back();
}

void EnquiryWindow::resizeToRows() {
    // With three rows, two row heights are added to both the band and the window.
    const int extra = (rowCount() - 1) * kRowTwips;
    band_->resize(band_->width(), (kBandTwips + extra) / kTwipsPerPixel);
    setFixedSize(kWidthTwips / kTwipsPerPixel, (baseHeightTwips_ + extra) / kTwipsPerPixel);
}

void EnquiryWindow::showStops(const std::vector<EnquiryStop>& stops) {
    // The previous enquiry's rows go, last first; row 0 is cleared.
    while (rowCount() > 1) removeLastRow();
    for (QLabel* l : rows_.front())
        if (l) l->clear();
    // One extra row for each stop after the first. An empty list leaves only row 0, cleared.
    for (size_t i = 1; i < stops.size(); ++i) addRow();
    for (size_t i = 0; i < stops.size(); ++i) {
        const EnquiryStop& s = stops[i];
        const QString texts[] = {s.stazione, s.arrivoPrevisto, s.partenzaPrevista, s.arrivoEffettivo,
                                 s.partenzaEffettiva};
        for (int c = 0; c < 5; ++c)
            if (QLabel* l = rows_[i][static_cast<size_t>(c)]) l->setText(texts[c]);
    }
    resizeToRows();
}

void EnquiryWindow::setMessage(const QString& text, bool refusal) { showMessage(text, refusal); }

void EnquiryWindow::showMessage(const QString& text, bool refusal) {
    lblEsito_->setText(text);
    // A refusal in red, a remark on an answer in blue.
    lblEsito_->setStyleSheet(refusal ? QStringLiteral("color: #b00000;") : QStringLiteral("color: #00307a;"));
}

bool EnquiryWindow::refused(const EnquiryAnswer& a) {
    // Answers that change the window are not refusals and are left to the caller.
    if (a.changesWindow()) return false;
    if (a.esito == EnquiryAnswer::Esito::TrenoSconosciuto) clearAnswer();
    setMessage(a.messaggio, true);
    // A non-numeric entry is also reported through the operator's error channel.
    if (a.esito == EnquiryAnswer::Esito::NonNumerico) op_.error(a.messaggio);
    txtNumTreno_->setFocus();
    // The typed text is selected, so the next typing replaces it.
    txtNumTreno_->selectAll();
    return true;
}

void EnquiryWindow::centreOver(const QWidget* main) {
    QRect area;
    // The main window's area is taken in global coordinates; without a main window, the primary
    // screen's available area is used, and nothing moves when neither gives a valid area.
    if (main) area = QRect(main->mapToGlobal(QPoint(0, 0)), main->size());
    else if (const QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
    if (!area.isValid()) return;
    move(area.center() - QPoint(width() / 2, height() / 2));
}

}  // namespace orv
