// Where the written EXIF block puts what the camera's block held at fixed
// places: a maker note whose entries point past its declared bytes (values,
// sub-directories and previews after it), and the strips of an uncompressed
// thumbnail. Each on a small photo built here, read back by our own reader
// and by exiftool and exiv2 where they are installed.
#include "metadata/ExifJPEGImageEx.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "tests/support/MetadataReaders.h"
#include "tests/support/PhotoFixtures.h"
#include "tests/support/StampedJPEG.h"
#include "tests/support/TiffBuilder.h"

using namespace fixtures;

namespace {

QByteArray TiffBlockOf(const QByteArray& jpeg) { return Find(Header(jpeg), 0xE1, "Exif")->Data.mid(6); }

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

// exiftool's tags of each photo (JSON, binary values in full), by group:name.
std::vector<QJsonObject> ExifTool(const QList<QByteArray>& photos, const QStringList& args) {
  std::vector<QJsonObject> out;
  const QJsonArray all =
      QJsonDocument::fromJson(Read("exiftool", QStringList{"-j", "-a", "-u", "-G1", "-b"} + args, photos).toUtf8())
          .array();
  for (const auto& v : all) out.push_back(v.toObject());
  return out;
}

QStringList Warnings(const QByteArray& photo) {
  QStringList warnings;
  for (const QString& l : Read("exiftool", {"-a", "-s", "-warning", "-error"}, {photo}).split('\n'))
    if (l.startsWith("Warning") || l.startsWith("Error")) warnings << l.section(':', 1).trimmed();
  return warnings;
}

// exiv2's reading of the tags of the groups that start with prefix.
QStringList Exiv2Tags(const QByteArray& photo, const QString& prefix) {
  QStringList lines = Read("exiv2", {"-q", "-PEkyv"}, {photo}).split('\n');
  lines = lines.filter(QRegularExpression("^" + QRegularExpression::escape(prefix)));
  for (QString& l : lines) l = l.simplified();
  return lines;
}

// --- Maker notes --------------------------------------------------------------

// One value of a maker-note entry, in the block's byte order.
struct TNoteEntry {
  TTiffTagID Id;
  quint16 Type;
  quint32 Count;
  QByteArray Value;
  int SubDirectory = -1;  // >= 0: a LONG pointer to that sub-directory of the case
  int PictureAt = -1;     // >= 0: a LONG offset of that picture of the case
};

enum TNoteBase { nbTiffHeader, nbNote, nbOwnHeader };

struct TNoteCase {
  const char* Name;
  bool Big;
  QByteArray Make;
  QByteArray Header;  // before the directory
  TNoteBase Base;
  QString Exiv2Prefix;
  std::vector<std::vector<TNoteEntry>> Dirs;  // the note's directory, then its sub-directories
  QList<QByteArray> Pictures;                 // embedded pictures the entries point at
};

struct TNotePhoto {
  QByteArray File;
  quint32 NoteAt = 0;    // where the note's declared bytes start, from the TIFF header
  qsizetype Extent = 0;  // the declared bytes and all the values after them
};

// A camera's note: only the header and the directory are declared as the
// tag's bytes; the values, sub-directories and pictures follow the note in
// the block, where the note's entries point.
TNotePhoto NotePhoto(const TNoteCase& c) {
  TTiffLayout t = PlainExif(c.Big);
  t.dirs[0][0].value = c.Make + '\0';
  t.dirs[0][0].count = quint32(c.Make.size() + 1);
  const int exif = 1;
  const quint32 dirSize = 2 + 12 * quint32(c.Dirs[0].size()) + 4;
  const quint32 declared = quint32(c.Header.size()) + dirSize;
  const QByteArray placeholder(qsizetype(declared), '\xEE');
  t.Add(exif, ttMakerNote, dtUndefined, declared, placeholder);
  const quint32 at = quint32(t.Build().indexOf(placeholder));
  const quint32 tailAt = t.TrailerOffset();
  const bool big = c.Base == nbOwnHeader ? c.Header.mid(10, 2) == "MM" : c.Big;
  TTiffLayout order(big);  // the note's own numbers
  const quint32 base = c.Base == nbTiffHeader ? 0 : c.Base == nbNote ? at : at + 10;

  // Sub-directories first in the tail, then values, then pictures.
  QByteArray tail;
  std::vector<quint32> dirAt(c.Dirs.size(), 0), pictureAt(size_t(c.Pictures.size()), 0);
  auto place = [&](const QByteArray& bytes) {
    const quint32 pos = tailAt + quint32(tail.size());
    tail += bytes;
    if (tail.size() & 1) tail += '\0';
    return pos;
  };
  for (size_t d = 1; d < c.Dirs.size(); ++d) dirAt[d] = place(QByteArray(2 + 12 * c.Dirs[d].size() + 4, '\0'));
  auto value = [&](const TNoteEntry& e) {
    if (e.SubDirectory >= 0) return order.U32({dirAt[size_t(e.SubDirectory)] - base});
    if (e.PictureAt >= 0) return order.U32({pictureAt[size_t(e.PictureAt)] - base});
    if (e.Value.size() <= 4) return e.Value.leftJustified(4, '\0');
    return order.U32({place(e.Value) - base});
  };
  for (qsizetype p = 0; p < c.Pictures.size(); ++p) pictureAt[size_t(p)] = place(c.Pictures[p]);
  auto directory = [&](const std::vector<TNoteEntry>& entries) {
    QByteArray dir = order.U16({unsigned(entries.size())});
    for (const TNoteEntry& e : entries) dir += order.U16({e.Id, e.Type}) + order.U32({e.Count}) + value(e);
    return dir + order.U32({0});
  };
  for (size_t d = 1; d < c.Dirs.size(); ++d) {
    const QByteArray sub = directory(c.Dirs[d]);
    tail.replace(dirAt[d] - tailAt, sub.size(), sub);
  }
  const QByteArray note = c.Header + directory(c.Dirs[0]);
  EXPECT_EQ(quint32(note.size()), declared);
  t.dirs[size_t(exif)].back().value = note;
  t.trailer = tail;
  const QByteArray block = t.Build();
  EXPECT_EQ(quint32(block.indexOf(note)), at);
  return {Photo({JFIF(1, 72, 72), Segment(0xE1, QByteArray("Exif\0\0", 6) + block)}), at,
          qsizetype(tailAt - at) + tail.size()};
}

QByteArray Ascii(const char* text) { return QByteArray(text) + '\0'; }

std::vector<TNoteCase> NoteCases() {
  const TTiffLayout le(false), be(true);
  const QByteArray preview = EncodeJPEG(Picture(40, 30, qRgb(200, 30, 30)), 80);
  const QByteArray thumbnail = EncodeJPEG(Picture(32, 24, qRgb(30, 200, 30)), 80);
  std::vector<TNoteCase> cases;
  // Values from the TIFF header; a thumbnail of its own among them.
  cases.push_back({"Olympus",
                   true,
                   "OLYMPUS OPTICAL CO.,LTD",
                   QByteArray("OLYMP\0\1\0", 8),
                   nbTiffHeader,
                   "Exif.Olympus.",
                   {{{0x0100, dtUndefined, quint32(thumbnail.size()), thumbnail},
                     {0x0200, dtLongWord, 3, be.U32({0, 1, 2})},
                     {0x0204, dtLongWordFraction, 1, be.Rat({{100, 100}})},
                     {0x0207, dtAscii, 6, Ascii("SX753")},
                     {0x0209, dtUndefined, 32, QByteArray("OLYMPUS DIGITAL CAMERA").leftJustified(32, '\0')}}},
                   {}});
  // A TIFF header of its own, and a preview picture reached through a
  // sub-directory.
  cases.push_back({"Nikon",
                   false,
                   "NIKON CORPORATION",
                   QByteArray("Nikon\0\2\x10\0\0MM\0\x2A\0\0\0\x08", 18),
                   nbOwnHeader,
                   "Exif.Nikon",
                   {{{0x0001, dtUndefined, 4, "0210"},
                     {0x0004, dtAscii, 7, Ascii("FINE  ")},
                     {0x0005, dtAscii, 13, Ascii("AUTO        ")},
                     {0x0011, dtLongWord, 1, {}, 1}},
                    {{0x0103, dtWord, 1, be.U16({6})},
                     {0x0201, dtLongWord, 1, {}, -1, 0},
                     {0x0202, dtLongWord, 1, be.U32({quint32(preview.size())})}}},
                   {preview}});
  // Values from the note's start, a sub-directory typed as one.
  cases.push_back({"Olympus, newer",
                   false,
                   "OLYMPUS IMAGING CORP.",
                   QByteArray("OLYMPUS\0II\3\0", 12),
                   nbNote,
                   "Exif.Olympus",
                   {{{0x0000, dtUndefined, 4, "0100"}, {0x2010, dtSubDirectory, 1, {}, 1}},
                    {{0x0000, dtUndefined, 4, "0100"},
                     {0x0100, dtAscii, 6, Ascii("S0029")},
                     {0x0101, dtAscii, 32, QByteArray("BH1234567").leftJustified(32, '\0')}}},
                   {}});
  // The directory's offset in the header; values from the note's start.
  cases.push_back({"Fujifilm",
                   false,
                   "FUJIFILM",
                   QByteArray("FUJIFILM\x0C\0\0\0", 12),
                   nbNote,
                   "Exif.Fujifilm.",
                   {{{0x0000, dtUndefined, 4, "0130"},
                     {0x1000, dtAscii, 8, Ascii("NORMAL ")},
                     {0x1001, dtWord, 1, le.U16({3})},
                     {0x1011, dtLongIntFraction, 1, le.U32({quint32(-1), 3})}}},
                   {}});
  // No header; values from the TIFF header.
  cases.push_back({"Canon",
                   false,
                   "Canon",
                   {},
                   nbTiffHeader,
                   "Exif.Canon.",
                   {{{0x0001, dtWord, 6, le.U16({12, 2, 0, 4, 0, 1})},
                     {0x0006, dtAscii, 23, Ascii("IMG:PowerShot S30 JPEG")},
                     {0x0007, dtAscii, 22, Ascii("Firmware Version 1.00")},
                     {0x0009, dtAscii, 32, QByteArray("A photographer").leftJustified(32, '\0')}}},
                   {}});
  return cases;
}

}  // namespace

