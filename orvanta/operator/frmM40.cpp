#include "operator/frmM40.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace orv {

namespace {
// Blank columns of the printed form: first, second, third blank of a row.
constexpr int kBlankLeft[4] = {0, 256, 324, 388};
// Index 0 of both tables is never read because blanks are numbered 1 to 3; blank 2, for example,
// spans 324 to 384, so it is 60 pixels wide.
constexpr int kBlankRight[4] = {0, 320, 384, 430};

// Returns the loaded picture. If the file is absent or fails to load, it sets *missing and draws a
// form-sized cream placeholder with the caption instead, so the overlaid widgets keep their places
// either way.
QPixmap formPicture(const QString& path, const QString& caption, bool* missing) {
    QPixmap pm;
    *missing = !QFile::exists(path) || !pm.load(path);
    if (!*missing) return pm;
    pm = QPixmap(frmM40::kFormWidth, frmM40::kFormHeight);
    pm.fill(QColor(0xfb, 0xf8, 0xee));
    QPainter p(&pm);
    p.setPen(Qt::darkRed);
    // Shrinking the rectangle by one pixel keeps the right and bottom border lines inside the
    // pixmap.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    p.drawText(pm.rect(), Qt::AlignCenter, caption + QStringLiteral("\n(immagine del modulo mancante)"));
    return pm;
}

// A name longer than its blank is written smaller, as by hand, down to a
// size still readable; the tooltip carries it whole.
void fitBlank(QLineEdit* e, const QFont& normal) {
    const QString t = e->text();
    // Six pixels are kept back from the width for the style's padding and border.
    const int room = e->width() - 6;
    QFont f = normal;
    while (f.pixelSize() > 7 && QFontMetrics(f).horizontalAdvance(t) > room) f.setPixelSize(f.pixelSize() - 1);
    e->setFont(f);
    // An emptied blank gets back the hint saved in its "suggerimento" property rather than an
    // empty tooltip.
    e->setToolTip(t.isEmpty() ? e->property("suggerimento").toString() : t);
}
}  // namespace

