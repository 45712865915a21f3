// Photo discovery, output paths, free names, the unchanged copy and the
// folder-name test, on small trees made in a temporary folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "engine/OutputFiles.h"
#include "engine/PhotoSearch.h"
#include "settings/LogSink.h"
#include "settings/SettingsBase.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingLogSink.h"

namespace {

// Gives each test a temporary folder of its own and the helpers to fill, search and read it.
// GoogleTest builds a new fixture object for each test, so no test sees another's files. Make,
// MakeFolder and RunSearch work relative to root, while Read takes a full path, as the functions
// under test do.
class OutputFilesTest : public ::testing::Test {
 protected:
  // Deletes the folder with all its contents when the fixture is destroyed, so the tests do no
  // cleanup.
  QTemporaryDir tmp;
  QString root;  // ends with the delimiter, as folder texts do

  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    root = tmp.path() + PathDelimiter();
  }
  // Parent folders are made first because QFile::open does not create them. A failed ASSERT here
  // leaves only this helper: the test is marked failed but runs on.
  void Make(const QString& rel, const QByteArray& bytes = "x") {
    const QString path = root + rel;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << rel.toStdString();
    f.write(bytes);
  }
  void MakeFolder(const QString& rel) { ASSERT_TRUE(QDir().mkpath(root + rel)); }
  // The marker text sets a file that cannot be opened apart from an empty one, which reads as an
  // empty array.
  QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // What the batch run does: all "*.jpg" finds, then all "*.jpeg" finds; relative to root.
  QStringList RunSearch(bool recurse) {
    // Two lists keep the order fixed: every "*.jpg" find of the whole tree stands before the first
    // "*.jpeg" find, whatever their folders.
    QStringList list, second;
    EXPECT_TRUE(FindPhotos(root + "*.jpg", list, recurse));
    EXPECT_TRUE(FindPhotos(root + "*.jpeg", second, recurse));
    list += second;
    // As root ends with the delimiter, cutting its length leaves "Sub/b.JPG" and not "/Sub/b.JPG".
    for (QString& p : list) p = p.mid(root.size());
    return list;
  }
};

TEST_F(OutputFilesTest, FindsDepthFirstInNameOrderIgnoringCase) {
  Make("c.jpeg");
  Make("a.jpg");
  Make("Sub/b.JPG");
  Make("Sub/Deeper/d.Jpg");
  Make("Sub/notes.txt");
  Make(".cache/hidden.jpg");  // a dot folder is never searched
  Make("Sub/.thumbs/t.jpg");
  Make(".dotfile.jpg");     // but a dot file is a match like any other
  MakeFolder("album.jpg");  // a folder is no photo, whatever its name
  // A folder's own files come before those of its subfolders: a.jpg, then Sub/b.JPG, then
  // Sub/Deeper/d.Jpg. c.jpeg lies at the top but comes last, since it is found by the second
  // search.
  const struct {
    bool recurse;
    QStringList expected;
  } cases[] = {
      {true, {".dotfile.jpg", "a.jpg", "Sub/b.JPG", "Sub/Deeper/d.Jpg", "c.jpeg"}},
      {false, {".dotfile.jpg", "a.jpg", "c.jpeg"}},
  };
  for (const auto& c : cases) EXPECT_EQ(RunSearch(c.recurse), c.expected) << "recurse " << c.recurse;
}

TEST_F(OutputFilesTest, SearchAppendsAndNeedsAFolderPart) {
  Make("a.jpg");
  QStringList list{"kept"};
  EXPECT_TRUE(FindPhotos(root + "*.jpg", list, false));
  EXPECT_EQ(list, QStringList({"kept", root + "a.jpg"}));
  // A mask without a folder is refused with false, and the list keeps its two entries.
  EXPECT_FALSE(FindPhotos("*.jpg", list, true));
  EXPECT_EQ(list.size(), 2);
  // A folder that does not exist is no error: the search returns true and adds nothing.
  EXPECT_TRUE(FindPhotos(root + "missing" + PathDelimiter() + "*.jpg", list, true));
  EXPECT_EQ(list.size(), 2);
}

TEST_F(OutputFilesTest, FolderLinkedBackIntoTheTreeIsNotSearchedRoundForEver) {
  Make("a.jpg");
  Make("Sub/b.jpg");
  // The link leads from Sub back to root. A search that followed it would find a.jpg again as
  // Sub/back/a.jpg, then once more a level deeper, and so on.
  ASSERT_TRUE(QFile::link(root, root + "Sub/back"));
  EXPECT_EQ(RunSearch(true), QStringList({"a.jpg", "Sub/b.jpg"}));
}

