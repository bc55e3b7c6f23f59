// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The season of one athlete from the diary: the weeks of a chosen range as stacked bars
// with the load chart below, the sessions of the selected or hovered week beside, each
// week's figures as text for the keyboard and screen readers, a setting (HFmax and level
// from a day) changed in place with every week re-judged at once, and the printed page.

#include "chart/SeasonChart.h"
#include "diary/Season.h"

#include <QWidget>

class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace diary {
class TDiary;
}

// The chart as a control: the pointer's week is "hovered", a click or the arrow keys select
// one; its accessible description is the selected week's text.
class TSeasonChartView : public QWidget {
    Q_OBJECT
public:
    explicit TSeasonChartView(QWidget* parent = nullptr);
    void SetModel(chart::TSeasonChartModel model, std::vector<QString> weekTexts);
    const chart::TSeasonChartModel& Model() const { return FModel; }
    int Selected() const { return FModel.Selected; }
    void Select(int week);
    int Hovered() const { return FHovered; }
    QSize sizeHint() const override { return {760, 420}; }

signals:
    void WeekShown(int week); // selected, or hovered (-1: back to the selected one)

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    chart::TSeasonChartModel FModel;
    std::vector<QString> FTexts;
    int FHovered = -1;
};

class TFSeason : public QWidget {
    Q_OBJECT
public:
    TFSeason(diary::TDiary& diary, qint64 athleteId, QWidget* parent = nullptr);

    // Reads the athlete's sessions and settings and draws the range ending with until.
    void Load(const QDate& until = QDate::currentDate());
    // Records HFmax and level from a day on, and draws every week again.
    void ApplySetting(const QDate& from, int hfmax, int level);
    // The season page in the print preview.
    void ShowPreview();
    const diary::TSeason& Season() const { return FSeason; }

    QSpinBox* WeeksEdit = nullptr;
    QDateEdit* UntilEdit = nullptr;
    TSeasonChartView* Chart = nullptr;
    QLabel* WeekLabel = nullptr;
    QListWidget* WeekSessions = nullptr;
    QLabel* DistributionLabel = nullptr;
    QDateEdit* SettingFromEdit = nullptr;
    QSpinBox* HFmaxEdit = nullptr;
    QSpinBox* LevelEdit = nullptr;
    QPushButton* ApplyButton = nullptr;
    QPushButton* PrintButton = nullptr;

private:
    void Recompute();
    void ShowWeek(int week);

    diary::TDiary& FDiary;
    diary::TDiaryAthlete FAthlete;
    std::vector<diary::TDiarySetting> FSettings;
    std::vector<diary::TStoredSession> FStored;
    diary::TSeason FSeason;
};
