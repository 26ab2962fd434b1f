#pragma once
// The train graph control: a time–distance diagram that scales with its
// container. The caller sets the stations, the time and the runs through
// the control's methods; the picture is worked out by TrainGraphLayout and
// painted here. The control raises the usual mouse and key events (mouse
// coordinates in twips of the designed control) and keeps a small set of
// stored properties that its container may save and give back.

#include <QVariantMap>
#include <QWidget>

#include "graph/TrainGraphLayout.h"

namespace orv {

class TrainGraph : public QWidget {
    Q_OBJECT
public:
    // Mouse buttons and shift state as the events give them.
    enum Button { kLeft = 1, kRight = 2, kMiddle = 4 };
    enum Shift { kShift = 1, kCtrl = 2, kAlt = 4 };

    explicit TrainGraph(QWidget* parent = nullptr);

    // ---- methods ---------------------------------------------------------
    QString ImpostaNumeroPdS(int Numero, const QString& Nomi);
    void ImpostaOra(std::int32_t Timestamp, const QString& EtichettaOrameno2, const QString& EtichettaOrameno1,
                    const QString& EtichettaOra, const QString& EtichettaOrapiu1, const QString& EtichettaOrapiu2);
    void NuovoTracciato(const QString& Plots, VbColour Colore, int Spessore, const QString& Etichetta);
    void CancellaTracciati();
    void Refresh();

    // The picture itself; a caller that changes it directly calls Refresh().
    TrainGraphLayout& layout() { return layout_; }
    const TrainGraphLayout& layout() const { return layout_; }

    // ---- stored properties ------------------------------------------------
    // Enabled, NumeroStazioni, NomeStazione0..9, YStazione0..9, Ora,
    // Orameno1, Orameno2, Orapiù1, Orapiù2.
    static const QStringList& storedPropertyNames();
    QVariant storedProperty(const QString& name) const;
    // Stores the value and announces it (PropertyChanged); "Enabled" also
    // switches the control's reactions. An unknown name changes nothing.
    void setStoredProperty(const QString& name, const QVariant& value);
    // The container's saved state: every stored property; reading it back
    // also puts the names and the hours on the graph.
    void WriteProperties(QVariantMap& bag) const;
    void ReadProperties(const QVariantMap& bag);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Twips of the designed control at a point of the widget.
    QPointF toTwips(const QPointF& widgetPoint) const;

signals:
    void PropertyChanged(const QString& name);
    void Click();
    void DblClick();
    void KeyDown(int KeyCode, int Shift);
    void KeyPress(int KeyAscii);
    void KeyUp(int KeyCode, int Shift);
    void MouseDown(int Button, int Shift, double X, double Y);
    void MouseMove(int Button, int Shift, double X, double Y);
    void MouseUp(int Button, int Shift, double X, double Y);
    // The wheel turned by `Delta` (120 a notch, away from the user positive).
    void Wheel(int Delta, int Shift, double X, double Y);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    static QVariant defaultOf(const QString& name);

    TrainGraphLayout layout_;
    QVariantMap stored_;
    bool pressed_ = false;
};

}  // namespace orv
