// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Main.h"
#include "forms/Application.h"

#include "forms/MainHost.h"
#include "forms/Parameter.h"
#include "forms/Splash.h"
#include "forms/Stammdaten.h"

#include "chart/ChartSeries.h"
#include "chart/ChartWidget.h"
#include "chart/ZoneBars.h"
#include "charttools/ChartExport.h"
#include "platform/Accessibility.h"
#include "platform/Activation.h"
#include "platform/Buttons.h"
#include "platform/Desktop.h"
#include "platform/Edits.h"
#include "platform/ErrorBox.h"
#include "platform/Files.h"
#include "platform/Image.h"
#include "platform/RadioGroup.h"
#include "platform/Skin.h"
#include "platform/TextRules.h"
#include "platform/TrackBar.h"
#include "platform/WebLabel.h"
#include "report/AdviceTexts.h"
#include "report/PreviewWindow.h"
#include "report/RecommendationReport.h"
#include "zones/Zones.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>
#include <cerrno>
#include <unistd.h>

// Points at the main window while it exists. The constructor sets it, and the destructor clears it
// only if it still points at this window.
TFMain* FMain = nullptr;

namespace {

// The panel's height in the window's design (client height minus the status bar).
constexpr int DesignPanelHeight = 554;

const QString Arial = QStringLiteral("Arial");
const QString Tahoma = QStringLiteral("Tahoma");

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->move(x, y);
    label->adjustSize();
    return label;
}

} // namespace

