/*
 * A widget that owns a TrainGraphLayout, passes each control method on to it and then schedules a
 * repaint, and paints whatever the layout gives scaled into its own rectangle. Qt mouse, wheel and
 * key events come out again as the control's signals. Buttons and modifiers are folded into small
 * bit masks, and positions are turned into twips of the designed control by toTwips. The stored
 * properties live in a name-to-value map seeded with defaults at construction; of the layout's
 * state, only ReadProperties copies names and hours from that map.
 */
#include "graph/TrainGraph.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "graph/TrainGraphPainter.h"

namespace orv {

namespace {

const QString kEnabled = QStringLiteral("Enabled");
const QString kNumero = QStringLiteral("NumeroStazioni");
const QString kNome = QStringLiteral("NomeStazione");
const QString kY = QStringLiteral("YStazione");
// The hour properties and the hour label each one fills when read back.
struct HourProperty {
    const char* name;  // UTF-8
    int label;
};
// Orameno2 fills label 1 and Orameno1 label 2, the layout's order of hour before and half hour
// before; the names are UTF-8 because of the accented ones.
constexpr HourProperty kHours[] = {{"Ora", 0}, {"Orameno1", 2}, {"Orameno2", 1}, {"Orapiù1", 3}, {"Orapiù2", 4}};

int shiftOf(Qt::KeyboardModifiers m) {
    int s = 0;
    if (m & Qt::ShiftModifier) s |= TrainGraph::kShift;
    if (m & Qt::ControlModifier) s |= TrainGraph::kCtrl;
    if (m & Qt::AltModifier) s |= TrainGraph::kAlt;
    return s;
}

int buttonsOf(Qt::MouseButtons b) {
    int out = 0;
    if (b & Qt::LeftButton) out |= TrainGraph::kLeft;
    if (b & Qt::RightButton) out |= TrainGraph::kRight;
    if (b & Qt::MiddleButton) out |= TrainGraph::kMiddle;
    return out;
}

}  // namespace

TrainGraph::TrainGraph(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tgGrafico"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // Seeding every name here lets storedProperty answer each known name, and lets
    // setStoredProperty, which accepts only names already in the map, turn away any other.
    for (const QString& n : storedPropertyNames()) stored_.insert(n, defaultOf(n));
}

const QStringList& TrainGraph::storedPropertyNames() {
    // Built once on first use, in this order: Enabled, NumeroStazioni, ten station names, ten
    // station heights, then the five hours, 27 names in all.
    static const QStringList names = [] {
        QStringList l{kEnabled, kNumero};
        for (int i = 0; i < TrainGraphLayout::kMaxStations; ++i) l << kNome + QString::number(i);
        for (int i = 0; i < TrainGraphLayout::kMaxStations; ++i) l << kY + QString::number(i);
        for (const HourProperty& h : kHours) l << QString::fromUtf8(h.name);
        return l;
    }();
    return names;
}

QVariant TrainGraph::defaultOf(const QString& name) {
    if (name == kEnabled) return true;
    if (name == kNumero) return 2;
    // 8000 equals the layout's kOutOfSight; every other name, station names and hours included,
    // starts as an empty string.
    if (name.startsWith(kY)) return 8000;
    return QString();
}

QVariant TrainGraph::storedProperty(const QString& name) const { return stored_.value(name); }

void TrainGraph::setStoredProperty(const QString& name, const QVariant& value) {
    if (!stored_.contains(name)) return;
    QVariant v = value;
    if (name == kEnabled) {
        v = value.toBool();
        setEnabled(v.toBool());
    } else if (name == kNumero) {
        // A value that is not a whole number in 0..255 is dropped without storing or signalling.
        bool ok = false;
        const int n = value.toInt(&ok);
        if (!ok || n < 0 || n > 255) return;  // an unsigned byte
        v = n;
    } else if (!name.startsWith(kY)) {
        v = value.toString();
    }
    stored_.insert(name, v);
    emit PropertyChanged(name);
}

void TrainGraph::WriteProperties(QVariantMap& bag) const {
    for (auto it = stored_.constBegin(); it != stored_.constEnd(); ++it) bag.insert(it.key(), it.value());
}

void TrainGraph::ReadProperties(const QVariantMap& bag) {
    for (const QString& n : storedPropertyNames()) stored_.insert(n, bag.value(n, defaultOf(n)));
    setEnabled(stored_.value(kEnabled).toBool());
    for (int i = 0; i < TrainGraphLayout::kMaxStations; ++i)
        layout_.setNameLabel(i, stored_.value(kNome + QString::number(i)).toString());
    for (const HourProperty& h : kHours)
        layout_.setHourLabel(h.label, bag.value(QString::fromUtf8(h.name), QStringLiteral("12")).toString());
    update();
}

QString TrainGraph::ImpostaNumeroPdS(int Numero, const QString& Nomi) {
    const QString r = layout_.ImpostaNumeroPdS(Numero, Nomi);
    update();
    return r;
}

void TrainGraph::ImpostaOra(std::int32_t Timestamp, const QString& EtichettaOrameno2, const QString& EtichettaOrameno1,
                            const QString& EtichettaOra, const QString& EtichettaOrapiu1,
                            const QString& EtichettaOrapiu2) {
    layout_.ImpostaOra(Timestamp, EtichettaOrameno2, EtichettaOrameno1, EtichettaOra, EtichettaOrapiu1,
                       EtichettaOrapiu2);
    update();
}

void TrainGraph::NuovoTracciato(const QString& Plots, VbColour Colore, int Spessore, const QString& Etichetta) {
    layout_.NuovoTracciato(Plots, Colore, Spessore, Etichetta);
    update();
}

void TrainGraph::CancellaTracciati() {
    layout_.CancellaTracciati();
    update();
}

// Paints at once, while the other methods only schedule a paint with update().
void TrainGraph::Refresh() { repaint(); }

QSize TrainGraph::sizeHint() const { return trainGraphNaturalSize(layout_); }

QSize TrainGraph::minimumSizeHint() const { return {240, 160}; }

QPointF TrainGraph::toTwips(const QPointF& p) const {
    // Scales by the ratio of the layout's size to the widget's, so at 1153.5 pixels wide x = 100
    // maps to 1000 twips; a widget with no area gives (0, 0).
    if (width() <= 0 || height() <= 0) return {};
    return {p.x() * layout_.width() / width(), p.y() * layout_.height() / height()};
}

void TrainGraph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintTrainGraph(p, layout_, QRectF(rect()));
    if (!isEnabled()) p.fillRect(rect(), QColor(0, 0, 0, 110));  // greyed while it does not react
}

