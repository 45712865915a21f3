// The batch run driven through fake callbacks over folders made from the
// sample photos: the checks, every step's log line, the copy rule, the counter
// and progress, cancel and exit, the finish and its system actions.
#include "tests/support/BatchRun.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

#include "platform/FormatSettings.h"
#include "platform/JPEGQuality.h"
#include "platform/JPEGStrips.h"
#include "stamp/StampRender.h"
#include "tests/support/TiffBuilder.h"

#include <QBuffer>

namespace {

const QString kPrefix = QStringLiteral("[2016.03.02 09:05] ");
const QString kRule(100, QChar('-'));

class BatchRun : public TBatchRunTest {
 protected:
  void SetUp() override {
    TBatchRunTest::SetUp();
    Log.UseTimeSeparator(':');
    Job.StampText = QStringList{"%date%", "Corvalen"};
    Job.Corner = scBottomRight;
    QDir().mkpath(Src());
  }
  QString Stamped(const QString& rel) const { return Dst() + "Stamped/" + rel; }
  QString Unstamped(const QString& rel) const { return Dst() + "Unstamped/" + rel; }

  void Put(const QString& rel, const QByteArray& bytes) { ASSERT_TRUE(WriteFile(Src() + rel, bytes)); }
  void PutSample(const QString& rel, const QString& sample) { Put(rel, ReadFile(Sample(sample))); }

  TBatchResult Run() { return RunBatch(Job, Settings, Log, Window.Callbacks()); }

