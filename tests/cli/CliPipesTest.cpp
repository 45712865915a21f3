// `corvalen stamp` in pipelines: file lists with any names, JSON lines, one
// photo in and out through stdin and stdout, shards, photos as arguments.
#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include "cli/CliStamp.h"
#include "engine/PhotoList.h"
#include "tests/support/BatchRun.h"
#include "tests/support/RawNames.h"

namespace {

// Most of these tests call the stamp command in-process: each writes photos into a temporary
// folder, calls the fixture's Stamp with arguments and optional stdin bytes, then checks the exit
// status, the captured text and the files on disk. Stamp empties its captures first, so Out, Err
// and Written describe the latest run only, and Sources reads from that same Out. The
// byte-for-byte test also starts the built program, to go through real pipes. PythonCounts hands
// the captured JSON lines to a python3 process, so that a second parser has to agree with the
// format.
QString CorvalenBinary() { return QStringLiteral(CORVALEN_BINARY_DIR "/corvalen"); }

class CliPipes : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    SettingsFile = FDir.filePath("corvalen.conf");
    // Every in-process and piped run is pointed at this file by --settings; the exact folder
    // listings below would fail if a run left a log file.
    ASSERT_TRUE(WriteFile(SettingsFile, "[Log]\nAutoSave = 0\n"));
  }

  QString Path(const QString& rel) const { return FDir.filePath(rel); }
  // Ends in a slash, as the tests append "Stamped" straight to it.
  QString Dst() const { return FDir.path() + "/dst/"; }

  // Returns the command's exit status, which the tests expect to be 0 when all photos went well, 1
  // when a photo failed and 2 when the arguments were refused.
  int Stamp(const QStringList& args, const QByteArray& in = {}) {
    Out.clear();
    Err.clear();
    Written.clear();
    TStampCommandIO io;
    io.Out = [this](const QString& s) { Out << s; };
    io.Err = [this](const QString& s) { Err << s; };
    io.ReadIn = [in] { return in; };
    // Appends, so output handed over in several pieces is still collected whole; true tells the
    // command that the write succeeded.
    io.WriteOut = [this](const QByteArray& b) {
      Written += b;
      return true;
    };
    return RunStampCommand(QStringList{"--settings", SettingsFile, "--text", "Corvalen"} + args, io);
  }

  // The JSON photo lines' sources.
  QStringList Sources() const {
    // Keeps the order of the output. A line that is no JSON object parses to an empty one, has no
    // type and is passed over, as the run line is.
    QStringList sources;
    for (const QString& line : Out) {
      const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
      if (o.value("type") == "photo") sources << o.value("source").toString();
    }
    return sources;
  }

  QTemporaryDir FDir;
  QString SettingsFile;
  QStringList Out, Err;
  QByteArray Written;
};

