// Every sample photo stamped by the batch run and read back by two other
// readers: the stamped copy holds every tag the photo held except the few,
// named below, that stamping changes; every kind of segment the photo had
// but the named few that describe the old compressed picture; and no warning
// the photo did not already earn. Then what the samples do not show, on
// photos made here: further pictures, extended XMP, uncompressed thumbnails,
// comments and Photoshop resources, through the run's own way of writing.
#include "tests/support/BatchRun.h"
#include "tests/support/MetadataReaders.h"
#include "tests/support/PhotoFixtures.h"

#include <QDirIterator>

#include <iostream>

using namespace readers;

namespace {

// What stamping changes on purpose: a whole group ("[Group0:Group1]") or one
// tag ("[Group0:Group1] Tag"), and why.
struct TChanged {
  // Either a whole group, ending in "]", or a group and one tag. ChangedKey tells the two apart by
  // that last character alone.
  const char* Key;
  const char* Why;
};
const TChanged ChangedOnPurpose[] = {
    {"[File:System]", "the file itself: its name, folder, size, dates and permissions"},
    {"[ExifTool]", "the reader's version and messages (messages are compared on their own)"},
    {"[EXIF:IFD0] ImageDescription", "it carries the mark"},
    {"[XMP:XMP-dc] Description", "it carries the mark"},
    {"[EXIF:ExifIFD] ExifImageWidth", "the size of the new picture, from its frame header"},
    {"[EXIF:ExifIFD] ExifImageHeight", "the size of the new picture, from its frame header"},
    {"[XMP:XMP-exif] ExifImageWidth", "the size of the new picture, with its EXIF tag"},
    {"[XMP:XMP-exif] ExifImageHeight", "the size of the new picture, with its EXIF tag"},
    {"[EXIF:IFD1] ThumbnailOffset", "an offset into the EXIF block as written"},
    {"[EXIF:IFD1] StripOffsets", "an offset into the EXIF block as written"},
    {"[EXIF:IFD1] Compression", "a JPEG thumbnail is labelled JPEG (6), whatever the photo said"},
    {"[EXIF:IFD0] Padding", "room for editing in place, which a rewritten block does not need"},
    {"[EXIF:ExifIFD] Padding", "room for editing in place, which a rewritten block does not need"},
    {"[EXIF:ExifIFD] OffsetSchema", "set to 0 when the maker note goes back where the camera put it"},
    {"[File] YCbCrSubSampling", "a property of the new compression"},
    {"[File] EncodingProcess", "a property of the new compression (baseline)"},
    {"[File] CurrentIPTCDigest", "the digest of the IPTC block as written"},
    {"[Photoshop] IPTCDigest", "brought up to date with the IPTC block as written"},
    {"[XMP:XMP-x] XMPToolkit", "names the program that wrote the packet; a changed packet is written anew"},
    {"[APP14:Adobe]", "the colour transform of the old compressed data (the segment is dropped)"},
    {"[Composite] YCbCrSubSampling", "derived from the new compression"},
};

// A tag entry must equal the key in full, while an entry ending in "]" matches as a prefix.
// "[ExifTool]" thus covers a key such as "[ExifTool] Warning", but "[File:System]" leaves "[File]
// EncodingProcess" alone, because the bracket is part of the prefix.
bool ChangedKey(const QString& key) {
  for (const TChanged& c : ChangedOnPurpose) {
    const QLatin1String k(c.Key);
    if (key == k || (k.endsWith(']') && key.startsWith(k))) return true;
  }
  return false;
}

// Header segment kinds: marker and identifier ("E1 Exif", "FE").
QStringList SegmentKinds(const QByteArray& jpeg) {
  // Kinds are listed in the order first met, each once, so a caller can ask whether a kind is
  // present but not how many segments of it there were.
  QStringList kinds;
  for (const TSegment& s : HeaderSegments(jpeg)) {
    // Keeps the application segments E0 to EF and the comment, FE. Tables and frame headers belong
    // to the compressed picture, and stamping compresses that anew.
    if (s.Marker < 0xE0 || (s.Marker > 0xEF && s.Marker != 0xFE)) continue;
    // The first 4 bytes are the marker and the length, so the identifier starts after them.
    // Looking at 32 bytes is enough for the main XMP identifier, 28 characters and a NUL.
    const QByteArray data = jpeg.mid(s.Start + 4, std::min<qsizetype>(s.End - s.Start - 4, 32));
    const qsizetype nul = data.indexOf('\0');
    QString kind = QString::number(s.Marker, 16).toUpper();
    // A comment has no identifier, so its kind is just "FE" whatever its text. Elsewhere the name
    // runs to the first NUL, or is the first four bytes when the 32 hold none: the extended XMP
    // identifier, 34 characters long, comes out as "E1 http", apart from the main packet.
    if (s.Marker != 0xFE) kind += " " + QString::fromLatin1(data.left(nul < 0 ? 4 : nul));
    if (!kinds.contains(kind)) kinds << kind;
  }
  return kinds;
}
// Dropped with the old compressed picture, as the writer says.
const QStringList DroppedKinds{"EE Adobe"};

// exiv2 keys that stamping changes on purpose (as above).
bool Exiv2Changed(const QString& key) {
  // Whole keys, matched exactly; unlike ChangedKey there are no group entries. The ExifTag, GPSTag
  // and InteroperabilityTag entries are offsets to other directories, which move when the block is
  // laid out again.
  static const QStringList changed{"Exif.Image.ImageDescription",
                                   "Xmp.dc.description",
                                   "Exif.Photo.PixelXDimension",
                                   "Exif.Photo.PixelYDimension",
                                   "Xmp.exif.PixelXDimension",
                                   "Xmp.exif.PixelYDimension",
                                   "Exif.Image.ExifTag",
                                   "Exif.Image.GPSTag",
                                   "Exif.Photo.InteroperabilityTag",
                                   "Exif.Thumbnail.JPEGInterchangeFormat",
                                   "Exif.Thumbnail.Compression",
                                   "Exif.Thumbnail.StripOffsets",
                                   "Exif.Image.0xea1c",
                                   "Exif.Photo.0xea1c",
                                   "Exif.Image.Padding",
                                   "Exif.Photo.Padding",
                                   "Exif.Photo.OffsetSchema",
                                   "Exif.Photo.0xea1d",
                                   "Xmp.x.xmptk"};
  return changed.contains(key);
}
// Works by elimination, since exiv2 names maker-note groups after the make and they share no
// prefix. A key outside the standard groups listed here counts as a maker-note key.
bool Exiv2MakerNoteKey(const QString& key) {
  for (const char* standard :
       {"Exif.Image.", "Exif.Photo.", "Exif.GPSInfo.", "Exif.Iop.", "Exif.Thumbnail.", "Iptc.", "Xmp."})
    if (key.startsWith(QLatin1String(standard))) return false;
  return true;
}

class TStampedCorpusTest : public TBatchRunTest {};

}  // namespace

