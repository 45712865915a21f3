// What a run writes, under real folders: never through a link and never onto
// one of its photos, no more readable than the photo, continued instead of
// duplicated after a stop, and named in the log in one visible line.
#include "tests/support/BatchRun.h"

#include <QColor>
#include <QMap>

#include <atomic>

#include "metadata/JPEGOutput.h"
#include "platform/FileSystem.h"
#include "platform/FormatSettings.h"
#include "platform/SafeFile.h"
#include "tests/support/PhotoFixtures.h"

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

class OutputSafety : public TBatchRunTest {
 protected:
  void SetUp() override {
    TBatchRunTest::SetUp();
    if (HasFatalFailure()) return;
    Log.UseTimeSeparator(':');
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
    Settings.Common.Existing = k.overwrite ? exReplace : exNumber;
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
  Settings.Common.Existing = exNumber;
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
  Settings.Common.Existing = exReplace;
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
  Settings.Common.Existing = exSkip;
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
  EXPECT_EQ(again.EventsStartingWith("status1").last(), "status1 5 of 5");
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

TEST_F(OutputSafety, SkipExistingStampsAgainWhatIsNotAWholePicture) {
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"})
    Put(n, SmallPhoto(QColor(n[0], 60, 90), 160, 120));
  const fixtures::TMultiPicture multi = fixtures::MultiPicture(false);
  Put("m.jpg", multi.File);
  Job.StampText = {"x"};  // small enough for the multi-picture file's 48 x 32
  Job.Offset = QPoint(1, 1);
  ASSERT_EQ(Run().StampedCount, 6);
  const auto stamped = [&](const char* n) { return ReadFile(Dst() + "Stamped/" + n); };
  const QByteArray whole = stamped("b.jpg"), d = stamped("d.jpg"), m = stamped("m.jpg");
  // The other pictures follow the main one's EOI.
  ASSERT_EQ(fixtures::ReadMPF(m).Others, multi.Others);
  // Where b's picture data starts: after the one scan's header.
  const qsizetype sos = whole.lastIndexOf(QByteArray("\xFF\xDA", 2));
  const qsizetype data = sos + 2 + ((quint8(whole[sos + 2]) << 8) | quint8(whole[sos + 3]));
  ASSERT_GT(whole.size() - data, 100);
  // a empty, b cut in its scan data, c its header alone, e a link to a damaged file elsewhere.
  const struct {
    const char* name;
    QByteArray bytes;
  } damaged[] = {{"a.jpg", {}}, {"b.jpg", whole.left((data + whole.size()) / 2)}, {"c.jpg", whole.left(data)}};
  for (const auto& k : damaged) ASSERT_TRUE(WriteFile(Dst() + "Stamped/" + k.name, k.bytes));
  ASSERT_TRUE(WriteFile(FDir.filePath("elsewhere.jpg"), whole.left(data)));
  ASSERT_TRUE(QFile::remove(Dst() + "Stamped/e.jpg"));
  ASSERT_TRUE(QFile::link(FDir.filePath("elsewhere.jpg"), Dst() + "Stamped/e.jpg"));
  Settings.Common.Existing = exSkip;
  const QStringList names{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "m.jpg"};
  const auto photoLines = [&] {
    QStringList out;
    for (const QString& t : Texts())
      if (t.section("] ", -1).startsWith("src/")) out << t.section("] ", -1);
    return out;
  };

  // The dry run tells what the run will do, and leaves every file as it was.
  Job.DryRun = true;
  Log.Calls.clear();
  EXPECT_EQ(Run().StampedCount, 4);
  EXPECT_EQ(photoLines(), (QStringList{
                              "src/a.jpg would be stamped as dst/Stamped/a.jpg (in place of a damaged file)",
                              "src/b.jpg would be stamped as dst/Stamped/b.jpg (in place of a damaged file)",
                              "src/c.jpg would be stamped as dst/Stamped/c.jpg (in place of a damaged file)",
                              "src/d.jpg already stamped in the destination",
                              "src/e.jpg would be stamped as dst/Stamped/e (2).jpg",
                              "src/m.jpg already stamped in the destination",
                          }));
  EXPECT_EQ(Log.Calls.back().Text, "Dry run: 4 of 6 photos would be stamped; nothing was written.");
  for (const auto& k : damaged) EXPECT_EQ(stamped(k.name), k.bytes) << k.name;
  EXPECT_EQ(FilesBelow(Dst() + "Stamped"), names);

  // The run mends the damaged files of its own names; the link keeps its
  // name and whatever it leads to, and e takes the next free one.
  Job.DryRun = false;
  Log.Calls.clear();
  const TBatchResult r = Run();
  EXPECT_EQ(r.StampedCount, 4);
  EXPECT_EQ(r.KeptCount, 2);
  EXPECT_EQ(photoLines(), (QStringList{
                              "src/a.jpg successfully stamped (in place of a damaged file)",
                              "src/b.jpg successfully stamped (in place of a damaged file)",
                              "src/c.jpg successfully stamped (in place of a damaged file)",
                              "src/d.jpg already stamped in the destination",
                              "src/e.jpg successfully stamped",
                              "src/m.jpg already stamped in the destination",
                          }));
  EXPECT_EQ(Log.Calls.back().Text,
            "6 of 6 photos stamped successfully (2 of them already in the destination, 0 skipped, 0 failed) in "
            "00:00:00!");
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "e (2).jpg"}) EXPECT_TRUE(IsWholeJPEG(stamped(n))) << n;
  EXPECT_EQ(stamped("b.jpg"), whole);  // the same photo stamped the same way
  EXPECT_EQ(stamped("d.jpg"), d);
  EXPECT_EQ(stamped("m.jpg"), m);
  EXPECT_TRUE(QFileInfo(Dst() + "Stamped/e.jpg").isSymLink());
  EXPECT_EQ(ReadFile(FDir.filePath("elsewhere.jpg")), whole.left(data));
  EXPECT_EQ(FilesBelow(Dst() + "Stamped"),
            (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e (2).jpg", "e.jpg", "m.jpg"}));

  // Now every file of their names is whole: the five are kept (e's name is
  // still the link's, so e is stamped under a free name again).
  Log.Calls.clear();
  EXPECT_EQ(Run().KeptCount, 5);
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

// What every photo got: the lines that name it, by its path or its file name.
QMap<QString, QStringList> LinesByPhoto(const QStringList& texts, const QStringList& photos) {
  QMap<QString, QStringList> out;
  for (const QString& line : texts) {
    const QString t = line.section("] ", -1);
    for (const QString& p : photos)
      if (t.startsWith(p + " ") || t.contains("/" + p + " ")) out[p] << t;  // however it names the photo
  }
  return out;
}

TEST_F(OutputSafety, LinksWhereAnOutputFolderShouldBeAreRefusedPhotoByPhoto) {
  QStringList photos;
  for (int i = 0; i < 6; ++i) {
    photos << QString("p%1.jpg").arg(i);
    Put(photos.last(), SmallPhoto(QColor(40 * i, 90, 160)));
  }
  Put("sub/q.jpg", SmallPhoto(Qt::green));
  const QStringList source = FilesBelow(Src());
  struct Case {
    const char* what;
    QString link, target;  // the link planted below the destination, and where it leads
    bool overwrite, recurse;
    QStringList refused;  // the photos refused, the rest stamped
    QString reason;
  } cases[] = {
      {"Stamped to the source", "Stamped", Src(), false, false, photos, "dst/Stamped/ is a symbolic link"},
      {"Stamped to the source, overwriting", "Stamped", Src(), true, false, photos, "dst/Stamped/ is a symbolic link"},
      {"a sub-folder to the source's",
       "Stamped/sub",
       Src() + "sub",
       false,
       true,
       {"sub/q.jpg"},
       "dst/Stamped/sub/ is a symbolic link"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    QDir(Dst()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Dst() + k.link).path()));
    ASSERT_TRUE(QFile::link(k.target, Dst() + k.link));
    Settings.Common.Existing = k.overwrite ? exReplace : exNumber;
    Settings.Common.ScanSubfolders = k.recurse;
    for (int workers : {1, 4}) {
      SCOPED_TRACE(workers);
      Settings.Output.Workers = workers;
      Log.Calls.clear();
      const TBatchResult r = Run();
      EXPECT_EQ(FilesBelow(Src()), source);  // nothing ever written through the link
      QStringList all = photos;
      if (k.recurse) all << "sub/q.jpg";
      const QMap<QString, QStringList> lines = LinesByPhoto(Texts(), all);
      for (const QString& p : all) {
        ASSERT_EQ(lines.value(p).size(), 1) << p.toStdString() << ": " << lines.value(p).join('\n').toStdString();
        const QString expected = k.refused.contains(p) ? "src/" + p + " saving failed (" + k.reason + ")"
                                                       : "src/" + p + " successfully stamped";
        EXPECT_EQ(lines.value(p).first(), expected);
      }
      EXPECT_EQ(r.FailedCount, k.refused.size());
      EXPECT_EQ(r.StampedCount, all.size() - k.refused.size());
    }
  }
  Settings.Common.Existing = exNumber;
  Settings.Common.ScanSubfolders = false;
}

TEST_F(OutputSafety, StampedFolderSwappedForALinkDuringTheRun) {
  QStringList photos;
  for (int i = 0; i < 12; ++i) {
    photos << QString("p%1.jpg").arg(i, 2, 10, QChar('0'));
    Put(photos.last(), SmallPhoto(QColor(20 * i, 90, 160)));
  }
  const QStringList source = FilesBelow(Src());
  // Both ways a file waits for its name: unnamed, and under a hidden name in its folder.
  for (const auto& [workers, unnamed] : {std::pair{1, true}, {4, true}, {4, false}}) {
    SCOPED_TRACE(QString("%1 workers%2").arg(workers).arg(unnamed ? "" : ", named temporary files").toStdString());
    SetUnnamedTemporaryFiles(unnamed);
    QDir(Dst()).removeRecursively();
    Settings.Output.Workers = workers;
    Log.Calls.clear();
    // As the work on the sixth photo begins, Stamped/ is moved away and a
    // link to the source takes its place.
    std::atomic<bool> swapped{false};
    TBatchCallbacks cb = Window.Callbacks();
    cb.WorkBegins = [&](int index, const QString&) {
      if (index == 5 && !swapped.exchange(true)) {
        ASSERT_TRUE(QDir().rename(Dst() + "Stamped", Dst() + "moved"));
        ASSERT_TRUE(QFile::link(Src(), Dst() + "Stamped"));
      }
    };
    const TBatchResult r = RunBatch(Job, Settings, Log, cb);
    ASSERT_TRUE(swapped);
    EXPECT_EQ(FilesBelow(Src()), source);
    const QMap<QString, QStringList> lines = LinesByPhoto(Texts(), photos);
    QStringList stamped;
    for (int i = 0; i < photos.size(); ++i) {
      const QString& p = photos[i];
      ASSERT_EQ(lines.value(p).size(), 1) << p.toStdString() << ": " << lines.value(p).join('\n').toStdString();
      const QString line = lines.value(p).first();
      if (line == "src/" + p + " successfully stamped")
        stamped << p;
      else
        EXPECT_TRUE(line == "src/" + p + " saving failed (dst/Stamped/ is a symbolic link)" ||
                    line == "src/" + p + " saving failed (dst/Stamped/ was replaced during the run)")
            << line.toStdString();
      if (i >= 5) {
        EXPECT_NE(line, "src/" + p + " successfully stamped");
      }
    }
    // Every photo logged as stamped was named before the swap, in the folder
    // the log named then; none after it.
    EXPECT_EQ(FilesBelow(Dst() + "moved"), stamped);  // and nothing hidden left beside them
    EXPECT_EQ(QDir(Dst() + "moved").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), stamped);
    EXPECT_EQ(r.StampedCount, stamped.size());
    EXPECT_EQ(r.FailedCount, photos.size() - stamped.size());
  }
  SetUnnamedTemporaryFiles(true);
}

TEST_F(OutputSafety, SourceThatIsTheStampedFolderIsRefused) {
  Job.Source = Dst() + "Stamped/";
  ASSERT_TRUE(WriteFile(Job.Source + "a.jpg", SmallPhoto(Qt::red)));
  const TBatchResult r = Run();
  EXPECT_EQ(r.Outcome, boRefused);
  EXPECT_EQ(Window.EventsStartingWith("warning"),
            QStringList{"warning Output folder " + Dst() + "Stamped/ is the source folder or one of its sub-folders!"});
  EXPECT_EQ(FilesBelow(Dst()), QStringList{"Stamped/a.jpg"});
}

TEST_F(OutputSafety, UnstampedCopiesOfTwoRunsKeepEachOther) {
  // Two cards with photos of the same names, neither stampable (no date),
  // copied into one destination one after the other.
  Settings.Common.CopySkipped = true;
  Job.StampText = QStringList{"%date%"};
  const QString second = FDir.path() + "/card2/";
  ASSERT_TRUE(WriteFile(Src() + "p1.jpg", "card one"));
  ASSERT_TRUE(WriteFile(second + "p1.jpg", "card two"));
  Run();
  Job.Source = second;
  Run();
  EXPECT_EQ(FilesBelow(Dst() + "Unstamped"), (QStringList{"p1 (2).jpg", "p1.jpg"}));
  EXPECT_EQ(ReadFile(Dst() + "Unstamped/p1.jpg"), "card one");
  EXPECT_EQ(ReadFile(Dst() + "Unstamped/p1 (2).jpg"), "card two");
  // With overwriting, a regular file of that name is replaced.
  Settings.Common.Existing = exReplace;
  Run();
  EXPECT_EQ(FilesBelow(Dst() + "Unstamped"), (QStringList{"p1 (2).jpg", "p1.jpg"}));
  EXPECT_EQ(ReadFile(Dst() + "Unstamped/p1.jpg"), "card two");
}

TEST_F(OutputSafety, FoldersThatCannotBeMadeGiveEachPhotoOneLine) {
  Put("a.jpg", SmallPhoto(Qt::red));
  Put("b.jpg", "not a photo");
  Put("sub/c.jpg", SmallPhoto(Qt::blue));
  Settings.Common.CopySkipped = true;
  Settings.Common.ScanSubfolders = true;
  const QString blocked = "cannot create folder dst/%1/: Not a directory";
  struct Case {
    const char* blocked;  // the output folder a file stands in for
    QStringList lines;    // a's, b's and c's
  } cases[] = {
      {"Stamped",
       {"src/a.jpg saving failed (" + blocked.arg("Stamped") + ")",
        "src/b.jpg saving failed (" + blocked.arg("Stamped") + ")",
        "src/sub/c.jpg saving failed (" + blocked.arg("Stamped") + ")"}},
      {"Unstamped",
       {"src/a.jpg successfully stamped",
        "src/b.jpg loading failed (Not a JPEG file: starts with 0x6e 0x6f); copy failed (" + blocked.arg("Unstamped") +
            ")",
        "src/sub/c.jpg successfully stamped"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.blocked);
    QDir(Dst()).removeRecursively();
    ASSERT_TRUE(WriteFile(Dst() + k.blocked, "a file where the folder should be"));
    Log.Calls.clear();
    const TBatchResult r = Run();
    const QMap<QString, QStringList> lines = LinesByPhoto(Texts(), {"a.jpg", "b.jpg", "sub/c.jpg"});
    EXPECT_EQ(lines.value("a.jpg") + lines.value("b.jpg") + lines.value("sub/c.jpg"), k.lines);
    EXPECT_EQ(r.FailedCount, k.blocked == QString("Stamped") ? 3 : 1);
  }
  Settings.Common.ScanSubfolders = false;
}

TEST_F(OutputSafety, FullDiskGivesEachPhotoOneLine) {
  // A small file system of its own for the destination, where one can be mounted.
  QDir().mkpath(Dst());
  if (::mount("tmpfs", QFile::encodeName(Dst()).constData(), "tmpfs", 0, "size=600k") != 0)
    GTEST_SKIP() << "no small file system can be mounted here";
  struct Unmount {
    QByteArray at;
    ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
  } unmount{QFile::encodeName(Dst())};
  Settings.Common.CopySkipped = true;
  Settings.Log.AutoSave = false;
  QStringList photos;
  for (int i = 0; i < 8; ++i) {
    QImage noise(320, 320, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
      for (int x = 0; x < noise.width(); ++x)
        noise.setPixel(x, y, qRgb((x * 7 + y * 13 + i) * 31 % 256, (x ^ y) * 5 % 256, (x * y + i) % 256));
    photos << QString("p%1.jpg").arg(i);
    Put(photos.last(), EncodeJPEG(noise, 98));
  }
  const TBatchResult r = Run();
  const QMap<QString, QStringList> lines = LinesByPhoto(Texts(), photos);
  int failed = 0;
  for (const QString& p : photos) {
    ASSERT_EQ(lines.value(p).size(), 1) << p.toStdString() << ": " << lines.value(p).join('\n').toStdString();
    const QString line = lines.value(p).first();
    if (line == "src/" + p + " successfully stamped") {
      EXPECT_FALSE(QImage(Dst() + "Stamped/" + p).isNull()) << p.toStdString();
      continue;
    }
    ++failed;
    EXPECT_TRUE(line.startsWith("src/" + p + " saving failed (No space left on device)")) << line.toStdString();
  }
  EXPECT_GT(failed, 0);
  EXPECT_EQ(r.FailedCount, failed);
  // Nothing half-written or hidden is left.
  for (const QString& f : FilesBelow(Dst())) EXPECT_FALSE(QFileInfo(f).fileName().startsWith('.')) << f.toStdString();
}

TEST_F(OutputSafety, OutputSubFolderThatIsASourceFolderIsRefused) {
  // No link: the source's sub-folder is mounted where the stamped one goes.
  Put("a.jpg", SmallPhoto(Qt::red));
  Put("sub/b.jpg", SmallPhoto(Qt::blue));
  Settings.Common.ScanSubfolders = true;
  ASSERT_TRUE(QDir().mkpath(Dst() + "Stamped/sub"));
  if (::mount(QFile::encodeName(Src() + "sub").constData(), QFile::encodeName(Dst() + "Stamped/sub").constData(),
              nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "no folder can be mounted here";
  struct Unmount {
    QByteArray at;
    ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
  } unmount{QFile::encodeName(Dst() + "Stamped/sub")};
  const TBatchResult r = Run();
  EXPECT_EQ(FilesBelow(Src()), (QStringList{"a.jpg", "sub/b.jpg"}));
  const QMap<QString, QStringList> lines = LinesByPhoto(Texts(), {"a.jpg", "sub/b.jpg"});
  EXPECT_EQ(lines.value("a.jpg"), QStringList{"src/a.jpg successfully stamped"});
  EXPECT_EQ(lines.value("sub/b.jpg"),
            QStringList{"src/sub/b.jpg saving failed (dst/Stamped/sub/ is one of the source's folders)"});
  EXPECT_EQ(r.FailedCount, 1);
}

}  // namespace

#endif  // Q_OS_LINUX
