// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RadioGroup.h"

#include "platform/Skin.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace platform {

// Keeps the radio buttons in a QButtonGroup whose ids are their item indexes, so ItemIndex,
// SetItemIndex and Button all work by index. ItemIndex is -1 while nothing is checked. SetItems
// replaces every button and leaves none selected.
TsRadioGroup::TsRadioGroup(QWidget* parent) : QGroupBox(parent), FGroup(new QButtonGroup(this)) {
    SetSkinSection(this, "GROUPBOX");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 4, 2, 4);
    layout->setSpacing(0);
    connect(FGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // idToggled also fires for the button being unchecked; filtering on checked emits Changed
        // once per move.
        if (checked)
            emit Changed(id);
    });
}

void TsRadioGroup::SetItems(const QStringList& items) {
    for (QAbstractButton* b : FGroup->buttons()) {
        FGroup->removeButton(b);
        delete b;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        FGroup->addButton(button, i);
        layout()->addWidget(button);
    }
}

int TsRadioGroup::ItemIndex() const {
    return FGroup->checkedId();
}

void TsRadioGroup::SetItemIndex(int index) {
    // An index with no button leaves the selection as it is.
    if (QAbstractButton* b = FGroup->button(index))
        b->setChecked(true);
}

QRadioButton* TsRadioGroup::Button(int index) const {
    return qobject_cast<QRadioButton*>(FGroup->button(index));
}

int TsRadioGroup::Count() const {
    return int(FGroup->buttons().size());
}

} // namespace platform
