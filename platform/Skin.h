// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The skin: one look for every window and control, given by a style sheet. Each control
// names the skin section it is drawn with; the sheet matches those names.

#include <QObject>
#include <QString>

class QWidget;

namespace platform {

// The skin section a control is drawn with ("FORM", "PANEL", "EDIT", "BUTTON", "TRACKBAR",
// "GROUPBOX", "COMBOBOX", "STATUSBAR").
void SetSkinSection(QWidget* control, const char* section);

// Names the skin section of the window it belongs to ("FORM"), which draws the window's face.
class TsSkinProvider : public QObject {
    Q_OBJECT
public:
    explicit TsSkinProvider(QWidget* form);
};

// Holds the skin and applies it to the whole program when active, windows created later
// included. The skin is the embedded one of that name unless the skin directory has a folder
// of that name holding an "Options.dat"; that file then is the style sheet. The skin
// directory is the folder "Skins" beside the program unless set otherwise.
class TsSkinManager : public QObject {
    Q_OBJECT
public:
    explicit TsSkinManager(QObject* owner = nullptr);

    QString SkinName() const { return FSkinName; }
    void SetSkinName(const QString& name);
    void SetSkinDirectory(const QString& dir);
    bool Active() const { return FActive; }
    // Switches the skin on or off for the program. Switching on a skin that exists neither in
    // the skin directory nor embedded leaves the program unskinned and the manager inactive.
    void SetActive(bool active);

    // The style sheet for the current name and directory; empty when there is no such skin.
    QString SkinSheet() const;

private:
    void Apply();

    QString FSkinName;
    QString FSkinDirectory;
    bool FActive = false;
};

} // namespace platform