TEST(MatchesMask, Wildcards) {
  // The mask must cover the whole name: "*.jpg" fails on "x.jpg.txt", and "a*b*c" fails on "aXbXd"
  // because nothing may follow or replace the final c. Case is ignored beyond ASCII too, as
  // "Ärger.JPG" against "ä*.jpg" shows.
  const struct {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"IMG_0001.JPG", "*.jpg", true}, {"x.jpeg", "*.jpg", false},
      {"x.jpg.txt", "*.jpg", false},   {"a.jpg", "?.jpg", true},
      {"ab.jpg", "?.jpg", false},      {"Ärger.JPG", "ä*.jpg", true},
      {"anything", "*", true},         {"", "*", true},
      {"aXbXc", "a*b*c", true},        {"aXbXd", "a*b*c", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.match)
        << c.name << " " << c.pattern;
}

TEST(OutputPaths, MirrorTheSourceTreeUnderBothSubfolders) {
  const QChar s = PathDelimiter();
  TOutput out = DefaultOutput();
  // The parentheses would be special characters in a regular expression; the source folder has to
  // be matched as plain text.
  const QString src = QString("/home/me/Photos (2019)") + s;
  const QString dst = QString("/out") + s;
  const struct {
    QString photo;
    QString relative, stamped, unstamped, folder;
  } cases[] = {
      {src + "a.jpg", "a.jpg", dst + "Stamped" + s + "a.jpg", dst + "Unstamped" + s + "a.jpg", dst + "Stamped" + s},
      {src + "Sub" + s + "b.JPG", "Sub" + QString(s) + "b.JPG", dst + "Stamped" + s + "Sub" + s + "b.JPG",
       dst + "Unstamped" + s + "Sub" + s + "b.JPG", dst + "Stamped" + s + "Sub" + s},
      // The source text is found without regard to case.
      {QString("/home/me/PHOTOS (2019)") + s + "c.jpeg", "c.jpeg", dst + "Stamped" + s + "c.jpeg",
       dst + "Unstamped" + s + "c.jpeg", dst + "Stamped" + s},
  };
  for (const auto& c : cases) {
    const TOutputPaths p = OutputPaths(c.photo, src, dst, out);
    EXPECT_EQ(p.Relative, c.relative);
    EXPECT_EQ(p.Stamped, c.stamped);
    EXPECT_EQ(p.Unstamped, c.unstamped);
    EXPECT_EQ(p.StampedFolder, c.folder);
  }
}

// A photo written as JPEG in place of its own format takes ".jpg" in place of its extension.
TEST(OutputPaths, PhotosWrittenAsJPEGAreNamedJPG) {
  const QChar s = PathDelimiter();
  const QString src = QString("/in") + s, dst = QString("/out") + s;
  // Only what follows the last dot of the file name is replaced, so "scan.v2.tiff" keeps its
  // ".v2". A dot in a folder name does not count: "dir.d/file" has no extension and gets ".jpg"
  // appended.
  const struct {
    QString photo, stamped;
  } cases[] = {
      {"b.png", "b.jpg"},
      {"Sub" + QString(s) + "IMG_1.HEIC", "Sub" + QString(s) + "IMG_1.jpg"},
      {"scan.v2.tiff", "scan.v2.jpg"},
      {"no-extension", "no-extension.jpg"},
      {"dir.d" + QString(s) + "file", "dir.d" + QString(s) + "file.jpg"},
  };
  for (const auto& c : cases) {
    const TOutputPaths p = OutputPaths(src + c.photo, src, dst, DefaultOutput(), true);
    EXPECT_EQ(p.Stamped, dst + "Stamped" + s + c.stamped);
    EXPECT_EQ(p.Unstamped, dst + "Unstamped" + s + c.photo);  // the copy is the photo unchanged
  }
}

