// The log component: which lines are kept, their time prefix, their order, and
// the saved file's exact bytes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include "platform/FormatSettings.h"
#include "settings/LogBase.h"
#include "settings/SettingsBase.h"
#include "tests/support/GuiApplication.h"  // an event loop: lines from another thread wait in it

namespace {

const QDateTime kMarch2 = QDateTime(QDate(2016, 3, 2), QTime(9, 5, 41));

// The time prefix's separator, as a run with that separator leaves it.
void UseTimeSeparator(TLogBase& log, QChar sep) {
  TFormatSettings format = log.Format();
  format.TimeSeparator = sep;
  log.SetFormat(format);
}

QByteArray ReadAll(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

}  // namespace

TEST(LogBase, FailuresOnlyKeepsForcedLinesAndPumpsEveryCall) {
  struct Case {
    bool failsOnly, force, kept;
  } cases[] = {{false, false, true}, {false, true, true}, {true, true, true}, {true, false, false}};
  for (const Case& c : cases) {
    TSettings settings;
    settings.Log.FailsOnly = c.failsOnly;
    TLogBase log(settings);
    int pumps = 0;
    log.ProcessMessages = [&] { ++pumps; };
    int added = 0;
    QObject::connect(&log, &TLogBase::LineAdded, [&] { ++added; });
    log.AddLine(QStringLiteral("x"), c.force, false);
    SCOPED_TRACE(testing::Message() << "failsOnly " << c.failsOnly << " force " << c.force);
    EXPECT_EQ(log.Lines(), c.kept ? QStringList{"x"} : QStringList{});
    EXPECT_EQ(added, c.kept ? 1 : 0);
    EXPECT_EQ(pumps, 1);  // the interface stays alive even for a dropped line
  }
}

TEST(LogBase, SettingIsReadOnEveryLine) {
  TSettings settings;
  TLogBase log(settings);
  log.AddLine("kept", false, false);
  settings.Log.FailsOnly = true;
  log.AddLine("dropped", false, false);
  settings.Log.FailsOnly = false;
  log.AddLine("kept too", false, false);
  EXPECT_EQ(log.Lines(), (QStringList{"kept", "kept too"}));
}

TEST(LogBase, TimePrefixUsesTheCurrentTimeSeparator) {
  struct Case {
    QChar sep;
    bool stamp;
    const char* line;
  } cases[] = {
      {':', false, "x"},
      {':', true, "[2016.03.02 09:05] x"},
      {'.', true, "[2016.03.02 09.05] x"},
      {'-', true, "[2016.03.02 09-05] x"},
  };
  for (const Case& c : cases) {
    TSettings settings;
    TLogBase log(settings);
    UseTimeSeparator(log, c.sep);
    log.Clock = [] { return kMarch2; };
    log.AddLine("x", true, c.stamp);
    ASSERT_EQ(log.Lines().size(), 1);
    EXPECT_EQ(log.Lines().first().toStdString(), c.line);
  }
  // Late evening and a single-digit month: 24-hour clock, zero padding.
  EXPECT_EQ(TLogBase::TimePrefix(QDateTime(QDate(987, 12, 31), QTime(23, 59)), ':'),
            QStringLiteral("[0987.12.31 23:59] "));
}

// A batch run adds its lines from a thread of its own: they reach the log on
// its thread, in the order they were added, each with the time it was added
// at, however late the log's thread gets to them; a save from that thread
// holds every line added before it.
TEST(LogBase, LinesFromAnotherThreadKeepTheirOrderAndTheirTime) {
  TSettings settings;
  TLogBase log(settings);
  UseTimeSeparator(log, ':');
  std::atomic<int> minute{5};
  log.Clock = [&minute] { return QDateTime(QDate(2016, 3, 2), QTime(9, minute)); };
  std::thread([&] {
    log.AddLine("first", true, true);
    log.AddLine("rule", true, false);
    log.AddLine("second", true, true);
  }).join();
  EXPECT_TRUE(log.Lines().isEmpty());  // not before the log's thread takes them
  minute = 30;                         // and it takes them later than they were added
  QCoreApplication::processEvents();
  EXPECT_EQ(log.Lines(), (QStringList{"[2016.03.02 09:05] first", "rule", "[2016.03.02 09:05] second"}));

  QTemporaryDir dir;
  const QString file = dir.filePath("log.txt");
  std::atomic<bool> done{false};
  bool saved = false;
  std::thread run([&] {
    log.AddLine("third", true, false);
    saved = log.SaveToFile(file);  // waits for the log's thread to hand over its lines
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  run.join();
  EXPECT_TRUE(saved);
  EXPECT_EQ(ReadAll(file), QByteArray("[2016.03.02 09:05] first\r\nrule\r\n[2016.03.02 09:05] second\r\nthird\r\n"));
}

TEST(LogBase, LinesKeepOrderAndTextIsNeverSplit) {
  TSettings settings;
  TLogBase log(settings);
  QStringList seen;
  QObject::connect(&log, &TLogBase::LineAdded, [&](const QString& l) { seen << l; });
  const QString long_line(5000, QChar('-'));
  log.AddLine("first", true, false);
  log.AddLine(long_line, true, false);
  log.AddLine("a; b\tc", true, false);
  EXPECT_EQ(log.Lines(), (QStringList{"first", long_line, "a; b\tc"}));
  EXPECT_EQ(seen, log.Lines());

  int cleared = 0;
  QObject::connect(&log, &TLogBase::Cleared, [&] { ++cleared; });
  log.Clear();
  EXPECT_TRUE(log.IsEmpty());
  EXPECT_EQ(cleared, 1);
  log.AddLine("after", true, false);
  EXPECT_EQ(log.Lines(), QStringList{"after"});
}

TEST(LogBase, SaveWritesCrLfUtf8WithoutBom) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TSettings settings;
  TLogBase log(settings);
  log.AddLine(QString::fromUtf8("Ölfeld/été.jpg already stamped"), true, false);
  log.AddLine("", true, false);
  log.AddLine("end", true, false);
  const QString name = dir.filePath("201603020905.txt");
  {
    QFile old(name);  // an older log of the same minute is replaced
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and much longer text that must not survive\r\n");
  }
  QString error;
  ASSERT_TRUE(log.SaveToFile(name, &error)) << error.toStdString();
  EXPECT_EQ(ReadAll(name), QByteArray("\xC3\x96lfeld/\xC3\xA9t\xC3\xA9.jpg already stamped\r\n\r\nend\r\n"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"201603020905.txt"});

  TLogBase empty(settings);
  ASSERT_TRUE(empty.SaveToFile(dir.filePath("empty.txt")));
  EXPECT_EQ(ReadAll(dir.filePath("empty.txt")), QByteArray());
}

TEST(LogBase, FailedSaveReportsAndLeavesNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TSettings settings;
  TLogBase log(settings);
  log.AddLine("x", true, false);
  // The target is a folder: the write cannot land, whoever runs the test.
  ASSERT_TRUE(QDir(dir.path()).mkdir("taken.txt"));
  QString error;
  EXPECT_FALSE(log.SaveToFile(dir.filePath("taken.txt"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(log.SaveToFile(dir.filePath("missing/folder/log.txt"), &error));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"taken.txt"});
  EXPECT_EQ(log.Lines(), QStringList{"x"});
}
