// The maintenance window and the three M 40 windows as the trainee works
// them: opened from their menu entries (one of each), the enabling of the
// maintenance window's fields, an intervention that outlives its window,
// the form pictures under the boxes and blanks, signing and delivery.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "corvel/cmdl1.h"
#include "operator/Manutenzione.h"
#include "operator/Telephone.h"
#include "operator/frmM40.h"
#include "operator/frmManutenzione.h"
#include "session/MenuModel.h"
#include "session/frmPrincipale.h"
#include "station/StationWindows.h"
#include "support/SessionRig.h"
#include "support/DemoCopy.h"
#include "support/Fixtures.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Random.h"

using namespace orv;
using namespace orv::test;

namespace {

// The menu entry is triggered twice, and there must still be only one window.
TEST(OrderWindows, MaintenanceWindowStartsAnInterventionThatOutlivesIt) {
    SessionRig r;
    r.trigger("mnuSIStatoManutenzione");
    r.trigger("mnuSIStatoManutenzione");
    EXPECT_EQ(r.visible("frmManutenzione"), 1);
    frmManutenzione* w = r.station.orderWindows().manutenzioneWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Stato Manutenzione enti"));
    EXPECT_EQ(w->size(), QSize(4335 / 15, 3285 / 15));

    // Nothing can be asked before a kind and a number are given.
    EXPECT_EQ(w->cmbTipo()->currentText(), QStringLiteral("Tipo Ente"));
    EXPECT_FALSE(w->txtNumero()->isEnabled());
    EXPECT_FALSE(w->cmdInfo()->isEnabled());
    EXPECT_FALSE(w->cmdEffettuaManutenzione()->isEnabled());
    EXPECT_FALSE(w->cmdInfo()->toolTip().isEmpty());
    // Choosing a kind enables the number box. Clicking into it leaves it empty yet enables both
    // buttons, while clearing it later disables them again.
    w->cmbTipo()->setCurrentIndex(0);  // "Cdb"
    EXPECT_TRUE(w->txtNumero()->isEnabled());
    QTest::mouseClick(w->txtNumero(), Qt::LeftButton);
    EXPECT_EQ(w->txtNumero()->text(), QString());
    EXPECT_TRUE(w->cmdInfo()->isEnabled());
    EXPECT_TRUE(w->cmdEffettuaManutenzione()->isEnabled());

    // The first track circuit by ID is forced to 0 wear, so the info reply has a known percentage.
    const auto rs = r.prog.stationConnection->query(
        QStringLiteral("SELECT ID, Numero FROM enti WHERE Tipo_ente LIKE 'cdb%' ORDER BY ID LIMIT 1"));
    ASSERT_FALSE(rs.empty());
    const int id = static_cast<int>(rs.integer(0, 0));
    r.prog.stationConnection->exec(QStringLiteral("UPDATE enti SET Stato_manutenzione = 0 WHERE ID = ?"), {id});
    QTest::keyClicks(w->txtNumero(), rs.text(0, 1));
    QTest::mouseClick(w->cmdInfo(), Qt::LeftButton);
    EXPECT_EQ(w->lblRisposta()->text(),
              QStringLiteral("L'ente numero %1 (cdb %2) è efficiente al 0%.").arg(id).arg(rs.text(0, 1)));
    // The request must start the intervention, after which a second request names the object
    // already under maintenance.
    QTest::mouseClick(w->cmdEffettuaManutenzione(), Qt::LeftButton);
    EXPECT_TRUE(w->lblRisposta()->text().startsWith(
        QStringLiteral("Ente numero %1 (cdb %2) posto in manutenzione.").arg(id).arg(rs.text(0, 1))));
    // The timer belongs to the program, not to the window, which is why closing the window does
    // not stop the work.
    SimTimer* tmr = r.prog.tmrManutenzione();
    EXPECT_TRUE(tmr->enabled());
    QTest::mouseClick(w->cmdEffettuaManutenzione(), Qt::LeftButton);
    EXPECT_EQ(w->lblRisposta()->text(),
              QStringLiteral("Impossibile eseguire manutenzione. E' già in corso un intervento di manutenzione "
                             "all'enteEnte %1 (cdb %2).")
                  .arg(id)
                  .arg(rs.text(0, 1)));

    // An empty number takes the buttons away again.
    w->txtNumero()->clear();
    EXPECT_FALSE(w->cmdInfo()->isEnabled());

    // The window closes; the crew works on.
    w->close();
    QCoreApplication::processEvents();
    // The tag holds the seconds left. Advancing one second more than that covers the last tick.
    const int left = tmr->tag.toInt();
    r.timers.advance(static_cast<std::int64_t>(left + 1) * 1000);
    EXPECT_FALSE(tmr->enabled());
    EXPECT_EQ(r.prog.stationConnection->scalar(QStringLiteral("SELECT Stato_manutenzione FROM enti WHERE ID = ?"), {id})
                  .toDouble(),
              1.0);
    // Scans every message received by the station telephone for the worker's completion call on
    // this object.
    bool called = false;
    for (const PhoneMessage& m : r.station.telephone()->received())
        called =
            called || (m.Chiamante == QStringLiteral("Operaio Manutenzione impianto") &&
                       m.Testo == QStringLiteral("Manutenzione ente %1 (cdb %2) conclusa.").arg(id).arg(rs.text(0, 1)));
    EXPECT_TRUE(called);
}

// mostraManutenzione on the telephone's context must bring up the window. Events are processed
// before the visible windows are counted.
TEST(OrderWindows, TheRepairRequestOnTheTelephoneOpensTheMaintenanceWindow) {
    SessionRig r;
    ASSERT_TRUE(r.station.telephone());
    EXPECT_EQ(r.visible("frmManutenzione"), 0);
    r.station.telephone()->context().mostraManutenzione();
    QCoreApplication::processEvents();
    EXPECT_EQ(r.visible("frmManutenzione"), 1);
}

// A repeated trigger of the same entry adds no window, and each kind gets its own. For each window
// the test checks the caption, the background of kFormWidth by kFormHeight, the station label and
// the train placeholder.
TEST(OrderWindows, M40EntriesOpenOneWindowEachOverItsForm) {
    SessionRig r;
    r.trigger("mnuStrumentiModulisticaM40dbBa");
    r.trigger("mnuStrumentiModulisticaM40dbBa");
    r.trigger("mnuStrumentiModulisticaM40dbBmBacBTel");
    EXPECT_EQ(r.visible("frmM40DLdbBA"), 1);
    EXPECT_EQ(r.visible("frmM40DLdbBmBcaBTel"), 1);
    for (M40Kind k : {M40Kind::DLdbBA, M40Kind::DLdbBmBcaBTel}) {
        frmM40* w = r.station.orderWindows().m40(k);
        ASSERT_TRUE(w);
        const M40Form& f = M40Form::of(k);
        EXPECT_EQ(w->windowTitle(), f.caption);
        auto* bg = w->findChild<QLabel*>(QStringLiteral("imgModulo"));
        ASSERT_TRUE(bg);
        EXPECT_EQ(bg->pixmap().size(), QSize(frmM40::kFormWidth, frmM40::kFormHeight));
        EXPECT_EQ(w->lblStazione()->text(), QStringLiteral("Roccaverde"));
        EXPECT_EQ(w->cmbNumTreno()->currentText(), QStringLiteral("Numero Treno"));
        // Every row has its two boxes; blanks exactly where the form has them.
        for (int row = 1; row <= 22; ++row) {
            EXPECT_EQ(w->chkPrescrizioniDM(row) != nullptr, row <= f.rows);
            EXPECT_EQ(w->chkPrescrizioniAG(row) != nullptr, row <= f.rows);
            for (int b = 1; b <= 3; ++b) EXPECT_EQ(w->txtParametro(b, row) != nullptr, f.hasBlank(b, row));
        }
        // Blank 1 of row 4 carries the grey background and blank 1 of row 1 does not.
        EXPECT_TRUE(w->txtParametro(1, 4)->styleSheet().contains(QStringLiteral("#C0C0C0")));
        EXPECT_FALSE(w->txtParametro(1, 1)->styleSheet().contains(QStringLiteral("#C0C0C0")));
        // The sign button is enabled exactly when the logic lists at least one train.
        EXPECT_EQ(w->cmdFirma()->isEnabled(), !w->logic().treni().isEmpty());
        EXPECT_FALSE(w->cmdFirma()->toolTip().isEmpty());
    }
    // The BAN form belongs to lines with the bidirectional devices.
    QAction* ban = r.win.action(QStringLiteral("mnuStrumentiModulisticaM40BanBa"));
    ASSERT_TRUE(ban);
    // The BAN entry is present and its tooltip is not the "not in this version" text.
    EXPECT_NE(ban->toolTip(), MenuModel::kNotInThisVersion);
    // Closing the station closes them.
    r.prog.closeStation();
    QCoreApplication::processEvents();
    EXPECT_EQ(r.visible("frmM40DLdbBA") + r.visible("frmM40DLdbBmBcaBTel"), 0);
}

// The window over the logic alone: the tiny station with train 2101 standing at signal 5.
struct FormRig {
    FixtureStation f;
    db::ConnectionPtr ln;
    VirtualTimerHost timers;
    Random random{3};
    ManualWallClock clock;
    QStringList notices, warnings;
    StationContext station;  // at 08:00

