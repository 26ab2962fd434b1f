// The incoming-call window of the library: a small copy of the program's
// telephone window that only collects messages and takes one answer.
#include "corvel/frmTelefonoINdll.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace corvel {

frmTelefonoINdll::frmTelefonoINdll(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmTelefonoINdll"));
    setWindowTitle(QStringLiteral("Telefono: chiamate in ricezione"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Comunicazione da:"), this), 0, 0);
    lblChiamante_ = new QLabel(this);
    lblChiamante_->setObjectName(QStringLiteral("lblChiamante"));
    grid->addWidget(lblChiamante_, 0, 1);

    lblMessaggio_ = new QLabel(this);
    lblMessaggio_->setObjectName(QStringLiteral("lblMessaggio"));
    lblMessaggio_->setWordWrap(true);
    lblMessaggio_->setMinimumSize(360, 120);
    lblMessaggio_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMessaggio_->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(lblMessaggio_, 1, 0, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("Risposta al messaggio:"), this), 2, 0);
    cmbMessaggio_ = new QComboBox(this);
    cmbMessaggio_->setObjectName(QStringLiteral("cmbMessaggio"));
    cmbMessaggio_->setPlaceholderText(QStringLiteral("Selezionare risposta"));
    cmbMessaggio_->addItem(QStringLiteral("OK"));
    cmbMessaggio_->setCurrentIndex(-1);
    grid->addWidget(cmbMessaggio_, 2, 1);

    cmdInvia_ = new QPushButton(QStringLiteral("Invia"), this);
    cmdInvia_->setObjectName(QStringLiteral("cmdInvia"));
    grid->addWidget(cmdInvia_, 3, 1, Qt::AlignRight);
    connect(cmdInvia_, &QPushButton::clicked, this, [this] { cmdInvia_Click(); });

    // Five seconds after a message the window takes the focus once more, in
    // case the program's own windows took it meanwhile.
    tmrFocus_ = new QTimer(this);
    tmrFocus_->setObjectName(QStringLiteral("tmrFocus"));
    tmrFocus_->setInterval(5000);
    tmrFocus_->setSingleShot(true);
    connect(tmrFocus_, &QTimer::timeout, this, [this] {
        raise();
        activateWindow();
    });

    refresh();
}

void frmTelefonoINdll::RiceviComunicazione(const QString& Chiamante, const QString& Testo) {
    const bool wasOpen = state_.isOpen() && isVisible();
    if (!isVisible() && state_.isOpen()) state_.acknowledge();  // closed with the window's own close box
    state_.receive(Chiamante, Testo);
    refresh();
    bool placing = false;
    if (!wasOpen) {
        cmbMessaggio_->setCurrentIndex(-1);
        // Measured as it will show: polished, its layout done.
        ensurePolished();
        if (layout()) layout()->activate();
        adjustSize();
        placing = !(placed_ && pos() != placedAt_);
        if (placing) {
            if (placement) move(placement(frameGeometry().size()));
            else centreOnScreen();
        }
    }
    show();
    // The frame is known once shown: the corner again with it.
    if (placing && placement) move(placement(frameGeometry().size()));
    if (placing) {
        placedAt_ = pos();
        placed_ = true;
    }
    raise();
    activateWindow();
    tmrFocus_->start();
}

void frmTelefonoINdll::cmdInvia_Click() {
    state_.acknowledge();
    refresh();
    tmrFocus_->stop();
    hide();
}

void frmTelefonoINdll::unload() {
    state_.acknowledge();
    refresh();
    tmrFocus_->stop();
    hide();
}

void frmTelefonoINdll::refresh() {
    lblChiamante_->setText(state_.caller());
    lblMessaggio_->setText(state_.messageText());
    cmbMessaggio_->setEnabled(state_.answerEnabled());
    cmdInvia_->setEnabled(state_.answerEnabled());
}

void frmTelefonoINdll::centreOnScreen() {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect a = s->availableGeometry();
    move(a.center() - QPoint(width() / 2, height() / 2));
}

}  // namespace corvel
