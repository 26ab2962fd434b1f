#include "session/DayPreparationBox.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include "util/Operator.h"

namespace orv {

const QString DayPreparationBox::kText = QStringLiteral("Preparazione dell'orario della giornata...");

DayPreparationBox::~DayPreparationBox() { end(); }

void DayPreparationBox::begin() {
    end();
    box_ = new QProgressDialog(kText, QString(), 0, 100, parent_);
    box_->setObjectName(QStringLiteral("prgPreparazioneOrario"));
    box_->setWindowTitle(kProductName);
    // Shown at once and by hand: a progress dialog left to show itself
    // after its minimum duration would do so whenever its timer fires.
    box_->setMinimumDuration(0);
    box_->setAutoClose(false);
    box_->setAutoReset(false);
    box_->setWindowModality(Qt::WindowModal);
    box_->setValue(0);
    box_->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void DayPreparationBox::progress(int percent) {
    if (!box_) return;
    box_->setValue(percent);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void DayPreparationBox::end() {
    if (!box_) return;
    box_->hide();
    delete box_.data();
    box_ = nullptr;
}

}  // namespace orv
