/*
 * Builds the train graph window around a TrainGraph control and the TrainGraphLogic it owns, and
 * turns scrolling, zooming and keys into changes of a TrainGraphView. Each change ends in draw(),
 * which refreshes the time limits from the logic, has the logic draw either its designed update or
 * the explicit shown window, then puts the time bar back in step and shows the logic's message.
 * The syncing_ flag stops the bar's valueChanged from feeding back into the view while syncTimeBar
 * moves it. A simulation timer calls aggiorna every kRedrawMs and is handed back to the same
 * TimerHost in the destructor.
 */
#include "graph/frmTrainGraph.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/FileDialogs.h"
#include "graph/TrainGraph.h"
#include "graph/TrainGraphLogic.h"
#include "graph/TrainGraphPainter.h"
#include "time/Timers.h"
#include "util/Operator.h"

namespace orv {

namespace {
constexpr int kTwipsPerPixel = 15;
// (13800 - 11655) / 15 = 143 pixels, the width the window gains when the panel opens.
constexpr int kPanelWidthPx = (frmTrainGraph::kExpandedWidthTwips - frmTrainGraph::kWidthTwips) / kTwipsPerPixel;
}  // namespace

frmTrainGraph::frmTrainGraph(std::unique_ptr<TrainGraphLogic> logic, TimerHost& timers, Operator& op, QWidget* parent)
    : QWidget(parent), logic_(std::move(logic)), timers_(timers), op_(op) {
    setObjectName(QStringLiteral("frmTrainGraph"));
    setWindowTitle(QStringLiteral("Train Graph"));

    graph_ = new TrainGraph(this);
    lblMessaggio_ = new QLabel(this);
    lblMessaggio_->setObjectName(QStringLiteral("lblMessaggio"));
    lblMessaggio_->setWordWrap(true);
    lblMessaggio_->setStyleSheet(QStringLiteral("QLabel { background: #3a0000; color: #ffff66; padding: 4px; }"));
    lblMessaggio_->hide();

    cmdEspandi_ = new QToolButton(this);
    cmdEspandi_->setObjectName(QStringLiteral("cmdEspandi"));
    cmdEspandi_->setText(QStringLiteral(">"));
    cmdEspandi_->setToolTip(QStringLiteral("Mostra o nasconde la scelta dei PdS e le opzioni del grafico"));
    cmdEspandi_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    cmdEspandi_->setFixedWidth(18);

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("panelOpzioni"));
    // A fixed width also sets the maximum width, which toggleExpanded reads as the amount to
    // resize the frame by.
    panel_->setFixedWidth(kPanelWidthPx);
    auto* pv = new QVBoxLayout(panel_);
    pv->setContentsMargins(2, 2, 2, 2);
    auto* selezione = new QGroupBox(QStringLiteral("Selezione PdS"), panel_);
    selezione->setObjectName(QStringLiteral("fraSelezionePdS"));
    auto* sv = new QVBoxLayout(selezione);
    sv->setContentsMargins(3, 3, 3, 3);
    sv->setSpacing(2);
    // One combo per slot of cmbPds_, named cmbPds0 to cmbPds9.
    for (size_t k = 0; k < cmbPds_.size(); ++k) {
        auto* c = new QComboBox(selezione);
        c->setObjectName(QStringLiteral("cmbPds%1").arg(k));
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(6);
        sv->addWidget(c);
        cmbPds_[k] = c;
    }
    cmdImposta_ = new QPushButton(QStringLiteral("Imposta PdS"), selezione);
    cmdImposta_->setObjectName(QStringLiteral("cmdImpostaPdS"));
    sv->addWidget(cmdImposta_);
    pv->addWidget(selezione);
    auto* opzioni = new QGroupBox(QStringLiteral("Opzioni grafico"), panel_);
    opzioni->setObjectName(QStringLiteral("fraOpzioniGrafico"));
    auto* ov = new QVBoxLayout(opzioni);
    ov->setContentsMargins(3, 3, 3, 3);
    ov->setSpacing(2);
    cmdAggiorna_ = new QPushButton(QStringLiteral("Aggiorna adesso"), opzioni);
    cmdAggiorna_->setObjectName(QStringLiteral("cmdAggiorna"));
    cmdPng_ = new QPushButton(QStringLiteral("Esporta PNG..."), opzioni);
    cmdPng_->setObjectName(QStringLiteral("cmdEsportaPNG"));
    cmdPng_->setToolTip(QStringLiteral("Salva il grafico visualizzato come immagine PNG"));
    cmdSvg_ = new QPushButton(QStringLiteral("Esporta SVG..."), opzioni);
    cmdSvg_->setObjectName(QStringLiteral("cmdEsportaSVG"));
    cmdSvg_->setToolTip(QStringLiteral("Salva il grafico visualizzato come disegno SVG"));
    for (QPushButton* b : {cmdAggiorna_, cmdPng_, cmdSvg_}) ov->addWidget(b);
    pv->addWidget(opzioni);
    pv->addStretch(1);
    // Hidden at start so expanded() is false and matches the ">" text of the button.
    panel_->hide();

