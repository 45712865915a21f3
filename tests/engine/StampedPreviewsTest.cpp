// The previews a photo's file holds follow the stamp: the EXIF thumbnail, an
// MPF large thumbnail and a maker note's preview are made again from the
// stamped picture at their old sizes, in both modes; a maker-note preview
// whose new one cannot fit its place is removed; HDR gain maps stay as they
// are, and in a file whose XMP lists its pictures by length every length
// stays. With "keep the camera's previews" every preview is the source's, byte
// for byte. The photos are built here, with libjpeg-encoded previews of the
// unstamped picture.
#include "tests/support/BatchRun.h"

#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <tuple>

#include "tests/support/PhotoFixtures.h"

using namespace fixtures;

namespace {

constexpr int kWidth = 320, kHeight = 240;
const QSize kThumb(160, 120), kLarge(120, 90), kNikon(80, 60), kGainMap(40, 30);

QImage MainPicture() { return Picture(kWidth, kHeight, qRgb(0, 0, 60)); }

// As cameras make them, at a high quality.
QByteArray Preview(QSize size, int quality = 98) {
  return EncodeJPEG(MainPicture().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), quality);
}

// A Nikon maker note (type 3): its own TIFF header 10 bytes in, a directory
// with the PreviewIFD, and that directory's JPEG start and length, counted
// from the note's header. The preview's pointer values lie at fixed places.
constexpr int kNikonStartAt = 10 + 8 + 2 + 12 + 4 + 2 + 8;
constexpr int kNikonLengthAt = kNikonStartAt + 12;
constexpr int kNikonPictureAt = 10 + 8 + 2 + 12 + 4 + 2 + 24 + 4;
// Where a maker note of the fixtures holds its preview: the pointer values
// and the picture, from the note's start; the offsets count from Base.
struct TNoteLayout {
  QByteArray Signature;
  int Base, StartAt, LengthAt, PictureAt;
};
const TNoteLayout kNikonNote{QByteArray("Nikon\0\x02", 7), 10, kNikonStartAt, kNikonLengthAt, kNikonPictureAt};
// A newer Olympus note: "OLYMPUS" 00, its byte order and version, a directory
// with CameraSettings, whose PreviewImageStart and Length count from the note.
const TNoteLayout kOlympusNote{QByteArray("OLYMPUS\0II", 10), 0, 12 + 18 + 2 + 8, 12 + 18 + 2 + 20,
                               12 + 18 + 2 + 24 + 4};

QByteArray OlympusNote(const QByteArray& preview) {
  TTiffLayout t(false);
  auto u32 = [&t](quint32 v) { return t.U32({v}); };
  QByteArray note = QByteArray("OLYMPUS\0II\x03\0", 12);
  const quint32 settings = 12 + 18;
  note += t.U16({1}) + t.U16({0x2020, 13}) + u32(1) + u32(settings) + u32(0);
  note += t.U16({2}) + t.U16({0x0101, dtLongWord}) + u32(1) + u32(quint32(kOlympusNote.PictureAt)) +
          t.U16({0x0102, dtLongWord}) + u32(1) + u32(quint32(preview.size())) + u32(0);
  return note + preview;
}

QByteArray NikonNote(const QByteArray& preview) {
  TTiffBuilder t(SmallEndian);
  const uint32_t previewIFD = 8 + 2 + 12 + 4;
  t.Directory(
      1, [&](TTiffBuilder& b) { b.Entry(0x0011, dtLongWord, 1, previewIFD); }, 0);
  const uint32_t pictureAt = previewIFD + 2 + 24 + 4;
  t.Directory(
      2,
      [&](TTiffBuilder& b) {
        b.Entry(0x0201, dtLongWord, 1, pictureAt);
        b.Entry(0x0202, dtLongWord, 1, uint32_t(preview.size()));
      },
      0);
  t.Raw(preview);
  return QByteArray("Nikon\0\x02\x10\0\0", 10) + t.Data();
}

