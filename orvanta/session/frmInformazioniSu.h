#pragma once
#include <QDialog>

namespace orv {

// "Informazioni su...": the program's version and an OK button.
class frmInformazioniSu : public QDialog {
    Q_OBJECT
public:
    explicit frmInformazioniSu(QWidget* parent = nullptr);
    static QString versionText();  // "Versione 2.0 Revisione 0"
};

}  // namespace orv
