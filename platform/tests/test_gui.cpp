// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Activation.h"
#include "platform/Buttons.h"
#include "platform/Desktop.h"
#include "platform/Dialog.h"
#include "platform/ErrorBox.h"
#include "platform/Files.h"
#include "platform/Skin.h"
#include "platform/WebLabel.h"
#include "platform/tests/ModalAnswer.h"
#include "platform/tests/UrlCatcher.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace platform;

// Counts the activations a watch reports.
struct TsActivationWatchProbe {
    // Cuts the watch off from the application's focus signal, so only the FocusWindowChanged calls
    // the test makes can drive it. A window switch that really happens during the test therefore
    // cannot change Count.
    explicit TsActivationWatchProbe(QWidget* window) : Watch(new TActivationWatch(window)) {
        // The test feeds the focus changes itself.
        QObject::disconnect(qGuiApp, nullptr, Watch, nullptr);
        // Runs before OnActivate is assigned, so this first null focus cannot add to Count.
        Watch->FocusWindowChanged(nullptr);
        // The callback captures this. The probe must stay at the address it was built at for as
        // long as the watch can fire; a copy would still count into the original.
        Watch->OnActivate = [this] { ++Count; };
    }
    TActivationWatch* Watch;
    int Count = 0;
};

// Counts how often a window finished building itself.
class TSetupCounter : public TsDialog {
public:
    // Built with no parent, so the counter is a top-level window that the test shows and hides
    // directly.
    TSetupCounter() : TsDialog(nullptr) {}
    int Setups = 0;

protected:
    // Counts each call of the setup hook. The dialog test expects exactly one call, whatever the
    // order of show, hide and EnsureSetUp.
    void FinishSetup() override { ++Setups; }
};