// The order matters. Controls must exist before Wire connects them, and ppReport1 and the wiring
// are in place before AttachFeatures hands the host to the features. FormCreate runs last and
// activates the skin.
TFMain::TFMain(QWidget* parent) : QMainWindow(parent) {
    FMain = this;
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(QStringLiteral("Vazazadizuzevevadurez nach Prof. Dr. Quillmaren Version 1.2"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(platform::PixelFont(Tahoma, 11));
    sSkinProvider1 = new platform::TsSkinProvider(this);
    sSkinManager1 = new platform::TsSkinManager(this);
    sSkinManager1->setObjectName(QStringLiteral("sSkinManager1"));

    // The timer counts from the window's creation on; the event loop delivers its tick.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // A single tick 500 ms after creation runs Timer1Timer, which shows the splash. FormActivate
    // hides the splash once the window is activated.
    Timer1->setInterval(500);
    Timer1->setSingleShot(true);
    Timer1->start();

    CreateControls();
    ppReport1 = std::make_unique<report::TRecommendationReport>();
    Wire();
    Host = new TMainHost(this);
    AttachFeatures(*Host);
    platform::Guard([this] { FormCreate(); });
}

TFMain::~TFMain() {
    if (FMain == this)
        FMain = nullptr;
}

// The panel is built first because every other group is placed on it at fixed pixel positions. The
// tab order can be set only once all controls exist.
void TFMain::CreateControls() {
    QWidget* panel = CreatePanelAndChart();
    CreateHeartRateControls(panel);
    CreateAthleteControls(panel);
    CreateLevelControls(panel);
    CreateBottomControls(panel);
    CreateStatusBar();
    SetTabOrder();
    // Client area 792 x 573: with the system's frame that is the smallest window, 800 x 600.
    resize(792, 573);
    setMinimumSize(792, 573);
}

// The client row holds the fixed 321-pixel panel, inside a scroll area, on the left and the chart
// on the right, which takes all remaining width. The panel is returned as the parent for the other
// controls.
QWidget* TFMain::CreatePanelAndChart() {
    auto* client = new QWidget(this);
    auto* row = new QHBoxLayout(client);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    setCentralWidget(client);

    sPanel3 = new QFrame(client);
    sPanel3->setObjectName(QStringLiteral("sPanel3"));
    platform::SetSkinSection(sPanel3, "PANEL");
    sPanel3->setFont(platform::PixelFont(Arial, 13));
    sPanel3->setFixedWidth(321);
    // Never shorter than its design: on a screen too small for the window (a large scale
    // factor) the panel scrolls instead of stacking its controls on one another.
    sPanel3->setMinimumHeight(DesignPanelHeight);
    FPanelScroll = new QScrollArea(client);
    FPanelScroll->setObjectName(QStringLiteral("PanelScroll"));
    FPanelScroll->setFrameShape(QFrame::NoFrame);
    FPanelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // widgetResizable lets the panel grow to the scroll area's height. Each such resize reaches
    // PlacePanelBottom through the panel's event filter.
    FPanelScroll->setWidgetResizable(true);
    FPanelScroll->setWidget(sPanel3);
    FPanelScroll->setFixedWidth(321);
    FPanelScroll->setFocusPolicy(Qt::NoFocus);
    // Resizes of the scroll area decide whether it widens for a scroll bar; see eventFilter.
    FPanelScroll->installEventFilter(this);
    row->addWidget(FPanelScroll);

    Chart1 = new chart::TChartWidget(client);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setMinimumSize(0, 0);
    // The zones are the program's result: screen readers get them as the chart's text.
    platform::SetAccessibleRole(Chart1, QAccessible::Chart);
    Chart1->setAccessibleName(Chart1->Settings().Title);
    Chart1->setFocusPolicy(Qt::TabFocus);
    row->addWidget(Chart1, 1);
    return sPanel3;
}

void TFMain::CreateHeartRateControls(QWidget* p) {
    sLabel7 =
        MakeLabel(p, QStringLiteral("Parameter"), 24, 64, platform::PixelFont(Arial, 16, true));
    sLabel1 = MakeLabel(p, QStringLiteral("Maximale Herzfrequenz (HFmax)"), 26, 110,
                        platform::PixelFont(Arial, 12));

    sEdit1 = new platform::TsEdit(p);
    sEdit1->setObjectName(QStringLiteral("sEdit1"));
    sEdit1->setFont(platform::PixelFont(Arial, 13));
    sEdit1->setGeometry(28, 131, 33, 24);
    // At most three digits, so a typed HFmax cannot exceed 999. 190 is shown before any entry.
    sEdit1->setMaxLength(3);
    sEdit1->setText(QStringLiteral("190"));
    // Screen readers announce the edit with the label's text, and the label's mnemonic moves the
    // focus to it.
    sEdit1->setAccessibleName(sLabel1->text());
    sLabel1->setBuddy(sEdit1);

    sBitBtn2 = new platform::TsBitBtn(p);
    sBitBtn2->setObjectName(QStringLiteral("sBitBtn2"));
    sBitBtn2->setText(QStringLiteral("Faustformel anwenden"));
    sBitBtn2->setFont(platform::PixelFont(Arial, 11));
    sBitBtn2->setGeometry(73, 131, 127, 25);
}

void TFMain::CreateAthleteControls(QWidget* p) {
    // Two choices from zones::GenderNames, with male selected at start. The item index is the
    // gender Calculate passes to ComputeZones.
    sRadioGroup2 = new platform::TsRadioGroup(p);
    sRadioGroup2->setObjectName(QStringLiteral("sRadioGroup2"));
    sRadioGroup2->setTitle(QStringLiteral("Geschlecht"));
    sRadioGroup2->SetItems(
        {QString::fromUtf8(zones::GenderNames()[0]), QString::fromUtf8(zones::GenderNames()[1])});
    sRadioGroup2->SetItemIndex(zones::GenderMale);
    sRadioGroup2->setGeometry(26, 198, 86, 68);

    sLabel8 = MakeLabel(p, QStringLiteral("Emfpehlung f\u00fcr die Sportart"), 131, 198,
                        platform::PixelFont(Arial, 12));
    // The sport label and list are built but hidden. Calculate still reads the list, so the sport
    // stays SportRunning unless code changes its index.
    sLabel8->hide();

    sComboBox1 = new QComboBox(p);
    sComboBox1->setObjectName(QStringLiteral("sComboBox1"));
    platform::SetSkinSection(sComboBox1, "COMBOBOX");
    for (const char* sport : zones::SportNames())
        sComboBox1->addItem(QString::fromUtf8(sport));
    sComboBox1->setCurrentIndex(zones::SportRunning);
    sComboBox1->setGeometry(131, 226, 141, 24);
    sComboBox1->hide();
}

void TFMain::CreateLevelControls(QWidget* p) {
    sLabel2 = MakeLabel(p, QStringLiteral("aktueller Leistungszustand"), 28, 312,
                        platform::PixelFont(Arial, 12));

    sTrackBar1 = new platform::TsTrackBar(p);
    sTrackBar1->setObjectName(QStringLiteral("sTrackBar1"));
    // Range and start value come from zones, and Calculate reads the position directly as the
    // level.
    sTrackBar1->setRange(zones::LevelMin, zones::LevelMax);
    sTrackBar1->setValue(zones::LevelDefault);
    sTrackBar1->setSingleStep(2);
    sTrackBar1->setPageStep(1);
    sTrackBar1->setGeometry(26, 333, 231, 33);
    sTrackBar1->setAccessibleName(sLabel2->text());
    sLabel2->setBuddy(sTrackBar1);
    // Gives the text screen readers hear for a position. The three named positions get their name
    // before "Stufe n von max"; the others get the step alone.
    sTrackBar1->SetValueText([](int position) {
        // The positions the scale names, and the steps between them.
        const QString step = QStringLiteral("Stufe %1 von %2").arg(position).arg(zones::LevelMax);
        switch (position) {
        case zones::LevelMin:
            return QStringLiteral("Einsteiger (%1)").arg(step);
        case zones::LevelDefault:
            return QStringLiteral("Fitnesssportler (%1)").arg(step);
        case zones::LevelMax:
            return QStringLiteral("Leistungssportler (%1)").arg(step);
        default:
            return step;
        }
    });

    const QFont levelFont = platform::PixelFont(Tahoma, 11);
    // Captions under the track bar at its start, middle and end.
    sLabel3 = MakeLabel(p, QStringLiteral("Einsteiger"), 26, 364, levelFont);
    sLabel5 = MakeLabel(p, QStringLiteral("Fitnesssportler"), 115, 364, levelFont);
    sLabel4 = MakeLabel(p, QStringLiteral("Leistungssportler"), 199, 364, levelFont);
}

// The print button and the maker's lines keep their distance to the panel's bottom.
void TFMain::CreateBottomControls(QWidget* p) {
    sBitBtn1 = new platform::TsBitBtn(p);
    sBitBtn1->setObjectName(QStringLiteral("sBitBtn1"));
    sBitBtn1->setText(QStringLiteral("Empfehlung drucken"));
    sBitBtn1->setFont(platform::PixelFont(Arial, 13, true));
    sBitBtn1->setGeometry(60, 423, 197, 26);

    Image1 = new platform::TImage(p);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Drawn afresh at the screen's pixel density, so it stays sharp at any scaling.
    Image1->SetPictureSource([](const QSize& size, qreal ratio) {
        // Draws the logo at the logical size times the pixel ratio, then sets the ratio so it lays
        // out at the logical size. At 131 x 41 and ratio 2, that is a 262 x 82 image.
        QImage logo = report::MakerLogo((QSizeF(size) * ratio).toSize());
        logo.setDevicePixelRatio(ratio);
        return logo;
    });
    Image1->SetStretch(true);
    Image1->SetTransparent(true);
    Image1->setGeometry(7, 488, 131, 41);

    sWebLabel1 = new platform::TsWebLabel(p);
    sWebLabel1->setObjectName(QStringLiteral("sWebLabel1"));
    sWebLabel1->setFont(platform::PixelFont(Tahoma, 11));
    sWebLabel1->setText(report::MakerAddress());
    sWebLabel1->SetUrl(QUrl(report::MakerUrl()));
    sWebLabel1->SetNormalLook({QColor(0x80, 0x80, 0x80), false});
    // Grey normally, and the palette's window text colour while the pointer is over the link.
    sWebLabel1->SetHoverLook({palette().color(QPalette::WindowText), false});
    sWebLabel1->move(9, 488);
    sWebLabel1->adjustSize();

    sLabel6 = MakeLabel(p, QStringLiteral("med. Softwareentwicklung"), 7, 527,
                        platform::PixelFont(Arial, 11));
    // Its grey is its own, not the skin's.
    sLabel6->setStyleSheet(QStringLiteral("color: #808080; background: transparent;"));

    // Each of these records its distance from the design bottom, 554 minus its y. The print button
    // at y 423 keeps 131, so in a panel 654 tall it moves to 523.
    for (QWidget* w : {static_cast<QWidget*>(sBitBtn1), static_cast<QWidget*>(Image1),
                       static_cast<QWidget*>(sWebLabel1), static_cast<QWidget*>(sLabel6)})
        FBottomAnchored.append({w, DesignPanelHeight - w->y()});
    // From here on, every resize of the panel runs PlacePanelBottom.
    sPanel3->installEventFilter(this);
}

void TFMain::CreateStatusBar() {
    sStatusBar1 = new QStatusBar(this);
    sStatusBar1->setObjectName(QStringLiteral("sStatusBar1"));
    platform::SetSkinSection(sStatusBar1, "STATUSBAR");
    sStatusBar1->setFixedHeight(19);
    // Two empty status panels, each 50 pixels wide.
    for (int i = 0; i < 2; ++i) {
        auto* panel = new QLabel(sStatusBar1);
        panel->setFixedWidth(50);
        sStatusBar1->addWidget(panel);
    }
    setStatusBar(sStatusBar1);
}

void TFMain::SetTabOrder() {
    // Tab order; the hidden sport list is skipped by itself, the chart takes no focus.
    setTabOrder(sEdit1, sBitBtn2);
    setTabOrder(sBitBtn2, sTrackBar1);
    // The radio group's two buttons take the focus one by one, between the track bar and the sport
    // list.
    setTabOrder(sTrackBar1, sRadioGroup2->Button(0));
    setTabOrder(sRadioGroup2->Button(0), sRadioGroup2->Button(1));
    setTabOrder(sRadioGroup2->Button(1), sComboBox1);
    setTabOrder(sComboBox1, sBitBtn1);
    setTabOrder(sBitBtn1, sWebLabel1);
    setTabOrder(sWebLabel1, Chart1);
}

// Every handler except the mark text one runs inside platform::Guard. Calculate runs when the edit
// is left, on Enter, and on each change of gender, sport or level.
void TFMain::Wire() {
    using platform::Guard;
    connect(Timer1, &QTimer::timeout, this, [this] { Guard([this] { Timer1Timer(Timer1); }); });
    sEdit1->OnExit = [this] { Guard([this] { Calculate(sEdit1); }); };
    sEdit1->OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) {
        Guard([&] { sEdit1KeyDown(sEdit1, key, shift); });
    };
    connect(sBitBtn2, &QPushButton::clicked, this,
            [this] { Guard([this] { sBitBtn2Click(sBitBtn2); }); });
    connect(sBitBtn1, &QPushButton::clicked, this,
            [this] { Guard([this] { sBitBtn1Click(sBitBtn1); }); });
    connect(sRadioGroup2, &platform::TsRadioGroup::Changed, this,
            [this] { Guard([this] { Calculate(sRadioGroup2); }); });
    connect(sComboBox1, &QComboBox::currentIndexChanged, this,
            [this] { Guard([this] { Calculate(sComboBox1); }); });
    connect(sTrackBar1, &QSlider::valueChanged, this,
            [this] { Guard([this] { Calculate(sTrackBar1); }); });
    Chart1->Series1()->OnGetMarkText = [this](chart::TGanttSeries* sender, int index,
                                              QString& text) {
        Series1GetMarkText(sender, index, text);
    };
    FActivation = new platform::TActivationWatch(this);
    FActivation->OnActivate = [this] { Guard([this] { FormActivate(); }); };
}

// --- Handlers ---------------------------------------------------------------------------

void TFMain::FormCreate() {
    sSkinManager1->SetActive(true);
}

void TFMain::FormShow() {
    Calculate(nullptr);
}

void TFMain::FormActivate() {
    if (FSplash)
        FSplash->hide();
}

// Reads the four inputs and computes FZones, which Series1GetMarkText reads later. The chart is
// redrawn and ZonesChanged is emitted even when the zones come out the same.
void TFMain::Calculate(QObject* /*Sender*/) {
    FHFmax = platform::StrToInt(sEdit1->text());
    const int level = sTrackBar1->value();
    const int sport = sComboBox1->currentIndex();
    const int gender = sRadioGroup2->ItemIndex();
    FZones = zones::ComputeZones(FHFmax, level, gender, sport);
    chart::ShowZones(*Chart1->Series1(), FZones);
    // Read out by screen readers; Qt announces the change to them.
    Chart1->setAccessibleDescription(chart::ZoneSummary(FZones));
    emit ZonesChanged();
}

void TFMain::sEdit1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers /*Shift*/) {
    // Only Return and Enter recalculate; Key is left unchanged for every key.
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        Calculate(Sender);
}