// EXIF with the maker note and a JPEG thumbnail in IFD1.
QByteArray ExifWithPreviews(const QByteArray& thumbnail, const QByteArray& note, int padding = 0,
                            const QByteArray& make = "NIKON CORPORATION") {
  TTiffLayout t = PlainExif();
  if (padding > 0) t.Add(1, ttUserComment, dtUndefined, quint32(padding), QByteArray(padding, 'p'));
  for (auto& e : t.dirs[0])
    if (e.id == ttMake) e = {ttMake, dtAscii, quint32(make.size() + 1), make + '\0'};
  t.Add(1, ttMakerNote, dtUndefined, quint32(note.size()), note);
  const int ifd1 = t.AddDir();
  t.nextOfFirst = ifd1;
  t.Add(ifd1, ttCompression, dtWord, 1, t.U16({6}));
  t.Add(ifd1, ttJPEGInterchangeFormat, dtLongWord, 1, t.U32({0}));
  t.Add(ifd1, ttJPEGInterchangeFormatLength, dtLongWord, 1, t.U32({unsigned(thumbnail.size())}));
  const quint32 at = t.TrailerOffset();
  for (auto& e : t.dirs[size_t(ifd1)])
    if (e.id == ttJPEGInterchangeFormat) e.value = t.U32({at});
  t.trailer = thumbnail;
  return Exif(t);
}

QByteArray MPFIndexOf(quint32 mainSize, const std::vector<std::tuple<quint32, quint32, quint32>>& others) {
  TTiffLayout t(false);
  const unsigned count = unsigned(others.size() + 1);
  t.Add(0, 0xB000, dtUndefined, 4, "0100");
  t.Add(0, 0xB001, dtLongWord, 1, t.U32({count}));
  QByteArray entries = t.U32({0x20030000u, mainSize, 0}) + t.U16({0, 0});
  for (auto [type, size, offset] : others) entries += t.U32({type, size, offset}) + t.U16({0, 0});
  t.Add(0, 0xB002, dtUndefined, 16 * count, entries);
  return QByteArray("MPF\0", 4) + t.Build();
}

QByteArray XMP(const QByteArray& description) {
  return Segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) +
                           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
                           description + "</rdf:RDF></x:xmpmeta>");
}

// The XMP of an HDR photo: its secondary pictures listed by length.
QByteArray GContainerXMP(qsizetype large, qsizetype gainMap) {
  return XMP(
      "<rdf:Description rdf:about=\"\" xmlns:Container=\"http://ns.google.com/photos/1.0/container/\" "
      "xmlns:Item=\"http://ns.google.com/photos/1.0/container/item/\" "
      "xmlns:hdrgm=\"http://ns.adobe.com/hdr-gain-map/1.0/\" hdrgm:Version=\"1.0\"><Container:Directory><rdf:Seq>"
      "<rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Semantic=\"Primary\" Item:Mime=\"image/jpeg\"/>"
      "</rdf:li><rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Semantic=\"Preview\" "
      "Item:Mime=\"image/jpeg\" Item:Length=\"" +
      QByteArray::number(large) +
      "\"/></rdf:li><rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Semantic=\"GainMap\" "
      "Item:Mime=\"image/jpeg\" Item:Length=\"" +
      QByteArray::number(gainMap) + "\"/></rdf:li></rdf:Seq></Container:Directory></rdf:Description>");
}

struct TPreviewPhoto {
  QByteArray File, Thumbnail, Note, Large, GainMap;
};

// A photo with every kind of preview: the EXIF thumbnail, a Nikon maker
// note's preview, and after the picture an MPF large thumbnail and a gain map.
TPreviewPhoto PreviewPhoto(bool gcontainer, const QByteArray& notePreview = Preview(kNikon), int padding = 0,
                           bool olympus = false) {
  TPreviewPhoto p;
  p.Thumbnail = Preview(kThumb);
  p.Note = notePreview;
  p.Large = Preview(kLarge);
  QImage gain(kGainMap, QImage::Format_RGB32);
  gain.fill(qRgb(128, 128, 128));
  p.GainMap = EncodeJPEG(gain, 80);
  const QByteArray exif = olympus ? ExifWithPreviews(p.Thumbnail, OlympusNote(p.Note), padding, "OLYMPUS IMAGING CORP.")
                                  : ExifWithPreviews(p.Thumbnail, NikonNote(p.Note), padding);
  const QByteArray xmp = gcontainer ? GContainerXMP(p.Large.size(), p.GainMap.size()) : QByteArray();
  auto build = [&](const QByteArray& index) {
    const QByteArray fresh = EncodeJPEG(MainPicture(), 90);
    const int app0 = 4 + ((quint8(fresh[4]) << 8) | quint8(fresh[5]));
    return fresh.left(2) + JFIF(1, 72, 72) + exif + xmp + Segment(0xE2, index) + fresh.mid(app0);
  };
  const std::vector<std::tuple<quint32, quint32, quint32>> blank{{0x010001u, 0, 0}, {0, 0, 0}};
  const qsizetype mainSize = build(MPFIndexOf(0, blank)).size();
  const qsizetype tiffStart = 2 + 18 + exif.size() + xmp.size() + 4 + 4;
  const quint32 first = quint32(mainSize - tiffStart), second = first + quint32(p.Large.size());
  p.File = build(MPFIndexOf(quint32(mainSize),
                            {{0x010001u, quint32(p.Large.size()), first}, {0, quint32(p.GainMap.size()), second}})) +
           p.Large + p.GainMap;
  return p;
}

