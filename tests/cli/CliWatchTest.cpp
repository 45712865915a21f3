// `corvalen watch`: photos copied in slowly are stamped once each, whole, and
// never while they grow; the outputs inside the source are not taken for
// photos; a restart finds the finished work. The watch is stopped by
// conditions, never by the clock: the times below only bound a failure.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>

#include <atomic>
#include <thread>

#include "cli/CliWatch.h"
#include "formats/PictureFormats.h"
#include "tests/support/BatchRun.h"

namespace {

class CliWatch : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    SettingsFile = FDir.filePath("corvalen.conf");
    ASSERT_TRUE(WriteFile(SettingsFile, "[Log]\nAutoSave = 0\n"));
    QDir().mkpath(Src());
  }
  QString Src() const { return FDir.path() + "/src/"; }
  // Inside the source: its outputs must not come back as photos.
  QString Dst() const { return Src() + "out/"; }
  QString Output(const QString& name) const { return Dst() + "Stamped/" + name; }

  // Watches until done() holds (then a few more looks), or a minute passes.
  int Watch(const std::function<bool()>& done) {
    Out.clear();
    Err.clear();
    TStampCommandIO io;
    io.Out = [this](const QString& s) { Out << s; };
    io.Err = [this](const QString& s) { Err << s; };
    const QDeadlineTimer limit(60000);
    QElapsedTimer after;
    const auto stop = [&] {
      if (limit.hasExpired()) return true;
      if (!after.isValid() && done()) after.start();
      return after.isValid() && after.elapsed() > 4 * kSettleMs;
    };
    return RunWatchCommand({"--settings", SettingsFile, "--settle", QString::number(kSettleMs), "--verbose", "--text",
                            "watched", Src(), Dst()},
                           io, stop);
  }

  int LinesWith(const QString& photo, const QString& what) const {
    int n = 0;
    for (const QString& line : Out) n += line.contains(Src() + photo + " " + what);
    return n;
  }

  static constexpr int kSettleMs = 150;
  QTemporaryDir FDir;
  QString SettingsFile;
  QStringList Out, Err;
};

// A photo written in pieces, each checked to have no output yet before the
// next one follows; the pauses are long beside the settle time.
void WriteSlowly(const QString& path, const QByteArray& bytes, const QString& output, std::atomic<int>& early) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return;
  const qsizetype piece = bytes.size() / 5 + 1;
  for (qsizetype at = 0; at < bytes.size(); at += piece) {
    f.write(bytes.mid(at, piece));
    f.flush();
    if (at + piece < bytes.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      early += QFileInfo::exists(output);
    }
  }
}

TEST_F(CliWatch, StampsSlowCopiesOnceWholeAndNothingStillGrowing) {
  const QByteArray photo = ReadFile(Sample("cameras/Canon_40D.jpg"));
  ASSERT_FALSE(photo.isEmpty());
  ASSERT_TRUE(WriteFile(Src() + "there.jpg", photo));
  std::atomic<int> early{0};
  std::atomic<bool> written{false};
  std::thread writer([&] {
    // The watch is under way first: the photo already there is stamped.
    const QDeadlineTimer limit(60000);
    while (!QFileInfo::exists(Output("there.jpg")) && !limit.hasExpired())
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    WriteSlowly(Src() + "slow1.jpg", photo, Output("slow1.jpg"), early);
    WriteSlowly(Src() + "sub/slow2.jpg", SmallPhoto(), Output("sub/slow2.jpg"), early);
    written = true;
  });
  QDir().mkpath(Src() + "sub");
  ASSERT_TRUE(WriteFile(SettingsFile, "[Log]\nAutoSave = 0\n[Common]\nScanSubfolders = 1\n"));
  const int status = Watch([&] { return written && QFileInfo::exists(Output("sub/slow2.jpg")); });
  writer.join();

  EXPECT_EQ(status, 130) << Err.join('\n').toStdString();
  EXPECT_EQ(early, 0) << "stamped while still growing";
  for (const char* name : {"there.jpg", "slow1.jpg", "sub/slow2.jpg"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LinesWith(name, "successfully stamped"), 1) << Out.join('\n').toStdString();
    EXPECT_TRUE(IsWholePictureFile(Output(name)));
  }
  EXPECT_EQ(Out.filter("failed").size(), 0) << Out.join('\n').toStdString();
  EXPECT_EQ(QDir(Dst() + "Stamped").entryList(QDir::Files).size(), 2);  // no "(2)" names, no output of an output
  EXPECT_FALSE(QFileInfo::exists(Dst() + "Stamped/out"));

  // A restart finds the finished work and stamps nothing again.
  const QByteArray before = ReadFile(Output("slow1.jpg"));
  EXPECT_EQ(Watch([&] { return LinesWith("sub/slow2.jpg", "already stamped in the destination") == 1; }), 130);
  for (const char* name : {"there.jpg", "slow1.jpg", "sub/slow2.jpg"})
    EXPECT_EQ(LinesWith(name, "already stamped in the destination"), 1) << Out.join('\n').toStdString();
  EXPECT_EQ(Out.filter("successfully").size(), 0);
  EXPECT_EQ(ReadFile(Output("slow1.jpg")), before);
}

TEST_F(CliWatch, RefusesWhatAWatchCannotDo) {
  TStampCommandIO io;
  QStringList err;
  io.Err = [&](const QString& s) { err << s; };
  for (const QStringList& args : {QStringList{"--dry-run", Src(), Dst()}, QStringList{"--settle", "0", Src(), Dst()},
                                  QStringList{FDir.path() + "/none", Dst()}}) {
    err.clear();
    EXPECT_EQ(RunWatchCommand(QStringList{"--settings", SettingsFile, "--text", "t"} + args, io), 2);
    EXPECT_FALSE(err.isEmpty());
  }
}

}  // namespace
