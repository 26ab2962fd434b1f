#pragma once
// The route keypad window ("Tabulatore"): a one-line display over the
// keys It, dIt, D, C/N, A/R, CE, C and the ten digit keys (pictures of the
// desk's picture folder). A view: key presses and typed keys go to the
// keypad's logic, which says what the display shows.

#include <QHash>
#include <QSet>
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
    // The same for a key released anywhere in the program, unless it went
    // with Ctrl, Alt or Meta (Ctrl+0 … Ctrl+6 are the speed keys), also
    // when the modifier was let go before the key.
    int codiceTasto(int qtKey, Qt::KeyboardModifiers modifiers);

    QPushButton* key(const QString& caption) const { return keys_.value(caption); }
    QLabel* display() const { return display_; }
    void refresh();

protected:
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void clicked(const QString& caption);

    Tabulatore& logic_;
    // Keys last pressed with a modifier held (seen by an event filter over
    // the whole program).
    QSet<int> shortcutKeys_;
    QObject* shortcutWatch_ = nullptr;
    QLabel* display_;
    QHash<QString, QPushButton*> keys_;
};

}  // namespace orv