TEST(ExifExtentMakerNote, ValuesPastTheDeclaredBytesStayWhereTheEntriesPoint) {
  for (const TNoteCase& c : NoteCases()) {
    SCOPED_TRACE(c.Name);
    const TNotePhoto source = NotePhoto(c);
    const QByteArray out = Stamped(source.File);
    const QByteArray before = TiffBlockOf(source.File), after = TiffBlockOf(out);
    // The whole extent, declared bytes and what follows them, at its place.
    EXPECT_EQ(after.mid(source.NoteAt, source.Extent), before.mid(source.NoteAt, source.Extent));
    // And the rest of the block still reads: the description was written.
    EXPECT_EQ(Loaded(out)->ExifData().ImageDescription(), "(stamped)");

    if (!readers::HaveTool("exiftool")) continue;
    const auto tags = ExifTool({source.File, out}, {"-MakerNotes:all", "-PreviewImage"});
    ASSERT_EQ(tags.size(), 2u);
    int compared = 0;
    for (const QString& key : tags[0].keys()) {
      if (key == "SourceFile") continue;
      EXPECT_EQ(tags[1].value(key), tags[0].value(key)) << key.toStdString();
      ++compared;
    }
    EXPECT_GE(compared, 4);
    EXPECT_EQ(tags[1].keys(), tags[0].keys());
    EXPECT_EQ(Warnings(out), Warnings(source.File));

    if (!readers::HaveTool("exiv2")) continue;
    const QStringList noteBefore = Exiv2Tags(source.File, c.Exiv2Prefix);
    EXPECT_GE(noteBefore.size(), 3);
    EXPECT_EQ(Exiv2Tags(out, c.Exiv2Prefix), noteBefore);
  }
}

