// TJPEGImageEx: loading and saving photos with their metadata, the stamped
// picture path of the batch run, thumbnails, segment removal and the ICC
// profile. Real photos are checked against two independent metadata readers.
#include "metadata/ExifJPEGImageEx.h"
#include "platform/JPEGStrips.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>

#include "tests/support/MetadataReaders.h"

// Readable failure messages for Qt texts.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// The test framework finds PrintTo by argument-dependent lookup, so it has to stand in the global
// namespace beside Qt's classes; inside the unnamed namespace below it would not be found. The bar
// between the elements shows where one text ends and the next begins.
void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(" | ").toStdString() << ']'; }

using namespace readers;

namespace {

// The macro has to expand to a string literal, since QStringLiteral accepts nothing else.
QString SamplesDir() { return QStringLiteral(CORVALEN_SAMPLES_DIR); }

QStringList SamplePhotos() {
  QStringList photos;
  QDirIterator it(SamplesDir(), {"*.jpg"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) photos << it.next();
  // The directory iterator promises no order. Sorting makes runs over the same folder visit the
  // photos alike, so the numbered output files mean the same photo each time.
  photos.sort();
  return photos;
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  // A file that can't be opened gives an empty array and no error, so to a caller it looks like an
  // empty file.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray SaveBytes(TJPEGImageEx& image) {
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  image.SaveToStream(out);
  // data() is the whole buffer whatever the stream position is after the save, so no rewind is
  // needed.
  return out.data();
}

void LoadBytes(TJPEGImageEx& image, const QByteArray& bytes) {
  QBuffer in;
  // The bytes have to go in before open(): QBuffer ignores setData() while the device is open.
  in.setData(bytes);
  in.open(QIODevice::ReadOnly);
  image.LoadFromStream(in);
}

// A gradient, red growing to the right and green downwards, so that the picture has real content
// to compress. With integer division the last column of a width of 32 gets 31 * 255 / 32 = 247.
// The loops set every pixel, which matters because a new QImage starts uninitialised.
QImage Picture(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
  return image;
}

struct TSegmentInfo {
  int Marker;
  QByteArray Data;
};

// Walks the image's segments with its own parser and copies marker and data, so the result stays
// valid after the parser is gone. EOI is taken out of the set asked for. Tests compare the markers
// from this list with an expected file layout.
std::vector<TSegmentInfo> SegmentsOf(TJPEGImageEx& image) {
  std::vector<TSegmentInfo> list;
  TJPEGMarkers markers = TJPEGMarkers::All();
  markers.Exclude(jmEOI);
  auto parser = image.Segments(markers);
  while (parser->MoveNext()) list.push_back({parser->Current()->MarkerNum(), parser->Current()->Data().data()});
  return list;
}

// The tags the comparison covers: IFD0, EXIF, GPS, interoperability and maker
// notes, without what a save changes on purpose (offsets, padding, the new
// description, pixel sizes taken from the frame header).
bool Compared(const QString& key) {
  // These are bare tag names, so each is skipped in whichever covered group it turns up, maker
  // notes included.
  static const QStringList skipped{"ImageDescription", "ExifImageWidth",  "ExifImageHeight", "Padding",
                                   "OffsetSchema",     "ThumbnailOffset", "ThumbnailLength", "Compression",
                                   "ExifOffset",       "GPSInfo",         "InteropOffset"};
  // A key is a group in brackets, a space and the tag name. The maker note prefix has no closing
  // bracket because the rest of that group name varies.
  if (!(key.startsWith("[EXIF:IFD0]") || key.startsWith("[EXIF:ExifIFD]") || key.startsWith("[EXIF:GPS]") ||
        key.startsWith("[EXIF:InteropIFD]") || key.startsWith("[EXIF:IFD1]") || key.startsWith("[MakerNotes:")))
    return false;
  // "[EXIF:IFD0] Padding" becomes "Padding", which is in the list and therefore not compared.
  const QString tag = key.section(' ', 1);
  return !skipped.contains(tag);
}

// Works the other way round from Compared(): there a key has to belong to a listed group, here any
// key counts unless its full name is listed.
bool Exiv2Compared(const QString& key) {
  static const QStringList skipped{"Exif.Image.ImageDescription",
                                   "Exif.Photo.PixelXDimension",
                                   "Exif.Photo.PixelYDimension",
                                   "Exif.Image.ExifTag",
                                   "Exif.Image.GPSTag",
                                   "Exif.Photo.InteroperabilityTag",
                                   "Exif.Thumbnail.JPEGInterchangeFormat",
                                   "Exif.Thumbnail.Compression",
                                   "Exif.Image.0xea1c",
                                   "Exif.Photo.0xea1c",
                                   "Exif.Photo.OffsetSchema",
                                   "Exif.Photo.0xea1d",
                                   "Exif.Image.Padding",
                                   "Exif.Photo.Padding"};
  return !skipped.contains(key);
}

}  // namespace

// --- Fit rule and ICC chunks ------------------------------------------------

TEST(JPEGImageExFit, FitRule) {
  // The expected sizes follow from trying the full width first and turning to the full height when
  // the result is too high. 3000 x 4000 at width 160 would be 213 high, so the height becomes 120
  // and the width 120 * 3000 / 4000 = 90. For 4 x 1 in 10 x 2 the height 2.5 is rounded to 2
  // before it is compared, so the width stays 10; scaling by the smaller ratio would give 8 x 2. A
  // zero side gives an empty size.
  struct TCase {
    int W, H, MaxW, MaxH;
    QSize Expected;
  } cases[] = {
      {4000, 3000, 160, 120, {160, 120}},
      {3000, 4000, 160, 120, {90, 120}},
      {100, 50, 160, 120, {160, 80}},  // enlarges too
      {320, 240, 160, 120, {160, 120}},
      {1000, 100, 160, 120, {160, 16}},
      {100, 1000, 160, 120, {12, 120}},
      {4, 1, 10, 2, {10, 2}},   // 2.5 rounds to the even 2
      {4, 1, 14, 10, {14, 4}},  // 3.5 rounds to the even 4
      {0, 100, 160, 120, {0, 0}},
      {100, 0, 160, 120, {0, 0}},
  };
  for (const TCase& c : cases) EXPECT_EQ(FitThumbnailSize(c.W, c.H, c.MaxW, c.MaxH), c.Expected) << c.W << "x" << c.H;
}

TEST(JPEGImageExICC, ChunksSplitAndJoin) {
  QByteArray profile(150000, '\0');
  // The bytes depend on their position, so a chunk joined in the wrong place changes the result.
  for (int i = 0; i < profile.size(); ++i) profile[i] = char(i * 7);
  const QList<QByteArray> chunks = SplitICCProfile(profile);
  // A segment's 16-bit length counts its own two bytes, which leaves 65533 for data. The ICC
  // header takes 14 of them, so 65519 profile bytes fit. Two chunks would hold 131038, too few for
  // 150000, hence three.
  ASSERT_EQ(chunks.size(), 3);
  for (const QByteArray& c : chunks) {
    EXPECT_TRUE(IsICCProfileSegment(c));
    EXPECT_LE(c.size(), 65533);
    // Byte 13 of the header is the total number of chunks, repeated in each one. With the sequence
    // number in byte 12 it lets the join sort the chunks and notice a gap.
    EXPECT_EQ(quint8(c[13]), 3);
  }
  EXPECT_EQ(JoinICCProfile(chunks), profile);
  EXPECT_EQ(JoinICCProfile({chunks[2], chunks[0], chunks[1]}), profile);  // any order
  EXPECT_EQ(JoinICCProfile({chunks[0], chunks[2]}), QByteArray());        // a chunk missing
  // Three chunks, as the header announces, but the first comes twice and the third is absent.
  // Counting them is not enough; the sequence numbers have to be checked.
  EXPECT_EQ(JoinICCProfile({chunks[0], chunks[0], chunks[1]}), QByteArray());
}

TEST(JPEGImageExICC, LargeProfileIsWrittenAfterTheOtherMetadata) {
  QByteArray profile(150000, '\0');
  for (int i = 0; i < profile.size(); ++i) profile[i] = char(i * 13);
  TJPEGImageEx source;
  LoadBytes(source, ReadFile(SamplesDir() + "/iptc/canon_hdr_NO.jpg"));
  TJPEGImageEx image;
  image.Assign(Picture(32, 32));
  image.SetExifData(source.ExifData());
  image.SetIPTCData(source.IPTCData());
  image.SetXMPPacket(source.XMPPacket());
  image.SetICCProfile(profile);
  TJPEGImageEx back;
  LoadBytes(back, SaveBytes(image));
  EXPECT_EQ(back.ICCProfile(), profile);
  std::vector<int> markers;
  for (const auto& s : SegmentsOf(back)) markers.push_back(s.Marker);
  // JFIF, EXIF, XMP, the Photoshop segment with IPTC, three ICC chunks, then the first
  // quantisation table.
  const std::vector<int> expected{0xE0, 0xE1, 0xE1, 0xED, 0xE2, 0xE2, 0xE2, 0xDB};
  // An assertion, because the range built next would run past the end of a shorter list.
  ASSERT_GE(markers.size(), expected.size());
  EXPECT_EQ(std::vector<int>(markers.begin(), markers.begin() + long(expected.size())), expected);

  // Removing the profile from a loaded photo takes every chunk away.
  back.SetICCProfile(QByteArray());
  TJPEGImageEx plain;
  LoadBytes(plain, SaveBytes(back));
  EXPECT_TRUE(plain.ICCProfile().isEmpty());
  for (const auto& s : SegmentsOf(plain)) EXPECT_NE(s.Marker, 0xE2);
}

// --- Real photos ----------------------------------------------------------------

TEST(JPEGImageExSamples, UnchangedSaveGivesTheSameBytes) {
  const QStringList photos = SamplePhotos();
  // Without this an empty or misplaced samples folder would let the loop pass with nothing
  // checked.
  ASSERT_FALSE(photos.isEmpty());
  for (const QString& path : photos) {
    SCOPED_TRACE(path.toStdString());
    const QByteArray original = ReadFile(path);
    TJPEGImageEx image;
    try {
      LoadBytes(image, original);
    } catch (const std::exception& e) {
      continue;  // a damaged photo may refuse to load; it must not crash
    }
    // Loading and parsing must not mark the image as changed by themselves.
    EXPECT_FALSE(image.ChangedSinceLastLoad());
    // Compared with the whole file, so the compressed picture and anything after it have to come
    // back as well.
    EXPECT_EQ(SaveBytes(image), original);
  }
}

TEST(JPEGImageExSamples, DescriptionChangeKeepsEverythingElse) {
  if (!HaveTool("exiftool") || !HaveTool("exiv2")) GTEST_SKIP() << "exiftool or exiv2 missing";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The two lists run in parallel: entry i of one belongs to entry i of the other. Both are
  // appended after the output is written, so a photo that throws leaves them in step.
  QStringList sources, outputs;
  for (const QString& path : SamplePhotos()) {
    TJPEGImageEx image;
    try {
      LoadBytes(image, ReadFile(path));
      image.ExifData().SetImageDescription("Corvalen test (stamped)");
      // Numbered names can't clash, whereas photos from different subfolders might share a file
      // name.
      const QString out = dir.filePath(QString::number(outputs.size()) + ".jpg");
      QFile f(out);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(SaveBytes(image));
      // The bytes have to be on disk before the readers, which are separate programs, open the
      // file.
      f.close();
      sources << path;
      outputs << out;
    } catch (const EMirnExifException& e) {
      // Only the damaged samples may fail, and then with a library message.
      EXPECT_TRUE(path.contains("/invalid/")) << path.toStdString() << ": " << e.what();
    }
  }
  // Guards against a test that passes because most photos failed to load or save.
  ASSERT_GE(outputs.size(), 35);

  auto before = ExifToolTags(sources);
  auto after = ExifToolTags(outputs);
  for (int i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(sources[i].toStdString());
    const TTagMap& a = before[sources[i]];
    const TTagMap& b = after[outputs[i]];
    const QStringList oldMessages = Messages(a);
    // The reader already doubts the maker note's offsets: its values are not comparable.
    const bool doubtfulMakerNote = oldMessages.filter("maker notes offsets").size() > 0;
    // A block without an EXIF sub-directory (a photo without EXIF, which gets
    // the description) is given the tags every reader requires.
    const bool hadExifIFD =
        std::any_of(a.begin(), a.end(), [](const auto& t) { return t.first.startsWith("[EXIF:ExifIFD]"); });
    const QStringList required{"[EXIF:IFD0] XResolution",        "[EXIF:IFD0] YResolution",
                               "[EXIF:IFD0] ResolutionUnit",     "[EXIF:IFD0] YCbCrPositioning",
                               "[EXIF:ExifIFD] ExifVersion",     "[EXIF:ExifIFD] ComponentsConfiguration",
                               "[EXIF:ExifIFD] FlashpixVersion", "[EXIF:ExifIFD] ColorSpace"};
    if (!hadExifIFD)
      for (const QString& key : required) EXPECT_TRUE(b.count(key)) << "missing " << key.toStdString();
    // A message counts as a failure when the source did not already cause it and it is not a known
    // difference for that photo.
    for (const QString& m : Messages(b)) {
      if (oldMessages.contains(m) || KnownDifference(sources[i], m)) continue;
      ADD_FAILURE() << "new message: " << m.toStdString();
    }
    // First direction: each compared tag of the source has to be in the output with the same
    // values. The loop over the output's tags further down looks for tags the save has added.
    for (const auto& [key, values] : a) {
      if (!Compared(key) || KnownDifference(sources[i], key)) continue;
      if (doubtfulMakerNote && key.startsWith("[MakerNotes:")) continue;
      auto it = b.find(key);
      if (it == b.end()) {
        ADD_FAILURE() << "lost " << key.toStdString();
        continue;
      }
      EXPECT_EQ(it->second, values) << key.toStdString();
    }
    // The required tags are exempt only where the source had no EXIF sub-directory; elsewhere they
    // would be additions like any other.
    for (const auto& [key, values] : b)
      if (Compared(key) && (hadExifIFD || !required.contains(key))) {
        EXPECT_TRUE(a.count(key)) << "new tag " << key.toStdString();
      }
    // Asserted rather than expected, since at() in the next check would throw without the key.
    ASSERT_TRUE(b.count("[EXIF:IFD0] ImageDescription")) << "description not written";
    EXPECT_EQ(b.at("[EXIF:IFD0] ImageDescription").first(), "Corvalen test (stamped)");
  }

  auto exivBefore = Exiv2Tags(sources);
  auto exivAfter = Exiv2Tags(outputs);
  for (int i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(sources[i].toStdString());
    auto& a = exivBefore[sources[i]];
    // Not const, because b[key] below inserts an empty entry for a missing key. A lost tag then
    // shows up as an unequal value and needs no check of its own.
    auto& b = exivAfter[outputs[i]];
    // exiv2 does not correct a shifted maker-note base the way exiftool does.
    const QStringList messages = Messages(before[sources[i]]);
    const bool doubtfulMakerNote =
        !messages.filter("maker notes offsets").isEmpty() || !messages.filter("Adjusted MakerNotes base").isEmpty();
    for (const auto& [key, value] : a) {
      if (!Exiv2Compared(key) || KnownDifference(sources[i], key)) continue;
      // Maker note keys carry a group name that differs between makers, so the standard groups are
      // listed instead and whatever lies outside them is left out.
      if (doubtfulMakerNote && !key.startsWith("Exif.Image.") && !key.startsWith("Exif.Photo.") &&
          !key.startsWith("Exif.GPSInfo.") && !key.startsWith("Exif.Iop.") && !key.startsWith("Exif.Thumbnail."))
        continue;
      EXPECT_EQ(b[key], value) << key.toStdString();
    }
    EXPECT_TRUE(b["Exif.Image.ImageDescription"].contains("Corvalen test (stamped)"));
  }
}

// The batch run's output photo: a fresh picture carrying the source's metadata.
TEST(JPEGImageExSamples, StampedPicturePath) {
  QTemporaryDir dir;
  QStringList sources, outputs;
  for (const QString& path : SamplePhotos()) {
    // Loading is not wrapped in a try block here, so the damaged photos are left out beforehand.
    if (path.contains("/invalid/")) continue;
    SCOPED_TRACE(path.toStdString());
    TJPEGImageEx source;
    LoadBytes(source, ReadFile(path));
    // Set on the source before its EXIF data is handed on, so the description has to reach the
    // output through that copy.
    source.ExifData().SetImageDescription("(stamped)");
    QImage picture = source.ToImage();
    ASSERT_FALSE(picture.isNull());
    // Half the size, so that the pixel size tags checked below can't be right by merely being
    // copied from the source.
    picture = picture.scaled(picture.width() / 2, picture.height() / 2);

    TJPEGImageEx output;
    output.Assign(picture);
    EXPECT_TRUE(output.ExifData().Empty());
    output.SetExifData(source.ExifData());
    output.SetIPTCData(source.IPTCData());
    output.SetXMPPacket(source.XMPPacket());
    if (source.ExifData().HasThumbnail()) output.ExifData().SetThumbnail(&source.ExifData().Thumbnail());
    output.SetICCProfile(source.ICCProfile());
    output.CompressionQuality = 80;
    const QByteArray saved = SaveBytes(output);

    // Layout: SOI, JFIF, EXIF, XMP, APP13, ICC, then the fresh compression.
    TJPEGImageEx back;
    LoadBytes(back, saved);
    // Built from what this source carries. EXIF is always expected, since the description set
    // above means the block is not empty.
    std::vector<int> expected{0xE0, 0xE1};
    if (!source.XMPPacket().Empty()) expected.push_back(0xE1);
    if (!source.IPTCData().Empty()) expected.push_back(0xED);
    const int iccChunks = int(SplitICCProfile(source.ICCProfile()).size());
    for (int i = 0; i < iccChunks; ++i) expected.push_back(0xE2);
    expected.push_back(0xDB);  // the quantisation tables of the new compression
    std::vector<int> markers;
    for (const auto& s : SegmentsOf(back)) markers.push_back(s.Marker);
    ASSERT_GE(markers.size(), expected.size());
    EXPECT_EQ(std::vector<int>(markers.begin(), markers.begin() + long(expected.size())), expected);

    EXPECT_EQ(back.ICCProfile(), source.ICCProfile());
    EXPECT_EQ(back.ExifData().ImageDescription(), "(stamped)");
    // The copy takes the byte order with the tags: a maker note kept as it
    // was reads only in the order it was written in.
    EXPECT_EQ(back.ExifData().Endianness(), source.ExifData().Endianness());
    if (!source.ExifData().ExifImageWidth().MissingOrInvalid()) {
      // These are the new picture's dimensions, checked only where the source had a usable width
      // tag.
      EXPECT_EQ(back.ExifData().ExifImageWidth().Value(), quint32(picture.width()));
      EXPECT_EQ(back.ExifData().ExifImageHeight().Value(), quint32(picture.height()));
      // The object that was saved has to hold the new size too, not only the file read back from
      // it.
      EXPECT_EQ(output.ExifData().ExifImageWidth().Value(), quint32(picture.width()));
    }
    EXPECT_EQ(back.ExifData().HasThumbnail(), source.ExifData().HasThumbnail());
    if (back.ExifData().HasThumbnail()) {
      // Being present is not enough: the thumbnail has to decode to a picture.
      EXPECT_FALSE(back.ExifData().Thumbnail().ToImage().isNull());
    }
    EXPECT_EQ(back.IPTCData().Empty(), source.IPTCData().Empty());
    EXPECT_EQ(back.Width(), picture.width());

    const QString out = dir.filePath(QString::number(outputs.size()) + ".jpg");
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(saved);
    f.close();
    sources << path;
    outputs << out;
  }

  // The maker note survives the move into a new file, as another reader sees it.
  if (!HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  auto before = ExifToolTags(sources);
  auto after = ExifToolTags(outputs);
  int makerNotes = 0;
  for (int i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(sources[i].toStdString());
    const TTagMap& a = before[sources[i]];
    const TTagMap& b = after[outputs[i]];
    if (!Messages(a).filter("maker notes offsets").isEmpty()) continue;  // already unreliable in the source
    for (const auto& [key, values] : a) {
      if (!key.startsWith("[MakerNotes:") || KnownDifference(sources[i], key)) continue;
      // Counts the tags that get compared, so the check after the loop can tell a real comparison
      // from one that skipped everything.
      ++makerNotes;
      auto it = b.find(key);
      // Stops the test here, because the next line would dereference the end iterator.
      ASSERT_TRUE(it != b.end()) << "lost " << key.toStdString();
      EXPECT_EQ(it->second, values) << key.toStdString();
    }
  }
  EXPECT_GT(makerNotes, 300);  // the samples' maker notes were really compared
}

// A picture that comes out of an encoder a strip at a time gets its metadata
// written around the encoder's own header only; the file must be the one the
// whole-picture save writes.
TEST(JPEGImageExSamples, SaveHeadAndTheRestEqualTheWholeSave) {
  int compared = 0;
  for (const QString& path : SamplePhotos()) {
    if (path.contains("/invalid/")) continue;
    SCOPED_TRACE(path.toStdString());
    TJPEGImageEx source;
    LoadBytes(source, ReadFile(path));
    source.ExifData().SetImageDescription("(stamped)");
    QImage picture = source.ToImage();
    // Integer division would turn a side of 1 or 2 pixels into 0 and leave no picture to encode,
    // so each side is kept at 1 or more.
    picture = picture.scaled(std::max(1, picture.width() / 3), std::max(1, picture.height() / 3));

    TJPEGImageEx whole, streamed;
    whole.Assign(picture);
    streamed.Assign(QImage());  // metadata only: the picture comes from elsewhere
    // Both images get the same metadata by the same calls, so a difference between the files can
    // only come from how the picture is delivered.
    for (TJPEGImageEx* output : {&whole, &streamed}) {
      if (!source.ExifData().Empty()) output->SetExifData(source.ExifData());
      if (!source.IPTCData().Empty()) output->SetIPTCData(source.IPTCData());
      if (!source.XMPPacket().Empty()) output->SetXMPPacket(source.XMPPacket());
      if (source.ExifData().HasThumbnail()) output->ExifData().SetThumbnail(&source.ExifData().Thumbnail());
      if (!source.ICCProfile().isEmpty()) output->SetICCProfile(source.ICCProfile());
      output->CompressionQuality = 80;
    }
    // The quality has to equal the CompressionQuality set above, or the compressed data would
    // differ for a reason that has nothing to do with the metadata.
    const QByteArray compressed = EncodeJPEG(picture, 80);
    const qsizetype scan = JPEGScanDataOffset(compressed);
    // The offset is used as a length just below, so it has to be a real position in the data.
    ASSERT_GT(scan, 0);
    const QByteArray head = streamed.SaveHead(QByteArrayView(compressed).first(scan));
    // An SOS segment for three components has 14 bytes: 2 for the marker, 2 for the length, 1 for
    // the component count, 3 * 2 for the components and 3 for the spectral settings.
    ASSERT_TRUE(head.endsWith(compressed.mid(scan - 14, 14))) << "the head ends with the encoder's SOS";
    // The head replaces the encoder's bytes up to the scan data, and the scan data follows
    // untouched.
    EXPECT_EQ(head + compressed.mid(scan), SaveBytes(whole));
    ++compared;
  }
  // Guards against a loop that found too few photos to prove anything.
  EXPECT_GT(compared, 30);

  // Nothing to write: the encoder's head as it is.
  TJPEGImageEx bare;
  bare.Assign(QImage());
  const QByteArray compressed = EncodeJPEG(Picture(40, 30), 90);
  const qsizetype scan = JPEGScanDataOffset(compressed);
  EXPECT_EQ(bare.SaveHead(QByteArrayView(compressed).first(scan)), compressed.left(scan));
}

// --- Edge cases -----------------------------------------------------------------

TEST(JPEGImageExEdges, AssignedPictureWithoutExifKeepsIPTCAndXMP) {
  TJPEGImageEx source;
  LoadBytes(source, ReadFile(SamplesDir() + "/iptc/canon_hdr_NO.jpg"));
  ASSERT_FALSE(source.IPTCData().Empty());
  TJPEGImageEx output;
  output.Assign(Picture(64, 48));
  output.SetIPTCData(source.IPTCData());
  output.SetXMPPacket(source.XMPPacket());
  // Setting metadata on an assigned picture marks it as changed; Assign() alone does not, as a
  // later test checks.
  EXPECT_TRUE(output.ChangedSinceLastLoad());
  TJPEGImageEx back;
  LoadBytes(back, SaveBytes(output));
  // A save with IPTC and XMP alone must not invent an EXIF block. The byte order then reads as the
  // default, little-endian.
  EXPECT_TRUE(back.ExifData().Empty());
  EXPECT_FALSE(back.IPTCData().Empty());
  EXPECT_FALSE(back.XMPPacket().Empty());
  EXPECT_EQ(back.ExifData().Endianness(), SmallEndian);
}

TEST(JPEGImageExEdges, CreateThumbnailSizes) {
  struct TCase {
    int W, H;
    QSize Expected;
  } cases[] = {{4000, 3000, {160, 120}}, {3000, 4000, {90, 120}}};
  for (const TCase& c : cases) {
    TJPEGImageEx image;
    image.Assign(Picture(c.W, c.H));
    image.CreateThumbnail();
    ASSERT_TRUE(image.ExifData().HasThumbnail());
    // Both pictures are fitted into 160 x 120; the upright one is limited by its height, 120 *
    // 3000 / 4000 = 90 wide.
    EXPECT_EQ(QSize(image.ExifData().Thumbnail().Width(), image.ExifData().Thumbnail().Height()), c.Expected);
    EXPECT_TRUE(image.ChangedSinceLastLoad());
  }
  TJPEGImageEx empty;
  const TExifThumbnail thumb = [] {
    TExifThumbnail t;
    t.Assign(Picture(16, 12));
    return t;
  }();
  empty.ExifData().SetThumbnail(&thumb);
  // This image has no picture to make a thumbnail from. The one set just before has to go, rather
  // than stay behind as if it belonged to the image.
  empty.CreateThumbnail();
  EXPECT_FALSE(empty.ExifData().HasThumbnail());
}

TEST(JPEGImageExEdges, RemoveMetadataKinds) {
  const QByteArray original = ReadFile(SamplesDir() + "/xmp/BlueSquare.jpg");
  struct TCase {
    TJPEGMetadataKinds Asked;
    TJPEGMetadataKinds Removed;
  } cases[] = {
      {mkExif, mkExif}, {mkXMP, mkXMP}, {mkIPTC, mkIPTC}, {0, 0}, {mkExif | mkIPTC | mkXMP, mkExif | mkIPTC | mkXMP}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Asked);
    TJPEGImageEx image;
    // Loaded again for each case, so one removal can't affect the next.
    LoadBytes(image, original);
    // Lists the resource types of all Photoshop segments in order. The enumerator is tested before
    // use because a segment may yield none.
    auto app13Blocks = [](TJPEGImageEx& img) {
      std::vector<uint16_t> types;
      auto parser = img.Segments(TJPEGMarkers{jmApp13});
      while (parser->MoveNext()) {
        auto blocks = parser->Current()->GetEnumerator();
        while (blocks && blocks->MoveNext()) types.push_back(blocks->Current()->TypeID());
      }
      return types;
    };
    const auto blocksBefore = app13Blocks(image);
    // With IPTC as the sole resource, removing that block could not be told from dropping the
    // whole segment.
    ASSERT_GT(blocksBefore.size(), 1u);  // IPTC and other Photoshop resources
    EXPECT_EQ(image.RemoveMetadata(c.Asked), c.Removed);
    // The kinds are bits, and each block has to be empty exactly when its bit was removed. That
    // also proves the photo starts with all three, since the case that asks for nothing expects
    // none to be empty.
    EXPECT_EQ(image.ExifData().Empty(), bool(c.Removed & mkExif));
    EXPECT_EQ(image.XMPPacket().Empty(), bool(c.Removed & mkXMP));
    EXPECT_EQ(image.IPTCData().Empty(), bool(c.Removed & mkIPTC));
    if (c.Removed & mkIPTC) {
      std::vector<uint16_t> others;
      for (uint16_t t : blocksBefore)
        if (t != AdobeIPTCTypeID) others.push_back(t);
      // The remaining resources have to keep their order as well as their presence.
      EXPECT_EQ(app13Blocks(image), others);
    }
  }
}

TEST(JPEGImageExEdges, AssignKeepingMetadataAndRemovingSegments) {
  TJPEGImageEx image;
  LoadBytes(image, ReadFile(SamplesDir() + "/cameras/Canon_40D.jpg"));
  // Model and profile are read before Assign(), to have something to compare with once the picture
  // has been replaced.
  const QString model = image.ExifData().CameraModel();
  const QByteArray icc = image.ICCProfile();
  ASSERT_FALSE(icc.isEmpty());
  image.Assign(Picture(40, 30), jaPreserveMetadata);
  EXPECT_EQ(image.Width(), 40);
  EXPECT_EQ(image.ExifData().CameraModel(), model);
  EXPECT_EQ(image.ICCProfile(), icc);
  const auto segments = SegmentsOf(image);
  ASSERT_GE(segments.size(), 3u);
  EXPECT_EQ(segments[0].Marker, 0xE0);
  EXPECT_EQ(segments[1].Marker, 0xE1);

  EXPECT_TRUE(image.RemoveSegments(TJPEGMarkers{0xE2}).Contains(0xE2));
  EXPECT_TRUE(image.ICCProfile().isEmpty());
  // The answer names the markers really removed, not those asked for, so a second call has nothing
  // to report.
  EXPECT_TRUE(image.RemoveSegments(TJPEGMarkers{0xE2}).IsEmpty());

  // Without jaPreserveMetadata the old metadata goes with the old picture, and the image counts as
  // unchanged again.
  image.Assign(Picture(20, 10));
  EXPECT_TRUE(image.ExifData().Empty());
  EXPECT_FALSE(image.ChangedSinceLastLoad());
}

TEST(JPEGImageExEdges, OversizedIPTCFailsWithoutWriting) {
  TJPEGImageEx image;
  image.Assign(Picture(16, 16));
  TIPTCData iptc;
  // Each dataset fits by itself, but four of 20000 bytes make 80000, more than the 65533 data
  // bytes of one segment.
  for (int i = 0; i < 4; ++i) iptc.ApplicationSection().Append(25)->SetData(QByteArray(20000, 'k'));
  image.SetIPTCData(iptc);
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  try {
    image.SaveToStream(out);
    ADD_FAILURE() << "no error";
  } catch (const EMetadataTooLarge& e) {
    // The message has to name the kind of metadata that is too large.
    EXPECT_NE(std::string(e.what()).find("IPTC"), std::string::npos);
  }
  // The size has to be checked before the first byte is written, so a failed save leaves the
  // target empty instead of holding half a photo.
  EXPECT_EQ(out.size(), 0);
}
