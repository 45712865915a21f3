// Photos built to break a parser, stamped in one run beside ordinary ones:
// each gets its one log line, nothing broken is written, and every ordinary
// photo of the run is stamped.
#include "tests/support/BatchRun.h"

#include <QColor>
#include <QtEndian>

#include "platform/FormatSettings.h"
#include "tests/support/TiffBuilder.h"

namespace {

QByteArray Segment(int marker, const QByteArray& payload) {
  QByteArray s;
  s += char(0xFF);
  s += char(marker);
  s += char((payload.size() + 2) >> 8);
  s += char((payload.size() + 2) & 0xFF);
  return s + payload;
}

QByteArray AfterSoi(const QByteArray& jpeg, const QByteArray& segments) {
  return jpeg.left(2) + segments + jpeg.mid(2);
}

QByteArray ExifSegment(const QByteArray& tiff) { return Segment(0xE1, QByteArray("Exif\0\0", 6) + tiff); }

// IFD0, the EXIF, GPS and interoperability directories and the chain all
// point at each other.
QByteArray LoopingExif() {
  // IFD0 at 8 (3 entries: 42 bytes), EXIF directory at 50.
  TTiffBuilder tiff(SmallEndian);
  tiff.Directory(
      3, [](TTiffBuilder& d) { d.Entry(0x010F, 2, 4, "Cam").Entry(0x8769, 4, 1, 50).Entry(0x8825, 4, 1, 8); }, 50);
  tiff.Directory(
      2, [](TTiffBuilder& d) { d.Entry(0x9000, 7, 4, "0230").Entry(0xA005, 4, 1, 50); }, 8);
  return ExifSegment(tiff.Data());
}

// A maker note whose size is the given count, at the given offset; the
// make says Canon so that its directory is parsed.
QByteArray MakerNoteExif(quint32 count, quint32 offset) {
  // IFD0 at 8 (2 entries: 30 bytes), "Canon" at 38, EXIF directory at 44.
  TTiffBuilder tiff(SmallEndian);
  tiff.Directory(
      2, [](TTiffBuilder& d) { d.Entry(0x010F, 2, 6, 38).Entry(0x8769, 4, 1, 44); }, 0);
  tiff.Raw(QByteArray("Canon\0", 6));
  tiff.Directory(
      1, [&](TTiffBuilder& d) { d.Entry(0x927C, 7, int32_t(count), offset); }, 0);
  QByteArray block = tiff.Data();
  if (count == 0) {  // claim the whole block, whatever its size
    const int at = 44 + 2 + 4;
    qToLittleEndian<quint32>(quint32(block.size()), block.data() + at);
  }
  return ExifSegment(block);
}

// IFD0 claims 65535 entries: far more than the block holds.
QByteArray OverlongDirectoryExif() {
  TTiffBuilder tiff(SmallEndian);
  tiff.U16(0xFFFF).Entry(0x010F, 2, 4, "Cam");
  return ExifSegment(tiff.Data());
}

QByteArray ThousandSegments() {
  QByteArray segs;
  for (int i = 0; i < 1000; ++i) {
    const int marker = 0xE2 + i % 14;  // APP2 .. APP15
    segs += Segment(marker, QByteArray(i % 7 == 0 ? 0 : 16, char('a' + i % 26)));
  }
  // Also APP1 and APP13 segments that only look like metadata at a glance.
  for (int i = 0; i < 20; ++i) {
    segs += Segment(0xE1, QByteArray("Exif", 4));
    segs += Segment(0xED, QByteArray("Photoshop 3.0\0"
                                     "8BIM",
                                     18));
  }
  return segs;
}

// As deep as an XMP segment can hold: every level one more element.
QByteArray DeepXmp() {
  const QByteArray head =
      "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:a=\"http://example.com/a/\">";
  const QByteArray tail = "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
  const QByteArray sig("http://ns.adobe.com/xap/1.0/\0", 29);
  const int levels = (65533 - 2 - sig.size() - head.size() - tail.size()) / 11;
  QByteArray body;
  body.reserve(levels * 11);
  for (int i = 0; i < levels; ++i) body += "<a:b>";
  for (int i = 0; i < levels; ++i) body += "</a:b>";
  return Segment(0xE1, sig + head + body + tail);
}

// The frame header claims 65000 x 65000 pixels.
QByteArray HugeFrame() {
  QByteArray b = SmallPhoto();
  for (const TSegment& s : HeaderSegments(b))
    if (s.Marker == 0xC0) {
      qToBigEndian<quint16>(65000, b.data() + s.Start + 5);
      qToBigEndian<quint16>(65000, b.data() + s.Start + 7);
    }
  return b;
}

bool CompleteJpeg(const QString& file) {
  const QByteArray b = ReadFile(file);
  if (!b.startsWith("\xFF\xD8") || !b.endsWith("\xFF\xD9")) return false;
  TJPEGImage image;
  image.SetData(b);
  try {
    return !image.ToImage().isNull();
  } catch (const std::exception&) {
    return false;
  }
}

class HostilePhotos : public TBatchRunTest {
 protected:
  void SetUp() override {
    TBatchRunTest::SetUp();
    Settings.Common.OpenFolder = false;
    Job.StampText = QStringList{"Corvalen %model%"};
  }
};

TEST_F(HostilePhotos, EachGetsItsLineAndTheRunGoesOn) {
  struct Case {
    QString Name;
    QByteArray Bytes;
    QString Line;  // the log line after the photo path
  };
  const QByteArray photo = SmallPhoto();
  const std::vector<Case> cases = {
      {"huge.jpg", HugeFrame(), " decompression failed (picture too large (65000 x 65000 pixels))"},
      {"segments.jpg", AfterSoi(photo, ThousandSegments()), " successfully stamped"},
      {"looping-exif.jpg", AfterSoi(photo, LoopingExif()), " successfully stamped"},
      {"makernote-beyond.jpg", AfterSoi(photo, MakerNoteExif(0x7FFFFF00u, 0)), " successfully stamped"},
      {"makernote-whole.jpg", AfterSoi(photo, MakerNoteExif(0, 0)), " successfully stamped"},
      {"overlong-ifd.jpg", AfterSoi(photo, OverlongDirectoryExif()), " successfully stamped"},
      {"deep-xmp.jpg", AfterSoi(photo, DeepXmp()), " successfully stamped"},
  };
  const QStringList ordinary = {"plain1.jpg", "plain2.jpg", "plain3.jpg"};
  for (const Case& c : cases) ASSERT_TRUE(WriteFile(Job.Source + c.Name, c.Bytes));
  for (const QString& n : ordinary) ASSERT_TRUE(WriteFile(Job.Source + n, photo));

  const TBatchResult r = RunBatch(Job, Settings, Log, Window.Callbacks());

  EXPECT_EQ(r.Outcome, boCompleted);
  EXPECT_EQ(r.PhotoCount, int(cases.size() + ordinary.size()));
  QStringList lines;
  for (const TLogCall& call : Log.Calls) lines << call.Text;
  QStringList stamped = ordinary;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name.toStdString());
    const QString path = Job.Source + c.Name;
    QStringList mine;
    for (const QString& l : lines)
      if (l.startsWith(path + " ")) mine << l;
    EXPECT_EQ(mine, QStringList{path + c.Line});
    if (c.Line == " successfully stamped") stamped << c.Name;
  }
  for (const QString& n : ordinary)
    EXPECT_TRUE(lines.contains(Job.Source + n + " successfully stamped")) << n.toStdString();
  EXPECT_EQ(r.StampedCount, stamped.size());

  // Only whole photos are written; a refused one is copied unchanged.
  stamped.sort();
  EXPECT_EQ(FilesBelow(Job.Destination + "Stamped"), stamped);
  for (const QString& n : stamped) EXPECT_TRUE(CompleteJpeg(Job.Destination + "Stamped/" + n)) << n.toStdString();
  EXPECT_EQ(FilesBelow(Job.Destination + "Unstamped"), QStringList{"huge.jpg"});
  EXPECT_EQ(ReadFile(Job.Destination + "Unstamped/huge.jpg"), HugeFrame());
}

