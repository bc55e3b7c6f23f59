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

// The curve over the zone bands, painted by the chart layer's painter.
class TSessionChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit TSessionChartWidget(QWidget* parent = nullptr);
    void SetSession(const sessions::TZoneTime* time, const zones::TZoneBounds& zones);
    QSize sizeHint() const override { return {640, 320}; }
    QSize minimumSizeHint() const override { return {240, 140}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const sessions::TZoneTime* FTime = nullptr;
    zones::TZoneBounds FZones;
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

    TSessionChartWidget* Chart = nullptr;
    TBandBarsWidget* Bars = nullptr;
    QLabel* StartLabel = nullptr;
    QLabel* NoteLabel = nullptr; // where a file cut short breaks off
    QLabel* LegsLabel = nullptr; // the legs of a race, one line each
    QLabel* MovingLabel = nullptr;
    QLabel* PausedLabel = nullptr;
    QLabel* AverageLabel = nullptr;
    QLabel* MaximumLabel = nullptr;

private:
    void Refresh();

    QString FFileName;
    std::optional<sessions::TZoneTime> FTime;
    zones::TZoneBounds FZones;
};
