// Shared by the batch run tests: a window made of recorders, a log that keeps
// each call's force and stamp flags, the fixture of a run in a temporary
// folder, and photo fixtures made from the samples.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/fsuid.h>
#include <unistd.h>
#endif

#include "engine/BatchRun.h"
#include "engine/RunEvents.h"
#include "metadata/ExifJPEGImageEx.h"
#include "platform/FormatSettings.h"
#include "platform/JPEGImage.h"
#include "settings/LogBase.h"
#include "settings/SettingsBase.h"
#include "tests/support/GuiApplication.h"  // text is drawn with Qt's font engine
#include "tests/support/QtPrinters.h"

// For as long as it lives, this thread's file access is checked as an
// unprivileged user's when the tests run as root (on Linux the file-system
// user id; leaving 0 drops the permission overrides, coming back restores them).
class TFileAccessAsNobody {
 public:
  TFileAccessAsNobody() {
#ifdef Q_OS_LINUX
    if (geteuid() == 0) FOld = setfsuid(65534);
#endif
  }
  ~TFileAccessAsNobody() {
#ifdef Q_OS_LINUX
    if (FOld >= 0) setfsuid(uid_t(FOld));
#endif
  }

 private:
  int FOld = -1;
};

// Permissions for the folders a test makes unwritable (under
// TFileAccessAsNobody): everyone may do everything, or only read and enter.
inline const QFileDevice::Permissions kEveryoneAll =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
    QFileDevice::ExeOther;
inline const QFileDevice::Permissions kEveryoneReads = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                       QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                       QFileDevice::ReadOther | QFileDevice::ExeOther;

struct TLogCall {
  QString Text;
  bool Force;
  bool Stamp;
};

class TRecordingLog : public TLogBase {
 public:
  explicit TRecordingLog(TSettings& s) : TLogBase(s) {
    Clock = [] { return QDateTime(QDate(2016, 3, 2), QTime(9, 5)); };
  }
  void AddLine(const QString& text, bool force, bool stamp) override {
    Calls.push_back({text, force, stamp});
    TLogBase::AddLine(text, force, stamp);
  }
  std::vector<TLogCall> Calls;
  // The time prefix's separator, as a run with that separator leaves it.
  void UseTimeSeparator(QChar sep) {
    TFormatSettings format = Format();
    format.TimeSeparator = sep;
    SetFormat(format);
  }
};

// A run flag the window and the run share; a fake window can be copied with it.
struct TRunFlag : std::atomic<bool> {
  using std::atomic<bool>::atomic;
  using std::atomic<bool>::operator=;
  TRunFlag(const TRunFlag& other) : std::atomic<bool>(other.load()) {}
  TRunFlag& operator=(const TRunFlag& other) {
    store(other.load());
    return *this;
  }
};

// The main window and the progress window as the run sees them: every
// event and call is written down as a short event text, the status texts as
// the window words them.
struct TFakeWindow : IRunObserver {
  QStringList Events;
  QStringList PhotoList;
  TRunFlag Processing{false};
  TRunFlag Closing{false};
  bool Stop = false;
  qint64 TickNow = 0;
  qint64 TickStep = 0;  // added on every Tick read
  QDateTime Now = QDateTime(QDate(2016, 3, 2), QTime(9, 5, 30));
  std::function<void()> OnPump;  // what the "user" does while messages are pumped
  std::function<void(const QString&)> OnStatus0;
  std::function<void()> OnSearchBegun, OnSearchDone;  // the search's brackets
  int PowerOffs = 0;
  QStringList OpenedFolders;
  TRunCounts Counts;

  TFakeWindow() = default;
  TFakeWindow(const TFakeWindow&) = default;
  TFakeWindow& operator=(const TFakeWindow&) = default;

  void Status(int panel, const QString& text) {
    Events << QStringLiteral("status%1 %2").arg(panel).arg(text);
    if (panel == 0 && OnStatus0) OnStatus0(text);
  }
  void SearchBegun() override {
    if (OnSearchBegun) OnSearchBegun();
  }
  void SearchDone(const QStringList& photos, bool stopped) override {
    if (OnSearchDone) OnSearchDone();
    PhotoList = photos;
    if (stopped) return;
    Status(0, QString());
    Status(1, CounterText(0, int(photos.size())));
    Events << QStringLiteral("max %1").arg(photos.size()) << "pos 0";
  }
  void RunBegun(int) override {
    Counts = TRunCounts();
    Events << "controls 0"
           << "pos 0";
    Stop = false;
    Events << "show";
    Processing = true;
  }
  void PhotoUnderWay(int, const QString& photo) override { Status(0, UnderWayText(photo)); }
  void PhotoDone(const TPhotoDone& done) override { Counts.Add(done); }
  void Progress(int done, int total) override {
    Status(1, CounterText(Counts.Written + Counts.Kept, total));
    Events << QStringLiteral("pos %1").arg(done);
  }
  void RunEnded() override {
    Status(0, QString());
    Processing = false;
    Events << "hide"
           << "controls 1";
  }

  TBatchCallbacks Callbacks() {
    TBatchCallbacks cb;
    cb.Observer = this;
    // A confirmed exit stops the run too.
    cb.ProgressStop = [this] { return Stop || Closing; };
    cb.Closing = [this] { return bool(Closing); };
    cb.ProcessMessages = [this] {
      if (OnPump) OnPump();
    };
    cb.ShowMessage = [this](TBatchMessageKind k, const QString& text) {
      Events << (k == bmWarning ? QStringLiteral("warning ") : QStringLiteral("information ")) + text;
    };
    cb.OpenFolder = [this](const QString& f) {
      OpenedFolders << f;
      Events << "open " + f;
    };
    cb.PowerOff = [this] {
      ++PowerOffs;
      Events << "poweroff";
    };
    cb.Tick = [this] { return TickNow += TickStep; };
    cb.Now = [this] { return Now; };
    return cb;
  }