void TFMain::sBitBtn2Click(QObject* Sender) {
    // The dialog can only be left with a valid age: its close handler sees to that.
    forms::ParameterWindow()->ShowModal();
    // The HFmax estimated from the entered age replaces the edit's text and is calculated at once,
    // so the chart follows it.
    const std::int32_t hfmax = zones::EstimateHFmax(FParameter->Age());
    sEdit1->setText(platform::IntToStr(hfmax));
    Calculate(Sender);
}

QString TFMain::ChartPicturePath() {
    // The folder is joined without a separator, so ChartPictureFolder has to end in one.
    return platform::ChartPictureFolder() + QStringLiteral("Chart.bmp");
}

void TFMain::sBitBtn1Click(QObject* /*Sender*/) {
    const QString path = ChartPicturePath();
    // The master data dialog comes first. If it is not accepted, no picture is written and no
    // preview opens.
    if (forms::StammdatenWindow()->ShowModal() != QDialog::Accepted)
        return;
    // The picture is written before LoadChartPicture reads it back from the same path.
    ExportChart(Chart1->Model(), 800, 600, path, charttools::TPictureFormat::Bmp);
    // The athlete's name comes from the master data dialog's edit, and the discipline from the
    // hidden sport list's text.
    ppReport1->SetNameAthlete(FStammdaten->sEdit1->text());
    ppReport1->SetDiscipline(sComboBox1->currentText());
    ppReport1->LoadChartPicture(path);
    // The file is what other programs may read; the page draws the same chart as vectors,
    // sharp at the printer's and the PDF's resolution, laid out as the 800 x 600 picture.
    ppReport1->SetChartDrawing(Chart1->Snapshot(), QSize(800, 600));
    report::ShowPrintPreview(*ppReport1, this);
}

