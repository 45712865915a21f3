// `corvalen stamp` end to end: arguments, exit statuses, the interrupt, and a
// whole copy of the sample tree stamped and checked with exiftool.
#include <csignal>

#include <QBuffer>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QThread>

#include "cli/CliStamp.h"
#include "formats/PictureFormats.h"
#include "tests/support/BatchRun.h"
#include "tests/support/JPEGCoefficients.h"
#include "tests/support/LibjpegWriter.h"

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

class CliStamp : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    // An empty settings file: every value is the default.
    SettingsFile = FDir.filePath("corvalen.conf");
    ASSERT_TRUE(WriteFile(SettingsFile, "[Log]\nAutoSave = 0\n"));
    QDir().mkpath(Src());
  }

  QString Src() const { return FDir.path() + "/src/"; }
  QString Dst() const { return FDir.path() + "/dst/"; }

  int Stamp(QStringList args, bool withSettings = true) {
    Out.clear();
    Err.clear();
    Progress.clear();
    if (withSettings) args = QStringList{"--settings", SettingsFile} + args;
    TStampCommandIO io;
    io.Out = [this](const QString& s) {
      Out << s;
      if (OnOut) OnOut(s);
    };
    io.Err = [this](const QString& s) { Err << s; };
    io.Progress = [this](const QString& s) { Progress << s; };
    io.PowerOff = [this] { ++PowerOffs; };
    return RunStampCommand(args, io);
  }

  // A child run of count large photos with two workers, under way: its
  // output as far as the first photo's success line.
  QByteArray StartLargeRun(QProcess& p, int count);

  QTemporaryDir FDir;
  QString SettingsFile;
  QStringList Out, Err, Progress;
  std::function<void(const QString&)> OnOut;
  int PowerOffs = 0;
};

// exiftool's reading of every JPEG below a folder, by path relative to it.
QMap<QString, QJsonObject> ExifTool(const QString& folder) {
  QProcess p;
  p.start("exiftool", {"-j", "-q", "-q", "-r", "-G0", "-ext", "jpg", "-ext", "jpeg", "-EXIF:All", "-MakerNotes:All",
                       "-ICC_Profile:ProfileDescription", "-IPTC:All", "-XMP:All", "-File:ImageWidth",
                       "-File:ImageHeight", folder});
  p.waitForFinished(60000);
  QMap<QString, QJsonObject> out;
  for (const QJsonValue& v : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
    const QJsonObject o = v.toObject();
    out.insert(QDir(folder).relativeFilePath(o.value("SourceFile").toString()), o);
  }
  return out;
}

QSet<QString> KeysWithPrefix(const QJsonObject& o, const QString& prefix) {
  QSet<QString> keys;
  for (const QString& k : o.keys())
    if (k.startsWith(prefix)) keys.insert(k);
  return keys;
}

bool Decodes(const QString& file) {
  QProcess p;
  p.start("djpeg", {"-outfile", "/dev/null", file});
  p.waitForFinished(60000);
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && p.readAllStandardError().isEmpty();
}

void CopyTree(const QString& from, const QString& to) {
  for (const QString& rel : FilesBelow(from))
    if (rel.endsWith(".jpg", Qt::CaseInsensitive) || rel.endsWith(".jpeg", Qt::CaseInsensitive)) {
      ASSERT_TRUE(WriteFile(to + rel, ReadFile(from + "/" + rel)));
    }
}

