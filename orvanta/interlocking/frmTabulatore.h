#pragma once
// The route keypad window ("Tabulatore"): a one-line display over the
// keys It, dIt, D, C/N, A/R, CE, C and the ten digit keys (pictures of the
// desk's picture folder). A view: key presses and typed keys go to the
// keypad's logic, which says what the display shows.

#include <QHash>
#include <QWidget>

class QLabel;
class QPushButton;

namespace orv {

class PictureStore;
class Tabulatore;

class frmTabulatore : public QWidget {
    Q_OBJECT
public:
    frmTabulatore(Tabulatore& logic, PictureStore& pictures, const QString& deskFolder, QWidget* parent = nullptr);
    ~frmTabulatore() override;

    // The key code the keypad's logic understands for a key typed on the
    // keyboard (numeric keypad, D, I, Enter; the digits of the main
    // keyboard count as the keypad's); 0 for any other key.
    static int codiceTasto(int qtKey);

    QPushButton* key(const QString& caption) const { return keys_.value(caption); }
    QLabel* display() const { return display_; }
    void refresh();

protected:
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void clicked(const QString& caption);

    Tabulatore& logic_;
    QLabel* display_;
    QHash<QString, QPushButton*> keys_;
};

}  // namespace orv