void TFMain::Timer1Timer(QObject* /*Sender*/) {
    // Stopping a single-shot timer changes nothing further, so the splash is shown once per
    // window.
    Timer1->stop();
    forms::SplashWindow()->ShowSplash();
}

void TFMain::Series1GetMarkText(chart::TGanttSeries* /*Sender*/, int ValueIndex,
                                QString& MarkText) {
    // The labels come from chart::ZoneMarkText on FZones, so they are always those of the last
    // Calculate.
    chart::ZoneMarkText(FZones, ValueIndex, MarkText);
}

// --- Window behaviour --------------------------------------------------------------------

void TFMain::showEvent(QShowEvent* event) {
    // Spontaneous shows come from the window system, for example a restore from minimised. Only
    // shows the program asks for recalculate and, the first time, centre and focus.
    if (!event->spontaneous()) {
        if (!FShownBefore) {
            // Centred on the screen the first time; later showings keep the last place.
            platform::CentreOnScreen(this);
            // The first control in tab order takes the focus with its text selected.
            sEdit1->setFocus(Qt::TabFocusReason);
            sEdit1->selectAll();
            FShownBefore = true;
        }
        // The zones are in the chart before the window is first painted.
        platform::Guard([this] { FormShow(); });
    }
    QMainWindow::showEvent(event);
}