TEST_F(CliStamp, BadArgumentsAndRefusedChecksExitWith2) {
  ASSERT_TRUE(WriteFile(Src() + "a.jpg", ReadFile(Sample("cameras/Canon_40D.jpg"))));
  ASSERT_TRUE(QDir().mkpath(FDir.filePath("empty")));
  ASSERT_TRUE(WriteFile(FDir.filePath("cut.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
  ASSERT_TRUE(WriteFile(FDir.filePath("logo.png"), ReadFile(Sample("cameras/Canon_40D.jpg"))));
  struct Case {
    QStringList args;
    const char* message;  // a piece of the first error line
  };
  const std::vector<Case> cases = {
      {{Src()}, "SOURCE and DESTINATION"},
      {{Src(), Dst(), "extra"}, "SOURCE and DESTINATION"},
      {{Src(), Dst(), "--no-such-option"}, "no-such-option"},
      {{Src(), Dst(), "--quality", "0"}, "--quality"},
      {{Src(), Dst(), "--quality", "high"}, "--quality"},
      {{Src(), Dst(), "--format", "png"}, "--format needs same or jpeg"},
      {{Src(), Dst(), "--resize", "2048"}, "--resize needs long:N, short:N, fit:WxH"},
      {{Src(), Dst(), "--resize", "fit:1920"}, "--resize needs long:N, short:N, fit:WxH"},
      {{Src(), Dst(), "--resize", "long:0"}, "(N, W, H from 1 to 65535)"},
      {{Src(), Dst(), "--jobs", "65"}, "--jobs needs a whole number from 0 to 64"},
      {{Src(), Dst(), "-j", "-1"}, "--jobs"},
      {{Src(), Dst(), "--offset", "5"}, "--offset"},
      {{Src(), Dst(), "--offset", "5,x"}, "--offset"},
      {{Src(), Dst(), "--offset", "5,2001"}, "--offset"},
      {{Src(), Dst(), "--position", "Middle"}, "--position"},
      {{Src(), Dst(), "--position", "Centre"}, "Top-Left, Top-Center, Top-Right, Center-Left, Center,"},
      {{Src(), Dst(), "--outline", "black"}, "--outline"},
      {{Src(), Dst(), "--outline", "000000,0"}, "--outline"},
      {{Src(), Dst(), "--outline", "000000,2,3"}, "--outline"},
      {{Src(), Dst(), "--shadow", "12"}, "--shadow"},
      {{Src(), Dst(), "--opacity", "101"}, "--opacity"},
      {{Src(), Dst(), "--box-opacity", "-1"}, "--box-opacity"},
      {{Src(), Dst(), "--color", "red"}, "--color"},
      {{Src(), Dst(), "--background", "12345"}, "--background"},
      {{Src(), Dst(), "--size", "0"}, "--size"},
      {{Src(), Dst(), "--size", "0%short"}, "--size"},
      {{Src(), Dst(), "--size", "101%"}, "--size"},
      {{Src(), Dst(), "--size", "5%diagonal"}, "SIDE short, long, width or height"},
      {{Src(), Dst(), "--offset", "5,51%"}, "--offset needs a whole number from 0 to 50"},
      {{Src(), Dst(), "--offset", "5%,5"}, "--offset"},
      {{Src(), Dst(), "--text"}, "text"},
      {{Src(), Dst(), "--logo-size", "0%"}, "--logo-size"},
      {{Src(), Dst(), "--logo-side", "diagonal"}, "--logo-side"},
      {{Src(), Dst(), "--logo-position", "right"}, "--logo-position needs left, above, Top-Left"},
      {{Src(), Dst(), "--logo-opacity", "101"}, "--logo-opacity"},
      {{Src(), Dst(), "--logo-offset", "1"}, "--logo-offset"},
      {{Src(), Dst(), "--frame", "left"}, "--frame needs bottom, around or none"},
      {{Src(), Dst(), "--frame-size", "51%"}, "--frame-size"},
      {{Src(), Dst(), "--frame-color", "white"}, "--frame-color needs a hex RGB colour"},
      {{Src(), Dst(), "--settings", FDir.filePath("missing.conf")}, "missing.conf"},
      // Refused checks of the run.
      {{FDir.filePath("empty"), Dst()}, "No photos found!"},
      {{FDir.filePath("missing"), Dst()}, "does not exist!"},
      {{Src(), Src() + "."}, "Destination folder is the same as the source folder!"},
      {{Src(), Dst(), "--text", ""}, "Please enter some text to stamp!"},
      {{"", Dst()}, "Please select source folder first!"},
      {{Src(), ""}, "Please select destination folder first!"},
      // A logo that cannot be drawn refuses the run, a dry run too.
      {{Src(), Dst(), "--logo", FDir.filePath("none.png")}, "none.png' cannot be used: No such file"},
      {{Src(), Dst(), "--logo", FDir.filePath("cut.png"), "--dry-run"}, "cut.png' cannot be used: it is a damaged PNG"},
      {{Src(), Dst(), "--logo", FDir.filePath("logo.png")}, "logo.png' cannot be used: it is neither a PNG nor an SVG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    EXPECT_EQ(Stamp(c.args, !c.args.contains("--settings")), 2);
    ASSERT_FALSE(Err.isEmpty());
    EXPECT_TRUE(Err.first().contains(c.message)) << Err.first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(Dst() + "Stamped"));
  }
  EXPECT_EQ(Stamp({"--help"}), 0);
  EXPECT_TRUE(Out.join('\n').contains("--background RRGGBB"));
  EXPECT_TRUE(Out.join('\n').contains("--skip-existing"));
  EXPECT_TRUE(Out.join('\n').contains("--keep-previews"));
  EXPECT_EQ(Stamp({Src(), Dst(), "--overwrite", "--skip-existing"}), 2);
  EXPECT_TRUE(Err.first().contains("--overwrite and --skip-existing exclude each other"));
}

TEST_F(CliStamp, StampsTheSampleTreeKeepingItsMetadata) {
  CopyTree(CORVALEN_SAMPLES_DIR, Src());
  const QByteArray settingsBefore = ReadFile(SettingsFile);
  // Small offsets and short lines, so that the stamp fits even the 100-pixel camera photos.
  const int status = Stamp({Src(), Dst(), "--recursive", "--verbose", "--text", "%model%", "--text", "%date%", "--text",
                            "Corvalen", "--offset", "2,2", "--log-file", FDir.filePath("run.log"), "--quality", "90"});

  // Every photo is stamped, or skipped or failed and then copied unchanged.
  const QStringList photos = FilesBelow(Src());
  ASSERT_GT(photos.size(), 30);
  bool anyFailure = false;
  int stamped = 0;
  for (const QString& rel : photos) {
    SCOPED_TRACE(rel.toStdString());
    const QString photo = Src() + rel;
    QString outcome;
    for (const QString& line : Out)
      if (line.contains(photo + " ")) outcome = line.mid(line.indexOf(photo) + photo.size() + 1);
    ASSERT_FALSE(outcome.isEmpty());
    if (outcome == "successfully stamped") {
      ++stamped;
      EXPECT_TRUE(QFileInfo::exists(Dst() + "Stamped/" + rel));
      EXPECT_FALSE(QFileInfo::exists(Dst() + "Unstamped/" + rel));
    } else {
      anyFailure |= outcome.contains("failed");
      EXPECT_EQ(ReadFile(Dst() + "Unstamped/" + rel), ReadFile(photo)) << outcome.toStdString();
      EXPECT_FALSE(QFileInfo::exists(Dst() + "Stamped/" + rel));
    }
  }
  EXPECT_GT(stamped, 30);
  EXPECT_EQ(status, anyFailure ? 1 : 0);
  // With skips or failures the summary counts them before the time.
  EXPECT_TRUE(
      Out.last().contains(QStringLiteral("] %1 of %2 photos stamped successfully ").arg(stamped).arg(photos.size())))
      << Out.last().toStdString();

  // What exiftool reads in each stamped photo against its source.
  const QMap<QString, QJsonObject> before = ExifTool(Src());
  const QMap<QString, QJsonObject> after = ExifTool(Dst() + "Stamped");
  EXPECT_EQ(after.size(), stamped);
  for (auto it = after.begin(); it != after.end(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    const QJsonObject& o = it.value();
    const QJsonObject& s = before.value(it.key());
    EXPECT_TRUE(Decodes(Dst() + "Stamped/" + it.key()));
    EXPECT_TRUE(o.value("EXIF:ImageDescription").toString().endsWith("(stamped)"));
    EXPECT_EQ(o.value("File:ImageWidth"), s.value("File:ImageWidth"));
    EXPECT_EQ(o.value("File:ImageHeight"), s.value("File:ImageHeight"));
    // Every EXIF value reads as before, except those the writer keeps true to
    // the new file: the mark, where the thumbnail lies, the pixel size, the
    // thumbnail's compression, and padding, which is dropped on save.
    const QSet<QString> rewritten = {"EXIF:ImageDescription", "EXIF:ThumbnailOffset", "EXIF:ExifImageWidth",
                                     "EXIF:ExifImageHeight",  "EXIF:Compression",     "EXIF:Padding"};
    for (const QString& tag : KeysWithPrefix(s, "EXIF:") - rewritten)
      EXPECT_EQ(o.value(tag), s.value(tag)) << tag.toStdString();
    EXPECT_EQ(o.value("ICC_Profile:ProfileDescription"), s.value("ICC_Profile:ProfileDescription"));
    EXPECT_EQ(o.contains("EXIF:ThumbnailLength"), s.contains("EXIF:ThumbnailLength"));
    EXPECT_EQ(KeysWithPrefix(o, "IPTC:"), KeysWithPrefix(s, "IPTC:"));
    // Every XMP property survives; the toolkit name is the writer's own.
    EXPECT_TRUE(KeysWithPrefix(o, "XMP:").contains(KeysWithPrefix(s, "XMP:") - QSet<QString>{"XMP:XMPToolkit"}));
  }

  // The log file holds what was printed; the settings were never written.
  const QByteArray log = ReadFile(FDir.filePath("run.log"));
  EXPECT_EQ(log, (Out.join("\r\n") + "\r\n").toUtf8());
  EXPECT_EQ(ReadFile(SettingsFile), settingsBefore);
  EXPECT_EQ(PowerOffs, 0);

  // Stamping the stamped folder again finds every photo already stamped.
  const int again = Stamp({Dst() + "Stamped", FDir.filePath("dst2"), "--recursive"});
  EXPECT_EQ(again, 0);
  int already = 0;
  for (const QString& line : Out) already += line.endsWith(" already stamped");
  EXPECT_EQ(already, stamped);
  EXPECT_TRUE(Out.last().endsWith(QStringLiteral("No photos stamped! %1 skipped, 0 failed.").arg(stamped)))
      << Out.last().toStdString();
  EXPECT_TRUE(FilesBelow(FDir.filePath("dst2") + "/Stamped").isEmpty());
}

TEST_F(CliStamp, CameraMakerNotesReadTheSameAfterStamping) {
  CopyTree(QStringLiteral(CORVALEN_SAMPLES_DIR "/cameras"), Src());
  CopyTree(QStringLiteral(CORVALEN_SAMPLES_DIR "/gps"), Src());
  ASSERT_LE(Stamp({Src(), Dst(), "--text", "Corvalen"}), 1);
  const QMap<QString, QJsonObject> before = ExifTool(Src());
  const QMap<QString, QJsonObject> after = ExifTool(Dst() + "Stamped");
  ASSERT_GT(after.size(), 15);
  // Two sources whose maker notes are inconsistent already: these values lie
  // outside what the maker note declares, so they cannot travel with it.
  const QSet<QString> outside = {"DSCN0010.jpg MakerNotes:NEFBitDepth",
                                 "Konica_Minolta_DiMAGE_Z3.jpg MakerNotes:FlashExposureComp"};
  for (auto it = after.begin(); it != after.end(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    const QJsonObject& s = before.value(it.key());
    for (const QString& tag : KeysWithPrefix(s, "MakerNotes:"))
      if (!outside.contains(it.key() + " " + tag)) {
        EXPECT_EQ(it.value().value(tag), s.value(tag)) << tag.toStdString();
      }
  }
}

TEST_F(CliStamp, InterruptFinishesThePhotoUnderWayAndPrintsTheSummary) {
  for (const QString n : {"a.jpg", "b.jpg", "c.jpg"})
    ASSERT_TRUE(WriteFile(Src() + n, ReadFile(Sample("cameras/Canon_40D.jpg"))));
  // Ctrl-C arrives while the first photo's success line is written; one photo
  // at a time, so that no other is under way then.
  OnOut = [](const QString& line) {
    if (line.endsWith("successfully stamped")) std::raise(SIGINT);
  };
  EXPECT_EQ(Stamp({Src(), Dst(), "--verbose", "--jobs", "1"}), 130);
  EXPECT_EQ(FilesBelow(Dst()), QStringList{"Stamped/a.jpg"});  // whole, and nothing half-written
  EXPECT_TRUE(QRegularExpression(
                  "\\] Stopped after 1 of 3 photos \\(1 stamped, 0 skipped, 0 failed\\) in \\d\\d:\\d\\d:\\d\\d\\.$")
                  .match(Out.last())
                  .hasMatch())
      << Out.last().toStdString();
  EXPECT_TRUE(Err.join('\n').contains("interrupted"));

  // The handler is gone afterwards and a new run starts without the request.
  OnOut = nullptr;
  EXPECT_EQ(Stamp({Src(), FDir.filePath("dst2")}), 0);
  EXPECT_EQ(FilesBelow(FDir.filePath("dst2")).size(), 3);
  // Without --verbose only failures, skips, separators and the summary show.
  EXPECT_FALSE(Out.join('\n').contains("successfully stamped\n"));
  EXPECT_EQ(Out.size(), 5);
}

// With several workers Ctrl-C starts no new photo: the photos under way are
// finished and logged, and what is on disk is exactly what the log says.
TEST_F(CliStamp, InterruptWithSeveralWorkersCommitsThePhotosUnderWay) {
  const int count = 24;
  for (int i = 0; i < count; ++i)
    ASSERT_TRUE(WriteFile(Src() + QString("p%1.jpg").arg(i, 2, 10, QChar('0')), ReadFile(Sample("gps/DSCN0010.jpg"))));
  OnOut = [](const QString& line) {
    if (line.endsWith("p02.jpg successfully stamped")) std::raise(SIGINT);
  };
  EXPECT_EQ(Stamp({Src(), Dst(), "--verbose", "--jobs", "3"}), 130);
  OnOut = nullptr;
  QStringList logged;
  for (const QString& line : Out)
    if (line.endsWith(" successfully stamped"))
      logged << "Stamped/" + QFileInfo(line.section("] ", 1).section(' ', 0, 0)).fileName();
  EXPECT_GE(logged.size(), 3);
  EXPECT_LE(logged.size(), 3 + 2 * 3);  // no more than the workers' window went on
  EXPECT_EQ(FilesBelow(Dst()), logged);
  const QRegularExpressionMatch m =
      QRegularExpression("\\] Stopped after (\\d+) of 24 photos \\((\\d+) stamped").match(Out.last());
  ASSERT_TRUE(m.hasMatch()) << Out.last().toStdString();
  EXPECT_EQ(m.captured(1).toInt(), logged.size());
  EXPECT_EQ(m.captured(2).toInt(), logged.size());
}

TEST_F(CliStamp, TheUserStoreIsReadButNeverWritten) {
  // A store of our own where the user's would be.
  const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
  const QString config = FDir.filePath("config");
  qputenv("XDG_CONFIG_HOME", config.toUtf8());
  const QString store = config + "/Quenderby/Corvalen.conf";
  const QByteArray stored = "[Common]\nCopySkipped = 0\n";
  ASSERT_TRUE(WriteFile(store, stored));
  ASSERT_TRUE(WriteFile(Src() + "a.jpg", ReadFile(Sample("cameras/Canon_40D.jpg"))));
  ASSERT_TRUE(WriteFile(Src() + "b.jpg", "junk"));
  const int status = Stamp({Src(), Dst(), "--quality", "80", "--recursive"}, false);
  qputenv("XDG_CONFIG_HOME", oldConfig);
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(QFileInfo::exists(Dst() + "Unstamped"));  // the stored switch was used
  EXPECT_EQ(ReadFile(store), stored);                    // and nothing was written back
  EXPECT_EQ(FilesBelow(config), QStringList{"Quenderby/Corvalen.conf"});
}

// Every file and folder below a folder, folders with a trailing "/".
QStringList EntriesBelow(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo fi(it.next());
    out << QDir(folder).relativeFilePath(fi.filePath()) + (fi.isDir() ? "/" : "");
  }
  out.sort();
  return out;
}

// What the run's line says about a photo, after the photo's path.
QMap<QString, QString> Outcomes(const QStringList& lines, const QStringList& photos) {
  QMap<QString, QString> out;
  for (const QString& photo : photos)
    for (const QString& line : lines)
      if (const qsizetype at = line.indexOf(photo + " "); at >= 0) out[photo] = line.mid(at + photo.size() + 1);
  return out;
}

TEST_F(CliStamp, DryRunWritesNothingAndForetellsTheRealRun) {
  CopyTree(CORVALEN_SAMPLES_DIR, Src());
  ASSERT_TRUE(WriteFile(Src() + "marked.jpg", WithDescription("cameras/Nikon_D70.jpg", "Trip (stamped)")));
  ASSERT_TRUE(WriteFile(Src() + "junk.jpg", "not a photo"));
  ASSERT_TRUE(WriteFile(Src() + "cut.jpg", UndecodablePicture(ReadFile(Sample("cameras/Canon_40D.jpg")))));
  // A stamped file left by an earlier run: the new one needs another name.
  ASSERT_TRUE(WriteFile(Dst() + "Stamped/cameras/Nikon_D70.jpg", "earlier"));
  // Would save the log into the destination after a real run.
  ASSERT_TRUE(WriteFile(SettingsFile, "[Log]\nAutoSave = 1\n"));
  const QStringList photos = [&] {
    QStringList all;
    for (const QString& rel : FilesBelow(Src())) all << Src() + rel;
    return all;
  }();
  const QStringList before = EntriesBelow(FDir.path());

  // Without --verbose: a dry run shows every photo's line all the same.
  const int dryStatus = Stamp({Src(), Dst(), "--recursive", "--dry-run", "--shutdown"});
  const QStringList dryLines = Out;
  EXPECT_EQ(EntriesBelow(FDir.path()), before);
  EXPECT_EQ(PowerOffs, 0);

  const int realStatus = Stamp({Src(), Dst(), "--recursive", "--verbose"});
  EXPECT_EQ(realStatus, 1);  // junk.jpg and cut.jpg
  EXPECT_EQ(dryStatus, 1);   // junk.jpg only: a dry run decodes nothing
  const QMap<QString, QString> dry = Outcomes(dryLines, photos);
  const QMap<QString, QString> real = Outcomes(Out, photos);
  ASSERT_EQ(dry.size(), photos.size());
  ASSERT_EQ(real.size(), photos.size());
  int stamped = 0;
  for (const QString& photo : photos) {
    SCOPED_TRACE(photo.toStdString());
    const QString d = dry[photo], r = real[photo];
    const QString unstamped = Dst() + "Unstamped/" + photo.mid(Src().size());
    if (d.startsWith("would be stamped as ")) {
      const QString target = d.mid(20);
      if (photo.endsWith("/cut.jpg")) {
        EXPECT_TRUE(r.startsWith("decompression failed (")) << r.toStdString();
        continue;
      }
      ++stamped;
      EXPECT_EQ(r, "successfully stamped");
      EXPECT_TRUE(QFileInfo(target).isFile());
      if (photo.endsWith("cameras/Nikon_D70.jpg"))
        EXPECT_EQ(target, Dst() + "Stamped/cameras/Nikon_D70 (2).jpg");
      else
        EXPECT_EQ(target, Dst() + "Stamped/" + photo.mid(Src().size()));
    } else {
      // The same decision, and the copy where the line foretold it.
      EXPECT_EQ(d, r + ", would be copied to " + unstamped);
      EXPECT_EQ(ReadFile(unstamped), ReadFile(photo));
    }
  }
  EXPECT_EQ(real.value(Src() + "marked.jpg"), "already stamped");
  EXPECT_TRUE(real.value(Src() + "junk.jpg").startsWith("loading failed ("));
  EXPECT_TRUE(real.value(Src() + "orientation/portrait_1.jpg").startsWith("skipped with missing data"));
  // The narrow camera photos leave no room for the stamp; the dry run knows it
  // from the photo's size.
  for (const char* narrow :
       {"cameras/Fujifilm_FinePix_E500.jpg", "cameras/Konica_Minolta_DiMAGE_Z3.jpg", "cameras/WWL_Polaroid_ION230.jpg"})
    EXPECT_TRUE(dry.value(Src() + narrow).startsWith("skipped: the stamp does not fit inside the photo")) << narrow;
  // The same counts, cut.jpg aside.
  EXPECT_GE(stamped, 15);
  // The real run's summary also counts what was skipped and what failed.
  EXPECT_TRUE(
      Out.last().contains(QStringLiteral("] %1 of %2 photos stamped successfully (").arg(stamped).arg(photos.size())))
      << Out.last().toStdString();
  EXPECT_TRUE(
      dryLines.last().endsWith(QStringLiteral("] Dry run: %1 of %2 photos would be stamped; nothing was written.")
                                   .arg(stamped + 1)
                                   .arg(photos.size())))
      << dryLines.last().toStdString();

  // Without copies, the lines say no more than the decision.
  ASSERT_TRUE(WriteFile(SettingsFile, "[Common]\nCopySkipped = 0\n"));
  Stamp({Src(), FDir.filePath("dst2"), "--dry-run"});
  EXPECT_TRUE(Out.join('\n').contains(Src() + "marked.jpg already stamped\n"));
  EXPECT_FALSE(QFileInfo::exists(FDir.filePath("dst2")));
}

// A folder as a photographer's holds it: every picture gets its line in its
// turn (the photos named as photos first, then those found by their content),
// the other files only their count in the summary; a real run and a dry run alike.
TEST_F(CliStamp, MixedFolderNamesEveryPictureAndCountsTheOtherFiles) {
  const QByteArray photo = SmallPhoto();
  QImage bitmap(8, 8, QImage::Format_RGB32);
  bitmap.fill(Qt::red);
  QByteArray bmp;
  QBuffer buffer(&bmp);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && bitmap.save(&buffer, "BMP"));
  // A NEF as cameras write it: a big-endian TIFF header and one directory.
  const QByteArray nef("MM\0*\0\0\0\x08\0\x01\x01\0\0\x03\0\0\0\x01\0\x08\0\0\0\0\0\0", 26);
  const QByteArray gif("GIF89a\x08\0\x08\0\x80\0\0", 13);
  const std::pair<const char*, QByteArray> files[] = {
      {"a.jpg", photo},
      {"e.JPEG", photo},
      {"damaged.jpg", QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10)},
      {"named.jpg", gif},
      {"anim.gif", gif},
      {"pic.bmp", bmp},
      {"shot.nef", nef},
      {"unnamed", photo},
      {"notes.txt", "a day at the lake"},
      {"a.xmp", "<x:xmpmeta xmlns:x='adobe:ns:meta/'></x:xmpmeta>"},
      {"clip.mp4", QByteArray("\0\0\0\x18"
                              "ftypisom\0\0\x02\0isomiso2",
                              24)},
  };
  for (const auto& [name, bytes] : files) ASSERT_TRUE(WriteFile(Src() + name, bytes));
  for (const bool dry : {false, true}) {
    SCOPED_TRACE(dry ? "dry run" : "run");
    QDir(Dst()).removeRecursively();
    QStringList args{Src(), Dst(), "--verbose", "--text", "Corvalen"};
    if (dry) args << "--dry-run";
    EXPECT_EQ(Stamp(args), 1);  // damaged.jpg failed
    QStringList lines;
    for (const QString& line : Out) lines << line.section("] ", 1).replace(Src(), "src/").replace(Dst(), "dst/");
    ASSERT_GE(lines.size(), 12);
    EXPECT_TRUE(lines[1].endsWith("; Files: 8")) << lines[1].toStdString();
    const QString done = dry ? " would be stamped as dst/Stamped/" : " successfully stamped";
    const auto stamped = [&](const QString& name) { return "src/" + name + done + (dry ? name : QString()); };
    const QStringList expected = {
        stamped("a.jpg"),
        "src/damaged.jpg loading failed (JPEG datastream contains no image)" +
            (dry ? QString(", would be copied to dst/Unstamped/damaged.jpg") : QString()),
        "src/named.jpg skipped: GIF pictures are not supported",
        stamped("e.JPEG"),
        "src/anim.gif skipped: GIF pictures are not supported",
        "src/pic.bmp skipped: BMP pictures are not supported",
        "src/shot.nef skipped: RAW photos are not supported",
        stamped("unnamed"),
    };
    EXPECT_EQ(lines.mid(3, expected.size()), expected);
    const QString summary = lines.last();
    if (dry)
      EXPECT_EQ(summary, "Dry run: 3 of 8 photos would be stamped; nothing was written. 3 other files left alone.");
    else
      EXPECT_TRUE(summary.startsWith("3 of 8 photos stamped successfully (4 skipped, 1 failed) in ") &&
                  summary.endsWith("! 3 other files left alone."))
          << summary.toStdString();
  }
  // Only the photo that failed is copied: the other pictures are no photos left unstamped.
  EXPECT_FALSE(QFileInfo::exists(Dst()));
  Stamp({Src(), Dst(), "--text", "Corvalen"});
  EXPECT_EQ(FilesBelow(Dst()),
            (QStringList{"Stamped/a.jpg", "Stamped/e.JPEG", "Stamped/unnamed", "Unstamped/damaged.jpg"}));
}

TEST_F(CliStamp, TakesASettingsFileThatTheWindowWrote) {
  // Written by TSettings::Save, as the window writes the user's store.
  const QString file = FDir.filePath("from-window.conf");
  {
    TSettings s;
    s.SetStoreFile(file);
    ASSERT_TRUE(s.Load());
    s.Stamp.Text = "%model%\r\nsecond \"line\"";
    s.Output.StampedDir = "Done/";
    s.Common.CopySkipped = false;
    s.Format.DateSeparator = ".";
    ASSERT_TRUE(s.Save());
  }
  const QByteArray written = ReadFile(file);
  ASSERT_TRUE(written.contains("[Stamp]"));
  ASSERT_TRUE(WriteFile(Src() + "a.jpg", ReadFile(Sample("cameras/Canon_40D.jpg"))));
  ASSERT_TRUE(WriteFile(Src() + "b.jpg", "junk"));
  EXPECT_EQ(Stamp({"--settings", file, Src(), Dst()}, false), 1) << Err.join('\n').toStdString();
  EXPECT_TRUE(Err.isEmpty()) << Err.join('\n').toStdString();  // read whole, no warning
  // Its folder name and copy switch were used, and it was left as written.
  EXPECT_EQ(FilesBelow(Dst()), QStringList{"Done/a.jpg"});
  EXPECT_EQ(ReadFile(file), written);
}

TEST_F(CliStamp, PowerOffOnlyWithShutdownAndOptionsReachTheRun) {
  ASSERT_TRUE(WriteFile(Src() + "a.jpg", ReadFile(Sample("cameras/Canon_40D.jpg"))));
  ASSERT_TRUE(WriteFile(Src() + "b.jpg", "junk"));
  EXPECT_EQ(Stamp({Src(), Dst()}), 1);  // b failed to load
  EXPECT_EQ(PowerOffs, 0);
  // The progress line counts the photos and is cleared at the end.
  ASSERT_FALSE(Progress.isEmpty());
  EXPECT_TRUE(Progress.join('\n').contains("photo 1 of 2"));
  EXPECT_TRUE(Progress.join('\n').contains("photo 2 of 2"));
  EXPECT_EQ(Progress.last(), QString());
  EXPECT_EQ(
      Stamp({Src(), Dst(), "--shutdown", "--overwrite", "--position", "top-left", "--offset", "0,0", "--size", "7",
             "--color", "#00FF00", "--background", "000080", "--font", "Liberation Serif", "--quality", "90"}),
      1);
  EXPECT_EQ(PowerOffs, 1);
  // Overwrite: the same name again, no "a (2).jpg".
  EXPECT_EQ(FilesBelow(Dst() + "Stamped"), QStringList{"a.jpg"});
  // The box is drawn opaque from the top-left corner in the given colour: the
  // row above the glyphs is navy all along.
  TJPEGImage stamped;
  stamped.LoadFromFile(Dst() + "Stamped/a.jpg");
  const QImage img = stamped.ToImage();
  ASSERT_FALSE(img.isNull());
  long r = 0, g = 0, b = 0;
  for (int x = 0; x < img.width() / 2; ++x) {
    const QColor c = img.pixelColor(x, 1);
    r += c.red(), g += c.green(), b += c.blue();
  }
  const int n = img.width() / 2;
  EXPECT_LT(r / n, 40);
  EXPECT_LT(g / n, 40);
  EXPECT_GT(b / n, 90);
}

// The centred placements by name, and the legibility options reach the run.
TEST_F(CliStamp, CentredPlacementsAndTheLegibilityOptions) {
  ASSERT_TRUE(WriteFile(Src() + "a.jpg", ReadFile(Sample("orientation/landscape_1.jpg"))));
  // A white box, half opaque, in the very centre of a 600 x 450 photo.
  ASSERT_EQ(Stamp({Src(), Dst(), "--position", "CENTER", "--text", "MMMM", "--size", "30", "--color", "FFFFFF",
                   "--background", "FFFFFF", "--box-opacity", "50", "--outline", "000000,2", "--shadow", "000000"}),
            0);
  TJPEGImage stamped, plain;
  stamped.LoadFromFile(Dst() + "Stamped/a.jpg");
  plain.LoadFromFile(Src() + "a.jpg");
  const QImage a = stamped.ToImage(), b = plain.ToImage();
  QRect changed;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 40) changed |= QRect(x, y, 1, 1);
  ASSERT_FALSE(changed.isEmpty());
  EXPECT_NEAR(changed.center().x(), 300, 3);
  EXPECT_NEAR(changed.center().y(), 225, 3);
  // Half opaque: the box brightens the photo without hiding it.
  const QPoint inBox = changed.topLeft() + QPoint(2, 2);
  const int was = qGray(b.pixel(inBox)), now = qGray(a.pixel(inBox));
  EXPECT_NEAR(now, (was + 255) / 2, 12);
}

// Where the stamped photo differs from its source, as a rectangle.
QRect ChangedRect(const QString& stampedFile, const QString& sourceFile) {
  TJPEGImage stamped, plain;
  stamped.LoadFromFile(stampedFile);
  plain.LoadFromFile(sourceFile);
  const QImage a = stamped.ToImage(), b = plain.ToImage();
  QRect changed;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      if (std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())}) > 60)
        changed |= QRect(x, y, 1, 1);
    }
  return changed;
}

