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

#include <functional>
#include <memory>
#include <vector>

#include "tests/support/MetadataReaders.h"
#include "tests/support/PhotoFixtures.h"
#include "tests/support/TiffBuilder.h"

using namespace fixtures;

namespace {

std::unique_ptr<TJPEGImageEx> Loaded(const QByteArray& bytes) {
  auto image = std::make_unique<TJPEGImageEx>();
  TReadBuffer in(bytes);
  image->LoadFromStream(in);
  return image;
}

// The photo with a new picture and its metadata, as the batch run makes it.
QByteArray Stamped(const QByteArray& photo) {
  auto source = Loaded(photo);
  source->ExifData().SetImageDescription("(stamped)");
  TJPEGImageEx output;
  output.Assign(source->ToImage());
  output.SetExifData(source->ExifData());
  output.SetXMPPacket(source->XMPPacket());
  if (source->ExifData().HasThumbnail())
    output.ExifData().SetThumbnail(&source->ExifData().Thumbnail());
  else
    output.ExifData().SetThumbnailStrips(source->ExifData().ThumbnailStrips());
  output.CarrySegmentsFrom(*source, true);
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  output.SaveToStream(out);
  return out.data();
}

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
    ASSERT_GE(after.size(), source.NoteAt + source.Extent);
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
