#pragma once
// "Telefono: chiamate in ricezione": shows the message waiting on the
// station telephone and sends the chosen answer. A view over Telephone:
// hidden, not destroyed, after each answer (the queue lives in the
// telephone); its close box does nothing.

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

namespace orv {

class Telephone;

class frmTelefonoIN : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidthTwips = 5175;
    static constexpr int kHeightTwips = 3705;

    explicit frmTelefonoIN(Telephone& phone, QWidget* parent = nullptr);
    ~frmTelefonoIN() override;

    // Centred over the main window (or the screen without one).
    void centreOver(const QWidget* main);
    // Shows the window with the focus ("Rispondi..." and the TEL panel).
    void showWithFocus();
    // Where the window opens, given its size: the caller's choice of a
    // place that hides nothing the DM needs. Once the user has moved the
    // window it stays where they put it. Unset: where it is.
    std::function<QPoint(const QSize&)> placement;
    // Redraws from the telephone.
    void refresh();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void invia();

    Telephone* phone_;  // null once the telephone is gone
    QLabel* lblChiamante_;
    QLabel* lblTesto_;
    QComboBox* cmbMessaggio_;
    QPushButton* cmdInvia_;
    QPoint placedAt_;  // where placement last put it
    bool placed_ = false;
};

}  // namespace orv