// Each private slot runs as one test. A slot whose name ends in _data fills the rows that the slot
// of the same name without the suffix runs once per row.
class TestPlatformGui : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test. The error box test expects this exact string as the title of
    // each box, so it must stay in step with that comparison.
    void initTestCase() { SetApplicationTitle(QStringLiteral("Vazazadizuzevevadurez")); }

    // A full stop is added only after the letter that ends the first row. A text that already ends
    // in a stop keeps a single one, a closing bracket gets none, and an empty message stays empty.
    void ErrorBox_ShowsTitleIconOneOkAndFullStopRule_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter gets a stop") << "'abc' ist kein g\u00fcltiger Integerwert"
                                            << "'abc' ist kein g\u00fcltiger Integerwert.";
        QTest::newRow("stop kept single") << "Fertig."
                                          << "Fertig.";
        QTest::newRow("bracket gets none") << "Fehler (5)"
                                           << "Fehler (5)";
        QTest::newRow("empty stays empty") << ""
                                           << "";
    }
    void ErrorBox_ShowsTitleIconOneOkAndFullStopRule() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QWidget owner;
        owner.show();
        // Set up before the box appears and kept alive through all checks; the test reads every
        // box it recorded through Boxes().
        TBoxAnswerer answerer;
        ShowErrorBox(message);
        // One call must give exactly one box, so front() below refers to that box.
        QCOMPARE(answerer.Boxes().size(), 1);
        const auto& box = answerer.Boxes().front();
        QCOMPARE(box.Title, QStringLiteral("Vazazadizuzevevadurez"));
        QCOMPARE(box.Text, shown);
        QCOMPARE(box.Icon, QMessageBox::Critical);
        // A single button whose caption is OK, and the box must be modal to the whole application.
        QCOMPARE(box.Buttons, 1);
        QCOMPARE(box.ButtonText, QStringLiteral("OK"));
        QVERIFY(box.AppModal);
    }

    // Kind picks the exception the handler throws. A conversion message gains a stop. The file
    // message already ends in one and stays as it is. The std::runtime_error text "kaputt" becomes
    // "kaputt.", so what() is shown with the same stop rule.
    void Guard_ReportsFailureAndStopsHandler_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("conversion error") << 0 << "'x' ist kein g\u00fcltiger Integerwert.";
        QTest::newRow("file error") << 1 << "Datei \"/a\" kann nicht erstellt werden. Nein.";
        QTest::newRow("other std exception") << 2 << "kaputt.";
    }
    void Guard_ReportsFailureAndStopsHandler() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        TBoxAnswerer answerer;
        bool after = false;
        // Guard runs the handler, turns any of the three exceptions into one error box and returns
        // false. With no exception it returns true, as the next test checks.
        const bool ok = Guard([&] {
            if (kind == 0)
                throw EConvertError(QStringLiteral("'x' ist kein g\u00fcltiger Integerwert"));
            if (kind == 1)
                throw EFCreateError(
                    QStringLiteral("Datei \"/a\" kann nicht erstellt werden. Nein."));
            throw std::runtime_error("kaputt");
            after = true;
        });
        QVERIFY(!ok);
        // The throw leaves the handler, so the flag set after it stays false.
        QVERIFY(!after);
        // Exactly one box text per failure, so nothing is shown twice.
        QCOMPARE(answerer.Texts(), QStringList{text});
    }

    void Guard_SuccessfulHandler_ShowsNothing() {
        TBoxAnswerer answerer;
        int runs = 0;
        QVERIFY(Guard([&] { ++runs; }));
        QCOMPARE(runs, 1);
        // Waits on the event loop, so a box that turned up later than the call would still be
        // caught by the emptiness check.
        QTest::qWait(20);
        QVERIFY(answerer.Boxes().isEmpty());
    }

    // Each look is a colour plus an underline flag. Entering swaps in the hover look, and leaving
    // restores the normal one. Both reach the label's style sheet, so the checks below look at the
    // sheet text as well as CurrentLook().
    void WebLabel_HoverSwitchesLookAndBack() {
        TsWebLabel label;
        label.SetNormalLook({QColor(Qt::gray), false});
        label.SetHoverLook({QColor(Qt::black), true});
        label.setText(QStringLiteral("www.example.org"));
        label.show();
        QCOMPARE(label.CurrentLook().Colour, QColor(Qt::gray));
        // The local, scene and global positions are all set to the same point. The event is sent
        // directly, because the test moves no real mouse pointer.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&label, &enter);
        QCOMPARE(label.CurrentLook().Colour, QColor(Qt::black));
        QVERIFY(label.CurrentLook().Underline);
        QVERIFY(label.styleSheet().contains(QStringLiteral("underline")));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&label, &leave);
        QCOMPARE(label.CurrentLook().Colour, QColor(Qt::gray));
        QVERIFY(label.styleSheet().contains(QStringLiteral("text-decoration: none")));
        // The pointing hand stays in place after leaving; it does not depend on the look.
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    }

    void WebLabel_OpensOnLeftPressOnly() {
        TUrlCatcher catcher;
        // QDesktopServices hands every URL of this scheme to the catcher's Open slot instead of
        // the system, so the test sees each open request without launching anything.
        QDesktopServices::setUrlHandler(QStringLiteral("vztest"), &catcher, "Open");
        TsWebLabel label;
        label.SetUrl(QUrl(QStringLiteral("vztest://www.example.org/")));
        label.setText(QStringLiteral("www.example.org"));
        label.show();
        // A right click, press and release, must open nothing.
        QTest::mousePress(&label, Qt::RightButton);
        QTest::mouseRelease(&label, Qt::RightButton);
        QVERIFY(catcher.Urls.isEmpty());
        QTest::mousePress(&label, Qt::LeftButton);
        // Opening happens on the left press itself, before any release.
        QCOMPARE(catcher.Urls, QList<QUrl>{label.Url()});
        QTest::mouseRelease(&label, Qt::LeftButton);
        // The release that follows adds no second request.
        QCOMPARE(catcher.Urls.size(), 1);
        // Removed so that later tests do not route this scheme to a catcher that no longer exists.
        QDesktopServices::unsetUrlHandler(QStringLiteral("vztest"));
    }

    void WebLabel_FailureToOpen_ShowsNothing() {
        TBoxAnswerer answerer;
        TsWebLabel label;
        // No handler is registered for this scheme, so the attempt to open fails.
        label.SetUrl(QUrl(QStringLiteral("vz-nowhere:abc")));
        label.show();
        QList<bool> results;
        // Opened carries the URL and whether opening worked; each emission is recorded.
        connect(&label, &TsWebLabel::Opened, this, [&](const QUrl&, bool ok) { results << ok; });
        QTest::mousePress(&label, Qt::LeftButton);
        QTest::qWait(30);
        // A failed open is still reported once, with false, yet shows no error box and leaves no
        // modal window behind.
        QCOMPARE(results, QList<bool>{false});
        QVERIFY(answerer.Boxes().isEmpty());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Only the frame tagged with a section should take the skin. With an empty skin directory the
    // manager falls back to its built-in skin under the name checked below. Activating writes the
    // skin into the application style sheet, and deactivating empties that sheet again.
    void SkinManager_ActivatesEmbeddedSkinForSections() {
        QFrame plain;
        QFrame panel;
        SetSkinSection(&panel, "PANEL");
        // Both frames are 60 by 60, so the sampled pixel at (30, 0) lies on the top edge inside
        // each of them.
        for (QFrame* f : {&plain, &panel})
            f->resize(60, 60);
        TsSkinManager manager;
        manager.SetSkinDirectory(QString());
        QCOMPARE(manager.SkinName(), QStringLiteral("WLM (internal)"));
        QVERIFY(!manager.Active());
        QVERIFY(qApp->styleSheet().isEmpty());
        // Taken before activation, so the untagged frame can be compared with its own default look
        // afterwards.
        const QColor before = plain.grab().toImage().pixelColor(30, 0);
        manager.SetActive(true);
        QVERIFY(manager.Active());
        // The sheet selects widgets by the skinSection property set through SetSkinSection.
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("skinSection=\"PANEL\"")));
        // The panel takes the skin's face; a control without a section keeps the default.
        QCOMPARE(panel.grab().toImage().pixelColor(30, 0), QColor(0xf7, 0xfa, 0xff));
        QCOMPARE(plain.grab().toImage().pixelColor(30, 0), before);
        manager.SetActive(false);
        QVERIFY(qApp->styleSheet().isEmpty());
    }

    // A folder named like the skin counts only once it holds Options.dat. Its content then becomes
    // the application sheet unchanged and replaces the built-in sheet. Switching to a skin name
    // that cannot be found turns the skin off and clears the sheet.
    void SkinManager_FolderOfSameNameWins_UnknownSkinStaysOff() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TsSkinManager manager;
        manager.SetSkinDirectory(dir.path());
        // A folder without Options.dat does not count.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("WLM (internal)")));
        // The empty folder is ignored, so the built-in sheet is still returned.
        QVERIFY(manager.SkinSheet().contains(QStringLiteral("skinSection")));
        QFile options(dir.filePath(QStringLiteral("WLM (internal)/Options.dat")));
        QVERIFY(options.open(QIODevice::WriteOnly));
        options.write("QFrame { background: #123456; }");
        options.close();
        manager.SetActive(true);
        // The file content is used word for word, with nothing of the built-in sheet added.
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QFrame { background: #123456; }"));

        manager.SetSkinName(QStringLiteral("Nirgends"));
        QVERIFY(!manager.Active());
        QVERIFY(qApp->styleSheet().isEmpty());
        manager.SetActive(false);
    }

    // The program directory is redirected to a temporary folder. The skin folder is expected under
    // Skins beside it.
    void SkinManager_SkinDirectoryIsBesideTheProgram() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        OverrideProgramDir(dir.path());
        // Clears the override on every way out of the test, including an early return after a
        // failed check.
        const auto restore = qScopeGuard([] { OverrideProgramDir(QString()); });
        // A new manager is built for each check, so each one reads the folder as it is at that
        // moment.
        QVERIFY(TsSkinManager().SkinSheet().contains(QStringLiteral("skinSection")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Skins/WLM (internal)")));
        QFile options(dir.filePath(QStringLiteral("Skins/WLM (internal)/Options.dat")));
        QVERIFY(options.open(QIODevice::WriteOnly));
        options.write("QFrame { background: #654321; }");
        options.close();
        QCOMPARE(TsSkinManager().SkinSheet(), QStringLiteral("QFrame { background: #654321; }"));
    }

    // Only activations of the watched main window are counted. Tracing the steps: main counts (1);
    // other adds nothing; other to main counts (2). After null, main stays at 2 because it comes
    // back from another program. Main to other adds nothing, and other to main counts again (3).
    void ActivationWatch_CountsOnlyActivationsFromWithinTheProgram() {
        QWidget main;
        QWidget other;
        main.show();
        other.show();
        QWindow* mainWindow = main.windowHandle();
        QWindow* otherWindow = other.windowHandle();
        TsActivationWatchProbe probe(&main);
        struct TStep {
            QWindow* Focus;
            int Count;
        };
        // First activation counts; from another window of ours counts; coming back from
        // another program (no focus window in between) does not.
        const QList<TStep> steps{{mainWindow, 1}, {otherWindow, 1}, {mainWindow, 2}, {nullptr, 2},
                                 {mainWindow, 2}, {otherWindow, 2}, {mainWindow, 3}};
        for (const TStep& step : steps) {
            // Feeds the focus change directly, as the probe detached the watch from the real
            // signal.
            probe.Watch->FocusWindowChanged(step.Focus);
            QCOMPARE(probe.Count, step.Count);
        }
    }

    // The kinds bring caption and glyph; the glyph a hidden button holds draws the style's own,
    // and the button shows the style's own from its first showing on.
    void BitBtn_KindsBringCaptionAndTheStylesGlyph_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("glyph");
        QTest::newRow("OK") << int(TBitBtnKind::OK) << "OK" << int(QStyle::SP_DialogOkButton);
        QTest::newRow("Abbrechen")
            << int(TBitBtnKind::Cancel) << "Abbrechen" << int(QStyle::SP_DialogCancelButton);
    }
    // A button made while hidden must already hold the style's glyph, keep it once shown, and swap
    // it at once when the kind changes on a shown button.
    void BitBtn_KindsBringCaptionAndTheStylesGlyph() {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(int, glyph);
        QWidget window;
        // Parented to the window, which deletes it.
        auto* button = new TsBitBtn(&window);
        button->SetKind(TBitBtnKind(kind));
        QCOMPARE(button->text(), caption);
        // Only the OK kind becomes the default button.
        QCOMPARE(button->isDefault(), TBitBtnKind(kind) == TBitBtnKind::OK);
        const QIcon expected =
            button->style()->standardIcon(QStyle::StandardPixmap(glyph), nullptr, button);
        const QSize size(16, 16);
        // QIcon has no equality operator. Icons are compared by their rendered images at device
        // pixel ratios 1 and 2 and by the size they actually give for 16 by 16.
        const auto same = [&](const QIcon& icon) {
            return icon.pixmap(size).toImage() == expected.pixmap(size).toImage() &&
                   icon.pixmap(size, 2.0).toImage() == expected.pixmap(size, 2.0).toImage() &&
                   icon.actualSize(size) == expected.actualSize(size);
        };
        QVERIFY(!button->icon().isNull());
        QVERIFY(same(button->icon()));
        window.show();
        // Waits until the window is really on screen, so the second check sees the glyph as shown
        // and not only as set.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(same(button->icon()));
        // A change of kind on a shown button takes effect at once.
        button->SetKind(TBitBtnKind(kind) == TBitBtnKind::OK ? TBitBtnKind::Cancel
                                                             : TBitBtnKind::OK);
        // The shown button now differs from the old glyph, so the new kind took effect without
        // being shown again.
        QVERIFY(!same(button->icon()));
    }

    // A window finishes building itself once: when asked, or at the latest as it is first shown.
    void Dialog_FinishesSetupOnceAtTheLatestWhenShown() {
        // Showing triggers the setup. Hiding, showing again and asking afterwards all leave the
        // count at one.
        TSetupCounter shown;
        QCOMPARE(shown.Setups, 0);
        shown.show();
        QCOMPARE(shown.Setups, 1);
        shown.hide();
        shown.show();
        shown.EnsureSetUp();
        QCOMPARE(shown.Setups, 1);

        // Asking first runs the setup, and the show that follows does not repeat it.
        TSetupCounter asked;
        asked.EnsureSetUp();
        asked.show();
        QCOMPARE(asked.Setups, 1);
    }

    void Desktop_GermanStandardButtonsAndTahoma() {
        // Once the translations are installed, the standard buttons of Qt carry German captions.
        QVERIFY(InstallGermanTranslations(*qApp));
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // The mnemonic ampersand is removed, so the comparison does not depend on where the
        // translation puts it.
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(u'&'),
                 QStringLiteral("Abbrechen"));

        bool fileThere = false;
        for (const QString& f : TahomaFontFiles())
            fileThere = fileThere || QFile::exists(f);
        // Skipped only if none of the listed font files exists and the font database does not
        // already know that family.
        if (!fileThere && !QFontDatabase::families().contains(QStringLiteral("Tahoma")))
            QSKIP("no Tahoma on this machine");
        QVERIFY(RegisterTahoma());
        QFont tahoma(QStringLiteral("Tahoma"));
        tahoma.setPixelSize(11);
        // QFontInfo reports the family actually matched, so this fails if Qt falls back to another
        // font.
        QCOMPARE(QFontInfo(tahoma).family(), QStringLiteral("Tahoma"));
    }
};

// Creates the application object the widgets need and runs every private slot.
QTEST_MAIN(TestPlatformGui)
#include "test_gui.moc"
