// The stamp's colour is chosen in sRGB: in a photo of a wider space it is
// drawn as that space's numbers for the same colour, so that a viewer that
// reads the photo through its profile shows the colour that was chosen.
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>

#include "cli/CliStamp.h"
#include "tests/support/BatchRun.h"

namespace {

QRgb StampedBoxColour(const QColorSpace& space, QColorSpace* written) {
  QTemporaryDir dir;
  const QString src = dir.filePath("src/"), dst = dir.filePath("dst/"), settings = dir.filePath("corvalen.conf");
  EXPECT_TRUE(WriteFile(settings, "[Log]\nAutoSave = 0\n"));
  QDir().mkpath(src);
  QImage photo(240, 160, QImage::Format_RGB32);
  photo.fill(qRgb(128, 128, 128));
  if (space.isValid()) photo.setColorSpace(space);
  EXPECT_TRUE(QImageWriter(src + "p.png").write(photo));
  TStampCommandIO io;
  QStringList out;
  io.Out = [&](const QString& s) { out << s; };
  io.Err = [&](const QString& s) { out << s; };
  io.Progress = [](const QString&) {};
  io.PowerOff = [] {};
  EXPECT_EQ(RunStampCommand({"--settings", settings, src, dst, "--text", "MMMM", "--size", "30", "--color", "FF0000",
                             "--background", "FF0000", "--position", "Top-Left", "--offset", "0,0"},
                            io),
            0)
      << out.join('\n').toStdString();
  QImageReader reader(dst + "Stamped/p.png");
  const QImage stamped = reader.read();
  if (written) *written = stamped.colorSpace();
  return stamped.isNull() ? 0 : stamped.pixel(4, 4);
}

}  // namespace

TEST(CliStampColour, ChosenSRGBColourIsDrawnInThePhotosOwnSpace) {
  QColorSpace written;
  const QRgb inP3 = StampedBoxColour(QColorSpace(QColorSpace::DisplayP3), &written);
  // sRGB's pure red is about (234, 51, 35) in Display P3.
  EXPECT_NEAR(qRed(inP3), 234, 3);
  EXPECT_NEAR(qGreen(inP3), 51, 4);
  EXPECT_NEAR(qBlue(inP3), 35, 4);
  EXPECT_EQ(written.primaries(), QColorSpace::Primaries::DciP3D65);  // the profile went along

  // Without a profile, or with sRGB's, the numbers are the chosen ones.
  for (const QColorSpace& space : {QColorSpace(), QColorSpace(QColorSpace::SRgb)}) {
    SCOPED_TRACE(space.isValid() ? "sRGB" : "untagged");
    EXPECT_EQ(StampedBoxColour(space, nullptr), qRgb(255, 0, 0));
  }
}