// Python's reading of JSON lines: the photo lines counted by outcome, and the run line.
QJsonObject PythonCounts(const QStringList& lines) {
  // Counter gives 0 for an outcome that never occurred, so all four counts are present even when,
  // say, nothing was skipped.
  QProcess p;
  p.start("python3", {"-c",
                      "import json, sys, collections\n"
                      "photos, run = [], None\n"
                      "for line in sys.stdin:\n"
                      "    o = json.loads(line)\n"
                      "    assert o['version'] == 1\n"
                      "    if o['type'] == 'photo': photos.append(o)\n"
                      "    else: run = o\n"
                      "c = collections.Counter(p['outcome'] for p in photos)\n"
                      "print(json.dumps({'photos': len(photos), 'stamped': c['stamped'], 'skipped': c['skipped'],\n"
                      "                  'failed': c['failed'], 'kept': c['kept'], 'run': run}))\n"});
  // Without any lines this still sends one blank line, on which json.loads raises, so a run that
  // printed nothing fails the exit check.
  p.write((lines.join('\n') + '\n').toUtf8());
  // Ends the script's loop over stdin; with the channel open it would wait for more until the
  // timeout.
  p.closeWriteChannel();
  p.waitForFinished(60000);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

TEST_F(CliPipes, NulSeparatedListWithOddNamesGivesEachEntryItsLine) {
  ASSERT_TRUE(WriteFile(Path("line\nbreak.jpg"), SmallPhoto()));
  ASSERT_TRUE(WriteFile(Path("sub/line\nbreak.jpg"), SmallPhoto()));
  ASSERT_TRUE(WriteFile(Path("sp ace.jpg"), SmallPhoto()));
  TRawFiles raw;
  // These bytes are not valid UTF-8, so the name stays a QByteArray throughout and the file is
  // made by TRawFiles instead of WriteFile, which is given QString paths here.
  const QByteArray invalid = QFile::encodeName(FDir.path()) + "/caf\xE9 \xFF.jpg";
  ASSERT_TRUE(raw.Make(invalid, SmallPhoto()));
  const QList<QByteArray> entries{QFile::encodeName(Path("line\nbreak.jpg")), QFile::encodeName(Path("sp ace.jpg")),
                                  invalid, QFile::encodeName(Path("missing.jpg")),
                                  QFile::encodeName(Path("sub/line\nbreak.jpg"))};
  QByteArray list;
  // A path may contain a newline but never a NUL, so only NUL can end an entry without splitting
  // "line\nbreak.jpg" in two.
  for (const QByteArray& e : entries) list += e + '\0';

  EXPECT_EQ(Stamp({"--files-from", "-", "-0", Dst(), "--log-format", "jsonl"}, list), 1);
  // Entries that fail get a photo line too: three stamped and two failed make five.
  EXPECT_EQ(Sources().size(), entries.size());
  // A flat destination: the second "line\nbreak.jpg" numbered as a name clash is.
  EXPECT_EQ(FilesBelow(Dst() + "Stamped"), (QStringList{"line\nbreak (2).jpg", "line\nbreak.jpg", "sp ace.jpg"}));

  const QJsonObject counts = PythonCounts(Out);
  const QJsonObject run = counts.value("run").toObject();
  EXPECT_EQ(counts.value("photos").toInt(), 5);
  EXPECT_EQ(counts.value("failed").toInt(), 2);  // the name no encoding holds, the missing file
  // The tally of the photo lines must equal the totals that the run line states for itself.
  for (const char* key : {"stamped", "skipped", "failed", "kept"}) EXPECT_EQ(counts.value(key), run.value(key)) << key;
  EXPECT_EQ(run.value("photos").toInt(), 5);
  EXPECT_TRUE(run.value("shard").isNull());
  // The human text, on stderr, tells the same counts.
  EXPECT_TRUE(Err.filter("3 of 5 photos stamped successfully (0 skipped, 2 failed)").size() == 1)
      << Err.join('\n').toStdString();
}

TEST_F(CliPipes, JsonLinesDescribeEachPhotoAndTheRun) {
  ASSERT_TRUE(WriteFile(Path("src/a.jpg"), ReadFile(Sample("cameras/Canon_40D.jpg"))));
  ASSERT_TRUE(WriteFile(Path("src/b.jpg"), UndecodablePicture(SmallPhoto())));
  // Shard 0 of 1 holds every photo, so both are worked on; the exit status 1 comes from b.jpg
  // alone.
  EXPECT_EQ(Stamp({Path("src"), Dst(), "--log-format", "jsonl", "--shard", "0/1"}), 1);
  // Two photo lines, then the run line. It has to be an ASSERT, as the indices below would reach
  // past the end of a shorter list.
  ASSERT_EQ(Out.size(), 3);
  const QJsonObject a = QJsonDocument::fromJson(Out[0].toUtf8()).object();
  EXPECT_EQ(a.value("outcome"), "stamped");
  EXPECT_EQ(a.value("reason"), "none");
  EXPECT_EQ(a.value("output"), Dst() + "Stamped/a.jpg");
  // The size reported is that of the written output, not of the source.
  EXPECT_EQ(a.value("bytes").toInteger(), QFileInfo(Dst() + "Stamped/a.jpg").size());
  EXPECT_GT(a.value("stamp").toObject().value("width").toInt(), 0);
  const QJsonObject b = QJsonDocument::fromJson(Out[1].toUtf8()).object();
  EXPECT_EQ(b.value("outcome"), "failed");
  EXPECT_EQ(b.value("reason"), "decoding");
  EXPECT_TRUE(b.value("reason_text").toString().startsWith("decompression failed")) << Out[1].toStdString();
  EXPECT_TRUE(b.value("bytes").isNull());
  const QJsonObject run = QJsonDocument::fromJson(Out[2].toUtf8()).object();
  EXPECT_EQ(run.value("type"), "run");
  EXPECT_EQ(run.value("stamped").toInt(), 1);
  EXPECT_EQ(run.value("failed").toInt(), 1);
  EXPECT_FALSE(run.value("stopped").toBool());
}

TEST_F(CliPipes, StdinToStdoutEqualsFileToFileByteForByte) {
  QImage picture(400, 300, QImage::Format_RGB32);
  picture.fill(QColor(200, 120, 40));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  // Two formats, because bytes arriving on stdin bring no file name to tell the format by.
  const std::vector<std::pair<QString, QByteArray>> photos{{"photo.jpg", ReadFile(Sample("cameras/Canon_40D.jpg"))},
                                                           {"photo.png", png}};
  for (const auto& [name, bytes] : photos) {
    ASSERT_TRUE(WriteFile(Path(name), bytes));
    const QString out = Path("out-" + name);
    // The in-process run from file to file makes the reference that the piped bytes are compared
    // with.
    EXPECT_EQ(Stamp({Path(name), "-o", out}), 0) << Err.join('\n').toStdString();
    QProcess p;
    p.start(CorvalenBinary(), {"stamp", "--settings", SettingsFile, "--text", "Corvalen", "-", "-o", "-"});
    p.write(bytes);
    // Marks the end of the photo; until then the program cannot know that stdin is complete.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray piped = p.readAllStandardOutput();
    EXPECT_FALSE(piped.isEmpty());
    // Also proves that stdout carries nothing but the photo, since one stray line of text would
    // break the equality.
    EXPECT_EQ(piped, ReadFile(out)) << name.toStdString();
    // Rules out that both ways merely copied the input through.
    EXPECT_NE(piped, bytes);
  }
  // Nothing beside OUT: no folders, no log file.
  EXPECT_EQ(FilesBelow(FDir.path()),
            (QStringList{"corvalen.conf", "out-photo.jpg", "out-photo.png", "photo.jpg", "photo.png"}));
  // A named OUT is replaced; a photo that fails leaves none; a missing folder is refused.
  EXPECT_EQ(Stamp({Path("photo.jpg"), "-o", Path("out-photo.jpg")}), 0);
  ASSERT_TRUE(WriteFile(Path("cut.jpg"), UndecodablePicture(SmallPhoto())));
  EXPECT_EQ(Stamp({Path("cut.jpg"), "-o", Path("out-cut.jpg")}), 1);
  EXPECT_FALSE(QFileInfo::exists(Path("out-cut.jpg")));
  EXPECT_EQ(Stamp({"-", "-o", "-"}, UndecodablePicture(SmallPhoto())), 1);
  EXPECT_TRUE(Written.isEmpty());
  // Refused with status 2 rather than 1, and the missing folder is not created on the way.
  EXPECT_EQ(Stamp({Path("photo.jpg"), "-o", Path("no/such/out.jpg")}), 2);
  EXPECT_FALSE(QFileInfo::exists(Path("no")));
}

TEST_F(CliPipes, ShardsTogetherTakeEachPhotoExactlyOnce) {
  EXPECT_EQ(ShardHash("a"), 0xaf63dc4c8601ec8cULL);  // FNV-1a: the key's hash never changes
  const QByteArray photo = SmallPhoto(QColor(10, 20, 30), 16, 16);
  QByteArray list;
  QStringList all;
  // Spreads 1000 distinct names over ten sub-folders: i = 37 gives src/7/p37.jpg.
  for (int i = 0; i < 1000; ++i) {
    const QString name = QString("src/%1/p%2.jpg").arg(i % 10).arg(i);
    ASSERT_TRUE(WriteFile(Path(name), photo));
    list += QFile::encodeName(Path(name)) + '\n';
    all << Path(name);
  }
  all.sort();
  // For each n all shards run in turn, so n = 3 runs 0/3, 1/3 and 2/3. Their sources joined and
  // sorted must equal the full list, which a photo left out or taken twice would break.
  for (const int n : {1, 3, 7}) {
    QStringList fromList, fromFolder;
    for (int k = 0; k < n; ++k) {
      const QString shard = QString("%1/%2").arg(k).arg(n);
      EXPECT_EQ(Stamp({"--files-from", "-", "--base", Path("src"), Dst(), "--dry-run", "--log-format", "jsonl",
                       "--shard", shard},
                      list),
                0);
      fromList += Sources();
      if (n > 1) {
        EXPECT_EQ(Err.filter("Shard " + shard + ".").size(), 1) << Err.join('\n').toStdString();
      }
      const QJsonObject run = QJsonDocument::fromJson(Out.last().toUtf8()).object();
      // For 0/1 the expected count is 0: a shard value that is no object reads as an empty one,
      // whose missing count converts to 0.
      EXPECT_EQ(run.value("shard").toObject().value("count").toInt(), n > 1 ? n : 0);
      EXPECT_EQ(Stamp({Path("src"), Dst(), "--recursive", "--dry-run", "--log-format", "jsonl", "--shard", shard}), 0);
      fromFolder += Sources();
    }
    fromList.sort();
    fromFolder.sort();
    EXPECT_EQ(fromList, all) << n;
    // A folder and a list with that folder as its base split alike.
    EXPECT_EQ(fromFolder, all) << n;
  }
  // All the runs above were dry, so not even the destination folder may exist.
  EXPECT_FALSE(QFileInfo::exists(Dst()));
  // An index equal to the count, no count at all, a negative index, letters, and a count of zero.
  for (const char* bad : {"3/3", "1", "-1/2", "a/b", "0/0"})
    EXPECT_EQ(Stamp({Path("src"), Dst(), "--shard", bad}), 2) << bad;
}

TEST_F(CliPipes, PhotosAsArgumentsGoIntoAFlatDestination) {
  for (const char* name : {"a/x.jpg", "b/x.jpg", "c.jpg", "elsewhere/y.jpg"})
    ASSERT_TRUE(WriteFile(Path(name), SmallPhoto()));
  // Both x.jpg would land on one name without a base, so one of them becomes "x (2).jpg".
  EXPECT_EQ(Stamp({Path("a/x.jpg"), Path("b/x.jpg"), Path("c.jpg"), Dst()}), 0);
  EXPECT_EQ(FilesBelow(Dst()), (QStringList{"Stamped/c.jpg", "Stamped/x (2).jpg", "Stamped/x.jpg"}));
  // With a base the outputs mirror the paths below it; a photo outside it fails alone.
  QDir(Dst()).removeRecursively();
  EXPECT_EQ(Stamp({Path("a/x.jpg"), Path("b/x.jpg"), Path("elsewhere/y.jpg"), "--base", FDir.path(), Dst()}), 0);
  EXPECT_EQ(FilesBelow(Dst()), (QStringList{"Stamped/a/x.jpg", "Stamped/b/x.jpg", "Stamped/elsewhere/y.jpg"}));
  // Cleared again so that the next listing shows the outputs of the next run only.
  QDir(Dst()).removeRecursively();
  // With a/ as the base, a/x.jpg lands directly in Stamped as x.jpg, while c.jpg lies above the
  // base and fails, hence status 1.
  EXPECT_EQ(Stamp({Path("a/x.jpg"), Path("c.jpg"), "--base", Path("a"), Dst()}), 1);
  EXPECT_EQ(FilesBelow(Dst() + "Stamped"), QStringList{"x.jpg"});
  EXPECT_EQ(Out.filter("c.jpg loading failed (it is not in the base folder").size(), 1) << Out.join('\n').toStdString();
  // A folder among the photos is no photo.
  EXPECT_EQ(Stamp({Path("a/x.jpg"), Path("b"), Dst()}), 2);
  EXPECT_EQ(Stamp({"--files-from", Path("no-such-list"), Dst()}), 2);
}

}  // namespace