// The maker-note preview of an output: the note is kept at its offset and
// counts from its own header, so its values lie where the fixture put them.
struct TNotePreview {
  quint32 Start = 0, Length = 0;
  QByteArray Picture, Space;  // what the pointer gives; the old preview's place
};
TNotePreview NotePreview(const QByteArray& file, qsizetype oldLength, const TNoteLayout& layout = kNikonNote) {
  TNotePreview n;
  const qsizetype note = file.indexOf(layout.Signature);
  if (note < 0) return n;
  auto u32 = [&](qsizetype at) {
    quint32 v = 0;
    for (int i = 0; i < 4; ++i) v |= quint32(quint8(file[at + i])) << (8 * i);
    return v;
  };
  n.Start = u32(note + layout.StartAt);
  n.Length = u32(note + layout.LengthAt);
  n.Picture = file.mid(note + layout.Base + n.Start, n.Length);
  n.Space = file.mid(note + layout.PictureAt, oldLength);
  return n;
}

// What exiftool extracts as the photo's maker-note preview; empty without
// exiftool or a preview.
QByteArray ExifToolPreview(const QString& file) {
  if (QStandardPaths::findExecutable("exiftool").isEmpty()) return {};
  QProcess p;
  p.start("exiftool", {"-b", "-MakerNotes:PreviewImage", file});
  return p.waitForFinished(120000) ? p.readAllStandardOutput() : QByteArray();
}

QImage Decoded(const QByteArray& jpeg) {
  TJPEGImage image;
  image.SetData(jpeg);
  try {
    return image.ToImage();
  } catch (const EJPEGError&) {
    return QImage();
  }
}

// The mean difference per channel (0..255) of two pictures of one size.
double MeanDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 255;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * a.width() * a.height());
}

class StampedPreviews : public TBatchRunTest {
 protected:
  void SetUp() override {
    TBatchRunTest::SetUp();
    Settings.Output.KeepPreviews = false;
    Settings.SFont.Background = true;
    Settings.SFont.ColorBackground = RGBToColor(255, 255, 0);
    Settings.SFont.ColorText = RGBToColor(0, 0, 0);
    Settings.SFont.Size = "Auto";
    Settings.SFont.AutoSize = 80;
    Job.StampText = {"STAMP", "STAMP"};
    Job.Corner = scCenter;  // centre
    QDir().mkpath(Src());
  }

  QByteArray StampOne(const QByteArray& photo) {
    EXPECT_TRUE(WriteFile(Src() + "p.jpg", photo));
    EXPECT_EQ(RunBatch(Job, Settings, Log, Window.Callbacks()).StampedCount, 1);
    return ReadFile(Dst() + "Stamped/p.jpg");
  }

  // A preview shows the stamp: it decodes at its old size and looks like the
  // stamped picture scaled down, not like the photo without the stamp.
  static void ShowsTheStamp(const QByteArray& preview, QSize size, const QImage& stamped, const char* what) {
    SCOPED_TRACE(what);
    const QImage image = Decoded(preview);
    ASSERT_EQ(image.size(), size);
    const QImage expected = stamped.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage unstamped = MainPicture().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double toStamped = MeanDifference(image, expected), toUnstamped = MeanDifference(image, unstamped);
    // A preview squeezed into an old one's place is of a low quality.
    EXPECT_LT(toStamped, 16.0);
    EXPECT_GT(toUnstamped, 3 * toStamped) << "the preview looks like the photo without its stamp";
  }
};

}  // namespace