// A note whose pointers lead in circles or out of the block is walked as far
// as it makes sense: the photo is written, its block within one segment.
TEST(ExifExtentMakerNote, PointersInCirclesOrOutOfTheBlockEndTheWalk) {
  TNoteCase c = NoteCases()[1];
  c.Dirs[1].push_back({0x0E10, dtLongWord, 1, {}, 1});                                // back to itself
  c.Dirs[0].push_back({0x0E10, dtLongWord, 1, TTiffLayout(true).U32({0xFFFFFF00})});  // far away
  c.Dirs[0].push_back({0x0E11, dtUndefined, 100000, TTiffLayout(true).U32({16})});    // larger than the block
  const TNotePhoto source = NotePhoto(c);
  const QByteArray out = Stamped(source.File);
  const QByteArray after = TiffBlockOf(out);
  EXPECT_LE(after.size(), 65527);
  EXPECT_EQ(after.mid(source.NoteAt, source.Extent), TiffBlockOf(source.File).mid(source.NoteAt, source.Extent));
}

// A note whose values fill the segment so nearly that the stamped block no
// longer fits with them: the photo is still written, its note's own bytes in
// place, rather than failing.
TEST(ExifExtentMakerNote, ValuesThatNoLongerFitLeaveTheNoteInPlace) {
  TNoteCase c = NoteCases()[1];
  auto blockSize = [&](qsizetype previewSize) {
    c.Pictures[0] = QByteArray(previewSize, '\x55');
    c.Dirs[1][2].Value = TTiffLayout(true).U32({quint32(previewSize)});
    return TiffBlockOf(NotePhoto(c).File).size();
  };
  const qsizetype full = 65524;  // three bytes short of the most a segment holds
  blockSize(full - (blockSize(1000) - 1000));
  const TNotePhoto source = NotePhoto(c);
  ASSERT_EQ(TiffBlockOf(source.File).size(), full);
  const QByteArray out = Stamped(source.File);
  const QByteArray after = TiffBlockOf(out);
  EXPECT_LE(after.size(), 65527);
  EXPECT_EQ(Loaded(out)->ExifData().ImageDescription(), "(stamped)");
  const QByteArray declared = Loaded(source.File)->ExifData().Sections(esDetails).Find(ttMakerNote)->Bytes();
  EXPECT_EQ(after.mid(source.NoteAt, declared.size()), declared);
}