    // Under the graph: the time bar and the way back to the present.
    timeBar_ = new QScrollBar(Qt::Horizontal, this);
    timeBar_->setObjectName(QStringLiteral("hsbTempo"));
    timeBar_->setToolTip(QStringLiteral("Scorre il grafico nel tempo"));
    cmdAdesso_ = new QPushButton(QStringLiteral("Adesso"), this);
    cmdAdesso_->setObjectName(QStringLiteral("cmdAdesso"));
    cmdAdesso_->setToolTip(QStringLiteral("Torna alle due ore attorno all'ora attuale (tasto Fine)"));
    graph_->setToolTip(
        QStringLiteral("Rotella o frecce: scorre nel tempo; Ctrl+rotella: ingrandisce o riduce; "
                       "Home: tutta la sessione; Fine: l'ora attuale"));
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(2);
    bottom->addWidget(timeBar_, 1);
    bottom->addWidget(cmdAdesso_);

    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    left->addWidget(lblMessaggio_);
    left->addWidget(graph_, 1);
    left->addLayout(bottom);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addLayout(left, 1);
    h->addWidget(cmdEspandi_);
    h->addWidget(panel_);
    // 11655 / 15 = 777 by 8085 / 15 = 539 pixels.
    resize(kWidthTwips / kTwipsPerPixel, kHeightTwips / kTwipsPerPixel);

    connect(cmdEspandi_, &QToolButton::clicked, this, &frmTrainGraph::toggleExpanded);
    connect(cmdImposta_, &QPushButton::clicked, this, &frmTrainGraph::setStation);
    connect(cmdAggiorna_, &QPushButton::clicked, this, &frmTrainGraph::aggiorna);
    connect(cmdPng_, &QPushButton::clicked, this, [this] { esporta(QStringLiteral("png")); });
    connect(cmdSvg_, &QPushButton::clicked, this, [this] { esporta(QStringLiteral("svg")); });
    // Only the key is passed on; the shift state is dropped.
    connect(graph_, &TrainGraph::KeyUp, this, [this](int key, int) {
        if (onKeyReleased) onKeyReleased(key);
    });
    connect(graph_, &TrainGraph::KeyDown, this, &frmTrainGraph::keyDown);
    connect(graph_, &TrainGraph::Wheel, this,
            [this](int delta, int shift, double x, double) { wheel(delta, shift, x); });
    connect(cmdAdesso_, &QPushButton::clicked, this, &frmTrainGraph::adesso);
    // The bar counts minutes, so its value is turned into seconds; a user move stops the view
    // following the present.
    connect(timeBar_, &QScrollBar::valueChanged, this, [this](int minute) {
        if (syncing_) return;
        view_.scrollTo(logic_->ora(), std::int64_t(minute) * 60);
        draw();
    });

    // A default dialog; being a public member, it can be replaced, and when emptied esporta
    // exports nothing.
    chooseSaveFile = [this](const QString& title, const QString& suggested, const QString& filter) {
        return chooseFile(this, title, suggested, filter, FileDialogMode::Save);
    };

    // Load: the stations, the hours and the runs; then the timer.
    logic_->load(graph_->layout());
    fillCombos();
    setLimits();
    syncTimeBar();
    graph_->Refresh();
    showMessage();
    timer_ = timers_.createTimer(QStringLiteral("tmrDisegnaGrafico"), kRedrawMs, [this](SimTimer&) { aggiorna(); });
    timer_->start();
}

frmTrainGraph::~frmTrainGraph() {
    if (timer_) timers_.destroyTimer(timer_);
}

QWidget* frmTrainGraph::frame() {
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Inside an MDI area the sub-window is the frame, so resizing and centring act on what the
    // user sees.
    return sub ? static_cast<QWidget*>(sub) : this;
}