// The metadata of a stamped hostile photo loads again: what the writer made of
// a looping or overlong structure is itself well-formed.
TEST_F(HostilePhotos, StampedOutputsReadBack) {
  const QByteArray photo = SmallPhoto();
  const std::vector<std::pair<QString, QByteArray>> cases = {
      {"looping-exif.jpg", AfterSoi(photo, LoopingExif())},
      {"makernote-whole.jpg", AfterSoi(photo, MakerNoteExif(0, 0))},
      {"deep-xmp.jpg", AfterSoi(photo, DeepXmp())},
  };
  for (const auto& [name, bytes] : cases) ASSERT_TRUE(WriteFile(Job.Source + name, bytes));
  const TBatchResult r = RunBatch(Job, Settings, Log, Window.Callbacks());
  EXPECT_EQ(r.StampedCount, int(cases.size()));
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name.toStdString());
    TJPEGImageEx image;
    ASSERT_NO_THROW(image.LoadFromFile(Job.Destination + "Stamped/" + name));
    EXPECT_EQ(image.ExifData().ImageDescription(), "(stamped)");
  }
  // A packet too deep to parse is not dropped: it is written back as it came.
  const QByteArray deep = DeepXmp().mid(4);
  EXPECT_TRUE(ReadFile(Job.Destination + "Stamped/deep-xmp.jpg").contains(deep));
}

}  // namespace
