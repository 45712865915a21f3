// The search of a run under real folders: names the file name encoding cannot
// hold, paths beyond the system's limit, photos gone after the search, folders
// named like photos, links that fan out, a destination inside the source, and
// a stop request while the search runs. Every file found gets exactly one
// line, and "Files: N" counts them.
#include "tests/support/BatchRun.h"

#include "tests/support/RawNames.h"

#include <QColor>

#include "platform/FormatSettings.h"

#ifdef Q_OS_LINUX

namespace {

class PhotoSearch : public TBatchRunTest {
 protected:
  void SetUp() override {
    TBatchRunTest::SetUp();
    if (HasFatalFailure()) return;
    Settings.Common.OpenFolder = false;
    Settings.Common.ScanSubfolders = true;
    Job.StampText = QStringList{"Corvalen"};
    QDir().mkpath(Src());
  }

  void Put(const QString& rel) { ASSERT_TRUE(WriteFile(Src() + rel, SmallPhoto())); }
  TBatchResult Run(TBatchCallbacks cb) { return RunBatch(Job, Settings, Log, cb); }
  TBatchResult Run() { return Run(Window.Callbacks()); }

  // The lines between the header and the closing rule, with the source
  // folder shortened to "src/".
  QStringList PhotoLines() const {
    QStringList out;
    for (size_t i = 3; i < Log.Calls.size() && Log.Calls[i].Text != QString(100, '-'); ++i)
      out << QString(Log.Calls[i].Text).replace(Src(), "src/");
    return out;
  }
  QString FilesLine() const { return Log.Calls.size() > 1 ? Log.Calls[1].Text.section("; ", 2) : QString(); }
};

TEST_F(PhotoSearch, EveryFoundFileGetsOneLine) {
  const QByteArray src = QFile::encodeName(Src());
  TRawFiles raw;
  Put("ok.jpg");
  ASSERT_TRUE(raw.Make(src + "bad\xff.jpg", SmallPhoto()));
  ASSERT_TRUE(raw.Make(src + "caf\xe9.jpg", SmallPhoto()));          // Latin-1
  ASSERT_TRUE(raw.Make(src + "caf\xef\xbf\xbd.jpg", SmallPhoto()));  // what Qt turns the Latin-1 name into
  Put("gone.jpg");
  ASSERT_TRUE(QDir().mkpath(Src() + "album.jpg"));  // a folder, no photo
  Put("album.jpg/inner.jpg");
  const TDeepTree deep(Src(), "deep.jpg", SmallPhoto());
  ASSERT_TRUE(deep.Made());

  // gone.jpg is deleted once the search has found it.
  TBatchCallbacks cb = Window.Callbacks();
  Window.OnSearchDone = [&] { QFile::remove(Src() + "gone.jpg"); };
  Settings.Common.CopySkipped = false;
  const TBatchResult r = Run(cb);

  const QString deepPath = QString(deep.FilePath()).replace(Src(), "src/");
  const QString invalid = " loading failed (the name is not valid in the system's file name encoding)";
  QStringList expected = {
      "src/bad\\xff.jpg" + invalid,
      "src/caf\\xe9.jpg" + invalid,
      QString::fromUtf8("src/caf\xef\xbf\xbd.jpg successfully stamped"),
      "src/gone.jpg loading failed (No such file or directory)",
      "src/ok.jpg successfully stamped",
      "src/album.jpg/inner.jpg successfully stamped",
      deepPath + " loading failed (File name too long)",
  };
  QStringList lines = PhotoLines();
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(FilesLine(), "Files: 7");
  EXPECT_EQ(r.PhotoCount, 7);
  EXPECT_EQ(r.StampedCount, 3);
  EXPECT_EQ(r.FailedCount, 4);
  EXPECT_EQ(FilesBelow(Job.Destination + "Stamped"),
            (QStringList{"album.jpg/inner.jpg", QString::fromUtf8("caf\xef\xbf\xbd.jpg"), "ok.jpg"}));
}

// A JPEG folder keeps its order: every "*.jpg" in tree order, then every
// "*.jpeg"; a JPEG under another name follows them, found by its content.
TEST_F(PhotoSearch, JPEGFoldersKeepTheirOrder) {
  for (const char* name : {"b.JPG", "a.jpeg", "z.jpg", "sub/c.jpg", "sub/d.JPEG", "sub/deeper/e.jpg", "photo"})
    Put(name);
  ASSERT_TRUE(WriteFile(Src() + "sub/notes.txt", "not a photo"));
  TPhotoSearch search = RunPhotoSearch(Job.Destination, Settings);
  QStringList found;
  for (const TFoundPhoto& f : FindRunPhotos(Src(), search)) found << f.Path.mid(Src().size());
  EXPECT_EQ(found, (QStringList{"b.JPG", "z.jpg", "sub/c.jpg", "sub/deeper/e.jpg", "a.jpeg", "sub/d.JPEG", "photo"}));
  EXPECT_EQ(search.Others, 1);
}

TEST_F(PhotoSearch, LinksThatFanOutAreSearchedOncePerFolder) {
  // Sixteen levels, each folder linking twice to the next: 65536 paths lead
  // to the bottom folder, which is one folder.
  const int levels = 16;
  for (int i = 0; i <= levels; ++i) ASSERT_TRUE(QDir().mkpath(Src() + QString("L%1").arg(i)));
  for (int i = 0; i < levels; ++i)
    for (const char* name : {"a", "b"})
      ASSERT_TRUE(QFile::link(Src() + QString("L%1").arg(i + 1), Src() + QString("L%1/%2").arg(i).arg(name)));
  Put(QString("L%1/bottom.jpg").arg(levels));
  // The tree is entered at L0 only.
  Job.Source = Src() + "L0/";
  Put("L0/first.jpg");

  const TBatchResult r = Run();
  EXPECT_EQ(r.PhotoCount, 2);
  EXPECT_EQ(r.StampedCount, 2);
  const QString bottom = QString("a/").repeated(levels) + "bottom.jpg";
  EXPECT_EQ(FilesBelow(Job.Destination + "Stamped"), (QStringList{bottom, "first.jpg"}));
}

TEST_F(PhotoSearch, DestinationInsideTheSourceIsNeverSearched) {
  Put("a.jpg");
  Put("sub/b.jpg");
  ASSERT_TRUE(WriteFile(Src() + "junk.jpg", "not a photo"));  // copied to Unstamped
  Job.Destination = Src() + "Output/";                        // the main window's proposal
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    Log.Calls.clear();
    const TBatchResult r = Run();
    // Only the source's own three photos, however many outputs earlier runs left.
    EXPECT_EQ(r.PhotoCount, 3);
    EXPECT_EQ(FilesLine(), "Files: 3");
    EXPECT_EQ(r.StampedCount, 2);
  }
  EXPECT_EQ(FilesBelow(Job.Destination),
            (QStringList{"Stamped/a (2).jpg", "Stamped/a.jpg", "Stamped/sub/b (2).jpg", "Stamped/sub/b.jpg",
                         "Unstamped/junk (2).jpg", "Unstamped/junk.jpg"}));
}

