// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window as the host of its features, and the one place they are attached.

#include "forms/FeatureHost.h"

#include <QPointer>

class TFMain;

class TMainHost : public TFeatureHost {
    Q_OBJECT
public:
    explicit TMainHost(TFMain* main);

    std::int32_t HFmax() const override;
    int Level() const override;
    int Gender() const override;
    int Sport() const override;
    zones::TZoneBounds Zones() const override;
    QString AthleteName() const override;
    QWidget* Window() const override;
    report::TRecommendationReport& Report() const override;
    platform::TsBitBtn* AddButton(const char* objectName, const QString& text,
                                  const QString& toolTip) override;

private:
    TFMain* FMain;
    QPointer<QWidget> FLastInTabOrder; // the button added last, or "Empfehlung drucken"
    int FButtons = 0;
};

// Creates the features the main window offers beside its specified controls.
void AttachFeatures(TFeatureHost& host);
