// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the inputs on the left, the zone chart on the right. It owns the HFmax in
// use and the zones the chart shows; only Calculate writes them.

#include "zones/Zones.h"

#include <QMainWindow>
#include <cstdint>
#include <memory>

class QComboBox;
class QLabel;
class QStatusBar;
class QTimer;

namespace chart {
class TChartWidget;
class TGanttSeries;
} // namespace chart

namespace report {
class TRecommendationReport;
} // namespace report

namespace platform {
class TActivationWatch;
class TImage;
class TsBitBtn;
class TsEdit;
class TsRadioGroup;
class TsSkinManager;
class TsSkinProvider;
class TsTrackBar;
class TsWebLabel;
} // namespace platform

class QFrame;
class QScrollArea;
class TMainHost;

class TFMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFMain(QWidget* parent = nullptr);
    ~TFMain() override;

    platform::TsSkinProvider* sSkinProvider1;
    platform::TsSkinManager* sSkinManager1;
    QTimer* Timer1;

    QFrame* sPanel3;
    QLabel* sLabel7;
    QLabel* sLabel1;
    platform::TsEdit* sEdit1;
    platform::TsBitBtn* sBitBtn2;
    platform::TsRadioGroup* sRadioGroup2;
    QLabel* sLabel8;
    QComboBox* sComboBox1;
    QLabel* sLabel2;
    platform::TsTrackBar* sTrackBar1;
    QLabel* sLabel3;
    QLabel* sLabel5;
    QLabel* sLabel4;
    platform::TsBitBtn* sBitBtn1;
    platform::TImage* Image1;
    platform::TsWebLabel* sWebLabel1;
    QLabel* sLabel6;
    chart::TChartWidget* Chart1;
    QStatusBar* sStatusBar1;
    // The printed recommendation, placed on the main window and living as long as it.
    std::unique_ptr<report::TRecommendationReport> ppReport1;
    // What the features beside the inputs (recorded sessions, workouts, the diary) see of
    // the window.
    TMainHost* Host = nullptr;

    // Handlers. Each may throw; the window runs them through the error box guard.
    void FormCreate();
    void FormShow();
    void FormActivate();
    // Reads the inputs, computes the zones, stores them and refills the chart. A bad HFmax
    // text stops it before anything is changed.
    void Calculate(QObject* Sender);
    void sEdit1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    // "Faustformel anwenden": age dialog, rule of thumb, recalculation.
    void sBitBtn2Click(QObject* Sender);
    // "Empfehlung drucken": athlete dialog, chart picture, report, print preview.
    void sBitBtn1Click(QObject* Sender);
    // Where the chart picture for the report goes: "Chart.bmp" beside the program.
    static QString ChartPicturePath();
    void Timer1Timer(QObject* Sender);
    void Series1GetMarkText(chart::TGanttSeries* Sender, int ValueIndex, QString& MarkText);

    // The state Calculate keeps.
    std::int32_t HFmax() const { return FHFmax; }
    const zones::TZoneBounds& Zones() const { return FZones; }
    std::int32_t ZoneLow(int zone) const { return FZones.Low(zone); }   // zone 0, 1 or 2
    std::int32_t ZoneHigh(int zone) const { return FZones.High(zone); } // zone 0, 1 or 2

    // Keeps a control of the panel at its distance to the panel's bottom edge, as the
    // controls below the inputs are.
    void AnchorToPanelBottom(QWidget* widget);

signals:
    // Calculate stored new zones.
    void ZonesChanged();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls of the design, in its order: the panel beside the chart, the panel's
    // groups from top to bottom, the status bar, the tab order.
    void CreateControls();
    QWidget* CreatePanelAndChart(); // the panel, for the groups to go on
    void CreateHeartRateControls(QWidget* panel);
    void CreateAthleteControls(QWidget* panel);
    void CreateLevelControls(QWidget* panel);
    void CreateBottomControls(QWidget* panel);
    void CreateStatusBar();
    void SetTabOrder();
    void Wire();
    void PlacePanelBottom();
    QScrollArea* FPanelScroll = nullptr;

    std::int32_t FHFmax = 0;
    zones::TZoneBounds FZones;

    platform::TActivationWatch* FActivation = nullptr;
    bool FShownBefore = false;
    // Controls kept at their distance to the panel's bottom edge.
    QList<QPair<QWidget*, int>> FBottomAnchored;
};

extern TFMain* FMain;
