/*
 * Builds the about dialog as one centred column: the product name enlarged and bold, a line naming
 * the simulator, the version text, and an OK button that accepts the dialog.
 */
#include "session/frmInformazioniSu.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "orvanta_version.h"
#include "util/Operator.h"

namespace orv {

// The text is built from the three version macros at compile time; major 2, minor 0 and patch 0
// give "Versione 2.0 Revisione 0".
QString frmInformazioniSu::versionText() {
    return QStringLiteral("Versione %1.%2 Revisione %3")
        .arg(ORVANTA_VERSION_MAJOR)
        .arg(ORVANTA_VERSION_MINOR)
        .arg(ORVANTA_VERSION_PATCH);
}

frmInformazioniSu::frmInformazioniSu(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmInformazioniSu"));
    setWindowTitle(QStringLiteral("Informazioni su ") + kProductName);
    auto* lay = new QVBoxLayout(this);
    auto* name = new QLabel(kProductName, this);
    QFont f = name->font();
    // Eight points above the label's default size.
    f.setPointSize(f.pointSize() + 8);
    f.setBold(true);
    name->setFont(f);
    name->setAlignment(Qt::AlignCenter);
    lay->addWidget(name);
    auto* what = new QLabel(QStringLiteral("Simulatore di Apparato Centrale Elettrico a Itinerari"), this);
    what->setAlignment(Qt::AlignCenter);
    lay->addWidget(what);
    auto* ver = new QLabel(versionText(), this);
    ver->setObjectName(QStringLiteral("lblVersione"));
    ver->setAlignment(Qt::AlignCenter);
    lay->addWidget(ver);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    // The default button, so Enter closes the dialog as OK does.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(ok, 0, Qt::AlignCenter);
}

}  // namespace orv
