/*
 * Builds the maintenance dialog and its enabling sequence. The number field starts disabled and
 * shows "Numero"; touching the kind combo enables it. Touching the number by click, focus or
 * typing clears the hint and enables both buttons, and an empty number disables them again. Both
 * buttons, and Return in the number field, send the kind text and the number to the Manutenzione
 * held by reference and show any non-empty answer.
 */
#include "operator/frmManutenzione.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "operator/Manutenzione.h"

namespace orv {

namespace {
const QString kNumero = QStringLiteral("Numero");
const QString kTipoEnte = QStringLiteral("Tipo Ente");
const QString kScegliNumero = QStringLiteral("Scrivere il numero dell'ente per abilitare il pulsante.");
}  // namespace

frmManutenzione::frmManutenzione(Manutenzione& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("frmManutenzione"));
    setWindowTitle(QStringLiteral("Stato Manutenzione enti"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(false);
    // The fixed size is 4335 / 15 = 289 by 3285 / 15 = 219 pixels.
    setFixedSize(kWidthTwips / 15, kHeightTwips / 15);

    cmbTipo_ = new QComboBox(this);
    cmbTipo_->setObjectName(QStringLiteral("cmbTipo"));
    cmbTipo_->setEditable(true);
    cmbTipo_->setInsertPolicy(QComboBox::NoInsert);
    cmbTipo_->addItems(Manutenzione::tipi());
    // No kind is preselected; the edit shows the "Tipo Ente" prompt instead.
    cmbTipo_->setCurrentIndex(-1);
    cmbTipo_->setEditText(kTipoEnte);
    cmbTipo_->setToolTip(QStringLiteral("Tipo di ente di piazzale"));

    txtNumero_ = new QLineEdit(kNumero, this);
    txtNumero_->setObjectName(QStringLiteral("txtNumero"));
    txtNumero_->setEnabled(false);
    txtNumero_->setToolTip(QStringLiteral("Scegliere prima il tipo di ente."));
    txtNumero_->installEventFilter(this);

    cmdInfo_ = new QPushButton(QStringLiteral("Visualizza stato manutenzione"), this);
    cmdInfo_->setObjectName(QStringLiteral("cmdInfo"));
    cmdEffettua_ = new QPushButton(QStringLiteral("Effettua manutenzione"), this);
    cmdEffettua_->setObjectName(QStringLiteral("cmdEffettuaManutenzione"));
    for (QPushButton* b : {cmdInfo_, cmdEffettua_}) {
        b->setEnabled(false);
        b->setToolTip(kScegliNumero);
        b->setAutoDefault(false);
    }

    lblRisposta_ = new QLabel(this);
    lblRisposta_->setObjectName(QStringLiteral("lblRisposta"));
    lblRisposta_->setWordWrap(true);
    lblRisposta_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // This keeps room for three lines of answer even before any text arrives.
    lblRisposta_->setMinimumHeight(3 * fontMetrics().lineSpacing() + 4);
    lblRisposta_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(10, 8, 10, 8);
    lay->setSpacing(5);
    lay->addWidget(cmbTipo_);
    lay->addWidget(txtNumero_);
    lay->addWidget(cmdInfo_);
    lay->addWidget(cmdEffettua_);
    lay->addWidget(lblRisposta_, 1);

    // Choosing, scrolling or typing a kind makes the number available.
    auto kindTouched = [this] {
        txtNumero_->setEnabled(true);
        txtNumero_->setToolTip(QStringLiteral("Numero dell'ente"));
    };
    connect(cmbTipo_, &QComboBox::currentIndexChanged, this, kindTouched);
    connect(cmbTipo_, &QComboBox::editTextChanged, this, [this, kindTouched](const QString& t) {
        // Any text other than the prompt enables the number field. Once enabled, it is never
        // disabled again here.
        if (t != kTipoEnte) kindTouched();
    });
    connect(txtNumero_, &QLineEdit::textChanged, this, &frmManutenzione::numberChanged);
    connect(txtNumero_, &QLineEdit::returnPressed, this, &frmManutenzione::visualizza);
    connect(cmdInfo_, &QPushButton::clicked, this, &frmManutenzione::visualizza);
    connect(cmdEffettua_, &QPushButton::clicked, this, &frmManutenzione::effettua);
}

bool frmManutenzione::eventFilter(QObject* o, QEvent* e) {
    // A click in the number field (or reaching it with the keyboard) clears
    // the "Numero" hint and makes both buttons available.
    if (o == txtNumero_ && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::FocusIn)) numberTouched();
    // Nothing is consumed; the field still gets its own click and focus handling.
    return QDialog::eventFilter(o, e);
}

void frmManutenzione::numberTouched() {
    // This does nothing until a kind has been touched.
    if (!txtNumero_->isEnabled()) return;
    // Only the hint is cleared, so a number already typed survives a later click.
    if (txtNumero_->text() == kNumero) txtNumero_->clear();
    // The clear above fires textChanged with an empty string, which disables both buttons; this
    // loop runs after it and enables them again, so a click leaves an empty field with both
    // buttons on.
    for (QPushButton* b : {cmdInfo_, cmdEffettua_}) {
        b->setEnabled(true);
        b->setToolTip(QString());
    }
}

void frmManutenzione::numberChanged(const QString& t) {
    if (t.isEmpty()) {
        for (QPushButton* b : {cmdInfo_, cmdEffettua_}) {
            b->setEnabled(false);
            b->setToolTip(kScegliNumero);
        }
    } else if (t != kNumero && txtNumero_->hasFocus()) {
        numberTouched();
    }
}

void frmManutenzione::rispondi(const QString& text) {
    // An empty answer leaves the previous answer on show.
    if (!text.isEmpty()) lblRisposta_->setText(text);
}

void frmManutenzione::visualizza() {
    // Guards Return and clicks made while the field is empty or still shows the hint.
    if (txtNumero_->text().isEmpty() || txtNumero_->text() == kNumero) return;
    // currentText of the editable combo may be typed text rather than a listed kind; it is passed
    // on as it is.
    rispondi(logic_.VisualizzaStato(cmbTipo_->currentText(), txtNumero_->text()));
}

void frmManutenzione::effettua() {
    if (txtNumero_->text().isEmpty() || txtNumero_->text() == kNumero) return;
    rispondi(logic_.EffettuaManutenzione(cmbTipo_->currentText(), txtNumero_->text()));
}

void frmManutenzione::centreOver(const QWidget* main) {
    QRect area;
    if (main) area = QRect(main->mapToGlobal(QPoint(0, 0)), main->size());
    else if (const QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
    if (!area.isValid()) return;
    move(area.center() - QPoint(width() / 2, height() / 2));
}

}  // namespace orv
