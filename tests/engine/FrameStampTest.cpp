// A run with a frame: the decoded output is the photo whole with a strip of
// the chosen colour under it (or all around it) as a viewer turns it, the
// stamp's pixels inside the strip on the chosen side and none over the
// picture; EXIF dimensions and the thumbnail follow the framed picture; the
// lossless mode says the photo is re-encoded; one worker and four write the
// same bytes; a dry run writes nothing.
#include "tests/support/BatchRun.h"

#include <QBuffer>
#include <QRegularExpression>

#include "stamp/FrameLayout.h"
#include "stamp/PreviewRender.h"
#include "stamp/StampRender.h"
#include "tests/support/JPEGCoefficients.h"
#include "tests/support/TurnedPhotos.h"

namespace {

const QSize kStored(320, 240);  // every photo's, whatever its orientation
constexpr int kStrip = 24;      // 10 % of the shorter side
constexpr QRgb kFrame = 0xFF203040u;

// Four quadrants of four colours: a picture turned or shifted the wrong way shows.
QImage Quadrants() {
  QImage picture(kStored, QImage::Format_RGB32);
  const QRgb colours[] = {qRgb(200, 60, 60), qRgb(60, 200, 60), qRgb(60, 60, 200), qRgb(200, 200, 60)};
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, colours[(y >= kStored.height() / 2) * 2 + (x >= kStored.width() / 2)]);
  return picture;
}

// The mean distance between two pictures over a's whole area, b read from
// origin on, and the largest away from the quadrants' edges and the
// picture's own (where encoding a shifted block grid blurs the colours most).
std::pair<double, int> Difference(const QImage& a, const QImage& b, QPoint origin) {
  qint64 sum = 0;
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const int d = ColourDistance(a.pixel(x, y), b.pixel(origin.x() + x, origin.y() + y));
      sum += d;
      const bool inner = x >= 8 && y >= 8 && x < a.width() - 8 && y < a.height() - 8;
      if (inner && std::abs(x - a.width() / 2) > 8 && std::abs(y - a.height() / 2) > 8) most = std::max(most, d);
    }
  return {double(sum) / (a.width() * a.height()), most};
}

// The smallest rectangle holding the pixels of the area far from the colour.
QRect FarFrom(const QImage& image, const QRect& area, QRgb colour) {
  QRect found;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (ColourDistance(image.pixel(x, y), colour) > 96) found |= QRect(x, y, 1, 1);
  return found;
}

class FrameStamp : public TBatchRunTest {
 protected:
  void SetUp() override {
    TBatchRunTest::SetUp();
    Settings.Frame.Enabled = true;
    Settings.Frame.Size = 10;
    Settings.Frame.Color = QStringLiteral("203040");
    Settings.SFont.ColorText = clWhite;
    Job.StampText = {QStringLiteral("Corvalen 1/250 f/8")};
    const QByteArray picture = EncodeJPEG(Quadrants(), 92);
    for (int o = 1; o <= 8; ++o) {
      Sources[o] = WithOrientation(picture, o);
      ASSERT_TRUE(WriteFile(Src() + QStringLiteral("o%1.jpg").arg(o), Sources[o]));
    }
  }
  TBatchResult Run() { return RunBatch(Job, Settings, Log, Window.Callbacks()); }
  QString Stamped(const QString& name) const { return Job.Destination + QStringLiteral("Stamped/") + name; }
  QStringList Lines() const {
    QStringList lines;
    for (const TLogCall& c : Log.Calls) lines << c.Text;
    return lines;
  }

  QByteArray Sources[9];
};

struct TFrameCase {
  const char* Where;
  TStampCorner Corner;
};

