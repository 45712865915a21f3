// Export for the web: the resize applies to the photo as shown, in every
// orientation, never enlarging, odd sizes rounded; the stamp is drawn on the
// resized picture (its share of a side is of the new size); the EXIF and XMP
// sizes and the thumbnail follow; resizing turns the lossless mode off with
// one line; the location goes, so that exiftool finds no GPS tag.
#include "tests/support/BatchRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "metadata/XMPUtils.h"
#include "platform/PictureReducer.h"
#include "stamp/PreviewRender.h"
#include "tests/support/JPEGCoefficients.h"
#include "tests/support/TurnedPhotos.h"

namespace {

const QSize kStored(803, 601);  // odd sides, every photo's whatever its orientation
constexpr QRgb kGround = 0xFF1E2832u;

QByteArray Tool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(60000);
  EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << " " << args.join(' ').toStdString();
  return p.readAllStandardOutput();
}

// The smallest rectangle holding the pixels far from the ground (near the
// colour, with near).
QRect Stamp(const QImage& image, QRgb colour = kGround, bool near = false) {
  QRect found;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((ColourDistance(image.pixel(x, y), colour) > 96) != near) found |= QRect(x, y, 1, 1);
  return found;
}

QString XMPValue(TXMPPacket& xmp, TXMPNamespace kind, const QString& name) {
  TXMPSchema* schema = nullptr;
  TXMPProperty* property = nullptr;
  return xmp.FindSchema(kind, schema) && schema->FindProperty(name, property) ? property->ReadValue() : QString();
}

class WebExport : public TBatchRunTest {
 protected:
  void SetUp() override {
    TBatchRunTest::SetUp();
    Settings.SFont.ColorText = clWhite;
    Settings.SFont.Size = TFontSize::Automatic();
    Settings.SFont.AutoSize = 20;
    Settings.SFont.AutoSide = TPhotoSide(psLong);
    Job.StampText = {QStringLiteral("MMMMMMMM")};
    Job.Corner = scBottomRight;
    Job.Offset = QPoint(10, 10);
  }
  void WriteTurnedPhotos() {
    QImage picture(kStored, QImage::Format_RGB32);
    picture.fill(kGround);
    const QByteArray jpeg = EncodeJPEG(picture, 92);
    for (int o = 1; o <= 8; ++o)
      ASSERT_TRUE(WriteFile(Src() + QStringLiteral("o%1.jpg").arg(o), WithOrientation(jpeg, o)));
  }
  // The sample camera photo (640 x 480, a thumbnail, GPS in EXIF) with
  // IFD0 and XMP sizes and locations besides, at the top level and in IPTC
  // structures.
  void WriteCameraPhoto() {
    ASSERT_TRUE(WriteFile(Src() + "n.jpg", ReadFile(Sample("gps/DSCN0010.jpg"))));
    Tool("exiftool",
         {"-q", "-overwrite_original", "-XMP-exif:ExifImageWidth=640", "-XMP-exif:ExifImageHeight=480",
          "-XMP-tiff:ImageWidth=640", "-XMP-tiff:ImageHeight=480", "-IFD0:ImageWidth=640", "-IFD0:ImageHeight=480",
          "-XMP-exif:GPSLatitude=43.467", "-XMP-exif:GPSLatitudeRef=N", "-XMP-exif:GPSLongitude=11.885",
          "-XMP-exif:GPSLongitudeRef=E", "-XMP-iptcExt:LocationShownGPSLatitude=43.467",
          "-XMP-iptcExt:LocationCreatedGPSLongitude=11.885", Src() + "n.jpg"});
  }
  TBatchResult Run() { return RunBatch(Job, Settings, Log, Window.Callbacks()); }
  QString Stamped(const QString& name) const { return Job.Destination + QStringLiteral("Stamped/") + name; }
  QStringList Lines() const {
    QStringList lines;
    for (const TLogCall& c : Log.Calls) lines << c.Text;
    return lines;
  }
  // Every GPS tag exiftool finds in the file, in all its groups.
  QStringList GPSTags(const QString& file) {
    const QJsonArray found =
        QJsonDocument::fromJson(Tool("exiftool", {"-j", "-a", "-G1", "-ee", "-*gps*", file})).array();
    QStringList tags = found.isEmpty() ? QStringList() : found.first().toObject().keys();
    tags.removeAll(QStringLiteral("SourceFile"));
    return tags;
  }
};

