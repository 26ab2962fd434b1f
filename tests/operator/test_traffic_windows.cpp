// The traffic windows in a session of the demo station, opened from their
// menu entries as the trainee opens them: one window each, their places in
// the station file, the train list's colours and sorting, the enquiries
// typed and sent, and every window greyed while the data link is down.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>

#include "disturbances/EventiRari.h"
#include "operator/GridModel.h"
#include "operator/frmInfoCircolazione.h"
#include "operator/frmInfoConvogli.h"
#include "operator/frmM53.h"
#include "operator/frmTrainList.h"
#include "session/WindowGeometry.h"
#include "session/frmPrincipale.h"
#include "station/StationWindows.h"
#include "support/SessionRig.h"
#include "support/DemoCopy.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Random.h"

using namespace orv;
using namespace orv::test;

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

struct TrafficRig : orv::test::SessionRig {
    TrafficWindows& traffic() { return station.trafficWindows(); }
    // Windows of a class, inside the main window or on their own.
    int childrenOf(const char* cls) const {
        int n = visible(cls);
        for (QMdiSubWindow* w : win.mdiArea()->subWindowList())
            n += w->widget() && QByteArray(w->widget()->metaObject()->className()).endsWith(cls) ? 1 : 0;
        return n;
    }
};

QMdiSubWindow* frame(QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }

QStringList column(const QAbstractItemModel* m, int c) {
    QStringList l;
    for (int r = 0; r < m->rowCount(); ++r) l << m->index(r, c).data().toString();
    return l;
}

}  // namespace

TEST(TrafficWindows, EachOpensFromItsMenuOnceAndComesForwardAgain) {
    TrafficRig r;
    r.trigger("mnuVisualizzaListaTreni");
    r.trigger("mnuVisualizzaM53");
    r.trigger("mnuSIInfoCircolazione");
    r.trigger("mnuSIInfoConvogli");
    frmTrainList* list = r.traffic().trainList();
    frmM53* m53 = r.traffic().m53();
    ASSERT_TRUE(list && m53 && r.traffic().infoCircolazione() && r.traffic().infoConvogli());
    EXPECT_EQ(list->windowTitle(), s("Lista treni"));
    EXPECT_EQ(m53->windowTitle(), s("M-53"));
    EXPECT_EQ(r.traffic().infoCircolazione()->windowTitle(), s("Informazioni circolazione treni"));
    EXPECT_EQ(r.traffic().infoConvogli()->windowTitle(), s("Informazioni generali convogli"));
    EXPECT_TRUE(r.traffic().infoCircolazione()->isVisible());
    EXPECT_EQ(r.traffic().infoCircolazione()->size(), QSize(520, 267));
    EXPECT_EQ(r.traffic().infoConvogli()->size(), QSize(520, 371));

    // The list and the register are children of the work area, at their places.
    ASSERT_TRUE(frame(list) && frame(m53));
    EXPECT_EQ(frame(list)->geometry(), QRect(630, 256, 1280, 440));
    EXPECT_EQ(frame(m53)->geometry(), QRect(1080, 704, 830, 320));
    EXPECT_GT(list->model()->rowCount(), 10);
    EXPECT_GT(m53->model()->rowCount(), 100);

    // Asked again, the open one comes forward: still one of each.
    r.win.mdiArea()->setActiveSubWindow(frame(m53));
    r.trigger("mnuVisualizzaListaTreni");
    r.trigger("mnuSIInfoConvogli");
    EXPECT_EQ(r.traffic().trainList(), list);
    EXPECT_EQ(r.win.mdiArea()->activeSubWindow(), frame(list));
    for (const char* cls : {"frmTrainList", "frmM53", "frmInfoCircolazione", "frmInfoConvogli"})
        EXPECT_EQ(r.childrenOf(cls), 1) << cls;

    // A key released over a grid goes to the route keypad, when the station
    // is worked from it.
    QList<int> keys;
    r.station.onPanelKey = [&keys](int k) { keys << k; };
    QTest::keyClick(list->grid(), Qt::Key_5);
    EXPECT_TRUE(keys.isEmpty());
    r.prog.links().setKeypadMode(true);
    QTest::keyClick(list->grid(), Qt::Key_5);
    QTest::keyClick(m53->grid(), Qt::Key_Return);
    EXPECT_EQ(keys, (QList<int>{Qt::Key_5, Qt::Key_Return}));
    r.prog.links().setKeypadMode(false);

    // A moved window keeps its new place in the station file.
    frame(list)->move(30, 45);
    const auto place = finestreRead(r.prog.stationConnection, s("frmTrainList"));
    ASSERT_TRUE(place);
    EXPECT_EQ(place->pixels().toRect(), QRect(30, 45, 1280, 440));
    r.traffic().infoConvogli()->move(200, 100);
    EXPECT_EQ(finestreRead(r.prog.stationConnection, s("frmInfoConvogli"))->pixels().topLeft().toPoint(),
              r.traffic().infoConvogli()->geometry().topLeft());

    // Closed, it is gone; opened again, it is a new one at the remembered place.
    frame(list)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(r.traffic().trainList());
    r.trigger("mnuVisualizzaListaTreni");
    ASSERT_TRUE(r.traffic().trainList());
    EXPECT_EQ(frame(r.traffic().trainList())->geometry(), QRect(30, 45, 1280, 440));

    // Closing the station closes them all.
    r.prog.closeStation();
    QCoreApplication::processEvents();
    EXPECT_FALSE(r.traffic().trainList() || r.traffic().m53() || r.traffic().infoCircolazione() ||
                 r.traffic().infoConvogli());
}

