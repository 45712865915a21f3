// The run in lossless mode ("Keep the photo's own compression outside the
// stamp"): every block outside the stamp's MCUs is the photo's own, in every
// sampling and orientation and at every corner; the stamp looks as the normal
// path draws it; photos the mode cannot keep are encoded whole, and the log
// says so; a second stamping keeps the first.
#include "tests/support/BatchRun.h"

#include <cmath>
#include <map>

#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>

#include "stamp/StampRender.h"
#include "tests/support/JPEGCoefficients.h"
#include "tests/support/TurnedPhotos.h"

namespace {

const QString kText = QStringLiteral("Corvalen 2026");

class LosslessStamp : public TBatchRunTest {
 protected:
  void SetUp() override {
    TBatchRunTest::SetUp();
    Settings.Output.Lossless = true;
    Settings.SFont.Background = true;
    Settings.SFont.ColorBackground = RGBToColor(0, 0, 120);
    Job.StampText = {kText};
    QDir().mkpath(Src());
  }
  QString Stamped(const QString& rel) const { return Job.Destination + "Stamped/" + rel; }
  void Put(const QString& rel, const QByteArray& bytes) { ASSERT_TRUE(WriteFile(Src() + rel, bytes)); }
  TBatchResult Run() { return RunBatch(Job, Settings, Log, Window.Callbacks()); }

  // Where the run puts the stamp on a photo of that stored size.
  QRect StampRect(QSize stored, int orientation, int corner) const {
    TStampRenderer renderer;
    renderer.PrepareStampFont(Settings);
    const QPoint offset = Job.Offset;
    return renderer.PlanStamp(stored, Job.StampText, corner, offset, orientation, Settings).Dest;
  }