// Stamps copies of the samples in one run, then compares source and copy with both readers. The
// comparison goes one way, from what the source had: a tag found just in the copy is not reported,
// though a new reader message is.
TEST_F(TStampedCorpusTest, EveryPhotoKeepsWhatItHad) {
  if (!HaveTool("exiftool") || !HaveTool("exiv2")) GTEST_SKIP() << "exiftool or exiv2 missing";
  QStringList relative;
  QDirIterator it(QStringLiteral(CORVALEN_SAMPLES_DIR), {"*.jpg", "*.jpeg"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // The path below the samples folder is kept, so photos of the same name in different
    // subfolders stay apart and the stamped copy can be found by the same relative path.
    const QString rel = QDir(QStringLiteral(CORVALEN_SAMPLES_DIR)).relativeFilePath(path);
    ASSERT_TRUE(WriteFile(Src() + rel, ReadFile(path)));
    relative << rel;
  }
  // The directory iterator promises no order; sorting makes the log and any failures come out
  // alike from run to run.
  relative.sort();
  // Guards against a wrong or nearly empty samples folder, with which the loops below would pass
  // having compared next to nothing.
  ASSERT_GE(relative.size(), 40);

  // The copies keep their subfolders, so the run has to descend into them for the count below to
  // match.
  Settings.Common.ScanSubfolders = true;
  Settings.Common.ForceStamp = true;
  Settings.Common.OpenFolder = false;
  Job.StampText = {"x"};
  Job.Offset = QPoint(1, 1);
  const TBatchResult result = RunBatch(Job, Settings, Log, Window.Callbacks());
  ASSERT_EQ(result.StampedCount, relative.size()) << "every sample is stamped";

  QStringList sources, outputs;
  for (const QString& rel : relative) {
    // sources, outputs and relative are filled in step: index i means the same photo in all three,
    // and the comparison loop relies on it.
    sources << Src() + rel;
    outputs << Dst() + Settings.Output.StampedDir + rel;
    ASSERT_TRUE(QFileInfo::exists(outputs.last())) << outputs.last().toStdString();
  }
  // With -u exiftool also reports tags it does not recognise, so losses among those are seen too.
  auto before = ExifToolTags(sources, {"-u"});
  auto after = ExifToolTags(outputs, {"-u"});
  auto exivBefore = Exiv2Tags(sources, {"Exif.", "Iptc.", "Xmp."});
  auto exivAfter = Exiv2Tags(outputs, {"Exif.", "Iptc.", "Xmp."});

  int everyTagKept = 0, newWarnings = 0, tagsCompared = 0;
  std::map<QString, QStringList> remaining;  // photo -> what differs, with the reason
  for (int i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(relative[i].toStdString());
    const TTagMap& a = before[sources[i]];
    const TTagMap& b = after[outputs[i]];
    // An empty map would make the loop over its tags succeed without a single comparison.
    ASSERT_FALSE(a.empty());
    const QStringList oldMessages = Messages(a);
    const bool doubtful = DoubtfulMakerNote(oldMessages);
    QStringList differs;

    for (const auto& [key, values] : a) {
      if (ChangedKey(key)) continue;
      ++tagsCompared;
      const auto found = b.find(key);
      // The whole list of values must agree, so a changed order or a dropped repeat counts as a
      // change.
      if (found != b.end() && found->second == values) continue;
      if (KnownDifference(relative[i], key)) {
        differs << key + " (the source's own layout: its value lies outside the maker note)";
      } else if (doubtful && key.startsWith("[MakerNotes:")) {
        differs << key + " (the reader already doubts the source's maker-note offsets)";
      } else {
        ADD_FAILURE() << (found == b.end() ? "lost " : "changed ") << key.toStdString() << ": "
                      << values.join(" | ").toStdString() << " -> "
                      << (found == b.end() ? QString() : found->second.join(" | ")).toStdString();
      }
    }

    // Messages are paired off one for one: a warning the source gave once and the copy gives twice
    // uses up its one entry and is then counted as new.
    QStringList left = oldMessages;
    for (const QString& m : Messages(b)) {
      if (left.removeOne(m)) continue;
      if (KnownDifference(relative[i], m)) {
        differs << "warning " + m + " (the source's own layout)";
        continue;
      }
      ++newWarnings;
      ADD_FAILURE() << "new warning: " << m.toStdString();
    }

    const QStringList kindsAfter = SegmentKinds(ReadFile(outputs[i]));
    for (const QString& kind : SegmentKinds(ReadFile(sources[i])))
      if (!DroppedKinds.contains(kind)) {
        EXPECT_TRUE(kindsAfter.contains(kind)) << "segment " << kind.toStdString() << " lost";
      }

    const auto& xa = exivBefore[sources[i]];
    const auto& xb = exivAfter[outputs[i]];
    // The same check through the second reader, which has its own key names and hence its own list
    // of expected changes. These keys do not add to tagsCompared.
    for (const auto& [key, value] : xa) {
      if (Exiv2Changed(key)) continue;
      const auto found = xb.find(key);
      if (found != xb.end() && found->second == value) continue;
      if (KnownDifference(relative[i], key)) {
        differs << key + " (exiv2; the source's own layout)";
      } else if (doubtful && Exiv2MakerNoteKey(key)) {
        differs << key + " (exiv2; the source's maker-note offsets are doubtful)";
      } else {
        ADD_FAILURE() << "exiv2 " << (found == xb.end() ? "lost " : "changed ") << key.toStdString();
      }
    }
    if (differs.isEmpty())
      ++everyTagKept;
    else
      remaining[relative[i]] = differs;
  }

  // The figures, for whoever reads the log of this test.
  std::cout << "corpus: " << sources.size() << " photos, " << everyTagKept << " with every tag kept, " << newWarnings
            << " new warnings, " << tagsCompared << " exiftool tags compared\n";
  for (const auto& [photo, what] : remaining)
    for (const QString& w : what) std::cout << "corpus: " << photo.toStdString() << ": " << w.toStdString() << "\n";
  // A floor against a reader that returns very little: with 40 photos it asks for 75 compared tags
  // a photo on average.
  EXPECT_GE(tagsCompared, 3000);
}

// Checks the copies by their bytes and through TJPEGImageEx, so unlike the corpus test it needs
// neither exiftool nor exiv2.
TEST_F(TStampedCorpusTest, TheRunCarriesWhatTheSamplesDoNotShow) {
  using namespace fixtures;
  const TMultiPicture multi = MultiPicture(false);
  // A JPEG segment's length field has 16 bits, so a packet this large must be split. Cut at 65000,
  // 140000 bytes make three pieces, 65000, 65000 and 10000, with room left in each segment for the
  // chunk header.
  const QByteArray packet = ExtendedPacket(140000);
  // The digest of the full packet ties the main packet to its chunks, so it is taken before either
  // is built.
  const QByteArray guid = MD5(packet).toHex().toUpper();
  const QList<QByteArray> chunks = Chunks(guid, packet, 65000);
  // The explicit length of 15 is needed because the data holds NULs; without it the array would
  // end after "Ducky".
  const QByteArray comment = Segment(0xFE, "comment"),
                   ducky = Segment(0xEC, QByteArray("Ducky\0\1\0\4\0\0\0\x50\0\0", 15));
  const QByteArray flag = Resource(1034, QByteArray("\1", 1));
  // 14 bytes are the 13 characters and the literal's own NUL, which closes the identifier. The
  // flag resource sits beside the IPTC one to show that a neighbour of the IPTC block is carried
  // too.
  const QByteArray photoshop =
      Segment(0xED, QByteArray("Photoshop 3.0", 14) + Resource(1028, Dataset(2, 5, "Title")) + flag);
  const struct {
    const char* Name;
    QByteArray Photo;
  } photos[] = {
      {"multi.jpg", multi.File},
      {"extended.jpg",
       Photo(QList<QByteArray>{JFIF(1, 72, 72), Exif(PlainExif()), Segment(0xE1, XMPSegmentHeader + MainPacket(guid))} +
             chunks)},
      {"strips.jpg", Photo({JFIF(1, 72, 72), StripThumbnailExif(8, 6)})},
      {"full.jpg", PhotoWithFullStripThumbnail()},
      {"segments.jpg", Photo({JFIF(1, 300, 300), Exif(PlainExif()), comment, ducky, photoshop})},
  };
  for (const auto& p : photos) ASSERT_TRUE(WriteFile(Src() + p.Name, p.Photo));
  Job.StampText = {"x"};
  Job.Offset = QPoint(1, 1);
  // Must equal the number of entries in photos; adding a photo means raising it.
  ASSERT_EQ(RunBatch(Job, Settings, Log, Window.Callbacks()).StampedCount, 5);
  auto out = [&](const char* name) { return ReadFile(Dst() + Settings.Output.StampedDir + name); };

  const QByteArray stampedMulti = out("multi.jpg");
  EXPECT_EQ(ReadMPF(stampedMulti).Others, multi.Others);
  // The main picture is compressed anew and changes length, so the size in the index must match
  // where it now ends, not repeat the old figure.
  EXPECT_EQ(ReadMPF(stampedMulti).MainSize, quint32(MainPictureEnd(stampedMulti)));

  const QByteArray extended = out("extended.jpg");
  for (const QByteArray& chunk : chunks) EXPECT_TRUE(extended.contains(chunk));
  EXPECT_TRUE(extended.contains(guid));

  TJPEGImageEx strips, full, segments;
  strips.LoadFromFile(Dst() + Settings.Output.StampedDir + "strips.jpg");
  // 8 by 6 pixels at 3 bytes each, 144 bytes: the thumbnail is still uncompressed.
  EXPECT_EQ(strips.ExifData().ThumbnailStrips().size(), 8 * 6 * 3);
  full.LoadFromFile(Dst() + Settings.Output.StampedDir + "full.jpg");
  ASSERT_TRUE(full.ExifData().HasThumbnail()) << "made afresh from the stamped picture";
  EXPECT_EQ(full.ExifData().Thumbnail().Width(), 160);

  const QByteArray carried = out("segments.jpg");
  // comment and ducky are whole segments, marker and length included, so finding them shows they
  // were copied byte for byte.
  EXPECT_TRUE(carried.contains(comment));
  EXPECT_TRUE(carried.contains(ducky));
  EXPECT_TRUE(carried.contains(flag));
  // mid(4) drops the marker and length, which Data does not include. The density of 300 has to
  // survive the new compression.
  EXPECT_EQ(Find(Header(carried), 0xE0, "JFIF")->Data, JFIF(1, 300, 300).mid(4));
  segments.LoadFromFile(Dst() + Settings.Output.StampedDir + "segments.jpg");
  EXPECT_EQ(segments.IPTCData().ObjectName(), "Title");
  // The mark in the description shows that this is a stamped copy.
  EXPECT_EQ(segments.ExifData().ImageDescription(), "(stamped)");
}
