// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Splash.h"

#include "platform/Buttons.h"
#include "platform/Desktop.h"
#include "platform/ErrorBox.h"
#include "platform/Skin.h"
#include "platform/WebLabel.h"
#include "report/AdviceTexts.h"

#include <QLabel>
#include <QShowEvent>

// The one splash instance: set by the constructor, and cleared by the destructor only while it
// still points at that instance, so it is null before any splash exists and after the last one is
// gone.
TFSplash* FSplash = nullptr;

namespace {

// Builds a word-wrapped, top-left aligned paragraph in a fixed box; the text may need more or
// fewer lines than the box holds, which FinishSetup makes up for.
QLabel* MakeParagraph(QWidget* parent, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setFont(platform::PixelFont(QStringLiteral("Arial"), 11));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(place);
    return label;
}

platform::TsWebLabel* MakeLink(QWidget* parent, const QString& address, const QString& url,
                               const QPoint& place) {
    auto* link = new platform::TsWebLabel(parent);
    link->setFont(platform::PixelFont(QStringLiteral("Tahoma"), 11));
    link->setText(address);
    link->SetUrl(QUrl(url));
    // The normal look follows the parent palette's text colour; hovering switches to a fixed dark
    // blue.
    link->SetNormalLook({parent->palette().color(QPalette::WindowText), true});
    link->SetHoverLook({QColor(0, 0, 128), false});
    link->move(place);
    return link;
}

// The bottom of what a control shows: a word-wrapped label's text may end above or below
// its box.
int ContentBottom(const QWidget* w) {
    const auto* label = qobject_cast<const QLabel*>(w);
    // A wrapped label counts with the height its text needs at its present width, not its box: at
    // y 114 with text needing 90 pixels it ends at 204, though its 73-high box ends at 187.
    const int height =
        label && label->wordWrap() ? label->heightForWidth(label->width()) : w->height();
    return w->y() + height;
}

void FlowBelow(QWidget* w, const QWidget* above) {
    constexpr int Gap = 3;
    // Only ever moves w down: if the content above ends at 200, w's top becomes at least 203, and
    // a w already lower stays where it is.
    const int top = ContentBottom(above) + Gap;
    if (w->y() < top)
        w->move(w->x(), top);
}

} // namespace

TFSplash::TFSplash(QWidget* parent) : platform::TsDialog(parent) {
    FSplash = this;
    setObjectName(QStringLiteral("FSplash"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFont(platform::PixelFont(QStringLiteral("Arial"), 13));
    sSkinProvider1 = new platform::TsSkinProvider(this);
    setFixedSize(421, 346);

    sLabel3 = new QLabel(QStringLiteral("Herzfrequenzwerte f\u00fcr das Ausdauertraining"), this);
    sLabel3->setFont(platform::PixelFont(QStringLiteral("Arial"), 15, true));
    // White on the title band, whatever the skin says about text.
    sLabel3->setStyleSheet(QStringLiteral("color: #ffffff; background: transparent;"));
    sLabel3->move(58, 16);

    // value() gives an empty string for a missing index, so a list shorter than three leaves the
    // last paragraphs empty instead of failing.
    const QStringList& paragraphs = report::AdviceParagraphs();
    sLabel9 = MakeParagraph(this, paragraphs.value(0), QRect(21, 59, 321, 73));
    sLabel1 = MakeParagraph(this, paragraphs.value(1), QRect(21, 114, 321, 73));
    sWebLabel2 =
        MakeLink(this, report::InstituteAddress(), report::InstituteUrl(), QPoint(21, 174));
    sLabel2 = MakeParagraph(this, paragraphs.value(2), QRect(21, 211, 321, 57));
    sWebLabel1 = MakeLink(this, report::ProductAddress(), report::ProductUrl(), QPoint(21, 274));

    sBitBtn1 = new platform::TsBitBtn(this);
    sBitBtn1->setObjectName(QStringLiteral("sBitBtn1"));
    sBitBtn1->SetKind(platform::TBitBtnKind::OK);
    sBitBtn1->setGeometry(184, 313, 75, 25);
    // A frameless window shows no title, so the heading and the paragraphs are also given to
    // assistive tools as its name and description.
    setAccessibleName(sLabel3->text());
    setAccessibleDescription(paragraphs.join(u' '));
    connect(sBitBtn1, &QPushButton::clicked, this,
            [this] { platform::Guard([this] { sBitBtn1Click(sBitBtn1); }); });
    platform::SpreadWindowFont(this);
}

TFSplash::~TFSplash() {
    if (FSplash == this)
        FSplash = nullptr;
}

void TFSplash::FinishSetup() {
    // The links are sized to their text first, so FlowBelow measures their real heights.
    sLabel3->adjustSize();
    sWebLabel2->adjustSize();
    sWebLabel1->adjustSize();
    // A paragraph that needs more lines than its box pushes what follows it down.
    FlowBelow(sLabel1, sLabel9);
    FlowBelow(sWebLabel2, sLabel1);
    FlowBelow(sLabel2, sWebLabel2);
    FlowBelow(sWebLabel1, sLabel2);
}

void TFSplash::ShowSplash() {
    show();
    raise();
    activateWindow();
    // The links come first in the tab order, but Enter belongs to OK.
    sBitBtn1->setFocus(Qt::ActiveWindowFocusReason);
}

// Hiding rather than closing keeps the dialog and FSplash alive for a later ShowSplash.
void TFSplash::sBitBtn1Click(QObject* /*Sender*/) {
    hide();
}