  // The log lines of a photo, its path shortened to its name.
  QStringList LinesOf(const QString& name) const {
    QStringList lines;
    for (const TLogCall& c : Log.Calls)
      if (c.Text.startsWith(Src() + name + " ")) lines << c.Text.mid(Src().size());
    return lines;
  }
};

struct TKind {
  const char* Name;
  QStringList Options;
};
const TKind kKinds[] = {
    {"444", {"-sample", "1x1"}}, {"422", {"-sample", "2x1"}}, {"420", {"-sample", "2x2"}},
    {"440", {"-sample", "1x2"}}, {"gray", {"-grayscale"}},    {"progressive", {"-progressive"}},
};

const QRegularExpression kProgressiveRefitted(
    "^\\S+ successfully stamped( \\(Huffman tables of [1-9] of 9 scans refitted: the stamp needs codes the photo's "
    "tables lack\\))?$");

// A picture coded by cjpeg with the options given: smooth, so that tables
// fitted to it hold few codes.
QByteArray SmoothPhoto(const QStringList& options) {
  QImage smooth(320, 240, QImage::Format_RGB32);
  for (int y = 0; y < smooth.height(); ++y)
    for (int x = 0; x < smooth.width(); ++x) smooth.setPixel(x, y, qRgb(x / 2, y / 2, 128));
  QTemporaryDir dir;
  const QString ppm = dir.filePath("smooth.ppm"), jpg = dir.filePath("smooth.jpg");
  if (!smooth.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM")) return {};
  if (QProcess::execute("cjpeg", QStringList(options) << "-outfile" << jpg << ppm) != 0) return {};
  return ReadFile(jpg);
}

}  // namespace

TEST_F(LosslessStamp, EveryBlockOutsideTheStampIsThePhotosOwn) {
  // Small photos, for the many runs; no whole number of MCUs either way.
  const QSize size(310, 230);
  std::map<QString, QByteArray> sources;
  for (const TKind& kind : kKinds) {
    const QByteArray photo = ReferencePhoto(kind.Options, {}, size);
    ASSERT_FALSE(photo.isEmpty()) << "cjpeg failed";
    for (int o = 1; o <= 8; ++o) {
      const QString name = QStringLiteral("%1_%2.jpg").arg(kind.Name).arg(o);
      sources[name] = WithOrientation(photo, o);
      Put(name, sources[name]);
    }
  }
  for (int corner = 0; corner < StampCornerNames().size(); ++corner) {
    SCOPED_TRACE(StampCornerNames().at(corner).toStdString());
    Job.Corner = TStampCorner(corner);
    Job.Destination = Dst() + QString::number(corner) + "/";
    Log.Calls.clear();
    ASSERT_EQ(Run().StampedCount, int(sources.size()));
    for (const auto& [name, source] : sources) {
      SCOPED_TRACE(name.toStdString());
      // A progressive photo's tables are fitted to each scan, and the
      // stamp's blocks need codes that many of them lack.
      const QStringList lines = LinesOf(name);
      ASSERT_EQ(lines.size(), 1);
      if (name.startsWith("progressive"))
        EXPECT_TRUE(kProgressiveRefitted.match(lines[0]).hasMatch()) << lines[0].toStdString();
      else
        EXPECT_EQ(lines[0], name + " successfully stamped");
      const QByteArray output = ReadFile(Stamped(name));
      const TCoefficients before = ReadCoefficients(source), after = ReadCoefficients(output);
      const int orientation = name.section('_', 1).section('.', 0, 0).toInt();
      const QRect stamp = StampRect(size, orientation, corner);
      ASSERT_FALSE(stamp.isEmpty());
      const TBlockDifferences d = CompareBlocks(before, after, {MCURegion(before, stamp, size)});
      ASSERT_TRUE(d.Comparable) << "sampling or size changed";
      EXPECT_EQ(d.Outside, 0);
      EXPECT_GT(d.Inside, 0);
      EXPECT_EQ(after.Progressive, before.Progressive);
      // The photo's own tables, not the quality setting's.
      EXPECT_EQ(ComponentQuantTables(output), ComponentQuantTables(source));
    }
  }
}

TEST_F(LosslessStamp, TheStampLooksAsTheNormalPathDrawsIt) {
  // Photos at the quality the normal path encodes at (95) and at another.
  for (const TKind& kind : kKinds)
    for (const char* quality : {"90", "95"})
      Put(QStringLiteral("%1_%2.jpg").arg(kind.Name, quality),
          WithOrientation(ReferencePhoto(QStringList(kind.Options) << "-quality" << quality), 6));
  const int count = 2 * int(std::size(kKinds));
  Job.Corner = scBottomRight;
  const QRect stamp = StampRect(QSize(630, 470), 6, scBottomRight);
  // The mean difference of the channels over the stamp's box.
  auto meanDifference = [&](const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = stamp.top(); y <= stamp.bottom(); ++y)
      for (int x = stamp.left(); x <= stamp.right(); ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
      }
    return sum / (3.0 * stamp.width() * stamp.height());
  };
  // The plain stamp, and one with every effect the renderer draws.
  for (const bool effects : {false, true}) {
    SCOPED_TRACE(effects ? "outline, shadow and opacity" : "plain");
    Settings.SFont.Outline = Settings.SFont.Shadow = effects;
    Settings.SFont.OutlineColor = clWhite;
    Settings.SFont.ShadowColor = clBlack;
    Settings.SFont.TextOpacity = effects ? 80 : 100;
    Settings.SFont.BackgroundOpacity = effects ? 60 : 100;
    QDir(Dst()).removeRecursively();
    Settings.Output.Lossless = true;
    Job.Destination = Dst() + "lossless/";
    ASSERT_EQ(Run().StampedCount, count);
    Settings.Output.Lossless = false;
    Job.Destination = Dst() + "normal/";
    ASSERT_EQ(Run().StampedCount, count);
    for (const TKind& kind : kKinds)
      for (const char* quality : {"90", "95"}) {
        const QString name = QStringLiteral("%1_%2.jpg").arg(kind.Name, quality);
        SCOPED_TRACE(name.toStdString());
        const QImage lossless = DecodeJPEG(ReadFile(Dst() + "lossless/Stamped/" + name));
        const QImage normal = DecodeJPEG(ReadFile(Dst() + "normal/Stamped/" + name));
        const QImage unstamped = DecodeJPEG(ReadFile(Src() + name));
        ASSERT_EQ(lossless.size(), normal.size());
        ASSERT_EQ(unstamped.size(), normal.size());
        EXPECT_GT(meanDifference(unstamped, normal), 20) << "the stamp is drawn";
        // At the photo's own tables the same drawing is encoded as the normal
        // path encodes it at its quality: the same to the bit where the two
        // tables are one, alike up to the text's sharp edges where not.
        if (QByteArray(quality) == "95")
          EXPECT_EQ(meanDifference(lossless, normal), 0);
        else
          EXPECT_LT(meanDifference(lossless, normal), 8);
      }
  }
}

