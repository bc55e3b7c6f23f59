// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The age dialog of the rule of thumb. Created once; it keeps its text between uses and can
// only be left with an age that reads as a whole number.

#include "platform/Dialog.h"
#include <cstdint>

class QFrame;
class QLabel;

namespace platform {
class TsBitBtn;
class TsMaskEdit;
class TsSkinProvider;
} // namespace platform

class TFParameter : public platform::TsDialog {
    Q_OBJECT
public:
    explicit TFParameter(QWidget* parent = nullptr);
    ~TFParameter() override;

    platform::TsSkinProvider* sSkinProvider1;
    QFrame* sPanel1;
    QLabel* sLabel1;
    platform::TsMaskEdit* sMaskEdit1;
    QLabel* sLabel2;
    QFrame* sPanel2;
    platform::TsBitBtn* sBitBtn1;

    // Shows the dialog modally with the age edit focused and its text selected; returns once
    // it was closed (its result is of no interest).
    int ShowModal();
    // The age read when the dialog last closed (30 before the first use).
    std::int32_t Age() const { return FAge; }

    // Handlers.
    void FormCreate();
    void sBitBtn1Click(QObject* Sender);
    void sMaskEdit1KeyPress(QObject* Sender, QChar& Key);
    // Reads the age; throws when the text is no whole number, which keeps the dialog open.
    void FormClose();

    // Every way out (OK, Enter, close box, Escape) ends here.
    void done(int result) override;

protected:
    void FinishSetup() override;

private:
    std::int32_t FAge = 0;
    bool FSelectAgeOnEnter = false;
};

extern TFParameter* FParameter;