    // Train 2101 is set to stand still with Stato '10 60 5'. The station context reads the line
    // connection and a time of 8 * 3600 seconds.
    FormRig() {
        buildTiny(f, {},
                  QStringLiteral("UPDATE generalita_treni SET Posizione1 = 'PdS|Borgo Tino', Velocita = 0, "
                                 "Stato = '10 60 5' WHERE Numero = 2101;"));
        ln = db::Connection::open(f.line);
        station = stationOver(QStringLiteral("Borgo Tino"), nullptr, ln, nullptr, &random, [] { return 8 * 3600; });
    }
    // Gives each call a fresh logic and window over the run directory's form picture.
    // WA_DeleteOnClose makes closing the window delete it.
    frmM40* open(M40Kind k) {
        M40Context c;
        c.station = &station;
        c.lib = std::make_shared<corvel::cmdl1>();
        c.timers = &timers;
        c.clock = &clock;
        c.MostraAvviso = [this](const QString& t) { notices << t; };
        c.avvisa = [this](const QString& t) { warnings << t; };
        auto logic = std::make_unique<M40>(k, std::move(c));
        frmM40* w = makeM40Window(std::move(logic), QStringLiteral(ORVANTA_RUN_DIR "/Moduli/") + M40Form::of(k).picture,
                                  nullptr, {});
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        return w;
    }
    QString stato() const {
        return ln->scalar(QStringLiteral("SELECT Stato FROM generalita_treni WHERE Numero = 2101")).toString();
    }
};

// Signing first without a train must move the focus to the train list or to its line edit and
// start no delivery. After the train and row 4 are filled in, signing locks the boxes and blanks,
// disables the button and adds the delivery suffix to the title.
TEST(OrderWindows, SignedOrderIsDeliveredAndTheWindowCloses) {
    FormRig r;
    QPointer<frmM40> w = r.open(M40Kind::DLdbBA);
    EXPECT_TRUE(w->cmdFirma()->isEnabled());

    // Signing with no train chosen only points at the train list.
    QTest::mouseClick(w->cmdFirma(), Qt::LeftButton);
    EXPECT_TRUE(w->focusWidget() == w->cmbNumTreno() || w->focusWidget() == w->cmbNumTreno()->lineEdit());
    EXPECT_FALSE(w->logic().inConsegna());

    w->cmbNumTreno()->setCurrentIndex(0);
    EXPECT_EQ(w->cmbNumTreno()->currentText(), QStringLiteral("2101"));
    w->chkPrescrizioniDM(4)->setChecked(true);
    QTest::keyClicks(w->txtParametro(1, 4), QStringLiteral("5"));
    QTest::keyClicks(w->txtParametro(2, 4), QStringLiteral("Borgo Tino"));
    QTest::mouseClick(w->cmdFirma(), Qt::LeftButton);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("M 40 D.L./d.b. (B.A.) (Consegna modulo in corso...)"));
    EXPECT_FALSE(w->cmdFirma()->isEnabled());
    EXPECT_FALSE(w->chkPrescrizioniDM(4)->isEnabled());
    EXPECT_TRUE(w->txtParametro(1, 4)->isReadOnly());