// --- Strip thumbnails -----------------------------------------------------------

namespace {

struct TStripCase {
  const char* Name;
  bool Big;
  bool Jfif;                // the source has a JFIF header (the stamped one always has)
  int Photometric;          // 2 RGB, 6 YCbCr 4:2:2
  int Width, Height, Rows;  // rows per strip
  bool ShortOffsets;        // StripOffsets and StripByteCounts as SHORT
  bool MakerNote;           // a note kept at its place between the directories
};

// The thumbnail as a picture, decoded from the block the way readers do:
// IFD1's size, samples and strips; null when they do not describe a picture
// inside the block.
QImage DecodeStripThumbnail(const QByteArray& block) {
  const bool big = block.startsWith("MM");
  auto u = [&](qint64 at, int n) -> quint32 {
    if (at < 0 || at + n > block.size()) return 0;
    quint32 v = 0;
    for (int i = 0; i < n; ++i) v |= quint32(quint8(block[at + i])) << (big ? 8 * (n - 1 - i) : 8 * i);
    return v;
  };
  const quint32 ifd0 = u(4, 4);
  const quint32 ifd1 = u(ifd0 + 2 + 12 * u(ifd0, 2), 4);
  if (ifd1 == 0) return {};
  std::map<int, std::vector<quint32>> tags;
  for (quint32 i = 0; i < u(ifd1, 2); ++i) {
    const qint64 e = ifd1 + 2 + 12 * i;
    const int id = int(u(e, 2)), type = int(u(e + 2, 2));
    const quint32 count = u(e + 4, 4), size = type == 3 ? 2 : 4;
    const qint64 at = count * size <= 4 ? e + 8 : u(e + 8, 4);
    for (quint32 k = 0; k < count && k < 16; ++k) tags[id].push_back(u(at + k * size, int(size)));
  }
  auto one = [&](int id) { return tags[id].empty() ? 0u : tags[id][0]; };
  const int w = int(one(0x0100)), h = int(one(0x0101)), photometric = int(one(0x0106));
  QByteArray samples;
  for (size_t s = 0; s < tags[0x0111].size() && s < tags[0x0117].size(); ++s) {
    const quint32 at = tags[0x0111][s], count = tags[0x0117][s];
    if (qint64(at) + count > block.size()) return {};  // a strip must lie in the segment
    samples += block.mid(at, count);
  }
  if (w <= 0 || h <= 0 || tags[0x0102] != std::vector<quint32>{8, 8, 8}) return {};
  QImage image(w, h, QImage::Format_RGB32);
  auto clamp = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (photometric == 2) {
        const qsizetype at = 3 * (qsizetype(y) * w + x);
        if (at + 3 > samples.size()) return {};
        image.setPixel(x, y, qRgb(quint8(samples[at]), quint8(samples[at + 1]), quint8(samples[at + 2])));
      } else if (photometric == 6 && tags[0x0212] == std::vector<quint32>{2, 1}) {
        // Two pixels share a block: Y Y Cb Cr.
        const qsizetype at = 4 * ((qsizetype(y) * w + x) / 2);
        if (at + 4 > samples.size()) return {};
        const double Y = quint8(samples[at + (x & 1)]), cb = quint8(samples[at + 2]) - 128.0,
                     cr = quint8(samples[at + 3]) - 128.0;
        image.setPixel(x, y,
                       qRgb(clamp(Y + 1.402 * cr), clamp(Y - 0.344136 * cb - 0.714136 * cr), clamp(Y + 1.772 * cb)));
      } else {
        return {};
      }
    }
  return image;
}

