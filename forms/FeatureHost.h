// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the main window offers the features that plug into it (recorded sessions, workouts
// for the watch, the training diary): the athlete's current inputs and zones, a signal when
// they change, the printed recommendation, and one place to add a button to its free row.
// Features hold this interface, never the main window itself.

#include "zones/Zones.h"

#include <QObject>
#include <QString>
#include <cstdint>

class QWidget;

namespace platform {
class TsBitBtn;
}
namespace report {
class TRecommendationReport;
}

class TFeatureHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The inputs as the last calculation read them.
    virtual std::int32_t HFmax() const = 0;
    virtual int Level() const = 0;
    virtual int Gender() const = 0; // zones::GenderMale or zones::GenderFemale
    virtual int Sport() const = 0;  // zones::SportRunning, ...
    virtual zones::TZoneBounds Zones() const = 0;
    // The athlete's name as last entered for printing; empty before.
    virtual QString AthleteName() const = 0;

    // The window features open theirs over, take drops on and add shortcuts to.
    virtual QWidget* Window() const = 0;
    // The printed recommendation, which features may give further pages.
    virtual report::TRecommendationReport& Report() const = 0;

    // A button in the free row above "Empfehlung drucken", after the ones added before it,
    // keeping its distance to the panel's bottom as the panel grows; reached with Tab after
    // "Empfehlung drucken" and before the link, named for screen readers by its text
    // without the ellipsis.
    virtual platform::TsBitBtn* AddButton(const char* objectName, const QString& text,
                                          const QString& toolTip) = 0;

signals:
    // A calculation stored new zones (or the same ones again).
    void ZonesChanged();
};