// A share of the shorter side and offsets in per cent: a portrait and a
// landscape photo of one size get one stamp, as far from the corner.
TEST_F(CliStamp, SizeAndOffsetsByTheShorterSide) {
  ASSERT_TRUE(WriteFile(Src() + "l.jpg", ReadFile(Sample("orientation/landscape_1.jpg"))));
  ASSERT_TRUE(WriteFile(Src() + "p.jpg", ReadFile(Sample("orientation/portrait_1.jpg"))));
  ASSERT_EQ(Stamp({Src(), Dst(), "--position", "top-left", "--text", "MMMM", "--size", "40%short", "--offset", "2,3%",
                   "--color", "FF00FF", "--background", "FF00FF"}),
            0);
  const QRect landscape = ChangedRect(Dst() + "Stamped/l.jpg", Src() + "l.jpg");
  const QRect portrait = ChangedRect(Dst() + "Stamped/p.jpg", Src() + "p.jpg");
  ASSERT_FALSE(landscape.isEmpty());
  EXPECT_EQ(portrait.size(), landscape.size());
  // 40 % of 450 pixels: the box holds the line and two pixels more.
  EXPECT_NEAR(landscape.width(), 182, 3);
  for (const QRect& r : {landscape, portrait}) {
    EXPECT_NEAR(r.left(), 9, 1);  // 2 % of 450
    EXPECT_NEAR(r.top(), 14, 1);  // 3 % of 450, rounded
  }
}

