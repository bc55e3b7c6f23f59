// SPDX-License-Identifier: GPL-3.0-or-later
// The chart as picture files: every format written, its errors, and the metafile and GIF
// compared with the PNG.
// One file above 500 lines on purpose: one Qt test class, whose cases share its fixtures
// and run as one test program.
#include "chart/ChartGeometry.h"
#include "chart/ChartWidget.h"
#include "charttools/ChartExport.h"
#include "charttools/EmfDevice.h"
#include "charttools/GifWriter.h"
#include "platform/Errors.h"
#include "platform/tests/Psnr.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace chart;

namespace {

QString ZoneText(TGanttSeries* series, int index) {
    const TGanttBar& bar = series->Bar(index);
    return QString("%1-%2 s/min").arg(qint64(bar.Start)).arg(qint64(bar.End));
}

// The chart as the main window has it after start: three zones, marks from the handler.
struct TChartFixture {
    TChartWidget Chart;
    QList<int> Asked;
    TChartFixture() {
        Chart.resize(471, 554);
        auto* s = Chart.Series1();
        s->AddGanttColor(132, 142, 0.25, "Fettstoffwechseltraining GA 1", ColorFromBGR(0x0000FF00));
        s->AddGanttColor(146, 156, 0.5, "Herzkreislauftraining GA 1-2", ColorFromBGR(0x0000FFFF));
        s->AddGanttColor(159, 169, 0.75, "Intensives Ausdauertraining GA 2",
                         ColorFromBGR(0x000000FF));
        s->OnGetMarkText = [this](TGanttSeries* sender, int index, QString& text) {
            Asked << index;
            if (index >= 0 && index <= 2)
                text = ZoneText(sender, index);
        };
    }
};

// The format of the table's name, as the companion's parser reads it.
charttools::TPictureFormat Format(const QString& name) {
    return charttools::PictureFormatNamed(name.toStdString()).value();
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Number of colour components in a JPEG's frame header.
int JpegComponents(const QByteArray& data) {
    for (qsizetype i = 2; i + 9 < data.size();) {
        if (uchar(data[i]) != 0xFF)
            return -1;
        const uchar marker = uchar(data[i + 1]);
        const int length = (uchar(data[i + 2]) << 8) | uchar(data[i + 3]);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)
            return uchar(data[i + 9]);
        i += 2 + length;
    }
    return -1;
}

// Converts a metafile with a reader we did not write; empty when that fails.
QString EmfToSvg(const QString& emf, const QString& svg) {
    QProcess convert;
    convert.start("emf2svg-conv", {"-i", emf, "-o", svg});
    if (!convert.waitForFinished(30000) || convert.exitCode() != 0)
        return {};
    return QString::fromUtf8(ReadAll(svg));
}

// Pixels inside large areas of one colour in the reference (the middle of a 7 x 7 block,
// in a colour that fills at least `minBlocks` such blocks over at least three rows; a band of
// a gradient is no area) that the picture shows more than `tolerance` off.
int FlatAreaMisses(const QImage& reference, const QImage& picture, int minBlocks, int tolerance,
                   int* checked = nullptr) {
    const QImage a = reference.convertToFormat(QImage::Format_RGB32);
    const QImage b = picture.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, std::vector<QPoint>> flat;
    for (int y = 3; y + 3 < a.height(); ++y)
        for (int x = 3; x + 3 < a.width(); ++x) {
            const QRgb c = a.pixel(x, y);
            bool same = true;
            for (int dy = -3; dy <= 3 && same; ++dy)
                for (int dx = -3; dx <= 3 && same; ++dx)
                    same = a.pixel(x + dx, y + dy) == c;
            if (same)
                flat[c].push_back({x, y});
        }
    int misses = 0, count = 0;
    for (const auto& [colour, points] : flat) {
        if (int(points.size()) < minBlocks || points.back().y() - points.front().y() < 2)
            continue;
        for (const QPoint& p : points) {
            ++count;
            misses += !Near(QColor(colour), b.pixelColor(p), tolerance);
        }
    }
    if (checked)
        *checked = count;
    return misses;
}

} // namespace

