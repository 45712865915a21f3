// NewFile: the parts land whole under the name, or nothing changes.

#include "platform/NewFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

TEST(NewFileTest, PartsAreWrittenInOrderAndReplaceTheTarget) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("photo.jpg"));
  const QByteArray big(3 << 20, 'b');  // past any single-call limit of small writes
  QString error;
  ASSERT_TRUE(WriteNewFile(path, {QByteArrayView("head"), QByteArrayView(), big, QByteArrayView("tail")}, &error))
      << error.toStdString();
  EXPECT_EQ(Read(path), QByteArray("head") + big + "tail");

  ASSERT_TRUE(WriteNewFile(path, {QByteArrayView("second")}));
  EXPECT_EQ(Read(path), QByteArray("second"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("photo.jpg")})
      << "no temporary file is left";
}

TEST(NewFileTest, AFailureLeavesNothingAndSaysWhy) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString error;
  EXPECT_FALSE(WriteNewFile(dir.filePath(QStringLiteral("missing/photo.jpg")), {QByteArrayView("x")}, &error));
  EXPECT_FALSE(error.isEmpty());

  // A folder in the target's place: the rename fails, the folder and its
  // content stay, the temporary file goes.
  const QString taken = dir.filePath(QStringLiteral("taken.jpg"));
  ASSERT_TRUE(QDir().mkpath(taken + QStringLiteral("/inside")));
  error.clear();
  EXPECT_FALSE(WriteNewFile(taken, {QByteArrayView("x")}, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(QDir(taken + QStringLiteral("/inside")).exists());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}
