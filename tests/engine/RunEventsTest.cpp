// The run's events: one run with every kind of outcome, recorded, and the
// counts it reports checked against what it told.
#include "tests/support/BatchRun.h"

#include <QFileInfo>

#include "engine/RunEvents.h"

namespace {

class RunEvents : public TBatchRunTest {
 protected:
  void SetUp() override {
    TBatchRunTest::SetUp();
    Job.StampText = QStringList{"%model%"};  // nothing left for a photo without EXIF
    QDir().mkpath(Src());
  }
  // The path is used as it stands, so callers put Src() or the destination in front. A failed
  // write ends only this helper, not the test that called it.
  void Put(const QString& rel, const QByteArray& bytes) { ASSERT_TRUE(WriteFile(rel, bytes)); }
  // The recorder listens beside the fake window's callbacks. It is not emptied here, so a second
  // run in one test needs a new one first.
  TBatchResult Run() {
    TBatchCallbacks cb = Window.Callbacks();
    cb.Observer = &Recorder;
    return RunBatch(Job, Settings, Log, cb);
  }
  TRunRecorder Recorder;
};

// Six photos, a to f, cover stamped, kept, two ways to be skipped and two ways to fail. The names
// sort in the order of the table, which lets outcome i be checked against row i.
TEST_F(RunEvents, EveryOutcomeIsToldOnceAndTheCountsAreThoseTold) {
  const QByteArray canon = ReadFile(Sample("cameras/Canon_40D.jpg"));
  Put(Src() + "a.jpg", canon);
  Put(Src() + "b.jpg", "this is not a photo");
  Put(Src() + "c.jpg", ReadFile(Sample("xmp/no_exif.jpg")));
  Put(Src() + "d.jpg", WithDescription("cameras/Nikon_D70.jpg", "Party (stamped)"));
  Put(Src() + "e.jpg", UndecodablePicture(canon));
  Put(Src() + "f.jpg", canon);
  Put(Dst() + "Stamped/f.jpg", canon);  // whole, so kept
  Settings.Common.Existing = exSkip;

  const TBatchResult r = Run();

  struct Case {
    QString name;
    TPhotoKind kind;
    TPhotoReason reason;
    // Whether the event names a stamped file, names a copy under Unstamped, and carries a system
    // reason. The kept f.jpg has none of these, although its file is in the destination.
    bool output, copy, why;
  };
  const std::vector<Case> cases = {
      {"a.jpg", pkStamped, prNone, true, false, false},        {"b.jpg", pkFailed, prLoading, false, true, true},
      {"c.jpg", pkSkipped, prMissingData, false, true, false}, {"d.jpg", pkSkipped, prMarked, false, true, false},
      {"e.jpg", pkFailed, prDecoding, false, true, true},      {"f.jpg", pkKept, prInDestination, false, false, false},
  };
  // These must stop the test on a mismatch, since the loop below indexes both lists by row.
  ASSERT_EQ(Recorder.Done.size(), cases.size());
  ASSERT_EQ(Recorder.Begun.size(), qsizetype(cases.size()));
  // Summed from the recorded outcomes alone, then held against both the result and the last event.
  TRunCounts counted;
  for (size_t i = 0; i < cases.size(); ++i) {
    const TPhotoDone& d = Recorder.Done[i];
    const Case& c = cases[i];
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(d.Index, int(i));
    EXPECT_EQ(d.Photo, Src() + c.name);
    EXPECT_EQ(Recorder.Begun.at(qsizetype(i)), d.Photo);
    EXPECT_EQ(d.Kind, c.kind);
    EXPECT_EQ(d.Reason, c.reason);
    EXPECT_EQ(d.Output, c.output ? Dst() + "Stamped/" + c.name : QString());
    EXPECT_EQ(d.Copy, c.copy ? Dst() + "Unstamped/" + c.name : QString());
    EXPECT_EQ(!d.SystemReason.isEmpty(), c.why);
    EXPECT_TRUE(d.Copy.isEmpty() || QFileInfo::exists(d.Copy));
    EXPECT_TRUE(d.Output.isEmpty() || QFileInfo::exists(d.Output));
    counted.Add(d);
  }

  // The result and the run's last event say what the outcomes told.
  EXPECT_EQ(r.VisitedCount, counted.Visited);
  // The result's StampedCount matches Written, the photos whose output was written; the event also
  // carries a separate Stamped count.
  EXPECT_EQ(r.StampedCount, counted.Written);
  EXPECT_EQ(r.KeptCount, counted.Kept);
  EXPECT_EQ(r.SkippedCount, counted.Skipped);
  EXPECT_EQ(r.FailedCount, counted.Failed);
  EXPECT_EQ(counted.Visited, 6);
  // Each photo falls into exactly one group: 1 written (a), 1 kept (f), 2 skipped (c, d) and 2
  // failed (b, e) make 6.
  EXPECT_EQ(counted.Written + counted.Kept + counted.Skipped + counted.Failed, counted.Visited);
  ASSERT_EQ(Recorder.Finished.size(), 1u);
  const TRunDone& done = Recorder.Finished.front();
  EXPECT_EQ(done.Counts.Visited, counted.Visited);
  EXPECT_EQ(done.Counts.Written, counted.Written);
  EXPECT_EQ(done.Counts.Stamped, counted.Stamped);
  EXPECT_EQ(done.Counts.Kept, counted.Kept);
  EXPECT_EQ(done.Counts.Skipped, counted.Skipped);
  EXPECT_EQ(done.Counts.Failed, counted.Failed);
  EXPECT_EQ(done.PhotoCount, 6);
  EXPECT_FALSE(done.Stopped);
  EXPECT_FALSE(done.DryRun);
  // The progress counts the photos that moved it, of all found.
  ASSERT_FALSE(Recorder.Moves.isEmpty());
  // The first number of the last move equals how many moves were told, so no step is left out or
  // told twice.
  EXPECT_EQ(Recorder.Moves.last(), qMakePair(int(Recorder.Moves.size()), 6));
  EXPECT_EQ(Log.Calls.back().Text, RunSummary(r));

  // A dry run tells the same outcomes without writing anything, but for the
  // picture it does not decode.
  Recorder = TRunRecorder();
  Job.DryRun = true;
  // A new destination, because under exSkip the a.jpg stamped by the first run would now be kept
  // instead of stamped. f.jpg is put there again so that it is still kept.
  Job.Destination = FDir.path() + "/dry/";
  Put(Job.Destination + "Stamped/f.jpg", canon);
  Run();
  ASSERT_EQ(Recorder.Done.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name.toStdString());
    // Only e.jpg changes: its broken picture goes unnoticed, so it is told as stamped with no
    // reason. b.jpg still fails, as loading takes place in a dry run too.
    const bool decoded = cases[i].reason == prDecoding;
    EXPECT_EQ(Recorder.Done[i].Kind, decoded ? pkStamped : cases[i].kind);
    EXPECT_EQ(Recorder.Done[i].Reason, decoded ? prNone : cases[i].reason);
  }
  ASSERT_EQ(Recorder.Finished.size(), 1u);
  EXPECT_TRUE(Recorder.Finished.front().DryRun);
}

}  // namespace
