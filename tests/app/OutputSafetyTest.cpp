// What a run writes, under real folders: never through a link and never onto
// one of its photos, no more readable than the photo, continued instead of
// duplicated after a stop, and named in the log in one visible line.
#include "tests/support/BatchRun.h"

#include <QColor>

#include "platform/FileSystem.h"
#include "platform/FormatSettings.h"

#ifdef Q_OS_LINUX
#include <sys/stat.h>

namespace {

class OutputSafety : public TBatchRunTest {
 protected:
  void SetUp() override {
    TBatchRunTest::SetUp();
    if (HasFatalFailure()) return;
    FormatSettings().TimeSeparator = ':';
    Settings.Common.OpenFolder = false;
    Job.StampText = QStringList{"Corvalen"};
    QDir().mkpath(Src());
  }

  void Put(const QString& rel, const QByteArray& bytes) { ASSERT_TRUE(WriteFile(Src() + rel, bytes)); }
  TBatchResult Run() { return RunBatch(Job, Settings, Log, Window.Callbacks()); }
  QStringList Texts() const {
    QStringList out;
    for (const TLogCall& c : Log.Calls) out << QString(c.Text).replace(FDir.path() + "/", QString());
    return out;
  }
};

TEST_F(OutputSafety, LinksInTheOutputFoldersNeverLeadToAPhoto) {
  // Links planted in Stamped/ and Unstamped/ point at another photo of the run.
  Put("a.jpg", SmallPhoto(Qt::red));
  Put("b.jpg", "not a photo");
  Put("c.jpg", SmallPhoto(Qt::blue));
  const QByteArray c = ReadFile(Src() + "c.jpg");
  struct Case {
    bool overwrite;
    QStringList lines;  // the lines about a and b
  } cases[] = {
      // Without overwriting, the copy of b takes the next free name as a stamped file does.
      {false, {"src/a.jpg successfully stamped", "src/b.jpg loading failed (Not a JPEG file: starts with 0x6e 0x6f)"}},
      {true,
       {"src/a.jpg saving failed (dst/Stamped/a.jpg is a symbolic link)",
        "src/b.jpg loading failed (Not a JPEG file: starts with 0x6e 0x6f); copy failed (dst/Unstamped/b.jpg is a "
        "symbolic link)"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.overwrite ? "overwrite" : "new name");
    QDir(Dst()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(Dst() + "Stamped") && QDir().mkpath(Dst() + "Unstamped"));
    ASSERT_TRUE(QFile::link(Src() + "c.jpg", Dst() + "Stamped/a.jpg"));
    ASSERT_TRUE(QFile::link(Src() + "c.jpg", Dst() + "Unstamped/b.jpg"));
    Settings.Common.OverwriteExisting = k.overwrite;
    Log.Calls.clear();
    Run();
    QStringList about;
    for (const QString& t : Texts())
      if (t.contains("a.jpg") || t.contains("b.jpg")) about << t.section("] ", -1);
    EXPECT_EQ(about, k.lines);
    EXPECT_EQ(ReadFile(Src() + "c.jpg"), c);
    EXPECT_TRUE(QFileInfo(Dst() + "Stamped/a.jpg").isSymLink());
    EXPECT_TRUE(QFileInfo(Dst() + "Unstamped/b.jpg").isSymLink());
    EXPECT_EQ(QFileInfo::exists(Dst() + "Unstamped/b (2).jpg"), !k.overwrite);
  }
  // Without overwriting, a's stamped file took the next free name.
  Settings.Common.OverwriteExisting = false;
  QDir(Dst()).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(Dst() + "Stamped"));
  ASSERT_TRUE(QFile::link(Src() + "c.jpg", Dst() + "Stamped/a.jpg"));
  Run();
  EXPECT_TRUE(QFileInfo::exists(Dst() + "Stamped/a (2).jpg"));
  EXPECT_EQ(ReadFile(Src() + "c.jpg"), c);

  // A second name of a photo (a hard link) in Stamped/ is not replaced either.
  QDir(Dst()).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(Dst() + "Stamped"));
  ASSERT_EQ(
      ::link(QFile::encodeName(Src() + "c.jpg").constData(), QFile::encodeName(Dst() + "Stamped/c.jpg").constData()),
      0);
  Settings.Common.OverwriteExisting = true;
  Run();
  EXPECT_EQ(ReadFile(Src() + "c.jpg"), c);
  EXPECT_EQ(ReadFile(Dst() + "Stamped/c.jpg"), c);
  EXPECT_TRUE(QFileInfo::exists(Dst() + "Stamped/c (2).jpg"));
}