TEST(TrafficWindows, TheTrainListColoursSortsAndRefreshesOnAClick) {
    TrafficRig r;
    // 2102 twenty minutes late, 2103 at the protection signal.
    auto ln = r.prog.lineConnection;
    ln->exec(
        QStringLiteral("UPDATE circolazione SET Effettivo_arrivo = Effettivo_arrivo + 1200, Effettiva_partenza = "
                       "Effettiva_partenza + 1200 WHERE Numero = 2102 AND Orario_arrivo IS NOT NULL"));
    ln->exec(
        QStringLiteral("UPDATE generalita_treni SET Posizione1 = 'PdS|Roccaverde', Posizione2 = '1 40|0', "
                       "Stato = '10 150 1', Velocita = 0 WHERE Numero = 2103"));
    r.trigger("mnuVisualizzaListaTreni");
    frmTrainList* w = r.traffic().trainList();
    ASSERT_TRUE(w);
    QTableView* grid = w->grid();
    const QAbstractItemModel* shown = grid->model();
    ASSERT_EQ(shown->columnCount(), 12);
    QStringList headers;
    for (int c = 0; c < 12; ++c) headers << shown->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Treno", "Classific.", "Corsa", "Arrivo", "Partenza", "Ritardo", "Causa Rit.",
                                    "Bin.", "M. P. (marcia prioritaria)", "Operaz.", "Stato", "Posizione"}));
    const QStringList timetableOrder = column(shown, 0);
    ASSERT_GE(timetableOrder.size(), 10);
    EXPECT_EQ(timetableOrder.mid(0, 4), (QStringList{"6301", "4201", "6300", "2102"}));

    auto rowOf = [&](const char* n) { return column(shown, 0).indexOf(QLatin1String(n)); };
    auto colour = [&](const char* n) { return shown->index(rowOf(n), 0).data(Qt::BackgroundRole).value<QColor>(); };
    EXPECT_EQ(colour("2103"), frmTrainList::markColour(TrainListMark::AtSignal));
    EXPECT_EQ(colour("2102"), frmTrainList::markColour(TrainListMark::Late));
    EXPECT_EQ(colour("701"), frmTrainList::markColour(TrainListMark::Due));
    EXPECT_FALSE(shown->index(rowOf("4203"), 0).data(Qt::BackgroundRole).isValid());
    // Every cell's text is its tooltip, centred at the top.
    const QModelIndex stato = shown->index(rowOf("2103"), TrainList::Stato);
    EXPECT_EQ(stato.data(Qt::ToolTipRole).toString(), s("Attesa apertura segnale - 0km/h"));
    EXPECT_EQ(stato.data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignHCenter | Qt::AlignTop);

    // A click on "Ritardo": by delay, the late train last; again: first;
    // a third time: the timetable order again.
    QHeaderView* h = grid->horizontalHeader();
    const QPoint ritardo(h->sectionViewportPosition(TrainList::Ritardo) + 5, 5);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, ritardo);
    EXPECT_EQ(column(shown, 0).last(), s("2102"));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, ritardo);
    EXPECT_EQ(column(shown, 0).first(), s("2102"));
    // The refresh keeps the chosen order.
    r.prog.OraSimulazione += 60;
    w->list().ElaborazioneContenuti();
    EXPECT_EQ(column(shown, 0).first(), s("2102"));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, ritardo);
    EXPECT_EQ(column(shown, 0), timetableOrder);

    // A click on the grid rebuilds it from the line.
    ln->exec(QStringLiteral("UPDATE generalita_treni SET Stato = '21 30 1' WHERE Numero = 2103"));
    EXPECT_EQ(shown->index(rowOf("2103"), TrainList::Stato).data().toString(), s("Attesa apertura segnale - 0km/h"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(shown->index(0, 0)).center());
    EXPECT_EQ(shown->index(rowOf("2103"), TrainList::Stato).data().toString(), s("In partenza - 0km/h"));
    EXPECT_NE(colour("2103"), frmTrainList::markColour(TrainListMark::AtSignal));

    // Every minute on its own.
    ln->exec(QStringLiteral("UPDATE generalita_treni SET Causa_ritardo = 'ES 05' WHERE Numero = 2102"));
    r.timers.advance(59000);
    EXPECT_EQ(shown->index(rowOf("2102"), TrainList::Causa).data().toString(), s("--"));
    r.timers.advance(1000);
    EXPECT_EQ(shown->index(rowOf("2102"), TrainList::Causa).data().toString(), s("ES 05"));
}