QByteArray StripPhoto(const TStripCase& c) {
  TTiffLayout t = PlainExif(c.Big);
  if (c.MakerNote) {
    // A note without values of its own outside its directory, kept in place.
    t.dirs[0][0].value = QByteArray("Canon", 6);
    t.dirs[0][0].count = 6;
    QByteArray note = t.U16({2}) + t.U16({0x0010, dtLongWord}) + t.U32({1, 0x01420000}) + t.U16({0x0013, dtWord}) +
                      t.U32({1}) + t.U16({7, 0}) + t.U32({0});
    if (c.Big) {  // Canon notes are little-endian whatever the block
      TTiffLayout le(false);
      note = le.U16({2}) + le.U16({0x0010, dtLongWord}) + le.U32({1, 0x01420000}) + le.U16({0x0013, dtWord}) +
             le.U32({1}) + le.U16({7, 0}) + le.U32({0});
    }
    t.Add(1, ttMakerNote, dtUndefined, quint32(note.size()), note);
  }
  const int ifd1 = t.AddDir();
  t.nextOfFirst = ifd1;
  const int bytesPerRow = c.Photometric == 2 ? 3 * c.Width : 2 * c.Width;
  const int strips = (c.Height + c.Rows - 1) / c.Rows;
  std::vector<quint32> counts;
  for (int s = 0; s < strips; ++s) counts.push_back(quint32(bytesPerRow * std::min(c.Rows, c.Height - s * c.Rows)));
  const quint16 offsetType = c.ShortOffsets ? dtWord : dtLongWord;
  auto numbers = [&](const std::vector<quint32>& v) {
    QByteArray b;
    for (quint32 x : v) b += c.ShortOffsets ? t.U16({x}) : t.U32({x});
    return b;
  };
  t.Add(ifd1, 0x00FE, dtLongWord, 1, t.U32({1}));  // a reduced-resolution picture
  t.Add(ifd1, ttImageWidth, dtWord, 1, t.U16({unsigned(c.Width)}));
  t.Add(ifd1, ttImageHeight, dtWord, 1, t.U16({unsigned(c.Height)}));
  t.Add(ifd1, ttBitsPerSample, dtWord, 3, t.U16({8, 8, 8}));
  t.Add(ifd1, ttCompression, dtWord, 1, t.U16({1}));
  t.Add(ifd1, ttPhotometricInterp, dtWord, 1, t.U16({unsigned(c.Photometric)}));
  t.Add(ifd1, ttStripOffsets, offsetType, quint32(strips), numbers(std::vector<quint32>(size_t(strips), 0)));
  t.Add(ifd1, ttSamplesPerPixel, dtWord, 1, t.U16({3}));
  t.Add(ifd1, ttRowsPerStrip, dtWord, 1, t.U16({unsigned(c.Rows)}));
  t.Add(ifd1, ttStripByteCounts, offsetType, quint32(strips), numbers(counts));
  if (c.Photometric == 6) t.Add(ifd1, 0x0212, dtWord, 2, t.U16({2, 1}));  // YCbCrSubSampling
  QByteArray data;
  for (quint32 n : counts)
    for (quint32 i = 0; i < n; ++i) data += char((data.size() * 37 + 11) & 0xFF);
  std::vector<quint32> offsets;
  quint32 at = t.TrailerOffset();
  for (quint32 n : counts) offsets.push_back(std::exchange(at, at + n));
  for (auto& e : t.dirs[size_t(ifd1)])
    if (e.id == ttStripOffsets) e.value = numbers(offsets);
  t.trailer = data;
  QList<QByteArray> segments;
  if (c.Jfif) segments << JFIF(1, 72, 72);
  segments << Exif(t);
  return Photo(segments);
}

}  // namespace