// As a viewer sees each orientation: the output is the photo's size and the
// strip; the picture is the source's decode within JPEG's error; the strip
// has the frame's colour; the text lies in the strip, on the stamp's side.
TEST_F(FrameStamp, TheOutputIsThePhotoWholeAndTheStripWithTheText) {
  const TFrameCase cases[] = {{"bottom", scBottomRight}, {"bottom", scTopLeft}, {"around", scBottomCenter}};
  for (const TFrameCase& c : cases) {
    SCOPED_TRACE(std::string(c.Where) + " " + std::to_string(int(c.Corner)));
    Settings.Frame.Where = QString::fromLatin1(c.Where);
    Job.Corner = c.Corner;
    Job.Destination = Dst() + c.Where + QString::number(int(c.Corner)) + "/";
    ASSERT_EQ(Run().StampedCount, 8);
    const bool around = Settings.Frame.Where == QLatin1String("around");
    for (int o = 1; o <= 8; ++o) {
      SCOPED_TRACE(o);
      const QImage source = ViewerOriented(DecodeJPEG(Sources[o]).convertToFormat(QImage::Format_RGB32), o);
      const QImage stored = DecodeJPEG(ReadFile(Stamped(QStringLiteral("o%1.jpg").arg(o))));
      const QImage shown = ViewerOriented(stored.convertToFormat(QImage::Format_RGB32), o);
      const int w = source.width(), h = source.height();
      const QPoint photo = around ? QPoint(kStrip, kStrip) : QPoint(0, 0);
      EXPECT_EQ(shown.size(), around ? QSize(w + 2 * kStrip, h + 2 * kStrip) : QSize(w, h + kStrip));
      EXPECT_EQ(stored.size(), FrameLayoutFor(Settings.Frame, kStored, o).Framed);
      const auto [mean, most] = Difference(source, shown, photo);
      EXPECT_LT(mean, 1.5);
      EXPECT_LE(most, 40);  // nothing of the text over the picture
      const QRect strip(0, photo.y() + h, shown.width(), kStrip);
      const QRect text = FarFrom(shown, strip, kFrame);
      ASSERT_FALSE(text.isEmpty());
      EXPECT_TRUE(strip.adjusted(0, kStrip / 4 - 1, 0, -kStrip / 4 + 1).contains(text));
      EXPECT_NEAR(text.center().y(), strip.center().y(), 2);
      const int side = around ? kStrip : kStrip / 2;
      const int expected[] = {side, shown.width() / 2, shown.width() - 1 - side};
      const int found[] = {text.left(), text.center().x(), text.right()};
      const int along = int(HorizontalAlign(c.Corner));
      EXPECT_NEAR(found[along], expected[along], 5);  // the glyphs' own side bearings
      // The strip's far side from the text is the frame's colour alone.
      const int free = c.Corner == scTopLeft ? shown.width() - 4 : 3;
      for (int y = strip.top() + 2; y < strip.bottom() - 1; ++y)
        EXPECT_LE(ColourDistance(shown.pixel(free, y), kFrame), 6);
    }
  }
}

// A logo beside the text (left of it, or asked above it) lies in the strip
// too, at its height, on the text's side and left of the text; alone, it
// takes the text's place in the strip.
TEST_F(FrameStamp, TheLogoLiesInTheStripBesideTheText) {
  QImage logo(40, 40, QImage::Format_ARGB32);
  logo.fill(qRgb(255, 0, 0));
  ASSERT_TRUE(logo.save(FDir.filePath("logo.png"), "PNG"));
  Settings.Logo.File = FDir.filePath("logo.png");
  Settings.Logo.Position = scBottomLeft;
  Job.Corner = scBottomLeft;
  for (const char* layout : {"Left", "Above", "Alone"}) {
    SCOPED_TRACE(layout);
    Settings.Logo.Layout = QString::fromLatin1(layout);
    Job.Destination = Dst() + layout + "/";
    ASSERT_EQ(Run().StampedCount, 8);
    for (int o : {1, 6}) {
      SCOPED_TRACE(o);
      const QImage shown = ViewerOriented(
          DecodeJPEG(ReadFile(Stamped(QStringLiteral("o%1.jpg").arg(o)))).convertToFormat(QImage::Format_RGB32), o);
      const int h = shown.height() - kStrip;
      const QRect strip(0, h, shown.width(), kStrip);
      QRect red;
      for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
          if (ColourDistance(shown.pixel(x, y), qRgb(255, 0, 0)) < 48) red |= QRect(x, y, 1, 1);
      // The logo's square, the text box's height, at the strip's left margin.
      ASSERT_FALSE(red.isEmpty());
      EXPECT_TRUE(strip.contains(red));
      EXPECT_NEAR(red.height(), kStrip / 2, 2);
      EXPECT_NEAR(red.width(), kStrip / 2, 2);
      EXPECT_NEAR(red.left(), kStrip / 2, 1);
      // The text is right of the logo, or absent with the logo alone.
      const QRect text = FarFrom(shown, strip.adjusted(red.right() + 2, 0, 0, 0), kFrame);
      EXPECT_EQ(text.isEmpty(), Settings.Logo.Layout == QLatin1String("Alone"));
    }
  }
}

