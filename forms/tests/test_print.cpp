// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/tests/FormsFixture.h"
#include "platform/tests/ModalAnswer.h"

#include "forms/Stammdaten.h"
#include "platform/Buttons.h"
#include "platform/Edits.h"
#include "platform/Files.h"
#include "report/PreviewWindow.h"
#include "report/RecommendationReport.h"

#include "chart/ChartGeometry.h"
#include "report/PageLayout.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using report::TPage;
using report::TPreviewWindow;

namespace {

// A small filesystem of our own for the test, mounted where the machine lets us (root).
class TMount {
public:
    // Mounts a tmpfs of the given size options at dir. The mount needs privileges, so Ok() is
    // false for an ordinary user and the callers skip their test.
    TMount(const QString& dir, const char* options) : FDir(dir) {
        FOk = ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options) == 0;
    }
    // The remount to read-only runs only when the first mount worked, because && short-circuits; a
    // failed remount clears FOk.
    void ReadOnly() {
        FOk = FOk && ::mount("tmpfs", QFile::encodeName(FDir).constData(), "tmpfs",
                             MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // MNT_DETACH unmounts even when files there are still open, so the destructor does not fail on
    // a busy mount.
    ~TMount() {
        if (FOk)
            ::umount2(QFile::encodeName(FDir).constData(), MNT_DETACH);
    }
    bool Ok() const { return FOk; }

private:
    QString FDir;
    bool FOk = false;
};

// The words of a PDF page as pdftotext -bbox reads them, boxes in millimetres.
std::vector<std::pair<QString, QRectF>> PdfWords(const QString& pdf) {
    // Runs pdftotext with "-" as output, so the bounding-box HTML arrives on standard output. If
    // the tool writes nothing, the list is empty.
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    tool.waitForFinished();
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    // The pattern needs the four attributes in exactly this order. Captures 1 to 4 are the corners
    // in points, and 5 is the word itself.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<std::pair<QString, QRectF>> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Converts points to millimetres: 72 pt becomes 25.4 mm, and 100 pt about 35.28 mm.
        const auto mm = [&](int i) { return m.captured(i).toDouble() * 25.4 / 72.0; };
        words.push_back({m.captured(5), QRectF(QPointF(mm(1), mm(2)), QPointF(mm(3), mm(4)))});
    }
    return words;
}

} // namespace

class TestPrint : public QObject {
    Q_OBJECT
private:
    // A fresh temporary folder for each test run, deleted in cleanup; the program folder is
    // created inside it.
    QTemporaryDir* FDir = nullptr;
    QString FProgramDir;
    // The number of previews shown, and the athlete name on the last one; both are set by the show
    // hook in init.
    int FPreviews = 0;
    QString FPreviewName;

    // Depends on UseProgramDir leaving FProgramDir with a trailing slash.
    QString PicturePath() const { return FProgramDir + QStringLiteral("Chart.bmp"); }

    // Clicks "Empfehlung drucken" and answers the athlete dialog with `answer`.
    void Print(const std::function<void()>& answer) {
        fixture::WhileModal([] { QTest::mouseClick(FMain->sBitBtn1, Qt::LeftButton); }, answer);
    }
    // Sends Return to whatever modal widget is active, which is the athlete dialog when Print runs
    // it.
    static void PressOk() { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); }

    void UseProgramDir(const QString& dir) {
        // Adds the missing slash, so ".../x" becomes ".../x/" and PicturePath gives
        // ".../x/Chart.bmp".
        FProgramDir = dir.endsWith(u'/') ? dir : dir + u'/';
        platform::OverrideProgramDir(FProgramDir);
    }

