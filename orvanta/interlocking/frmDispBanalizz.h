#pragma once
// The bidirectional-line devices window ("Banalizz."): one row per line
// access of a BAB line with its TBfs lever, Cs/Rc lever and Cs-Rc/Lfs
// push-button, each a picture with its label under it. A view: presses go
// to the devices' logic, which repaints through setPicture.

#include <QHash>
#include <QWidget>
#include <functional>

#include "interlocking/Banalizzazione.h"

class QGraphicsScene;
class QGraphicsPixmapItem;

namespace orv {

class PictureStore;
class ZoomView;

class frmDispBanalizz : public QWidget {
    Q_OBJECT
public:
    frmDispBanalizz(Banalizzazione& logic, PictureStore& pictures, QString deskFolder, QWidget* parent = nullptr);
    ~frmDispBanalizz() override;

    // Shows the picture file (full path) on the device it names (by the
    // file's kind: TBfs, CsRC or CsRCLfs, letter case aside) of that access.
    void setPicture(int accesso, const QString& file);

    // The picture item of a device and the file it shows (tests, screenshots).
    QGraphicsPixmapItem* item(int accesso, Banalizzazione::Dispositivo d) const;
    QString file(int accesso, Banalizzazione::Dispositivo d) const;
    ZoomView* view() const { return view_; }
    // The size the rows need, in pixels at 100 %.
    QSize naturalSize() const;

    // A key released on the window (the route keypad takes it in keypad mode).
    std::function<void(QKeyEvent*)> onKeyReleased;

    void pressed(int accesso, Banalizzazione::Dispositivo d, Qt::MouseButton b);
    void released(int accesso, Banalizzazione::Dispositivo d, Qt::MouseButton b);

protected:
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    static int key(int accesso, Banalizzazione::Dispositivo d) { return accesso * 4 + static_cast<int>(d); }
    void show(int accesso, Banalizzazione::Dispositivo d, const QString& file);

    Banalizzazione& logic_;
    PictureStore& pictures_;
    QString folder_;
    QGraphicsScene* scene_;
    ZoomView* view_;
    QHash<int, QGraphicsPixmapItem*> items_;
    QHash<int, QString> files_;
    QHash<int, QSize> sizes_;
    int rows_ = 0;
};

}  // namespace orv
