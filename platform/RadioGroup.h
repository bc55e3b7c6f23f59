// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A titled group of radio buttons, one of which is selected.

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace platform {

class TsRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TsRadioGroup(QWidget* parent = nullptr);

    void SetItems(const QStringList& items);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton* Button(int index) const;
    int Count() const;

signals:
    // The selection moved to another item (by click, arrow keys or SetItemIndex); clicking the
    // item already selected does not count.
    void Changed(int index);

private:
    QButtonGroup* FGroup;
};

} // namespace platform