void frmTrainGraph::fillCombos() {
    for (size_t k = 0; k < cmbPds_.size(); ++k) {
        QComboBox* c = cmbPds_[k];
        c->clear();
        c->addItems(logic_->voci());
        // When the initial choice is not among the items, findText gives -1 and the combo is left
        // with no current item.
        c->setCurrentIndex(c->findText(logic_->sceltaIniziale(static_cast<int>(k)), Qt::MatchExactly));
    }
}

QString frmTrainGraph::messaggio() const { return lblMessaggio_->isHidden() ? QString() : lblMessaggio_->text(); }

void frmTrainGraph::showMessage() {
    const QString text = logic_->messaggio();
    lblMessaggio_->setText(text);
    lblMessaggio_->setVisible(!text.isEmpty());
}

void frmTrainGraph::aggiorna() { draw(); }

void frmTrainGraph::draw() {
    // Limits first, so that the upper limit follows the present as it passes midnight before the
    // view is used.
    setLimits();
    if (view_.designed()) {
        logic_->aggiorna(graph_->layout());
    } else {
        // Outside the designed view the logic is told to forget its refusal, then draws the
        // explicit window from the view.
        logic_->forgetRefusal();
        const auto [from, to] = view_.shown(logic_->ora());
        logic_->drawWindow(graph_->layout(), from, to);
    }
    syncTimeBar();
    graph_->Refresh();
    showMessage();
}

// From the midnight before the session began to the midnight after the
// present day.
void frmTrainGraph::setLimits() {
    const std::int64_t day = 86400;
    const std::int64_t start = std::min(logic_->inizio(), logic_->ora());
    // Midnight at or before start, also for negative times: start -3600 gives (-3600 + 86400) %
    // 86400 = 82800, so lo is -86400; start 100000 gives lo 86400.
    const std::int64_t lo = start - ((start % day) + day) % day;
    const std::int64_t now = logic_->ora();
    // now 100000 gives 86400 + 86400 = 172800; now exactly 86400 also gives 172800. Only hi is
    // capped to the 32-bit range.
    const std::int64_t hi = now - ((now % day) + day) % day + day;
    view_.setLimits(static_cast<std::int32_t>(lo), static_cast<std::int32_t>(std::min<std::int64_t>(hi, INT32_MAX)));
}

void frmTrainGraph::syncTimeBar() {
    syncing_ = true;
    const auto [from, to] = view_.shown(logic_->ora());
    // A span of 7200 seconds gives 120 minutes; the bar's maximum is hi minus that span, so the
    // page's end reaches hi, and the maximum is kept no lower than the minimum.
    const int span = std::max(1, (to - from) / 60);
    timeBar_->setRange(static_cast<int>(view_.lo() / 60),
                       std::max(static_cast<int>(view_.lo() / 60), static_cast<int>(view_.hi() / 60) - span));
    timeBar_->setPageStep(span);
    // One step is an eighth of the span, 15 minutes for two hours, as the arrow keys scroll.
    timeBar_->setSingleStep(std::max(1, span / 8));
    timeBar_->setValue(static_cast<int>(from / 60));
    // "Adesso" is enabled only when the view is anything but the designed two hours around the
    // present.
    cmdAdesso_->setEnabled(!view_.designed());
    syncing_ = false;
}

void frmTrainGraph::scorri(std::int64_t seconds) {
    view_.scroll(logic_->ora(), seconds);
    draw();
}

void frmTrainGraph::zoom(double factor, std::int64_t around) {
    view_.zoom(logic_->ora(), factor, around);
    draw();
}

void frmTrainGraph::adatta() {
    setLimits();
    // From an hour before the session's start to an hour after the present; fit caps the span at
    // two days and clampFrom keeps the start inside the fresh limits.
    view_.fit(std::int64_t(logic_->inizio()) - 3600, std::int64_t(logic_->ora()) + 3600);
    draw();
}

void frmTrainGraph::adesso() {
    view_.backToNow();
    draw();
}

void frmTrainGraph::keyDown(int key, int shift) {
    const std::int64_t span = view_.span();
    // Keys with Ctrl do nothing here. With a span of 7200 the arrows move 900 seconds and the page
    // keys 3600.
    if (shift & TrainGraph::kCtrl) return;
    switch (key) {
        case Qt::Key_Left:
            scorri(-span / 8);
            break;
        case Qt::Key_Right:
            scorri(span / 8);
            break;
        case Qt::Key_PageUp:
            scorri(-span / 2);
            break;
        case Qt::Key_PageDown:
            scorri(span / 2);
            break;
        case Qt::Key_Home:
            adatta();
            break;
        case Qt::Key_End:
            adesso();
            break;
        default:
            break;
    }
}

