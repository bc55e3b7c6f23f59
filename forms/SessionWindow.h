// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session window: a recorded session's heart-rate curve over the zones, a bar per band
// with its time and share, and the session's times and heart rates. It holds the session as
// counted once and counts it again for every new set of zones, without the file.

#include "chart/SessionChart.h"
#include "sessions/ZoneTime.h"
#include "zones/Zones.h"

#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

// The curve over the zone bands, painted by the chart layer's painter.
class TSessionChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit TSessionChartWidget(QWidget* parent = nullptr);
    void SetSession(const sessions::TZoneTime* time, const zones::TZoneBounds& zones,
                    std::vector<chart::TPlanSpan> plan = {});
    QSize sizeHint() const override { return {640, 320}; }
    QSize minimumSizeHint() const override { return {240, 140}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const sessions::TZoneTime* FTime = nullptr;
    zones::TZoneBounds FZones;
    std::vector<chart::TPlanSpan> FPlan;
};

// One bar per band: name, a bar as long as its share, time and per cent.
class TBandBarsWidget : public QWidget {
    Q_OBJECT
public:
    explicit TBandBarsWidget(QWidget* parent = nullptr);
    void SetRows(std::vector<chart::TBandRow> rows);
    const std::vector<chart::TBandRow>& Rows() const { return FRows; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<chart::TBandRow> FRows;
};

class TFSession : public QWidget {
    Q_OBJECT
public:
    explicit TFSession(QWidget* parent = nullptr);

    // Shows a session as read (counted against zones); the title names the file.
    void ShowSession(const QString& fileName, const sessions::TZoneTime& time,
                     const zones::TZoneBounds& zones);
    // Counts the session again for new zones; without a session the bands are shown empty.
    void SetZones(const zones::TZoneBounds& zones);

    bool HasSession() const { return FTime.has_value(); }
    QString FileName() const { return FFileName; }
    // The session as counted against the zones in use.
    const std::optional<sessions::TZoneTime>& Time() const { return FTime; }
    const zones::TZoneBounds& Zones() const { return FZones; }
    // The maximum per-cent targets of a plan are taken of.
    void SetHFmax(int hfmax);
    // The workout the session is checked against instead of the one in the file (empty:
    // the file's own); name is what the window calls it.
    void SetPlanSteps(std::vector<sessions::TFitStep> steps, const QString& name);
    // Asks for a workout file and checks the session against it.
    void ChoosePlanFile();
    // The session against its plan, or why it could not be matched (empty without a plan).
    const std::optional<sessions::TPlanCheck>& Plan() const { return FPlan; }
    const QString& PlanProblem() const { return FPlanProblem; }

    TSessionChartWidget* Chart = nullptr;
    TBandBarsWidget* Bars = nullptr;
    QLabel* StartLabel = nullptr;
    QLabel* NoteLabel = nullptr; // where a file cut short breaks off
    QLabel* LegsLabel = nullptr; // the legs of a race, one line each
    QLabel* MovingLabel = nullptr;
    QLabel* PausedLabel = nullptr;
    QLabel* AverageLabel = nullptr;
    QLabel* MaximumLabel = nullptr;
    QLabel* PlanLabel = nullptr; // the steps against the plan, or why they do not fit
    QPushButton* PlanButton = nullptr;

private:
    void Refresh();

    QString FFileName;
    std::optional<sessions::TZoneTime> FTime;
    zones::TZoneBounds FZones;
    int FHFmax = 0;
    std::vector<sessions::TFitStep> FPlanSteps;
    QString FPlanName;
    std::optional<sessions::TPlanCheck> FPlan;
    QString FPlanProblem;
};