TEST_F(PhotoSearch, StopRequestEndsTheSearch) {
  // Many folders, and a request that comes while they are searched.
  for (int i = 0; i < 300; ++i) Put(QString("f%1/p.jpg").arg(i, 3, 10, QChar('0')));
  int polls = 0;
  TBatchCallbacks cb = Window.Callbacks();
  cb.SearchStop = [&] { return ++polls >= 50; };
  QStringList brackets;
  Window.OnSearchBegun = [&] { brackets << "begins"; };
  Window.OnSearchDone = [&] { brackets << "ends"; };
  const TBatchResult r = Run(cb);
  EXPECT_EQ(r.Outcome, boStopped);
  EXPECT_EQ(polls, 50);  // asked no more once it said stop
  EXPECT_LT(r.PhotoCount, 300);
  EXPECT_EQ(brackets, (QStringList{"begins", "ends"}));
  // Nothing was started: no progress window, no log, no message, no output.
  EXPECT_TRUE(Window.EventsStartingWith("show").isEmpty());
  EXPECT_TRUE(Window.EventsStartingWith("information").isEmpty());
  EXPECT_TRUE(Log.Calls.empty());
  EXPECT_FALSE(QFileInfo::exists(Job.Destination));
}

}  // namespace

#endif  // Q_OS_LINUX
