// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Parameter.h"

#include "platform/Buttons.h"
#include "platform/Desktop.h"
#include "platform/Edits.h"
#include "platform/ErrorBox.h"
#include "platform/Skin.h"
#include "platform/TextRules.h"

#include <QFrame>
#include <QLabel>
#include <QShowEvent>

// Points at the dialog while one exists; the constructor sets it and the destructor clears it.
TFParameter* FParameter = nullptr;

// Builds a fixed 209×121 dialog: an upper panel holding the age edit and its labels, and a
// 41-pixel button bar below it. FormCreate runs last and inside the error guard, so an exception
// it throws is shown rather than escaping the constructor.
TFParameter::TFParameter(QWidget* parent) : platform::TsDialog(parent) {
    FParameter = this;
    setObjectName(QStringLiteral("FParameter"));
    setWindowTitle(QString());
    // No title to read out: screen readers get the dialog's purpose instead.
    setAccessibleName(QStringLiteral("Faustformel: Alter"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    const QString arial = QStringLiteral("Arial");
    setFont(platform::PixelFont(arial, 13));
    sSkinProvider1 = new platform::TsSkinProvider(this);
    setFixedSize(209, 121);

    // Upper panel: the age with its labels; the button bar below it.
    sPanel1 = new QFrame(this);
    sPanel1->setObjectName(QStringLiteral("sPanel1"));
    platform::SetSkinSection(sPanel1, "PANEL");
    // The upper panel takes the height the button bar leaves: 121 - 41 = 80 pixels.
    sPanel1->setGeometry(0, 0, 209, 121 - 41);

    sLabel1 = new QLabel(QStringLiteral("Alter"), sPanel1);
    sLabel1->setFont(platform::PixelFont(arial, 13, true));
    sLabel1->setStyleSheet(QStringLiteral("color: #000000; background: transparent;"));
    sLabel1->move(32, 16);

    sMaskEdit1 = new platform::TsMaskEdit(sPanel1);
    sMaskEdit1->setObjectName(QStringLiteral("sMaskEdit1"));
    sMaskEdit1->setFont(platform::PixelFont(arial, 13, true));
    sMaskEdit1->SetDigitMask(2, u'_');
    sMaskEdit1->SetText(QStringLiteral("30"));
    sMaskEdit1->setGeometry(32, 38, 29, 24);
    sMaskEdit1->setAccessibleName(sLabel1->text());
    sLabel1->setBuddy(sMaskEdit1);

    sLabel2 = new QLabel(QStringLiteral("Jahre"), sPanel1);
    sLabel2->move(79, 41);

    sPanel2 = new QFrame(this);
    sPanel2->setObjectName(QStringLiteral("sPanel2"));
    platform::SetSkinSection(sPanel2, "PANEL");
    sPanel2->setGeometry(0, 121 - 41, 209, 41);

    sBitBtn1 = new platform::TsBitBtn(sPanel2);
    sBitBtn1->setObjectName(QStringLiteral("sBitBtn1"));
    sBitBtn1->setText(QStringLiteral("OK"));
    sBitBtn1->setGeometry(16, 8, 75, 25);
    // Not a default button: Enter belongs to the age edit's own handler.
    sBitBtn1->setAutoDefault(false);
    sBitBtn1->setDefault(false);

    connect(sBitBtn1, &QPushButton::clicked, this,
            [this] { platform::Guard([this] { sBitBtn1Click(sBitBtn1); }); });
    // The key is captured by reference through the guard, so when sMaskEdit1KeyPress clears it,
    // the edit sees an empty key and does not process Enter itself.
    sMaskEdit1->OnKeyPress = [this](QChar& key) {
        platform::Guard([&] { sMaskEdit1KeyPress(sMaskEdit1, key); });
    };
    // Only the first focus after ShowModal selects the whole age. Later focus returns keep the
    // caret where the user left it.
    sMaskEdit1->OnEnter = [this](Qt::FocusReason) {
        if (FSelectAgeOnEnter) {
            FSelectAgeOnEnter = false;
            sMaskEdit1->selectAll();
        }
    };
    platform::SpreadWindowFont(this);
    platform::Guard([this] { FormCreate(); });
}

// Clears the global only while it still refers to this dialog, so the pointer to any other
// instance stays set.
TFParameter::~TFParameter() {
    if (FParameter == this)
        FParameter = nullptr;
}

void TFParameter::FinishSetup() {
    // Sized after the constructor has spread the fonts, so the labels fit their final text width.
    sLabel1->adjustSize();
    sLabel2->adjustSize();
}

int TFParameter::ShowModal() {
    // The age edit takes the focus with its whole text selected, at every opening.
    FSelectAgeOnEnter = true;
    // The edit is focused and selected before the window shows. The flag set just above repeats
    // the selection once the edit really receives focus.
    sMaskEdit1->setFocus(Qt::OtherFocusReason);
    sMaskEdit1->selectAll();
    setWindowModality(Qt::ApplicationModal);
    platform::ShowUntitled(this);
    return exec();
}

void TFParameter::FormCreate() {
    // Matches the edit's starting text "30", so Age() is valid before the dialog has ever closed.
    FAge = 30;
}

void TFParameter::sBitBtn1Click(QObject* /*Sender*/) {
    done(QDialog::Accepted);
}

void TFParameter::sMaskEdit1KeyPress(QObject* /*Sender*/, QChar& Key) {
    if (Key == QChar(13)) {
        // Enter is used up here, whether or not the dialog could close.
        Key = QChar();
        done(QDialog::Accepted);
    }
}

void TFParameter::FormClose() {
    FAge = platform::StrToInt(sMaskEdit1->Text());
}

// A hidden dialog closes at once without reading the age. A visible one runs FormClose inside the
// guard; if the age text does not convert and FormClose throws, the guard reports the error and
// the dialog stays open for correction.
void TFParameter::done(int result) {
    if (!isVisible()) {
        QDialog::done(result);
        return;
    }
    if (!platform::Guard([this] { FormClose(); }))
        return; // the age does not read: stay open
    QDialog::done(result);
}
