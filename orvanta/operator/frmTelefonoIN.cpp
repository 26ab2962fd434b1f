/*
 * Receiving-telephone window tied to a Telephone through callbacks: onChanged redraws the window,
 * and onDestroyed nulls the pointer and disables the inputs. refresh copies the current message's
 * caller and text, rebuilds the answer list only when it differs, and enables the answer controls
 * only while a message is waiting. invia hides the window, then passes the chosen answer to the
 * Telephone. showWithFocus applies the caller's placement unless the user has moved the window
 * since it was last placed.
 */
#include "operator/frmTelefonoIN.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "operator/Telephone.h"

namespace orv {

namespace {
constexpr int kTwipsPerPixel = 15;
}

frmTelefonoIN::frmTelefonoIN(Telephone& phone, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint), phone_(&phone) {
    setObjectName(QStringLiteral("frmTelefonoIN"));
    setWindowTitle(QStringLiteral("Telefono: chiamate in ricezione"));
    auto* grid = new QGridLayout(this);
    auto* da = new QLabel(QStringLiteral("Comunicazione da:"), this);
    da->setObjectName(QStringLiteral("lblComunicazioneDa"));
    lblChiamante_ = new QLabel(this);
    lblChiamante_->setObjectName(QStringLiteral("lblChiamante"));
    QFont bold = lblChiamante_->font();
    bold.setBold(true);
    lblChiamante_->setFont(bold);
    lblTesto_ = new QLabel(this);
    lblTesto_->setObjectName(QStringLiteral("lblTesto"));
    lblTesto_->setWordWrap(true);
    lblTesto_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTesto_->setFrameShape(QFrame::StyledPanel);
    lblTesto_->setMinimumHeight(60);
    auto* risposta = new QLabel(QStringLiteral("Risposta al messaggio:"), this);
    risposta->setObjectName(QStringLiteral("lblRisposta"));
    cmbMessaggio_ = new QComboBox(this);
    cmbMessaggio_->setObjectName(QStringLiteral("cmbMessaggio"));
    cmbMessaggio_->setPlaceholderText(Telephone::kSelezionaRisposta);
    // The long answers must not widen the window.
    cmbMessaggio_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbMessaggio_->setMinimumContentsLength(16);
    cmdInvia_ = new QPushButton(QStringLiteral("Invia"), this);
    cmdInvia_->setObjectName(QStringLiteral("cmdInvia"));
    grid->addWidget(da, 0, 0);
    grid->addWidget(lblChiamante_, 0, 1);
    grid->addWidget(lblTesto_, 1, 0, 1, 2);
    grid->addWidget(risposta, 2, 0, 1, 2);
    grid->addWidget(cmbMessaggio_, 3, 0, 1, 2);
    grid->addWidget(cmdInvia_, 4, 1, Qt::AlignRight);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    // 5175 / 15 = 345 by 3705 / 15 = 247 pixels.
    resize(kWidthTwips / kTwipsPerPixel, kHeightTwips / kTwipsPerPixel);
    connect(cmdInvia_, &QPushButton::clicked, this, &frmTelefonoIN::invia);
    phone_->onChanged = [this] { refresh(); };
    phone_->onDestroyed = [this] {
        phone_ = nullptr;
        refresh();
    };
    refresh();
}

// The callbacks are unhooked only while the telephone still exists; after onDestroyed, phone_ is
// null and there is nothing to unhook.
frmTelefonoIN::~frmTelefonoIN() {
    if (phone_) {
        phone_->onChanged = nullptr;
        phone_->onDestroyed = nullptr;
    }
}

void frmTelefonoIN::centreOver(const QWidget* main) {
    QRect area;
    if (main) area = QRect(main->mapToGlobal(QPoint(0, 0)), main->size());
    else if (const QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
    if (!area.isValid()) return;
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void frmTelefonoIN::showWithFocus() {
    refresh();
    // Placement applies on the first show and whenever the window is still where placement last
    // put it. If the user has dragged it away, pos differs from placedAt_ and the window stays
    // where they left it.
    const bool placing = placement && !(placed_ && pos() != placedAt_);
    // Before the first show the frame size may lack the decorations, so the move is repeated once
    // the window is visible.
    if (placing) move(placement(frameGeometry().size()));
    show();
    if (placing) {
        // The frame is known once shown: the corner again with it.
        move(placement(frameGeometry().size()));
        placedAt_ = pos();
        placed_ = true;
    }
    raise();
    activateWindow();
    if (cmbMessaggio_->isEnabled()) cmbMessaggio_->setFocus();
}

void frmTelefonoIN::refresh() {
    if (!phone_) {
        cmbMessaggio_->setEnabled(false);
        cmdInvia_->setEnabled(false);
        return;
    }
    const auto& m = phone_->current();
    // The caller and the text stay shown until the next message.
    if (m) {
        lblChiamante_->setText(m->Chiamante);
        lblTesto_->setText(m->Testo);
    }
    const QStringList r = phone_->risposte();
    QStringList now;
    for (int i = 0; i < cmbMessaggio_->count(); ++i) now << cmbMessaggio_->itemText(i);
    // The list is rebuilt only when the answers differ from what the box already holds.
    if (now != r) {
        cmbMessaggio_->clear();
        cmbMessaggio_->addItems(r);
    }
    const bool busy = m.has_value();
    // The first answer is preselected while a message waits; index −1 shows the placeholder
    // otherwise.
    cmbMessaggio_->setCurrentIndex(busy && !r.isEmpty() ? 0 : -1);
    cmbMessaggio_->setEnabled(busy);
    cmdInvia_->setEnabled(busy);
}

void frmTelefonoIN::invia() {
    // Sends nothing once the telephone is gone or when no message is waiting.
    if (!phone_ || !phone_->occupato()) return;
    cmdInvia_->setEnabled(false);
    const QString risposta = cmbMessaggio_->currentText();
    hide();
    phone_->Invia(risposta);
    // The refresh runs after Invia so the window reflects whatever the telephone holds next.
    refresh();
}

void frmTelefonoIN::closeEvent(QCloseEvent* e) {
    // The close box is disabled: only the program closes the window.
    if (e->spontaneous()) e->ignore();
    else QWidget::closeEvent(e);
}

}  // namespace orv
