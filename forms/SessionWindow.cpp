// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/SessionWindow.h"

#include "platform/ErrorBox.h"

#include "platform/Accessibility.h"
#include "platform/Desktop.h"
#include "report/SessionPage.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// These constants set the row geometry of the band bars. sizeHint height is rows × (24 + 4) + 4,
// so 5 bands give 144 pixels.
constexpr int RowHeight = 24;
constexpr int RowGap = 4;

QString NoSessionText() {
    return QStringLiteral("Keine Aufzeichnung ge\u00f6ffnet");
}

// The rate is rounded to whole beats, so 152.6 shows as "153 s/min".
QString Rate(double rate) {
    return QStringLiteral("%1 s/min").arg(qRound(rate));
}

} // namespace

TSessionChartWidget::TSessionChartWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SessionChart"));
    // With an opaque paint event Qt does not clear the background first. In the empty case below
    // the widget fills itself white.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // TabFocus lets the keyboard reach the chart, so that screen readers can read its description.
    // The dotted frame in paintEvent marks this focus.
    setFocusPolicy(Qt::TabFocus);
    platform::SetAccessibleRole(this, QAccessible::Chart);
    setAccessibleName(QStringLiteral("Herzfrequenz \u00fcber die Zeit"));
}

void TSessionChartWidget::SetSession(const sessions::TZoneTime* time,
                                     const zones::TZoneBounds& zones,
                                     std::vector<chart::TPlanSpan> plan) {
    // The pointer is not owned. TFSession passes the address of its own stored session and calls
    // this again on every Refresh.
    FTime = time;
    FZones = zones;
    FPlan = std::move(plan);
    update();
}

void TSessionChartWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // With no session and default zones there is nothing to draw, so only the placeholder text is
    // shown on white.
    if (!FTime && FZones == zones::TZoneBounds{}) {
        painter.fillRect(rect(), Qt::white);
        painter.setPen(Qt::darkGray);
        painter.drawText(rect(), Qt::AlignCenter, NoSessionText());
        return;
    }
    // Before a file is read the zones are known: their bands and the axes, without a curve.
    static const sessions::TZoneTime none;
    chart::PaintSessionChart(painter, QSizeF(size()), FTime ? *FTime : none, FZones,
                             chart::SessionChartFont(12),
                             FTime ? FPlan : std::vector<chart::TPlanSpan>{});
    if (!FTime) {
        painter.setPen(Qt::darkGray);
        painter.drawText(rect(), Qt::AlignCenter, NoSessionText());
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 0, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

TBandBarsWidget::TBandBarsWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SessionBars"));
    setFocusPolicy(Qt::TabFocus);
    platform::SetAccessibleRole(this, QAccessible::Chart);
    setAccessibleName(QStringLiteral("Zeit in den Bereichen"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TBandBarsWidget::SetRows(std::vector<chart::TBandRow> rows) {
    FRows = std::move(rows);
    setAccessibleDescription(chart::BandSummary(FRows));
    // updateGeometry is called because the hinted height depends on the number of rows.
    updateGeometry();
    update();
}

QSize TBandBarsWidget::sizeHint() const {
    return {560, int(FRows.size()) * (RowHeight + RowGap) + RowGap};
}

QSize TBandBarsWidget::minimumSizeHint() const {
    // The minimum width is 320. The height equals the hint, matching the fixed vertical size
    // policy.
    return {320, sizeHint().height()};
}

void TBandBarsWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QFontMetrics metrics(font());
    // Widths are measured over all rows so the bars and values line up in columns. The value width
    // allows for "  100,0 %" as the widest share.
    int labelWidth = 0, valueWidth = 0;
    for (const chart::TBandRow& r : FRows) {
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(r.Label));
        valueWidth = std::max(valueWidth,
                              metrics.horizontalAdvance(r.Duration + QStringLiteral("  100,0 %")));
    }
    const int barLeft = labelWidth + 12;
    // On a wide window the bars stop growing, so that each value stays near its band's name
    // instead of at the far edge.
    constexpr int MaxBarRoom = 480;
    // Example: width 800, labels 100 (barLeft 112), values 150 gives 800 − 112 − 150 − 16 = 522,
    // which is clamped to 480. A very narrow window still keeps 10 pixels.
    const int barRoom = std::clamp(width() - barLeft - valueWidth - 16, 10, MaxBarRoom);
    int y = RowGap;
    for (const chart::TBandRow& r : FRows) {
        const QRect row(0, y, width(), RowHeight);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(row.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, r.Label);
        // ShareTenths counts tenths of a percent, where 1000 means the whole. For example, 253
        // with barRoom 480 gives 121.44, which rounds to 121 pixels.
        const int length = qRound(barRoom * r.ShareTenths / 1000.0);
        // Each bar is at least 1 pixel wide, so an empty band still shows a mark in its colour.
        // The grey track behind it spans the full bar room.
        const QRect bar(barLeft, y + 4, std::max(length, 1), RowHeight - 8);
        painter.fillRect(QRect(barLeft, y + 4, barRoom, RowHeight - 8), QColor(0xF0, 0xF0, 0xF0));
        painter.fillRect(bar, r.Color);
        painter.setPen(QPen(r.Color.darker(140), 0));
        painter.drawRect(bar.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(barLeft + barRoom + 8, y, valueWidth + 4, RowHeight),
                         Qt::AlignRight | Qt::AlignVCenter,
                         r.Duration + QStringLiteral("  ") + r.Share);
        y += RowHeight + RowGap;
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 0, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// The window has a parent but is still its own top-level window, because of Qt::Window.
TFSession::TFSession(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("FSession"));
    setWindowTitle(QStringLiteral("Trainingsauswertung"));
    setFont(platform::PixelFont(QStringLiteral("Arial"), 13));

    StartLabel = new QLabel(this);
    StartLabel->setObjectName(QStringLiteral("StartLabel"));
    NoteLabel = new QLabel(this);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    NoteLabel->setAccessibleName(QStringLiteral("Hinweis"));
    NoteLabel->setWordWrap(true);
    // Dark red on the window's ground: a warning that stays readable in grey as well.
    NoteLabel->setStyleSheet(QStringLiteral("color: #8B1A1A; font-weight: bold;"));
    NoteLabel->hide();
    LegsLabel = new QLabel(this);
    LegsLabel->setObjectName(QStringLiteral("LegsLabel"));
    LegsLabel->setAccessibleName(QStringLiteral("Teile des Trainings"));
    LegsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    LegsLabel->hide();
    Chart = new TSessionChartWidget(this);
    Bars = new TBandBarsWidget(this);
    PlanLabel = new QLabel(this);
    PlanLabel->setObjectName(QStringLiteral("PlanLabel"));
    PlanLabel->setAccessibleName(QStringLiteral("Plan gegen Training"));
    PlanLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    PlanLabel->setFocusPolicy(Qt::TabFocus);
    // The table's columns line up in a fixed-pitch font, as the companion prints it.
    PlanLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    PlanLabel->hide();
    PlanButton = new QPushButton(QStringLiteral("&Plan öffnen…"), this);
    PlanButton->setObjectName(QStringLiteral("PlanButton"));
    PlanButton->setToolTip(QStringLiteral("Das Training mit einem FIT-Workout vergleichen"));
    connect(PlanButton, &QPushButton::clicked, this,
            [this] { platform::Guard([this] { ChoosePlanFile(); }); });

    auto* facts = new QGridLayout;
    // Column c of facts uses grid columns 3c for the caption and 3c+1 for the value. Column 2 is a
    // gap and column 5 stretches. Each value is selectable, reachable by Tab, and named by its
    // caption.
    const auto fact = [&](int row, int column, const QString& caption) {
        auto* name = new QLabel(caption, this);
        auto* value = new QLabel(this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        value->setFocusPolicy(Qt::TabFocus);
        value->setAccessibleName(caption);
        name->setBuddy(value);
        facts->addWidget(name, row, column * 3);
        facts->addWidget(value, row, column * 3 + 1);
        return value;
    };
    MovingLabel = fact(0, 0, QStringLiteral("Bewegungszeit"));
    PausedLabel = fact(1, 0, QStringLiteral("Pausen"));
    AverageLabel = fact(0, 1, QStringLiteral("mittlere Herzfrequenz"));
    MaximumLabel = fact(1, 1, QStringLiteral("h\u00f6chste Herzfrequenz"));
    // Each value right beside its name and the two pairs a little apart, however wide the
    // window: the room to spare goes to the right of them, not between name and value.
    facts->setColumnMinimumWidth(2, 32);
    facts->setColumnStretch(5, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StartLabel);
    layout->addWidget(NoteLabel);
    layout->addWidget(Chart, 1);
    layout->addWidget(Bars);
    layout->addWidget(LegsLabel);
    layout->addLayout(facts);
    layout->addWidget(PlanLabel);
    layout->addWidget(PlanButton, 0, Qt::AlignLeft);

    // The tab order goes from the chart, through the bars and values, to the plan and its button.
    setTabOrder(Chart, Bars);
    setTabOrder(Bars, MovingLabel);
    setTabOrder(MovingLabel, PausedLabel);
    setTabOrder(PausedLabel, AverageLabel);
    setTabOrder(AverageLabel, MaximumLabel);
    setTabOrder(MaximumLabel, PlanLabel);
    setTabOrder(PlanLabel, PlanButton);
    resize(760, 620);
    // On a small or strongly scaled screen the window yields to the room there is, centred,
    // as the main window does; its own minimum keeps every row of values in view.
    layout->activate();
    platform::CentreOnScreen(this);
    // The first Refresh shows the empty state until a session arrives.
    Refresh();
}

void TFSession::ShowSession(const QString& fileName, const sessions::TZoneTime& time,
                            const zones::TZoneBounds& zones) {
    FFileName = fileName;
    FZones = zones;
    // Plan steps chosen earlier are not cleared here. They are checked again against the new
    // session.
    FTime = time;
    Refresh();
}

void TFSession::SetHFmax(int hfmax) {
    // If HFmax is unchanged, nothing is redrawn.
    if (hfmax == FHFmax)
        return;
    FHFmax = hfmax;
    Refresh();
}

void TFSession::SetPlanSteps(std::vector<sessions::TFitStep> steps, const QString& name) {
    FPlanSteps = std::move(steps);
    FPlanName = name;
    Refresh();
}

void TFSession::ChoosePlanFile() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Plan öffnen"), QString(),
        QStringLiteral("FIT-Workouts (*.fit *.FIT)"), nullptr, QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    // A reading error from ReadWorkoutSteps passes out to the button's Guard, and the previous
    // plan stays.
    SetPlanSteps(
        sessions::ReadWorkoutSteps(QFile::encodeName(path).toStdString(), name.toStdString()),
        name);
}

void TFSession::SetZones(const zones::TZoneBounds& zones) {
    if (zones == FZones)
        return;
    FZones = zones;
    if (FTime)
        FTime = sessions::WithZones(*FTime, zones);
    Refresh();
}

// Refresh is the one place where every label, the chart and the bars are derived from FTime,
// FZones, FHFmax and the plan steps.
void TFSession::Refresh() {
    setWindowTitle(FTime ? QStringLiteral("Trainingsauswertung \u2013 ") + FFileName
                         : QStringLiteral("Trainingsauswertung"));
    Chart->SetSession(FTime ? &*FTime : nullptr, FZones);
    if (!FTime) {
        // The bands as they will be counted, all still empty.
        Bars->SetRows(FZones == zones::TZoneBounds{}
                          ? std::vector<chart::TBandRow>{}
                          : chart::BandRows(sessions::TZoneTime{}, FZones));
        StartLabel->setText(NoSessionText());
        for (QLabel* l : {MovingLabel, PausedLabel, AverageLabel, MaximumLabel})
            l->clear();
        NoteLabel->hide();
        LegsLabel->hide();
        PlanLabel->hide();
        // The plan and any plan problem are cleared, so UpdateReport passes nothing stale.
        FPlan.reset();
        FPlanProblem.clear();
        Chart->setAccessibleDescription(QString());
        return;
    }
    const sessions::TZoneTime& t = *FTime;
    // The plan chosen, or the one the watch followed and wrote into the file.
    FPlan.reset();
    FPlanProblem.clear();
    // A plan chosen from a file takes the place of the workout the watch recorded.
    const std::vector<sessions::TFitStep>& steps = FPlanSteps.empty() ? t.WorkoutSteps : FPlanSteps;
    QString planText;
    if (!steps.empty()) {
        const QString source = FPlanSteps.empty() ? QStringLiteral("Workout der Uhr")
                                                  : QStringLiteral("Plan ") + FPlanName;
        try {
            // An HFmax of 0 or below means none is known, so the check uses zones::HFmaxDefault.
            FPlan = sessions::CheckPlan(t, steps, FHFmax > 0 ? FHFmax : zones::HFmaxDefault);
            planText = QStringLiteral("Plan gegen Training (") + source + QStringLiteral("):\n") +
                       QString::fromStdString(sessions::PlanTableText(*FPlan)).trimmed();
        } catch (const sessions::EPlanError& e) {
            // The plan error's text replaces the table. It is also kept in FPlanProblem for the
            // printed report.
            FPlanProblem = e.Message();
            planText = QStringLiteral("Plan gegen Training (") + source + QStringLiteral("): ") +
                       FPlanProblem;
        }
    }
    PlanLabel->setText(planText);
    PlanLabel->setVisible(!planText.isEmpty());
    Chart->SetSession(&t, FZones,
                      FPlan ? chart::PlanSpans(t, *FPlan) : std::vector<chart::TPlanSpan>{});
    Bars->SetRows(chart::BandRows(t, FZones));
    // The chart's content as text, as the zone chart gives it: the bars' readings.
    Chart->setAccessibleDescription(Bars->accessibleDescription());
    StartLabel->setText(report::SessionStartText(t) + QStringLiteral(" \u2013 ") +
                        report::SessionWhatText(t));
    MovingLabel->setText(QString::fromStdString(sessions::DurationText(t.MovingMs)));
    PausedLabel->setText(QString::fromStdString(sessions::DurationText(t.PausedMs)));
    AverageLabel->setText(Rate(t.AverageHeartRate));
    // A missing maximum shows as a dash instead of "0 s/min".
    MaximumLabel->setText(t.MaxHeartRate == sessions::NoHeartRate ? QStringLiteral("\u2013")
                                                                  : Rate(t.MaxHeartRate));
    const QString note = QString::fromStdString(sessions::TruncationText(t));
    // The period is added only to a non-empty note, so an empty note keeps the label hidden.
    NoteLabel->setText(note.isEmpty() ? note : note + QStringLiteral("."));
    NoteLabel->setVisible(!note.isEmpty());
    QStringList legs;
    for (std::size_t i = 0; i < t.Legs.size(); ++i)
        legs << report::LegText(t, i) + QStringLiteral(": ") +
                    QString::fromStdString(sessions::DurationText(t.Legs[i].MovingMs)) +
                    QStringLiteral(", ") + report::LegZonesText(t.Legs[i]);
    LegsLabel->setText(legs.join(u'\n'));
    LegsLabel->setVisible(!legs.isEmpty());
}