private slots:
    void init() {
        QVERIFY(fixture::Start());
        FDir = new QTemporaryDir;
        // The folder name holds a space and an umlaut, so every path the tests build carries
        // non-ASCII characters.
        UseProgramDir(FDir->filePath(QStringLiteral("Programm mit \u00dcmlaut")));
        QVERIFY(QDir().mkpath(FProgramDir));
        FPreviews = 0;
        // The hook counts previews and takes the name from the page item ppNameAthlete. It closes
        // the preview on the next event loop pass; the preview is the timer's context, so the
        // timer does not fire after the preview has been destroyed.
        TPreviewWindow::SetShowHook([this](TPreviewWindow& preview) {
            ++FPreviews;
            FPreviewName = preview.Page().FindItem(QStringLiteral("ppNameAthlete"))->Text;
            QTimer::singleShot(0, &preview, [&preview] { preview.close(); });
        });
    }
    void cleanup() {
        TPreviewWindow::SetShowHook(nullptr);
        platform::OverrideProgramDir(QString());
        fixture::Stop();
        // Deleting the QTemporaryDir removes the program folder and everything written into it.
        delete FDir;
    }

    void Cancel_WritesNothingAndShowsNoPreview_data() {
        QTest::addColumn<int>("how");
        // "how" picks the way out: 0 clicks the cancel button, 1 presses Escape, 2 uses the close
        // box.
        QTest::newRow("Abbrechen") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close box") << 2;
    }
    void Cancel_WritesNothingAndShowsNoPreview() {
        QFETCH(int, how);
        Print([how] {
            if (how == 0)
                QTest::mouseClick(forms::StammdatenWindow()->sBitBtn2, Qt::LeftButton);
            else if (how == 1)
                QTest::keyClick(forms::StammdatenWindow(), Qt::Key_Escape);
            else
                forms::StammdatenWindow()->close();
        });
        QVERIFY(!QFile::exists(PicturePath()));
        QCOMPARE(FPreviews, 0);
    }

    // Enter at once takes the name already in the edit; the page gets the current chart.
    void EnterAtOnce_PrintsUntouchedNameAndCurrentChart() {
        Print(PressOk);
        QCOMPARE(FPreviews, 1);
        QCOMPARE(FPreviewName, QStringLiteral("Name, Vorname"));
        QCOMPARE(FMain->ppReport1->Discipline(), QStringLiteral("Laufen"));
        QImage written(PicturePath());
        QCOMPARE(written.size(), QSize(800, 600));
        // Both images are converted to RGB32, so the comparison checks pixels and not the format a
        // BMP happens to load in.
        QCOMPARE(FMain->ppReport1->ChartPicture().convertToFormat(QImage::Format_RGB32),
                 written.convertToFormat(QImage::Format_RGB32));
    }

    // The page draws the chart itself: the PDF that "Als PDF speichern" writes holds the
    // chart's texts as text, its axis labels where the chart's layout puts them on the page,
    // and no picture but the maker's logo. The picture file is still written as before.
    void SavedPdf_DrawsTheChartAsVectors() {
        // Without poppler's tools the PDF cannot be inspected, so the test is skipped rather than
        // failed.
        for (const char* tool : {"pdftotext", "pdfimages"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP("poppler-utils missing");
        const QString pdf = FDir->filePath(QStringLiteral("Empfehlung.pdf"));
        TPage page;
        // This test replaces init's hook. It copies the page out before the preview closes,
        // because the layout is computed from that copy later on.
        TPreviewWindow::SetShowHook([&](TPreviewWindow& preview) {
            ++FPreviews;
            page = preview.Page();
            QTimer::singleShot(0, &preview, [&preview, pdf] {
                // The file dialog is answered from inside its own loop.
                auto* answer = new QTimer(&preview);
                QObject::connect(answer, &QTimer::timeout, answer, [pdf, answer] {
                    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                    if (!dialog)
                        return;
                    answer->stop();
                    dialog->selectFile(pdf);
                    QMetaObject::invokeMethod(dialog, "accept");
                });
                answer->start(10);
                preview.SaveAsPdfWithDialog();
                preview.close();
            });
        });
        Print(PressOk);
        QCOMPARE(FPreviews, 1);
        QCOMPARE(QImage(PicturePath()).size(), QSize(800, 600));
        QVERIFY(QFile::exists(pdf));

        QProcess images;
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        QVERIFY(images.waitForFinished());
        const QStringList rows =
            QString::fromUtf8(images.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // pdfimages -list prints two heading lines and then one row per image, so three rows means
        // the PDF holds exactly one picture.
        QCOMPARE(rows.size(), 3); // two heading lines and the logo
        // In this row the width is 160 and the height is 48, matching the logo rather than the 800
        // × 600 chart.
        QVERIFY2(rows[2].contains(QStringLiteral(" 160    48 ")), qPrintable(rows[2]));

        // Where the 800 x 600 chart lies on the page, and where its layout puts each label.
        QRectF place;
        // LayoutPage gives each item's place on the page in millimetres; ppImage1 is where the
        // chart goes.
        for (const report::TPlacedItem& item : report::LayoutPage(page))
            if (item.Item->Name == QStringLiteral("ppImage1"))
                place = item.PictureMm;
        QVERIFY(!place.isEmpty());
        const QSize size(800, 600);
        const chart::TChartSettings& settings = FMain->Chart1->Settings();
        const chart::TChartLayout layout =
            chart::ComputeLayout(settings, size, FMain->Chart1->Series1()->Bars(), QPointF(),
                                 chart::FontMeasure(settings.FontFamily));
        const double mmPerPixel = place.width() / size.width();
        // An equal scale on both axes means the chart is placed without stretching, so one
        // mmPerPixel serves for x and y.
        QCOMPARE(place.height() / size.height(), mmPerPixel);
        const auto words = PdfWords(pdf);
        int found = 0;
        // Each tick inside the view is projected at height 0, moved down by the tick length plus 2
        // pixels, scaled to millimetres and offset by the chart's place. A word with the same
        // label must lie within 0.3 mm horizontally (by its centre) and 0.6 mm vertically (by its
        // top).
        for (const chart::TAxisTick& tick : layout.Ticks) {
            const double x = layout.ValueToX(tick.Value);
            if (x < 0 || x > layout.View.Width)
                continue;
            const QPointF at = layout.View.Project(x, 0, 0);
            const QPointF expected(place.left() + at.x() * mmPerPixel,
                                   place.top() + (at.y() + layout.AxisTickLength + 2) * mmPerPixel);
            bool here = false;
            for (const auto& [text, box] : words)
                here = here ||
                       (text == tick.Label && std::abs(box.center().x() - expected.x()) < 0.3 &&
                        std::abs(box.top() - expected.y()) < 0.6);
            QVERIFY2(here, qPrintable(QStringLiteral("axis label %1 not at %2, %3 mm")
                                          .arg(tick.Label)
                                          .arg(expected.x())
                                          .arg(expected.y())));
            ++found;
        }
        // At least five labels must be checked, so the test cannot pass by finding almost no ticks
        // in view.
        QVERIFY(found >= 5);
        // The marks and the legend are text as well.
        QStringList texts;
        for (const auto& word : words)
            texts << word.first;
        QVERIFY2(texts.contains(QStringLiteral("132-142")) &&
                     texts.contains(QStringLiteral("Trainingsbereiche")),
                 qPrintable(texts.join(u' ')));
    }

    // A second print overwrites the picture, and its page shows the second chart.
    void PrintingTwice_SecondPageShowsSecondChart() {
        Print([] {
            fixture::TypeOver(forms::StammdatenWindow()->sEdit1, QStringLiteral("Erste, Anna"));
            PressOk();
        });
        const QImage first = FMain->ppReport1->ChartPicture();
        // A new HFmax of 150 changes the zones, so the second chart must differ from the first.
        fixture::TypeOver(FMain->sEdit1, QStringLiteral("150"));
        QTest::keyClick(FMain->sEdit1, Qt::Key_Return);
        QCOMPARE(FMain->HFmax(), 150);
        Print(PressOk);
        QCOMPARE(FPreviews, 2);
        QCOMPARE(FPreviewName, QStringLiteral("Erste, Anna")); // the dialog kept the name
        const QImage second = FMain->ppReport1->ChartPicture();
        QVERIFY(first != second);
        QCOMPARE(second.convertToFormat(QImage::Format_RGB32),
                 QImage(PicturePath()).convertToFormat(QImage::Format_RGB32));
    }

    // Failures to write the picture: the error box names the file and the cause; no preview
    // opens and the report keeps what it had.
    void PictureCannotBeWritten_ErrorBoxNoPreview_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("Chart.bmp is a folder") << "folder";
        QTest::newRow("program folder missing") << "missing";
        QTest::newRow("disk full") << "full";
        QTest::newRow("Chart.bmp is a pipe") << "pipe";
        QTest::newRow("Chart.bmp is a socket") << "socket";
    }
    void PictureCannotBeWritten_ErrorBoxNoPreview() {
        QFETCH(QString, fault);
        std::unique_ptr<TMount> mount;
        QString expected;
        if (fault == u"folder") {
            // A folder at the picture's path makes creating the file fail with EISDIR.
            QVERIFY(QDir().mkpath(PicturePath()));
            expected = QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2.")
                           .arg(PicturePath(), platform::SystemErrorText(EISDIR));
        } else if (fault == u"missing") {
            // Pointing the program folder at a path that does not exist gives ENOENT.
            UseProgramDir(FDir->filePath(QStringLiteral("gibt es nicht")));
            expected = QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2.")
                           .arg(PicturePath(), platform::SystemErrorText(ENOENT));
        } else if (fault == u"pipe" || fault == u"socket") {
            // Nothing that could block the program or write into a device: refused at once.
            if (fault == u"pipe") {
                // Opening a FIFO for writing waits until a reader appears, so the expected message
                // shows the write is refused before any open.
                QVERIFY(::mkfifo(QFile::encodeName(PicturePath()).constData(), 0600) == 0);
            } else {
                // The zero-filled address together with the size check leaves a terminating zero
                // after the copied path. Binding creates the socket file, and it stays on disk
                // after close.
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                const QByteArray native = QFile::encodeName(PicturePath());
                QVERIFY(native.size() < qsizetype(sizeof address.sun_path));
                std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
                ::close(fd);
            }
            expected = QStringLiteral("Datei \"%1\" kann nicht erstellt werden. Dort steht keine "
                                      "gew\u00f6hnliche Datei, sondern eine Pipe, ein Socket oder "
                                      "ein Ger\u00e4t.")
                           .arg(PicturePath());
        } else {
            // 64 KiB is too small for the picture, so writing fails with ENOSPC.
            mount = std::make_unique<TMount>(FProgramDir, "size=64k");
            if (!mount->Ok())
                QSKIP("cannot mount a small filesystem here");
            expected = QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2.")
                           .arg(PicturePath(), platform::SystemErrorText(ENOSPC));
        }
        // This name must still be on the report after the failed print.
        FMain->ppReport1->SetNameAthlete(QStringLiteral("vorher"));
        TBoxAnswerer boxes;
        Print(PressOk);
        QTRY_COMPARE(boxes.Texts(), QStringList{expected});
        QCOMPARE(FPreviews, 0);
        QCOMPARE(FMain->ppReport1->NameAthlete(), QStringLiteral("vorher"));
        // Listing hidden files too shows that no temporary file was left behind after the disk
        // filled up.
        if (fault == u"full") // nothing half-written left behind
            QCOMPARE(QDir(FProgramDir).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A link planted at "Chart.bmp" is replaced by the picture; what it points to is never
    // written, and a link to nowhere creates nothing there.
    void LinkAtPicture_IsReplacedNotFollowed() {
        const QString target = FDir->filePath(QStringLiteral("fremd.txt"));
        QFile other(target);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("nicht anfassen");
        other.close();
        // The first pass links to an existing file, the second to a path that does not exist. Each
        // pass removes the old picture first, so the link can be created.
        for (const QString& to : {target, FDir->filePath(QStringLiteral("nirgends"))}) {
            QFile::remove(PicturePath());
            QVERIFY(QFile::link(to, PicturePath()));
            Print(PressOk);
            // After printing, the path holds a regular picture file, not the link.
            QVERIFY(!QFileInfo(PicturePath()).isSymLink());
            QCOMPARE(QImage(PicturePath()).size(), QSize(800, 600));
        }
        QCOMPARE(FPreviews, 2);
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("nicht anfassen"));
        QVERIFY(!QFileInfo::exists(FDir->filePath(QStringLiteral("nirgends"))));
    }

    // A program folder the user may not write into (an installed program) does not stop
    // printing: the picture goes to the user's cache folder.
    void ReadOnlyProgramFolder_PicturesGoToTheCache() {
        // The program folder is made read-only with a tmpfs that is then remounted.
        TMount mount(FProgramDir, "size=1m");
        mount.ReadOnly();
        if (!mount.Ok())
            QSKIP("cannot mount a read-only filesystem here");
        QTemporaryDir cache;
        // XDG_CACHE_HOME is pointed at a temporary folder so QStandardPaths finds the cache there.
        // ChartPicturePath is read before the variable is unset.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        TBoxAnswerer boxes;
        Print(PressOk);
        const QString used = TFMain::ChartPicturePath();
        qunsetenv("XDG_CACHE_HOME");
        QCOMPARE(boxes.Texts(), QStringList());
        QCOMPARE(FPreviews, 1);
        QVERIFY2(used.startsWith(cache.path()), qPrintable(used));
        QCOMPARE(QImage(used).size(), QSize(800, 600));
        QCOMPARE(FMain->ppReport1->ChartPicture().size(), QSize(800, 600));
    }

    // With a bad HFmax text (its calculation failed) the page shows the last valid zones.
    void BadHFmaxText_PageShowsLastValidZones() {
        Print(PressOk);
        const QImage valid = FMain->ppReport1->ChartPicture();
        TBoxAnswerer boxes;
        fixture::TypeOver(FMain->sEdit1, QStringLiteral("x"));
        QTest::keyClick(FMain->sEdit1, Qt::Key_Return);
        // Typing "x" and pressing Enter raises exactly one message box; the next print must still
        // show the chart from the first print.
        QTRY_COMPARE(boxes.Texts().size(), 1);
        Print(PressOk);
        QCOMPARE(FPreviews, 2);
        QCOMPARE(FMain->ppReport1->ChartPicture(), valid);
    }
};

QTEST_MAIN(TestPrint)
#include "test_print.moc"