    // Waits in steps of 1000 until delivery. The progress bar must then be full, and the train's
    // Stato must read "0 PASS".
    ASSERT_TRUE(r.timers.advanceUntil(
        200000, [&] { return w->logic().consegnato(); }, 1000));
    EXPECT_EQ(w->pbConsegna()->value(), 100);
    EXPECT_EQ(r.stato(), QStringLiteral("0 PASS"));
    EXPECT_EQ(r.notices, QStringList{"Modulo M40 consegnato al PdM e PdB del treno 2101"});
    QCoreApplication::processEvents();
    // Flushes pending deferred deletions, so the QPointer can show that the window deleted itself
    // after delivery.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

// "21O1" has a letter in place of a digit. Signing must give one warning starting "Operazione
// annullata." and no delivery, while leaving the train list enabled and the title without the
// suffix.
TEST(OrderWindows, ATypedTrainThatIsNotANumberIsRefused) {
    FormRig r;
    QPointer<frmM40> w = r.open(M40Kind::DLdbBmBcaBTel);
    w->cmbNumTreno()->setEditText(QStringLiteral("21O1"));
    w->chkPrescrizioniDM(10)->setChecked(true);
    QTest::mouseClick(w->cmdFirma(), Qt::LeftButton);
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.warnings[0].startsWith(QStringLiteral("Operazione annullata.")));
    EXPECT_FALSE(w->logic().inConsegna());
    EXPECT_TRUE(w->cmbNumTreno()->isEnabled());  // the form can be corrected
    EXPECT_EQ(w->windowTitle(), QStringLiteral("M 40 D.L./d.b. (B.m./B.ca./b.tel.)"));
    // The window was never closed, so WA_DeleteOnClose did not fire and it is deleted here.
    delete w.data();
}

}  // namespace

