#pragma once
// The three written-order windows M 40 (frmM40DLBANBA, frmM40DLdbBA,
// frmM40DLdbBmBcaBTel): the printed form as background, the boxes and
// blanks laid over it where the form has them, "Firma e consegna" and the
// delivery bar under it. The window only forwards its input to M40 and
// closes when the order is delivered.

#include <QDialog>
#include <map>
#include <memory>

#include "operator/M40.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace orv {

class frmM40 : public QDialog {
    Q_OBJECT
public:
    // The form picture's size (pixels at 100 %) and where its rows are:
    // drawn by the picture generator with the same numbers.
    static constexpr int kFormWidth = 462, kFormHeight = 600;
    static constexpr int kRowsTop = 132, kRowsBottom = 588;
    static constexpr int kStripHeight = 34;

    // `picturePath`: the form's picture; a missing one is reported through `notice`.
    frmM40(std::unique_ptr<M40> logic, const QString& picturePath, QWidget* parent = nullptr,
           std::function<void(const QString&)> notice = {});
    ~frmM40() override;

    M40& logic() { return *logic_; }
    void centreOver(const QWidget* main);

    QLabel* lblStazione() const { return lblStazione_; }
    QLineEdit* txtData() const { return txtData_; }
    QComboBox* cmbNumTreno() const { return cmbNumTreno_; }
    QCheckBox* chkPrescrizioniDM(int i) const;
    QCheckBox* chkPrescrizioniAG(int i) const;
    QLineEdit* txtParametro(int which, int row) const;  // nullptr where the form has no blank
    QPushButton* cmdFirma() const { return cmdFirma_; }
    QProgressBar* pbConsegna() const { return pbConsegna_; }

    void firma();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void sync();
    void lock();

    std::unique_ptr<M40> logic_;
    QLabel* lblStazione_;
    QLineEdit* txtData_;
    QComboBox* cmbNumTreno_;
    std::map<int, QCheckBox*> dm_, ag_;
    std::map<std::pair<int, int>, QLineEdit*> blanks_;
    QPushButton* cmdFirma_;
    QProgressBar* pbConsegna_;
};

// The three windows by name: each has its own form, rows and hold state.
class frmM40DLBANBA : public frmM40 {
    Q_OBJECT
public:
    using frmM40::frmM40;
};
class frmM40DLdbBA : public frmM40 {
    Q_OBJECT
public:
    using frmM40::frmM40;
};
class frmM40DLdbBmBcaBTel : public frmM40 {
    Q_OBJECT
public:
    using frmM40::frmM40;
};

// The window of an order's form.
frmM40* makeM40Window(std::unique_ptr<M40> logic, const QString& picturePath, QWidget* parent,
                      std::function<void(const QString&)> notice);

}  // namespace orv
