// Developer aid: opens the panel and the desk of a station in an MDI area,
// runs a few verification cycles with a route set and a train on it, and
// saves pictures of the windows.
//   orvanta-panel-snapshot STATION.sqlite OUTDIR [zoom]
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include "audio/Audio.h"
#include "common/Stati.h"
#include "interlocking/frmBanco.h"
#include "station/StationWindows.h"
#include "gui/ZoomView.h"
#include "panel/frmQL.h"
#include "session/MainProgram.h"
#include "time/WallClock.h"
#include "support/TestSession.h"

using namespace orv;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        qWarning("usage: orvanta-panel-snapshot STATION.sqlite OUTDIR [zoom]");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const double zoom = argc > 3 ? QString::fromLocal8Bit(argv[3]).toDouble() : 1.0;
    // Work on copies: the cycle writes state codes back.
    QTemporaryDir tmp;
    const QString dbDir = QFileInfo(source).absolutePath();
    for (const QString& f : QDir(dbDir).entryList({QStringLiteral("*.sqlite")}))
        QFile::copy(QDir(dbDir).filePath(f), tmp.filePath(f));
    const QString station = tmp.filePath(QFileInfo(source).fileName());
    const QString appPath = QFileInfo(dbDir).absolutePath();

    test::TestSession ts{1, QDateTime(QDate(2026, 3, 5), QTime(8, 0)), appPath};
    VirtualTimerHost& timers = ts.timers;
    MainProgram& prog = ts.prog;
    prog.openStationFile(station);
    QMdiArea mdi;
    mdi.setBackground(QColor(0x50, 0x58, 0x60));
    mdi.resize(1600, 1000);
    mdi.show();
    StationWindows windows{ts.session};
    windows.onNotice = [](const QString& n) { qWarning().noquote() << n; };
    QString error;
    ts.session.buildSimulation();
    if (!windows.load(&mdi, &error)) {
        qWarning().noquote() << error;
        return 1;
    }
    windows.showPanelThenDesk();

    // Something to look at: a locked route over the first half of the
    // track circuits with its switches, a train on two of them, the first
    // signal clear.
    Stati& s = *windows.stati();
    const int cdbs = s.CdbLibero.ubound();
    for (int n = 1; n <= cdbs / 2; ++n) s.CdbBloccato[n] = true;
    if (cdbs > 3) {
        s.CdbLibero[cdbs - 1] = false;
        s.CdbLibero[cdbs - 2] = false;
    }
    if (s.AspettoSgn.ubound() >= 2) {
        s.AspettoSgn[1] = QStringLiteral("V");
        s.AspettoSgn[2] = QStringLiteral("GV");
    }
    if (s.PuntoOrigineBloccato.ubound() >= 2) {
        s.PuntoOrigineBloccato[1] = true;
        s.PuntoOrigineLibero[1] = false;
        s.PuntoArrivoImpegnato[2] = true;
        s.PuntoOrigineLibero[2] = false;
    }
    if (s.numeroAccessi() >= 1) s.ATAcceso[1] = true;
    timers.advance(3000);

    for (QMdiSubWindow* w : mdi.subWindowList()) w->resize(w->size().expandedTo(QSize(200, 150)));
    if (zoom != 1.0) {
        windows.panel()->view()->zoomBy(zoom);
        if (windows.desk()) windows.desk()->view()->zoomBy(zoom);
    }
    app.processEvents();
    QDir().mkpath(out);
    windows.panel()->grab().save(QDir(out).filePath(QStringLiteral("panel.png")));
    if (windows.desk()) windows.desk()->grab().save(QDir(out).filePath(QStringLiteral("desk.png")));
    mdi.grab().save(QDir(out).filePath(QStringLiteral("mdi.png")));
    return 0;
}
