#pragma once
// "Informazioni circolazione treni": where a train of the line is and its
// planned and actual times at every station of its run.

#include <memory>

#include "operator/EnquiryWindow.h"

namespace orv {

class frmInfoCircolazione : public EnquiryWindow {
    Q_OBJECT
public:
    static constexpr int kBaseHeightTwips = 4005;

    // Deleted on close.
    frmInfoCircolazione(InfoCircolazione enquiry, Operator& op, QWidget* parent = nullptr);

    QLabel* info() const { return lblInfo_; }
    void invia() override;

protected:
    void clearAnswer() override;

private:
    InfoCircolazione enquiry_;
    QLabel* lblInfo_;
};

}  // namespace orv