// The frame options reach the run: a portrait and a landscape photo get a
// strip of the chosen colour and share of their shorter side under them (or
// around them), and --frame none leaves them their size.
TEST_F(CliStamp, FrameOptionsAddTheStripOfTheirSizeAndColour) {
  ASSERT_TRUE(WriteFile(Src() + "l.jpg", ReadFile(Sample("orientation/landscape_1.jpg"))));
  ASSERT_TRUE(WriteFile(Src() + "p.jpg", ReadFile(Sample("orientation/portrait_1.jpg"))));
  const struct {
    const char* Where;
    QSize Landscape, Portrait;  // 600 x 450 and 450 x 600, 10 % of 450: 45
  } cases[] = {
      {"bottom", {600, 495}, {450, 645}}, {"around", {690, 540}, {540, 690}}, {"none", {600, 450}, {450, 600}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Where);
    const QString dst = Dst() + c.Where + "/";
    ASSERT_EQ(
        Stamp({Src(), dst, "--text", "Corvalen", "--frame", c.Where, "--frame-size", "10%", "--frame-color", "00FF00"}),
        0);
    const QImage l(dst + "Stamped/l.jpg"), p(dst + "Stamped/p.jpg");
    EXPECT_EQ(l.size(), c.Landscape);
    EXPECT_EQ(p.size(), c.Portrait);
    if (QLatin1String(c.Where) == QLatin1String("none")) continue;
    const QRgb corner = l.pixel(2, l.height() - 3);
    EXPECT_LT(qRed(corner) + qBlue(corner), 24);
    EXPECT_GT(qGreen(corner), 235);
  }
}

