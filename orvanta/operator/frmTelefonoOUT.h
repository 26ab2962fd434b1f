#pragma once
// "Telefono: chiamate in trasmissione": the DM picks a recipient and one of
// its messages; "Invia" sends it through TelephoneOut (the values are asked
// there) and the window closes. A view: lives for one send.

#include <QWidget>

#include "operator/TelephoneOut.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace orv {

class Telephone;

class frmTelefonoOUT : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidthTwips = 6975;
    static constexpr int kHeightTwips = 2205;

    // Deleted on close.
    explicit frmTelefonoOUT(Telephone& phone, QWidget* parent = nullptr);

    void centreOver(const QWidget* main);
    // The outcome of the last send (for the caller and the tests).
    const TelephoneOut::Esito& esito() const { return esito_; }

signals:
    void sent(const orv::TelephoneOut::Esito& esito);

private:
    void destinatarioScelto(int index);
    void showMessageLine(int index);
    void invia();

    Telephone& phone_;
    QComboBox* cmbDestinatario_;
    QComboBox* cmbMessaggio_;
    QLabel* lblMessaggioScelto_;  // the chosen message whole: the box shows its start only
    QPushButton* cmdInvia_;
    TelephoneOut::Esito esito_;
};

}  // namespace orv