void TrainGraph::mousePressEvent(QMouseEvent* e) {
    const QPointF t = toTwips(e->position());
    pressed_ = e->button() == Qt::LeftButton;
    emit MouseDown(buttonsOf(e->button()), shiftOf(e->modifiers()), t.x(), t.y());
}

void TrainGraph::mouseMoveEvent(QMouseEvent* e) {
    const QPointF t = toTwips(e->position());
    // Unlike press and release, which give the one button that changed, this reports every button
    // held.
    emit MouseMove(buttonsOf(e->buttons()), shiftOf(e->modifiers()), t.x(), t.y());
}

void TrainGraph::mouseReleaseEvent(QMouseEvent* e) {
    const QPointF t = toTwips(e->position());
    emit MouseUp(buttonsOf(e->button()), shiftOf(e->modifiers()), t.x(), t.y());
    // Click needs a left press in this widget followed by a left release still inside its
    // rectangle; any release clears pressed_.
    if (pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit Click();
    pressed_ = false;
}

void TrainGraph::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit DblClick();
    else QWidget::mouseDoubleClickEvent(e);
}

void TrainGraph::keyPressEvent(QKeyEvent* e) {
    emit KeyDown(e->key(), shiftOf(e->modifiers()));
    const QString text = e->text();
    // KeyPress carries only a single ASCII character, so 'a' gives 97; keys with no text or other
    // characters raise just KeyDown.
    if (text.size() == 1 && text.at(0).unicode() < 128) emit KeyPress(text.at(0).unicode());
}

void TrainGraph::wheelEvent(QWheelEvent* e) {
    const QPointF t = toTwips(e->position());
    // The vertical turn is used when there is one, else the horizontal; no turn at all goes to
    // QWidget's handling unaccepted.
    const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    if (delta == 0) return QWidget::wheelEvent(e);
    emit Wheel(delta, shiftOf(e->modifiers()), t.x(), t.y());
    e->accept();
}

void TrainGraph::keyReleaseEvent(QKeyEvent* e) {
    // Auto-repeated releases are skipped, so KeyUp comes once per real release.
    if (!e->isAutoRepeat()) emit KeyUp(e->key(), shiftOf(e->modifiers()));
}

}  // namespace orv
