// A run with many workers against the same run with one: the same log line
// for line, the same counts and events, the same names and bytes on disk,
// over a tree of sample photos with sub-folders, photos that cannot be
// stamped or read, and names that are taken. Then what only a parallel run
// can get wrong: the stamp's carried font size, a stop while photos are under
// way, a worker that throws, the hold while a question is open, and how far
// the workers may run ahead of a slow photo.
#include "tests/support/BatchRun.h"

#include <QDirIterator>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/FormatSettings.h"
#include "stamp/StampRender.h"

namespace {

// What a user sees of a run and what it leaves on disk.
struct TSeen {
  TBatchResult Result;
  QStringList Lines;                // every log call: force, stamp, text (the destination shown as DST/)
  QStringList Events;               // the window's events
  QMap<QString, QByteArray> Files;  // below the destination, hidden ones too
};

class ParallelRun : public TBatchRunTest {
 protected:
  void SetUp() override {
    TBatchRunTest::SetUp();
    if (HasFatalFailure()) return;
    Log.UseTimeSeparator(':');
    Settings.Common.OpenFolder = false;
    Settings.Common.ScanSubfolders = true;
    // Two lines under "Auto": which line is the longest depends on the size
    // the photo before ended with.
    Job.StampText = QStringList{"%date% %time%", "%model%"};
    QDir().mkpath(Src());
  }

  void Put(const QString& rel, const QByteArray& bytes) { ASSERT_TRUE(WriteFile(Src() + rel, bytes)); }

  // A logo with soft edges, a PNG or an SVG, outside the source.
  QString Logo(bool svg) {
    const QString path = FDir.filePath(svg ? "logo.svg" : "logo.png");
    if (svg) {
      WriteFile(path,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"20\"><circle cx=\"10\" cy=\"10\" "
                "r=\"9\" fill=\"#2060c0\" opacity=\"0.7\"/><rect x=\"18\" y=\"4\" width=\"11\" height=\"12\" "
                "fill=\"#f0c000\"/></svg>");
    } else {
      QImage logo(30, 20, QImage::Format_ARGB32);
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) logo.setPixel(x, y, qRgba(255 - 8 * x, 40, 12 * y, 8 * x + 12 * y));
      logo.save(path, "PNG");
    }
    return path;
  }