bool TFMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sPanel3 && event->type() == QEvent::Resize)
        PlacePanelBottom();
    if (watched == FPanelScroll && event->type() == QEvent::Resize) {
        // Room for the scroll bar only while it is needed.
        const bool scrolls = FPanelScroll->height() < sPanel3->minimumHeight();
        FPanelScroll->setFixedWidth(
            321 + (scrolls ? FPanelScroll->verticalScrollBar()->sizeHint().width() : 0));
    }
    // Nothing is consumed here; every event goes on to the base class.
    return QMainWindow::eventFilter(watched, event);
}

// For controls placed after construction. It records the distance from the design bottom as
// CreateBottomControls does and moves the widget at once to the panel's present height. For
// example, y 400 keeps 154, so in a panel 600 tall the widget goes to 446.
void TFMain::AnchorToPanelBottom(QWidget* widget) {
    FBottomAnchored.append({widget, DesignPanelHeight - widget->y()});
    widget->move(widget->x(), sPanel3->height() - (DesignPanelHeight - widget->y()));
}

void TFMain::PlacePanelBottom() {
    // Keeps each widget's x and sets its y to the panel's height minus its recorded distance.
    for (const auto& [widget, distance] : FBottomAnchored)
        widget->move(widget->x(), sPanel3->height() - distance);
}
