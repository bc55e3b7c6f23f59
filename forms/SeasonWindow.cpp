// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/SeasonWindow.h"

#include "diary/Diary.h"
#include "platform/ErrorBox.h"
#include "report/PreviewWindow.h"
#include "report/SeasonPage.h"

#include <QAccessible>
#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

// Shows the season's weeks and lets the user pick one by mouse or keyboard. Mouse tracking lets
// hovering report weeks without a button press. Each change of the shown week is announced through
// WeekShown.
TSeasonChartView::TSeasonChartView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SeasonChart"));
    setAccessibleName(QStringLiteral("Saison: Wochen und Belastung"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(400, 260);
}

// Keeps the old selection by index while it is still in range; otherwise it selects the last week.
// Example: week 5 was selected and the new model has 3 weeks, so week 2 is selected. An empty
// model gives 3-1... rather 0 - 1 = -1, so nothing is selected. Selected is reset to -1 first, so
// Select's fallback for an out-of-range index cannot revive a stale index.
void TSeasonChartView::SetModel(chart::TSeasonChartModel model, std::vector<QString> weekTexts) {
    const int selected = FModel.Selected;
    FModel = std::move(model);
    FTexts = std::move(weekTexts);
    FHovered = -1;
    FModel.Selected = -1;
    Select(selected >= 0 && selected < int(FModel.Weeks.size()) ? selected
                                                                : int(FModel.Weeks.size()) - 1);
    update();
}

// An index outside the weeks falls back to the current selection, or to -1 when there are no
// weeks. FTexts must hold one text per week. The accessible description carries the week's text,
// and WeekShown is emitted even when the week did not change.
void TSeasonChartView::Select(int week) {
    if (week < 0 || week >= int(FModel.Weeks.size()))
        week = FModel.Weeks.empty() ? -1 : FModel.Selected;
    FModel.Selected = week;
    setAccessibleDescription(week >= 0 ? FTexts[std::size_t(week)] : QString());
    if (QAccessible::isActive()) {
        QAccessibleEvent e(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&e);
    }
    update();
    emit WeekShown(week);
}

void TSeasonChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    chart::PaintSeasonChart(p, QSizeF(size()), FModel, chart::SeasonChartFont());
    // With focus but no week to highlight, a dotted frame marks the focus instead.
    if (hasFocus() && FModel.Selected < 0) {
        p.setPen(QPen(palette().highlight().color(), 0, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TSeasonChartView::mouseMoveEvent(QMouseEvent* e) {
    // The layout is recomputed on every move. The signal is sent only when the hovered week
    // changes. Hovering off the weeks shows the selected week again.
    const int week = chart::LayoutSeasonChart(FModel, QSizeF(size()), chart::SeasonChartFont())
                         .WeekAt(e->position());
    if (week != FHovered) {
        FHovered = week;
        emit WeekShown(week >= 0 ? week : FModel.Selected);
    }
}

void TSeasonChartView::mousePressEvent(QMouseEvent* e) {
    const int week = chart::LayoutSeasonChart(FModel, QSizeF(size()), chart::SeasonChartFont())
                         .WeekAt(e->position());
    // A click outside every week leaves the selection as it is.
    if (week >= 0)
        Select(week);
}

// Leaving the widget restores the display of the selected week, but only if a hover had replaced
// it.
void TSeasonChartView::leaveEvent(QEvent*) {
    if (FHovered >= 0) {
        FHovered = -1;
        emit WeekShown(FModel.Selected);
    }
}

// Arrow keys clamp at both ends, so Left on week 0 stays on week 0. With no weeks, `last` is -1
// and every key ends in Select's -1. Keys not handled here, such as Tab, go to the base class.
void TSeasonChartView::keyPressEvent(QKeyEvent* e) {
    const int last = int(FModel.Weeks.size()) - 1;
    switch (e->key()) {
    case Qt::Key_Left:
        Select(std::max(0, FModel.Selected - 1));
        break;
    case Qt::Key_Right:
        Select(std::min(last, FModel.Selected + 1));
        break;
    case Qt::Key_Home:
        Select(0);
        break;
    case Qt::Key_End:
        Select(last);
        break;
    default:
        QWidget::keyPressEvent(e);
    }
}

// Picks the athlete with the given id from the diary. If none matches, FAthlete stays
// default-constructed. The diary is held by reference and must outlive the window. The constructor
// reads no sessions; the chart stays empty until Load runs.
TFSeason::TFSeason(diary::TDiary& diary, qint64 athleteId, QWidget* parent)
    : QWidget(parent, Qt::Window), FDiary(diary) {
    setObjectName(QStringLiteral("FSeason"));
    for (const diary::TDiaryAthlete& a : FDiary.Athletes())
        if (a.Id == athleteId)
            FAthlete = a;
    setWindowTitle(QStringLiteral("Saisonübersicht \u2013 ") + FAthlete.Name);

    WeeksEdit = new QSpinBox(this);
    WeeksEdit->setObjectName(QStringLiteral("WeeksEdit"));
    // The range runs from 4 to 104 weeks, with 12 weeks at the start.
    WeeksEdit->setRange(4, 104);
    WeeksEdit->setValue(12);
    WeeksEdit->setSuffix(QStringLiteral(" Wochen"));
    UntilEdit = new QDateEdit(QDate::currentDate(), this);
    UntilEdit->setObjectName(QStringLiteral("UntilEdit"));
    UntilEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    UntilEdit->setCalendarPopup(true);
    auto* weeksCaption = new QLabel(QStringLiteral("&Zeitraum:"), this);
    weeksCaption->setBuddy(WeeksEdit);
    auto* untilCaption = new QLabel(QStringLiteral("&bis zur Woche vom"), this);
    untilCaption->setBuddy(UntilEdit);
    PrintButton = new QPushButton(QStringLiteral("&Drucken\u2026"), this);

    Chart = new TSeasonChartView(this);
    auto* chartCaption = new QLabel(
        QStringLiteral("&Wochen (Pfeiltasten wählen eine Woche, ihre Werte stehen darunter)"),
        this);
    chartCaption->setBuddy(Chart);
    WeekLabel = new QLabel(this);
    WeekLabel->setObjectName(QStringLiteral("WeekLabel"));
    WeekLabel->setWordWrap(true);
    WeekLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    WeekLabel->setFocusPolicy(Qt::StrongFocus);
    DistributionLabel = new QLabel(this);
    DistributionLabel->setObjectName(QStringLiteral("DistributionLabel"));
    DistributionLabel->setWordWrap(true);

    WeekSessions = new QListWidget(this);
    WeekSessions->setObjectName(QStringLiteral("WeekSessions"));
    WeekSessions->setAccessibleName(QStringLiteral("Trainings der Woche"));
    // Wide enough for a usual line whole, scroll bar and frame included.
    WeekSessions->setMinimumWidth(
        std::max(230, WeekSessions->fontMetrics().horizontalAdvance(
                          QStringLiteral("Mo. 28.06. 18:00  Radfahren  2:30:00, Belastung 999")) +
                          WeekSessions->verticalScrollBar()->sizeHint().width() +
                          2 * WeekSessions->frameWidth() + 12));
    // One line each in one font: the list measures one item, not every week's every one.
    WeekSessions->setUniformItemSizes(true);
    auto* sessionsCaption = new QLabel(QStringLiteral("&Trainings der Woche"), this);
    sessionsCaption->setBuddy(WeekSessions);

    SettingFromEdit = new QDateEdit(QDate::currentDate(), this);
    SettingFromEdit->setObjectName(QStringLiteral("SettingFromEdit"));
    SettingFromEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    SettingFromEdit->setCalendarPopup(true);
    HFmaxEdit = new QSpinBox(this);
    HFmaxEdit->setObjectName(QStringLiteral("HFmaxEdit"));
    // QSpinBox clamps setValue to its range. A stored HFmax outside 80–250, or a level outside
    // 0–6, is shown at the nearest bound.
    HFmaxEdit->setRange(80, 250);
    LevelEdit = new QSpinBox(this);
    LevelEdit->setObjectName(QStringLiteral("LevelEdit"));
    LevelEdit->setRange(0, 6);
    ApplyButton = new QPushButton(QStringLiteral("Ü&bernehmen"), this);
    ApplyButton->setObjectName(QStringLiteral("ApplyButton"));
    auto* setting = new QFormLayout;
    setting->addRow(QStringLiteral("&ab"), SettingFromEdit);
    setting->addRow(QStringLiteral("&HFmax"), HFmaxEdit);
    setting->addRow(QStringLiteral("&Leistungszustand"), LevelEdit);
    setting->addRow(ApplyButton);

    auto* top = new QHBoxLayout;
    top->addWidget(weeksCaption);
    top->addWidget(WeeksEdit);
    top->addWidget(untilCaption);
    top->addWidget(UntilEdit);
    top->addStretch(1);
    top->addWidget(PrintButton);
    auto* left = new QVBoxLayout;
    left->addWidget(chartCaption);
    left->addWidget(Chart, 1);
    left->addWidget(WeekLabel);
    left->addWidget(DistributionLabel);
    auto* right = new QVBoxLayout;
    right->addWidget(sessionsCaption);
    right->addWidget(WeekSessions, 1);
    auto* settingCaption = new QLabel(QStringLiteral("Einstellung ab einem Tag"), this);
    right->addWidget(settingCaption);
    right->addLayout(setting);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    using platform::Guard;
    // A new week count only recomputes from the sessions already read. A new end date reloads them
    // from the diary.
    connect(WeeksEdit, &QSpinBox::valueChanged, this, [this] { Guard([this] { Recompute(); }); });
    connect(UntilEdit, &QDateEdit::dateChanged, this,
            [this] { Guard([this] { Load(UntilEdit->date()); }); });
    connect(Chart, &TSeasonChartView::WeekShown, this, [this](int w) { ShowWeek(w); });
    connect(ApplyButton, &QPushButton::clicked, this, [this] {
        Guard([this] {
            ApplySetting(SettingFromEdit->date(), HFmaxEdit->value(), LevelEdit->value());
        });
    });
    connect(PrintButton, &QPushButton::clicked, this, [this] { Guard([this] { ShowPreview(); }); });
    resize(1100, 640);
}

// The blocker stops setDate from firing dateChanged, which would call Load again. Sessions are
// read up to midnight UTC nine days after the start of the week of `until`. The edits then show
// the setting in force on `until`.
void TFSeason::Load(const QDate& until) {
    // The sessions are read once; settings and range changes are arithmetic on them.
    if (UntilEdit->date() != until) {
        const QSignalBlocker block(UntilEdit);
        UntilEdit->setDate(until);
    }
    const QDate end = diary::WeekStart(until).addDays(9);
    FStored = FDiary.CountedSessions(FAthlete.Id,
                                     QDateTime(end, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
    FSettings = FDiary.Settings(FAthlete.Id);
    const diary::TDiarySetting now = diary::SettingOn(FSettings, until);
    HFmaxEdit->setValue(now.HFmax);
    LevelEdit->setValue(now.Level);
    Recompute();
}

// Starts from the setting in force on `from`, so any fields besides the day, HFmax and level carry
// over. After storing, the settings are re-read and the season is recomputed; the stored sessions
// are not read again.
void TFSeason::ApplySetting(const QDate& from, int hfmax, int level) {
    diary::TDiarySetting s = diary::SettingOn(FSettings, from);
    s.From = from;
    s.HFmax = hfmax;
    s.Level = level;
    FDiary.SetSettingFrom(FAthlete.Id, s);
    FSettings = FDiary.Settings(FAthlete.Id);
    Recompute();
}

void TFSeason::Recompute() {
    // The chosen week stays chosen by its day, not by its place, when the range changes.
    const int chosen = Chart->Selected();
    // Remembers the selected week by its start day, since indices shift when the range changes.
    // Example: going from 12 weeks to 8 weeks moves the same week four places to the left.
    const QDate chosenStart = chosen >= 0 && std::size_t(chosen) < FSeason.Weeks.size()
                                  ? FSeason.Weeks[std::size_t(chosen)].Start
                                  : QDate();
    diary::TSeasonOptions o;
    o.Until = UntilEdit->date();
    o.Weeks = WeeksEdit->value();
    FSeason = diary::SeasonOf(FAthlete, FSettings, FStored, o);
    std::vector<QString> texts;
    texts.reserve(FSeason.Weeks.size());
    // One text per week, in week order, as SetModel's selection and accessible description
    // require.
    for (std::size_t i = 0; i < FSeason.Weeks.size(); ++i)
        texts.push_back(report::SeasonWeekText(FSeason, i));
    Chart->SetModel(report::SeasonChartModel(FSeason), std::move(texts));
    // The week with the remembered start day is selected again. If that week fell out of the
    // range, the last week is selected.
    int select = int(FSeason.Weeks.size()) - 1;
    for (std::size_t i = 0; i < FSeason.Weeks.size(); ++i)
        if (FSeason.Weeks[i].Start == chosenStart)
            select = int(i);
    Chart->Select(select);
    DistributionLabel->setText(QStringLiteral("Verteilung ") + report::SeasonRangeText(FSeason) +
                               QStringLiteral(": ") +
                               diary::DistributionText(FSeason.Distribution));
}

// Any index outside the weeks, including -1 from an empty chart, clears both the label and the
// list.
void TFSeason::ShowWeek(int week) {
    WeekSessions->clear();
    if (week < 0 || std::size_t(week) >= FSeason.Weeks.size()) {
        WeekLabel->clear();
        return;
    }
    WeekLabel->setText(report::SeasonWeekText(FSeason, std::size_t(week)));
    const QLocale german(QLocale::German);
    for (std::size_t i : FSeason.Weeks[std::size_t(week)].Sessions) {
        const diary::TSeasonSession& s = FSeason.Sessions[i];
        // Shows the local start time with German day names, the sport (or a dash for sport -1),
        // the moving time, and the load rounded to a whole number.
        const QString text =
            QStringLiteral("%1  %2  %3, Belastung %4")
                .arg(german.toString(QDateTime::fromMSecsSinceEpoch(s.StartMs).toLocalTime(),
                                     QStringLiteral("ddd dd.MM. HH:mm")),
                     s.Sport >= 0 ? QString::fromStdString(sessions::SportLabel(s.Sport, -1))
                                  : QStringLiteral("\u2013"),
                     QString::fromStdString(sessions::DurationText(s.MovingMs)))
                .arg(qRound(s.Load));
        WeekSessions->addItem(text);
    }
    // An empty week shows a placeholder line rather than a blank list.
    if (WeekSessions->count() == 0)
        WeekSessions->addItem(QStringLiteral("keine Trainings"));
}

void TFSeason::ShowPreview() {
    // A modal preview built from the season as it currently stands; later changes do not reach an
    // open preview.
    report::TPreviewWindow preview(report::SeasonPage(FSeason), this);
    preview.exec();
}
