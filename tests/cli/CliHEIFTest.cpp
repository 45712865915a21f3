// `corvalen stamp` on a phone's HEIC photo: stored on its side with an irot
// and an EXIF orientation of 6 beside it, it is stamped in the corner the
// viewer shows, written as HEIC with orientation 1, and known as stamped.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <libheif/heif.h>

#include "cli/CliStamp.h"
#include "metadata/Exif.h"
#include "tests/support/BatchRun.h"

namespace {

// The write callback for heif_context_write: the last argument is the pointer given to that call,
// here the QByteArray that collects the file. Any code but heif_error_Ok would make the write
// fail.
heif_error Append(heif_context*, const void* data, size_t size, void* out) {
  static_cast<QByteArray*>(out)->append(static_cast<const char*>(data), qsizetype(size));
  return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// 256 x 192 stored, shown 192 x 256; EXIF of the GPS sample. With a
// second picture beside it, as a burst or a bracketed series holds them.
QByteArray PhonePhoto(bool secondPicture = false) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
  heif_encoder_set_lossy_quality(encoder, 60);
  heif_image* image = nullptr;
  heif_image_create(256, 192, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
  heif_image_add_plane(image, heif_channel_interleaved, 256, 192, 8);
  int stride = 0;
  // Rows may be padded, so a pixel is found through the stride and not through 256 * 3 bytes per
  // row.
  uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) {
      uint8_t* p = plane + y * stride + 3 * x;
      // A soft gradient that cannot be taken for the stamp's magenta: red runs from 40 to 103,
      // green from 80 to 127, and blue stays at 90.
      p[0] = uint8_t(40 + x / 4), p[1] = uint8_t(80 + y / 4), p[2] = 90;
    }
  heif_encoding_options* options = heif_encoding_options_alloc();
  // Has the container itself turn the picture when shown, while the pixels stay 256 x 192.
  options->image_orientation = heif_orientation_rotate_90_cw;
  heif_image_handle* handle = nullptr;
  heif_context_encode_image(context, image, encoder, options, &handle);
  TExifData exif;
  exif.LoadFromJPEG(Sample("gps/DSCN0010.jpg"));
  // Tells the same quarter turn a second time, in the EXIF data. A reader that obeyed both would
  // turn the picture twice. It has to be set before the block is saved below.
  exif.SetOrientation(toRightTop);
  const QByteArray block = exif.SaveToBlock(false);
  heif_context_add_exif_metadata(context, handle, block.constData(), int(block.size()));
  if (secondPicture) {
    heif_image_handle* second = nullptr;
    // Encoded after the first picture, which stays the primary one. Releasing the handle does not
    // take the picture out of the context.
    heif_context_encode_image(context, image, encoder, nullptr, &second);
    heif_image_handle_release(second);
  }
  QByteArray out;
  heif_writer writer{1, Append};
  heif_context_write(context, &writer, &out);
  heif_image_handle_release(handle);
  heif_encoding_options_free(options);
  heif_image_release(image);
  heif_encoder_release(encoder);
  heif_context_free(context);
  return out;
}

// Output and errors go into one list, so a failed check can print everything the command said.
// PowerOff does nothing, so a run can't switch off the machine that tests it.
int Stamp(const QStringList& args, QStringList& out) {
  TStampCommandIO io;
  io.Out = [&](const QString& s) { out << s; };
  io.Err = [&](const QString& s) { out << s; };
  io.Progress = [](const QString&) {};
  io.PowerOff = [] {};
  return RunStampCommand(args, io);
}

TEST(CliHEIF, PhonePhotoIsStampedWhereTheViewerShowsTheCorner) {
  // Both programs read the result independently of the code under test; where one is missing the
  // test is skipped, not failed.
  for (const char* tool : {"heif-convert", "exiftool"})
    if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " missing";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString settings = dir.filePath("corvalen.conf");
  ASSERT_TRUE(WriteFile(settings, "[Log]\nAutoSave = 0\n"));
  ASSERT_TRUE(WriteFile(dir.filePath("src/phone.heic"), PhonePhoto()));
  const QStringList args = {"--settings",        settings,           "--text",     "X",
                            "--background",      "FF00FF",           "--position", "Bottom-Right",
                            dir.filePath("src"), dir.filePath("dst")};
  QStringList out;
  ASSERT_EQ(Stamp(args, out), 0) << out.join('\n').toStdString();
  const QString stamped = dir.filePath("dst/Stamped/phone.heic");
  ASSERT_TRUE(QFile::exists(stamped)) << out.join('\n').toStdString();

  QProcess convert;
  convert.start("heif-convert", {stamped, stamped + ".png"});
  ASSERT_TRUE(convert.waitForFinished(120000));
  const QImage shown(stamped + ".png");
  // Upright as a viewer shows it. A lost rotation, or one applied twice, would not give this
  // picture with the stamp in its lower right corner.
  ASSERT_EQ(shown.size(), QSize(192, 256));
  // The background FF00FF comes back slightly changed from lossy coding, hence limits instead of
  // an exact colour.
  const auto magenta = [&](int x, int y) {
    const QRgb c = shown.pixel(x, y);
    return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) > 200;
  };
  // Counts magenta pixels in the lower right quarter, x from 96 and y from 128, apart from those
  // in the rest of the picture. A stamp placed by the stored orientation would show up in the
  // second count.
  int bottomRight = 0, elsewhere = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      (x >= shown.width() / 2 && y >= shown.height() / 2 ? bottomRight : elsewhere) += magenta(x, y) ? 1 : 0;
  EXPECT_GT(bottomRight, 50);
  EXPECT_EQ(elsewhere, 0);