frmM40::frmM40(std::unique_ptr<M40> logic, const QString& picturePath, QWidget* parent,
               std::function<void(const QString&)> notice)
    : QDialog(parent), logic_(std::move(logic)) {
    const M40Form& f = logic_->form();
    setObjectName(f.window);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(false);
    // The window is the form plus the strip: 462 × 634.
    setFixedSize(kFormWidth, kFormHeight + kStripHeight);

    bool missing = false;
    auto* bg = new QLabel(this);
    bg->setObjectName(QStringLiteral("imgModulo"));
    bg->setPixmap(formPicture(picturePath, f.caption, &missing));
    bg->setGeometry(0, 0, kFormWidth, kFormHeight);
    if (missing && notice) notice(QStringLiteral("Immagine del modulo mancante: ") + picturePath);

    // Handwriting in the blanks: condensed, so a station name fits its blank.
    QFont small(QStringLiteral("DejaVu Sans Condensed"));
    small.setPixelSize(11);
    const QString blankStyle = QStringLiteral(
        "QLineEdit { background: rgba(255,255,255,150); border: none; border-bottom: 1px dotted #9aa4bc;"
        " color: #10206a; padding: 0 1px; }");
    const QString greyStyle =
        QStringLiteral("QLineEdit { background: #C0C0C0; border: none; color: #10206a; padding: 0 1px; }");

    lblStazione_ = new QLabel(QString(), this);
    lblStazione_->setObjectName(QStringLiteral("lblStazione"));
    lblStazione_->setAttribute(Qt::WA_TranslucentBackground);
    lblStazione_->setStyleSheet(QStringLiteral("color: #10206a; font-weight: bold;"));
    lblStazione_->setGeometry(152, 60, 268, 17);

    cmbNumTreno_ = new QComboBox(this);
    cmbNumTreno_->setObjectName(QStringLiteral("cmbNumTreno"));
    cmbNumTreno_->setEditable(true);
    cmbNumTreno_->setInsertPolicy(QComboBox::NoInsert);
    cmbNumTreno_->setGeometry(150, 89, 150, 20);
    cmbNumTreno_->setFont(small);

    txtData_ = new QLineEdit(this);
    txtData_->setObjectName(QStringLiteral("txtData"));
    txtData_->setGeometry(332, 90, 118, 18);
    txtData_->setStyleSheet(blankStyle);
    txtData_->setFont(small);

    // Rows share the band from kRowsTop to kRowsBottom equally: with 12 rows the pitch is 456 / 12
    // = 38, so row 1 is centred at 132 + 19 = 151.
    const qreal pitch = qreal(kRowsBottom - kRowsTop) / f.rows;
    for (int r = 1; r <= f.rows; ++r) {
        const int mid = int(kRowsTop + (r - 1) * pitch + pitch / 2);
        for (int side = 0; side < 2; ++side) {
            auto* c = new QCheckBox(this);
            c->setObjectName(QStringLiteral("%1(%2)").arg(side ? "chkPrescrizioniAG" : "chkPrescrizioniDM").arg(r));
            // The DM box sits at the left edge and the AG box at the right, each 17 pixels tall
            // and centred on the row's middle.
            c->setGeometry(side ? 435 : 11, mid - 8, 17, 17);
            c->setToolTip(side ? QStringLiteral("Prescrizione %1: ricevuta dal personale del treno").arg(r)
                               : QStringLiteral("Prescrizione %1: disposta dal DM").arg(r));
            (side ? ag_ : dm_)[r] = c;
            connect(c, &QCheckBox::toggled, this,
                    [this, r, side](bool on) { (side ? logic_->prescrizioniAG : logic_->prescrizioniDM)[r] = on; });
        }
        // Blanks are 17 pixels tall unless rows are crowded: a pitch of 38 gives 17, a pitch of 15
        // gives 13.
        const int h = std::min(17, int(pitch) - 2);
        for (int which = 1; which <= 3; ++which) {
            if (!f.hasBlank(which, r)) continue;
            auto* e = new QLineEdit(this);
            e->setObjectName(QStringLiteral("txtParametro%1(%2)").arg(which).arg(r));
            // The bottom edge stays at mid + 8 whatever the height, so a shorter blank loses
            // height from the top and the writing keeps to the row's line.
            e->setGeometry(kBlankLeft[which], mid + 8 - h, kBlankRight[which] - kBlankLeft[which], h);
            e->setFont(small);
            // The blanks that the delivery reads are grey on the form.
            const bool read = (which == 1 && r >= 2 && r <= 4) || (which == 2 && (r == 3 || r == 4));
            e->setStyleSheet(read ? greyStyle : blankStyle);
            if (which == 1 && r == 4) e->setToolTip(QStringLiteral("Numero del segnale a via impedita"));
            if ((which == 1 && (r == 1 || r == 2)) || (which == 2 && (r == 3 || r == 4)))
                e->setToolTip(QStringLiteral("Nome della stazione"));
            // The tooltip is saved before fitBlank starts replacing it with the typed text; blanks
            // without a hint save an empty string.
            e->setProperty("suggerimento", e->toolTip());
            blanks_[{which, r}] = e;
            // A long name shows its beginning once written.
            connect(e, &QLineEdit::editingFinished, e, [e] { e->setCursorPosition(0); });
            // `small` is captured by value, so every refit starts again from the 11-pixel font
            // rather than from the last shrunken one.
            connect(e, &QLineEdit::textChanged, this, [this, which, r, e, small](const QString& t) {
                logic_->setParametro(which, r, t);
                fitBlank(e, small);
            });
        }
    }

    cmdFirma_ = new QPushButton(QStringLiteral("Firma e consegna"), this);
    cmdFirma_->setObjectName(QStringLiteral("cmdFirma"));
    cmdFirma_->setGeometry(8, kFormHeight + 5, 150, 24);
    cmdFirma_->setAutoDefault(false);
    pbConsegna_ = new QProgressBar(this);
    pbConsegna_->setObjectName(QStringLiteral("pbConsegna"));
    pbConsegna_->setRange(0, 100);
    pbConsegna_->setValue(0);
    // The bar fills the strip to the right of the button, 462 − 174 = 288 pixels wide, leaving an
    // 8-pixel margin on each side.
    pbConsegna_->setGeometry(166, kFormHeight + 7, kFormWidth - 174, 20);

    // Load: the station, the date, the standing trains.
    lblStazione_->setText(logic_->NomeStazione());
    txtData_->setText(logic_->data());
    cmbNumTreno_->addItems(logic_->treni());
    // With no index selected, the edit shows the kNumeroTreno prompt instead of preselecting a
    // train.
    cmbNumTreno_->setCurrentIndex(-1);
    cmbNumTreno_->setEditText(M40::kNumeroTreno);
    // This is connected after the prompt is set, so the prompt is never written into
    // logic_->treno. Because the box is editable, typed text is forwarded as well as list choices.
    connect(cmbNumTreno_, &QComboBox::currentTextChanged, this, [this](const QString& t) { logic_->treno = t; });
    connect(cmdFirma_, &QPushButton::clicked, this, &frmM40::firma);

    // Both callbacks capture `this`; the destructor clears them so M40 cannot reach the window
    // once its destruction has begun.
    logic_->onChanged = [this] { sync(); };
    logic_->onConsegnato = [this] { close(); };
    sync();
}