// A PNG photo stays a PNG, its picture copied into the framed one pixel for pixel.
TEST_F(FrameStamp, APNGKeepsItsPicturePixelForPixel) {
  ASSERT_TRUE(Quadrants().save(Src() + "q.png", "PNG"));
  ASSERT_EQ(Run().StampedCount, 9);
  const QImage output(Stamped("q.png"));
  ASSERT_EQ(output.size(), QSize(320, 240 + kStrip));
  EXPECT_EQ(output.copy(0, 0, 320, 240).convertToFormat(QImage::Format_RGB32), Quadrants());
  EXPECT_EQ(output.pixel(3, 240 + kStrip / 2), kFrame);
  EXPECT_FALSE(FarFrom(output, QRect(0, 240, 320, kStrip), kFrame).isEmpty());
}

// A camera's photo: the EXIF dimensions are the framed picture's, and the
// thumbnail is made again from it (its proportions are the framed ones).
TEST_F(FrameStamp, ExifDimensionsAndThumbnailFollowTheFrame) {
  QDir(Src()).removeRecursively();
  ASSERT_TRUE(WriteFile(Src() + "n.jpg", ReadFile(Sample("gps/DSCN0010.jpg"))));
  Settings.Common.KeepMETA = true;
  Settings.Output.KeepPreviews = false;
  ASSERT_EQ(Run().StampedCount, 1);
  TJPEGImageEx source, out;
  source.LoadFromFile(Src() + "n.jpg");
  out.LoadFromFile(Stamped("n.jpg"));
  ASSERT_EQ(QSize(source.Width(), source.Height()), QSize(640, 480));
  ASSERT_EQ(source.ExifData().ExifImageWidth().Value(), 640u);
  const QSize framed(640, 480 + 48);
  EXPECT_EQ(QSize(out.Width(), out.Height()), framed);
  EXPECT_EQ(out.ExifData().ExifImageWidth().Value(), quint32(framed.width()));
  EXPECT_EQ(out.ExifData().ExifImageHeight().Value(), quint32(framed.height()));
  ASSERT_TRUE(source.ExifData().HasThumbnail() && out.ExifData().HasThumbnail());
  // The thumbnail keeps its size, the framed picture fitted in on black:
  // 145 x 120 of 160 x 120, the strip along its bottom.
  const QImage thumbnail = DecodeJPEG(out.ExifData().Thumbnail().Data());
  ASSERT_EQ(thumbnail.size(), QSize(160, 120));
  EXPECT_LE(ColourDistance(thumbnail.pixel(2, 60), qRgb(0, 0, 0)), 12);
  EXPECT_LE(ColourDistance(thumbnail.pixel(12, 116), kFrame), 12);
}

// Lossless mode does not apply: each photo's line says it was re-encoded
// whole, and the output is framed all the same.
TEST_F(FrameStamp, LosslessModeSaysThePhotoIsReencoded) {
  Settings.Output.Lossless = true;
  ASSERT_EQ(Run().StampedCount, 8);
  const QStringList lines = Lines();
  for (int o = 1; o <= 8; ++o) {
    const QString name = QStringLiteral("o%1.jpg").arg(o);
    EXPECT_EQ(lines.filter(name + " re-encoded: a frame re-encodes the whole picture").size(), 1) << o;
    EXPECT_EQ(DecodeJPEG(ReadFile(Stamped(name))).size(), FrameLayoutFor(Settings.Frame, kStored, o).Framed);
  }
}

// One worker and four write the same files, byte for byte, and log the same
// lines; the dry run says what would be written and writes nothing.
TEST_F(FrameStamp, ParallelRunsAreByteIdenticalAndADryRunWritesNothing) {
  ASSERT_TRUE(WriteFile(Src() + "n.jpg", ReadFile(Sample("gps/DSCN0010.jpg"))));
  QMap<int, QMap<QString, QByteArray>> files;
  for (const int workers : {1, 4}) {
    Settings.Output.Workers = workers;
    Job.Destination = Dst() + QString::number(workers) + "/";
    ASSERT_EQ(Run().StampedCount, 9);
    for (const QString& f : FilesBelow(Job.Destination)) files[workers].insert(f, ReadFile(Job.Destination + f));
  }
  EXPECT_EQ(files[1].size(), 9);
  EXPECT_EQ(files[1], files[4]);
  Job.DryRun = true;
  Job.Destination = Dst() + "dry/";
  Log.Calls.clear();
  ASSERT_EQ(Run().StampedCount, 9);
  EXPECT_FALSE(QFileInfo::exists(Job.Destination));
  EXPECT_EQ(Lines().filter(QRegularExpression(" would be stamped as .*Stamped/")).size(), 9)
      << Lines().join('\n').toStdString();
}

}  // namespace
