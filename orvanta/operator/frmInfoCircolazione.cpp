/*
 * Builds the running enquiry window on EnquiryWindow's layout, with a sentence label and planned
 * and actual columns. invia passes the typed number to InfoCircolazione and, when the answer is
 * not refused, fills the sentence, the stops and the message; clearAnswer empties the sentence
 * together with the base's contents.
 */
#include "operator/frmInfoCircolazione.h"

#include <QLabel>
#include <QLineEdit>

namespace orv {

namespace {
EnquiryWindow::Layout circolazioneLayout() {
    EnquiryWindow::Layout l{};
    l.baseHeightTwips = frmInfoCircolazione::kBaseHeightTwips;
    // Left edges in twips of the station column and of the four time columns.
    const int left[] = {360, 3840, 4680, 5760, 6600};
    std::copy(std::begin(left), std::end(left), l.left);
    l.bandTopPx = 146;
    l.heading = {QStringLiteral("Stazione"), QStringLiteral("Orario teorico"), QStringLiteral("Orario reale")};
    l.columnHeads = QStringLiteral("Arrivi          Partenze           Arrivi         Partenze");
    return l;
}
}  // namespace

frmInfoCircolazione::frmInfoCircolazione(InfoCircolazione enquiry, Operator& op, QWidget* parent)
    : EnquiryWindow(op, circolazioneLayout(), parent), enquiry_(std::move(enquiry)) {
    setObjectName(QStringLiteral("frmInfoCircolazione"));
    setWindowTitle(QStringLiteral("Informazioni circolazione treni"));
    auto* ultima = new QLabel(QStringLiteral("Ultima rilevazione:"), this);
    ultima->setGeometry(24, 56, 200, 16);
    lblInfo_ = new QLabel(this);
    lblInfo_->setObjectName(QStringLiteral("lblInfo"));
    // The window width is turned from twips into pixels at 15 twips a pixel, less a 24-pixel
    // margin on each side.
    lblInfo_->setGeometry(24, 73, kWidthTwips / 15 - 48, 50);
    lblInfo_->setWordWrap(true);
    lblInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblInfo_->setMargin(3);
    lblInfo_->setAutoFillBackground(true);
    QPalette p = lblInfo_->palette();
    p.setColor(QPalette::Window, QColor(205, 232, 255));
    lblInfo_->setPalette(p);
    auto* titolo = new QLabel(QStringLiteral("Orario previsto ed effetivo:"), this);
    titolo->setGeometry(24, 128, 300, 16);
}

void frmInfoCircolazione::clearAnswer() {
    EnquiryWindow::clearAnswer();
    lblInfo_->clear();
}

void frmInfoCircolazione::invia() {
    const InfoCircolazione::Answer a = enquiry_.invia(searchField()->text());
    // When refused(a) is true, the function returns before any label is set.
    if (refused(a)) return;
    lblInfo_->setText(a.info);
    showStops(a.fermate);
    // The second argument is true only for a train that has no timetable rows.
    setMessage(a.messaggio, a.esito == EnquiryAnswer::Esito::SenzaOrario);
}

}  // namespace orv
