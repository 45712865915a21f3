// A run over a few hundred photos accounts for every one of them: one log line
// each, the counter and the result at the right numbers, one output each.
// (bench/longrun does the same over thousands of photos and watches memory.)
#include "tests/support/BatchRun.h"

#include <QColor>
#include <QSet>

#include "platform/FormatSettings.h"

namespace {

TEST(LongRun, EveryPhotoIsAccountedFor) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TSettings settings;
  settings.SetDefaults();
  settings.Log.FailsOnly = false;
  settings.Common.OpenFolder = false;
  TRecordingLog log(settings);
  TFakeWindow window;
  TBatchJob job;
  job.Source = dir.path() + "/src/";
  job.Destination = dir.path() + "/dst/";
  job.StampText = QStringList{"Corvalen"};
  job.Offset = QPoint(2, 2);  // room for the stamp on a small photo

  // Every 25th photo is no photo at all: it fails to load and is copied.
  const int count = 300;
  QImage img(96, 32, QImage::Format_RGB32);
  img.fill(QColor(10, 120, 60));
  const QByteArray photo = EncodeJPEG(img, 80);
  QSet<QString> broken;
  for (int i = 0; i < count; ++i) {
    const QString name = QString("p%1.jpg").arg(i, 4, 10, QChar('0'));
    const bool bad = i % 25 == 7;
    if (bad) broken << name;
    ASSERT_TRUE(WriteFile(job.Source + name, bad ? QByteArray("not a photo") : photo));
  }

  const TBatchResult r = RunBatch(job, settings, log, window.Callbacks());

  const int good = count - int(broken.size());
  EXPECT_EQ(r.Outcome, boCompleted);
  EXPECT_EQ(r.PhotoCount, count);
  EXPECT_EQ(r.StampedCount, good);
  EXPECT_EQ(r.FailedCount, int(broken.size()));

  // One line per photo, saying what became of it.
  QHash<QString, QStringList> linesOf;
  for (const TLogCall& c : log.Calls)
    if (c.Text.startsWith(job.Source)) linesOf[c.Text.mid(job.Source.size()).section(' ', 0, 0)] << c.Text;
  ASSERT_EQ(linesOf.size(), count);
  for (auto it = linesOf.cbegin(); it != linesOf.cend(); ++it) {
    ASSERT_EQ(it.value().size(), 1) << it.key().toStdString();
    const QString expected = broken.contains(it.key()) ? " loading failed (" : " successfully stamped";
    EXPECT_TRUE(it.value().first().contains(expected)) << it.value().first().toStdString();
  }
  EXPECT_TRUE(
      log.Calls.back().Text.startsWith(QString("%1 of %2 photos stamped successfully (0 skipped, %3 failed) in ")
                                           .arg(good)
                                           .arg(count)
                                           .arg(broken.size())))
      << log.Calls.back().Text.toStdString();
  EXPECT_EQ(window.EventsStartingWith("status1").last(), "status1 " + CounterText(good, count));
  EXPECT_EQ(window.EventsStartingWith("pos").last(), QString("pos %1").arg(good));

  // One output per photo: stamped, or copied unchanged.
  EXPECT_EQ(FilesBelow(job.Destination + "Stamped").size(), good);
  QStringList copied = FilesBelow(job.Destination + "Unstamped");
  QStringList expectedCopies(broken.cbegin(), broken.cend());
  copied.sort();
  expectedCopies.sort();
  EXPECT_EQ(copied, expectedCopies);
}

}  // namespace
