// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The athlete dialog: asks for the name printed on the recommendation. Created once; it keeps
// the last name typed. Its buttons come first in tab order, so Enter on opening confirms the
// name already there.

#include "platform/Dialog.h"

class QFrame;
class QLabel;

namespace platform {
class TImage;
class TsBitBtn;
class TsEdit;
class TsSkinProvider;
} // namespace platform

class TFStammdaten : public platform::TsDialog {
    Q_OBJECT
public:
    explicit TFStammdaten(QWidget* parent = nullptr);
    ~TFStammdaten() override;

    platform::TsSkinProvider* sSkinProvider1;
    QFrame* sPanel2;
    platform::TsBitBtn* sBitBtn1;
    platform::TsBitBtn* sBitBtn2;
    QFrame* sPanel1;
    QLabel* sLabel1;
    platform::TImage* Image2;
    platform::TsEdit* sEdit1;

    // Shows the dialog modally; QDialog::Accepted for OK, QDialog::Rejected otherwise.
    int ShowModal();

protected:
    void FinishSetup() override;
};

extern TFStammdaten* FStammdaten;