  // The log calls from the first photo line to the closing rule, with the
  // photo folder shortened to "src/".
  std::vector<TLogCall> PhotoCalls() const {
    std::vector<TLogCall> out;
    for (size_t i = 3; i < Log.Calls.size() && Log.Calls[i].Text != kRule; ++i) {
      TLogCall c = Log.Calls[i];
      c.Text.replace(FDir.path() + "/", QString());
      out.push_back(c);
    }
    return out;
  }
};

TEST_F(BatchRun, ChecksRefuseInOrderWithTheirMessages) {
  struct Case {
    QString source, destination;
    bool photos;
    QStringList text;
    QString expected;
  };
  const QString placeholder = "<select pictures source folder to process...>";
  const QString root = QString(QDir::separator());
  // The source named through a link to the destination is the same folder.
  const QString link = FDir.path() + "/link-to-src";
  ASSERT_TRUE(QFile::link(QDir::cleanPath(Src()), link));
  const std::vector<Case> cases = {
      {placeholder, Dst(), true, {"x"}, "warning Please select source folder first!"},
      {"", Dst(), true, {"x"}, "warning Please select source folder first!"},
      {root, Dst(), true, {"x"}, "warning Please select source folder first!"},
      {Src(),
       "<select processed pictures destination folder...>",
       true,
       {"x"},
       "warning Please select destination folder first!"},
      {Src(), "", true, {"x"}, "warning Please select destination folder first!"},
      {Src(), root, true, {"x"}, "warning Please select destination folder first!"},
      // No photos is told before the empty text is looked at.
      {Src(), Dst(), false, {}, "information No photos found!"},
      // A source that is not there is named, before any search.
      {FDir.path() + "/does-not-exist/",
       Dst(),
       true,
       {"x"},
       "warning Source folder " + FDir.path() + "/does-not-exist/ does not exist!"},
      {Src(), Dst(), true, {}, "warning Please enter some text to stamp!"},
      {Src(), Dst(), true, {"", ""}, "warning Please enter some text to stamp!"},
      {Src(), Src(), true, {"x"}, "warning Destination folder is the same as the source folder!"},
      {link + "/", Src(), true, {"x"}, "warning Destination folder is the same as the source folder!"},
      {Src(), Src() + "../src/", true, {"x"}, "warning Destination folder is the same as the source folder!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.toStdString() + " / " + c.source.toStdString());
    QDir(Src()).removeRecursively();
    QDir().mkpath(Src());
    if (c.photos) PutSample("a.jpg", "cameras/Canon_40D.jpg");
    TFakeWindow window;
    Log.Calls.clear();
    Job.Source = c.source;
    Job.Destination = c.destination;
    Job.StampText = c.text;
    const TBatchResult r = RunBatch(Job, Settings, Log, window.Callbacks());
    EXPECT_EQ(r.Outcome, boRefused);
    EXPECT_EQ(window.EventsStartingWith("warning") + window.EventsStartingWith("information"), QStringList{c.expected});
    EXPECT_TRUE(window.EventsStartingWith("controls").isEmpty());
    EXPECT_TRUE(window.EventsStartingWith("show").isEmpty());
    EXPECT_TRUE(Log.Calls.empty());
    EXPECT_FALSE(QFileInfo::exists(Dst() + "Stamped"));
  }
  // After the search the counter shows zero of the count and the bar is reset:
  // its range runs from 0 to the photo count, never below 0.
  TFakeWindow window;
  Job = TBatchJob{Src(), Dst(), {}, scBottomRight, QPoint(20, 20)};
  QDir(Src()).removeRecursively();
  QDir().mkpath(Src());
  RunBatch(Job, Settings, Log, window.Callbacks());
  EXPECT_EQ(window.Events,
            (QStringList{"status0 ", "status1 0 of 0", "max 0", "pos 0", "information No photos found!"}));
}

TEST_F(BatchRun, EveryStepLogsInOrderAndSkipsAreCopied) {
  PutSample("a.jpg", "cameras/Canon_40D.jpg");
  Put("b.jpg", "this is not a photo");
  Put("c.jpg", DamagedExif(ReadFile(Sample("cameras/Canon_40D.jpg"))));
  PutSample("d.jpg", "xmp/no_exif.jpg");
  Put("e.jpg", WithDescription("cameras/Nikon_D70.jpg", "Party (stamped)"));
  Put("f.jpg", UndecodablePicture(ReadFile(Sample("cameras/Canon_40D.jpg"))));
  PutSample("g.jpeg", "cameras/Pentax_K10D.jpg");
  Job.StampText = QStringList{"%model%"};  // nothing left for a photo without EXIF
  Window.TickStep = 1250;                  // start at 1250, end at 2500: 1.25 s

  const TBatchResult r = Run();

  EXPECT_EQ(r.Outcome, boCompleted);
  EXPECT_EQ(r.PhotoCount, 7);
  EXPECT_EQ(r.StampedCount, 2);
  EXPECT_EQ(r.FailedCount, 3);  // b, c, f; skips are not failures
  ASSERT_GE(Log.Calls.size(), 3u);
  EXPECT_EQ(Log.Calls[0].Text, kRule);
  EXPECT_EQ(Log.Calls[1].Text, "Source: " + Src() + "; Destination: " + Dst() + "; Files: 7");
  EXPECT_TRUE(Log.Calls[1].Force && Log.Calls[1].Stamp);
  EXPECT_FALSE(Log.Calls[0].Stamp || Log.Calls[2].Stamp);

  const std::vector<TLogCall> calls = PhotoCalls();
  const QStringList expected = {
      "src/a.jpg successfully stamped",
      "src/b.jpg loading failed (",
      "src/c.jpg loading failed (Invalid TIFF data)",
      "src/d.jpg skipped with missing data",
      "src/e.jpg already stamped",
      "src/f.jpg decompression failed (",
      "src/g.jpeg successfully stamped",
  };
  ASSERT_EQ(calls.size(), size_t(expected.size()));
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(calls[i].Text.toStdString());
    EXPECT_TRUE(calls[i].Text.startsWith(expected[int(i)]));
    if (expected[int(i)].endsWith("(")) {  // some message in the brackets
      EXPECT_TRUE(calls[i].Text.endsWith(")") && calls[i].Text.size() > expected[int(i)].size() + 1);
    }
    EXPECT_EQ(calls[i].Force, !expected[int(i)].endsWith("successfully stamped"));
    EXPECT_TRUE(calls[i].Stamp);
  }
  // Closing rule, then the summary; the whole log carries the stamp prefixes.
  const size_t end = 3 + calls.size();
  ASSERT_EQ(Log.Calls.size(), end + 2);
  EXPECT_EQ(Log.Calls[end].Text, kRule);
  EXPECT_EQ(Log.Calls[end + 1].Text, "2 of 7 photos stamped successfully (2 skipped, 3 failed) in 00:00:01!");
  EXPECT_EQ(Log.Lines().at(1), kPrefix + Log.Calls[1].Text);
  EXPECT_EQ(Log.Lines().at(0), kRule);

  // Copy rule: every photo not stamped is copied unchanged, the stamped are not.
  EXPECT_EQ(FilesBelow(Dst() + "Unstamped"), (QStringList{"b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"}));
  for (const QString& n : FilesBelow(Dst() + "Unstamped")) EXPECT_EQ(ReadFile(Unstamped(n)), ReadFile(Src() + n));
  EXPECT_EQ(FilesBelow(Dst() + "Stamped"), (QStringList{"a.jpg", "g.jpeg"}));
  EXPECT_EQ(DescriptionOf(Stamped("a.jpg")), "(stamped)");

  // The counter and the bar move only after a stamped or missing-data photo.
  EXPECT_EQ(Window.EventsStartingWith("status1"),
            (QStringList{"status1 0 of 7", "status1 1 of 7", "status1 1 of 7", "status1 2 of 7"}));
  EXPECT_EQ(Window.EventsStartingWith("pos"), (QStringList{"pos 0", "pos 0", "pos 1", "pos 2", "pos 3"}));
  EXPECT_EQ(Window.EventsStartingWith("max"), (QStringList{"max 7"}));
  // Set-up, run and finish in their order.
  const QStringList order = Window.EventsStartingWith("controls") + Window.EventsStartingWith("show") +
                            Window.EventsStartingWith("hide") + Window.EventsStartingWith("information") +
                            Window.EventsStartingWith("open");
  EXPECT_EQ(order, (QStringList{"controls 0", "controls 1", "show", "hide",
                                "information 2 of 7 photos stamped successfully (2 skipped, 3 failed) in 00:00:01!",
                                "open " + Dst()}));
  EXPECT_LT(Window.Events.indexOf("controls 0"), Window.Events.indexOf("show"));
  EXPECT_LT(Window.Events.indexOf("hide"), Window.Events.indexOf("controls 1"));
  EXPECT_LT(Window.Events.indexOf("controls 1"), Window.Events.indexOf("open " + Dst()));
  EXPECT_TRUE(Window.Events.contains("status0 Stamping image \"a.jpg\"..."));
  EXPECT_EQ(Window.Events.last(), "open " + Dst());
  EXPECT_FALSE(Window.Processing);
  EXPECT_EQ(Window.PhotoList.size(), 7);
}

TEST_F(BatchRun, CopyRuleAndFailuresOnly) {
  PutSample("a.jpg", "cameras/Canon_40D.jpg");
  Put("b.jpg", "junk");
  Settings.Common.CopySkipped = false;
  Settings.Log.FailsOnly = true;
  const TBatchResult r = Run();
  EXPECT_EQ(r.StampedCount, 1);
  EXPECT_FALSE(QFileInfo::exists(Dst() + "Unstamped"));
  // Failures only: the success line is gone, the rest stays.
  QStringList texts;
  for (const QString& l : Log.Lines()) texts << QString(l).remove(kPrefix).remove(Src());
  EXPECT_EQ(texts.size(), 6);
  EXPECT_FALSE(texts.join("\n").contains("successfully stamped"));
  EXPECT_TRUE(texts.at(3).startsWith("b.jpg loading failed ("));
  EXPECT_EQ(texts.at(5), "1 of 2 photo stamped successfully (0 skipped, 1 failed) in 00:00:00!");

  // A copy that cannot be made is the copy's own line, and it turns a skip
  // (here: missing data) into a failure.
  QFile::remove(Src() + "b.jpg");
  PutSample("d.jpg", "xmp/no_exif.jpg");
  Job.StampText = QStringList{"%model%"};
  Settings.Common.CopySkipped = true;
  ASSERT_TRUE(WriteFile(Dst() + "Unstamped", "a file where the folder should be"));
  Log.Calls.clear();
  const TBatchResult again = Run();
  EXPECT_EQ(again.StampedCount, 1);
  EXPECT_EQ(again.FailedCount, 1);
  QStringList lines;
  for (const TLogCall& c : PhotoCalls())
    if (c.Force) lines << c.Text;
  EXPECT_EQ(
      lines,
      QStringList{
          "src/d.jpg skipped with missing data; copy failed (cannot create folder dst/Unstamped/: Not a directory)"});
}

TEST_F(BatchRun, MarkRules) {
  struct Case {
    QString before, after;
  } cases[] = {
      {"", "(stamped)"},
      {"Party", "Party (stamped)"},
      {"  Party \t", "Party (stamped)"},
      {"Party (stamped)", "Party (stamped)"},
      {"Party (stamped) ", "Party (stamped) "},  // left as it was, untrimmed
      {"(stamped)", "(stamped) (stamped)"},      // the test looks for the mark with its blank
      {"Party(stamped)", "Party(stamped) (stamped)"},
  };
  for (const Case& c : cases) EXPECT_EQ(MarkedDescription(c.before), c.after) << c.before.toStdString();

  // Through a forced run: the written photos carry exactly these descriptions.
  Settings.Common.ForceStamp = true;
  Put("a.jpg", WithDescription("cameras/Canon_40D.jpg", "(stamped)"));
  Put("b.jpg", WithDescription("cameras/Canon_40D.jpg", "Party"));
  Put("c.jpg", WithDescription("cameras/Canon_40D.jpg", "Party (stamped)"));
  EXPECT_EQ(Run().StampedCount, 3);
  EXPECT_EQ(DescriptionOf(Stamped("a.jpg")), "(stamped) (stamped)");
  EXPECT_EQ(DescriptionOf(Stamped("b.jpg")), "Party (stamped)");
  EXPECT_EQ(DescriptionOf(Stamped("c.jpg")), "Party (stamped)");

  // Without the mark switch the description is carried as it was.
  Settings.Common.MarkStamped = false;
  Settings.Common.Existing = exReplace;
  EXPECT_EQ(Run().StampedCount, 3);
  EXPECT_EQ(DescriptionOf(Stamped("b.jpg")), "Party");
}

TEST_F(BatchRun, AlreadyStampedIsSkippedUnlessForcedAndLeavesTheCounter) {
  Put("a.jpg", WithDescription("cameras/Canon_40D.jpg", "Trip (stamped)"));
  Put("b.jpg", WithDescription("cameras/Canon_40D.jpg", "(stamped)"));
  Put("c.jpg", WithDescription("cameras/Canon_40D.jpg", "(Stamped)"));  // case counts
  TBatchResult r = Run();
  EXPECT_EQ(r.StampedCount, 1);
  std::vector<TLogCall> calls = PhotoCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].Text, "src/a.jpg already stamped");
  EXPECT_EQ(calls[1].Text, "src/b.jpg already stamped");
  EXPECT_EQ(calls[2].Text, "src/c.jpg successfully stamped");
  EXPECT_EQ(FilesBelow(Dst() + "Unstamped"), (QStringList{"a.jpg", "b.jpg"}));

  // Only already-stamped photos: the counter and the bar stay where they started.
  QFile::remove(Src() + "c.jpg");
  Window.Events.clear();
  Log.Calls.clear();
  r = Run();
  EXPECT_EQ(r.StampedCount, 0);
  EXPECT_EQ(Window.EventsStartingWith("status1"), QStringList{"status1 0 of 2"});
  EXPECT_EQ(Window.EventsStartingWith("pos"), (QStringList{"pos 0", "pos 0"}));
  EXPECT_EQ(Log.Calls.back().Text, "No photos stamped! 2 skipped, 0 failed.");

  Settings.Common.ForceStamp = true;
  Log.Calls.clear();
  r = Run();
  EXPECT_EQ(r.StampedCount, 2);
}