frmM40::~frmM40() {
    logic_->onChanged = nullptr;
    logic_->onConsegnato = nullptr;
}

QCheckBox* frmM40::chkPrescrizioniDM(int i) const {
    auto it = dm_.find(i);
    // Rows the form does not have return nullptr, as does the AG lookup below.
    return it == dm_.end() ? nullptr : it->second;
}
QCheckBox* frmM40::chkPrescrizioniAG(int i) const {
    auto it = ag_.find(i);
    return it == ag_.end() ? nullptr : it->second;
}
QLineEdit* frmM40::txtParametro(int which, int row) const {
    auto it = blanks_.find({which, row});
    return it == blanks_.end() ? nullptr : it->second;
}

void frmM40::sync() {
    setWindowTitle(logic_->caption());
    pbConsegna_->setValue(logic_->progresso());
    // Signing needs a train to deliver to. After signing, only the DLdbBA kind disables the
    // button; the other kinds leave it enabled.
    const bool can = logic_->signingEnabled() && !(logic_->firmato() && logic_->form().kind == M40Kind::DLdbBA);
    cmdFirma_->setEnabled(can);
    // The tooltip explains the state in priority order: no train first, then already signed.
    if (!logic_->signingEnabled())
        cmdFirma_->setToolTip(QStringLiteral("Nessun treno fermo in stazione: non c'è a chi consegnare il modulo."));
    else if (logic_->firmato()) cmdFirma_->setToolTip(QStringLiteral("Modulo firmato: consegna in corso."));
    else cmdFirma_->setToolTip(QStringLiteral("Firma il modulo e lo consegna al personale del treno scelto."));
}

void frmM40::lock() {
    // A signed order is not changed any more: what was signed is delivered.
    cmbNumTreno_->setEnabled(false);
    txtData_->setReadOnly(true);
    // Only the DM boxes are disabled; the AG boxes stay enabled, so the crew's receipt marks can
    // still be set after signing.
    for (auto& [r, c] : dm_) c->setEnabled(false);
    for (auto& [k, e] : blanks_) e->setReadOnly(true);
}

void frmM40::firma() {
    // The combo text is read again here so the train is current even if the text-change signal was
    // missed.
    logic_->treno = cmbNumTreno_->currentText();
    // A missing train moves the focus to the train box, a refusal leaves everything editable, and
    // a started delivery locks the form; sync then runs in every case.
    switch (logic_->FirmaEConsegna()) {
        case M40::Firma::NessunTreno:
            cmbNumTreno_->setFocus();
            break;
        case M40::Firma::Rifiutata:
            break;
        case M40::Firma::Avviata:
            lock();
            break;
    }
    sync();
    // The button goes off and the focus moves on: nothing to select there.
    if (QLineEdit* e = qobject_cast<QLineEdit*>(focusWidget())) e->deselect();
}

void frmM40::closeEvent(QCloseEvent* e) {
    // chiudi runs on every close, including the one triggered by onConsegnato.
    logic_->chiudi();
    QDialog::closeEvent(e);
}

// Centres over the main window's global rectangle, or over the primary screen's free area. For an
// area of 1000 × 800 at the origin, the centre is (499, 399), so a 462 × 634 window moves to (268,
// 82). If no valid area is found, the window stays where it is.
void frmM40::centreOver(const QWidget* main) {
    QRect area;
    if (main) area = QRect(main->mapToGlobal(QPoint(0, 0)), main->size());
    else if (const QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
    if (!area.isValid()) return;
    move(area.center() - QPoint(width() / 2, height() / 2));
}

frmM40* makeM40Window(std::unique_ptr<M40> logic, const QString& picturePath, QWidget* parent,
                      std::function<void(const QString&)> notice) {
    switch (logic->form().kind) {
        case M40Kind::DLBANBA:
            return new frmM40DLBANBA(std::move(logic), picturePath, parent, std::move(notice));
        case M40Kind::DLdbBA:
            return new frmM40DLdbBA(std::move(logic), picturePath, parent, std::move(notice));
        case M40Kind::DLdbBmBcaBTel:
            break;
    }
    // DLdbBmBcaBTel, and any kind not listed above, falls through to the DLdbBmBcaBTel window.
    return new frmM40DLdbBmBcaBTel(std::move(logic), picturePath, parent, std::move(notice));
}

}  // namespace orv