namespace {
// The station context has no random generator. The picture path given is expected to be missing,
// so the report callback gets exactly one message. The window still shows a background of the
// form's size, keeps its blanks and allows signing.
TEST(OrderWindows, AMissingFormPictureIsReportedAndTheFormStillWorks) {
    FormRig r;
    QStringList said;
    M40Context c;
    // The form without the session's random numbers.
    const StationContext station =
        stationOver(QStringLiteral("Borgo Tino"), nullptr, r.ln, nullptr, nullptr, [] { return 8 * 3600; });
    c.station = &station;
    c.lib = std::make_shared<corvel::cmdl1>();
    c.timers = &r.timers;
    std::unique_ptr<frmM40> w(makeM40Window(std::make_unique<M40>(M40Kind::DLdbBA, std::move(c)),
                                            r.f.dir.filePath(QStringLiteral("Moduli/M40DLdbBA.gif")), nullptr,
                                            [&said](const QString& t) { said << t; }));
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("Immagine del modulo mancante: ")));
    auto* bg = w->findChild<QLabel*>(QStringLiteral("imgModulo"));
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->pixmap().size(), QSize(frmM40::kFormWidth, frmM40::kFormHeight));
    EXPECT_TRUE(w->cmdFirma()->isEnabled());
    EXPECT_TRUE(w->txtParametro(2, 4));
}
}  // namespace

// For each of the three forms, every blank whose tooltip is "Nome della stazione" must show each
// name within its width less 4 pixels at a font of at least 7 pixels, and its tooltip must show
// the typed name.
TEST(OrderWindows, AStationNameFitsEveryBlankOfTheForms) {
    FormRig r;
    // The longest names of the demo line and a short one.
    const QStringList names{QStringLiteral("Roccaverde"), QStringLiteral("Castelmarzo"), QStringLiteral("Valderio"),
                            QStringLiteral("Monte Alto")};
    for (M40Kind k : {M40Kind::DLBANBA, M40Kind::DLdbBA, M40Kind::DLdbBmBcaBTel}) {
        QPointer<frmM40> w = r.open(k);
        const M40Form& f = M40Form::of(k);
        int blanks = 0;
        for (int row = 1; row <= f.rows; ++row)
            for (int b = 1; b <= 3; ++b) {
                QLineEdit* e = w->txtParametro(b, row);
                // The blanks that take a station's name.
                if (!e || e->toolTip() != QStringLiteral("Nome della stazione")) continue;
                ++blanks;
                for (const QString& name : names) {
                    SCOPED_TRACE(QStringLiteral("%1 blank %2 row %3: %4")
                                     .arg(f.caption)
                                     .arg(b)
                                     .arg(row)
                                     .arg(name)
                                     .toStdString());
                    e->setText(name);
                    EXPECT_LE(QFontMetrics(e->font()).horizontalAdvance(name), e->width() - 4);
                    EXPECT_GE(e->font().pixelSize(), 7);
                    EXPECT_EQ(e->toolTip(), name);
                }
                // Clearing the blank must give back the placeholder tooltip.
                e->clear();
                EXPECT_EQ(e->toolTip(), QStringLiteral("Nome della stazione"));
            }
        // Each form must have at least two blanks for a station name, so the check cannot pass by
        // finding none.
        EXPECT_GE(blanks, 2);
        // Closing deletes the window through WA_DeleteOnClose before the next form is opened.
        w->close();
    }
}
