// `corvalen stamp` over a folder holding a photo of every format it reads:
// every photo found by its content and stamped in its own format, one line
// each, and the same files whatever the number of photos worked on at once.
#include <QCryptographicHash>
#include <QDirIterator>

#include "cli/CliStamp.h"
#include "formats/PictureFormats.h"
#include "platform/SafeFile.h"
#include "tests/support/BatchRun.h"

namespace {

QImage Gradient() {
  QImage raster(192, 144, QImage::Format_RGB32);
  for (int y = 0; y < raster.height(); ++y)
    for (int x = 0; x < raster.width(); ++x) raster.setPixel(x, y, qRgb(x, y, (x * y) % 256));
  return raster;
}

// A photo of the format, written through its own codec and container.
bool WritePhoto(const TPictureFormat& format, const QString& path) {
  const std::unique_ptr<IPictureCodec> codec = format.MakeCodec();
  codec->Encode(Gradient(), 80, false);
  const std::unique_ptr<IPictureContainer> container = format.MakeContainer();
  container->SetGrayscale(codec->OutputGrayscale());
  const std::unique_ptr<TSafeFile> file = container->WriteWithPicture(path, *codec, TSafeFileOptions());
  return file && file->Commit();
}

struct TRun {
  int Exit = -1;
  QStringList Lines;
  QMap<QString, QByteArray> Digests;  // of every stamped file, by name
};

TRun Stamp(const QString& src, const QString& dst, const QString& settings, const QString& jobs) {
  TRun run;
  TStampCommandIO io;
  io.Out = [&](const QString& s) { run.Lines << s.section("] ", 1); };
  io.Err = [&](const QString& s) { run.Lines << s; };
  io.Progress = [](const QString&) {};
  io.PowerOff = [] {};
  run.Exit = RunStampCommand({"--settings", settings, src, dst, "--verbose", "--text", "Corvalen", "--jobs", jobs}, io);
  for (QDirIterator it(dst + "Stamped", QDir::Files); it.hasNext();) {
    const QString path = it.next();
    run.Digests[QFileInfo(path).fileName()] = QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha256);
  }
  return run;
}

}  // namespace

TEST(CliStampFormats, EveryFormatIsStampedInItsOwnAndTheSameAtAnyNumberOfJobs) {
  QTemporaryDir dir;
  const QString src = dir.filePath("src/"), settings = dir.filePath("corvalen.conf");
  ASSERT_TRUE(WriteFile(settings, "[Log]\nAutoSave = 0\n"));
  ASSERT_TRUE(QDir().mkpath(src));
  QMap<QString, QString> formatOf;  // file name: the format it holds
  for (const TPictureFormat& format : PictureFormats()) {
    const QString name = "photo." + format.Extensions.front();
    ASSERT_TRUE(WritePhoto(format, src + name)) << name.toStdString();
    formatOf[name] = format.Name;
  }
  // Named as another format's photo: found by what it holds.
  ASSERT_GE(PictureFormats().size(), 2u);
  const TPictureFormat& other = PictureFormats()[1];
  ASSERT_TRUE(WritePhoto(other, src + "misnamed.jpg"));
  formatOf["misnamed.jpg"] = other.Name;
  ASSERT_TRUE(WriteFile(src + "notes.txt", "the day at the lake"));

  const TRun one = Stamp(src, dir.filePath("one/"), settings, "1");
  ASSERT_EQ(one.Exit, 0) << one.Lines.join('\n').toStdString();
  const int photos = int(formatOf.size());
  EXPECT_TRUE(one.Lines[1].endsWith(QStringLiteral("; Files: %1").arg(photos))) << one.Lines[1].toStdString();
  for (const QString& name : formatOf.keys()) {
    EXPECT_TRUE(one.Lines.contains(src + name + " successfully stamped")) << name.toStdString();
    EXPECT_EQ(&PictureFormatOf(dir.filePath("one/Stamped/") + name), &PictureFormatOf(src + name))
        << name.toStdString();
  }
  EXPECT_TRUE(one.Lines.last().startsWith(QStringLiteral("%1 of %1 photos stamped successfully in ").arg(photos)) &&
              one.Lines.last().endsWith("! 1 other file left alone."))
      << one.Lines.last().toStdString();
  EXPECT_EQ(one.Digests.size(), photos);

  const TRun many = Stamp(src, dir.filePath("many/"), settings, "4");
  ASSERT_EQ(many.Exit, 0);
  EXPECT_EQ(many.Digests, one.Digests);
}
