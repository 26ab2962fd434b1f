// Where the call windows open: the station telephone's and the library's
// first call come up in a corner of the main window's area where they hide
// nothing the panel and the desk draw, and a window the DM has moved stays
// where they put it.
#include <gtest/gtest.h>

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>

#include "support/SessionRig.h"
#include "corvel/frmTelefonoINdll.h"
#include "gui/ZoomView.h"
#include "interlocking/frmBanco.h"
#include "operator/Telephone.h"
#include "operator/frmTelefonoIN.h"
#include "panel/frmQL.h"

using namespace orv;
using orv::test::SessionRig;

namespace {

// The drawn things a window at `at` would hide, one line each.
QStringList hidden(SessionRig& r, const QRect& at) {
    QStringList out;
    for (ZoomView* v : {r.station.panel()->view(), r.station.desk()->view()}) {
        if (!v->isVisible()) continue;
        for (const QGraphicsItem* it : v->scene()->items()) {
            if (!it->isVisible()) continue;
            const QRect local =
                v->mapFromScene(it->sceneBoundingRect()).boundingRect().intersected(v->viewport()->rect());
            if (local.isEmpty()) continue;
            const QRect global(v->viewport()->mapToGlobal(local.topLeft()), local.size());
            if (global.intersects(at))
                out << QStringLiteral("%1 item at %2,%3")
                           .arg(v->window() ? v->objectName() : QString())
                           .arg(global.x())
                           .arg(global.y());
        }
    }
    return out;
}

QRect area(SessionRig& r) {
    QWidget* vp = r.win.mdiArea()->viewport();
    return QRect(vp->mapToGlobal(QPoint(0, 0)), vp->size());
}

frmTelefonoIN* incoming() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* in = qobject_cast<frmTelefonoIN*>(w)) return in;
    return nullptr;
}

}  // namespace

TEST(CallWindows, TheStationTelephoneOpensInAFreeCornerAndStaysWhereMoved) {
    SessionRig r;
    QCoreApplication::processEvents();
    ASSERT_TRUE(r.station.desk()->isVisible());
    Telephone* phone = r.station.telephone();
    ASSERT_TRUE(phone);
    phone->RiceviComunicazione(QStringLiteral("PdM 2101"), QStringLiteral("Treno 2101 fermo al segnale 9"),
                               QStringLiteral("Attesa segnale"));
    r.station.showIncomingCall();
    frmTelefonoIN* in = incoming();
    ASSERT_TRUE(in && in->isVisible());
    const QRect at = in->frameGeometry();
    EXPECT_TRUE(area(r).contains(at)) << at.x() << "," << at.y();
    EXPECT_EQ(hidden(r, at), QStringList());

    // Answered, moved by the DM, called again: where the DM put it.
    QTest::mouseClick(in->findChild<QPushButton*>(QStringLiteral("cmdInvia")), Qt::LeftButton);
    EXPECT_FALSE(in->isVisible());
    in->move(at.topLeft() - QPoint(300, 200));
    const QPoint moved = in->pos();
    phone->RiceviComunicazione(QStringLiteral("PdM 2101"), QStringLiteral("Treno 2101 fermo al segnale 9"),
                               QStringLiteral("Attesa segnale"));
    r.station.showIncomingCall();
    EXPECT_TRUE(in->isVisible());
    EXPECT_EQ(in->pos(), moved);
}

TEST(CallWindows, TheLibraryCallWindowOpensInAFreeCornerAndStaysWhereMoved) {
    SessionRig r;
    QCoreApplication::processEvents();
    corvel::frmTelefonoINdll w;
    w.placement = [&r](const QSize& s) { return r.station.callWindowPlace(s); };
    w.RiceviComunicazione(QStringLiteral("Dirigente centrale"), QStringLiteral("Domani il treno 4219 è soppresso."));
    ASSERT_TRUE(w.isVisible());
    const QRect at = w.frameGeometry();
    EXPECT_TRUE(area(r).contains(at)) << at.x() << "," << at.y();
    EXPECT_EQ(hidden(r, at), QStringList());

    // Acknowledged and called again: the same free corner (its size follows the text).
    QTest::mouseClick(w.cmdInvia(), Qt::LeftButton);
    w.RiceviComunicazione(QStringLiteral("Dirigente centrale"), QStringLiteral("Treno straordinario 99001."));
    EXPECT_EQ(w.frameGeometry().bottomRight(), at.bottomRight())
        << at.x() << "," << at.y() << " " << at.width() << "x" << at.height() << " then " << w.frameGeometry().x()
        << "," << w.frameGeometry().y() << " " << w.width() << "x" << w.height();
    EXPECT_EQ(hidden(r, w.frameGeometry()), QStringList());
    // Moved by the DM: it stays there for the next calls.
    QTest::mouseClick(w.cmdInvia(), Qt::LeftButton);
    w.move(40, 50);
    w.RiceviComunicazione(QStringLiteral("Dirigente centrale"), QStringLiteral("Dopo"));
    EXPECT_EQ(w.pos(), QPoint(40, 50));
}
