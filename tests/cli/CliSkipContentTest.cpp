// --skip-existing=content: finished work is told by the digests in the
// outputs' XMP, so a renamed output is still done, and a changed setting or
// changed photo is stamped again, into a free name.
#include <QCryptographicHash>
#include <QDirIterator>

#include "cli/CliStamp.h"
#include "engine/ContentDigest.h"
#include "metadata/CorvalenXMP.h"
#include "metadata/XMPUtils.h"
#include "tests/support/BatchRun.h"

namespace {

class CliSkipContent : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    SettingsFile = FDir.filePath("corvalen.conf");
    ASSERT_TRUE(WriteFile(SettingsFile, "[Log]\nAutoSave = 0\n"));
    ASSERT_TRUE(WriteFile(Src() + "a.jpg", ReadFile(Sample("cameras/Canon_40D.jpg"))));
    ASSERT_TRUE(WriteFile(Src() + "b.jpg", SmallPhoto()));
  }
  QString Src() const { return FDir.path() + "/src/"; }
  QString Stamped() const { return FDir.path() + "/dst/Stamped/"; }

  int Stamp(const QStringList& args) {
    Out.clear();
    TStampCommandIO io;
    io.Out = [this](const QString& s) { Out << s; };
    io.Err = [this](const QString& s) { Out << s; };
    return RunStampCommand(QStringList{"--settings", SettingsFile, "--verbose", "--text", "Trip"} + args +
                               QStringList{Src(), FDir.path() + "/dst"},
                           io);
  }
  int Lines(const QString& what) const { return int(Out.filter(what).size()); }
  QStringList Outputs() const { return QDir(Stamped()).entryList(QDir::Files, QDir::Name); }

  QTemporaryDir FDir;
  QString SettingsFile;
  QStringList Out;
};

TContentDigests DigestsIn(const QString& path) {
  TXMPPacket packet;
  packet.LoadFromJPEG(path);
  return ReadContentDigests(packet);
}

TEST_F(CliSkipContent, TellsFinishedWorkFromChangedSettingsAndPhotos) {
  ASSERT_EQ(Stamp({"--skip-existing=content"}), 0) << Out.join('\n').toStdString();
  ASSERT_EQ(Outputs(), (QStringList{"a.jpg", "b.jpg"}));
  const TContentDigests a = DigestsIn(Stamped() + "a.jpg");
  EXPECT_EQ(a.Source, QCryptographicHash::hash(ReadFile(Src() + "a.jpg"), QCryptographicHash::Sha256).toHex());
  EXPECT_EQ(a.Settings.size(), 64);
  EXPECT_EQ(DigestsIn(Stamped() + "b.jpg").Settings, a.Settings);

  // Renamed and moved into a sub-folder: still found.
  ASSERT_TRUE(QDir().mkpath(Stamped() + "kept"));
  ASSERT_TRUE(QFile::rename(Stamped() + "a.jpg", Stamped() + "kept/renamed.jpg"));
  struct TCase {
    const char* Name;
    QStringList Args;
    int Kept, StampedNow;
  };
  const TCase cases[] = {
      {"same settings", {}, 2, 0},
      {"a setting that decides nothing of the output", {"--jobs", "3"}, 2, 0},
      {"another text", {"--text", "other"}, 0, 2},
      {"the other text again: now done", {"--text", "other"}, 2, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Stamp(QStringList{"--skip-existing=content"} + c.Args), 0);
    EXPECT_EQ(Lines("already stamped in the destination"), c.Kept) << Out.join('\n').toStdString();
    EXPECT_EQ(Lines("successfully stamped"), c.StampedNow) << Out.join('\n').toStdString();
  }
  // Another text took free names beside the earlier outputs.
  EXPECT_EQ(Outputs(), (QStringList{"a.jpg", "b (2).jpg", "b.jpg"}));

  // A photo whose bytes changed under its old name is new work.
  ASSERT_TRUE(WriteFile(Src() + "b.jpg", SmallPhoto(QColor(200, 30, 30))));
  EXPECT_EQ(Stamp({"--skip-existing=content"}), 0);
  EXPECT_EQ(Lines("a.jpg already stamped in the destination"), 1);
  EXPECT_EQ(Lines("b.jpg successfully stamped"), 1);

  // By name, the rule of old: any whole file under the name is done.
  EXPECT_EQ(Stamp({"--skip-existing=name", "--text", "third"}), 0);
  EXPECT_EQ(Lines("already stamped in the destination"), 2);
  EXPECT_EQ(Stamp({"--skip-existing=size"}), 2);
}

TEST_F(CliSkipContent, OtherRunsWriteNoDigests) {
  ASSERT_EQ(Stamp({}), 0);
  EXPECT_FALSE(DigestsIn(Stamped() + "a.jpg").Valid());
  EXPECT_FALSE(ReadFile(Stamped() + "a.jpg").contains(kCorvalenXMPNamespace));
}

}  // namespace