class TestChartTools : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    QString Path(const QString& name) const { return FDir.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(FDir.isValid()); }

    void Export_WritesEachBitmapFormat_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("readerFormat");
        QTest::addColumn<int>("tolerance"); // for colours read back
        QTest::newRow("BMP") << "BMP" << QByteArray("bmp") << 0;
        QTest::newRow("GIF") << "GIF" << QByteArray("gif") << 12;
        QTest::newRow("JPEG") << "JPEG" << QByteArray("jpeg") << 12;
        QTest::newRow("PNG") << "PNG" << QByteArray("png") << 0;
    }
    void Export_WritesEachBitmapFormat() {
        QFETCH(QString, format);
        QFETCH(QByteArray, readerFormat);
        QFETCH(int, tolerance);
        TChartFixture f;
        const QString path = Path("chart." + format.toLower());
        ExportChart(f.Chart.Model(), 800, 600, path, Format(format));

        QImageReader reader(path);
        QCOMPARE(reader.format(), readerFormat);
        QCOMPARE(reader.size(), QSize(800, 600));
        const QImage image = reader.read();
        QVERIFY(!image.isNull());
        QVERIFY(!image.isGrayscale());
        // The picture is the chart: blue on top, white in the middle, dark blue below.
        QVERIFY(Near(image.pixelColor(2, 0), QColor(0, 73, 147), tolerance + 3));
        QVERIFY(Near(image.pixelColor(2, 300), Qt::white, tolerance + 3));
        QVERIFY(Near(image.pixelColor(797, 599), QColor(0, 64, 128), tolerance + 3));
        // Marks are asked for while the picture is drawn.
        QCOMPARE(f.Asked, (QList<int>{0, 1, 2}));

        const QByteArray data = ReadAll(path);
        if (format == "BMP")
            QCOMPARE(qFromLittleEndian<quint16>(data.constData() + 28), quint16(24));
        if (format == "JPEG")
            QCOMPARE(JpegComponents(data), 3);
        if (format == "GIF") {
            // One global colour table of at most 256 entries, and no more colours used.
            QVERIFY(uchar(data[10]) & 0x80);
            QVERIFY((2 << (uchar(data[10]) & 7)) <= 256);
            QSet<QRgb> colours;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    colours.insert(image.pixel(x, y));
            QVERIFY(colours.size() > 64); // gradients keep many shades
            QVERIFY(colours.size() <= 256);
        }
        // The chart on screen is left as it was.
        QCOMPARE(f.Chart.size(), QSize(471, 554));
        QCOMPARE(f.Chart.Series1()->Count(), 3);
    }

    void Export_ZeroSizeMeansTheChartsOwnSize() {
        TChartFixture f;
        ExportChart(f.Chart.Model(), 0, 0, Path("own.png"), charttools::TPictureFormat::Png);
        QCOMPARE(QImageReader(Path("own.png")).size(), QSize(471, 554));
        ExportChart(f.Chart.Model(), 300, 0, Path("half.png"), charttools::TPictureFormat::Png);
        QCOMPARE(QImageReader(Path("half.png")).size(), QSize(300, 554));
    }

    void Export_OverwritesAnExistingFile() {
        TChartFixture f;
        const QString path = Path("again.bmp");
        ExportChart(f.Chart.Model(), 800, 600, path, charttools::TPictureFormat::Bmp);
        ExportChart(f.Chart.Model(), 200, 100, path, charttools::TPictureFormat::Bmp);
        QCOMPARE(QImageReader(path).size(), QSize(200, 100));
    }

    // A format is named exactly as in the table; any other text names none, so an unknown
    // format is refused where the text is read and never reaches an export.
    void PictureFormat_NamedExactly_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("lower case") << "bmp";
        QTest::newRow("mixed case") << "Png";
        QTest::newRow("other name") << "JPG";
        QTest::newRow("blank after") << "BMP ";
        QTest::newRow("empty") << "";
    }
    void PictureFormat_NamedExactly() {
        QFETCH(QString, name);
        QVERIFY(!charttools::PictureFormatNamed(name.toStdString()));
        for (const charttools::TPictureFormatInfo& info : charttools::KPictureFormats) {
            QVERIFY(charttools::PictureFormatNamed(info.Name) == info.Format);
            QVERIFY(charttools::PictureFormatInfo(info.Format).Name == info.Name);
            // Only the vector formats need the companion's library.
            QCOMPARE(info.Desktop, info.Encoder != charttools::TPictureEncoder::QtVector);
        }
    }

    // The vector formats belong to the companion's library: this one refuses them loudly,
    // before anything is drawn or written.
    void Export_VectorFormatRefused() {
        TChartFixture f;
        const QString path = Path("vector.svg");
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            ExportChart(f.Chart.Model(), 800, 600, path, charttools::TPictureFormat::Svg));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 SavePicture(QImage(10, 10, QImage::Format_RGB32), path,
                                             charttools::TPictureFormat::Emf));
        QVERIFY(!QFile::exists(path));
        QVERIFY(f.Asked.isEmpty());
    }

    // A metafile whose pictures of see-through areas find no memory is refused with a
    // German message, and no file is made (it used to end in a crash).
    void Export_EmfWithoutMemory_RefusedWithMessage() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer reserves more address space than the limit would leave");
