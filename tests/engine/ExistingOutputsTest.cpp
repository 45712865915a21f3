// Stamped files already in the destination: numbered, replaced or kept as
// the settings choose, or as answered to the one question a run asks (in the
// turn of the first such photo, with the count found so far); the answer goes
// for the rest of the run, and a cancel there stops it before that photo.
#include "tests/support/BatchRun.h"

#include <QFileInfo>

namespace {

// The window's side of the question: answers as told and notes what it was asked.
struct TAnsweringWindow : TFakeWindow {
  TExistingAnswer Answer = eaNumber;
  std::vector<TExistingQuestion> Asked;
  TExistingAnswer ExistingOutputs(const TExistingQuestion& question) override {
    Asked.push_back(question);
    return Answer;
  }
};

class ExistingOutputs : public TBatchRunTest {
 protected:
  void SetUp() override {
    TBatchRunTest::SetUp();
    Job.StampText = QStringList{"Corvalen"};
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) ASSERT_TRUE(WriteFile(Src() + name, SmallPhoto()));
  }
  // b and d were stamped by an earlier run.
  void PutEarlierOutputs() {
    QDir(Dst()).removeRecursively();
    for (const char* name : {"b.jpg", "d.jpg"}) ASSERT_TRUE(WriteFile(Old(name), Earlier()));
  }
  static QByteArray Earlier() { return SmallPhoto(QColor(200, 30, 30)); }
  QString Old(const QString& name) const { return Dst() + "Stamped/" + name; }
  TBatchResult Run(TAnsweringWindow& window) {
    Log.Calls.clear();
    return RunBatch(Job, Settings, Log, window.Callbacks());
  }
  bool Logged(const QString& text) const {
    for (const TLogCall& c : Log.Calls)
      if (c.Text == text) return true;
    return false;
  }
};

TEST_F(ExistingOutputs, EachChoiceAndEachAnswerGoesForEveryPhotoOfTheRun) {
  const QStringList all{"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
  const struct {
    TExistingKind chosen;
    TExistingAnswer answer;  // to the question, where there is one
    TExistingKind applied;
  } cases[] = {
      {exNumber, eaNumber, exNumber}, {exReplace, eaNumber, exReplace}, {exSkip, eaNumber, exSkip},
      {exAsk, eaNumber, exNumber},    {exAsk, eaReplace, exReplace},    {exAsk, eaSkip, exSkip},
  };
  for (const auto& c : cases) {
    for (int workers : {1, 4}) {
      SCOPED_TRACE(TExistingOutputs(c.chosen).Text().toStdString() + " answered " + std::to_string(c.answer) +
                   " with " + std::to_string(workers) + " workers");
      PutEarlierOutputs();
      Settings.Common.Existing = c.chosen;
      Settings.Output.Workers = workers;
      TAnsweringWindow window;
      window.Answer = c.answer;
      const TBatchResult r = Run(window);

      // One question, in b's turn, or none.
      ASSERT_EQ(window.Asked.size(), c.chosen == exAsk ? 1u : 0u);
      if (c.chosen == exAsk) {
        const TExistingQuestion& q = window.Asked.front();
        EXPECT_EQ(q.Index, 1);
        EXPECT_EQ(q.Photo, Src() + "b.jpg");
        EXPECT_EQ(q.Output, Old("b.jpg"));
        EXPECT_EQ(q.Existing, 2);
        EXPECT_EQ(q.PhotoCount, 4);
      }
      EXPECT_EQ(r.Outcome, boCompleted);
      QStringList files = all;
      if (c.applied == exNumber)
        files << "b (2).jpg"
              << "d (2).jpg";
      files.sort();
      EXPECT_EQ(FilesBelow(Dst() + "Stamped"), files);
      // The earlier outputs are kept but where replaced.
      for (const char* name : {"b.jpg", "d.jpg"})
        EXPECT_EQ(ReadFile(Old(name)) == Earlier(), c.applied != exReplace) << name;
      EXPECT_EQ(r.KeptCount, c.applied == exSkip ? 2 : 0);
      EXPECT_EQ(r.StampedCount, c.applied == exSkip ? 2 : 4);
      EXPECT_EQ(Logged(Src() + "d.jpg already stamped in the destination"), c.applied == exSkip);
    }
  }
}

TEST_F(ExistingOutputs, TheQuestionsLogLineAndACancelThere) {
  Settings.Common.Existing = exAsk;
  PutEarlierOutputs();
  TAnsweringWindow answered;
  answered.Answer = eaReplace;
  Run(answered);
  EXPECT_TRUE(Logged("Stamped files already in the destination: replaced"));

  for (int workers : {1, 4}) {
    SCOPED_TRACE(workers);
    PutEarlierOutputs();
    Settings.Output.Workers = workers;
    TAnsweringWindow window;
    window.Answer = eaCancel;
    const TBatchResult r = Run(window);
    EXPECT_EQ(window.Asked.size(), 1u);
    EXPECT_EQ(r.Outcome, boStopped);
    EXPECT_EQ(r.VisitedCount, 1);
    // a before the question; nothing of b, nor of c and d under way beside it.
    EXPECT_EQ(FilesBelow(Dst() + "Stamped"), (QStringList{"a.jpg", "b.jpg", "d.jpg"}));
    EXPECT_EQ(ReadFile(Old("b.jpg")), Earlier());
    EXPECT_FALSE(QFileInfo::exists(Dst() + "Unstamped"));
  }

  // A dry run asks nothing and names as numbering does.
  PutEarlierOutputs();
  Job.DryRun = true;
  TAnsweringWindow dry;
  const TBatchResult r = Run(dry);
  EXPECT_TRUE(dry.Asked.empty());
  EXPECT_EQ(r.StampedCount, 4);
  bool numbered = false;
  for (const TLogCall& c : Log.Calls) numbered = numbered || c.Text.contains("Stamped/b (2).jpg");
  EXPECT_TRUE(numbered);
}

}  // namespace
