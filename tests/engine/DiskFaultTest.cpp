// Faults of the file system in the middle of a run, made real through the
// operating system rather than simulated: a file-size limit stands for a full
// disk (every write past it fails), a folder whose write permission is taken
// away (with the permission override dropped when the tests run as root)
// stands for a destination that turns read-only, and the photo itself is
// deleted or replaced by a folder while the run pumps messages before loading
// it. The fault hits the first photo of the run and is lifted when the run
// turns to the next one: the first photo's failure is logged, nothing partial
// is left behind, and every other photo is stamped.
#include "tests/support/BatchRun.h"

#include "tests/support/FileSizeLimit.h"

#include <QColor>
#include <QRegularExpression>

#include <functional>
#include <tuple>

#include "platform/FormatSettings.h"

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

#ifdef Q_OS_LINUX

// Drops the permission overrides from this thread's effective capabilities
// (root ignores file modes otherwise); they come back when the guard ends.
class TNoPermissionOverride {
 public:
  TNoPermissionOverride() {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    if (syscall(SYS_capget, &head, FData) != 0) return;
    FSaved[0] = FData[0];
    FSaved[1] = FData[1];
    FData[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    FDropped = syscall(SYS_capset, &head, FData) == 0;
  }
  ~TNoPermissionOverride() {
    if (!FDropped) return;
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    syscall(SYS_capset, &head, FSaved);
  }
  // True when file modes now hold for this thread.
  static bool ModesHold() {
    if (geteuid() != 0) return true;
    TNoPermissionOverride probe;
    return probe.FDropped;
  }

 private:
  __user_cap_data_struct FData[2]{};
  __user_cap_data_struct FSaved[2]{};
  bool FDropped = false;
};

// Takes the write permission of the folders away (and gives it back).
class TReadOnlyFolders {
 public:
  explicit TReadOnlyFolders(const QStringList& folders) : FFolders(folders) {
    for (const QString& f : FFolders) chmod(QFile::encodeName(f).constData(), 0555);
  }
  ~TReadOnlyFolders() {
    FOverride.reset();
    for (const QString& f : FFolders) chmod(QFile::encodeName(f).constData(), 0755);
  }

 private:
  QStringList FFolders;
  std::unique_ptr<TNoPermissionOverride> FOverride = std::make_unique<TNoPermissionOverride>();
};

class DiskFault : public TBatchRunTest {
 protected:
  void SetUp() override {
    TBatchRunTest::SetUp();
    Settings.Common.OpenFolder = false;
    Job.StampText = QStringList{"Corvalen"};
    // The faults come and go with the photo under way: one at a time.
    Settings.Output.Workers = 1;
  }

  // Runs over three photos with the fault made by Make while the first photo
  // is under way, lifted when the run turns to the second. Returns the first
  // photo's path.
  QString RunWithFault(const std::function<void(const QString& photo)>& make, const std::function<void()>& lift) {
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"})
      EXPECT_TRUE(WriteFile(Job.Source + n, SmallPhoto(QColor(n[0] * 2, 80, 120))));
    QString first;
    int turns = 0;
    Window.OnStatus0 = [&](const QString& text) {
      static const QRegularExpression re("^Stamping image \"(.*)\"\\.\\.\\.$");
      const QRegularExpressionMatch m = re.match(text);
      if (!m.hasMatch()) return;
      if (++turns == 1) {
        first = Job.Source + m.captured(1);
        make(first);
      } else if (turns == 2) {
        lift();
      }
    };
    Result = RunBatch(Job, Settings, Log, Window.Callbacks());
    if (turns == 1) lift();
    return first;
  }

  // The photo lines of the run (between the header and the closing rule)
  // that are not about one of the other photos.
  QStringList LinesOf(const QString& photo) const {
    const QString rule(100, QChar('-'));
    QStringList out;
    for (size_t i = 3; i < Log.Calls.size() && Log.Calls[i].Text != rule; ++i) {
      const QString& t = Log.Calls[i].Text;
      bool other = false;
      for (const char* n : {"a.jpg", "b.jpg", "c.jpg"})
        if (Job.Source + n != photo && (t.startsWith(Job.Source + n + " ") || t.startsWith(QString(n) + " ")))
          other = true;
      if (!other) out << t;
    }
    return out;
  }