  QStringList EventsStartingWith(const QString& prefix) const {
    QStringList out;
    for (const QString& e : Events)
      if (e.startsWith(prefix)) out << e;
    return out;
  }
};

// Every event of a run, in order.
struct TRunRecorder : IRunObserver {
  QStringList Begun;  // the photos' paths
  std::vector<TPhotoDone> Done;
  QList<QPair<int, int>> Moves;  // done, total
  std::vector<TRunDone> Finished;
  std::function<void(int, int, const QString&)> OnBegun;

  void PhotoBegun(int index, int count, const QString& photo) override {
    Begun << photo;
    if (OnBegun) OnBegun(index, count, photo);
  }
  void PhotoDone(const TPhotoDone& done) override { Done.push_back(done); }
  void Progress(int done, int total) override { Moves.append({done, total}); }
  void RunDone(const TRunDone& done) override { Finished.push_back(done); }
};

// A run from src/ to dst/ of a temporary folder, with the default settings
// and every log line kept. Tests set the stamp text and whatever else they need on top.
class TBatchRunTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    Settings.SetDefaults();
    Settings.Log.FailsOnly = false;
    Job.Source = Src();
    Job.Destination = Dst();
  }

  QString Src() const { return FDir.path() + "/src/"; }
  QString Dst() const { return FDir.path() + "/dst/"; }

  QTemporaryDir FDir;
  TSettings Settings;
  TRecordingLog Log{Settings};
  TFakeWindow Window;
  TBatchJob Job;
};

inline QString Sample(const QString& rel) { return QStringLiteral(CORVALEN_SAMPLES_DIR "/") + rel; }

inline QByteArray ReadFile(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small photo of one colour, at quality 90.
inline QByteArray SmallPhoto(QColor colour = QColor(40, 90, 160), int width = 64, int height = 48) {
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(colour);
  return EncodeJPEG(img, 90);
}

inline bool WriteFile(const QString& name, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(name).absolutePath());
  QFile f(name);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Offsets of the JPEG's header segments before the scan: marker, start, end.
struct TSegment {
  int Marker;
  qsizetype Start, End;
};
inline std::vector<TSegment> HeaderSegments(const QByteArray& b) {
  std::vector<TSegment> out;
  qsizetype pos = 2;
  while (pos + 4 <= b.size() && quint8(b[pos]) == 0xFF && quint8(b[pos + 1]) != 0xDA) {
    const qsizetype len = (quint8(b[pos + 2]) << 8) | quint8(b[pos + 3]);
    out.push_back({quint8(b[pos + 1]), pos, pos + 2 + len});
    pos += 2 + len;
  }
  return out;
}

// The quantisation table segments of a JPEG, which its quality decides:
// equal for two files compressed at the same quality.
inline QByteArray QuantizationTables(const QByteArray& jpeg) {
  QByteArray tables;
  for (const TSegment& s : HeaderSegments(jpeg))
    if (s.Marker == 0xDB) tables += jpeg.mid(s.Start, s.End - s.Start);
  return tables;
}

// The photo with its EXIF segment cut down to a TIFF header without the
// first directory's offset: recognised as EXIF, but unreadable.
inline QByteArray DamagedExif(const QByteArray& jpeg) {
  QByteArray b = jpeg;
  for (const TSegment& s : HeaderSegments(b))
    if (s.Marker == 0xE1 && b.mid(s.Start + 4, 6) == QByteArray("Exif\0\0", 6))
      return b.replace(s.Start, s.End - s.Start,
                       QByteArray("\xFF\xE1\x00\x0C"
                                  "Exif\0\0"
                                  "II\x2A\x00",
                                  14));
  return b;
}

// The photo with the second half of its compressed picture cut off: the
// headers read, decoding fails.
inline QByteArray UndecodablePicture(const QByteArray& jpeg) {
  const std::vector<TSegment> segments = HeaderSegments(jpeg);
  const qsizetype scan = segments.empty() ? 2 : segments.back().End;
  return jpeg.left(scan + (jpeg.size() - scan) / 2);
}

// A sample whose EXIF description is set to the given text (through our writer).
inline QByteArray WithDescription(const QString& sample, const QString& description) {
  TJPEGImageEx image;
  image.LoadFromFile(Sample(sample));
  image.ExifData().SetImageDescription(description);
  QTemporaryDir dir;
  const QString name = dir.filePath("d.jpg");
  image.SaveToFile(name);
  return ReadFile(name);
}

inline QString DescriptionOf(const QString& file) {
  TJPEGImageEx image;
  image.LoadFromFile(file);
  return image.ExifData().ImageDescription();
}

inline QStringList FilesBelow(const QString& folder) {
  QStringList out;
  QDir base(folder);
  std::function<void(const QString&)> walk = [&](const QString& rel) {
    QDir d(base.filePath(rel));
    for (const QFileInfo& fi : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
      const QString r = rel.isEmpty() ? fi.fileName() : rel + "/" + fi.fileName();
      if (fi.isDir())
        walk(r);
      else
        out << r;
    }
  };
  if (base.exists()) walk(QString());
  out.sort();
  return out;
}