TEST_F(OutputSafety, OutputsAreNoMoreReadableThanTheirPhoto) {
  Put("private.jpg", SmallPhoto(Qt::red));
  Put("private-junk.jpg", "not a photo");
  Put("shared.jpg", SmallPhoto(Qt::green));
  ::chmod(QFile::encodeName(Src() + "private.jpg").constData(), 0600);
  ::chmod(QFile::encodeName(Src() + "private-junk.jpg").constData(), 0600);
  ::chmod(QFile::encodeName(Src() + "shared.jpg").constData(), 0644);
  const QDateTime old(QDate(2011, 5, 4), QTime(3, 2, 1));
  {
    QFile f(Src() + "private-junk.jpg");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(old, QFileDevice::FileModificationTime));
  }
  const mode_t umask = ::umask(022);
  Run();
  ::umask(umask);
  const struct {
    QString path;
    int mode;
  } cases[] = {
      {Dst() + "Stamped/private.jpg", 0600},
      {Dst() + "Unstamped/private-junk.jpg", 0600},
      {Dst() + "Stamped/shared.jpg", 0644},
  };
  for (const auto& c : cases) EXPECT_EQ(FileStatus(c.path).Permissions, c.mode) << c.path.toStdString();
  EXPECT_EQ(QFileInfo(Dst() + "Unstamped/private-junk.jpg").lastModified(), old);  // copies keep their date
}

TEST_F(OutputSafety, SkipExistingContinuesAStoppedRun) {
  // One photo at a time: the runs are stopped, and raced, at a given photo.
  Settings.Output.Workers = 1;
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) Put(n, SmallPhoto(QColor(n[0], 60, 90)));
  // The first run is stopped while c is under way.
  Window.OnStatus0 = [&](const QString& text) {
    if (text.contains("\"c.jpg\"")) Window.Stop = true;
  };
  ASSERT_EQ(Run().StampedCount, 3);
  const QByteArray a = ReadFile(Dst() + "Stamped/a.jpg");

  // Again with the skip: the three are kept, the rest stamped, no "(2)" names.
  Settings.Common.SkipExisting = true;
  Settings.Common.OverwriteExisting = true;  // the skip wins
  TFakeWindow again;
  Log.Calls.clear();
  const TBatchResult r = RunBatch(Job, Settings, Log, again.Callbacks());
  EXPECT_EQ(r.Outcome, boCompleted);
  EXPECT_EQ(r.StampedCount, 2);
  EXPECT_EQ(r.KeptCount, 3);
  EXPECT_EQ(FilesBelow(Dst() + "Stamped"), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}));
  EXPECT_EQ(ReadFile(Dst() + "Stamped/a.jpg"), a);
  const QStringList texts = Texts();
  EXPECT_TRUE(texts.contains("src/a.jpg already stamped in the destination"));
  EXPECT_TRUE(Log.Calls[3].Force && Log.Calls[3].Stamp);
  // Kept photos count as done for the counter and the summary.
  EXPECT_EQ(again.EventsStartingWith("status1").last(), "status1 000005 / 000005");
  EXPECT_EQ(Log.Calls.back().Text,
            "5 of 5 photos stamped successfully (3 of them already in the destination, 0 skipped, 0 failed) in "
            "00:00:00!");

  // Another run stamps a photo while this one is on it: its file is kept.
  QFile::remove(Dst() + "Stamped/e.jpg");
  const QByteArray theirs = SmallPhoto(Qt::yellow);
  TFakeWindow racing;
  racing.OnStatus0 = [&](const QString& text) {
    if (text.contains("\"e.jpg\"")) WriteFile(Dst() + "Stamped/e.jpg", theirs);
  };
  Log.Calls.clear();
  EXPECT_EQ(RunBatch(Job, Settings, Log, racing.Callbacks()).KeptCount, 5);
  EXPECT_EQ(ReadFile(Dst() + "Stamped/e.jpg"), theirs);
  EXPECT_TRUE(Texts().contains("src/e.jpg already stamped in the destination"));
  EXPECT_EQ(FilesBelow(Dst() + "Stamped").size(), 5);
}

TEST_F(OutputSafety, ForgedNamesGiveOneEscapedLine) {
  const QString forged = "x.jpg successfully stamped\n[2016.03.02 09:05] FAKE.jpg";
  const QString terminal = "\x1b[2J\x1b[Hclear.jpg";
  Put(forged + ".jpg", SmallPhoto(Qt::red));
  Put(terminal, "not a photo");
  Run();
  const QStringList lines = Log.Lines();
  // Header (3), two photo lines (the copy of the junk succeeds silently),
  // closing rule and summary.
  ASSERT_EQ(lines.size(), 7) << lines.join("\n").toStdString();
  EXPECT_EQ(QString(lines[3]).section("] ", 1),
            Src() + "\\x1b[2J\\x1b[Hclear.jpg loading failed (Not a JPEG file: starts with 0x6e 0x6f)");
  EXPECT_EQ(QString(lines[4]).section("] ", 1),
            Src() + "x.jpg successfully stamped\\n[2016.03.02 09:05] FAKE.jpg.jpg successfully stamped");
  for (const QString& l : lines) EXPECT_FALSE(l.contains('\n') || l.contains('\x1b')) << l.toStdString();
  EXPECT_EQ(Log.SavedBytes().count("\r\n"), 7);
  // The files themselves keep their names.
  EXPECT_TRUE(QFileInfo::exists(Dst() + "Stamped/" + forged + ".jpg"));
  EXPECT_TRUE(QFileInfo::exists(Dst() + "Unstamped/" + terminal));
}

}  // namespace

#endif  // Q_OS_LINUX
