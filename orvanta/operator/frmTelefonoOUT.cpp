#include "operator/frmTelefonoOUT.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollBar>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "operator/Telephone.h"

namespace orv {

namespace {
constexpr int kTwipsPerPixel = 15;
const QString kNessuno = QStringLiteral("Dirigente Coordinatore Movimento");
// The open list shows every message whole, however narrow the box.
void fitPopup(QComboBox* c) {
    QAbstractItemView* v = c->view();
    v->setTextElideMode(Qt::ElideNone);
    v->setMinimumWidth(v->sizeHintForColumn(0) + v->verticalScrollBar()->sizeHint().width() + 8);
}

}  // namespace

frmTelefonoOUT::frmTelefonoOUT(Telephone& phone, QWidget* parent) : QWidget(parent, Qt::Window), phone_(phone) {
    setObjectName(QStringLiteral("frmTelefonoOUT"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Telefono: chiamate in trasmissione"));
    auto* grid = new QGridLayout(this);
    auto* per = new QLabel(QStringLiteral("Comunicazione per:"), this);
    per->setObjectName(QStringLiteral("lblComunicazionePer"));
    auto* msg = new QLabel(QStringLiteral("Messaggio:"), this);
    msg->setObjectName(QStringLiteral("lblMessaggio"));
    // Editable as the operator knows them; a typed text is not a choice.
    cmbDestinatario_ = new QComboBox(this);
    cmbDestinatario_->setObjectName(QStringLiteral("cmbDestinatario"));
    cmbDestinatario_->setEditable(true);
    cmbDestinatario_->setInsertPolicy(QComboBox::NoInsert);
    cmbDestinatario_->addItems(TelephoneOut::destinatari());
    cmbDestinatario_->setCurrentIndex(-1);
    cmbDestinatario_->setEditText(TelephoneOut::kSelezionaDestinatario);
    cmbMessaggio_ = new QComboBox(this);
    cmbMessaggio_->setObjectName(QStringLiteral("cmbMessaggio"));
    cmbMessaggio_->setEditable(true);
    cmbMessaggio_->setInsertPolicy(QComboBox::NoInsert);
    cmbMessaggio_->setEditText(TelephoneOut::kSelezionaMessaggio);
    cmbMessaggio_->setEnabled(false);
    // The long messages must not widen the window.
    for (QComboBox* c : {cmbDestinatario_, cmbMessaggio_}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(16);
    }
    fitPopup(cmbDestinatario_);
    lblMessaggioScelto_ = new QLabel(this);
    lblMessaggioScelto_->setObjectName(QStringLiteral("lblMessaggioScelto"));
    lblMessaggioScelto_->setWordWrap(true);
    lblMessaggioScelto_->setFrameShape(QFrame::StyledPanel);
    lblMessaggioScelto_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMessaggioScelto_->hide();
    cmdInvia_ = new QPushButton(QStringLiteral("Invia"), this);
    cmdInvia_->setObjectName(QStringLiteral("cmdInvia"));
    cmdInvia_->setEnabled(false);
    grid->addWidget(per, 0, 0);
    grid->addWidget(cmbDestinatario_, 0, 1);
    grid->addWidget(msg, 1, 0);
    grid->addWidget(cmbMessaggio_, 1, 1);
    grid->addWidget(lblMessaggioScelto_, 2, 0, 1, 2);
    grid->addWidget(cmdInvia_, 3, 1, Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);  // the chosen message takes the height the window grows by
    resize(kWidthTwips / kTwipsPerPixel, kHeightTwips / kTwipsPerPixel);
    connect(cmbDestinatario_, &QComboBox::activated, this, &frmTelefonoOUT::destinatarioScelto);
    // Picking a message from the list (click or scroll) enables "Invia".
    connect(cmbMessaggio_, &QComboBox::activated, this, [this](int) { cmdInvia_->setEnabled(true); });
    connect(cmbMessaggio_, &QComboBox::currentIndexChanged, this, &frmTelefonoOUT::showMessageLine);
    connect(cmdInvia_, &QPushButton::clicked, this, &frmTelefonoOUT::invia);
}

void frmTelefonoOUT::showMessageLine(int index) {
    const QString text = index >= 0 ? cmbMessaggio_->itemText(index) : QString();
    lblMessaggioScelto_->setText(text);
    lblMessaggioScelto_->setToolTip(text);
    lblMessaggioScelto_->setVisible(!text.isEmpty());
    cmbMessaggio_->setToolTip(text);
    // The box shows the message's beginning; the label below, all of it.
    if (QLineEdit* e = cmbMessaggio_->lineEdit()) e->setCursorPosition(0);
    // Taller, never wider, so that the whole message shows under its box.
    QLayout* l = layout();
    if (!l) return;
    l->invalidate();
    // A line's worth to spare: the label's own rounding must not cut the last line.
    const int need = (l->hasHeightForWidth() ? l->totalHeightForWidth(width()) : l->totalSizeHint().height()) +
                     lblMessaggioScelto_->fontMetrics().height() / 2;
    if (need > height()) resize(width(), need);
}

void frmTelefonoOUT::centreOver(const QWidget* main) {
    QRect area;
    if (main) area = QRect(main->mapToGlobal(QPoint(0, 0)), main->size());
    else if (const QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
    if (!area.isValid()) return;
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void frmTelefonoOUT::destinatarioScelto(int index) {
    const QString d = cmbDestinatario_->itemText(index);
    cmbMessaggio_->setEnabled(true);
    cmbMessaggio_->clear();
    cmbMessaggio_->addItems(TelephoneOut::messaggi(d));
    cmbMessaggio_->setCurrentIndex(-1);
    fitPopup(cmbMessaggio_);
    cmdInvia_->setEnabled(false);
    cmbMessaggio_->setEditText(d == kNessuno ? QStringLiteral("--") : TelephoneOut::kSelezionaMessaggio);
}

void frmTelefonoOUT::invia() {
    cmdInvia_->setEnabled(false);
    cmbDestinatario_->setEnabled(false);
    cmbMessaggio_->setEnabled(false);
    TelephoneOut out(phone_);
    esito_ = out.Invia(cmbDestinatario_->currentText(), cmbMessaggio_->currentText());
    emit sent(esito_);
    if (esito_.chiudi) {
        close();
        return;
    }
    // Left open (the train cannot be turned yet): the choice can be sent again.
    cmbDestinatario_->setEnabled(true);
    cmbMessaggio_->setEnabled(true);
    cmdInvia_->setEnabled(true);
}

}  // namespace orv
