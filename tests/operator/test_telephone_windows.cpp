// The two telephone windows driven with the mouse and the keyboard on the
// demo station's trains.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "PhoneRig.h"
#include "operator/frmTelefonoIN.h"
#include "operator/frmTelefonoOUT.h"

using namespace orv;
using orv::test::PhoneRig;

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// Picks a combo's entry as the person would: with the arrow keys.
void pick(QComboBox* c, int index) {
    // Focus goes to the combo first so the key clicks reach it. Down is pressed only while the
    // current index is below the target, so the selection never moves up, and the target must be
    // below count() for the loop to end.
    c->setFocus();
    while (c->currentIndex() < index) QTest::keyClick(c, Qt::Key_Down);
}

}  // namespace

TEST(TelephoneWindows, AnswerAWaitingDriverThenOrderATrainOn) {
    PhoneRig r;
    // Each train is placed with position and state strings in the form the rig takes. 2101 is the
    // caller below and 2104 the train ordered on.
    r.place(2101, s("15 5|265"), s("10 -1 9"));
    r.place(2104, s("26 2|0"), s("15 40"));

    // ---- incoming
    frmTelefonoIN in(r.phone);
    EXPECT_EQ(in.windowTitle(), s("Telefono: chiamate in ricezione"));
    // The incoming window has a fixed size and no close button, and it stays this size once shown.
    EXPECT_EQ(in.size(), QSize(345, 247));
    EXPECT_FALSE(in.windowFlags() & Qt::WindowCloseButtonHint);
    auto* invia = in.findChild<QPushButton*>(s("cmdInvia"));
    auto* risposte = in.findChild<QComboBox*>(s("cmbMessaggio"));
    ASSERT_TRUE(invia && risposte);
    // Send stays off until a call is waiting.
    EXPECT_FALSE(invia->isEnabled());
    EXPECT_EQ(risposte->placeholderText(), s("Selezionare risposta"));

    // A waiting call fills the caller and text labels; four answers are offered for this call.
    r.phone.RiceviComunicazione(s("PdM 2101"), s("Treno 2101 fermo al segnale 9"), s("Attesa segnale"));
    in.showWithFocus();
    EXPECT_TRUE(in.isVisible());
    EXPECT_EQ(in.size(), QSize(345, 247));
    EXPECT_EQ(in.findChild<QLabel*>(s("lblChiamante"))->text(), s("PdM 2101"));
    EXPECT_EQ(in.findChild<QLabel*>(s("lblTesto"))->text(), s("Treno 2101 fermo al segnale 9"));
    // The first answer is selected at once, so send is already on.
    ASSERT_EQ(risposte->count(), 4);
    EXPECT_EQ(risposte->currentText(), s("Attendere 2 minuti"));
    EXPECT_TRUE(invia->isEnabled());
    // Sending the second answer writes to train 2101's Stato before the window hides. Sending is
    // then off again until the next call.
    pick(risposte, 1);
    QTest::mouseClick(invia, Qt::LeftButton);
    EXPECT_EQ(r.field(2101, "Stato"), s("10 300 9"));
    EXPECT_FALSE(in.isVisible());  // hidden, still there for the next call
    EXPECT_FALSE(invia->isEnabled());
    EXPECT_EQ(r.risposteDate, 1);

    // ---- outgoing
    QPointer<frmTelefonoOUT> out = new frmTelefonoOUT(r.phone);
    out->show();
    EXPECT_EQ(out->windowTitle(), s("Telefono: chiamate in trasmissione"));
    EXPECT_EQ(out->size(), QSize(465, 147));
    auto* destinatario = out->findChild<QComboBox*>(s("cmbDestinatario"));
    auto* messaggio = out->findChild<QComboBox*>(s("cmbMessaggio"));
    auto* inviaOut = out->findChild<QPushButton*>(s("cmdInvia"));
    ASSERT_TRUE(destinatario && messaggio && inviaOut);
    EXPECT_EQ(destinatario->currentText(), s("Selezionare destinatario comunicazione"));
    EXPECT_EQ(messaggio->currentText(), s("Selezionare messaggio da inviare"));
    // Both combos start on their prompt texts, and the message list stays off until a recipient is
    // chosen.
    EXPECT_FALSE(messaggio->isEnabled());
    EXPECT_FALSE(inviaOut->isEnabled());

    pick(destinatario, 3);  // Dirigente Coordinatore Movimento: "--" at once
    EXPECT_EQ(destinatario->currentText(), s("Dirigente Coordinatore Movimento"));
    EXPECT_EQ(messaggio->currentText(), s("--"));
    // The "--" entry fills the message box but cannot be sent.
    EXPECT_FALSE(inviaOut->isEnabled());
    pick(destinatario, 5);
    EXPECT_EQ(destinatario->currentText(), s("PdM Treno <Numero Treno>"));
    EXPECT_EQ(out->size(), QSize(465, 147));
    EXPECT_TRUE(messaggio->isEnabled());
    // This recipient offers three messages, and choosing it leaves the window's size unchanged.
    EXPECT_EQ(messaggio->count(), 3);
    EXPECT_FALSE(inviaOut->isEnabled());
    pick(messaggio, 0);
    EXPECT_EQ(messaggio->currentText(), s("Ordine di avanzamento marcia"));
    EXPECT_TRUE(inviaOut->isEnabled());
    // The queued input answers the train-number prompt raised by the recipient's placeholder. The
    // box shown after the send has the product name as its title.
    r.op.inputs = {s("2104")};
    QTest::mouseClick(inviaOut, Qt::LeftButton);
    EXPECT_EQ(r.prompts(), QStringList{s("Indicare numero treno:")});
    EXPECT_EQ(r.op.said.back().title, kProductName);
    EXPECT_EQ(r.field(2104, "Stato"), s("0"));
    EXPECT_EQ(r.field(2104, "Velocita"), s("10"));
    // This processes the deferred delete that the send posted, so the pointer can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(out.isNull());  // closed after the send

    // A second window: a bad number closes it with the error and changes nothing.
    out = new frmTelefonoOUT(r.phone);
    out->show();
    pick(out->findChild<QComboBox*>(s("cmbDestinatario")), 5);
    pick(out->findChild<QComboBox*>(s("cmbMessaggio")), 1);
    // A byte snapshot of the databases shows that a refused number writes nothing.
    const QByteArray before = r.databases();
    r.op.inputs = {s("ventuno")};
    QTest::mouseClick(out->findChild<QPushButton*>(s("cmdInvia")), Qt::LeftButton);
    EXPECT_EQ(r.databases(), before);
    ASSERT_EQ(r.op.messages().size(), 1);
    EXPECT_TRUE(r.op.messages().front().startsWith(s("Errore nella procedura di invio della comunicazione.")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(out.isNull());
}

// Destroying the telephone first turns send off. The click on the button and the later
// showWithFocus must then run without the telephone.
TEST(TelephoneWindows, TheIncomingWindowOutlivesItsTelephoneSafely) {
    auto phone = std::make_unique<Telephone>();
    frmTelefonoIN in(*phone);
    phone->RiceviComunicazione(s("PdM 1"), s("uno"), s("Guasto"));
    auto* invia = in.findChild<QPushButton*>(s("cmdInvia"));
    EXPECT_TRUE(invia->isEnabled());
    phone.reset();  // the station closes first
    EXPECT_FALSE(invia->isEnabled());
    QTest::mouseClick(invia, Qt::LeftButton);
    in.showWithFocus();
}

TEST(TelephoneWindows, TheChosenOutgoingMessageShowsWhole) {
    PhoneRig r;
    frmTelefonoOUT out(r.phone);
    out.show();
    const int width = out.width();
    auto* destinatario = out.findChild<QComboBox*>(s("cmbDestinatario"));
    auto* messaggio = out.findChild<QComboBox*>(s("cmbMessaggio"));
    auto* scelto = out.findChild<QLabel*>(s("lblMessaggioScelto"));
    ASSERT_TRUE(destinatario && messaggio && scelto);
    int longest = 0;
    // Every message of every recipient is tried.
    for (int d = 0; d < destinatario->count(); ++d) {
        pick(destinatario, d);
        // A new recipient: no message chosen yet, none shown.
        EXPECT_FALSE(scelto->isVisible());
        for (int m = 0; m < messaggio->count(); ++m) {
            pick(messaggio, m);
            // Events are processed so the label's layout is current before its geometry is read.
            QCoreApplication::processEvents();
            const QString text = messaggio->itemText(m);
            SCOPED_TRACE(text.toStdString());
            longest = std::max(longest, QFontMetrics(messaggio->font()).horizontalAdvance(text));
            // Every word of the message is on the window, none cut at the edge.
            EXPECT_TRUE(scelto->isVisible());
            EXPECT_EQ(scelto->text(), text);
            // The label's height is enough for its wrapped text at its width, with one pixel of
            // slack, and the label ends inside the window. The window never widens for a long
            // message.
            EXPECT_LE(scelto->heightForWidth(scelto->contentsRect().width()), scelto->contentsRect().height() + 1);
            EXPECT_LE(scelto->geometry().bottom(), out.rect().bottom());
            EXPECT_EQ(out.width(), width);
        }
    }
    // The box alone would cut the longest messages.
    EXPECT_GT(longest, messaggio->width());
}