TEST(ExifExtentStrips, TheStrippedThumbnailDecodesToTheSamePictureInsideTheSegment) {
  const TStripCase cases[] = {
      {"RGB, two strips, little-endian, JFIF", false, true, 2, 8, 6, 3, false, false},
      {"RGB, one strip, big-endian, no JFIF, SHORT offsets", true, false, 2, 10, 8, 8, true, false},
      {"YCbCr 4:2:2, three strips, big-endian, no JFIF", true, false, 6, 12, 6, 2, false, false},
      {"RGB, a maker note kept where the thumbnail would go", false, false, 2, 16, 12, 4, false, true},
      {"YCbCr 4:2:2, a maker note, big-endian", true, false, 6, 16, 12, 12, true, true},
  };
  QList<QByteArray> photos;
  for (const TStripCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QByteArray source = StripPhoto(c);
    const QImage before = DecodeStripThumbnail(TiffBlockOf(source));
    ASSERT_FALSE(before.isNull());
    ASSERT_EQ(before.size(), QSize(c.Width, c.Height));
    const QByteArray out = Stamped(source);
    ASSERT_TRUE(Header(out).front().Marker == 0xE0) << "the stamped photo starts with its JFIF header";
    const QImage after = DecodeStripThumbnail(TiffBlockOf(out));
    ASSERT_FALSE(after.isNull()) << "strips outside the segment or tags lost";
    EXPECT_EQ(after, before);
    EXPECT_EQ(Loaded(out)->ExifData().ImageDescription(), "(stamped)");
    photos << source << out;
  }

  // exiftool makes the same thumbnail file of both.
  if (!readers::HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  const auto tags = ExifTool(photos, {"-ThumbnailTIFF", "-IFD1:all", "-MakerNotes:all"});
  ASSERT_EQ(tags.size(), size_t(photos.size()));
  for (size_t i = 0; i + 1 < tags.size(); i += 2) {
    SCOPED_TRACE(cases[i / 2].Name);
    // (exiftool rebuilds a TIFF file of RGB strips only)
    if (cases[i / 2].Photometric == 2) {
      EXPECT_FALSE(tags[i].value("IFD1:ThumbnailTIFF").toString().isEmpty());
    }
    for (const QString& key : tags[i].keys()) {
      if (key == "SourceFile" || key == "IFD1:StripOffsets") continue;  // a file position: the stamped photo's differs
      EXPECT_EQ(tags[i + 1].value(key), tags[i].value(key)) << key.toStdString();
    }
    EXPECT_EQ(Warnings(photos[int(i + 1)]), Warnings(photos[int(i)]));
  }
}
