#pragma once
// "Train Graph": the line's traffic around the simulated time as a
// time–distance diagram (the TrainGraph control filling the window), with
// the station choice ("Selezione PdS", shown by ">"), "Aggiorna adesso",
// the export of the graph as PNG or SVG, and a redraw every minute
// (tmrDisegnaGrafico). A view over TrainGraphLogic, which it owns.

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "graph/TrainGraphView.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QToolButton;

namespace orv {

class Operator;
class SimTimer;
class TimerHost;
class TrainGraph;
class TrainGraphLogic;

class frmTrainGraph : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidthTwips = 11655;
    static constexpr int kHeightTwips = 8085;
    static constexpr int kExpandedWidthTwips = 13800;
    static constexpr int kRedrawMs = 60000;

    // Loads the window: reads the stations, sets and draws the graph and
    // starts the timer on `timers`.
    frmTrainGraph(std::unique_ptr<TrainGraphLogic> logic, TimerHost& timers, Operator& op, QWidget* parent = nullptr);
    ~frmTrainGraph() override;

    TrainGraph* grafico() const { return graph_; }
    TrainGraphLogic& logic() const { return *logic_; }
    SimTimer* tmrDisegnaGrafico() const { return timer_; }

    // ---- what the station wires ------------------------------------------
    // A key released over the graph (for the route keypad).
    std::function<void(int key)> onKeyReleased;
    // Notices for the status bar.
    std::function<void(const QString&)> onNotice;
    // The save dialog: title, suggested path, filter; empty when cancelled.
    std::function<QString(const QString&, const QString&, const QString&)> chooseSaveFile;

    // Draws again now (the timer's tick and "Aggiorna adesso").
    void aggiorna();
    // Writes the graph as shown to `path` (PNG or SVG by the extension).
    // False with the reason when there is no graph or the file cannot be
    // written: then no file is written.
    bool esportaIn(const QString& path, QString* why);
    // ">" / "<": shows or hides the station choice, widening or narrowing
    // the window by the panel's width and centring it across again.
    void toggleExpanded();
    bool expanded() const;
    // Centres the window in the area that holds it.
    void centreInArea(bool acrossOnly = false);
    // The window's message line (empty when hidden).
    QString messaggio() const;

    // Looking at other times: the wheel and the arrow and page keys scroll,
    // Ctrl+wheel zooms about the pointer, Home shows the whole session,
    // End (or "Adesso") the two hours around the present again.
    const TrainGraphView& vista() const { return view_; }
    void scorri(std::int64_t seconds);
    void zoom(double factor, std::int64_t around);
    void adatta();
    void adesso();
    QScrollBar* barraTempo() const { return timeBar_; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void setStation();
    void esporta(const QString& format);
    void fillCombos();
    void showMessage();
    QWidget* frame();
    void draw();
    void setLimits();
    void syncTimeBar();
    void keyDown(int key, int shift);
    void wheel(int delta, int shift, double x);

    std::unique_ptr<TrainGraphLogic> logic_;
    TimerHost& timers_;
    Operator& op_;
    SimTimer* timer_ = nullptr;
    TrainGraph* graph_;
    QLabel* lblMessaggio_;
    QToolButton* cmdEspandi_;
    QWidget* panel_;
    std::array<QComboBox*, 10> cmbPds_{};
    QPushButton* cmdImposta_;
    QPushButton* cmdAggiorna_;
    QPushButton* cmdPng_;
    QPushButton* cmdSvg_;
    QScrollBar* timeBar_;
    QPushButton* cmdAdesso_;
    TrainGraphView view_;
    bool syncing_ = false;
};

}  // namespace orv