// A photo big enough that stamping it takes a while.
QByteArray LargePhoto(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgb((x * 7 + y * 3) & 255, (x * x + y) & 255, ((x ^ y) * 5) & 255);
  }
  return EncodeJPEG(img, 90);
}

QString CorvalenBinary() { return QStringLiteral(CORVALEN_BINARY_DIR "/corvalen"); }

QByteArray CliStamp::StartLargeRun(QProcess& p, int count) {
  const QByteArray photo = LargePhoto(4000, 3000);
  for (int i = 0; i < count; ++i)
    if (!WriteFile(Src() + QString("p%1.jpg").arg(i), photo)) return QByteArray();
  p.start(CorvalenBinary(),
          {"stamp", Src(), Dst(), "--settings", SettingsFile, "--verbose", "--text", "X", "--jobs", "2"});
  QByteArray out;
  if (!p.waitForStarted()) return out;
  while (!out.contains("successfully stamped") && p.waitForReadyRead(60000)) out += p.readAllStandardOutput();
  return out;
}

TEST_F(CliStamp, SkipExistingFinishesAnInterruptedRun) {
  for (const QString n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
    ASSERT_TRUE(WriteFile(Src() + n, ReadFile(Sample("cameras/Canon_40D.jpg"))));
  OnOut = [](const QString& line) {
    if (line.endsWith("b.jpg successfully stamped")) std::raise(SIGINT);
  };
  EXPECT_EQ(Stamp({Src(), Dst(), "--verbose", "-j", "1"}), 130);
  OnOut = nullptr;
  EXPECT_EQ(FilesBelow(Dst()), (QStringList{"Stamped/a.jpg", "Stamped/b.jpg"}));
  EXPECT_EQ(Stamp({Src(), Dst(), "--skip-existing", "--overwrite"}), 2);  // one choice only
  EXPECT_EQ(Stamp({Src(), Dst(), "--skip-existing"}), 0);
  EXPECT_EQ(FilesBelow(Dst()), (QStringList{"Stamped/a.jpg", "Stamped/b.jpg", "Stamped/c.jpg", "Stamped/d.jpg"}));
  int kept = 0;
  for (const QString& line : Out) kept += line.endsWith(" already stamped in the destination");
  EXPECT_EQ(kept, 2);
  EXPECT_TRUE(Out.last().endsWith(
      "4 of 4 photos stamped successfully (2 of them already in the destination, 0 skipped, 0 failed) in 00:00:00!"))
      << Out.last().toStdString();
}

TEST_F(CliStamp, SkipExistingStampsAgainOutputsCutShort) {
  const QStringList names{"a.jpg", "b.jpg", "c.jpg"};
  for (const QString& n : names) ASSERT_TRUE(WriteFile(Src() + n, ReadFile(Sample("cameras/Canon_40D.jpg"))));
  EXPECT_EQ(Stamp({Src(), Dst()}), 0);
  const QByteArray whole = ReadFile(Dst() + "Stamped/a.jpg");
  // As a run killed by a power cut in an older version, or a copy cut short, leaves them.
  for (const QString& n : names) ASSERT_TRUE(WriteFile(Dst() + "Stamped/" + n, whole.left(whole.size() - 200)));
  Out.clear();
  EXPECT_EQ(Stamp({Src(), Dst(), "--skip-existing", "--dry-run"}), 0);
  EXPECT_EQ(Out.filter(" (in place of a damaged file)").size(), 3) << Out.join('\n').toStdString();
  EXPECT_TRUE(Out.last().endsWith("Dry run: 3 of 3 photos would be stamped; nothing was written."));
  Out.clear();
  EXPECT_EQ(Stamp({Src(), Dst(), "--skip-existing"}), 0);
  EXPECT_EQ(Out.filter(" successfully stamped (in place of a damaged file)").size(), 3) << Out.join('\n').toStdString();
  EXPECT_TRUE(Out.last().contains("3 of 3 photos stamped successfully in ")) << Out.last().toStdString();
  EXPECT_EQ(FilesBelow(Dst()), (QStringList{"Stamped/a.jpg", "Stamped/b.jpg", "Stamped/c.jpg"}));
  for (const QString& n : names) EXPECT_EQ(ReadFile(Dst() + "Stamped/" + n), whole);
}

TEST_F(CliStamp, LogFileIsNeverAPhotoNorWrittenThroughALink) {
  ASSERT_TRUE(WriteFile(Src() + "a.jpg", ReadFile(Sample("cameras/Canon_40D.jpg"))));
  const QByteArray photo = ReadFile(Src() + "a.jpg");
  ASSERT_TRUE(WriteFile(FDir.filePath("elsewhere.txt"), "keep me"));
  ASSERT_TRUE(QFile::link(FDir.filePath("elsewhere.txt"), FDir.filePath("link.txt")));
  ASSERT_TRUE(QFile::link(Src() + "a.jpg", FDir.filePath("photo-link.txt")));
  const struct {
    QString logFile;
    QString reason;
  } cases[] = {
      {Src() + "a.jpg", Src() + "a.jpg is one of the files being read"},
      {Src() + "./a.jpg", Src() + "./a.jpg is one of the files being read"},
      {FDir.filePath("link.txt"), FDir.filePath("link.txt") + " is a symbolic link"},
      {FDir.filePath("photo-link.txt"), FDir.filePath("photo-link.txt") + " is a symbolic link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logFile.toStdString());
    QDir(Dst()).removeRecursively();
    EXPECT_EQ(Stamp({Src(), Dst(), "--log-file", c.logFile}), 1);
    EXPECT_EQ(Err.last(), "corvalen stamp: saving the log to '" + c.logFile + "' failed (" + c.reason + ")");
    EXPECT_EQ(ReadFile(Src() + "a.jpg"), photo);
    EXPECT_EQ(ReadFile(FDir.filePath("elsewhere.txt")), "keep me");
  }
}

TEST_F(CliStamp, FailedAutomaticLogSaveIsReported) {
  ASSERT_TRUE(WriteFile(Src() + "a.jpg", ReadFile(Sample("cameras/Canon_40D.jpg"))));
  ASSERT_TRUE(WriteFile(SettingsFile, "[Log]\nAutoSave = 1\n"));
  // Photos can be written to Stamped/, but nothing to the destination itself.
  ASSERT_TRUE(QDir().mkpath(Dst() + "Stamped"));
  const auto all = kEveryoneAll;
  const auto readOnly = kEveryoneReads;
  QFile::setPermissions(FDir.path(), readOnly | QFileDevice::WriteOwner);
  QFile::setPermissions(Dst() + "Stamped", all);
  QFile::setPermissions(Dst(), readOnly);
  int status = 0;
  {
    TFileAccessAsNobody nobody;
    status = Stamp({Src(), Dst()});
  }
  QFile::setPermissions(Dst(), readOnly | QFileDevice::WriteOwner);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(QFileInfo::exists(Dst() + "Stamped/a.jpg"));
  ASSERT_FALSE(Err.isEmpty());
  EXPECT_EQ(Err.last(), "corvalen stamp: saving the log file in '" + Dst() + "' failed (Permission denied)");
}

#ifdef Q_OS_LINUX
TEST_F(CliStamp, TwoProcessesIntoOneDestinationKeepEveryOutput) {
  // Two sources whose photos have the same names, stamped at the same time.
  const QByteArray photo = LargePhoto(1600, 1200);
  const int count = 20;
  for (const QString& folder : {Src(), FDir.filePath("src2/")})
    for (int i = 0; i < count; ++i)
      ASSERT_TRUE(WriteFile(folder + QString("p%1.jpg").arg(i, 2, 10, QChar('0')), photo));
  QProcess first, second;
  for (QProcess* p : {&first, &second}) p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  first.start(CorvalenBinary(), {"stamp", Src(), Dst(), "--settings", SettingsFile, "--text", "first"});
  second.start(CorvalenBinary(),
               {"stamp", FDir.filePath("src2/"), Dst(), "--settings", SettingsFile, "--text", "second"});
  ASSERT_TRUE(first.waitForFinished(120000) && second.waitForFinished(120000));
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_EQ(second.exitCode(), 0);
  const QStringList files = FilesBelow(Dst() + "Stamped");
  EXPECT_EQ(files.size(), 2 * count) << files.join(' ').toStdString();
  for (const QString& f : files) {
    TJPEGImage image;
    image.LoadFromFile(Dst() + "Stamped/" + f);
    EXPECT_NO_THROW(image.ToImage()) << f.toStdString();
  }
}

TEST_F(CliStamp, SecondInterruptEndsAtOnce) {
  const int count = 8;
  QProcess p;
  // Two workers: the photos under way then are unnamed files, which go with the process.
  QByteArray out = StartLargeRun(p, count);
  ASSERT_TRUE(out.contains("successfully stamped"));
  // Ctrl-C, then a termination request, both while the next photo (which
  // takes far longer than this) is under way.
  QThread::msleep(40);
  ::kill(pid_t(p.processId()), SIGINT);
  QThread::msleep(20);
  ::kill(pid_t(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(60000));
  out += p.readAllStandardOutput();
  const QByteArray err = p.readAllStandardError();
  EXPECT_EQ(p.exitCode(), 130);
  EXPECT_TRUE(err.contains("corvalen stamp: stopped at once")) << err.toStdString();
  EXPECT_FALSE(out.contains("Stopped after")) << out.toStdString();  // no summary: it ended at once
  // Whatever was written is whole; nothing temporary is left.
  const QStringList files = FilesBelow(Dst());
  EXPECT_LT(files.size(), count);
  for (const QString& f : files) {
    EXPECT_FALSE(QFileInfo(f).fileName().startsWith('.')) << f.toStdString();
    TJPEGImage image;
    image.LoadFromFile(Dst() + f);
    EXPECT_NO_THROW(image.ToImage()) << f.toStdString();
  }
}

// A closed terminal (SIGHUP) stops the run as Ctrl-C does: the photos under
// way are finished, the "Stopped" summary is printed, the status is 130.
TEST_F(CliStamp, HangUpStopsTheRunWithItsSummary) {
  const int count = 8;
  QProcess p;
  QByteArray out = StartLargeRun(p, count);
  ASSERT_TRUE(out.contains("successfully stamped"));
  ::kill(pid_t(p.processId()), SIGHUP);
  ASSERT_TRUE(p.waitForFinished(120000));
  out += p.readAllStandardOutput();
  ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
  EXPECT_EQ(p.exitCode(), 130);
  const QList<QByteArray> lines = out.trimmed().split('\n');
  EXPECT_TRUE(
      QRegularExpression("\\] Stopped after \\d+ of 8 photos").match(QString::fromUtf8(lines.last())).hasMatch())
      << out.toStdString();
  QStringList logged;
  for (const QByteArray& line : lines)
    if (line.endsWith(" successfully stamped"))
      logged << "Stamped/" + QFileInfo(QString::fromUtf8(line).section("] ", 1).section(' ', 0, 0)).fileName();
  EXPECT_LT(logged.size(), count);
  EXPECT_EQ(FilesBelow(Dst()), logged);
}

// Settings for the runs under limits: no copies of the photos that fail, so
// that each photo's line is its stamp's alone.
QString WriteNoCopySettings(const QString& folder) {
  const QString file = folder + "/nocopy.conf";
  WriteFile(file, "[Log]\nAutoSave = 0\n[Common]\nCopySkipped = 0\n");
  return file;
}

// The log of a child run: every photo named on exactly one line, and the
// summary last.
void ExpectOneLinePerPhotoAndASummary(const QByteArray& out, const QStringList& photos) {
  const QStringList lines = QString::fromUtf8(out).trimmed().split('\n');
  for (const QString& photo : photos) {
    int n = 0;
    for (const QString& line : lines) n += line.contains("/" + photo + " ");
    EXPECT_EQ(n, 1) << photo.toStdString() << "\n" << out.toStdString();
  }
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(QRegularExpression("\\] (\\d+ of \\d+ photos? stamped successfully|No photos stamped!)")
                  .match(lines.last())
                  .hasMatch())
      << out.toStdString();
}

// Under ulimit -f a stamped file over the limit fails with EFBIG for its
// photo alone; the process is not ended by SIGXFSZ and the others go on.
TEST_F(CliStamp, FileSizeLimitFailsTheOversizedPhotoAlone) {
  const QStringList small = {"a.jpg", "b.jpg", "d.jpg", "e.jpg"};
  for (const QString& n : small) ASSERT_TRUE(WriteFile(Src() + n, ReadFile(Sample("cameras/Canon_40D.jpg"))));
  ASSERT_TRUE(WriteFile(Src() + "c.jpg", LargePhoto(3000, 2000)));
  const rlim_t limit = rlim_t(1) << 20;
  ASSERT_GT(ReadFile(Src() + "c.jpg").size(), qsizetype(limit));  // its stamped file is as large
  for (const QString& n : small) ASSERT_LT(ReadFile(Src() + n).size(), qsizetype(limit) / 4);
  QProcess p;
  p.setChildProcessModifier([limit] {
    const rlimit lim{limit, limit};
    setrlimit(RLIMIT_FSIZE, &lim);
  });
  p.start(CorvalenBinary(), {"stamp", Src(), Dst(), "--settings", WriteNoCopySettings(FDir.path()), "--verbose",
                             "--jobs", "2", "--text", "X"});
  ASSERT_TRUE(p.waitForFinished(120000));
  const QByteArray out = p.readAllStandardOutput();
  ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << out.toStdString();
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(out.contains(Src().toUtf8() + "c.jpg saving failed (File too large)\n")) << out.toStdString();
  for (const QString& n : small) EXPECT_TRUE(out.contains(Src().toUtf8() + n.toUtf8() + " successfully stamped\n"));
  ExpectOneLinePerPhotoAndASummary(out, small + QStringList{"c.jpg"});
  EXPECT_TRUE(out.trimmed().split('\n').last().contains("4 of 5 photos stamped successfully (0 skipped, 1 failed)"))
      << out.toStdString();
  EXPECT_EQ(FilesBelow(Dst()), (QStringList{"Stamped/a.jpg", "Stamped/b.jpg", "Stamped/d.jpg", "Stamped/e.jpg"}));
}

// A progressive photo whose frame claims 16000 x 16000 pixels, each of three
// components at full resolution: its coefficients alone take 1.5 GB.
QByteArray GiantProgressivePhoto() {
  const QImage picture = testsupport::TestPicture(64, 64).convertToFormat(QImage::Format_RGB888);
  testsupport::TLibjpegOptions o;
  o.Progressive = true;
  o.LumaH = o.LumaV = 1;
  QByteArray bytes = testsupport::WriteWithLibjpeg(64, 64, 3, JCS_RGB, picture.constBits(), picture.bytesPerLine(), o);
  const qsizetype sof = bytes.indexOf("\xFF\xC2");
  if (sof < 0) return {};
  // Length (2), precision (1), then height and width.
  for (const qsizetype at : {sof + 5, sof + 7}) {
    bytes[at] = char(16000 >> 8);
    bytes[at + 1] = char(16000 & 0xFF);
  }
  return bytes;
}

// Under ulimit -v with many workers every photo still gets its line and the
// run its summary: a photo that cannot have the memory it needs fails with
// "not enough memory", the others are stamped or fail the same way.
TEST_F(CliStamp, AddressSpaceLimitFailsPhotosNotTheRun) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
  QStringList photos;
  const QByteArray photo = LargePhoto(2400, 1600);
  for (int i = 0; i < 12; ++i) {
    photos << QString("p%1.jpg").arg(i, 2, 10, QChar('0'));
    ASSERT_TRUE(WriteFile(Src() + photos.last(), photo));
  }
  const QByteArray giant = GiantProgressivePhoto();
  ASSERT_FALSE(giant.isEmpty());
  ASSERT_TRUE(WriteFile(Src() + "giant.jpg", giant));
  photos << "giant.jpg";
  // A file larger than the limit (sparse: nothing is written), which its
  // picture's size allows: reading it finds no memory, which is no read error.
  ASSERT_TRUE(WriteFile(Src() + "huge.jpg", giant));
  ASSERT_TRUE(QFile::resize(Src() + "huge.jpg", qint64(3) << 29));
  photos << "huge.jpg";
  const rlim_t limit = rlim_t(1) << 30;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    QDir(Dst()).removeRecursively();
    QProcess p;
    p.setChildProcessModifier([limit] {
      const rlimit lim{limit, limit};
      setrlimit(RLIMIT_AS, &lim);
    });
    p.start(CorvalenBinary(), {"stamp", Src(), Dst(), "--settings", WriteNoCopySettings(FDir.path()), "--verbose",
                               "--jobs", "15", "--text", "%date% %time% limited"});
    ASSERT_TRUE(p.waitForFinished(300000));
    const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_FALSE(err.contains("the run stopped")) << err.toStdString();
    EXPECT_TRUE(QRegularExpression("giant\\.jpg \\w+ failed \\(not enough memory\\)\n")
                    .match(QString::fromUtf8(out))
                    .hasMatch())
        << out.toStdString();
    EXPECT_TRUE(out.contains(Src().toUtf8() + "huge.jpg loading failed (not enough memory)\n")) << out.toStdString();
    ExpectOneLinePerPhotoAndASummary(out, photos);
    // Each of the others is stamped or fails for want of memory, nothing else.
    for (const QString& line : QString::fromUtf8(out).split('\n'))
      if (line.contains(Src()) && !line.contains("Source: ")) {
        EXPECT_TRUE(line.endsWith(" successfully stamped") || line.endsWith(" failed (not enough memory)"))
            << line.toStdString();
      }
  }
}

// The exit status agrees with the summary: interrupts that come once the last
// photo is committed (here: while the summary is printed) neither end the
// process at once nor turn the finished run into 130. They still keep the
// computer from being powered off.
TEST_F(CliStamp, InterruptsAfterTheLastPhotoLeaveTheRunFinished) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const QString n : {"a.jpg", "b.jpg"})
    ASSERT_TRUE(WriteFile(Src() + n, ReadFile(Sample("cameras/Canon_40D.jpg"))));
  for (const int interrupts : {1, 2}) {
    SCOPED_TRACE(interrupts);
    EXPECT_EXIT(
        {
          OnOut = [interrupts](const QString& line) {
            if (!line.contains("stamped successfully")) return;
            for (int i = 0; i < interrupts; ++i) std::raise(SIGINT);
          };
          const int status = Stamp({Src(), FDir.filePath("dst%1").arg(interrupts), "--jobs", "1", "--shutdown"});
          std::fflush(nullptr);
          const bool finished = Out.last().contains("2 of 2 photos stamped successfully") && PowerOffs == 0;
          std::_Exit(status == 0 && finished ? 0 : 100 + status);
        },
        testing::ExitedWithCode(0), "");
  }
}

