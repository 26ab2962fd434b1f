#pragma once
// "Stato Manutenzione enti": the DM picks a kind of field object and its
// number, reads how worn it is and sends the maintenance crew to it. The
// window only shows the answers of Manutenzione, which outlives it: an
// intervention goes on after the window is closed.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orv {

class Manutenzione;

class frmManutenzione : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidthTwips = 4335;
    static constexpr int kHeightTwips = 3285;

    frmManutenzione(Manutenzione& logic, QWidget* parent = nullptr);

    void centreOver(const QWidget* main);

    QComboBox* cmbTipo() const { return cmbTipo_; }
    QLineEdit* txtNumero() const { return txtNumero_; }
    QPushButton* cmdInfo() const { return cmdInfo_; }
    QPushButton* cmdEffettuaManutenzione() const { return cmdEffettua_; }
    QLabel* lblRisposta() const { return lblRisposta_; }

    void visualizza();
    void effettua();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void numberTouched();
    void numberChanged(const QString& t);
    void rispondi(const QString& text);

    Manutenzione& logic_;
    QComboBox* cmbTipo_;
    QLineEdit* txtNumero_;
    QPushButton* cmdInfo_;
    QPushButton* cmdEffettua_;
    QLabel* lblRisposta_;
};

}  // namespace orv