  // Every sample in its sub-folder, and beside them a file that is no photo,
  // a picture cut in half, an unreadable EXIF block, a photo stamped before,
  // one too small for its stamp, and two whose free names cross.
  void PutSampleTree() {
    QDirIterator it(QStringLiteral(CORVALEN_SAMPLES_DIR), {"*.jpg"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      Put(QDir(QStringLiteral(CORVALEN_SAMPLES_DIR)).relativeFilePath(path), ReadFile(path));
    }
    const QByteArray canon = ReadFile(Sample("cameras/Canon_40D.jpg"));
    Put("odd/notes.jpg", "not a photo");
    Put("odd/half.jpg", UndecodablePicture(canon));
    Put("odd/badexif.jpg", DamagedExif(canon));
    Put("odd/again.jpeg", WithDescription("cameras/Canon_40D.jpg", "Trip (stamped)"));
    Put("odd/tiny.jpg", SmallPhoto(Qt::green, 24, 16));
    Put("a.jpg", ReadFile(Sample("gps/DSCN0010.jpg")));
    Put("a (2).jpg", ReadFile(Sample("gps/DSCN0010.jpg")));
  }

  // What the destination holds before each run: a's name is taken by a link
  // (never replaced, nor written through), the Nikon's by an earlier file.
  void PutDestination(const QString& dst) {
    ASSERT_TRUE(WriteFile(dst + "Stamped/cameras/Nikon_D70.jpg", "an earlier file"));
    ASSERT_TRUE(QFile::link(dst + "nowhere.jpg", dst + "Stamped/a.jpg"));
  }

  TSeen RunInto(const QString& dst, int workers, TBatchCallbacks* extra = nullptr) {
    TSeen seen;
    Settings.Output.Workers = workers;
    Job.Destination = dst;
    TRecordingLog log(Settings);
    TFakeWindow window;
    TBatchCallbacks cb = window.Callbacks();
    if (extra && extra->WorkBegins) cb.WorkBegins = extra->WorkBegins;
    seen.Result = RunBatch(Job, Settings, log, cb);
    for (const TLogCall& c : log.Calls)
      seen.Lines << QStringLiteral("%1%2 %3").arg(c.Force).arg(c.Stamp).arg(QString(c.Text).replace(dst, "DST/"));
    seen.Events = window.Events;
    for (QString& e : seen.Events) e.replace(dst, "DST/");
    QDirIterator files(dst, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString path = files.next();
      seen.Files.insert(QDir(dst).relativeFilePath(path), ReadFile(path));
    }
    return seen;
  }

  static void ExpectSame(const TSeen& one, const TSeen& many) {
    EXPECT_EQ(many.Lines, one.Lines);
    EXPECT_EQ(many.Events, one.Events);
    EXPECT_EQ(many.Result.StampedCount, one.Result.StampedCount);
    EXPECT_EQ(many.Result.KeptCount, one.Result.KeptCount);
    EXPECT_EQ(many.Result.FailedCount, one.Result.FailedCount);
    EXPECT_EQ(many.Result.SkippedCount, one.Result.SkippedCount);
    EXPECT_EQ(many.Result.VisitedCount, one.Result.VisitedCount);
    EXPECT_EQ(many.Files.keys(), one.Files.keys());
    for (auto it = one.Files.cbegin(); it != one.Files.cend(); ++it)
      EXPECT_TRUE(many.Files.value(it.key()) == it.value()) << it.key().toStdString() << " differs";
  }
};

TEST_F(ParallelRun, SameLogCountsNamesAndBytesAsOneWorker) {
  PutSampleTree();
  struct Case {
    const char* what;
    std::function<void(TSettings&, TBatchJob&)> set;
  };
  const Case cases[] = {
      {"defaults, copies of what is not stamped", [](TSettings&, TBatchJob&) {}},
      {"failures only, overwriting, no copies, fitted tables (the memory gate)",
       [](TSettings& s, TBatchJob&) {
         s.Output.Optimize = true;
         s.Log.FailsOnly = true;
         s.Common.Existing = exReplace;
         s.Common.CopySkipped = false;
       }},
      {"skipping what is in the destination", [](TSettings& s, TBatchJob&) { s.Common.Existing = exSkip; }},
      {"forced, EXIF only, a fixed size, the background box",
       [](TSettings& s, TBatchJob&) {
         s.Common.ForceStamp = true;
         s.Common.KeepMETA = false;
         s.SFont.Size = "30";
         s.SFont.Background = true;
       }},
      {"outline, shadow and see-through text in the centre, the photo's number",
       [](TSettings& s, TBatchJob& j) {
         s.SFont.Outline = true;
         s.SFont.Shadow = true;
         s.SFont.TextOpacity = 60;
         j.Corner = scCenter;
         j.StampText = QStringList{"%counter% %model%", "%date%"};
       }},
      {"the photos' own blocks kept outside the stamp", [](TSettings& s, TBatchJob&) { s.Output.Lossless = true; }},
      {"a translucent logo above the text, the photos' own blocks kept",
       [this](TSettings& s, TBatchJob&) {
         s.Logo.File = Logo(false);
         s.Logo.Layout = "Above";
         s.Logo.Opacity = 70;
         s.Output.Lossless = true;
       }},
      {"an SVG logo alone",
       [this](TSettings& s, TBatchJob&) {
         s.Logo.File = Logo(true);
         s.Logo.Layout = "Alone";
         s.Logo.Position = scBottomCenter;
       }},
      {"a dry run", [](TSettings&, TBatchJob& j) { j.DryRun = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings.SetDefaults();
    Settings.Log.FailsOnly = false;
    Settings.Common.OpenFolder = false;
    Settings.Common.ScanSubfolders = true;
    Job.DryRun = false;
    Job.Corner = scBottomRight;
    Job.StampText = QStringList{"%date% %time%", "%model%"};
    c.set(Settings, Job);
    const QString root = FDir.filePath(QString::number(&c - cases)) + "/";
    PutDestination(root + "one/");
    PutDestination(root + "many/");
    const TSeen one = RunInto(root + "one/", 1);
    const TSeen many = RunInto(root + "many/", 4);
    EXPECT_EQ(one.Result.Workers, 1);
    EXPECT_EQ(many.Result.Workers, 4);
    ASSERT_GE(one.Result.VisitedCount, 49);
    EXPECT_GT(one.Result.StampedCount, 0);
    ExpectSame(one, many);
    if (!Job.DryRun) {
      // The names crossed as a one-worker run crosses them, and nothing was
      // left under a temporary name.
      EXPECT_EQ(many.Files.contains("Stamped/a (3).jpg"), Settings.Common.Existing.Kind() != exReplace);
      for (const QString& name : many.Files.keys())
        EXPECT_FALSE(name.section('/', -1).startsWith('.')) << name.toStdString();
    }
  }
}

// Under "Auto" the longest of several lines is measured at the size the photo
// before ended with. Two lines are chosen whose order turns between the
// first photo's size and the size a photo ends with: identical photos then
// get different stamps depending on what came before them, and a worker that
// starts fresh must not give its photo the wrong one.
TEST_F(ParallelRun, TheCarriedFontSizeGivesEachPhotoTheStampOfOneWorker) {
  Settings.SFont.AutoSize = 30;
  const QByteArray photo = ReadFile(Sample("gps/DSCN0010.jpg"));  // 640 x 480
  TStampRenderer renderer;
  renderer.PrepareStampFont(Settings);
  const TStampRenderer::TCarryOver fresh = renderer.CarryOver();
  QStringList lines;
  for (int narrow = 4; narrow < 80 && lines.isEmpty(); ++narrow)
    for (int wide = 1; wide < 30 && lines.isEmpty(); ++wide) {
      const QStringList candidate{QString(narrow, 'l'), QString(wide, 'W')};
      renderer.Restore(fresh);
      const int atFirst = renderer.LongestLine(candidate);
      renderer.PlaceStamp(QSize(640, 480), candidate, 3, QPoint(20, 20), 1, Settings);
      if (renderer.LongestLine(candidate) != atFirst) lines = candidate;
    }
  ASSERT_FALSE(lines.isEmpty()) << "no two lines whose order turns with the size";
  Job.StampText = lines;
  for (int i = 0; i < 9; ++i) Put(QString("p%1.jpg").arg(i), photo);

  const TSeen one = RunInto(FDir.filePath("one/"), 1);
  ASSERT_EQ(one.Result.StampedCount, 9);
  // The carried size matters: the first photo's stamp is not the second's.
  EXPECT_NE(one.Files.value("Stamped/p0.jpg"), one.Files.value("Stamped/p1.jpg"));
  EXPECT_EQ(one.Files.value("Stamped/p1.jpg"), one.Files.value("Stamped/p8.jpg"));
  EXPECT_EQ(one.Result.Replanned, 0);
  for (const int workers : {2, 3, 9}) {
    SCOPED_TRACE(workers);
    const TSeen many = RunInto(FDir.filePath(QString("many%1/").arg(workers)), workers);
    ExpectSame(one, many);
    // Each worker's first photo was planned from the fresh size: done again.
    EXPECT_GE(many.Result.Replanned, 1);
    EXPECT_LT(many.Result.Replanned, 9);
  }
}

// The largest photo of the look-ahead is begun first; the log, the events and
// the files are still those of a one-worker run.
TEST_F(ParallelRun, TheLargestPhotoStartsFirstAndTheCommitKeepsListOrder) {
  Job.StampText = QStringList{"Corvalen"};
  for (int i = 0; i < 8; ++i)
    Put(QString("p%1.jpg").arg(i),
        i == 2 ? ReadFile(Sample("gps/DSCN0010.jpg")) : SmallPhoto(QColor(i * 20, 90, 40), 160, 120));
  const TSeen one = RunInto(FDir.filePath("one/"), 1);
  ASSERT_EQ(one.Result.StampedCount, 8);
  std::mutex m;
  QList<int> begun;
  TBatchCallbacks cb;
  cb.WorkBegins = [&](int index, const QString&) {
    std::lock_guard<std::mutex> lock(m);
    begun << index;
  };
  const TSeen many = RunInto(FDir.filePath("many/"), 2, &cb);
  ExpectSame(one, many);
  // Two workers, four photos ahead: the large one and the first go first.
  ASSERT_EQ(begun.size(), 8);
  EXPECT_EQ(QSet<int>(begun.begin(), begun.begin() + 2), (QSet<int>{0, 2}));
}

TEST_F(ParallelRun, AStopLetsThePhotosUnderWayFinishAndStartsNoOther) {
  Job.StampText = QStringList{"Corvalen"};
  const int count = 40, workers = 3;
  for (int i = 0; i < count; ++i)
    Put(QString("p%1.jpg").arg(i, 2, 10, QChar('0')), SmallPhoto(QColor(i * 6, 90, 40), 320, 240));
  Settings.Output.Workers = workers;
  // Cancel is confirmed as the sixth photo shows as under way.
  Window.OnStatus0 = [&](const QString& text) {
    if (text.contains("\"p05.jpg\"")) Window.Stop = true;
  };
  const TBatchResult r = RunBatch(Job, Settings, Log, Window.Callbacks());
  EXPECT_EQ(r.Outcome, boStopped);
  // Every photo that was under way is finished and committed; no more than
  // the workers' window beyond the sixth had started.
  EXPECT_GE(r.VisitedCount, 6);
  EXPECT_LE(r.VisitedCount, 6 + 2 * workers);
  EXPECT_EQ(r.StampedCount, r.VisitedCount);
  QStringList stamped, logged;
  for (int i = 0; i < r.VisitedCount; ++i) stamped << QString("p%1.jpg").arg(i, 2, 10, QChar('0'));
  for (const TLogCall& c : Log.Calls)
    if (c.Text.endsWith(" successfully stamped")) logged << QFileInfo(c.Text.section(' ', 0, 0)).fileName();
  EXPECT_EQ(logged, stamped);
  // Exactly the committed photos are on disk, and nothing temporary.
  EXPECT_EQ(FilesBelow(Dst()), [&] {
    QStringList l;
    for (const QString& s : stamped) l << "Stamped/" + s;
    return l;
  }());
  EXPECT_EQ(Log.Calls.back().Text,
            QString("Stopped after %1 of %2 photos (%1 stamped, 0 skipped, 0 failed) in 00:00:00.")
                .arg(r.VisitedCount)
                .arg(count));
  EXPECT_FALSE(Window.Processing);
}

TEST_F(ParallelRun, AWorkerThatThrowsEndsTheRunAtItsPhotosTurn) {
  Job.StampText = QStringList{"Corvalen"};
  for (int i = 0; i < 16; ++i)
    Put(QString("p%1.jpg").arg(i, 2, 10, QChar('0')), SmallPhoto(QColor(i * 9, 50, 90), 320, 240));
  Settings.Output.Workers = 3;
  TBatchCallbacks cb = Window.Callbacks();
  cb.WorkBegins = [](int index, const QString&) {
    if (index == 4) throw std::runtime_error("out of luck");
  };
  try {
    RunBatch(Job, Settings, Log, cb);
    ADD_FAILURE() << "no error reached the caller";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "out of luck");
  }
  // The photos before it are committed; it and the ones under way with it
  // leave nothing, not even a temporary file.
  EXPECT_EQ(FilesBelow(Dst()),
            (QStringList{"Stamped/p00.jpg", "Stamped/p01.jpg", "Stamped/p02.jpg", "Stamped/p03.jpg"}));
  int lines = 0;
  for (const TLogCall& c : Log.Calls) lines += c.Text.endsWith(" successfully stamped");
  EXPECT_EQ(lines, 4);
  // The clean-up ran, and nothing of the finish.
  EXPECT_EQ(Log.Calls.back().Text, QString(100, QChar('-')));
  EXPECT_FALSE(Window.Processing);
  EXPECT_EQ(Window.EventsStartingWith("controls"), (QStringList{"controls 0", "controls 1"}));
  EXPECT_TRUE(Window.Events.contains("hide"));
  EXPECT_TRUE(Window.EventsStartingWith("information").isEmpty());
}

TEST_F(ParallelRun, NoPhotoStartsWhileHeldAndNoneRunsFarAheadOfASlowOne) {
  Job.StampText = QStringList{"Corvalen"};
  const int count = 30, workers = 3;
  for (int i = 0; i < count; ++i)
    Put(QString("p%1.jpg").arg(i, 2, 10, QChar('0')), SmallPhoto(QColor(i * 8, 20, 70), 160, 120));
  Settings.Output.Workers = workers;
  TBatchCallbacks cb = Window.Callbacks();
  // A question is open for the first ten looks: nothing may start meanwhile.
  std::atomic<int> looks{0}, looksAtFirstStart{-1}, furthest{-1};
  std::atomic<bool> firstDone{false};
  cb.HoldNewPhotos = [&] { return ++looks <= 10; };
  cb.WorkBegins = [&](int index, const QString&) {
    int none = -1;
    looksAtFirstStart.compare_exchange_strong(none, looks.load());
    // The first photo is slow: meanwhile the others may run only so far ahead.
    if (index == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      firstDone = true;
    } else if (!firstDone) {
      for (int seen = furthest; index > seen && !furthest.compare_exchange_weak(seen, index);) {
      }
    }
  };
  const TBatchResult r = RunBatch(Job, Settings, Log, cb);
  EXPECT_EQ(r.StampedCount, count);
  EXPECT_GT(looksAtFirstStart, 10);
  EXPECT_GE(furthest, 1);                // the others did go on
  EXPECT_LE(furthest, 2 * workers - 1);  // but not beyond the window
}

}  // namespace
