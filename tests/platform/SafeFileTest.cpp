// Safe files, file identities and folder listing on real folders: what has a
// name is never written through, a taken name is never taken twice, and
// nothing half-written or temporary is ever left. Every case runs both ways a
// file can wait for its name: unnamed, and under a hidden temporary name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/SafeFile.h"
#include "platform/VisibleText.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RawNames.h"

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Read(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Write(const QString& name, const QByteArray& bytes) {
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QString NextOf(const QString& taken) { return taken.endsWith(".jpg") ? taken.chopped(4) + "+.jpg" : QString(); }

class SafeFile : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    SetUnnamedTemporaryFiles(GetParam());
  }
  void TearDown() override { SetUnnamedTemporaryFiles(true); }
  QString Path(const QString& name) const { return FDir.filePath(name); }
  QStringList Entries() const {
    return QDir(FDir.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }
  QTemporaryDir FDir;
};

TEST_P(SafeFile, NamesFollowTheRules) {
  struct Case {
    const char* what;
    std::function<void(const QString& dir)> before;  // what is there already
    TReplaceRule rule;
    bool next;  // NextName proposes "a+.jpg"
    bool ok;
    const char* saved;  // the name used, or the reason
    QStringList after;  // what the folder holds then
  };
  const std::vector<Case> cases = {
      {"free name", [](const QString&) {}, rrNever, false, true, "a.jpg", {"a.jpg"}},
      {"taken, next name",
       [](const QString& d) { Write(d + "/a.jpg", "old"); },
       rrNever,
       true,
       true,
       "a+.jpg",
       {"a+.jpg", "a.jpg"}},
      {"taken, no next name",
       [](const QString& d) { Write(d + "/a.jpg", "old"); },
       rrNever,
       false,
       false,
       "File exists",
       {"a.jpg"}},
      {"regular file replaced",
       [](const QString& d) { Write(d + "/a.jpg", "old"); },
       rrRegularFile,
       true,
       true,
       "a.jpg",
       {"a.jpg"}},
      {"folder never replaced",
       [](const QString& d) { QDir().mkpath(d + "/a.jpg"); },
       rrRegularFile,
       true,
       false,
       "Is a directory",
       {"a.jpg"}},
      {"link never replaced nor followed",
       [](const QString& d) {
         Write(d + "/target", "old");
         QFile::link(d + "/target", d + "/a.jpg");
       },
       rrRegularFile,
       true,
       false,
       "/a.jpg is a symbolic link",
       {"a.jpg", "target"}},
      {"broken link counts as taken",
       [](const QString& d) { QFile::link(d + "/nowhere", d + "/a.jpg"); },
       rrNever,
       true,
       true,
       "a+.jpg",
       {"a+.jpg", "a.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& e : Entries()) QFile::remove(Path(e)), QDir(Path(e)).removeRecursively();
    c.before(FDir.path());
    TSafeFileOptions options;
    options.Replace = c.rule;
    if (c.next) options.NextName = NextOf;
    QString error, saved;
    const bool ok = WriteSafeFile(Path("a.jpg"), "new", options, &error, &saved);
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(saved, Path(c.saved));
      EXPECT_EQ(Read(saved), "new");
    } else {
      EXPECT_TRUE(error.endsWith(c.saved)) << error.toStdString();
    }
    EXPECT_EQ(Entries(), c.after);
    if (QFileInfo::exists(Path("target"))) {
      EXPECT_EQ(Read(Path("target")), "old");
    }
  }
}

TEST_P(SafeFile, ADamagedFileIsMendedOnlyWhenItIsARegularFileNotProtected) {
  const auto mend = [](const QString& taken) { return Read(taken) == "damaged"; };
  struct Case {
    const char* what;
    std::function<void(const QString& dir)> before;
    bool protect;
    const char* saved;
    bool replaced;
  };
  const std::vector<Case> cases = {
      {"damaged file replaced", [](const QString& d) { Write(d + "/a.jpg", "damaged"); }, false, "a.jpg", true},
      {"sound file kept", [](const QString& d) { Write(d + "/a.jpg", "sound"); }, false, "a+.jpg", false},
      {"protected file kept", [](const QString& d) { Write(d + "/a.jpg", "damaged"); }, true, "a+.jpg", false},
      {"link to a damaged file kept",
       [](const QString& d) {
         Write(d + "/target", "damaged");
         QFile::link(d + "/target", d + "/a.jpg");
       },
       false, "a+.jpg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& e : Entries()) QFile::remove(Path(e));
    c.before(FDir.path());
    const QByteArray before = Read(Path("a.jpg"));
    TSafeFileOptions options;
    options.Replace = rrNever;
    options.NextName = NextOf;
    options.Mend = mend;
    if (c.protect) options.Protected = [](const TFileIdentity&) { return true; };
    TSafeFile file(Path("a.jpg"), options);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("new");
    ASSERT_TRUE(file.Commit()) << file.ErrorText().toStdString();
    EXPECT_EQ(file.FileName(), Path(c.saved));
    EXPECT_EQ(file.Replaced(), c.replaced);
    EXPECT_EQ(Read(Path(c.saved)), "new");
    if (!c.replaced) {
      EXPECT_EQ(Read(Path("a.jpg")), before);
    }
    if (QFileInfo::exists(Path("target"))) {
      EXPECT_EQ(Read(Path("target")), "damaged");
    }
  }
}

TEST_P(SafeFile, NameTakenWhileWritingIsNotReplaced) {
  // Another writer takes the name after this file was opened: its file stays.
  TSafeFileOptions options;
  options.Replace = rrNever;
  options.NextName = NextOf;
  TSafeFile file(Path("a.jpg"), options);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("mine");
  Write(Path("a.jpg"), "theirs");
  ASSERT_TRUE(file.Commit()) << file.ErrorText().toStdString();
  EXPECT_EQ(file.FileName(), Path("a+.jpg"));
  EXPECT_EQ(Read(Path("a.jpg")), "theirs");
  EXPECT_EQ(Read(Path("a+.jpg")), "mine");
  EXPECT_EQ(Entries(), (QStringList{"a+.jpg", "a.jpg"}));
}

TEST_P(SafeFile, ReplacingNeverWritesIntoTheOldFile) {
  // The old file has a second name (a photo linked into the output folder):
  // replacing gives the name a new file and leaves the old one's bytes alone.
  Write(Path("photo.jpg"), "photo");
  ASSERT_EQ(::link(QFile::encodeName(Path("photo.jpg")).constData(), QFile::encodeName(Path("out.jpg")).constData()),
            0);
  ASSERT_TRUE(WriteSafeFile(Path("out.jpg"), "stamped", {}));
  EXPECT_EQ(Read(Path("photo.jpg")), "photo");
  EXPECT_EQ(Read(Path("out.jpg")), "stamped");

  // A protected file is never replaced: its name counts as taken.
  const TFileIdentity photo = FileStatus(Path("photo.jpg")).Identity;
  TSafeFileOptions options;
  options.Protected = [&](const TFileIdentity& id) { return id == photo; };
  QString error;
  EXPECT_FALSE(WriteSafeFile(Path("photo.jpg"), "stamped", options, &error));
  EXPECT_EQ(error, Path("photo.jpg") + " is one of the files being read");
  options.NextName = [&](const QString&) { return Path("photo (2).jpg"); };
  EXPECT_TRUE(WriteSafeFile(Path("photo.jpg"), "stamped", options, &error));
  EXPECT_EQ(Read(Path("photo.jpg")), "photo");
  EXPECT_EQ(Read(Path("photo (2).jpg")), "stamped");
}

TEST_P(SafeFile, PermissionsModificationTimeAndNothingLeftOnFailure) {
  const mode_t old = ::umask(022);
  TSafeFileOptions options;
  options.Permissions = 0600;
  options.Modified = QDateTime(QDate(2009, 7, 1), QTime(12, 30, 15), Qt::UTC);
  ASSERT_TRUE(WriteSafeFile(Path("private.jpg"), "x", options));
  options.Permissions = 0666;
  ASSERT_TRUE(WriteSafeFile(Path("public.jpg"), "x", options));
  ::umask(old);
  EXPECT_EQ(FileStatus(Path("private.jpg")).Permissions, 0600);
  EXPECT_EQ(FileStatus(Path("public.jpg")).Permissions, 0644);  // less the umask
  EXPECT_EQ(QFileInfo(Path("private.jpg")).lastModified(), options.Modified);

  // A write that fails (a file-size limit stands for a full disk) and a
  // discarded file leave nothing behind, not even a temporary name.
  {
    TFileSizeLimit limit(1000);
    TSafeFile file(Path("big.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4 << 20, 'x'));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.ErrorText(), "File too large");
  }
  {
    TSafeFile file(Path("dropped.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
  }
  EXPECT_EQ(Entries(), (QStringList{"private.jpg", "public.jpg"}));
}

// A photo's metadata and its picture sit in separate buffers: they go out in
// one gathered write, in order, after anything written before, and a failure
// there fails the file like any other write.
TEST_P(SafeFile, PartsGoOutInOrderFromTheirBuffers) {
  const QByteArray big(3 << 20, 'b');
  QString saved;
  ASSERT_TRUE(WriteSafeFile(Path("a.jpg"), {QByteArrayView("head"), QByteArrayView(), big, QByteArrayView("tail")},
                            TSafeFileOptions(), nullptr, &saved));
  EXPECT_EQ(saved, Path("a.jpg"));
  EXPECT_EQ(Read(Path("a.jpg")), QByteArray("head") + big + "tail");
  {
    TSafeFile file(Path("b.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("first ");
    ASSERT_TRUE(file.WriteParts({QByteArrayView("then "), QByteArrayView("these")}));
    ASSERT_TRUE(file.Commit());
  }
  EXPECT_EQ(Read(Path("b.jpg")), "first then these");
  {
    TFileSizeLimit limit(1000);
    QString error;
    EXPECT_FALSE(WriteSafeFile(Path("c.jpg"), {QByteArrayView("head"), big}, TSafeFileOptions(), &error));
    EXPECT_EQ(error, "File too large");
  }
  EXPECT_EQ(Entries(), (QStringList{"a.jpg", "b.jpg"}));
}

// Files synced on worker threads wait without a name; the order they are
// committed in, not the order they were written in, decides who gets the
// free name. A synced file that is dropped leaves nothing, and nothing more
// can be written to it.
TEST_P(SafeFile, SyncedOnOneThreadNamedOnAnotherInTheCallersOrder) {
  TSafeFileOptions options;
  options.Replace = rrNever;
  options.NextName = NextOf;
  std::vector<std::unique_ptr<TSafeFile>> files(3);
  std::vector<std::thread> writers;
  for (int i = 0; i < 3; ++i)
    writers.emplace_back([&, i] {
      files[i] = std::make_unique<TSafeFile>(Path("a.jpg"), options);
      if (files[i]->open(QIODevice::WriteOnly) && files[i]->WriteParts({QByteArray(1, char('0' + i))}))
        files[i]->Sync();
    });
  for (std::thread& t : writers) t.join();
  // Unnamed files have no entry at all; named ones wait under hidden names.
  EXPECT_EQ(Entries().size(), GetParam() ? 0 : 3);
  EXPECT_EQ(files[0]->write("more"), -1);
  ASSERT_TRUE(files[2]->Commit());
  ASSERT_TRUE(files[0]->Commit());
  files[1].reset();
  EXPECT_EQ(Read(Path("a.jpg")), "2");
  EXPECT_EQ(Read(Path("a+.jpg")), "0");
  EXPECT_EQ(Entries(), (QStringList{"a+.jpg", "a.jpg"}));
}

// A file made in a folder held open lands there, whatever its path became
// meanwhile; sub-folders are never entered through a link.
TEST_P(SafeFile, FilesGoIntoTheFolderHeldOpen) {
  const QString other = Path("other");
  ASSERT_TRUE(QDir().mkpath(other));
  QString error;
  const std::shared_ptr<TWriteFolder> root = TWriteFolder::Open(Path("out"), true, &error);
  ASSERT_TRUE(root) << error.toStdString();
  const std::shared_ptr<TWriteFolder> sub = root->Child("sub", "out/sub/", true, &error);
  ASSERT_TRUE(sub) << error.toStdString();
  EXPECT_TRUE(sub->StillReached());
  TSafeFileOptions options;
  options.Folder = sub;
  TSafeFile file(Path("out/sub/a.jpg"), options);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_TRUE(file.WriteParts({QByteArray("bytes")}));
  ASSERT_TRUE(file.Sync());
  // The folder is moved away and a link to another folder takes its place.
  ASSERT_TRUE(QDir().rename(Path("out/sub"), Path("moved")));
  ASSERT_TRUE(QFile::link(other, Path("out/sub")));
  EXPECT_FALSE(sub->StillReached());
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(Read(Path("moved/a.jpg")), "bytes");
  EXPECT_TRUE(QDir(other).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  EXPECT_EQ(QDir(Path("moved")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"a.jpg"});
  // The link is refused, made or not; a file where a folder should be too.
  for (bool create : {false, true}) {
    EXPECT_FALSE(root->Child("sub", "out/sub/", create, &error));
    EXPECT_EQ(error, "out/sub/ is a symbolic link");
  }
  Write(Path("out/file"), "x");
  EXPECT_FALSE(root->Child("file", "out/file/", true, &error));
  EXPECT_EQ(error, "cannot create folder out/file/: " + SystemErrorText(ENOTDIR));
  EXPECT_EQ(root->Status("sub").Kind, ekLink);
  EXPECT_EQ(root->Status("file").Kind, ekFile);
  EXPECT_TRUE(root->Sync(&error)) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Both, SafeFile, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Unnamed" : "Named"; });

TEST(FileSystem, FolderEntriesKeepTheirBytesAndIdentities) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray root = QFile::encodeName(dir.path()) + "/";
  Write(dir.filePath("plain.jpg"), "x");
  TRawFiles raw;
  ASSERT_TRUE(raw.Make(root + "caf\xe9.jpg"));  // a Latin-1 name
  ASSERT_TRUE(raw.Make(root + "bad\xff.jpg"));
  QDir().mkdir(dir.filePath("sub"));
  QFile::link(dir.filePath("sub"), dir.filePath("again"));
  QFile::link(dir.filePath("nowhere"), dir.filePath("broken.jpg"));

  TFolder folder(dir.path());
  ASSERT_TRUE(folder.IsOpen());
  QMap<QString, TFolderEntry> byName;
  for (const TFolderEntry& e : folder.Entries()) byName.insert(e.Name, e);
  EXPECT_EQ(byName.keys(), (QStringList{"again", "bad\\xff.jpg", "broken.jpg", "caf\\xe9.jpg", "plain.jpg", "sub"}));
  EXPECT_TRUE(byName["plain.jpg"].NameValid);
  EXPECT_FALSE(byName["bad\\xff.jpg"].NameValid);
  EXPECT_EQ(byName["bad\\xff.jpg"].Raw, QByteArray("bad\xff.jpg"));
  EXPECT_EQ(byName["bad\\xff.jpg"].Kind, ekFile);
  EXPECT_EQ(byName["broken.jpg"].Kind, ekMissing);
  EXPECT_EQ(byName["again"].Kind, ekFolder);
  EXPECT_EQ(byName["again"].Identity, byName["sub"].Identity);
  EXPECT_EQ(TFolder(folder, byName["again"]).Identity(), FileStatus(dir.filePath("sub")).Identity);
  EXPECT_EQ(FileStatus(dir.filePath("broken.jpg"), false).Kind, ekLink);
  EXPECT_EQ(FileStatus(dir.filePath("broken.jpg")).Error, "No such file or directory");
  EXPECT_TRUE(EntryExists(dir.filePath("broken.jpg")));

  // Reading refuses what is no regular file, without waiting on a pipe.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.jpg")).constData(), 0644), 0);
  QFile f;
  QString error;
  EXPECT_FALSE(OpenForReading(f, dir.filePath("pipe.jpg"), &error));
  EXPECT_EQ(error, "Not a regular file");
  EXPECT_FALSE(OpenForReading(f, dir.filePath("sub"), &error));
  EXPECT_EQ(error, "Is a directory");
  EXPECT_TRUE(OpenForReading(f, dir.filePath("plain.jpg"), &error));

  // The handle goes with the file, closed or destroyed, and only once.
  const int closed = f.handle();
  f.close();
  EXPECT_EQ(::fcntl(closed, F_GETFD), -1);
  int destroyed;
  {
    QFile g;
    ASSERT_TRUE(OpenForReading(g, dir.filePath("plain.jpg"), &error));
    destroyed = g.handle();
    EXPECT_EQ(g.readAll().size(), QFileInfo(dir.filePath("plain.jpg")).size());
  }
  EXPECT_EQ(::fcntl(destroyed, F_GETFD), -1);
  ASSERT_TRUE(OpenForReading(f, dir.filePath("plain.jpg"), &error));
  const int reopened = f.handle();
  f.close();
  const int other = ::open(QFile::encodeName(dir.filePath("plain.jpg")).constData(), O_RDONLY);
  f.setFileName(dir.filePath("plain.jpg"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));  // by name, through the library
  f.close();
  EXPECT_NE(::fcntl(other, F_GETFD), -1) << "closed again through " << reopened;
  ::close(other);
}

TEST(FileSystem, ShownNamesAndVisibleText) {
  const struct {
    QByteArray raw;
    const char* shown;
  } names[] = {
      {"plain", "plain"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},  // UTF-8 as it is
      {"caf\xe9", "caf\\xe9"},         // Latin-1
      {"a\xc0\xaf"
       "b",
       "a\\xc0\\xafb"},                     // overlong
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
      {"end\xe2\x82", "end\\xe2\\x82"},     // cut short
  };
  for (const auto& n : names) EXPECT_EQ(ShownFileName(n.raw), QString::fromUtf8(n.shown)) << n.shown;

  const struct {
    QString text;
    const char* shown;
  } texts[] = {
      {"a.jpg", "a.jpg"},
      {"x\n[2016.03.02 09:05] FAKE.jpg successfully stamped", "x\\n[2016.03.02 09:05] FAKE.jpg successfully stamped"},
      {"\x1b[2J\r\t\x7f", "\\x1b[2J\\r\\t\\x7f"},
      {QString(QChar(0x9B)) + "1m", "\\x9b1m"},  // the one-byte CSI
      {QString(QChar(0x2028)) + QChar(0x2029), "\\u2028\\u2029"},
      // Format characters: the override that shows "x\u202Egpj.exe" as "xexe.jpg", the isolates,
      // direction marks, a zero-width space, the byte order mark, a tag character beyond the first plane.
      {QString::fromUtf16(u"x\u202Egpj.exe"), "x\\u202egpj.exe"},
      {QString::fromUtf16(u"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069"),
       "\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069"},
      {QString::fromUtf16(u"\u200E\u200F\u200Ba\uFEFF"), "\\u200e\\u200f\\u200ba\\ufeff"},
      {QString::fromUtf16(u"a\U000E0041b"), "a\\U000e0041b"},
      // What shows as itself stays: letters of any script, a character beyond the first plane.
      {QString::fromUtf16(u"\u05D0\u05D1 caf\u00E9 \U0001F4F7"), "\u05D0\u05D1 caf\u00E9 \U0001F4F7"},
  };
  for (const auto& t : texts) EXPECT_EQ(VisibleText(t.text), QString::fromUtf8(t.shown)) << t.shown;
  EXPECT_EQ(VisibleText("a\tb\nc", true), "a\tb\\nc");
}

}  // namespace
#endif  // Q_OS_LINUX
