#pragma once
// The control desk window ("Banco di manovra"): one picture and one label
// per banco row, placed in twips. A view: presses and releases go to the
// desk logic through DeskInput; the logic repaints through DeskView.

#include <QHash>
#include <QFont>
#include <QWidget>

#include "interlocking/DeskModel.h"
#include "common/DeskView.h"

class QGraphicsItem;
class QGraphicsScene;
class QGraphicsPixmapItem;

namespace orv {

class PictureStore;
class ZoomView;

class frmBanco : public QWidget, public DeskView {
    Q_OBJECT
public:
    frmBanco(const DeskModel& model, PictureStore& pictures, QString deskFolder, DeskInput& input,
             QWidget* parent = nullptr);
    ~frmBanco() override;

    void setPicture(int id, const QString& file, double heightTwips) override;

    ZoomView* view() const { return view_; }
    QGraphicsScene* scene() const { return scene_; }
    QGraphicsPixmapItem* item(int id) const { return items_.value(id); }
    // The caption under (or beside) a control, null when it has none.
    QGraphicsItem* caption(int id) const { return captions_.value(id); }
    // Its font (the default font when it has none).
    QFont captionFont(int id) const;
    QString file(int id) const { return files_.value(id); }
    int lastClicked() const { return lastClicked_; }

    // Called by the button items.
    void pressed(int id, Qt::MouseButton b, Qt::KeyboardModifiers m);
    void released(int id, Qt::MouseButton b, Qt::KeyboardModifiers m);

private:
    void place(QGraphicsPixmapItem* item, const DeskButton& b, const QPixmap& pm);

    PictureStore& pictures_;
    QString folder_;
    DeskInput& input_;
    QGraphicsScene* scene_;
    ZoomView* view_;
    QHash<int, QGraphicsPixmapItem*> items_;
    QHash<int, QGraphicsItem*> captions_;
    QHash<int, QString> files_;
    QHash<int, DeskButton> buttons_;
    int lastClicked_ = 0;
};

}  // namespace orv