TEST_F(StampedPreviews, EveryPreviewIsMadeAgainFromTheStampedPictureInBothModes) {
  for (const bool lossless : {false, true}) {
    SCOPED_TRACE(lossless ? "lossless" : "normal");
    Settings.Output.Lossless = lossless;
    const TPreviewPhoto source = PreviewPhoto(false);
    const QByteArray out = StampOne(source.File);
    ASSERT_FALSE(out.isEmpty());
    const QImage stamped = Decoded(out);
    ASSERT_EQ(stamped.size(), QSize(kWidth, kHeight));
    ASSERT_GT(MeanDifference(stamped, MainPicture()), 10.0) << "the stamp must cover much of the picture";

    TJPEGImageEx image;
    image.LoadFromFile(Dst() + "Stamped/p.jpg");
    ASSERT_TRUE(image.ExifData().HasThumbnail());
    ShowsTheStamp(image.ExifData().Thumbnail().Data(), kThumb, stamped, "EXIF thumbnail");

    const TMPFRead mpf = ReadMPF(out);
    ASSERT_EQ(mpf.Others.size(), 2);
    ShowsTheStamp(mpf.Others[0], kLarge, stamped, "MPF large thumbnail");
    EXPECT_EQ(mpf.Others[1], source.GainMap) << "the gain map stays as it was";

    const TNotePreview note = NotePreview(out, source.Note.size());
    ASSERT_GT(note.Length, 0u);
    EXPECT_EQ(note.Start, quint32(kNikonPictureAt - 10)) << "made again in its place";
    ShowsTheStamp(note.Picture, kNikon, stamped, "maker-note preview");
    EXPECT_EQ(note.Space.mid(note.Length), QByteArray(source.Note.size() - note.Length, '\0'))
        << "nothing of the old preview is left";
    if (!QStandardPaths::findExecutable("exiftool").isEmpty()) {
      EXPECT_EQ(ExifToolPreview(Dst() + "Stamped/p.jpg"), note.Picture);
    }
    QDir(Dst()).removeRecursively();
  }
}

TEST_F(StampedPreviews, WithKeepTheCamerasPreviewsEveryPreviewIsTheSourcesOwn) {
  Settings.Output.KeepPreviews = true;
  const TPreviewPhoto source = PreviewPhoto(false);
  const QByteArray out = StampOne(source.File);
  TJPEGImageEx image;
  image.LoadFromFile(Dst() + "Stamped/p.jpg");
  EXPECT_EQ(image.ExifData().Thumbnail().Data(), source.Thumbnail);
  EXPECT_EQ(ReadMPF(out).Others, (QList<QByteArray>{source.Large, source.GainMap}));
  EXPECT_EQ(NotePreview(out, source.Note.size()).Picture, source.Note);
}

TEST_F(StampedPreviews, ANewerOlympusNotesPreviewIsMadeAgainInItsPlace) {
  const TPreviewPhoto source = PreviewPhoto(false, Preview(kNikon), 0, true);
  const QByteArray out = StampOne(source.File);
  const TNotePreview note = NotePreview(out, source.Note.size(), kOlympusNote);
  ASSERT_GT(note.Length, 0u);
  EXPECT_EQ(note.Start, quint32(kOlympusNote.PictureAt));
  ShowsTheStamp(note.Picture, kNikon, Decoded(out), "maker-note preview");
  if (!QStandardPaths::findExecutable("exiftool").isEmpty()) {
    EXPECT_EQ(ExifToolPreview(Dst() + "Stamped/p.jpg"), note.Picture);
  }
}

// A Minolta note: a directory from its first byte whose PreviewImageStart
// counts from the EXIF block's TIFF header, so the note has to stay where it
// is for it to stay right.
TEST_F(StampedPreviews, AMinoltaNotesPreviewIsMadeAgainInItsPlace) {
  const QByteArray preview = Preview(kNikon);
  TTiffLayout t = PlainExif();
  for (auto& e : t.dirs[0])
    if (e.id == ttMake) e = {ttMake, dtAscii, 21, QByteArray("KONICA MINOLTA CAMERA\0", 22).left(21)};
  const QByteArray head = t.U16({2}) + t.U16({0x0088, dtLongWord}) + t.U32({1, 0xABCDEF01u}) +
                          t.U16({0x0089, dtLongWord}) + t.U32({1, quint32(preview.size())}) + t.U32({0});
  t.Add(1, ttMakerNote, dtUndefined, quint32(head.size() + preview.size()), head + preview);
  QByteArray block = t.Build();
  const qsizetype note = block.indexOf(head);
  ASSERT_GT(note, 0);
  block.replace(note + 10, 4, t.U32({quint32(note + head.size())}));
  const QByteArray fresh = EncodeJPEG(MainPicture(), 90);
  const int app0 = 4 + ((quint8(fresh[4]) << 8) | quint8(fresh[5]));
  const QByteArray out =
      StampOne(fresh.left(2) + JFIF(1, 72, 72) + Segment(0xE1, QByteArray("Exif\0\0", 6) + block) + fresh.mid(app0));
  const qsizetype tiff = out.indexOf(QByteArray("Exif\0\0", 6)) + 6;
  const qsizetype kept = out.indexOf(head.left(10));
  ASSERT_EQ(kept - tiff, note) << "the note stays where it was";
  const TNoteLayout minolta{head.left(10), int(-(kept - tiff)), 10, 22, int(head.size())};
  const TNotePreview found = NotePreview(out, preview.size(), minolta);
  ASSERT_GT(found.Length, 0u);
  EXPECT_EQ(found.Start, quint32(note + head.size()));
  ShowsTheStamp(found.Picture, kNikon, Decoded(out), "maker-note preview");
}

