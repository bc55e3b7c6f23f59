// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Accessibility.h"

#include "platform/TrackBar.h"
#include "platform/WebLabel.h"

#include <QAccessibleWidget>
#include <QVariant>

namespace platform {

namespace {

// The dynamic property name under which SetAccessibleRole stores a role as an int; Factory reads
// it back for widgets that are neither links nor trackbars.
const char* const RoleProperty = "vzAccessibleRole";

// A link: its text is its name, and pressing it opens the address.
class TLinkAccessible : public QAccessibleWidget {
public:
    explicit TLinkAccessible(TsWebLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}
    QString text(QAccessible::Text t) const override {
        auto* link = static_cast<TsWebLabel*>(widget());
        // The link's visible text stands in for the name only while no accessible name has been
        // set; the Value text is the link's address as a string.
        if (t == QAccessible::Name && link->accessibleName().isEmpty())
            return link->text();
        if (t == QAccessible::Value)
            return link->Url().toString();
        return QAccessibleWidget::text(t);
    }
    // Press is the only action offered; doAction ignores any other name, and no key binding is
    // reported for it.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction())
            static_cast<TsWebLabel*>(widget())->Open();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// The trackbar: a slider whose value text says what the position means.
class TTrackBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TTrackBarAccessible(TsTrackBar* bar) : QAccessibleWidget(bar, QAccessible::Slider) {}

    // Screen readers ask for the value interface to read or set the position; this object answers
    // for it, and every other interface type goes to the base class.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return Bar()->ValueText(Bar()->value());
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return Bar()->value(); }
    // The value is converted with toInt, so a variant that holds no number sets the bar to 0.
    void setCurrentValue(const QVariant& value) override { Bar()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return Bar()->maximum(); }
    QVariant minimumValue() const override { return Bar()->minimum(); }
    // The step reported is the page step, not the single step.
    QVariant minimumStepSize() const override { return Bar()->pageStep(); }

private:
    TsTrackBar* Bar() const { return static_cast<TsTrackBar*>(widget()); }
};

// Links and trackbars are tested first, so a role property set on one of them is ignored;
// returning nullptr leaves the widget to Qt's own accessibility.
QAccessibleInterface* Factory(const QString& /*className*/, QObject* object) {
    if (auto* link = qobject_cast<TsWebLabel*>(object))
        return new TLinkAccessible(link);
    if (auto* bar = qobject_cast<TsTrackBar*>(object))
        return new TTrackBarAccessible(bar);
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->property(RoleProperty).isValid())
        return new QAccessibleWidget(
            widget, static_cast<QAccessible::Role>(widget->property(RoleProperty).toInt()));
    return nullptr;
}

} // namespace

void InstallAccessibility() {
    // The static flag makes later calls do nothing, so the factory is installed once.
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(Factory);
        installed = true;
    }
}

void SetAccessibleRole(QWidget* widget, QAccessible::Role role) {
    widget->setProperty(RoleProperty, static_cast<int>(role));
}

} // namespace platform
