#pragma once
// "Informazioni generali convogli": a train's characteristics and its
// planned times at every station of its run.

#include <array>

#include "operator/EnquiryWindow.h"

namespace orv {

class frmInfoConvogli : public EnquiryWindow {
    Q_OBJECT
public:
    static constexpr int kBaseHeightTwips = 5565;

    // Deleted on close.
    frmInfoConvogli(InfoConvogli enquiry, Operator& op, QWidget* parent = nullptr);

    // The value label of characteristic i (0..8).
    QLabel* info(int i) const { return lblInfo_.at(static_cast<size_t>(i)); }
    void invia() override;

protected:
    void clearAnswer() override;

private:
    InfoConvogli enquiry_;
    std::array<QLabel*, InfoConvogli::kCharacteristics> lblInfo_{};
};

}  // namespace orv