TEST_F(BatchRun, CancelIsTakenOverBeforeTheNextPhoto) {
  // One photo at a time, so that the photo under way when the user acts is
  // the only one (ParallelRunTest has the run with many workers).
  Settings.Output.Workers = 1;
  for (const QString n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) PutSample(n, "cameras/Canon_40D.jpg");
  // The user confirms Cancel while b is under way.
  Window.OnStatus0 = [&](const QString& text) {
    if (text.contains("\"b.jpg\"")) Window.Stop = true;
  };
  const TBatchResult r = Run();
  EXPECT_EQ(r.Outcome, boStopped);
  EXPECT_EQ(r.StampedCount, 2);  // b is finished first
  EXPECT_EQ(FilesBelow(Dst() + "Stamped"), (QStringList{"a.jpg", "b.jpg"}));
  // The summary says where the run stopped.
  const QString stopped = "Stopped after 2 of 4 photos (2 stamped, 0 skipped, 0 failed) in 00:00:00.";
  EXPECT_EQ(Log.Calls.back().Text, stopped);
  EXPECT_TRUE(Window.Events.contains("information " + stopped));
  EXPECT_EQ(r.VisitedCount, 2);
  EXPECT_FALSE(Window.Processing);

  // Cancel answered No: the run goes on to the end.
  TFakeWindow no;
  Log.Calls.clear();
  Settings.Common.Existing = exReplace;
  EXPECT_EQ(RunBatch(Job, Settings, Log, no.Callbacks()).StampedCount, 4);

  // Confirmed while only photos that fail or are skipped remain: the request is
  // read before every photo, so the run ends before the next one.
  QDir(Src()).removeRecursively();
  PutSample("a.jpg", "cameras/Canon_40D.jpg");
  Put("b.jpg", "junk");
  Put("c.jpg", "junk");
  Put("d.jpg", WithDescription("cameras/Canon_40D.jpg", "(stamped)"));
  Put("e.jpg", WithDescription("cameras/Canon_40D.jpg", "(stamped)"));
  struct Case {
    const char* at;  // the photo under way when Cancel is confirmed
    int visited, failed, skipped;
    const char* summary;
  } cases[] = {
      {"b.jpg", 2, 1, 0, "Stopped after 2 of 5 photos (1 stamped, 0 skipped, 1 failed) in 00:00:00."},
      {"d.jpg", 4, 2, 1, "Stopped after 4 of 5 photos (1 stamped, 1 skipped, 2 failed) in 00:00:00."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    TFakeWindow late;
    late.OnStatus0 = [&](const QString& text) {
      if (text.contains(QStringLiteral("\"%1\"").arg(c.at))) late.Stop = true;
    };
    Log.Calls.clear();
    const TBatchResult r2 = RunBatch(Job, Settings, Log, late.Callbacks());
    EXPECT_EQ(r2.Outcome, boStopped);
    EXPECT_EQ(r2.VisitedCount, c.visited);
    EXPECT_EQ(r2.FailedCount, c.failed);
    EXPECT_EQ(r2.SkippedCount, c.skipped);
    EXPECT_EQ(Log.Calls.back().Text, c.summary);
  }
}

TEST_F(BatchRun, ConfirmedExitSkipsTheFinish) {
  Settings.Output.Workers = 1;  // a is the only photo under way
  for (const QString n : {"a.jpg", "b.jpg", "c.jpg"}) PutSample(n, "cameras/Canon_40D.jpg");
  Settings.Log.AutoSave = true;
  Settings.Common.Shutdown = true;
  // The main window's close query, answered Yes while a is under way.
  Window.OnStatus0 = [&](const QString& text) {
    if (text.contains("\"a.jpg\"")) {
      Window.Processing = false;
      Window.Closing = true;
    }
  };
  const TBatchResult r = Run();
  EXPECT_EQ(r.Outcome, boClosed);
  EXPECT_EQ(FilesBelow(Dst() + "Stamped"), QStringList{"a.jpg"});
  EXPECT_EQ(Log.Calls.back().Text, kRule);  // clean-up, no summary
  EXPECT_EQ(Window.PowerOffs, 0);
  EXPECT_TRUE(Window.OpenedFolders.isEmpty());
  EXPECT_TRUE(Window.EventsStartingWith("information").isEmpty());
  EXPECT_FALSE(QFileInfo::exists(Dst() + "201603020905.txt"));
  EXPECT_TRUE(Window.Events.contains("hide"));
  EXPECT_EQ(Window.EventsStartingWith("controls").last(), "controls 1");
}

TEST_F(BatchRun, UnguardedErrorCleansUpAndReachesTheCaller) {
  for (const QString n : {"a.jpg", "b.jpg"}) PutSample(n, "cameras/Canon_40D.jpg");
  Window.OnStatus0 = [&](const QString& text) {
    if (text.contains("\"b.jpg\"")) throw std::runtime_error("drawing failed");
  };
  EXPECT_THROW(Run(), std::runtime_error);
  EXPECT_EQ(Log.Calls.back().Text, kRule);
  EXPECT_FALSE(Window.Processing);
  EXPECT_EQ(Window.EventsStartingWith("controls"), (QStringList{"controls 0", "controls 1"}));
  EXPECT_TRUE(Window.Events.contains("hide"));
  EXPECT_TRUE(Window.OpenedFolders.isEmpty());
  EXPECT_TRUE(Window.EventsStartingWith("information").isEmpty());
}

TEST_F(BatchRun, SummaryWording) {
  const qint64 day = 86400000;
  struct Case {
    int stamped, count;
    qint64 ms;
    QChar sep;
    const char* text;
  } cases[] = {
      {0, 3, 2000, ':', "No photos stamped!"},
      {1, 3, 2000, ':', "1 of 3 photo stamped successfully in 00:00:02!"},
      {2, 3, 2999, ':', "2 of 3 photos stamped successfully in 00:00:02!"},
      {12, 345, 3 * 3600000 + 25 * 60000 + 7000, ':', "12 of 345 photos stamped successfully in 03:25:07!"},
      {5, 5, day + 3600000 + 3000, ':', "5 of 5 photos stamped successfully in 01:00:03!"},  // beyond 24 h
      {5, 5, 2 * day, ':', "5 of 5 photos stamped successfully in 00:00:00!"},
      {2, 2, 61000, '.', "2 of 2 photos stamped successfully in 00.01.01!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SummaryText(c.stamped, c.count, c.ms, c.sep).toStdString(), c.text);
  }
  EXPECT_EQ(DryRunSummaryText(0, 3), "Dry run: no photos would be stamped; nothing was written.");
  EXPECT_EQ(DryRunSummaryText(1, 3), "Dry run: 1 of 3 photo would be stamped; nothing was written.");
  EXPECT_EQ(DryRunSummaryText(2, 3), "Dry run: 2 of 3 photos would be stamped; nothing was written.");
  // Files left alone follow the summary, counted in words of their own.
  EXPECT_EQ(DryRunSummaryText(0, 3, 1),
            "Dry run: no photos would be stamped; nothing was written. 1 other file left alone.");
  TBatchResult others;
  others.Outcome = boCompleted;
  others.PhotoCount = others.VisitedCount = others.StampedCount = 2;
  others.OtherCount = 12;
  EXPECT_EQ(RunSummary(others), "2 of 2 photos stamped successfully in 00:00:00! 12 other files left alone.");
  EXPECT_EQ(CounterText(12, 345), "12 of 345");
  EXPECT_EQ(CounterText(1234567, 7654321), "1234567 of 7654321");

  // Through a run: the run's separator setting and a run of more than a day.
  PutSample("a.jpg", "cameras/Canon_40D.jpg");
  Settings.Format.TimeSeparator = ".";
  Window.TickStep = day + 2000;  // start reads day + 2 s, the end twice that
  Run();
  EXPECT_EQ(Log.Calls.back().Text, "1 of 1 photo stamped successfully in 00.00.02!");
  EXPECT_EQ(Log.Lines().back(), "[2016.03.02 09.05] 1 of 1 photo stamped successfully in 00.00.02!");
  EXPECT_EQ(Log.Format().TimeSeparator, QChar('.'));  // stays after the run
}

// No process-wide state: the separators a run sets stay with its log, and a
// run whose setting is empty starts from them.
TEST_F(BatchRun, AnEmptySeparatorKeepsTheOneTheLastRunLeft) {
  PutSample("a.jpg", "cameras/Canon_40D.jpg");
  Settings.Format.TimeSeparator = ".";
  Run();
  Settings.Format.TimeSeparator = "";
  const TBatchResult r = Run();
  EXPECT_EQ(r.Format.TimeSeparator, QChar('.'));
  EXPECT_EQ(Log.Lines().back(), "[2016.03.02 09.05] 1 of 1 photo stamped successfully in 00.00.00!");
  TRecordingLog fresh(Settings);
  EXPECT_EQ(fresh.Format().TimeSeparator, SystemFormatSettings().TimeSeparator);
}

TEST(RunSummary, SaysWhatBecameOfEveryVisitedPhoto) {
  struct Case {
    TBatchOutcome outcome;
    int count, visited, stamped, skipped, failed;
    const char* text;
  } cases[] = {
      // Every photo stamped: the plain summary.
      {boCompleted, 3, 3, 3, 0, 0, "3 of 3 photos stamped successfully in 00:00:12!"},
      {boCompleted, 30, 30, 28, 1, 1, "28 of 30 photos stamped successfully (1 skipped, 1 failed) in 00:00:12!"},
      {boCompleted, 3, 3, 1, 2, 0, "1 of 3 photo stamped successfully (2 skipped, 0 failed) in 00:00:12!"},
      {boCompleted, 3, 3, 0, 3, 0, "No photos stamped! 3 skipped, 0 failed."},
      // Written, but with a piece of metadata missing: a failure, not a success.
      {boCompleted, 3, 3, 3, 0, 1, "2 of 3 photos stamped successfully (0 skipped, 1 failed) in 00:00:12!"},
      {boStopped, 200, 30, 28, 1, 1, "Stopped after 30 of 200 photos (28 stamped, 1 skipped, 1 failed) in 00:00:12."},
      {boStopped, 200, 0, 0, 0, 0, "Stopped after 0 of 200 photos (0 stamped, 0 skipped, 0 failed) in 00:00:12."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TBatchResult r;
    r.Outcome = c.outcome;
    r.PhotoCount = c.count;
    r.VisitedCount = c.visited;
    r.StampedCount = c.stamped;
    r.SkippedCount = c.skipped;
    r.FailedCount = c.failed;
    r.ElapsedMs = 12500;
    r.Format.TimeSeparator = ':';
    EXPECT_EQ(RunSummary(r).toStdString(), c.text);
  }
}

TEST_F(BatchRun, TheResultCountsEveryVisitedPhotoOnce) {
  PutSample("a.jpg", "cameras/Canon_40D.jpg");
  PutSample("b.jpg", "xmp/no_exif.jpg");  // missing data with "%model%"
  Put("c.jpg", "junk");
  Put("d.jpg", WithDescription("cameras/Canon_40D.jpg", "(stamped)"));
  Job.StampText = QStringList{"%model%"};  // nothing left for a photo without EXIF
  const TBatchResult r = Run();
  EXPECT_EQ(r.Outcome, boCompleted);
  EXPECT_EQ(r.VisitedCount, 4);
  EXPECT_EQ(r.StampedCount, 1);
  EXPECT_EQ(r.SkippedCount, 2);
  EXPECT_EQ(r.FailedCount, 1);
  EXPECT_EQ(Log.Calls.back().Text, RunSummary(r));
  EXPECT_EQ(Log.Calls.back().Text.toStdString(),
            "1 of 4 photo stamped successfully (2 skipped, 1 failed) in 00:00:00!");
  // The window hears of each photo before it is worked on, in list order.
  QStringList begun;
  TFakeWindow window;
  TBatchCallbacks cb = window.Callbacks();
  TRunRecorder recorder;
  recorder.OnBegun = [&](int index, int count, const QString& photo) {
    begun << QStringLiteral("%1/%2 %3").arg(index).arg(count).arg(QFileInfo(photo).fileName());
  };
  cb.Observer = &recorder;
  Settings.Common.Existing = exReplace;
  RunBatch(Job, Settings, Log, cb);
  EXPECT_EQ(begun, (QStringList{"0/4 a.jpg", "1/4 b.jpg", "2/4 c.jpg", "3/4 d.jpg"}));
}

TEST_F(BatchRun, AutoSaveNamesInTheSameMinute) {
  PutSample("a.jpg", "cameras/Canon_40D.jpg");
  Settings.Log.AutoSave = true;
  Settings.Common.Existing = exReplace;
  const QString name = Dst() + "201603020905.txt";
  EXPECT_EQ(AutoSaveLogName(Dst(), Window.Now), name);
  Run();
  const QByteArray first = ReadFile(name);
  EXPECT_TRUE(first.endsWith("1 of 1 photo stamped successfully in 00:00:00!\r\n"));
  EXPECT_EQ(first, Log.SavedBytes());
  // A second run in the same minute keeps the first log and takes the next free name.
  Window.Now = Window.Now.addSecs(20);
  Run();
  EXPECT_EQ(ReadFile(name), first);
  const QByteArray second = ReadFile(Dst() + "201603020905 (2).txt");
  EXPECT_EQ(second, Log.SavedBytes());
  EXPECT_GT(second.size(), first.size());

  // A destination where no log can be written: a forced line with the
  // system's reason, and the finish goes on. Root ignores permissions, so the
  // run's file access is made to go through them (see TFileAccessAsNobody).
  Window.Now = QDateTime(QDate(2016, 3, 2), QTime(10, 0));
  const auto open = kEveryoneAll;
  const auto readOnly = kEveryoneReads;
  QFile::setPermissions(FDir.path(), readOnly | QFileDevice::WriteOwner);
  QFile::setPermissions(Src(), readOnly);
  QFile::setPermissions(Dst() + "Stamped", open);
  QFile::setPermissions(Dst(), readOnly);
  Log.Calls.clear();
  Window.Events.clear();
  TBatchResult r;
  {
    TFileAccessAsNobody nobody;
    r = Run();
  }
  QFile::setPermissions(Dst(), readOnly | QFileDevice::WriteOwner);
  EXPECT_EQ(r.StampedCount, 1);
  const TLogCall& last = Log.Calls.back();
  EXPECT_EQ(last.Text, "Saving log file " + Dst() + "201603021000.txt failed (Permission denied)");
  EXPECT_TRUE(last.Force);
  EXPECT_TRUE(last.Stamp);
  EXPECT_EQ(r.LogSaveError, "Permission denied");
  EXPECT_FALSE(Window.EventsStartingWith("information").isEmpty());
  EXPECT_FALSE(QFileInfo::exists(Dst() + "201603021000.txt"));
}

TEST_F(BatchRun, ShutdownAndOpenFolderOnlyThroughCallbacks) {
  PutSample("a.jpg", "cameras/Canon_40D.jpg");
  Settings.Common.Shutdown = true;
  Settings.Log.AutoSave = true;
  Run();
  EXPECT_EQ(Window.PowerOffs, 1);
  EXPECT_TRUE(Window.OpenedFolders.isEmpty());
  EXPECT_TRUE(Window.EventsStartingWith("information").isEmpty());
  EXPECT_EQ(Log.Calls.back().Text, "1 of 1 photo stamped successfully in 00:00:00!");
  EXPECT_TRUE(QFileInfo::exists(Dst() + "201603020905.txt"));
  EXPECT_EQ(Window.Events.last(), "poweroff");

  Settings.Common.Shutdown = false;
  Settings.Common.OpenFolder = false;
  Window = TFakeWindow();
  Run();
  EXPECT_EQ(Window.PowerOffs, 0);
  EXPECT_TRUE(Window.OpenedFolders.isEmpty());
  EXPECT_EQ(Window.EventsStartingWith("information").size(), 1);

  Settings.Common.OpenFolder = true;
  Window = TFakeWindow();
  Run();
  EXPECT_EQ(Window.OpenedFolders, QStringList{Dst()});
}

TEST_F(BatchRun, OutputsNeverNameThePhotoItself) {
  // The destination is the source's parent and the stamped folder name is the
  // source folder's: each stamped path names its photo, and the stamped
  // folder is the source itself, so the run is refused before it starts.
  PutSample("a.jpg", "cameras/Canon_40D.jpg");
  Put("b.jpg", "junk");
  const QByteArray a = ReadFile(Src() + "a.jpg"), b = ReadFile(Src() + "b.jpg");
  struct Case {
    QString destination, stampedDir, unstampedDir;
  } cases[] = {
      {FDir.path() + "/", "src/", "src/"},
      {FDir.path() + "/./", "src/", "src/"},  // another spelling of the same folder
      {FDir.path() + "/src/../", "src/", "src/"},
  };
  for (const Case& c : cases) {
    for (bool overwrite : {false, true}) {
      SCOPED_TRACE(c.destination.toStdString() + (overwrite ? " overwrite" : ""));
      Settings.Common.Existing = overwrite ? exReplace : exNumber;
      Settings.Output.StampedDir = c.stampedDir;
      Settings.Output.UnstampedDir = c.unstampedDir;
      Job.Destination = c.destination;
      for (const QString& f : FilesBelow(Src()))
        if (f != "a.jpg" && f != "b.jpg") QFile::remove(Src() + f);
      Window = TFakeWindow();
      const TBatchResult r = Run();
      EXPECT_EQ(r.Outcome, boRefused);
      EXPECT_EQ(r.StampedCount, 0);
      EXPECT_EQ(
          Window.EventsStartingWith("warning Output folder " + c.destination + "src/ is the source folder").size(), 1);
      EXPECT_EQ(ReadFile(Src() + "a.jpg"), a);
      EXPECT_EQ(ReadFile(Src() + "b.jpg"), b);
      EXPECT_EQ(FilesBelow(Src()), (QStringList{"a.jpg", "b.jpg"}));
    }
  }
}

TEST_F(BatchRun, UnwritableTargetsFailCleanly) {
  PutSample("a.jpg", "cameras/Canon_40D.jpg");
  PutSample("sub/b.jpg", "cameras/Canon_40D.jpg");
  Settings.Common.ScanSubfolders = true;

  // A destination whose stamped folder cannot be made.
  ASSERT_TRUE(WriteFile(Dst() + "Stamped", "not a folder"));
  TBatchResult r = Run();
  EXPECT_EQ(r.StampedCount, 0);
  EXPECT_EQ(r.FailedCount, 2);
  std::vector<TLogCall> calls = PhotoCalls();
  ASSERT_EQ(calls.size(), 2u);
  // One line per photo, with the photo, the folder and the system's reason.
  EXPECT_EQ(calls[0].Text, "src/a.jpg saving failed (cannot create folder dst/Stamped/: Not a directory)");
  EXPECT_EQ(calls[1].Text, "src/sub/b.jpg saving failed (cannot create folder dst/Stamped/: Not a directory)");
  EXPECT_TRUE(calls[0].Force && calls[0].Stamp);
  QFile::remove(Dst() + "Stamped");

  // A stamped path taken by a folder, with overwriting on: the save fails,
  // nothing half-written is left, the photo is copied instead.
  ASSERT_TRUE(QDir().mkpath(Stamped("a.jpg")));
  Settings.Common.Existing = exReplace;
  Log.Calls.clear();
  r = Run();
  EXPECT_EQ(r.StampedCount, 1);
  calls = PhotoCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].Text.startsWith("src/a.jpg saving failed (")) << calls[0].Text.toStdString();
  EXPECT_TRUE(calls[0].Force);
  EXPECT_EQ(FilesBelow(Dst() + "Stamped"), QStringList{"sub/b.jpg"});
  EXPECT_EQ(FilesBelow(Dst() + "Unstamped"), QStringList{"a.jpg"});

  // A read-only destination. Root ignores permissions, so the run's file
  // access is made to go through them (see TFileAccessAsNobody).
  QDir(Dst()).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(Dst()));
  const auto readable = kEveryoneReads;
  QFile::setPermissions(FDir.path(), readable | QFileDevice::WriteOwner);
  QFile::setPermissions(Dst(), readable);
  {
    TFileAccessAsNobody nobody;
    ASSERT_FALSE(QDir().mkpath(Dst() + "probe"));
    Log.Calls.clear();
    r = Run();
  }
  EXPECT_EQ(r.StampedCount, 0);
  EXPECT_EQ(r.FailedCount, 2);
  calls = PhotoCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Text, "src/a.jpg saving failed (cannot create folder dst/Stamped/: Permission denied)");
  EXPECT_EQ(calls[1].Text, "src/sub/b.jpg saving failed (cannot create folder dst/Stamped/: Permission denied)");
  EXPECT_TRUE(FilesBelow(Dst()).isEmpty());
  QFile::setPermissions(Dst(), readable | QFileDevice::WriteOwner);
}