  // The two other photos are stamped and whole, the first has no output of
  // any kind (no partial file, no leftover temporary file).
  void ExpectOthersStampedAndNothingPartial(const QString& first) {
    const QString name = QFileInfo(first).fileName();
    QStringList others = {"a.jpg", "b.jpg", "c.jpg"};
    others.removeAll(name);
    EXPECT_EQ(Result.Outcome, boCompleted);
    EXPECT_EQ(Result.PhotoCount, 3);
    EXPECT_EQ(Result.StampedCount, 2);
    EXPECT_EQ(Result.FailedCount, 1);
    QStringList expected;
    for (const QString& n : others) {
      expected << "Stamped/" + n;
      QStringList lines;
      for (const TLogCall& c : Log.Calls) lines << c.Text;
      EXPECT_TRUE(lines.contains(Job.Source + n + " successfully stamped")) << n.toStdString();
      TJPEGImage out;
      out.SetData(ReadFile(Job.Destination + "Stamped/" + n));
      EXPECT_NO_THROW(out.ToImage()) << n.toStdString();
    }
    QStringList files = FilesBelow(Job.Destination);
    files.removeIf([](const QString& f) { return !f.contains('/'); });  // the auto-saved log
    EXPECT_EQ(files, expected);
  }

  TBatchResult Result;
};

TEST_F(DiskFault, FullDiskDuringSave) {
  std::unique_ptr<TFileSizeLimit> limit;
  const QString first =
      RunWithFault([&](const QString&) { limit = std::make_unique<TFileSizeLimit>(300); }, [&] { limit.reset(); });
  const QStringList lines = LinesOf(first);
  ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
  // The copy of the skipped photo fails as well, in the photo's one line;
  // both name the system's reason (a file-size limit gives EFBIG where a
  // full disk gives ENOSPC), not a stream's.
  EXPECT_EQ(lines[0], first + " saving failed (File too large); copy failed (File too large)");
  ExpectOthersStampedAndNothingPartial(first);
}

TEST_F(DiskFault, DestinationTurnsReadOnly) {
  if (!TNoPermissionOverride::ModesHold()) GTEST_SKIP() << "file modes cannot be made to hold for this user";
  std::unique_ptr<TReadOnlyFolders> readOnly;
  const QString first = RunWithFault(
      [&](const QString&) {
        readOnly = std::make_unique<TReadOnlyFolders>(QStringList{Job.Destination + "Stamped", Job.Destination});
      },
      [&] { readOnly.reset(); });
  const QStringList lines = LinesOf(first);
  ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
  // No unstamped folder can be made for the copy; the save cannot start.
  EXPECT_TRUE(lines[0].startsWith(first + " saving failed (")) << lines[0].toStdString();
  EXPECT_TRUE(
      lines[0].endsWith("; copy failed (cannot create folder " + Job.Destination + "Unstamped/: Permission denied)"))
      << lines[0].toStdString();
  ExpectOthersStampedAndNothingPartial(first);
}

TEST_F(DiskFault, PhotoGoneOrReplacedByAFolderBeforeLoading) {
  const std::vector<std::tuple<const char*, std::function<void(const QString&)>, QString>> cases = {
      {"deleted", [](const QString& p) { QFile::remove(p); }, "No such file or directory"},
      {"replaced by a folder",
       [](const QString& p) {
         QFile::remove(p);
         QDir().mkdir(p);
       },
       "Is a directory"},
  };
  for (const auto& [what, make, reason] : cases) {
    SCOPED_TRACE(what);
    QDir(Job.Source).removeRecursively();
    QDir(Job.Destination).removeRecursively();
    Log.Calls.clear();
    const QString first = RunWithFault(make, [] {});
    const QStringList lines = LinesOf(first);
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(first + " loading failed (")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("; copy failed (" + reason + ")")) << lines[0].toStdString();
    ExpectOthersStampedAndNothingPartial(first);
  }
}

#endif  // Q_OS_LINUX

}  // namespace
