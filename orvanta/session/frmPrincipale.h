#pragma once
// The main window: a maximised multi-document frame with the menu bar and
// the four-panel status bar. It draws MainProgram's models and forwards
// every command to it.

#include <QHash>
#include <QMainWindow>
#include <array>
#include <functional>

#include "session/MainProgram.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QUrl;

namespace orv {

class QtTimerHost;
class frmGuida;

class frmPrincipale : public QMainWindow {
    Q_OBJECT
public:
    explicit frmPrincipale(MainProgram& program, QWidget* parent = nullptr);
    ~frmPrincipale() override;

    QMdiArea* mdiArea() const { return mdi_; }
    QAction* action(const QString& menuItemName) const { return actions_.value(menuItemName); }
    QLabel* statusPanel(int i) const { return panels_.at(static_cast<size_t>(i - 1)); }
    // Mirrors the program's menus, status bar and caption.
    void refresh();
    // Opens an address with the system's browser and says whether it
    // could: the manual's "Apri nel browser" and its links that leave it;
    // tests replace it.
    std::function<bool(const QUrl&)> openUrl;
    // The manual window, once opened.
    frmGuida* guida() const { return guida_; }
    // Brings a child window of the station back: restored if minimised,
    // shown again if closed, in front and with the focus.
    void bringBack(QWidget* child);

    // Time acceleration: the "Velocità" menu (Ctrl+0 pause, Ctrl+1..6 the
    // speeds) and the small panel right of the four status panels act on
    // this host. Unset: the menu does nothing.
    void setTimerHost(QtTimerHost* host);
    QLabel* speedPanel() const { return speedPanel_; }
    // The speeds of the menu, in its order.
    static constexpr std::array<int, 6> kSpeeds{1, 2, 5, 10, 30, 60};

signals:
    void exitRequested();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildMenus();
    void buildStatusBar();
    void command(const QString& name);
    void openManual(const QString& anchor = QString());
    void speedCommand(const QString& name);
    void showSpeed();

    MainProgram& program_;
    QMdiArea* mdi_;
    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> menus_;
    std::array<QLabel*, 4> panels_{};
    QLabel* speedPanel_ = nullptr;
    QtTimerHost* host_ = nullptr;
    frmGuida* guida_ = nullptr;  // a window of its own, deleted with this one
    bool closing_ = false;
};

}  // namespace orv