#endif
        TChartFixture f;
        f.Chart.resize(6000, 6000); // a picture of an area takes up to 144 MB
        const QString path = Path("gross.emf");
        const pid_t child = ::fork();
        if (child == 0) {
            // Room for what the process has and a little more, not for a big picture.
            long pages = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1)
                    pages = 0;
                std::fclose(statm);
            }
            const rlim_t room = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (96u << 20);
            const rlimit limit{room, room};
            ::setrlimit(RLIMIT_AS, &limit);
            int status = 5;
            try {
                ExportChart(f.Chart.Model(), 0, 0, path, charttools::TPictureFormat::Emf);
                status = 4;
            } catch (const platform::EAppError& e) {
                status = e.Message().contains(QStringLiteral("Arbeitsspeicher")) ? 3 : 6;
            } catch (...) {
            }
            std::_Exit(status);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status), "the export crashed");
        QCOMPARE(WEXITSTATUS(status), 3);
        QVERIFY(!QFile::exists(path));
    }

    void Export_EmfUsesTheChartsSizeAndKeepsTheTexts() {
        TChartFixture f;
        const QString path = Path("chart.emf");
        ExportChart(f.Chart.Model(), 800, 600, path, charttools::TPictureFormat::Emf);
        const QByteArray data = ReadAll(path);
        QVERIFY(data.size() > 108);
        QCOMPARE(qFromLittleEndian<quint32>(data.constData()), 1u);               // header record
        QCOMPARE(qFromLittleEndian<quint32>(data.constData() + 40), 0x464D4520u); // " EMF"
        QCOMPARE(qFromLittleEndian<quint32>(data.constData() + 48), quint32(data.size()));
        // Bounds in pixels, inclusive: the chart's own 471 x 554, not 800 x 600.
        QCOMPARE(qFromLittleEndian<qint32>(data.constData() + 16), 470);
        QCOMPARE(qFromLittleEndian<qint32>(data.constData() + 20), 553);
        QCOMPARE(f.Asked, (QList<int>{0, 1, 2}));

        if (QStandardPaths::findExecutable("emf2svg-conv").isEmpty())
            QSKIP("emf2svg-conv is not installed");
        const QString svg = EmfToSvg(path, Path("chart.svg"));
        QVERIFY(!svg.isEmpty());
        // At the chart's own size zone 1's range is wider than its bar and goes on two lines.
        for (const char* text :
             {"132-142", "146-156 s/min", "159-169 s/min", "Empfohlene Trainingsintensit\u00e4t",
              "Trainingsbereiche", "Intensives Ausdauertraining GA 2"})
            QVERIFY2(svg.contains(QString::fromUtf8(text)), text);
        // Each text once: a shadow under a text is no second text.
        for (const char* text : {"132-142", "146-156 s/min", "Trainingsbereiche", "150"})
            QCOMPARE(svg.count(QString("[" + QString::fromUtf8(text) + "]")), 1);
    }

    // The metafile of the report-sized chart drawn by readers we did not write (emf2svg-conv,
    // then rsvg-convert) against the PNG: close overall and small, and all of it shapes and
    // texts: gradients, see-through walls and the round-lit bar fronts as bands.
    void Emf_DrawnByOtherReadersMatchesThePng() {
        for (const char* tool : {"emf2svg-conv", "rsvg-convert"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(QString(tool) + " is not installed"));
        TChartFixture f;
        f.Chart.resize(800, 600);
        ExportChart(f.Chart.Model(), 800, 600, Path("m.png"), charttools::TPictureFormat::Png);
        ExportChart(f.Chart.Model(), 0, 0, Path("m.emf"), charttools::TPictureFormat::Emf);
        const QByteArray emf = ReadAll(Path("m.emf"));
        QVERIFY2(emf.size() <= 200 * 1024, qPrintable(QString::number(emf.size())));
        int bitmaps = 0;
        for (qsizetype at = 0; at + 8 <= emf.size();) {
            bitmaps += qFromLittleEndian<quint32>(emf.constData() + at) == 81;
            at += qFromLittleEndian<quint32>(emf.constData() + at + 4);
        }
        QCOMPARE(bitmaps, 0);

        QVERIFY(!EmfToSvg(Path("m.emf"), Path("m.svg")).isEmpty());
        QProcess render;
        render.start("rsvg-convert", {"-o", Path("m-svg.png"), Path("m.svg")});
        QVERIFY(render.waitForFinished(30000) && render.exitCode() == 0);
        // The reader takes the metafile's inclusive bounds as its size: one pixel less.
        const QImage drawn(Path("m-svg.png"));
        QVERIFY(std::abs(drawn.width() - 800) <= 1 && std::abs(drawn.height() - 600) <= 1);
        const QRect common = QRect(0, 0, 800, 600).intersected(drawn.rect());
        const QImage png = QImage(Path("m.png")).copy(common);
        const double psnr = Psnr(png, drawn.copy(common));
        QVERIFY2(psnr >= 25, qPrintable(QString::number(psnr)));
        // Background and floor are there, not lost with a stretched bitmap.
        for (const QPoint at : {QPoint(2, 2), QPoint(2, 300), QPoint(790, 590)})
            QVERIFY(Near(drawn.pixelColor(at), png.pixelColor(at), 4));
    }

    void Export_MissingDirectoryRaisesTheCreationError_data() {
        QTest::addColumn<QString>("format");
        for (const charttools::TPictureFormatInfo& info : charttools::KPictureFormats)
            if (info.Desktop)
                QTest::newRow(std::string(info.Name).c_str())
                    << QString::fromLatin1(info.Name.data(), qsizetype(info.Name.size()));
    }
    void Export_MissingDirectoryRaisesTheCreationError() {
        QFETCH(QString, format);
        TChartFixture f;
        const QString path = Path("no such folder/Chart.bmp");
        try {
            ExportChart(f.Chart.Model(), 800, 600, path, Format(format));
            QFAIL("no error");
        } catch (const platform::EFCreateError& e) {
            QVERIFY2(e.Message().startsWith("Datei \"" + path + "\" kann nicht erstellt werden. "),
                     qPrintable(e.Message()));
            QVERIFY(e.Message().size() >
                    QString("Datei \"" + path + "\" kann nicht erstellt werden. ").size());
        }
    }

    void Export_PathThatIsAFolderRaisesTheCreationError() {
        TChartFixture f;
        QVERIFY_THROWS_EXCEPTION(
            platform::EFCreateError,
            ExportChart(f.Chart.Model(), 800, 600, FDir.path(), charttools::TPictureFormat::Bmp));
    }

    void Export_FailedEncodingKeepsTheOldFile_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("GIF wider than the format allows") << "GIF" << 70000 << 1;
        QTest::newRow("negative width") << "PNG" << -5 << 10;
        QTest::newRow("negative height") << "BMP" << 10 << -1;
    }
    void Export_FailedEncodingKeepsTheOldFile() {
        QFETCH(QString, format);
        QFETCH(int, width);
        QFETCH(int, height);
        TChartFixture f;
        const QString path = Path("keep." + format.toLower());
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old picture");
        }
        QVERIFY_THROWS_EXCEPTION(platform::EFCreateError,
                                 ExportChart(f.Chart.Model(), width, height, path, Format(format)));
        QCOMPARE(ReadAll(path), QByteArray("old picture"));
    }

    // --- GIF palette ------------------------------------------------------------------

    // The GIF of the chart, read back by Qt's own GIF reader, against the PNG of the same
    // chart: close overall, the large flat faces and the zone colours exact, no dither dots.
    void Gif_MatchesThePngWithFlatAreasExact_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("report picture") << QSize(800, 600);
        QTest::newRow("main window") << QSize(471, 554);
        QTest::newRow("large") << QSize(1600, 1200);
    }
    void Gif_MatchesThePngWithFlatAreasExact() {
        QFETCH(QSize, size);
        TChartFixture f;
        ExportChart(f.Chart.Model(), size.width(), size.height(), Path("q.png"),
                    charttools::TPictureFormat::Png);
        ExportChart(f.Chart.Model(), size.width(), size.height(), Path("q.gif"),
                    charttools::TPictureFormat::Gif);
        const QImage png(Path("q.png"));
        QImageReader reader(Path("q.gif"), "gif");
        const QImage gif = reader.read();
        QVERIFY(!gif.isNull());
        const double psnr = Psnr(png, gif);
        QVERIFY2(psnr >= 41, qPrintable(QString::number(psnr)));
        int checked = 0;
        QCOMPARE(FlatAreaMisses(png, gif, 150, 0, &checked), 0);
        QVERIFY(checked > 3000);
        const TChartLayout layout =
            ComputeLayout(f.Chart.Settings(), size, f.Chart.Series1()->Bars(), {},
                          FontMeasure(f.Chart.Settings().FontFamily));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(gif.pixelColor(layout.LegendEntries[std::size_t(i)].Symbol.center().toPoint()),
                     f.Chart.Series1()->Bar(i).Colour);
    }

    void ReduceColours_KeepsUpTo256ColoursExactly() {
        QImage image(64, 40, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x * 4) & 0xFF, y % 4 * 60, 7)); // 64 * 4 = 256
        const charttools::TIndexedImage reduced = charttools::ReduceColours(image);
        QVERIFY(reduced.Exact);
        QCOMPARE(reduced.Palette.size(), std::size_t(256));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(reduced.Palette[reduced.Indices[std::size_t(y * 64 + x)]],
                         image.pixel(x, y));

        // Written and read back by Qt: the same pixels.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(charttools::WriteGif(image, buffer));
        const QImage back =
            QImage::fromData(buffer.data(), "GIF").convertToFormat(QImage::Format_RGB32);
        QCOMPARE(back, image);
    }

    void ReduceColours_QuantizesManyColoursClosely() {
        // A smooth field of 65536 colours, and one small spot of an odd colour.
        QImage image(256, 256, QImage::Format_RGB32);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                image.setPixel(x, y, qRgb(x, y, 255 - (x + y) / 2));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                image.setPixel(x, y, qRgb(255, 0, 255));
        const charttools::TIndexedImage reduced = charttools::ReduceColours(image);
        QVERIFY(!reduced.Exact);
        QCOMPARE(reduced.Palette.size(), std::size_t(256));
        double total = 0;
        int worst = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const QRgb want = image.pixel(x, y);
                const QRgb got = reduced.Palette[reduced.Indices[std::size_t(y * 256 + x)]];
                const int error = std::max({std::abs(qRed(want) - qRed(got)),
                                            std::abs(qGreen(want) - qGreen(got)),
                                            std::abs(qBlue(want) - qBlue(got))});
                total += error;
                worst = std::max(worst, error);
            }
        // A fixed palette of 6 x 6 x 6 levels would be up to 25 off on average here.
        QVERIFY2(total / (256 * 256) < 8, qPrintable(QString::number(total / (256 * 256))));
        QVERIFY(worst < 32);
        QCOMPARE(reduced.Palette[reduced.Indices[0]], qRgb(255, 0, 255)); // the spot survives
    }

    // --- metafile device --------------------------------------------------------------

    // What a metafile has no words for comes as solid shapes: a linear gradient as bands, a
    // radial one as rings, a see-through fill mixed with the gradient beneath; a shadowed text
    // is one text record.
    void EmfDevice_GradientsAndSeeThroughFillsBecomeSolidShapes() {
        const QSize size(200, 120);
        auto paint = [](QPainter& p) {
            QLinearGradient back(0, 0, 0, 120);
            back.setColorAt(0, QColor(0, 73, 147));
            back.setColorAt(0.5, Qt::white);
            back.setColorAt(1, QColor(0, 64, 128));
            p.fillRect(QRect(0, 0, 200, 120), back);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 77));
            p.drawPolygon(QPolygonF{{20, 10}, {120, 20}, {110, 100}, {30, 90}});
            QLinearGradient floor(0, 0, 200, 0);
            floor.setColorAt(0, Qt::green);
            floor.setColorAt(1, Qt::red);
            p.setBrush(floor);
            p.drawPolygon(QPolygonF{{130, 80}, {195, 85}, {190, 115}, {135, 110}});
            // A bar front: a unit circle's gradient through the painter's transform.
            p.save();
            p.translate(160, 40);
            p.scale(30, 15);
            QRadialGradient glow(QPointF(0, 0), 1);
            glow.setColorAt(0, Qt::white);
            glow.setColorAt(1, Qt::red);
            p.setBrush(glow);
            p.drawPolygon(QPolygonF{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
            p.restore();
            p.setFont(QFont("Arial", 12));
            p.setPen(QColor(0, 32, 80, 110));
            p.drawText(QPointF(41, 61), "Zone");
            p.setPen(Qt::white);
            p.drawText(QPointF(40, 60), "Zone");
        };
        charttools::TEmfDevice emf(size);
        {
            QPainter painter(&emf);
            paint(painter);
        }
        const QByteArray data = emf.Data();
        QMap<quint32, int> records;
        for (qsizetype at = 0; at + 8 <= data.size();) {
            ++records[qFromLittleEndian<quint32>(data.constData() + at)];
            at += qFromLittleEndian<quint32>(data.constData() + at + 4);
        }
        QCOMPARE(records.value(81), 0);  // no bitmap
        QCOMPARE(records.value(84), 1);  // one text
        QVERIFY(records.value(91) > 20); // bands

        if (QStandardPaths::findExecutable("emf2svg-conv").isEmpty() ||
            QStandardPaths::findExecutable("rsvg-convert").isEmpty())
            QSKIP("emf2svg-conv or rsvg-convert is not installed");
        QFile file(Path("bands.emf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        QVERIFY(!EmfToSvg(Path("bands.emf"), Path("bands.svg")).isEmpty());
        QProcess render;
        render.start("rsvg-convert", {"-o", Path("bands.png"), Path("bands.svg")});
        QVERIFY(render.waitForFinished(30000) && render.exitCode() == 0);
        QImage reference(size, QImage::Format_RGB32);
        reference.fill(Qt::white);
        {
            QPainter painter(&reference);
            painter.setRenderHint(QPainter::Antialiasing);
            paint(painter);
        }
        const QImage drawn(Path("bands.png"));
        const QRect common = reference.rect().intersected(drawn.rect());
        QVERIFY(common.width() >= 199 && common.height() >= 119);
        const double psnr = Psnr(reference.copy(common), drawn.copy(common));
        QVERIFY2(psnr >= 25, qPrintable(QString::number(psnr)));
        // Inside each shape the colours are those of the gradients (give or take a band's step
        // and the half pixel by which a painter samples the steep rim of the round one).
        for (const QPoint at : {QPoint(160, 40), QPoint(175, 48), QPoint(133, 30), QPoint(160, 97),
                                QPoint(70, 30), QPoint(5, 110)})
            QVERIFY2(
                Near(drawn.pixelColor(at), reference.pixelColor(at), 12),
                qPrintable(drawn.pixelColor(at).name() + " " + reference.pixelColor(at).name()));
    }

    // What a metafile cannot say goes as a bitmap of the area as painted so far, with all
    // that lies beneath; a see-through text that is nobody's shadow is mixed with what lay
    // under it before it was drawn.
    void EmfDevice_BitmapsAndMixedTextShowWhatLiesBeneath() {
        const QSize size(200, 120);
        QImage checker(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                checker.setPixel(x, y, (x + y) % 2 ? qRgb(250, 10, 10) : qRgb(10, 10, 250));
        auto paint = [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            QLinearGradient back(0, 0, 0, 120);
            back.setColorAt(0, QColor(0, 73, 147));
            back.setColorAt(1, Qt::white);
            p.fillRect(QRect(0, 0, 200, 120), back);
            p.fillRect(QRect(140, 70, 50, 40), QColor(0, 0, 255));
            // Each bitmap's area is left alone afterwards, so the finished reference shows
            // what lay there when it went out.
            p.setClipRect(QRect(20, 20, 60, 30));
            p.setPen(QPen(Qt::black, 3));
            p.setBrush(QColor(40, 200, 40));
            p.drawEllipse(QRectF(10, 10, 80, 50)); // clipped: a bitmap
            p.setClipping(false);
            p.drawImage(QRectF(120, 10, 32, 32), checker); // an image: a bitmap
            p.save();
            p.translate(100, 110);
            p.rotate(-30);
            p.setFont(QFont("Arial", 11));
            p.setPen(Qt::darkRed);
            p.drawText(QPointF(0, 0), "GA 2"); // turned: a bitmap
            p.restore();
            p.setFont(QFont("Arial", 14));
            p.setPen(QColor(255, 0, 0, 128));
            p.drawText(QPointF(150, 95), "Z"); // see-through over the blue patch
        };
        charttools::TEmfDevice emf(size);
        {
            QPainter painter(&emf);
            paint(painter);
        }
        QImage reference(size, QImage::Format_RGB32);
        reference.fill(Qt::white);
        {
            QPainter painter(&reference);
            paint(painter);
        }
        const QByteArray data = emf.Data();
        auto i32 = [&](qsizetype at) { return qFromLittleEndian<qint32>(data.constData() + at); };
        int bitmaps = 0, worst = 0;
        QList<quint32> textColours;
        for (qsizetype at = 0; at + 8 <= data.size(); at += i32(at + 4)) {
            const quint32 type = quint32(i32(at));
            if (type == 24)
                textColours << quint32(i32(at + 8));
            if (type != 81)
                continue;
            ++bitmaps;
            const int x0 = i32(at + 24), y0 = i32(at + 28), w = i32(at + 40), h = i32(at + 44);
            const int stride = (w * 3 + 3) & ~3;
            const auto* bits = reinterpret_cast<const uchar*>(data.constData() + at + 120);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uchar* px = bits + (h - 1 - y) * stride + 3 * x;
                    const QRgb want = reference.pixel(x0 + x, y0 + y);
                    worst =
                        std::max({worst, std::abs(px[2] - qRed(want)),
                                  std::abs(px[1] - qGreen(want)), std::abs(px[0] - qBlue(want))});
                }
        }
        QCOMPARE(bitmaps, 3);
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
        // The text's red half over the blue patch: COLORREF is blue, green, red from the top.
        QVERIFY(!textColours.isEmpty());
        const quint32 mixed = textColours.last();
        QVERIFY2(Near(QColor(int(mixed & 0xFF), int((mixed >> 8) & 0xFF), int(mixed >> 16)),
                      QColor(128, 0, 127), 1),
                 qPrintable(QString::number(mixed, 16)));
    }

    void EmfDevice_WritesShapesAndTextAsRecords() {
        charttools::TEmfDevice emf({200, 100});
        {
            QPainter painter(&emf);
            painter.fillRect(QRect(10, 10, 50, 30), QColor(255, 0, 0));
            painter.setPen(Qt::blue);
            painter.drawLine(0, 90, 199, 90);
            painter.setFont(QFont("Arial", 10));
            painter.drawText(QPointF(20, 70), QString::fromUtf8("Zone \u00e4"));
        }
        const QByteArray data = emf.Data();
        auto records = [&] {
            QList<quint32> types;
            for (qsizetype at = 0; at + 8 <= data.size();) {
                types << qFromLittleEndian<quint32>(data.constData() + at);
                const quint32 size = qFromLittleEndian<quint32>(data.constData() + at + 4);
                if (size < 8 || size % 4 != 0)
                    return QList<quint32>{};
                at += size;
            }
            return types;
        }();
        QVERIFY(!records.isEmpty());
        QCOMPARE(records.first(), 1u); // header
        QCOMPARE(records.last(), 14u); // end of file
        QCOMPARE(qFromLittleEndian<quint32>(data.constData() + 52), quint32(records.size()));
        QVERIFY(records.contains(91));  // the rectangle as a polygon, 16-bit points
        QVERIFY(records.contains(90));  // the line
        QVERIFY(records.contains(82));  // a font
        QVERIFY(records.contains(84));  // the text
        QVERIFY(!records.contains(81)); // nothing here needs a bitmap
        QVERIFY(data.contains(QByteArray("Z\0o\0n\0e\0 \0\xe4\0", 12)));

        if (QStandardPaths::findExecutable("emf2svg-conv").isEmpty())
            QSKIP("emf2svg-conv is not installed");
        QFile file(Path("shapes.emf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        const QString svg = EmfToSvg(Path("shapes.emf"), Path("shapes.svg"));
        QVERIFY(svg.contains(QString::fromUtf8("Zone \u00e4")));
        QVERIFY(svg.contains("#FF0000", Qt::CaseInsensitive));
        QVERIFY(svg.contains("#0000FF", Qt::CaseInsensitive));
    }
};

QTEST_MAIN(TestChartTools)
#include "test_charttools.moc"