TEST_F(BatchRun, KeepMetaDecidesWhatTravelsBesideExif) {
  PutSample("a.jpg", "iptc/canon_hdr_NO.jpg");  // EXIF with thumbnail, IPTC, XMP
  PutSample("b.jpg", "cameras/Canon_40D.jpg");  // ICC profile
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "KeepMETA on" : "KeepMETA off");
    QDir(Dst()).removeRecursively();
    Settings.Common.KeepMETA = keep;
    ASSERT_EQ(Run().StampedCount, 2);
    TJPEGImageEx source, out;
    source.LoadFromFile(Src() + "a.jpg");
    out.LoadFromFile(Stamped("a.jpg"));
    EXPECT_EQ(out.ExifData().CameraModel(), source.ExifData().CameraModel());
    EXPECT_EQ(out.ExifData().ImageDescription(), "(stamped)");
    EXPECT_EQ(out.IPTCData().Empty(), !keep);
    EXPECT_EQ(out.XMPPacket().Empty(), !keep);
    EXPECT_EQ(out.ExifData().HasThumbnail() && !out.ExifData().Thumbnail().Empty(), keep);
    // The colour profile always travels: without it the colours would change.
    TJPEGImageEx icc;
    icc.LoadFromFile(Stamped("b.jpg"));
    EXPECT_FALSE(icc.ICCProfile().isEmpty());
    TJPEGImageEx iccSource;
    iccSource.LoadFromFile(Src() + "b.jpg");
    EXPECT_EQ(icc.ICCProfile(), iccSource.ICCProfile());
  }
}