  QProcess tool;
  // With -n the orientation comes as a number instead of words, and -j gives an array with one
  // object per file, hence at(0) below.
  tool.start("exiftool", {"-j", "-n", "-Orientation", "-Model", "-ImageDescription", stamped});
  ASSERT_TRUE(tool.waitForFinished(120000));
  const QJsonObject tags = QJsonDocument::fromJson(tool.readAllStandardOutput()).array().at(0).toObject();
  // A missing tag passes as 1 too, since a photo without an orientation is shown as stored.
  EXPECT_EQ(tags.value("Orientation").toInt(1), 1);
  EXPECT_EQ(tags.value("Model").toString(), "COOLPIX P6000");
  EXPECT_TRUE(tags.value("ImageDescription").toString().endsWith("(stamped)"));

  // Stamped already: the second run leaves it.
  out.clear();
  // The first run's output folder is now the source. Only the absence of a new stamped file is
  // checked, not the exit code.
  Stamp({"--settings", settings, dir.filePath("dst/Stamped"), dir.filePath("again")}, out);
  EXPECT_FALSE(QFile::exists(dir.filePath("again/Stamped/phone.heic"))) << out.join('\n').toStdString();
}

// What the library cannot write is named in the log, not dropped in silence.
TEST(CliHEIF, PicturesBesideThePrimaryOneAreNamedAsLeftOut) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString settings = dir.filePath("corvalen.conf");
  ASSERT_TRUE(WriteFile(settings, "[Log]\nAutoSave = 0\n"));
  ASSERT_TRUE(WriteFile(dir.filePath("src/burst.heic"), PhonePhoto(true)));
  // The counterpart with a single picture, which must not bring up the message about pictures left
  // out.
  ASSERT_TRUE(WriteFile(dir.filePath("src/single.heic"), PhonePhoto()));
  QStringList out;
  ASSERT_EQ(Stamp({"--settings", settings, "--text", "X", dir.filePath("src"), dir.filePath("dst")}, out), 0)
      << out.join('\n').toStdString();
  const QString log = out.join('\n');
  EXPECT_TRUE(log.contains(dir.filePath("src/burst.heic") +
                           " written without 1 further picture (its format's library cannot write them)"))
      << log.toStdString();
  EXPECT_FALSE(log.contains("single.heic written without")) << log.toStdString();
  // Leaving a picture out is no failure: the exit code above is 0 and the primary picture is still
  // stamped and written.
  EXPECT_TRUE(QFile::exists(dir.filePath("dst/Stamped/burst.heic")));
}

}  // namespace