// The wheel away from the user goes back in time; with Ctrl it shows less
// time, about the pointer.
void frmTrainGraph::wheel(int delta, int shift, double x) {
    // One wheel notch is 120 units of delta.
    const double notches = delta / 120.0;
    if (shift & TrainGraph::kCtrl) {
        const auto around = static_cast<std::int64_t>(std::llround(graph_->layout().timeAt(x)));
        // One notch away from the user (+120) gives 1.25^-1 = 0.8, turning a span of 7200 into
        // 5760.
        zoom(std::pow(1.25, -notches), around);
    } else {
        // One notch away (+120) with a span of 7200 scrolls -900 seconds, back in time.
        scorri(-static_cast<std::int64_t>(std::llround(notches * view_.span() / 8)));
    }
}

void frmTrainGraph::setStation() {
    QStringList scelte;
    // The texts of all ten combos in order, empty ones included.
    for (QComboBox* c : cmbPds_) scelte << c->currentText();
    logic_->setStation(scelte, graph_->layout());
    // The choice drew the hours around now: a scrolled view draws its own.
    if (view_.designed()) graph_->Refresh();
    else draw();
    // The choice may change the logic's message, so it is shown again after drawing.
    showMessage();
}

bool frmTrainGraph::esportaIn(const QString& path, QString* why) {
    if (!logic_->drawable()) {
        // The logic's message is appended to give the operator the cause.
        if (why) *why = QStringLiteral("Nessun grafico da esportare. ") + logic_->messaggio();
        return false;
    }
    // The picture as shown, never smaller than the control as designed.
    const QSize natural = trainGraphNaturalSize(graph_->layout());
    // Each side is the larger of the two: a graph of 600 by 400 against a natural size of 777 by
    // 539 gives 777 by 539.
    const QSize size = graph_->size().expandedTo(natural);
    return writeTrainGraphPicture(graph_->layout(), path, size, why);
}

void frmTrainGraph::esporta(const QString& format) {
    QString why;
    if (!logic_->drawable()) {
        // Called with no path only for its reason text, since an undrawable graph makes it return
        // before writing.
        esportaIn(QString(), &why);
        op_.error(why);
        return;
    }
    const QString upper = format.toUpper();
    QString at = TrainGraphLogic::timeText(graph_->layout().origin());
    // Each colon of the time text becomes a dot in the suggested file name.
    at.replace(QLatin1Char(':'), QLatin1Char('.'));
    const QString suggested = QDir::home().filePath(QStringLiteral("TrainGraph_%1.%2").arg(at, format));
    QString path = chooseSaveFile ? chooseSaveFile(QStringLiteral("Esporta il grafico (%1)").arg(upper), suggested,
                                                   QStringLiteral("Immagine %1 (*.%2)").arg(upper, format))
                                  : QString();
    // Empty when the dialog was cancelled or no chooser is set.
    if (path.isEmpty()) return;
    // The picture format comes from the extension, so a bare name gets the chosen one; a different
    // extension the user typed is kept and decides the format.
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + format;
    if (!esportaIn(path, &why)) {
        op_.error(why);
        return;
    }
    // The notice is given only after the file was written.
    if (onNotice) onNotice(QStringLiteral("Grafico esportato nel file %1").arg(QDir::toNativeSeparators(path)));
}

bool frmTrainGraph::expanded() const { return !panel_->isHidden(); }

void frmTrainGraph::toggleExpanded() {
    QWidget* f = frame();
    const bool open = !expanded();
    panel_->setVisible(open);
    cmdEspandi_->setText(open ? QStringLiteral("<") : QStringLiteral(">"));
    // The graph keeps its width: the window grows or shrinks by the panel.
    const int delta = panel_->maximumWidth();
    // The frame, not this widget, grows or shrinks by the panel's 143 pixels, so the graph keeps
    // its width.
    f->resize(f->width() + (open ? delta : -delta), f->height());
    // Only the horizontal position changes; the window stays at its height on screen.
    centreInArea(true);
}

void frmTrainGraph::centreInArea(bool acrossOnly) {
    QWidget* f = frame();
    const QWidget* area = f->parentWidget();
    if (!area) return;
    // Zero keeps the left edge inside the area when the window is wider than it.
    const int x = std::max(0, (area->width() - f->width()) / 2);
    const int y = acrossOnly ? f->y() : std::max(0, (area->height() - f->height()) / 2);
    f->move(x, y);
}

void frmTrainGraph::closeEvent(QCloseEvent* e) {
    e->accept();
    // Closing is always accepted; the owner learns of it through closed().
    emit closed();
}

}  // namespace orv