// A name holding a right-to-left override (which shows "x\u202Egpj.jpg" as
// "xgpj.jpg" backwards) reaches the log escaped, as other controls do.
TEST_F(CliStamp, BidirectionalControlsInANameAreEscapedInTheLog) {
  const QString name = QString::fromUtf16(u"trip\u202Egpj.exe.jpg");
  ASSERT_TRUE(WriteFile(Src() + name, ReadFile(Sample("cameras/Canon_40D.jpg"))));
  EXPECT_EQ(Stamp({Src(), Dst(), "--verbose"}), 0);
  EXPECT_TRUE(Out.join('\n').contains(Src() + "trip\\u202egpj.exe.jpg successfully stamped"))
      << Out.join('\n').toStdString();
  for (const QString& line : Out) EXPECT_FALSE(line.contains(QChar(0x202E))) << line.toStdString();
  EXPECT_EQ(FilesBelow(Dst()), QStringList{"Stamped/" + name});  // the file keeps its real name
}
#endif

// A damaged store never decides where or how the photos are written: the
// values Load could not read, or must not take as stored, are the defaults,
// and the warning says so. The store stays as it was.
TEST_F(CliStamp, ADamagedUserStoreStillWritesIntoStampedAtTheDefaultQuality) {
  const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
  const QString config = FDir.filePath("config");
  qputenv("XDG_CONFIG_HOME", config.toUtf8());
  QImage probe(16, 16, QImage::Format_RGB32);
  probe.fill(Qt::gray);
  const struct {
    QByteArray stored;
    int quality;
    bool warned;  // the store could not be read fully
  } cases[] = {
      {"[Output]\nQuality = \"high\"\nStampedDir = \"Mine/\"\n[Log]\nAutoSave = 0\n", 95, true},
      {"[Output]\nQuality = 300\nStampedDir = \"../escaped/\"\nUnstampedDir = \"..\"\n", 100, false},
      {"[Output]\nQuality = 256\nStampedDir = \"/tmp/\"\n", 100, false},
  };
  const QString store = config + "/Quenderby/Corvalen.conf";
  ASSERT_TRUE(WriteFile(Src() + "a.jpg", ReadFile(Sample("orientation/landscape_1.jpg"))));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    QDir(Dst()).removeRecursively();
    ASSERT_TRUE(WriteFile(store, c.stored));
    EXPECT_EQ(Stamp({Src(), Dst(), "--text", "Corvalen"}, false), 0);
    EXPECT_EQ(Err.join('\n').contains("could not be read fully; defaults fill the gaps"), c.warned);
    EXPECT_EQ(FilesBelow(Dst()), QStringList{"Stamped/a.jpg"});
    EXPECT_FALSE(QFileInfo::exists(FDir.filePath("escaped")));
    EXPECT_EQ(QuantizationTables(ReadFile(Dst() + "Stamped/a.jpg")), QuantizationTables(EncodeJPEG(probe, c.quality)));
    EXPECT_EQ(ReadFile(store), c.stored);
  }
  qputenv("XDG_CONFIG_HOME", oldConfig);
}

}  // namespace