TEST(TrafficWindows, TheEnquiriesAnswerInTheirWindowsAndRefuseBadInput) {
    TrafficRig r;
    r.trigger("mnuSIInfoCircolazione");
    frmInfoCircolazione* w = r.traffic().infoCircolazione();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->searchField()->maxLength(), 6);
    EXPECT_EQ(w->searchField()->alignment() & Qt::AlignRight, Qt::AlignRight);

    // 4201 runs over three stations, 2102 over six: the window grows by a row each.
    QTest::keyClicks(w->searchField(), "4201");
    QTest::keyClick(w->searchField(), Qt::Key_Return);
    EXPECT_EQ(w->rowCount(), 3);
    EXPECT_EQ(w->height(), (4005 + 2 * 240) / 15);
    EXPECT_EQ(w->cell(2, EnquiryWindow::Stazione)->text(), s("Roccaverde"));
    w->searchField()->clear();
    QTest::keyClicks(w->searchField(), "2102");
    QTest::mouseClick(w->sendButton(), Qt::LeftButton);
    EXPECT_EQ(w->rowCount(), 6);
    EXPECT_EQ(w->height(), (4005 + 5 * 240) / 15);
    EXPECT_EQ(w->band()->height(), (1095 + 5 * 240) / 15);
    EXPECT_EQ(w->cell(0, EnquiryWindow::Stazione)->text(), s("Montecalvo Alto"));
    EXPECT_EQ(w->cell(0, EnquiryWindow::PartenzaEffettiva)->text(), s("6:12"));
    EXPECT_EQ(w->cell(3, EnquiryWindow::ArrivoPrevisto)->text(), s("6:41"));
    EXPECT_TRUE(w->info()->text().startsWith(s("Il treno R 2102, partito da Montecalvo Alto")));
    EXPECT_TRUE(w->messageLine()->text().isEmpty());

    // A text that is not a number: the error box, and the answer stays.
    const QString info = w->info()->text();
    w->searchField()->setText(s("12a"));
    QTest::keyClick(w->searchField(), Qt::Key_Return);
    ASSERT_FALSE(r.op.said.empty());
    EXPECT_EQ(r.op.said.back().text, s("Il numero di treno inserito non è correttamente formattato!"));
    EXPECT_EQ(r.op.said.back().icon, Operator::Icon::Error);
    EXPECT_EQ(w->info()->text(), info);
    EXPECT_EQ(w->rowCount(), 6);
    EXPECT_EQ(w->messageLine()->text(), s("Il numero di treno inserito non è correttamente formattato!"));
    // A number the line does not know: said in the window, and nothing of
    // the previous train stays under the message.
    const size_t boxes = r.op.said.size();
    w->searchField()->setText(s("99999"));
    QTest::keyClick(w->searchField(), Qt::Key_Return);
    EXPECT_EQ(r.op.said.size(), boxes);
    EXPECT_EQ(w->messageLine()->text(), s("Nessun treno con il numero 99999 circola sulla linea."));
    EXPECT_TRUE(w->info()->text().isEmpty());
    EXPECT_EQ(w->rowCount(), 1);
    EXPECT_EQ(w->height(), 4005 / 15);
    for (auto cell : {EnquiryWindow::Stazione, EnquiryWindow::PartenzaPrevista, EnquiryWindow::PartenzaEffettiva})
        EXPECT_TRUE(w->cell(0, cell)->text().isEmpty()) << cell;

    // The characteristics.
    r.trigger("mnuSIInfoConvogli");
    frmInfoConvogli* c = r.traffic().infoConvogli();
    ASSERT_TRUE(c);
    QTest::keyClicks(c->searchField(), "9501");
    QTest::keyClick(c->searchField(), Qt::Key_Return);
    EXPECT_EQ(c->info(0)->text(), s("9501"));
    EXPECT_EQ(c->info(1)->text(), s("ES*"));
    EXPECT_EQ(c->info(5)->text(), s("tBiz"));
    EXPECT_EQ(c->info(7)->text(), s("330 metri"));
    EXPECT_EQ(c->rowCount(), 6);
    EXPECT_EQ(c->height(), (5565 + 5 * 240) / 15);
    EXPECT_EQ(c->cell(2, EnquiryWindow::PartenzaPrevista)->text(), s("8:33"));
    EXPECT_EQ(c->cell(2, EnquiryWindow::ArrivoEffettivo), nullptr);

    // An unknown number after a known one: the message, and no trace of 9501.
    c->searchField()->setText(s("99999"));
    QTest::keyClick(c->searchField(), Qt::Key_Return);
    EXPECT_EQ(c->messageLine()->text(), s("Nessun treno con il numero 99999 circola sulla linea."));
    for (int i = 0; i < InfoConvogli::kCharacteristics; ++i) {
        EXPECT_TRUE(c->info(i)->text().isEmpty()) << i;
        EXPECT_TRUE(c->info(i)->toolTip().isEmpty()) << i;
    }
    EXPECT_EQ(c->rowCount(), 1);
    EXPECT_EQ(c->height(), 5565 / 15);
    EXPECT_TRUE(c->cell(0, EnquiryWindow::Stazione)->text().isEmpty());
    // A text that is not a number still leaves the window as it was.
    c->searchField()->setText(s("9501"));
    QTest::keyClick(c->searchField(), Qt::Key_Return);
    c->searchField()->setText(s("95x"));
    QTest::keyClick(c->searchField(), Qt::Key_Return);
    EXPECT_EQ(c->info(0)->text(), s("9501"));
    EXPECT_EQ(c->rowCount(), 6);
}

