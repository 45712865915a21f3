// The list source: entries split, named flat or below a base, taken once,
// and the shards that split them.
#include <QDir>
#include <QTemporaryDir>

#include "engine/PhotoList.h"
#include "tests/support/BatchRun.h"

namespace {

TEST(PhotoList, SplitsAtNulOrLineEnds) {
  // The length is given because the text holds a NUL, at which a plain C string would end.
  const QByteArray text("a b.jpg\nc\r\n\nd\0e\n", 16);
  // Split at line ends, the carriage return and the empty line vanish and the NUL stays inside its
  // entry. Split at NUL, the line ends belong to the names.
  EXPECT_EQ(SplitPhotoList(text, false), (QList<QByteArray>{"a b.jpg", "c", QByteArray("d\0e", 3)}));
  EXPECT_EQ(SplitPhotoList(text, true), (QList<QByteArray>{"a b.jpg\nc\r\n\nd", "e\n"}));
  EXPECT_TRUE(SplitPhotoList("", true).isEmpty());
}

TEST(PhotoList, FlatNamesAreNumberedAndARepeatIsTakenOnce) {
  QTemporaryDir dir;
  const QString root = dir.path() + "/";
  for (const char* name : {"a/IMG.jpg", "b/img.JPG", "c/IMG.jpg"}) ASSERT_TRUE(WriteFile(root + name, SmallPhoto()));
  // The third entry is the first file spelled another way, and the last names a file that does not
  // exist.
  const QList<QByteArray> entries{QFile::encodeName(root + "a/IMG.jpg"), QFile::encodeName(root + "b/img.JPG"),
                                  QFile::encodeName(root + "a/../a/IMG.jpg"), QFile::encodeName(root + "c/IMG.jpg"),
                                  QFile::encodeName(root + "gone.jpg")};
  const QList<TFoundPhoto> flat = ListedPhotos(entries, QString());
  QStringList names, paths;
  for (const TFoundPhoto& f : flat) {
    names << f.Relative;
    paths << f.Path;
    EXPECT_TRUE(f.Problem.isEmpty());
    // A missing file stays in the list without a Problem; only its Identity is not valid.
    EXPECT_EQ(f.Identity.Valid, !f.Path.endsWith("gone.jpg"));
  }
  // Letter case ignored: a destination may ignore it.
  EXPECT_EQ(names, (QStringList{"IMG.jpg", "img (2).JPG", "IMG (3).jpg", "gone.jpg"}));
  EXPECT_EQ(paths.size(), 4);  // "a/../a/IMG.jpg" is the first photo again

  // With a base, names are relative to it and not numbered. A photo outside the base is kept with
  // a Problem, so the list still has four entries.
  const QList<TFoundPhoto> below = ListedPhotos(entries, root + "a/");
  ASSERT_EQ(below.size(), 4);
  EXPECT_EQ(below[0].Relative, "IMG.jpg");
  EXPECT_TRUE(below[0].Problem.isEmpty());
  EXPECT_TRUE(below[1].Problem.startsWith("it is not in the base folder")) << below[1].Problem.toStdString();
}

TEST(PhotoList, ShardsAreStableAndSplitEveryKeyOnce) {
  // Fixed values pin the hash: if it changed, the same photo would fall into another shard than
  // before.
  EXPECT_EQ(ShardHash(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(ShardHash("foobar"), 0x85944171f73967e8ULL);
  struct Case {
    const char* text;
    bool valid;
    // The index counts from 0 and must be below the count, so "2/3" is the last of three and "3/3"
    // is refused.
    TShard shard;
  } cases[] = {{"0/1", true, {0, 1}}, {"2/3", true, {2, 3}}, {" 6 / 7 ", true, {6, 7}}, {"3/3", false, {}},
               {"1", false, {}},      {"-1/2", false, {}},   {"0/0", false, {}},        {"a/b", false, {}}};
  for (const Case& c : cases) {
    const std::optional<TShard> shard = ParseShard(c.text);
    EXPECT_EQ(shard.has_value(), c.valid) << c.text;
    if (shard) {
      EXPECT_EQ(*shard, c.shard) << c.text;
    }
  }
  for (const int n : {2, 5}) {
    // Counts hits over all n shards: a key in no shard lowers the sum below 200, a key in two
    // raises it.
    int taken = 0;
    for (int i = 0; i < 200; ++i)
      for (int k = 0; k < n; ++k) taken += InShard(ShardKey(QString("d/p%1.jpg").arg(i)), TShard{k, n});
    EXPECT_EQ(taken, 200);
  }
  // The key uses forward slashes whatever the system's separator, so a photo keeps its shard
  // across platforms.
  EXPECT_EQ(ShardKey(QDir::toNativeSeparators("d/p.jpg")), QByteArray("d/p.jpg"));
}

}  // namespace