// Each resize, for each of the eight orientations: the output as shown has
// the size the resize gives the photo as shown; the stamp is in its corner
// at its offset, a fifth of the new longer side wide.
TEST_F(WebExport, TheResizeAppliesToThePhotoAsShownInEveryOrientation) {
  WriteTurnedPhotos();
  const struct {
    const char* Resize;
    QSize Shown;  // of a landscape photo as shown (a portrait one: transposed)
  } cases[] = {
      {"long:401", {401, 300}},     // 300.13
      {"short:301", {402, 301}},    // 402.17
      {"fit:300x300", {300, 225}},  // 224.54
      {"long:2000", {803, 601}},    // never enlarged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Resize);
    Settings.Output.Resize = TOutputResize(c.Resize);
    Job.Destination = Dst() + QString::fromLatin1(c.Resize).replace(':', '_') + "/";
    ASSERT_EQ(Run().StampedCount, 8);
    for (int o = 1; o <= 8; ++o) {
      SCOPED_TRACE(o);
      const bool turned = o >= 5;
      const QImage stored = DecodeJPEG(ReadFile(Stamped(QStringLiteral("o%1.jpg").arg(o))));
      const QImage shown = ViewerOriented(stored.convertToFormat(QImage::Format_RGB32), o);
      ASSERT_EQ(shown.size(), turned ? c.Shown.transposed() : c.Shown);
      const QRect text = Stamp(shown);
      ASSERT_FALSE(text.isEmpty());
      // The glyphs' side bearings and descent grow with the font.
      const int bearings = 2 + std::max(shown.width(), shown.height()) / 60;
      EXPECT_NEAR(text.right(), shown.width() - 1 - 10, bearings);
      EXPECT_NEAR(text.bottom(), shown.height() - 1 - 10, bearings);
      EXPECT_NEAR(text.width(), std::max(shown.width(), shown.height()) / 5, 4);
    }
  }
}

// Lossless mode and a resize: one line says it is off for the run, no photo
// says it was re-encoded, and every photo is resized.
TEST_F(WebExport, ResizingTurnsTheLosslessModeOffWithOneLine) {
  WriteTurnedPhotos();
  Settings.Output.Lossless = true;
  Settings.Output.Resize = TOutputResize("long:200");
  ASSERT_EQ(Run().StampedCount, 8);
  const QStringList lines = Lines();
  EXPECT_EQ(lines.filter("Lossless mode is off for this run: resized photos are encoded whole").size(), 1);
  EXPECT_TRUE(lines.filter("re-encoded").isEmpty()) << lines.join('\n').toStdString();
  for (int o = 1; o <= 8; ++o)
    EXPECT_EQ(DecodeJPEG(ReadFile(Stamped(QStringLiteral("o%1.jpg").arg(o)))).size(), QSize(200, 150)) << o;
  // Without the resize the mode is on, and nothing is said of it.
  Settings.Output.Resize = TOutputResize();
  Job.Destination = Dst() + "lossless/";
  Log.Calls.clear();
  ASSERT_EQ(Run().StampedCount, 8);
  EXPECT_TRUE(Lines().filter("Lossless mode is off").isEmpty());
}