TEST_F(StampedPreviews, AMakerNotePreviewThatCannotFitItsPlaceIsRemoved) {
  // A preview of one flat colour at the lowest quality takes fewer bytes
  // than any picture of the stamp can.
  QImage flat(640, 480, QImage::Format_RGB32);
  flat.fill(qRgb(90, 90, 90));
  const QByteArray tiny = EncodeJPEG(flat, 1);
  const TPreviewPhoto source = PreviewPhoto(false, tiny);
  const QByteArray out = StampOne(source.File);
  const TNotePreview note = NotePreview(out, tiny.size());
  EXPECT_EQ(note.Start, 0u);
  EXPECT_EQ(note.Length, 0u);
  EXPECT_EQ(note.Space, QByteArray(tiny.size(), '\0')) << "the unstamped preview cannot be taken out";
  EXPECT_EQ(ExifToolPreview(Dst() + "Stamped/p.jpg"), QByteArray());
}

TEST_F(StampedPreviews, InAFileWhoseXMPListsItsPicturesByLengthEveryLengthAndPlaceStays) {
  const TPreviewPhoto source = PreviewPhoto(true);
  const QByteArray out = StampOne(source.File);
  const TMPFRead mpf = ReadMPF(out);
  ASSERT_EQ(mpf.Others.size(), 2);
  EXPECT_EQ(mpf.Others[0].size(), source.Large.size()) << "Item:Length of the preview stays right";
  ShowsTheStamp(mpf.Others[0], kLarge, Decoded(out), "MPF large thumbnail");
  EXPECT_EQ(mpf.Others[1], source.GainMap);
  // The items follow the primary picture in the order and lengths the XMP gives.
  const qsizetype primaryEnd = out.size() - source.Large.size() - source.GainMap.size();
  EXPECT_EQ(out.mid(primaryEnd + source.Large.size()), source.GainMap);
  EXPECT_EQ(out.mid(primaryEnd, 2), QByteArray("\xFF\xD8", 2));
  EXPECT_TRUE(out.contains("Item:Length=\"" + QByteArray::number(source.Large.size()) + "\""));
}

TEST_F(StampedPreviews, AThumbnailTooLargeForTheSegmentIsMadeSmallerNotLeftOut) {
  // The EXIF block filled to a few hundred bytes short of its segment.
  const qsizetype unpadded = ExifWithPreviews(Preview(kThumb), NikonNote(Preview(kNikon))).size() - 4 - 6;
  const TPreviewPhoto source = PreviewPhoto(false, Preview(kNikon), int(65527 - unpadded - 400));
  const QByteArray out = StampOne(source.File);
  TJPEGImageEx image;
  image.LoadFromFile(Dst() + "Stamped/p.jpg");
  ASSERT_TRUE(image.ExifData().HasThumbnail()) << "a thumbnail too large for the segment is left out";
  ShowsTheStamp(image.ExifData().Thumbnail().Data(), kThumb, Decoded(out), "EXIF thumbnail");
}

TEST_F(StampedPreviews, AnUncompressedThumbnailBecomesAJPEGOneOfTheStampedPictureAtItsSize) {
  const QByteArray fresh = EncodeJPEG(MainPicture(), 90);
  const int app0 = 4 + ((quint8(fresh[4]) << 8) | quint8(fresh[5]));
  const QByteArray out = StampOne(fresh.left(2) + JFIF(1, 72, 72) + StripThumbnailExif(80, 60) + fresh.mid(app0));
  TJPEGImageEx image;
  image.LoadFromFile(Dst() + "Stamped/p.jpg");
  ASSERT_TRUE(image.ExifData().HasThumbnail());
  EXPECT_TRUE(image.ExifData().ThumbnailStrips().isEmpty());
  ShowsTheStamp(image.ExifData().Thumbnail().Data(), QSize(80, 60), Decoded(out), "EXIF thumbnail");
}

TEST_F(StampedPreviews, ADryRunWritesNothing) {
  Job.DryRun = true;
  ASSERT_TRUE(WriteFile(Src() + "p.jpg", PreviewPhoto(false).File));
  EXPECT_EQ(RunBatch(Job, Settings, Log, Window.Callbacks()).StampedCount, 1);
  EXPECT_FALSE(QFileInfo::exists(Dst() + "Stamped/p.jpg"));
}