// A photo whose EXIF fills its segment to a few bytes, with a thumbnail that
// cannot be decoded (a JPEG without a frame): once stamped and marked, the
// block no longer fits with the thumbnail, which cannot be made smaller. The
// photo is stamped without it, and the log says so before the success line.
TEST_F(BatchRun, AThumbnailLeftOutIsLogged) {
  const QByteArray thumbnail("\xFF\xD8\xFF\xFE\x00\x06thumb\xFF\xD9", 13);
  auto block = [&](int commentSize) {
    TTiffLayout t;
    const int exif = t.AddDir(), ifd1 = t.AddDir();
    t.Pointer(0, ttExifOffset, exif);
    t.nextOfFirst = ifd1;
    t.Add(exif, ttUserComment, dtUndefined, uint32_t(commentSize), QByteArray(commentSize, 'c'));
    t.Add(ifd1, ttCompression, dtWord, 1, t.U16({6}));
    t.dirs[size_t(ifd1)].push_back({ttJPEGInterchangeFormat, dtLongWord, 1, {}, -1, 0});
    t.Add(ifd1, ttJPEGInterchangeFormatLength, dtLongWord, 1, t.U32({unsigned(thumbnail.size())}));
    t.dirs[size_t(ifd1)][1].rawOffset = int(t.TrailerOffset());
    t.trailer = thumbnail;
    return t.Build();
  };
  const int overhead = int(block(0).size());
  const QByteArray exif = block(65527 - 8 - overhead);
  ASSERT_EQ(exif.size(), 65527 - 8);
  const QByteArray plain = SmallPhoto();
  Put("a.jpg", plain.left(2) + QByteArray("\xFF\xE1", 2) + char((exif.size() + 8) >> 8) +
                   char((exif.size() + 8) & 0xFF) + QByteArray("Exif\0\0", 6) + exif + plain.mid(2));
  {
    TJPEGImageEx source;
    source.LoadFromFile(Src() + "a.jpg");
    ASSERT_TRUE(source.ExifData().HasThumbnail());
    EXPECT_EQ(source.ExifData().Thumbnail().Data(), thumbnail);
  }
  ASSERT_EQ(Run().StampedCount, 1);
  const std::vector<TLogCall> calls = PhotoCalls();
  std::vector<QString> texts;
  for (const TLogCall& c : calls) texts.push_back(c.Text);
  const auto left = std::find_if(texts.begin(), texts.end(), [](const QString& t) { return t.contains("thumbnail"); });
  ASSERT_NE(left, texts.end());
  EXPECT_TRUE(left->endsWith("a.jpg thumbnail left out: the EXIF data does not fit one JPEG segment with it"))
      << left->toStdString();
  ASSERT_NE(left + 1, texts.end());
  EXPECT_TRUE((left + 1)->endsWith("a.jpg successfully stamped")) << (left + 1)->toStdString();
  TJPEGImageEx out;
  out.LoadFromFile(Stamped("a.jpg"));
  EXPECT_FALSE(out.ExifData().HasThumbnail());
  EXPECT_EQ(out.ExifData().Sections(esDetails).Find(ttUserComment)->DataSize(), 65527 - 8 - overhead);
}

