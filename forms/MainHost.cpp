// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/MainHost.h"

#include "forms/DiaryWindow.h"
#include "forms/Main.h"
#include "forms/SessionLink.h"

#include "platform/Buttons.h"
#include "platform/Desktop.h"
#include "platform/RadioGroup.h"
#include "platform/TrackBar.h"
#include "platform/WebLabel.h"
#include "report/RecommendationReport.h"

#include <QComboBox>
#include <QFrame>

namespace {

// The free room of the panel: the row above "Empfehlung drucken", which keeps its distance
// to the panel's bottom as that button does, then the row between "Geschlecht" and the
// performance level.
struct TSlot {
    int X, Y;
    bool BottomAnchored;
};
constexpr TSlot Slots[] = {{26, 390, true}, {166, 390, true}, {26, 268, false}, {166, 268, false}};
constexpr int ButtonWidth = 135, ButtonHeight = 25;

} // namespace

TMainHost::TMainHost(TFMain* main) : TFeatureHost(main), FMain(main) {
    setObjectName(QStringLiteral("MainHost"));
    FLastInTabOrder = main->sBitBtn1;
    connect(main, &TFMain::ZonesChanged, this, &TFeatureHost::ZonesChanged);
}

std::int32_t TMainHost::HFmax() const {
    return FMain->HFmax();
}

int TMainHost::Level() const {
    return FMain->sTrackBar1->value();
}

int TMainHost::Gender() const {
    return FMain->sRadioGroup2->ItemIndex();
}

int TMainHost::Sport() const {
    return FMain->sComboBox1->currentIndex();
}

zones::TZoneBounds TMainHost::Zones() const {
    return FMain->Zones();
}

QString TMainHost::AthleteName() const {
    return FMain->ppReport1->NameAthlete();
}

QWidget* TMainHost::Window() const {
    return FMain;
}

report::TRecommendationReport& TMainHost::Report() const {
    return *FMain->ppReport1;
}

platform::TsBitBtn* TMainHost::AddButton(const char* objectName, const QString& text,
                                         const QString& toolTip) {
    if (FButtons >= int(std::size(Slots)))
        return nullptr; // the panel has no more room; a feature offers itself elsewhere
    const TSlot slot = Slots[FButtons++];
    auto* b = new platform::TsBitBtn(FMain->sPanel3);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setText(text);
    b->setToolTip(toolTip);
    b->setAccessibleName(QString(text).remove(u'\u2026'));
    b->setFont(platform::PixelFont(QStringLiteral("Arial"), 11));
    b->setGeometry(slot.X, slot.Y, ButtonWidth, ButtonHeight);
    if (slot.BottomAnchored)
        FMain->AnchorToPanelBottom(b);
    b->show();
    // After the print button (or the button added before), before the link: the order the
    // panel is read in.
    QWidget::setTabOrder(FLastInTabOrder, b);
    QWidget::setTabOrder(b, FMain->sWebLabel1);
    FLastInTabOrder = b;
    return b;
}

void AttachFeatures(TFeatureHost& host) {
    new TSessionLink(host);
    new TDiaryLink(host);
}