TEST_F(CliStamp, OptimizeGivesSmallerFilesWithTheSamePixels) {
  ASSERT_TRUE(QDir().mkpath(Src()));
  ASSERT_TRUE(QFile::copy(QStringLiteral(CORVALEN_SAMPLES_DIR "/gps/DSCN0010.jpg"), Src() + "a.jpg"));
  const QByteArray settingsBefore = ReadFile(SettingsFile);
  const QString optimized = FDir.path() + "/optimized/";
  ASSERT_EQ(Stamp({Src(), Dst()}), 0);
  ASSERT_EQ(Stamp({Src(), optimized, "--optimize"}), 0);
  const QByteArray standard = ReadFile(Dst() + "Stamped/a.jpg"), smaller = ReadFile(optimized + "Stamped/a.jpg");
  ASSERT_FALSE(standard.isEmpty());
  EXPECT_LT(smaller.size(), standard.size());
  TJPEGImage a, b;
  a.SetData(standard);
  b.SetData(smaller);
  EXPECT_TRUE(a.ToImage() == b.ToImage());
  EXPECT_EQ(ReadFile(SettingsFile), settingsBefore) << "the option is for this run only";
}

// JPEG photos are JPEG whatever the output format: the same bytes under the
// same names, in either mode, and no line says more.
TEST_F(CliStamp, FormatJPEGLeavesJPEGPhotosAsTheyWere) {
  ASSERT_TRUE(QFile::copy(QStringLiteral(CORVALEN_SAMPLES_DIR "/gps/DSCN0010.jpg"), Src() + "a.jpg"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(CORVALEN_SAMPLES_DIR "/cameras/Canon_40D.jpg"), Src() + "b.JPEG"));
  for (const QStringList& mode : {QStringList(), QStringList{"--lossless"}}) {
    SCOPED_TRACE(mode.join(' ').toStdString());
    const QString same = FDir.filePath("same/"), jpeg = FDir.filePath("jpeg/");
    QDir(same).removeRecursively();
    QDir(jpeg).removeRecursively();
    ASSERT_EQ(Stamp(QStringList{Src(), same, "--verbose", "--text", "Corvalen"} + mode), 0);
    QStringList sameLines = Out;
    ASSERT_EQ(Stamp(QStringList{Src(), jpeg, "--verbose", "--text", "Corvalen", "--format", "jpeg"} + mode), 0);
    EXPECT_EQ(FilesBelow(jpeg), (QStringList{"Stamped/a.jpg", "Stamped/b.JPEG"}));
    EXPECT_EQ(FilesBelow(jpeg), FilesBelow(same));
    for (const QString& name : FilesBelow(same))
      EXPECT_EQ(ReadFile(jpeg + name), ReadFile(same + name)) << name.toStdString();
    // The lines but for their times, the destination and the summary's time.
    const auto bare = [](QStringList lines, const QString& destination) {
      for (QString& line : lines) line = line.section("] ", 1).replace(destination, "dst/").section(" in 0", 0, 0);
      return lines;
    };
    EXPECT_EQ(bare(Out, jpeg), bare(sameLines, same));
  }
}