// A thumbnail IFD1 declares but that cannot be read is named in the log too.
TEST_F(BatchRun, AnUnreadableThumbnailIsLogged) {
  TTiffLayout t;
  t.Ascii(0, ttMake, "NIKON");
  const int ifd1 = t.AddDir();
  t.nextOfFirst = ifd1;
  t.Add(ifd1, ttCompression, dtWord, 1, t.U16({6}));
  t.Add(ifd1, ttJPEGInterchangeFormat, dtLongWord, 1, t.U32({0x7000}));
  t.Add(ifd1, ttJPEGInterchangeFormatLength, dtLongWord, 1, t.U32({2000}));
  const QByteArray exif = QByteArray("Exif\0\0", 6) + t.Build();
  const QByteArray plain = SmallPhoto();
  Put("a.jpg", plain.left(2) + QByteArray("\xFF\xE1", 2) + char((exif.size() + 2) >> 8) +
                   char((exif.size() + 2) & 0xFF) + exif + plain.mid(2));
  ASSERT_EQ(Run().StampedCount, 1);
  QStringList texts;
  for (const TLogCall& c : PhotoCalls()) texts << c.Text;
  const qsizetype at = texts.indexOf(QRegularExpression(".*thumbnail.*"));
  ASSERT_GE(at, 0) << texts.join('\n').toStdString();
  EXPECT_TRUE(texts[at].endsWith("a.jpg thumbnail left out: it cannot be read in the photo"))
      << texts[at].toStdString();
  EXPECT_TRUE(texts.last().endsWith("a.jpg successfully stamped")) << texts.last().toStdString();
}