TEST_F(LosslessStamp, PhotosThatCannotBeKeptAreEncodedWholeAndTheLogSaysSo) {
  QTemporaryDir work;
  const QString cmyk = work.filePath("cmyk.jpg");
  QProcess convert;
  convert.start("convert", {Sample("orientation/landscape_1.jpg"), "-colorspace", "CMYK", "-quality", "90", cmyk});
  ASSERT_TRUE(convert.waitForFinished(60000) && convert.exitCode() == 0) << "the test needs ImageMagick";
  const QByteArray photo = ReferencePhoto({"-sample", "2x2"});
  // 12 bits a sample, as the frame header says.
  QByteArray twelveBit = photo;
  const qsizetype sof = twelveBit.indexOf(QByteArray("\xFF\xC0", 2));
  twelveBit[sof + 1] = char(0xC1);
  twelveBit[sof + 4] = char(12);

  const struct {
    const char* name;
    QByteArray bytes;
    bool wholeWidthStamp;  // the stamp's MCUs cover most of the picture
    QStringList lines;     // the photo's lines; "..." ends a line whose rest is libjpeg's
    bool written;
  } cases[] = {
      {"kept.jpg", photo, false, {"kept.jpg successfully stamped"}, true},
      {"cmyk.jpg",
       ReadFile(cmyk),
       false,
       {"cmyk.jpg re-encoded: CMYK picture (stored as YCCK)", "cmyk.jpg successfully stamped"},
       true},
      // Its file would get a JFIF header, which says YCbCr.
      {"rgb.jpg",
       ReferencePhoto({"-rgb"}),
       false,
       {"rgb.jpg re-encoded: RGB picture", "rgb.jpg successfully stamped"},
       true},
      {"covered.jpg",
       SmallPhoto(QColor(40, 90, 160), 160, 32),
       true,
       {"covered.jpg re-encoded: the stamp covers most of the picture", "covered.jpg successfully stamped"},
       true},
      // Damage a decoder gets over, encoded whole by the normal path.
      {"overflow.jpg",
       BeyondEightBits(photo),
       false,
       {"overflow.jpg re-encoded: damaged picture (coefficients beyond 8-bit samples)",
        "overflow.jpg successfully stamped"},
       true},
      // The normal path cannot decode it either: it fails as it always did.
      {"damaged.jpg", UndecodablePicture(photo), false, {"damaged.jpg decompression failed (..."}, false},
      // This libjpeg reads 8-bit samples only, in either mode.
      {"12bit.jpg", twelveBit, false, {"12bit.jpg loading failed (Unsupported JPEG data precision 12)"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(Src()).removeRecursively();
    QDir(Dst()).removeRecursively();
    Put(c.name, c.bytes);
    Log.Calls.clear();
    Settings.Log.FailsOnly = true;  // the note is kept with the failures
    Settings.SFont.AutoSize = c.wholeWidthStamp ? 90 : 20;
    Job.Offset = c.wholeWidthStamp ? QPoint(0, 0) : QPoint(20, 20);
    const TBatchResult result = Run();
    EXPECT_EQ(result.StampedCount, c.written ? 1 : 0);
    EXPECT_EQ(result.FailedCount, c.written ? 0 : 1);
    QStringList lines = LinesOf(c.name);
    ASSERT_EQ(lines.size(), c.lines.size()) << lines.join("\n").toStdString();
    for (int i = 0; i < lines.size(); ++i) {
      if (c.lines[i].endsWith("..."))
        EXPECT_TRUE(lines[i].startsWith(c.lines[i].chopped(3))) << lines[i].toStdString();
      else
        EXPECT_EQ(lines[i], c.lines[i]);
    }
    for (const TLogCall& call : Log.Calls)
      if (call.Text.contains(" re-encoded: ")) {
        EXPECT_TRUE(call.Force && call.Stamp);
      }
    EXPECT_EQ(QFileInfo::exists(Stamped(c.name)), c.written);
    // What is written shows the photo's own colours.
    if (c.written && !c.wholeWidthStamp) {
      const QImage source = DecodeJPEG(c.bytes), stamped = DecodeJPEG(ReadFile(Stamped(c.name)));
      ASSERT_EQ(stamped.size(), source.size());
      EXPECT_LE(std::abs(qGreen(stamped.pixel(2, 2)) - qGreen(source.pixel(2, 2))), 8);
      EXPECT_LE(std::abs(qRed(stamped.pixel(2, 2)) - qRed(source.pixel(2, 2))), 8);
    }
  }
  // Encoded whole, the CMYK photo is written as the normal path writes it.
  QDir(Src()).removeRecursively();
  QDir(Dst()).removeRecursively();
  Put("cmyk.jpg", ReadFile(cmyk));
  Settings.SFont.AutoSize = 20;
  Job.Offset = QPoint(20, 20);
  ASSERT_EQ(Run().StampedCount, 1);
  const QByteArray lossless = ReadFile(Stamped("cmyk.jpg"));
  Settings.Output.Lossless = false;
  QDir(Dst()).removeRecursively();
  ASSERT_EQ(Run().StampedCount, 1);
  EXPECT_TRUE(lossless == ReadFile(Stamped("cmyk.jpg")));
}

TEST_F(LosslessStamp, TheSuccessLineSaysWhenThePhotosHuffmanTablesHadToBeRefitted) {
  const QString refitted = " (Huffman tables refitted: the stamp needs codes the photo's tables lack)";
  const struct {
    const char* name;
    QByteArray bytes;
    bool optimize;  // "Smaller files"
    QString line;   // after the name; a progressive photo's: its beginning
    bool sameTables;
  } cases[] = {
      // The standard tables have a code for everything.
      {"standard.jpg", ReferencePhoto({"-sample", "2x2"}), false, " successfully stamped", true},
      // Tables fitted to a smooth picture lack the codes of the text's edges.
      {"fitted.jpg", SmoothPhoto({"-optimize"}), false, " successfully stamped" + refitted, false},
      {"progressive.jpg", SmoothPhoto({"-progressive"}), false, " successfully stamped (Huffman tables of ", false},
      // Fitted tables asked for: nothing to tell.
      {"smaller.jpg", SmoothPhoto({"-optimize"}), true, " successfully stamped", false},
  };
  Settings.SFont.Background = false;
  Settings.SFont.ColorText = clWhite;
  Settings.SFont.AutoSize = 10;
  Job.Offset = QPoint(20, 20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.isEmpty()) << "cjpeg failed";
    QDir(Src()).removeRecursively();
    QDir(Dst()).removeRecursively();
    Put(c.name, c.bytes);
    Log.Calls.clear();
    Settings.Output.Optimize = c.optimize;
    ASSERT_EQ(Run().StampedCount, 1);
    const QStringList lines = LinesOf(c.name);
    ASSERT_EQ(lines.size(), 1);
    if (QByteArray(c.name).startsWith("progressive"))
      EXPECT_TRUE(lines[0].startsWith(c.name + c.line) &&
                  lines[0].endsWith(" scans refitted: the stamp needs codes the photo's tables lack)"))
          << lines[0].toStdString();
    else
      EXPECT_EQ(lines[0], c.name + c.line);
    const QByteArray output = ReadFile(Stamped(c.name));
    if (!QByteArray(c.name).startsWith("progressive")) {
      EXPECT_EQ(HuffmanTables(output) == HuffmanTables(c.bytes), c.sameTables);
    }
  }
}

TEST_F(LosslessStamp, StampingAgainKeepsTheFirstStampAndEveryOtherBlock) {
  const QByteArray source = WithOrientation(ReferencePhoto({"-sample", "2x2"}), 1);
  const QSize size(630, 470);
  Put("a.jpg", source);
  Job.Corner = scBottomRight;
  ASSERT_EQ(Run().StampedCount, 1);
  const QByteArray first = ReadFile(Stamped("a.jpg"));
  const TCoefficients k = ReadCoefficients(source);
  const QRect firstRegion = MCURegion(k, StampRect(size, 1, scBottomRight), size);

  // The stamped photo, stamped again at another corner.
  Job.Source = FDir.path() + "/again/";
  Job.Destination = FDir.path() + "/again-out/";
  ASSERT_TRUE(WriteFile(Job.Source + "a.jpg", first));
  Settings.Common.ForceStamp = true;
  Job.Corner = scTopLeft;
  Job.StampText = {"Second stamp"};
  ASSERT_EQ(Run().StampedCount, 1);
  const QByteArray second = ReadFile(Stamped("a.jpg"));
  const QRect secondRegion = MCURegion(k, StampRect(size, 1, scTopLeft), size);
  ASSERT_FALSE(firstRegion.intersects(secondRegion));

  const TBlockDifferences sinceFirst = CompareBlocks(ReadCoefficients(first), ReadCoefficients(second), {secondRegion});
  ASSERT_TRUE(sinceFirst.Comparable);
  EXPECT_EQ(sinceFirst.Outside, 0) << "the first stamp's blocks and all others are kept";
  EXPECT_GT(sinceFirst.Inside, 0);
  const TBlockDifferences sinceSource = CompareBlocks(k, ReadCoefficients(second), {firstRegion, secondRegion});
  EXPECT_EQ(sinceSource.Outside, 0);
  EXPECT_EQ(DescriptionOf(Stamped("a.jpg")), "(stamped) (stamped)");
}