// A photo of another format written as JPEG: named .jpg, decoded by its own
// codec and encoded by JPEG's, its transparent part white, the mark in its
// EXIF; in lossless mode its line says why it was encoded whole.
TEST_F(CliStamp, FormatJPEGWritesOtherPhotosAsJPEG) {
  const auto& rows = PictureFormats();
  if (std::none_of(rows.begin(), rows.end(), [](const TPictureFormat& f) { return f.Name == "PNG"; }))
    GTEST_SKIP() << "no PNG row";
  QImage picture(120, 80, QImage::Format_ARGB32);
  picture.fill(qRgba(0, 120, 0, 255));
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 60; ++x) picture.setPixel(x, y, qRgba(0, 0, 255, 0));
  ASSERT_TRUE(picture.save(Src() + "b.png", "PNG"));
  ASSERT_TRUE(picture.save(Src() + "png-named.jpg", "PNG"));
  // A JPEG of the PNG's name beside it keeps its stamped name; the PNG takes the next.
  ASSERT_TRUE(WriteFile(Src() + "b.jpg", SmallPhoto(QColor(40, 90, 160), 64, 48)));
  const QStringList args{Src(), Dst(), "--verbose", "--text", "C", "--format", "jpeg"};
  ASSERT_EQ(Stamp(args + QStringList{"--lossless"}), 0);
  const QStringList outputs{"Stamped/b (2).jpg", "Stamped/b.jpg", "Stamped/png-named.jpg"};
  EXPECT_EQ(FilesBelow(Dst()), outputs);
  for (const QString& name : {QString("b (2)"), QString("png-named")}) {
    SCOPED_TRACE(name.toStdString());
    const QString photo = Src() + (name == "b (2)" ? "b.png" : "png-named.jpg");
    EXPECT_EQ(Out.filter(photo + " re-encoded: lossless mode is for JPEG photos").size(), 1);
    const QString output = Dst() + "Stamped/" + name + ".jpg";
    EXPECT_TRUE(ReadFile(output).startsWith("\xFF\xD8\xFF"));
    TJPEGImageEx stamped;
    stamped.LoadFromFile(output);
    EXPECT_TRUE(stamped.ExifData().ImageDescription().contains("(stamped)"));
    const QImage seen = stamped.ToImage();
    ASSERT_EQ(seen.size(), picture.size());
    EXPECT_GT(qRed(seen.pixel(5, 5)), 240);     // transparent: white
    EXPECT_GT(qGreen(seen.pixel(90, 5)), 100);  // the photo's own green
    EXPECT_LT(qRed(seen.pixel(90, 5)), 30);
  }
  EXPECT_EQ(Out.filter(" re-encoded: ").size(), 2);  // the JPEG kept its own blocks
  // Run again, replacing or skipping: each stamped file stays its photo's.
  ASSERT_EQ(Stamp(args + QStringList{"--overwrite"}), 0);
  EXPECT_EQ(FilesBelow(Dst()), outputs);
  for (const auto& [name, size] : {std::pair{"b.jpg", QSize(64, 48)}, std::pair{"b (2).jpg", picture.size()}}) {
    TJPEGImageEx stamped;
    stamped.LoadFromFile(Dst() + "Stamped/" + name);
    EXPECT_EQ(stamped.ToImage().size(), size) << name;
  }
  ASSERT_EQ(Stamp(args + QStringList{"--skip-existing"}), 0);
  EXPECT_EQ(FilesBelow(Dst()), outputs);
  EXPECT_EQ(Out.filter(" already stamped in the destination").size(), 3);
}

TEST_F(CliStamp, KeepPreviewsKeepsTheCamerasThumbnailForThisRunOnly) {
  ASSERT_TRUE(QDir().mkpath(Src()));
  ASSERT_TRUE(QFile::copy(QStringLiteral(CORVALEN_SAMPLES_DIR "/gps/DSCN0010.jpg"), Src() + "a.jpg"));
  ASSERT_TRUE(WriteFile(SettingsFile, "[Output]\nKeepPreviews = 0\n"));
  const QByteArray settingsBefore = ReadFile(SettingsFile);
  auto thumbnail = [](const QString& file) {
    TJPEGImageEx image;
    image.LoadFromFile(file);
    return image.ExifData().HasThumbnail() ? image.ExifData().Thumbnail().Data() : QByteArray();
  };
  const QByteArray source = thumbnail(Src() + "a.jpg");
  ASSERT_FALSE(source.isEmpty());
  ASSERT_EQ(Stamp({Src(), Dst(), "--keep-previews"}), 0);
  EXPECT_EQ(thumbnail(Dst() + "Stamped/a.jpg"), source);
  EXPECT_EQ(ReadFile(SettingsFile), settingsBefore) << "the option is for this run only";
  const QString remade = FDir.path() + "/remade/";
  ASSERT_EQ(Stamp({Src(), remade}), 0);
  const QByteArray made = thumbnail(remade + "Stamped/a.jpg");
  ASSERT_FALSE(made.isEmpty());
  EXPECT_NE(made, source);
  TJPEGImage a, b;
  a.SetData(made);
  b.SetData(source);
  EXPECT_EQ(QSize(a.Width(), a.Height()), QSize(b.Width(), b.Height()));
}

TEST_F(CliStamp, LosslessKeepsThePhotosOwnTablesForThisRunOnly) {
  ASSERT_TRUE(QDir().mkpath(Src()));
  ASSERT_TRUE(QFile::copy(QStringLiteral(CORVALEN_SAMPLES_DIR "/gps/DSCN0010.jpg"), Src() + "a.jpg"));
  const QByteArray settingsBefore = ReadFile(SettingsFile);
  const QByteArray source = ReadFile(Src() + "a.jpg");
  ASSERT_EQ(Stamp({Src(), Dst(), "--lossless", "--quality", "50"}), 0);
  const QByteArray kept = ReadFile(Dst() + "Stamped/a.jpg");
  ASSERT_FALSE(kept.isEmpty());
  EXPECT_EQ(ComponentQuantTables(kept), ComponentQuantTables(source)) << "the photo's tables, not quality 50's";
  EXPECT_LT(std::abs(kept.size() - source.size()), source.size() / 20);
  EXPECT_EQ(ReadFile(SettingsFile), settingsBefore) << "the option is for this run only";
  // Without the option the quality applies again.
  const QString normal = FDir.path() + "/normal/";
  ASSERT_EQ(Stamp({Src(), normal, "--quality", "50"}), 0);
  EXPECT_NE(ComponentQuantTables(ReadFile(normal + "Stamped/a.jpg")), ComponentQuantTables(source));
}

// --resize and --strip-gps for this run only: the photo brought into its
// box, the lossless mode said to be off, no GPS tag for exiftool to find;
// "--resize none" undoes a stored resize.
TEST_F(CliStamp, ResizeAndStripGPSForThisRunOnly) {
  ASSERT_TRUE(QFile::copy(QStringLiteral(CORVALEN_SAMPLES_DIR "/gps/DSCN0010.jpg"), Src() + "a.jpg"));
  const QByteArray settingsBefore = ReadFile(SettingsFile);
  ASSERT_EQ(Stamp({Src(), Dst(), "--text", "C", "--resize", "fit:200x200", "--strip-gps", "--lossless"}), 0);
  EXPECT_EQ(Out.filter("Lossless mode is off for this run: resized photos are encoded whole").size(), 1)
      << Out.join('\n').toStdString();
  TJPEGImage out;
  out.SetData(ReadFile(Dst() + "Stamped/a.jpg"));
  EXPECT_EQ(QSize(out.Width(), out.Height()), QSize(200, 150));
  const QJsonObject tags = ExifTool(Dst()).value("Stamped/a.jpg");
  ASSERT_FALSE(tags.isEmpty());
  EXPECT_TRUE(KeysWithPrefix(tags, "EXIF:GPS").isEmpty());
  EXPECT_EQ(tags.value("File:ImageWidth").toInt(), 200);
  EXPECT_EQ(ReadFile(SettingsFile), settingsBefore) << "the options are for this run only";
  ASSERT_TRUE(WriteFile(SettingsFile, "[Output]\nResize = \"long:100\"\n"));
  const QString own = FDir.path() + "/own/";
  ASSERT_EQ(Stamp({Src(), own, "--text", "C", "--resize", "none"}), 0);
  out.SetData(ReadFile(own + "Stamped/a.jpg"));
  EXPECT_EQ(QSize(out.Width(), out.Height()), QSize(640, 480));
  EXPECT_FALSE(KeysWithPrefix(ExifTool(own).value("Stamped/a.jpg"), "EXIF:GPS").isEmpty());
}

// "--quality same" writes each photo at its own quality, a number at that
// one; the word is taken in any letter case and nothing else is.
TEST_F(CliStamp, QualitySameKeepsEachPhotosOwnQuality) {
  ASSERT_TRUE(QDir().mkpath(Src()));
  const QImage picture = testsupport::TestPicture(320, 240);
  const int made[] = {62, 88};
  for (const int q : made) ASSERT_TRUE(WriteFile(Src() + QStringLiteral("q%1.jpg").arg(q), EncodeJPEG(picture, q)));
  const struct {
    const char* option;
    int fixed;  // 0: each photo's own
  } cases[] = {{"same", 0}, {"SAME", 0}, {"75", 75}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    QDir(Dst()).removeRecursively();
    ASSERT_EQ(Stamp({Src(), Dst(), "--text", "Corvalen", "--quality", c.option}), 0);
    for (const int q : made) {
      const QByteArray out = ReadFile(Dst() + QStringLiteral("Stamped/q%1.jpg").arg(q));
      EXPECT_EQ(QuantizationTables(out), QuantizationTables(EncodeJPEG(picture, c.fixed ? c.fixed : q))) << q;
    }
  }
  EXPECT_EQ(Stamp({Src(), Dst(), "--quality", "sam"}), 2);
  EXPECT_TRUE(Err.join('\n').contains("--quality needs same or a whole number from 1 to 100, not 'sam'"))
      << Err.join('\n').toStdString();
}