// The bytes of the first XMP packet in a JPEG, from its header to its trailer.
QByteArray PacketOf(const QByteArray& jpeg) {
  const qsizetype begin = jpeg.indexOf("<?xpacket begin");
  const qsizetype end = jpeg.indexOf("<?xpacket end", begin);
  return begin >= 0 && end > begin ? jpeg.mid(begin, end - begin) : QByteArray();
}

TEST_F(BatchRun, UnreadableXmpIsCarriedAsItIs) {
  QByteArray photo = ReadFile(Sample("xmp/BlueSquare.jpg"));
  const qsizetype at = photo.indexOf("<x:xmpmeta");
  ASSERT_GT(at, 0);
  photo.replace(at, 12, "<x:xmpmetaXX");  // the packet no longer parses
  Put("a.jpg", photo);
  Job.StampText = QStringList{"Corvalen"};
  const TBatchResult r = Run();
  EXPECT_EQ(r.StampedCount, 1);
  EXPECT_EQ(r.FailedCount, 0);
  EXPECT_TRUE(DescriptionOf(Stamped("a.jpg")).endsWith(" (stamped)"));
  EXPECT_EQ(PacketOf(ReadFile(Stamped("a.jpg"))), PacketOf(photo));
  EXPECT_FALSE(PacketOf(photo).isEmpty());
}

}  // namespace

