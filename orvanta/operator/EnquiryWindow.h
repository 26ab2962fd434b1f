#pragma once
// What the two train enquiry windows share: a small white window of fixed
// size with the search field "Ricerca treno:" and the default button
// "Invia", a message line beside them, and the timetable block: a coloured
// band with a heading, column heads and one row of labels per station of
// the run, the window growing by one row height for every row after the
// first.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

#include "operator/TrainEnquiry.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orv {

class Operator;

class EnquiryWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidthTwips = 7800;
    static constexpr int kRowTwips = 240;
    static constexpr int kBandTwips = 1095;
    enum Cell { Stazione, ArrivoPrevisto, PartenzaPrevista, ArrivoEffettivo, PartenzaEffettiva };

    struct Layout {
        int baseHeightTwips;
        // Left edges (twips) of the cells; 0 for a cell the window lacks.
        int left[5];
        int bandTopPx;        // top of the band, pixels from the window's top
        QStringList heading;  // heading line over the columns (station, planned, actual)
        QString columnHeads;  // the words over the time columns, one for each
    };

    void centreOver(const QWidget* main);
    QLineEdit* searchField() const { return txtNumTreno_; }
    QPushButton* sendButton() const { return cmdInvia_; }
    // The line that says why an enquiry shows nothing new, or a remark on it.
    QLabel* messageLine() const { return lblEsito_; }
    QFrame* band() const { return band_; }
    // Timetable rows on show (row 0 is always there) and their labels;
    // nullptr for a cell this window does not have.
    int rowCount() const { return static_cast<int>(rows_.size()); }
    QLabel* cell(int row, Cell c) const;
    int baseHeightTwips() const { return baseHeightTwips_; }

    // "Invia", as the button and the Enter key run it.
    virtual void invia() = 0;

protected:
    EnquiryWindow(Operator& op, const Layout& layout, QWidget* parent);

    // The answer changes nothing in the window: says why and gives the
    // search field back. False when the answer is to be shown. A train the
    // line does not know also takes the previous train's answer away, so
    // that nothing of it stands under the message.
    bool refused(const EnquiryAnswer& a);
    // Empties what an answer filled in (the timetable rows, and a window's own labels).
    virtual void clearAnswer() { showStops({}); }
    // The timetable rows of an answer (row 0 stays, blank, when there are none).
    void showStops(const std::vector<EnquiryStop>& stops);
    void setMessage(const QString& text, bool refusal = false);

    Operator& op_;

private:
    void addRow();
    void removeLastRow();
    void resizeToRows();
    void showMessage(const QString& text, bool refusal);

    Layout layout_;
    int baseHeightTwips_;
    QLineEdit* txtNumTreno_;
    QPushButton* cmdInvia_;
    QLabel* lblEsito_;
    QFrame* band_;
    std::vector<std::vector<QLabel*>> rows_;
};

}  // namespace orv
