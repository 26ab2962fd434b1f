/*
 * Declares two dialogs. frmStartup owns its StartupSettings and exposes its sliders, text boxes,
 * waiting list and option group to callers, with pressOk and pressCancel acting for the buttons.
 * frmCalendario wraps a QCalendarWidget and sends the chosen date out through picked. Its static
 * members are shared by every calendar instance.
 */
#pragma once
// "Impostazioni iniziali": the view of StartupSettings.

#include <QDate>
#include <QDialog>
#include <memory>

#include "session/StartupSettings.h"

class QButtonGroup;
class QLineEdit;
class QListWidget;
class QSlider;
class QCalendarWidget;

namespace orv {

// "Calendario": picks a date for the window that asked.
class frmCalendario : public QDialog {
    Q_OBJECT
public:
    explicit frmCalendario(QWidget* parent = nullptr);
    // Who asked ("frmStartup") and the date last picked, for the program's life.
    static QString ChiamanteCalendario;
    static QDate DataIniziale;
    QCalendarWidget* calendar() const { return cal_; }
    void pick();

signals:
    void picked(const QDate& d);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QCalendarWidget* cal_;
};

class frmStartup : public QDialog {
    Q_OBJECT
public:
    // Takes ownership of settings. settings() dereferences it without a check, so a null pointer
    // must never be passed.
    frmStartup(MainProgram& program, std::unique_ptr<StartupSettings> settings, QWidget* parent = nullptr);
    StartupSettings& settings() { return *settings_; }

    QSlider* slider(const QString& name) const;
    QLineEdit* box(const QString& name) const;
    QListWidget* attesaList() const { return lstAttesaSgn_; }
    QButtonGroup* options() const { return optOraData_; }
    void pressOk();
    void pressCancel();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void selectDeferred();
    void openCalendar();
    MainProgram& program_;
    std::unique_ptr<StartupSettings> settings_;
    QButtonGroup* optOraData_;
    QLineEdit *txtOre_, *txtMinuti_, *txtGiorno_, *txtMese_, *txtAnno_;
    QListWidget* lstAttesaSgn_;
    // Set during closing. Its handling is in the implementation, so only the flag's existence is
    // given here.
    bool leaving_ = false;
};

}  // namespace orv