// The run streams each photo from the decoder through the stamp into the
// encoder and writes the metadata around the encoder's header; the file it
// writes is the one that stamping the whole decoded photo and saving it with
// the same metadata gives (for the photos whose sampling that path keeps).
TEST_F(BatchRun, StreamedOutputIsTheWholePictureSave) {
  Job.StampText = QStringList{"Corvalen", "stamp 2026"};  // no tags: the lines are the text
  // 4:2:0 photos: EXIF with thumbnail and a large maker note, XMP with an
  // ICC profile, turned photos.
  const QStringList samples{
      "cameras/Canon_PowerShot_S40.jpg", "cameras/Konica_Minolta_DiMAGE_Z3.jpg", "xmp/BlueSquare.jpg",
      "orientation/landscape_6.jpg",     "orientation/portrait_8.jpg",           "orientation/landscape_3.jpg"};
  for (const bool box : {false, true})
    for (const QString& sample : samples) {
      SCOPED_TRACE(sample.toStdString() + (box ? " with box" : ""));
      QDir(Src()).removeRecursively();
      QDir(Dst()).removeRecursively();
      PutSample("a.jpg", sample);
      Settings.SFont.Background = box;
      Settings.SFont.Size = QStringLiteral("Auto");  // fits the small samples too
      ASSERT_EQ(Run().StampedCount, 1);

      TJPEGImageEx source;
      source.LoadFromFile(Src() + "a.jpg");
      ASSERT_EQ(ReadJPEGFrame(source.Data()).HSampling[0], 2);
      ASSERT_EQ(ReadJPEGFrame(source.Data()).VSampling[0], 2);
      source.ExifData().SetImageDescription(MarkedDescription(source.ExifData().ImageDescription()));
      QImage picture = source.ToImage();
      TStampRenderer renderer;
      renderer.PrepareStampFont(Settings);
      // Drawn in the photo's own colours, as the run draws it.
      const TStampPlan plan = renderer.PlanStamp(picture.size(), Job.StampText, Job.Corner, QPoint(20, 20),
                                                 int(source.ExifData().Orientation()), Settings);
      ASSERT_FALSE(plan.Empty());
      plan.InProfile(source.ICCProfile()).BlendInto(picture);
      TJPEGImageEx whole;
      whole.Assign(picture);
      whole.SetExifData(source.ExifData());
      if (!source.IPTCData().Empty()) whole.SetIPTCData(source.IPTCData());
      if (!source.XMPPacket().Empty()) whole.SetXMPPacket(source.XMPPacket());
      if (source.ExifData().HasThumbnail()) whole.ExifData().SetThumbnail(&source.ExifData().Thumbnail());
      if (!source.ICCProfile().isEmpty()) whole.SetICCProfile(source.ICCProfile());
      whole.CarrySegmentsFrom(source);  // what else the photo's file holds
      whole.CompressionQuality =
          Settings.Output.SameQuality ? EstimateJPEGQuality(source.Data()) : Settings.Output.Quality;
      QBuffer expected;
      expected.open(QIODevice::ReadWrite);
      whole.SaveToStream(expected);
      EXPECT_TRUE(ReadFile(Stamped("a.jpg")) == expected.data());
    }
}

TEST_F(BatchRun, PhotosKeepTheirSamplingAndGrayStaysGray) {
  // A gray photo made here; the samples bring 4:2:2 and 4:4:4.
  TJPEGStripEncoder encoder;
  TJPEGEncodeOptions gray;
  gray.Grayscale = true;
  encoder.Start(120, 80, gray);
  QImage rows(120, 80, QImage::Format_RGB32);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x) rows.setPixel(x, y, qRgb(x * 2, x * 2, x * 2));
  encoder.WriteStrip(rows);
  encoder.Finish();
  Put("gray.jpg", encoder.TakeOutput());
  PutSample("422.jpg", "gps/DSCN0010.jpg");
  PutSample("444.jpg", "orientation/landscape_1.jpg");
  PutSample("420.jpg", "cameras/Sony_HDR-HC3.jpg");
  PutSample("440.jpg", "cameras/Panasonic_DMC-FZ30.jpg");
  for (const bool optimize : {false, true}) {
    SCOPED_TRACE(optimize ? "smaller files" : "standard tables");
    QDir(Dst()).removeRecursively();
    Settings.Output.Optimize = optimize;
    ASSERT_EQ(Run().StampedCount, 5);
    const struct {
      const char* name;
      int components, h, v;
    } expected[] = {
        {"gray.jpg", 1, 1, 1}, {"422.jpg", 3, 2, 1}, {"444.jpg", 3, 1, 1}, {"420.jpg", 3, 2, 2}, {"440.jpg", 3, 1, 2}};
    for (const auto& e : expected) {
      SCOPED_TRACE(e.name);
      const TJPEGFrameInfo frame = ReadJPEGFrame(ReadFile(Stamped(e.name)));
      EXPECT_EQ(frame.Color, e.components == 1 ? ccGray : ccYCbCr);
      ASSERT_EQ(frame.Components, e.components);
      EXPECT_EQ(frame.HSampling[0], e.h);
      EXPECT_EQ(frame.VSampling[0], e.v);
    }
  }
  // Smaller files: the same pixels in fewer bytes.
  const QByteArray small = ReadFile(Stamped("422.jpg"));
  Settings.Output.Optimize = false;
  QDir(Dst()).removeRecursively();
  ASSERT_EQ(Run().StampedCount, 5);
  const QByteArray standard = ReadFile(Stamped("422.jpg"));
  EXPECT_LT(small.size(), standard.size());
  TJPEGImage a, b;
  a.SetData(small);
  b.SetData(standard);
  EXPECT_TRUE(a.ToImage() == b.ToImage());
}
