#pragma once
// The library's incoming-call window, "Telefono: chiamate in ricezione".
// Not modal: the service that calls it goes on at once. The window shows
// the last caller and every message since the last "Invia"; "Invia"
// acknowledges and closes it, and the next message opens it afresh.

#include <QWidget>
#include <functional>

#include "corvel/CallWindow.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace corvel {

class CORVEL_API frmTelefonoINdll : public QWidget, public CallWindow {
    Q_OBJECT
public:
    explicit frmTelefonoINdll(QWidget* parent = nullptr);

    void RiceviComunicazione(const QString& Chiamante, const QString& Testo) override;
    // The station closes: the window goes with its messages, unanswered;
    // the next session's first message opens it afresh.
    void unload();
    // Where the window opens afresh, given its size; unset: centred on the
    // screen. A window the user has moved stays where they put it.
    std::function<QPoint(const QSize&)> placement;
    const CallWindowState& state() const { return state_; }

    // The controls, for the program's own tests.
    QLabel* lblChiamante() const { return lblChiamante_; }
    QLabel* lblMessaggio() const { return lblMessaggio_; }
    QComboBox* cmbMessaggio() const { return cmbMessaggio_; }
    QPushButton* cmdInvia() const { return cmdInvia_; }
    QTimer* tmrFocus() const { return tmrFocus_; }

private:
    void cmdInvia_Click();
    void refresh();
    void centreOnScreen();

    CallWindowState state_;
    QLabel* lblChiamante_ = nullptr;
    QLabel* lblMessaggio_ = nullptr;
    QComboBox* cmbMessaggio_ = nullptr;
    QPushButton* cmdInvia_ = nullptr;
    QTimer* tmrFocus_ = nullptr;
    QPoint placedAt_;  // where the window was last put
    bool placed_ = false;
};

}  // namespace corvel
