// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The information splash: what the formula is for, a caution, and two links. Shown once,
// half a second after start, over the main window.

#include "platform/Dialog.h"

class QLabel;

namespace platform {
class TsBitBtn;
class TsSkinProvider;
class TsWebLabel;
} // namespace platform

class TFSplash : public platform::TsDialog {
    Q_OBJECT
public:
    explicit TFSplash(QWidget* parent = nullptr);
    ~TFSplash() override;

    platform::TsSkinProvider* sSkinProvider1;
    QLabel* sLabel3;
    QLabel* sLabel9;
    QLabel* sLabel1;
    platform::TsWebLabel* sWebLabel2;
    QLabel* sLabel2;
    platform::TsWebLabel* sWebLabel1;
    platform::TsBitBtn* sBitBtn1;

    // Shows the splash without making it modal; it comes to the front and takes the focus.
    void ShowSplash();

    void sBitBtn1Click(QObject* Sender);

protected:
    void FinishSetup() override;
};

extern TFSplash* FSplash;
