// Saving the log and the settings onto a full disk: the save says it failed
// and the file saved before stays whole. A file-size limit stands for the
// full disk (every write past it fails, as with no space left).
#include <gtest/gtest.h>

#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "settings/LogBase.h"
#include "settings/SettingsBase.h"

#ifdef Q_OS_LINUX
#include <sys/resource.h>

#include <csignal>

namespace {

QByteArray ReadAll(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(DiskFault, LogSaveOnAFullDiskFailsAndKeepsTheOldLog) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString name = dir.filePath("run.txt");
  TSettings settings;
  settings.SetDefaults();
  settings.Log.FailsOnly = false;
  TLogBase log(settings);
  log.AddLine("first run", true, false);
  ASSERT_TRUE(log.SaveToFile(name));
  const QByteArray before = ReadAll(name);

  for (int i = 0; i < 50; ++i) log.AddLine(QString("photo %1 successfully stamped").arg(i), true, true);
  QString error;
  bool saved = true;
  {
    TFileSizeLimit limit(256);
    saved = log.SaveToFile(name, &error);
  }
  EXPECT_FALSE(saved);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(ReadAll(name), before);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"run.txt"});
}

TEST(DiskFault, SettingsSaveOnAFullDiskFailsAndKeepsTheOldFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString name = dir.filePath("Corvalen.conf");
  TSettings settings;
  settings.SetDefaults();
  settings.SetStoreFile(name);
  ASSERT_TRUE(settings.Save());
  const QByteArray before = ReadAll(name);
  ASSERT_GT(before.size(), 256);

  settings.Output.Quality = 42;
  bool saved = true;
  {
    TFileSizeLimit limit(256);
    saved = settings.Save();
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadAll(name), before);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Corvalen.conf"});
}

}  // namespace
#endif  // Q_OS_LINUX