// A counter at the end of the name is taken off before counting starts at 2, with or without a
// blank before it: "img (7).jpg" and "img(3).jpg" both become "img (2).jpg". Only digits in closed
// parentheses count as one, so "trip (a)" stays whole and gets its own " (2)".
TEST_F(OutputFilesTest, UniqueNames) {
  const struct {
    QStringList existing;
    QString path, expected;
  } cases[] = {
      {{"img.jpg"}, "img.jpg", "img (2).jpg"},
      {{"img.jpg", "img (2).jpg"}, "img.jpg", "img (3).jpg"},
      {{"img (7).jpg"}, "img (7).jpg", "img (2).jpg"},  // an earlier counter is not repeated
      {{"img(3).jpg"}, "img(3).jpg", "img (2).jpg"},
      {{"trip (a).jpg"}, "trip (a).jpg", "trip (a) (2).jpg"},
      {{"a) b (.jpg"}, "a) b (.jpg", "a) b ( (2).jpg"},
      {{"name"}, "name", "name (2)"},
      {{"v1.2/name"}, "v1.2/name", "v1.2/name (2)"},  // a dot in the folder is no extension
      {{"Photos (2019)/img.jpg"}, "Photos (2019)/img.jpg", "Photos (2019)/img (2).jpg"},
      {{"a.b.jpg"}, "a.b.jpg", "a.b (2).jpg"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A numbered folder for each case, because "img.jpg" left by one case would change which names
    // are free in the next.
    const QString dir = QString::number(n++) + PathDelimiter();
    for (const QString& e : c.existing) Make(dir + e);
    EXPECT_EQ(MakeUniqueFileName(root + dir + c.path), root + dir + c.expected);
  }
  // An empty path comes back empty, with no counter added.
  EXPECT_EQ(MakeUniqueFileName(QString()), QString());
}

TEST_F(OutputFilesTest, CopyCreatesFoldersAndReplacesItsTarget) {
  Make("photo.jpg", "new bytes");
  // The old content is longer than the new, so a copy that wrote over it without cutting it off
  // would leave a tail and fail the comparison below.
  Make("out/Unstamped/photo.jpg", "old bytes of another length");
  TRecordingLogSink log;
  // None of the folders from Sub downwards exist yet; the copy has to create both levels.
  const QString fresh = root + "out/Unstamped/Sub/Deeper/photo.jpg";
  CreateCopy(root + "photo.jpg", fresh, log);
  CreateCopy(root + "photo.jpg", root + "out/Unstamped/photo.jpg", log);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(Read(fresh), "new bytes");
  EXPECT_EQ(Read(root + "out/Unstamped/photo.jpg"), "new bytes");
  // Nothing but the copy is left beside it.
  EXPECT_EQ(QDir(root + "out/Unstamped/Sub/Deeper").entryList(QDir::Files | QDir::Hidden), QStringList{"photo.jpg"});
  // The copy carries the photo's modification time, not the time of copying.
  EXPECT_EQ(QFileInfo(fresh).lastModified(), QFileInfo(root + "photo.jpg").lastModified());
}

TEST_F(OutputFilesTest, CopyFailuresAreLogged) {
  Make("blocker", "a file where a folder should be");
  Make("target/x.jpg", "untouched");
  TRecordingLogSink log;
  CreateCopy(root + "gone.jpg", root + "target/x.jpg", log);
  // Both things are wrong here: the photo is missing and "blocker" is a file. The expected line
  // names the folder, so the folder is dealt with before a missing photo is reported.
  CreateCopy(root + "gone.jpg", root + "blocker/sub/x.jpg", log);
  // ASSERT and not EXPECT, because the lines below index the list and would read past its end if a
  // message were missing.
  ASSERT_EQ(log.lines.size(), 2u);
  // One line each, naming the photo by its path, the folder and the reason.
  EXPECT_EQ(log.lines[0].text, root + "gone.jpg copy failed (No such file or directory)");
  EXPECT_EQ(log.lines[1].text,
            root + "gone.jpg copy failed (cannot create folder " + root + "blocker/sub/: Not a directory)");
  for (const auto& l : log.lines) EXPECT_TRUE(l.force && l.stamp);
  EXPECT_EQ(Read(root + "target/x.jpg"), "untouched");  // a failed copy leaves the old target
}

TEST(IsValidFolderName, OneLevelWithOptionalDelimiter) {
  const QString d = PathDelimiter();
  // One delimiter at the end is allowed, a second is not, and a name needs something before it.
  // Both slashes are refused on every platform, whichever one PathDelimiter returns. Names of only
  // dots and blanks fail, while "..a" and "a.b" pass. The control characters are added as QChar
  // because a zero inside a literal would end the text there.
  const struct {
    QString name;
    bool valid;
  } cases[] = {
      {"Stamped" + d, true},
      {"Stamped", true},
      {"", false},
      {d, false},
      {"a" + d + d, false},
      {"a/b", false},
      {"a\\b", false},
      {"a:b", false},
      {"a*b", false},
      {"a?b", false},
      {"a<b", false},
      {"a>b", false},
      {"a|b", false},
      {"a\"b", false},
      {"Fotos (2019)", true},
      {QString::fromUtf8("Überschrift"), true},
      {QString::fromUtf8("写真"), true},
      // The destination itself or its parent, also as Windows reads trailing dots and blanks.
      {".", false},
      {"..", false},
      {".." + d, false},
      {"...", false},
      {". .", false},
      {" ", false},
      {"..a", true},
      {"a.b", true},
      {QString("a") + QChar(1) + "b", false},
      {QString("a") + QChar(0) + "b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidFolderName(c.name), c.valid) << c.name.toStdString();
}

}  // namespace
