/*
 * Builds the enquiry window for a train's characteristics: nine caption and value label pairs
 * above EnquiryWindow's band of stops, with only the planned times shown. invia asks InfoConvogli
 * for the typed number and fills the values, the note tooltip, the stops and the message unless
 * the answer is refused; clearAnswer empties the texts and the tooltips.
 */
#include "operator/frmInfoConvogli.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace orv {

namespace {
EnquiryWindow::Layout convogliLayout() {
    EnquiryWindow::Layout l{};
    l.baseHeightTwips = frmInfoConvogli::kBaseHeightTwips;
    // Only the station column and two planned time columns are used; the two unused left edges are
    // 0.
    const int left[] = {360, 5580, 6510, 0, 0};
    std::copy(std::begin(left), std::end(left), l.left);
    // The band starts at 250 px, below the last characteristic row, which begins at 76 + 8*18 =
    // 220 px.
    l.bandTopPx = 250;
    l.heading = {QStringLiteral("Stazione"), QStringLiteral("Orario teorico")};
    l.columnHeads = QStringLiteral("Arrivi          Partenze");
    return l;
}
}  // namespace

frmInfoConvogli::frmInfoConvogli(InfoConvogli enquiry, Operator& op, QWidget* parent)
    : EnquiryWindow(op, convogliLayout(), parent), enquiry_(std::move(enquiry)) {
    setObjectName(QStringLiteral("frmInfoConvogli"));
    setWindowTitle(QStringLiteral("Informazioni generali convogli"));
    auto* titolo = new QLabel(QStringLiteral("Caratteristiche treno:"), this);
    titolo->setGeometry(24, 56, 300, 16);
    QFont bold = titolo->font();
    bold.setBold(true);
    titolo->setFont(bold);
    // The values start right of the longest caption.
    int captionWidth = 0;
    // Caption widths are measured with the window's font, so every value lines up 12 px after the
    // widest caption.
    for (const QString& c : InfoConvogli::labels())
        captionWidth = std::max(captionWidth, fontMetrics().horizontalAdvance(c));
    const int valueLeft = 24 + captionWidth + 12;
    for (int i = 0; i < InfoConvogli::kCharacteristics; ++i) {
        const int y = 76 + i * 18;
        auto* caption = new QLabel(InfoConvogli::labels()[static_cast<size_t>(i)], this);
        caption->setGeometry(24, y, captionWidth + 8, 18);
        auto* value = new QLabel(this);
        value->setObjectName(QStringLiteral("lblInfo_%1").arg(i));
        value->setGeometry(valueLeft, y, kWidthTwips / 15 - valueLeft - 8, 18);
        // The days tooltip goes on caption 4 itself, so it is set once here and stays after
        // clearAnswer.
        if (i == 4) caption->setToolTip(InfoConvogli::daysTooltip());
        lblInfo_[static_cast<size_t>(i)] = value;
    }
}

void frmInfoConvogli::clearAnswer() {
    EnquiryWindow::clearAnswer();
    for (QLabel* l : lblInfo_) {
        l->clear();
        // The tooltip is cleared as well, so a cut note from an earlier train does not stay on
        // value 5.
        l->setToolTip(QString());
    }
}

void frmInfoConvogli::invia() {
    const InfoConvogli::Answer a = enquiry_.invia(searchField()->text());
    if (refused(a)) return;
    for (int i = 0; i < InfoConvogli::kCharacteristics; ++i)
        lblInfo_[static_cast<size_t>(i)]->setText(a.info[static_cast<size_t>(i)]);
    // Value 5 carries the whole note as its tooltip, and an empty noteTooltip clears it.
    lblInfo_[5]->setToolTip(a.noteTooltip);
    showStops(a.fermate);
    setMessage(a.messaggio, a.esito == EnquiryAnswer::Esito::SenzaOrario);
}

}  // namespace orv
