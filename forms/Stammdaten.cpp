// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Stammdaten.h"

#include "forms/Art.h"
#include "platform/Buttons.h"
#include "platform/Desktop.h"
#include "platform/Edits.h"
#include "platform/Image.h"
#include "platform/Skin.h"

#include <QFrame>
#include <QLabel>
#include <QShowEvent>

// The one athlete dialog, kept and cleared in the same way as FSplash.
TFStammdaten* FStammdaten = nullptr;

TFStammdaten::TFStammdaten(QWidget* parent) : platform::TsDialog(parent) {
    FStammdaten = this;
    setObjectName(QStringLiteral("FStammdaten"));
    setWindowTitle(QStringLiteral("Stammdaten"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(platform::PixelFont(QStringLiteral("Arial"), 13));
    sSkinProvider1 = new platform::TsSkinProvider(this);
    setFixedSize(346, 227);

    // The button bar is created first: its buttons come before the name in tab order.
    sPanel2 = new QFrame(this);
    sPanel2->setObjectName(QStringLiteral("sPanel2"));
    platform::SetSkinSection(sPanel2, "PANEL");
    // The button bar takes the bottom 41 pixels of the fixed 227-pixel height and sPanel1 the 186
    // above it, so the two panels fill the window without overlapping.
    sPanel2->setGeometry(0, 227 - 41, 346, 41);

    sBitBtn1 = new platform::TsBitBtn(sPanel2);
    sBitBtn1->setObjectName(QStringLiteral("sBitBtn1"));
    sBitBtn1->SetKind(platform::TBitBtnKind::OK);
    sBitBtn1->setGeometry(16, 6, 75, 25);

    sBitBtn2 = new platform::TsBitBtn(sPanel2);
    sBitBtn2->setObjectName(QStringLiteral("sBitBtn2"));
    sBitBtn2->SetKind(platform::TBitBtnKind::Cancel);
    sBitBtn2->setGeometry(97, 6, 115, 25);

    sPanel1 = new QFrame(this);
    sPanel1->setObjectName(QStringLiteral("sPanel1"));
    platform::SetSkinSection(sPanel1, "PANEL");
    sPanel1->setGeometry(0, 0, 346, 227 - 41);

    sLabel1 = new QLabel(QStringLiteral("Name und Vorname des Sportlers"), sPanel1);
    sLabel1->move(16, 32);

    Image2 = new platform::TImage(sPanel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    // The picture is drawn anew for each pixel ratio asked for; the size passed in is ignored.
    Image2->SetPictureSource([](const QSize&, qreal ratio) { return forms::PersonPicture(ratio); });
    Image2->setGeometry(16, 62, 32, 32);

    sEdit1 = new platform::TsEdit(sPanel1);
    sEdit1->setObjectName(QStringLiteral("sEdit1"));
    sEdit1->setGeometry(56, 63, 159, 24);
    // This is real text, not a placeholder, so OK pressed without typing returns it unchanged.
    sEdit1->setText(QStringLiteral("Name, Vorname"));
    // Screen readers hear the label's words for the edit.
    sEdit1->setAccessibleName(sLabel1->text());
    sLabel1->setBuddy(sEdit1);

    setTabOrder(sBitBtn1, sBitBtn2);
    setTabOrder(sBitBtn2, sEdit1);

    // accept and reject end exec with Accepted or Rejected, which ShowModal hands on.
    connect(sBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(sBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    platform::SpreadWindowFont(this);
}

TFStammdaten::~TFStammdaten() {
    if (FStammdaten == this)
        FStammdaten = nullptr;
}

void TFStammdaten::FinishSetup() {
    sLabel1->adjustSize();
}

int TFStammdaten::ShowModal() {
    // OK gets the focus only when nothing in the dialog has had it yet; on later openings the
    // focus left from the last time stays.
    if (!focusWidget())
        sBitBtn1->setFocus(Qt::TabFocusReason);
    return exec();
}