// A camera's photo, resized with the camera's previews asked to be kept: the
// EXIF and XMP sizes are the new picture's, the thumbnail is made again from
// the resized, stamped picture; the location is removed from EXIF and XMP.
TEST_F(WebExport, MetadataSizesAndThumbnailFollowAndTheLocationGoes) {
  WriteCameraPhoto();
  Settings.Common.KeepMETA = true;
  Settings.Output.KeepPreviews = true;
  Settings.Output.Resize = TOutputResize("short:240");
  Settings.Output.StripGPS = true;
  Settings.SFont.Background = true;           // a box the thumbnail must show
  Settings.SFont.ColorBackground = 0xFF00FF;  // magenta, found nowhere else in the photo
  ASSERT_EQ(Run().StampedCount, 1);
  TJPEGImageEx out;
  out.LoadFromFile(Stamped("n.jpg"));
  EXPECT_EQ(QSize(out.Width(), out.Height()), QSize(320, 240));
  EXPECT_EQ(out.ExifData().ExifImageWidth().Value(), 320u);
  EXPECT_EQ(out.ExifData().ExifImageHeight().Value(), 240u);
  EXPECT_EQ(out.ExifData().Sections(esGeneral).GetLongWordValue(ttImageWidth, 0).Value(), 320u);
  EXPECT_EQ(out.ExifData().Sections(esGeneral).GetLongWordValue(ttImageHeight, 0).Value(), 240u);
  EXPECT_EQ(XMPValue(out.XMPPacket(), xsExif, "PixelXDimension"), "320");
  EXPECT_EQ(XMPValue(out.XMPPacket(), xsExif, "PixelYDimension"), "240");
  EXPECT_EQ(XMPValue(out.XMPPacket(), xsTIFF, "ImageWidth"), "320");
  EXPECT_EQ(XMPValue(out.XMPPacket(), xsTIFF, "ImageLength"), "240");
  ASSERT_TRUE(out.ExifData().HasThumbnail());
  const QImage thumbnail = DecodeJPEG(out.ExifData().Thumbnail().Data());
  ASSERT_EQ(thumbnail.size(), QSize(160, 120));
  const QImage expected = ScaledPreview(DecodeJPEG(ReadFile(Stamped("n.jpg"))), QSize(160, 120));
  qint64 distance = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) distance += ColourDistance(thumbnail.pixel(x, y), expected.pixel(x, y));
  EXPECT_LT(double(distance) / (160 * 120), 10.0);  // the new picture's, within two JPEG encodings
  // The stamp's box shows in it, where the camera's thumbnail has none of its colour.
  const QRect box = Stamp(thumbnail, qRgb(255, 0, 255), true);
  EXPECT_GT(box.width(), 10);
  EXPECT_GT(box.center().x(), 80);
  EXPECT_GT(box.center().y(), 60);
  TJPEGImageEx source;
  source.LoadFromFile(Src() + "n.jpg");
  EXPECT_TRUE(Stamp(DecodeJPEG(source.ExifData().Thumbnail().Data()), qRgb(255, 0, 255), true).isEmpty());
  EXPECT_EQ(out.ExifData().Sections(esGPS).Count(), 0);
  EXPECT_EQ(GPSTags(Stamped("n.jpg")), QStringList());
  EXPECT_TRUE(XMPValue(out.XMPPacket(), xsExif, "GPSLatitude").isEmpty());
  // Without the choice the location stays, in EXIF and XMP alike.
  Settings.Output.StripGPS = false;
  Job.Destination = Dst() + "kept/";
  ASSERT_EQ(Run().StampedCount, 1);
  const QStringList kept = GPSTags(Stamped("n.jpg"));
  EXPECT_TRUE(kept.contains("GPS:GPSLatitude")) << kept.join(' ').toStdString();
  EXPECT_TRUE(kept.contains("XMP-exif:GPSLatitude")) << kept.join(' ').toStdString();
  EXPECT_TRUE(kept.contains("XMP-iptcExt:LocationShownGPSLatitude")) << kept.join(' ').toStdString();
}

// The location goes without a resize too, and from a photo written in its
// own format (a PNG with its EXIF); a PNG with transparency is resized as a
// PNG, its transparency kept.
TEST_F(WebExport, OtherFormatsAreResizedAndLoseTheirLocationAlike) {
  ASSERT_TRUE(QDir().mkpath(Src()));
  QImage picture(300, 200, QImage::Format_ARGB32);
  picture.fill(qRgba(0, 0, 0, 0));
  for (int y = 0; y < 200; ++y)
    for (int x = 150; x < 300; ++x) picture.setPixel(x, y, kGround);
  ASSERT_TRUE(picture.save(Src() + "p.png", "PNG"));
  Tool("exiftool", {"-q", "-overwrite_original", "-EXIF:GPSLatitude=43.467", "-EXIF:GPSLatitudeRef=N",
                    "-XMP-exif:GPSLongitude=11.885", Src() + "p.png"});
  ASSERT_FALSE(GPSTags(Src() + "p.png").isEmpty());
  Settings.Output.StripGPS = true;
  Settings.Output.Resize = TOutputResize("long:150");
  Job.Corner = scBottomRight;
  ASSERT_EQ(Run().StampedCount, 1);
  const QImage out(Stamped("p.png"));
  ASSERT_EQ(out.size(), QSize(150, 100));
  EXPECT_EQ(qAlpha(out.pixel(5, 5)), 0);
  EXPECT_EQ(out.pixel(100, 5), kGround);
  EXPECT_EQ(GPSTags(Stamped("p.png")), QStringList());
}

}  // namespace
