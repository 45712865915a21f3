// The mark: every stamped photo carries it, in a description of any script,
// so that stamping the output again finds every photo already stamped; and
// other programs read the description as it was written; the preview finds
// the mark where the run finds it.
#include "tests/support/BatchRun.h"

#include "stamp/PreviewRender.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

QByteArray Tool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(60000);
  EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << " " << args.join(' ').toStdString();
  return p.readAllStandardOutput();
}

// The outcome that the run logged for a photo (the text after its path).
QString Outcome(const TRecordingLog& log, const QString& photo) {
  QString outcome;
  for (const TLogCall& c : log.Calls)
    if (c.Text.startsWith(photo + " ")) outcome = c.Text.mid(photo.size() + 1);
  return outcome;
}

TEST(StampMark, EveryStampedPhotoIsFoundStampedOnTheNextRun) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.path() + "/";
  const QString latin = QString::fromUtf8("Caf\u00e9 in Z\u00fcrich");
  const QString cjk = QString::fromUtf8("\u6771\u4eac\u30bf\u30ef\u30fc\u306e\u591c\u666f");
  const struct {
    const char* name;
    QString exif;  // the EXIF description as another program wrote it ("" none)
    bool cp1252;   // written in the Windows code page, as older programs did
    QString xmp;   // dc:description ("" none)
    bool force;
    const char* first;  // what the first run logs
    QString marked;     // the description the stamped photo carries
  } cases[] = {
      {"ascii", "Party", false, "Party", false, "successfully stamped", "Party (stamped)"},
      {"latin", latin, false, latin, false, "successfully stamped", latin + " (stamped)"},
      {"codepage", latin, true, "", false, "successfully stamped", latin + " (stamped)"},
      {"cjk", cjk, false, cjk, false, "successfully stamped", cjk + " (stamped)"},
      {"empty", "", false, "", false, "successfully stamped", "(stamped)"},
      {"marked", "Party (stamped)", false, "", false, "already stamped", ""},
      {"marked-in-xmp", "", false, "Trip (stamped)", false, "already stamped", ""},
      {"xmp-only", "", false, "Holiday", false, "successfully stamped", "Holiday (stamped)"},
      {"forced", "Party (stamped)", false, "Party (stamped)", true, "successfully stamped", "Party (stamped)"},
      {"forced-cjk", cjk, false, "", true, "successfully stamped", cjk + " (stamped)"},
  };

  TSettings settings;
  settings.SetDefaults();
  settings.Log.FailsOnly = false;
  settings.Common.OpenFolder = false;
  for (bool force : {false, true}) {
    const QString src = root + (force ? "forced/" : "plain/");
    for (const auto& c : cases) {
      if (c.force != force) continue;
      const QString photo = src + c.name + ".jpg";
      ASSERT_TRUE(WriteFile(photo, ReadFile(Sample("orientation/landscape_1.jpg"))));
      QStringList args{"-q", "-overwrite_original"};
      if (c.cp1252)
        args << "-charset"
             << "exif=cp1252";
      if (!c.exif.isEmpty()) args << "-EXIF:ImageDescription=" + c.exif;
      if (!c.xmp.isEmpty()) args << "-XMP-dc:Description=" + c.xmp;
      if (args.size() > 2) Tool("exiftool", args << photo);
    }
    settings.Common.ForceStamp = force;
    TRecordingLog log(settings);
    TFakeWindow window;
    RunBatch(TBatchJob{src, root + "out/", {"Corvalen"}, scBottomRight, QPoint(20, 20)}, settings, log,
             window.Callbacks());
    for (const auto& c : cases) {
      if (c.force != force) continue;
      EXPECT_EQ(Outcome(log, src + c.name + ".jpg"), c.first) << c.name;
      // The preview finds the mark where the run finds it.
      TPreviewPhoto preview;
      ASSERT_TRUE(LoadPreviewPhoto(src + c.name + ".jpg", QSize(200, 200), preview)) << c.name;
      EXPECT_EQ(preview.AlreadyStamped, c.exif.endsWith("(stamped)") || c.xmp.endsWith("(stamped)")) << c.name;
    }
  }

  // What the stamped photos say, read by us, by exiftool and by exiv2.
  const QString out = root + "out/Stamped/";
  const QJsonArray read =
      QJsonDocument::fromJson(Tool("exiftool", {"-j", "-G1", "-EXIF:ImageDescription", "-XMP-dc:Description", out}))
          .array();
  QMap<QString, QJsonObject> byName;
  for (const QJsonValue& v : read)
    byName.insert(QFileInfo(v.toObject().value("SourceFile").toString()).completeBaseName(), v.toObject());
  int stamped = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = out + c.name + ".jpg";
    if (c.marked.isEmpty()) {
      EXPECT_FALSE(QFileInfo::exists(file));
      continue;
    }
    ++stamped;
    EXPECT_EQ(DescriptionOf(file), c.marked);
    EXPECT_EQ(byName[c.name].value("IFD0:ImageDescription").toString(), c.marked);
    const QString exiv2 = QString::fromUtf8(Tool("exiv2", {"-q", "-Pv", "-K", "Exif.Image.ImageDescription", file}));
    EXPECT_EQ(exiv2.trimmed(), c.marked);
    // The XMP copy of the description moves with it where the photo has one.
    if (!c.xmp.isEmpty()) EXPECT_EQ(byName[c.name].value("XMP-dc:Description").toString(), c.marked);
  }

  // Stamping the stamped photos again: every one is already stamped.
  settings.Common.ForceStamp = false;
  TRecordingLog again(settings);
  TFakeWindow window;
  const TBatchResult r = RunBatch(TBatchJob{out, root + "again/", {"Corvalen"}, scBottomRight, QPoint(20, 20)},
                                  settings, again, window.Callbacks());
  EXPECT_EQ(r.PhotoCount, stamped);
  EXPECT_EQ(r.StampedCount, 0);
  for (const auto& c : cases)
    if (!c.marked.isEmpty()) EXPECT_EQ(Outcome(again, out + c.name + ".jpg"), "already stamped") << c.name;
  EXPECT_TRUE(FilesBelow(root + "again/Stamped").isEmpty());
}

}  // namespace
