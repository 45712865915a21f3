// What a stamped photo is written with around its new picture: every segment
// of the photo that the new picture leaves right, in its order; Photoshop
// resources beside the new IPTC block; the JFIF density; the pictures of a
// multi-picture file with their index; extended XMP; an uncompressed EXIF
// thumbnail; a big-endian block with its maker note. Each on a small photo
// built here; exiftool and exiv2 read the results where they can.
#include "metadata/ExifJPEGImageEx.h"
#include "metadata/JPEGOutput.h"
#include "platform/SafeFile.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <ostream>

#include "tests/support/LibjpegWriter.h"
#include "tests/support/MetadataReaders.h"
#include "tests/support/PhotoFixtures.h"
#include "tests/support/StampedJPEG.h"
#include "tests/support/TiffBuilder.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace fixtures;

namespace {

// Marker and first bytes of each header segment ("E1 Exif", "FE").
QStringList Kinds(const QByteArray& b) {
  QStringList kinds;
  for (const TSeg& s : Header(b)) {
    const qsizetype nul = s.Data.indexOf('\0');
    const QString id = QString::fromLatin1(s.Data.left(nul < 0 ? 4 : std::min<qsizetype>(nul, 16)));
    kinds << QString::number(s.Marker, 16).toUpper() + (s.Marker == 0xFE || s.Marker == 0xDB ? "" : " " + id);
  }
  return kinds;
}
// The data of the first resource block of a type in a Photoshop segment's data.
QByteArray ResourceData(const QByteArray& ps, int type) {
  for (qsizetype at = 14; at + 12 <= ps.size();) {
    const int id = (quint8(ps[at + 4]) << 8) | quint8(ps[at + 5]);
    const qsizetype size = (qsizetype(quint8(ps[at + 8])) << 24) | (quint8(ps[at + 9]) << 16) |
                           (quint8(ps[at + 10]) << 8) | quint8(ps[at + 11]);
    if (id == type) return ps.mid(at + 12, size);
    at += 12 + size + (size & 1);
  }
  return {};
}

// Runs a reader on the photos written to a temporary folder; answers its output.
QString Read(const QString& program, const QStringList& args, const QList<QByteArray>& photos) {
  QTemporaryDir dir;
  QStringList files;
  for (int i = 0; i < photos.size(); ++i) {
    files << dir.filePath(QString::number(i) + ".jpg");
    QFile f(files.last());
    if (!f.open(QIODevice::WriteOnly) || f.write(photos[i]) != photos[i].size()) return {};
  }
  return readers::Run(program, args + files);
}
// exiftool's tags of each photo (-a -G1 -n, JSON), by group:name.
std::vector<QJsonObject> ExifTool(const QList<QByteArray>& photos, const QStringList& args = {}) {
  std::vector<QJsonObject> out;
  const QJsonArray all =
      QJsonDocument::fromJson(Read("exiftool", QStringList{"-j", "-a", "-G1", "-n"} + args, photos).toUtf8()).array();
  for (const auto& v : all) out.push_back(v.toObject());
  return out;
}
// exiftool's warnings about a photo.
QStringList Warnings(const QByteArray& photo) {
  QStringList warnings;
  for (const QString& l : Read("exiftool", {"-a", "-s", "-validate", "-warning", "-error"}, {photo}).split('\n'))
    if (l.startsWith("Warning") || l.startsWith("Error")) warnings << l.section(':', 1).trimmed();
  return warnings;
}

}  // namespace

// --- Segments ---------------------------------------------------------------

