// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Buttons.h"

#include "platform/Skin.h"

#include <QApplication>
#include <QIconEngine>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>

namespace platform {

namespace {

QStyle::StandardPixmap GlyphOf(TBitBtnKind kind) {
    return kind == TBitBtnKind::OK ? QStyle::SP_DialogOkButton : QStyle::SP_DialogCancelButton;
}

// A standard glyph that is read only when something asks for its pixels. The style's glyphs
// come as several image files, read and decoded together; a button in a window that is not
// shown yet needs none of them, so the button holds this stand-in until it is first shown.
class TStandardGlyphEngine : public QIconEngine {
public:
    TStandardGlyphEngine(const QWidget* widget, QStyle::StandardPixmap glyph)
        : FWidget(widget), FGlyph(glyph) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Glyph().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Glyph().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Glyph().pixmap(size / scale, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Glyph().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Glyph().availableSizes(mode, state);
    }
    // The standard glyphs are there in every style; asking would read them.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("vzStandardGlyph"); }
    QIconEngine* clone() const override {
        auto* copy = new TStandardGlyphEngine(FWidget, FGlyph);
        copy->FIcon = FIcon;
        copy->FRead = FRead;
        return copy;
    }

private:
    const QIcon& Glyph() {
        if (!FRead) {
            const QStyle* style = FWidget ? FWidget->style() : QApplication::style();
            FIcon = style->standardIcon(FGlyph, nullptr, FWidget);
            FRead = true;
        }
        return FIcon;
    }

    QPointer<const QWidget> FWidget;
    QStyle::StandardPixmap FGlyph;
    QIcon FIcon;
    bool FRead = false;
};

} // namespace

TsBitBtn::TsBitBtn(QWidget* parent) : QPushButton(parent) {
    SetSkinSection(this, "BUTTON");
}

void TsBitBtn::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        event->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TsBitBtn::SetKind(TBitBtnKind kind) {
    switch (kind) {
    case TBitBtnKind::OK:
        setText(QStringLiteral("OK"));
        setDefault(true);
        break;
    case TBitBtnKind::Cancel:
        setText(QStringLiteral("Abbrechen"));
        setDefault(false);
        break;
    case TBitBtnKind::Custom:
        break;
    }
    if (kind == TBitBtnKind::Custom)
        return;
    FGlyphPending = true;
    FPendingGlyph = GlyphOf(kind);
    setIcon(QIcon(new TStandardGlyphEngine(this, FPendingGlyph)));
    if (isVisible())
        LoadGlyph();
}

void TsBitBtn::LoadGlyph() {
    if (!FGlyphPending)
        return;
    FGlyphPending = false;
    setIcon(style()->standardIcon(FPendingGlyph, nullptr, this));
}

void TsBitBtn::showEvent(QShowEvent* event) {
    LoadGlyph();
    QPushButton::showEvent(event);
}

} // namespace platform