// The data link's breakdown (the random event, forced) takes away the
// information menu and nothing else: the windows already open go on as
// ever, and the register opened meanwhile from its own menu is read.
TEST(TrafficWindows, ADataLinkBreakdownTakesOnlyTheInformationMenu) {
    TrafficRig r;
    r.trigger("mnuVisualizzaListaTreni");
    r.trigger("mnuSIInfoCircolazione");
    frmTrainList* list = r.traffic().trainList();
    frmInfoCircolazione* info = r.traffic().infoCircolazione();
    ASSERT_TRUE(list && info);
    EventiRari* ev = r.station.simulation().eventiRari();
    ASSERT_TRUE(ev);
    ASSERT_TRUE(ev->launch(EventiRari::kDati));
    QCoreApplication::processEvents();

    QAction* si = r.win.action(s("mnuSI"));
    ASSERT_TRUE(si);
    EXPECT_FALSE(si->isEnabled());
    EXPECT_EQ(r.prog.menus().item(s("mnuSI")).disabledReason, EventiRari::kMotivoSI);
    EXPECT_EQ(r.prog.panel(2).text, s("Connessione telefonica dati temporaneamente non disponibile causa guasto."));

    // The list goes on refreshing every minute.
    const QAbstractItemModel* shown = list->grid()->model();
    auto cell2102 = [&](int c) {
        const int row = column(shown, 0).indexOf(s("2102"));
        return row < 0 ? QString() : shown->index(row, c).data().toString();
    };
    ASSERT_EQ(cell2102(TrainList::Causa), s("--"));
    auto ln = r.prog.lineConnection;
    ln->exec(
        s("UPDATE circolazione SET Effettivo_arrivo = Effettivo_arrivo + 1200, Effettiva_partenza = "
          "Effettiva_partenza + 1200 WHERE Numero = 2102 AND Orario_arrivo IS NOT NULL"));
    ln->exec(s("UPDATE generalita_treni SET Causa_ritardo = 'ES 05' WHERE Numero = 2102"));
    r.timers.advance(60000);
    EXPECT_EQ(cell2102(TrainList::Causa), s("ES 05"));
    EXPECT_TRUE(list->grid()->isEnabled());
    EXPECT_FALSE(list->banner()->isVisibleTo(list));

    // The enquiry already open answers.
    QTest::keyClicks(info->searchField(), "4201");
    QTest::keyClick(info->searchField(), Qt::Key_Return);
    EXPECT_TRUE(info->searchField()->isEnabled());
    EXPECT_EQ(info->cell(2, EnquiryWindow::Stazione)->text(), s("Roccaverde"));

    // The register, opened from its own menu during the breakdown, is full.
    r.trigger("mnuVisualizzaM53");
    frmM53* m53 = r.traffic().m53();
    ASSERT_TRUE(m53);
    EXPECT_GT(m53->model()->rowCount(), 100);
    EXPECT_TRUE(m53->grid()->isEnabled());
    EXPECT_FALSE(m53->banner()->isVisibleTo(m53));
    ASSERT_EQ(ev->tipoInCorso(), EventiRari::kDati) << "still broken down";
}

TEST(TrafficWindows, TheRegisterShowsEveryRunAndItsHeadingsWhole) {
    TrafficRig r;
    r.trigger("mnuVisualizzaM53");
    frmM53* m53 = r.traffic().m53();
    ASSERT_TRUE(m53);
    QTableView* g = m53->grid();
    const QFontMetrics cells(g->font());
    const QFontMetrics heads(g->horizontalHeader()->font());
    for (int c : {int(M53::Corsa), int(M53::Note), int(M53::Treno)}) {
        SCOPED_TRACE(c);
        const QString head = g->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_LE(heads.horizontalAdvance(head) + 8, g->columnWidth(c)) << head.toStdString();
        int longest = 0;
        for (const QString& t : column(g->model(), c)) longest = std::max(longest, cells.horizontalAdvance(t));
        EXPECT_LE(longest + 8, g->columnWidth(c));
    }
}