TEST(JPEGOutputSegments, EverySegmentThePictureLeavesRightIsCarriedInItsOrder) {
  const QByteArray iim = Dataset(2, 5, "Title") + Dataset(2, 25, "k1");
  const QByteArray com = Segment(0xFE, "A comment of the photographer");
  const QByteArray ducky = Segment(0xEC, QByteArray("Ducky\0\1\0\4\0\0\0\x50\0\0", 15));
  const QByteArray meta = Segment(0xE3, QByteArray("META\0\0\0\0MM\0\x2A\0\0\0\x08\0\0", 18));
  const QByteArray flashPix = Segment(0xE2, QByteArray("FPXR\0\0\1\0\0\0", 10));
  const QByteArray app15 = Segment(0xEF, "fifteen");
  const QByteArray resolution = Resource(1005, QByteArray("\0\x48\0\0\0\1\0\1\0\x48\0\0\0\1\0\1", 16));
  const QByteArray photoshop = Segment(0xED, QByteArray("Photoshop 3.0", 14) + resolution + Resource(1028, iim) +
                                                 Resource(1034, QByteArray("\1", 1)) + Resource(1061, MD5(iim)));
  // A second Photoshop segment without IPTC data goes as it is.
  const QByteArray url = Segment(0xED, QByteArray("Photoshop 3.0", 14) + Resource(1035, "http://example.org/"));
  const QByteArray adobe = Segment(0xEE, QByteArray("Adobe\0\x64\0\0\0\0\1", 12));
  const QByteArray jfxx = Segment(0xE0, QByteArray("JFXX\0\x13\2\2", 8) + QByteArray(3 * 2 * 2, '\x7F'));
  const QByteArray jfif = JFIF(1, 300, 300, 2, QByteArray(12, '\x40'), 2, 2);
  const QByteArray photo =
      Photo({jfif, jfxx, Exif(PlainExif()), com, ducky, meta, photoshop, url, flashPix, adobe, app15});

  struct TCase {
    const char* Name;
    std::function<QByteArray()> Write;
    QStringList Expected;
  } cases[] = {
      // A new picture: JFIF (with the JFXX thumbnail after it) and EXIF first,
      // then the rest in the photo's order; the thumbnail inside the JFIF
      // header and the colour transform of the old picture stay behind.
      {"stamped",
       [&] { return Stamped(photo); },
       {"E0 JFIF", "E0 JFXX", "E1 Exif", "FE", "EC Ducky", "E3 META", "ED Photoshop 3.0", "ED Photoshop 3.0", "E2 FPXR",
        "EF fift"}},
      // Without KeepMETA: EXIF and the JFIF density only.
      {"EXIF alone", [&] { return Stamped(photo, false); }, {"E0 JFIF", "E1 Exif"}},
      // The photo's own picture, its description changed: everything stays.
      {"picture kept",
       [&] {
         auto image = Loaded(photo);
         image->ExifData().SetImageDescription("changed");
         return Saved(*image);
       },
       {"E0 JFIF", "E0 JFXX", "E1 Exif", "FE", "EC Ducky", "E3 META", "ED Photoshop 3.0", "ED Photoshop 3.0", "E2 FPXR",
        "EE Adobe", "EF fift"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QByteArray out = c.Write();
    QStringList kinds = Kinds(out);
    kinds.removeAll("DB");
    kinds = kinds.mid(0, c.Expected.size());
    EXPECT_EQ(kinds, c.Expected);
    // What is carried goes byte for byte.
    const std::vector<TSeg> h = Header(out);
    for (const QByteArray& s : {jfxx, com, ducky, meta, url, flashPix, app15})
      if (c.Expected.size() > 2) {
        EXPECT_TRUE(out.contains(s)) << s.left(12).toStdString();
      }
    // JFIF keeps version and density; a new picture's header has no thumbnail.
    ASSERT_TRUE(Find(h, 0xE0, "JFIF"));
    const QByteArray j = Find(h, 0xE0, "JFIF")->Data;
    if (c.Expected.contains("EE Adobe")) {
      EXPECT_EQ(Segment(0xE0, j), jfif);
    } else {
      EXPECT_EQ(j, JFIF(1, 300, 300, 2).mid(4));
    }
    auto loadedBack = Loaded(out);
    TJPEGImageEx& back = *loadedBack;
    EXPECT_EQ(back.ExifData().CameraModel(), "Model One");
    if (c.Expected.size() > 2) {
      // The Photoshop resources stay beside the IPTC block, whose digest
      // describes the block written.
      const QByteArray ps = Find(h, 0xED, "Photoshop")->Data;
      EXPECT_TRUE(ps.contains(resolution));
      EXPECT_TRUE(ps.contains(Resource(1034, QByteArray("\1", 1))));
      const QByteArray written = ResourceData(ps, 1028);
      ASSERT_FALSE(written.isEmpty());
      EXPECT_EQ(ResourceData(ps, 1061), MD5(written));
      EXPECT_EQ(back.IPTCData().ObjectName(), "Title");
    } else {
      EXPECT_TRUE(back.IPTCData().Empty());
    }
  }
}

// --- JFIF density and a photo without EXIF -----------------------------------

TEST(JPEGOutputJFIF, TheDensityGoesWithThePhoto) {
  TTiffLayout exif240 = PlainExif();
  exif240.dirs[0][3].value = exif240.Rat({{240, 1}});
  exif240.dirs[0][4].value = exif240.Rat({{240, 1}});
  struct TCase {
    const char* Name;
    QByteArray Photo;
    QByteArray ExpectedJFIF;  // data after the length
  } cases[] = {
      {"300 per inch", Photo({JFIF(1, 300, 300), Exif(PlainExif())}), JFIF(1, 300, 300).mid(4)},
      {"118 per centimetre, version 1.02", Photo({JFIF(2, 118, 118, 2)}), JFIF(2, 118, 118, 2).mid(4)},
      {"aspect ratio only", Photo({JFIF(0, 1, 2)}), JFIF(0, 1, 2).mid(4)},
      {"no JFIF: from the EXIF resolution", Photo({Exif(exif240)}), JFIF(1, 240, 240).mid(4)},
      {"neither", Photo({}), JFIF(0, 1, 1).mid(4)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<TSeg> h = Header(Stamped(c.Photo));
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h[0].Marker, 0xE0);
    EXPECT_EQ(h[0].Data, c.ExpectedJFIF);
  }
}

TEST(JPEGOutputJFIF, APhotoWithoutExifGetsAValidMinimalBlock) {
  struct TCase {
    const char* Name;
    QByteArray Photo;
    quint32 Resolution;
    quint16 Unit;
  } cases[] = {
      {"300 per inch", Photo({JFIF(1, 300, 300)}), 300, 2},
      {"40 per centimetre", Photo({JFIF(2, 40, 40)}), 40, 3},
      {"no unit", Photo({JFIF(0, 1, 1)}), 72, 2},
  };
  QList<QByteArray> outputs;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QByteArray out = Stamped(c.Photo);
    outputs << out;
    auto back = Loaded(out);
    const TExifData& exif = back->ExifData();
    EXPECT_EQ(exif.ImageDescription(), "(stamped)");
    EXPECT_EQ(exif.Resolution().X().Numerator, c.Resolution);
    EXPECT_EQ(exif.Resolution().Y().Numerator, c.Resolution);
    EXPECT_EQ(exif.Resolution().Unit(), c.Unit);
    EXPECT_EQ(exif.Sections(esGeneral).GetWordValue(ttYCbCrPositioning, 0, 0), 1);
    EXPECT_EQ(exif.Sections(esDetails).Find(ttExifVersion)->Bytes(), QByteArray("0232"));
    EXPECT_EQ(exif.Sections(esDetails).GetWordValue(ttColorSpace, 0, 0), 1);
    EXPECT_EQ(exif.ExifImageWidth().Value(), 48u);
    EXPECT_EQ(exif.ExifImageHeight().Value(), 32u);
  }
  if (!readers::HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  for (const QByteArray& out : outputs) EXPECT_EQ(Warnings(out), QStringList());
}

// --- MPF ----------------------------------------------------------------------

TEST(JPEGOutputMPF, TheOtherPicturesGoAlongWithAnIndexThatFindsThem) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian index" : "little-endian index");
    const TMultiPicture source = MultiPicture(big);
    const TMPFRead before = ReadMPF(source.File);
    ASSERT_EQ(before.Others, source.Others);  // the fixture is sound
    ASSERT_EQ(before.MainSize, quint32(MainPictureEnd(source.File)));

    QByteArray kept;
    {
      auto image = Loaded(source.File);
      image->ExifData().SetImageDescription("a much longer description that moves everything after it");
      kept = Saved(*image);
    }
    for (const QByteArray& out : {Stamped(source.File), kept}) {
      const TMPFRead after = ReadMPF(out);
      ASSERT_TRUE(after.Found);
      EXPECT_EQ(after.MainSize, quint32(MainPictureEnd(out)));
      EXPECT_EQ(after.Others, source.Others);
      EXPECT_TRUE(out.endsWith(source.Others[0] + source.Others[1]));
    }
    // EXIF alone leaves index and pictures behind together.
    const QByteArray alone = Stamped(source.File, false);
    EXPECT_FALSE(ReadMPF(alone).Found);
    EXPECT_EQ(alone.size(), MainPictureEnd(alone));

    if (!readers::HaveTool("exiftool")) continue;
    // The reader finds both pictures through the index, and has nothing to say.
    const QByteArray out = Stamped(source.File);
    // The reader calls the second picture a preview.
    const std::pair<const char*, int> pictures[] = {{"-MPImage2:PreviewImage", 0}, {"-MPImage3:MPImage3", 1}};
    for (const auto& [tag, n] : pictures) {
      QTemporaryDir dir;
      QFile f(dir.filePath("m.jpg"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(out);
      f.close();
      QProcess p;
      p.start("exiftool", {"-b", tag, f.fileName()});
      p.waitForFinished(30000);
      EXPECT_EQ(p.readAllStandardOutput(), source.Others[n]) << tag;
    }
    EXPECT_EQ(Warnings(out), Warnings(source.File));
  }
}

// A picture that comes from an encoder elsewhere gets the same file a save
// of the assigned picture writes, the other pictures after it; its head
// alone can carry no pictures, so it has no index either.
TEST(JPEGOutputMPF, APictureEncodedElsewhereGetsTheSameFile) {
  const TMultiPicture source = MultiPicture(true);
  auto photo = Loaded(source.File);
  TJPEGImageEx output;
  output.Assign(Picture(40, 30));
  output.SetExifData(photo->ExifData());
  output.CarrySegmentsFrom(*photo);
  const QByteArray fresh = output.Data();
  QTemporaryDir dir;
  const QString name = output.SaveWithPicture(dir.filePath("s.jpg"), fresh, TSafeFileOptions());
  ASSERT_FALSE(name.isEmpty());
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray streamed = f.readAll();
  EXPECT_EQ(streamed, Saved(output));
  EXPECT_EQ(ReadMPF(streamed).Others, source.Others);

  const qsizetype scan = fresh.indexOf(QByteArray("\xFF\xDA", 2));
  const qsizetype scanData = scan + 2 + ((quint8(fresh[scan + 2]) << 8) | quint8(fresh[scan + 3]));
  const QByteArray head = output.SaveHead(QByteArrayView(fresh).first(scanData));
  EXPECT_FALSE(ReadMPF(head + fresh.mid(scanData)).Found);
  EXPECT_EQ(Loaded(head + fresh.mid(scanData))->ExifData().CameraModel(), "Model One");
}

TEST(JPEGOutputMPF, AnIndexThatPointsAtNothingGoesWithItsPictures) {
  const TMultiPicture broken = MultiPicture(false, true);
  const QByteArray out = Stamped(broken.File);
  EXPECT_FALSE(ReadMPF(out).Found);
  EXPECT_EQ(out.size(), MainPictureEnd(out)) << "no trailer";
  EXPECT_EQ(Loaded(out)->ExifData().CameraModel(), "Model One");
}

// --- Extended XMP ---------------------------------------------------------------

TEST(JPEGOutputXMP, ExtendedXMPGoesWholeOrNotAtAll) {
  const QByteArray packet = ExtendedPacket(140000);
  const QByteArray guid = MD5(packet).toHex().toUpper();
  const QList<QByteArray> chunks = Chunks(guid, packet, 65000);
  ASSERT_EQ(chunks.size(), 3);
  const QByteArray main = Segment(0xE1, XMPSegmentHeader + MainPacket(guid));
  const QByteArray otherGUID = QByteArray(32, 'A');
  struct TCase {
    const char* Name;
    QList<QByteArray> Segments;
    bool Whole;
  } cases[] = {
      {"three chunks", {main, chunks[0], chunks[1], chunks[2]}, true},
      {"three chunks out of order", {chunks[2], main, chunks[0], chunks[1]}, true},
      {"a chunk missing", {main, chunks[0], chunks[2]}, false},
      {"chunks of another packet", {main, Chunks(otherGUID, packet, 65000)[0]}, false},
      {"no chunks", {main}, false},
  };
  QList<QByteArray> outputs;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QByteArray out = Stamped(Photo(QList<QByteArray>{JFIF(1, 72, 72), Exif(PlainExif())} + c.Segments));
    outputs << out;
    const std::vector<TSeg> h = Header(out);
    QList<QByteArray> carried;
    qsizetype mainAt = -1;
    for (size_t i = 0; i < h.size(); ++i) {
      if (h[i].Data.startsWith(XMPExtension)) carried << Segment(0xE1, h[i].Data);
      if (h[i].Data.startsWith(XMPSegmentHeader)) mainAt = qsizetype(i);
    }
    ASSERT_GE(mainAt, 0);
    const QByteArray written = h[size_t(mainAt)].Data;
    // The description was marked, so the main packet is written anew.
    EXPECT_TRUE(written.contains("(stamped)"));
    if (c.Whole) {
      EXPECT_EQ(carried, chunks) << "all three, in order";
      EXPECT_TRUE(h[size_t(mainAt) + 1].Data.startsWith(XMPExtension)) << "right after the main packet";
      EXPECT_TRUE(written.contains(guid));
    } else {
      EXPECT_TRUE(carried.isEmpty());
      EXPECT_FALSE(written.contains("HasExtendedXMP"));
    }
  }
  if (!readers::HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  const auto tags = ExifTool(outputs, {"-XMP:all"});
  ASSERT_EQ(tags.size(), size_t(outputs.size()));
  for (size_t i = 0; i < tags.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    EXPECT_EQ(tags[i].value("XMP-photoshop:History").toString().size(), cases[i].Whole ? 140000 : 0);
    EXPECT_EQ(tags[i].value("XMP-dc:Description").toString(), "(stamped)");
  }
}

// --- EXIF --------------------------------------------------------------------------

namespace {

QByteArray StripBytes(const TExifData& exif, const QByteArray& block) {
  const TExifTag* offsets = exif.Sections(esThumbnail).Find(ttStripOffsets);
  const TExifTag* counts = exif.Sections(esThumbnail).Find(ttStripByteCounts);
  QByteArray out;
  for (int i = 0; offsets && counts && i < offsets->ElementCount(); ++i)
    out += block.mid(offsets->ReadLongWord(i, 0), counts->ReadLongWord(i, 0));
  return out;
}

QByteArray TiffBlockOf(const QByteArray& jpeg) { return Find(Header(jpeg), 0xE1, "Exif")->Data.mid(6); }

}  // namespace

TEST(JPEGOutputExif, AnUncompressedThumbnailIsKeptOrMadeAfresh) {
  const QByteArray small = Photo({JFIF(1, 72, 72), StripThumbnailExif(8, 6)});
  const QByteArray strips = Loaded(small)->ExifData().ThumbnailStrips();
  ASSERT_EQ(strips.size(), 8 * 6 * 3);

  // Kept as it was: its tags, and its strips where StripOffsets now say.
  const QByteArray out = Stamped(small);
  const auto loaded = Loaded(out);
  const TExifData& back = loaded->ExifData();
  EXPECT_EQ(back.ThumbnailStrips(), strips);
  EXPECT_EQ(StripBytes(back, TiffBlockOf(out)), strips);
  EXPECT_EQ(back.Sections(esThumbnail).GetWordValue(ttCompression, 0, 0), 1);
  EXPECT_EQ(back.Sections(esThumbnail).GetWordValue(ttRowsPerStrip, 0, 0), 3);
  EXPECT_FALSE(back.HasThumbnail());

  // Too large to go along in one segment once the description is added: a
  // JPEG thumbnail of the picture instead.
  const QByteArray large = PhotoWithFullStripThumbnail();
  ASSERT_EQ(Loaded(large)->ExifData().ThumbnailStrips().size(), 57600);
  auto fresh = Loaded(Stamped(large));
  TExifData& replaced = fresh->ExifData();
  ASSERT_TRUE(replaced.HasThumbnail());
  EXPECT_EQ(replaced.Thumbnail().Width(), 160);
  EXPECT_EQ(replaced.Thumbnail().Height(), 107);  // the picture's 48 x 32 fitted into 160 x 120
  EXPECT_EQ(replaced.Sections(esThumbnail).GetWordValue(ttCompression, 0, 0), 6);
  EXPECT_FALSE(replaced.Sections(esThumbnail).Find(ttStripOffsets));

  if (!readers::HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  const auto tags = ExifTool({small, out}, {"-IFD1:all"});
  ASSERT_EQ(tags.size(), 2u);
  for (const char* key : {"IFD1:Compression", "IFD1:ImageWidth", "IFD1:ImageHeight", "IFD1:BitsPerSample",
                          "IFD1:PhotometricInterpretation", "IFD1:StripByteCounts", "IFD1:RowsPerStrip"})
    EXPECT_EQ(tags[1].value(key), tags[0].value(key)) << key;
  EXPECT_EQ(Warnings(out), Warnings(small));
}

TEST(JPEGOutputExif, ABigEndianBlockKeepsItsOrderAndItsMakerNote) {
  // A maker note in the block's order, its values counted from the TIFF
  // header, as Minolta cameras write it.
  TTiffLayout t = PlainExif(true);
  t.dirs[0][0].value = QByteArray("Minolta Co., Ltd.", 18);
  t.dirs[0][0].count = 18;
  const int exif = 1;
  t.Add(exif, ttMakerNote, dtUndefined, 62, QByteArray(62, '\0'));
  // Built once to find where the maker note lies, then filled in.
  const QByteArray probe = t.Build();
  const quint32 at = quint32(probe.indexOf(QByteArray(62, '\0'), 8));
  QByteArray note = t.U16({4});
  note += t.U16({0x0000, dtUndefined}) + t.U32({4}) + "MLT0";
  note += t.U16({0x0101, dtLongWord}) + t.U32({1, 1});               // ColorMode
  note += t.U16({0x0102, dtLongWord}) + t.U32({1, 2});               // MinoltaQuality
  note += t.U16({0x0104, dtLongIntFraction}) + t.U32({1, at + 54});  // FlashExposureComp
  note += t.U32({0}) + t.U32({quint32(-2), 3});
  ASSERT_EQ(note.size(), 62);
  t.dirs[size_t(exif)].back().value = note;
  const QByteArray block = t.Build();
  ASSERT_EQ(quint32(block.indexOf(note)), at);
  const QByteArray source = Photo({JFIF(1, 72, 72), Segment(0xE1, QByteArray("Exif\0\0", 6) + block)});

  const QByteArray out = Stamped(source);
  const QByteArray written = TiffBlockOf(out);
  EXPECT_TRUE(written.startsWith("MM"));
  EXPECT_EQ(written.indexOf(note), qsizetype(at)) << "the maker note stays where it was";
  auto before = Loaded(source), after = Loaded(out);
  ASSERT_EQ(before->ExifData().Sections(esMakerNote).Count(), 4);
  for (TTiffTagID id : {0x0000, 0x0101, 0x0102, 0x0104}) {
    ASSERT_TRUE(after->ExifData().Sections(esMakerNote).Find(id)) << id;
    EXPECT_EQ(after->ExifData().Sections(esMakerNote).Find(id)->Bytes(),
              before->ExifData().Sections(esMakerNote).Find(id)->Bytes());
  }

  if (!readers::HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  const auto tags = ExifTool({source, out}, {"-MakerNotes:all"});
  ASSERT_EQ(tags.size(), 2u);
  int compared = 0;
  for (const QString& key : tags[0].keys()) {
    if (key == "SourceFile") continue;
    EXPECT_EQ(tags[1].value(key), tags[0].value(key)) << key.toStdString();
    ++compared;
  }
  EXPECT_GE(compared, 3);
  EXPECT_EQ(Warnings(out), Warnings(source));

  // exiv2 reads the note in the block's order too.
  if (!readers::HaveTool("exiv2")) return;
  auto minolta = [](const QByteArray& photo) {
    QStringList lines =
        Read("exiv2", {"-q", "-pa"}, {photo}).split('\n').filter(QRegularExpression("^Exif\\.Minolta\\."));
    for (QString& l : lines) l = l.simplified();
    return lines;
  };
  const QStringList noteBefore = minolta(source);
  EXPECT_GE(noteBefore.size(), 3);
  EXPECT_EQ(minolta(out), noteBefore);
}

// Every directory and every value lies on a word boundary (TIFF wants it).
TEST(JPEGOutputExif, DirectoriesAndValuesStartOnEvenOffsets) {
  TTiffLayout t = PlainExif();
  t.Ascii(0, ttSoftware, "Odd");                          // 4 bytes
  t.Ascii(0, ttArtist, "Someone");                        // 8 bytes
  t.Ascii(0, ttCopyright, "Five");                        // 5 bytes: a fill byte after it
  t.Ascii(1, ttDateTimeOriginal, "2016:03:02 10:00:05");  // 20
  t.Add(1, ttUserComment, dtUndefined, 9, QByteArray("ASCII\0\0\0x", 9));
  const int gps = t.AddDir();
  t.Pointer(0, ttGPSOffset, gps);
  t.Ascii(gps, 0x001D, "2016:03:02");  // GPSDateStamp, 11 bytes
  t.Add(gps, 0x0002, dtLongWordFraction, 3, t.Rat({{52, 1}, {30, 1}, {7, 1}}));
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    t.big = big;
    const QByteArray block = TiffBlockOf(Stamped(Photo({JFIF(1, 72, 72), Exif(t)})));
    auto u = [&](qsizetype at, int n) {
      quint32 v = 0;
      for (int i = 0; i < n; ++i) v |= quint32(quint8(block[at + i])) << (big ? 8 * (n - 1 - i) : 8 * i);
      return v;
    };
    std::vector<quint32> dirs{u(4, 4)};
    int values = 0;
    for (size_t d = 0; d < dirs.size(); ++d) {
      EXPECT_EQ(dirs[d] % 2, 0u) << "directory at " << dirs[d];
      for (quint32 i = 0; i < u(dirs[d], 2); ++i) {
        const qsizetype e = dirs[d] + 2 + 12 * i;
        const quint16 id = quint16(u(e, 2)), type = quint16(u(e + 2, 2));
        const qint64 size = qint64(u(e + 4, 4)) * TiffElementSize(TTiffDataType(type));
        if (id == ttExifOffset || id == ttGPSOffset) dirs.push_back(u(e + 8, 4));
        if (size <= 4) continue;
        ++values;
        EXPECT_EQ(u(e + 8, 4) % 2, 0u) << "value of tag " << id;
      }
    }
    EXPECT_EQ(dirs.size(), 3u);
    EXPECT_GE(values, 10);
  }
}

// --- Whether a file is whole --------------------------------------------------

namespace {

// Just after the first scan's header: where its entropy-coded data starts.
qsizetype ScanDataStart(const QByteArray& b) {
  const std::vector<TSeg> header = Header(b);
  qsizetype pos = 2;
  if (!header.empty()) pos = header.back().Start + 4 + header.back().Data.size();
  // Tables and the frame come after the APPn segments Header() lists.
  while (pos + 4 <= b.size() && quint8(b[pos]) == 0xFF && quint8(b[pos + 1]) != 0xDA)
    pos += 2 + ((quint8(b[pos + 2]) << 8) | quint8(b[pos + 3]));
  return pos + 2 + ((quint8(b[pos + 2]) << 8) | quint8(b[pos + 3]));
}

QByteArray Progressive() {
  const QImage picture = Picture(64, 48).convertToFormat(QImage::Format_RGB888);
  testsupport::TLibjpegOptions options;
  options.Progressive = true;
  return testsupport::WriteWithLibjpeg(picture.width(), picture.height(), 3, JCS_RGB, picture.constBits(),
                                       picture.bytesPerLine(), options);
}

}  // namespace

TEST(JPEGOutputWhole, AFileCutShortAnywhereIsNotWhole) {
  const QByteArray plain = Photo({JFIF(1, 72, 72), Exif(PlainExif())});
  const QByteArray progressive = Progressive();
  const QByteArray multi = MultiPicture(false).File;
  const qsizetype mainEnd = MainPictureEnd(multi);
  const qsizetype scan = ScanDataStart(plain);
  ASSERT_GT(plain.size() - scan, 100);  // the fixture has scan data to cut
  // The SOF0 segment of the plain photo, to take the frame away.
  const qsizetype sof = plain.indexOf(QByteArray("\xFF\xC0", 2));
  const QByteArray noFrame =
      plain.left(sof) + plain.mid(sof + 2 + ((quint8(plain[sof + 2]) << 8) | quint8(plain[sof + 3])));
  const struct {
    const char* what;
    QByteArray bytes;
    bool whole;
  } cases[] = {
      {"a whole photo", plain, true},
      {"a progressive photo", progressive, true},
      {"a multi-picture file", multi, true},
      {"a multi-picture file with a trailer after its pictures", multi + QByteArray(300, '\x17'), true},
      {"a photo with data after its EOI", plain + "trailing data of some camera", true},
      {"a photo padded with zeros after its EOI", plain + QByteArray(4096, '\0'), true},
      {"no bytes", QByteArray(), false},
      {"SOI alone", plain.left(2), false},
      {"not a JPEG", "GIF89a" + plain, false},
      {"cut inside a header segment", plain.left(30), false},
      {"the header alone", plain.left(scan), false},
      {"cut in the middle of the scan data", plain.left(scan + (plain.size() - scan) / 2), false},
      {"cut just before the EOI", plain.chopped(2), false},
      {"cut inside the EOI", plain.chopped(1), false},
      {"a progressive photo cut after its first scans", progressive.left(progressive.size() * 2 / 3), false},
      {"a scan without a frame", noFrame, false},
      {"a multi-picture file cut at its main picture's end", multi.left(mainEnd), false},
      {"a multi-picture file cut in its last picture", multi.chopped(40), false},
      {"a photo cut in its scan data and padded with zeros", plain.left(scan + 50) + QByteArray(4096, '\0'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsWholeJPEG(c.bytes), c.whole);
    QBuffer device;
    device.setData(c.bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    EXPECT_EQ(IsWholeJPEG(device), c.whole);
  }
}

TEST(JPEGOutputWhole, EverySamplePhotoIsWholeAndNoneCutInItsScanIs) {
  QDirIterator it(QStringLiteral(CORVALEN_SAMPLES_DIR), {"*.jpg"}, QDir::Files, QDirIterator::Subdirectories);
  int photos = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.contains("/invalid/")) continue;
    SCOPED_TRACE(path.toStdString());
    ++photos;
    EXPECT_TRUE(IsWholeJPEGFile(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const qsizetype end = GetJPEGDataSize(bytes);
    const qsizetype scan = ScanDataStart(bytes);
    ASSERT_LT(scan, end);
    EXPECT_FALSE(IsWholeJPEG(bytes.left((scan + end) / 2)));
  }
  EXPECT_GT(photos, 10);
  // A folder and a missing file are not whole files.
  QTemporaryDir dir;
  for (const QString& p : {dir.path(), dir.filePath("missing.jpg")}) EXPECT_FALSE(IsWholeJPEGFile(p));
}
