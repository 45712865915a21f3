// PNG photos stamped as the worker stamps them: every sample layout decoded,
// drawn on and written again with the samples outside the stamp unchanged
// and the alpha kept; the metadata chunks read, written where readers look
// for them, and the chunks that no longer hold dropped; damaged files refused
// with their reason.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>
#include <functional>

#include <zlib.h>

#include "formats/PNGCodec.h"
#include "formats/PNGContainer.h"
#include "formats/PictureFormats.h"
#include "metadata/XMPUtils.h"
#include "metadata/container/StreamHelper.h"
#include "platform/ColorProfile.h"
#include "platform/SafeFile.h"
#include "support/MetadataReaders.h"
#include "support/TiffBuilder.h"

namespace {

using readers::HaveTool;

// A picture to write: its layout, and chunks to put before and after IDAT.
struct TPNGPicture {
  // The small odd size reaches the edge cases: at 2 bits a row of 7 pixels is 14 bits and needs
  // padding, and 7 x 5 still gives all seven interlace passes at least one pixel.
  int Width = 7, Height = 5, Depth = 8, ColorType = 2;
  bool Interlaced = false;
  bool Transparency = false;  // a tRNS chunk
  // Put in as they are, Before behind IHDR and so ahead of any palette, After between the last
  // IDAT and IEND.
  QByteArray Before, After;   // whole chunks
};

// Samples per pixel by PNG colour type: RGB has 3, gray with alpha 2, RGBA 4; plain gray and
// palette indexes have 1.
int Channels(int colorType) { return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1; }

// Sample c of pixel (x, y): varied, and never the stamp's colour.
unsigned Sample(const TPNGPicture& p, int x, int y, int c) {
  const unsigned max = (1u << p.Depth) - 1;
  // The palette MakePNG writes has four colours, so the indexes stay within 0 to 3 at any depth.
  if (p.ColorType == 3) return unsigned(x + y) % 4;
  // A quarter, a half or three quarters of the range: at 8 bits 63, 126 or 189. It is neither
  // clear nor opaque, so a lost or premultiplied alpha would show.
  if (c == 3 || (p.ColorType == 4 && c == 1)) return (max / 4) * unsigned(1 + (x + y) % 3);  // alpha
  // The factor 257 spreads 16-bit samples over both bytes, so losing the low byte is noticed. For
  // pixel (1, 0), channel 0, this gives 37 + 11 = 48 at 8 bits and 37 * 257 + 11 = 9520 at 16.
  return (unsigned(x * 37 + y * 91 + c * 53) * (p.Depth == 16 ? 257u : 1u) + 11) % (max + 1);
}

// The rows of a (sub-)picture, each after its filter byte (none).
QByteArray Rows(const TPNGPicture& p, int x0, int y0, int dx, int dy) {
  QByteArray rows;
  for (int y = y0; y < p.Height; y += dy) {
    // A pass without columns has no rows at all in the file, not even their filter bytes.
    if (x0 >= p.Width) break;
    rows += '\0';
    quint32 bits = 0;
    int count = 0;
    for (int x = x0; x < p.Width; x += dx)
      for (int c = 0; c < Channels(p.ColorType); ++c) {
        // Samples are pushed in from the right, highest bit first. Bits already written stay above
        // them and are cut off by the conversion to char.
        bits = (bits << p.Depth) | Sample(p, x, y, c);
        // Takes out whole bytes as soon as there are any: a 16-bit sample gives its high byte and
        // then its low one, while 2-bit samples give a byte after every fourth.
        for (count += p.Depth; count >= 8; count -= 8) rows += char(bits >> (count - 8));
      }
    // Rows start on a byte boundary, so what is left is moved to the top of a last byte. Seven
    // 2-bit samples leave 6 bits, shifted up by 2.
    if (count > 0) rows += char(bits << (8 - count));
  }
  return rows;
}

QByteArray Compressed(const QByteArray& raw) {
  // compressBound gives the largest size the result can have; compress then puts the real size in
  // the same variable, and the array is cut to it.
  uLongf size = compressBound(uLong(raw.size()));
  QByteArray out(qsizetype(size), '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
  out.resize(qsizetype(size));
  return out;
}

QByteArray BE32(quint32 v) {
  QByteArray b(4, '\0');
  qToBigEndian(v, b.data());
  return b;
}

// Puts the file together in the order PNG asks for: signature, IHDR, the chunks of Before, the
// palette and its transparency, the picture, the chunks of After, IEND.
QByteArray MakePNG(const TPNGPicture& p) {
  QByteArray header = BE32(quint32(p.Width)) + BE32(quint32(p.Height));
  header += char(p.Depth);
  header += char(p.ColorType);
  // The two zeros are the compression and filter methods, the only ones PNG defines; the last byte
  // is 1 for Adam7 interlacing.
  header += QByteArray(2, '\0') + char(p.Interlaced ? 1 : 0);
  QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + PNGChunk("IHDR", header) + p.Before;
  if (p.ColorType == 3) {
    png += PNGChunk("PLTE", QByteArray("\x10\x20\x30\xF0\xE0\xD0\x00\x80\x00\x40\x40\xC0", 12));
    // Alpha for the first three palette colours: opaque, half and clear. The fourth has no entry,
    // which PNG takes as opaque.
    if (p.Transparency) png += PNGChunk("tRNS", QByteArray("\xFF\x80\x00", 3));
  } else if (p.Transparency) {
    // Three 16-bit samples, the form for RGB. Gray would need two bytes, so Transparency is meant
    // for colour types 2 and 3 only.
    png += PNGChunk("tRNS", QByteArray(6, '\0'));  // samples of 0 are transparent
  }
  QByteArray raw;
  if (!p.Interlaced) {
    raw = Rows(p, 0, 0, 1, 1);
  } else {
    // The Adam7 passes as first column, first row, column step and row step. Each is stored as a
    // small picture of its own, with its own filter bytes.
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& s : passes) raw += Rows(p, s[0], s[1], s[2], s[3]);
  }
  const QByteArray idat = Compressed(raw);
  // The cut falls inside the compressed stream, so a reader has to join the chunks before it
  // inflates them.
  const qsizetype half = idat.size() / 2;  // in two chunks, as writers often split them
  png += PNGChunk("IDAT", idat.left(half)) + PNGChunk("IDAT", idat.mid(half));
  return png + p.After + PNGChunk("IEND", {});
}

struct TChunkSeen {
  QByteArray Type, Data;
};

std::vector<TChunkSeen> ChunksOf(const QByteArray& png) {
  std::vector<TChunkSeen> chunks;
  // Starts behind the 8-byte signature. The stored length counts only the data; length field, type
  // and checksum add 12. An IHDR of 13 bytes thus leads from 8 to 33.
  for (qsizetype at = 8; at + 12 <= png.size();) {
    const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
    chunks.push_back({png.mid(at + 4, 4), png.mid(at + 8, length)});
    at += length + 12;
  }
  return chunks;
}

// Gives the order of the chunks as one string to compare. A repeated type is listed again, so a
// single IDAT in an expected string also says that the writer made only one.
QByteArray TypesOf(const QByteArray& png) {
  QByteArrayList types;
  for (const TChunkSeen& c : ChunksOf(png)) types << c.Type;
  return types.join(' ');
}

// The buffer is gone when this returns, so the container must have taken in what it needs by then;
// the tests go on to use its Bytes().
void LoadBytes(TPNGContainer& container, const QByteArray& bytes) {
  QBuffer in;
  in.setData(bytes);
  in.open(QIODevice::ReadOnly);
  container.LoadFromOpenFile(in);
}

// The block the test paints where a stamp would go: opaque, in the colour.
const QRect kStamp(1, 1, 3, 2);

// The photo stamped and written as the worker does it (mark, metadata,
// chunks, colour profile); answers the written file's bytes.
QByteArray Stamp(const QByteArray& source, QColor colour, const QString& path,
                 std::function<QImage()> preview = nullptr) {
  // Transcode has to run before the output container is filled in, and the same codec is then
  // handed to WriteWithPicture, which takes the drawn picture from it.
  TPNGContainer in;
  LoadBytes(in, source);
  // The mark goes into the EXIF description alone, and only for a photo that has EXIF, so the bare
  // layout photos gain no metadata.
  if (!in.ExifData().Empty()) in.ExifData().SetImageDescription(in.ExifData().ImageDescription() + " (stamped)");
  TPNGCodec codec;
  codec.Transcode(in.Bytes(), 90, false, [&](QImage& raster, int firstRow) {
    EXPECT_EQ(firstRow, 0);
    QPainter painter(&raster);
    // Source mode replaces the pixels, alpha included. Blending over a half clear photo would
    // leave mixed values, and the exact comparison in the layout test would fail.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(kStamp, colour);
  });
  TPNGContainer out;
  // Known only after the drawing: a gray photo stays gray under a gray stamp but needs RGB under a
  // red one.
  out.SetGrayscale(codec.OutputGrayscale());
  if (!in.ExifData().Empty()) out.SetExifData(in.ExifData());
  if (in.ExifData().HasThumbnail()) out.ExifData().SetThumbnail(&in.ExifData().Thumbnail());
  if (!in.XMPPacket().Empty()) out.SetXMPPacket(in.XMPPacket());
  out.CarryFrom(in, true);
  if (!in.ICCProfile().isEmpty()) out.SetICCProfile(in.ICCProfile());
  out.SetPreviewPicture(std::move(preview));
  std::unique_ptr<TSafeFile> file = out.WriteWithPicture(path, codec, TSafeFileOptions());
  // The file has to be committed before its path is opened again just below.
  EXPECT_TRUE(file->Commit()) << file->ErrorText().toStdString();
  QFile written(path);
  EXPECT_TRUE(written.open(QIODevice::ReadOnly));
  return written.readAll();
}

// Standard output and error are merged, so the text returned holds a tool's complaint wherever it
// was printed. -1 covers a failed start, a timeout and a crash.
int RunTool(const QString& program, const QStringList& args, QString* said = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(120000)) return -1;
  if (said) *said = QString::fromUtf8(p.readAll());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A Python that has Pillow (the one on the path may not); empty when none.
QString PillowPython() {
  // Worked out once and kept in a static, so that not every layout test starts Python again just
  // to look for Pillow.
  static const QString python = [] {
    for (const QString& candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")})
      if (RunTool(candidate, {"-c", "import PIL"}) == 0) return candidate;
    return QString();
  }();
  return python;
}

// What the reference tools say of a file: empty when they read it well.
std::string ToolComplaints(const QString& path) {
  // Tools that are not installed are passed over, so an empty answer can also mean that nobody was
  // asked. Pillow is made to load() the picture because open() reads little more than the header.
  QString complaints, said;
  if (HaveTool("pngcheck") && RunTool("pngcheck", {"-q", path}, &said) != 0) complaints += said;
  if (!PillowPython().isEmpty() &&
      RunTool(PillowPython(), {"-c", "import sys; from PIL import Image; Image.open(sys.argv[1]).load()", path},
              &said) != 0)
    complaints += said;
  return complaints.toStdString();
}

// One source layout, the stamp's colour, and the colour type and depth the written file must have,
// which both of them decide.
struct TLayoutCase {
  const char* Name;
  TPNGPicture Picture;
  QColor Colour;
  int WrittenColorType, WrittenDepth;
};

class PNGLayouts : public ::testing::TestWithParam<TLayoutCase> {};

// Decoded by Qt's own reader, the output equals the source outside the
// stamp in every sample (alpha and 16 bits included), and is the stamp's
// colour, opaque, inside it.
TEST_P(PNGLayouts, StampedWithEverySampleOutsideTheStampKept) {
  const TLayoutCase& c = GetParam();
  QTemporaryDir dir;
  const QString path = dir.filePath("out.png");
  const QByteArray source = MakePNG(c.Picture);
  const QByteArray output = Stamp(source, c.Colour, path);

  TPNGHeader written;
  ASSERT_TRUE(ReadPNGHeader(output, written));
  EXPECT_EQ(written.ColorType, c.WrittenColorType);
  EXPECT_EQ(written.BitDepth, c.WrittenDepth);
  // An interlaced photo is written without interlacing, which is why the comparison below is of
  // decoded pixels and not of file bytes.
  EXPECT_FALSE(written.Interlaced);
  EXPECT_EQ(ToolComplaints(path), "");

  // RGBA64 holds 16 bits per channel with the alpha not multiplied in, so every layout of the
  // suite can be compared in it without rounding.
  const QImage before = QImage::fromData(source, "PNG").convertToFormat(QImage::Format_RGBA64);
  const QImage after = QImage::fromData(output, "PNG").convertToFormat(QImage::Format_RGBA64);
  ASSERT_FALSE(before.isNull());
  ASSERT_EQ(after.size(), before.size());
  // The 8-bit colour is widened to 16 bits: a gray of 128 becomes 0x8080, and that exact value is
  // expected in the 16-bit photos too.
  const QRgba64 stamp = c.Colour.rgba64();
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x) {
      const QRgba64 a = reinterpret_cast<const QRgba64*>(before.constScanLine(y))[x];
      const QRgba64 b = reinterpret_cast<const QRgba64*>(after.constScanLine(y))[x];
      const QRgba64 expected = kStamp.contains(x, y) ? stamp : a;
      ASSERT_EQ(quint64(b), quint64(expected)) << "at " << x << "," << y;
    }
}

const QColor kRed(255, 0, 0), kGray(128, 128, 128);

// Keeps the 7 x 5 size and sets only what tells one layout from another.
TPNGPicture Layout(int depth, int colorType, bool transparency = false, bool interlaced = false) {
  TPNGPicture p;
  p.Depth = depth;
  p.ColorType = colorType;
  p.Transparency = transparency;
  p.Interlaced = interlaced;
  return p;
}

// The written type follows from photo and stamp. Gray stays type 0 under a gray stamp and becomes
// 2 under a red one; a transparent colour or palette transparency turns into a real alpha channel,
// type 6; palettes are opened up to RGB; depths below 8 are raised to 8, and 16 stays 16.
INSTANTIATE_TEST_SUITE_P(Layouts, PNGLayouts,
                         ::testing::Values(TLayoutCase{"RGB8", Layout(8, 2), kRed, 2, 8},
                                           TLayoutCase{"RGBA8", Layout(8, 6), kRed, 6, 8},
                                           TLayoutCase{"RGB8Interlaced", Layout(8, 2, false, true), kRed, 2, 8},
                                           TLayoutCase{"RGB8WithTransparentColour", Layout(8, 2, true), kRed, 6, 8},
                                           TLayoutCase{"GrayStaysGray", Layout(8, 0), kGray, 0, 8},
                                           TLayoutCase{"GrayTakesColour", Layout(8, 0), kRed, 2, 8},
                                           TLayoutCase{"GrayAlpha", Layout(8, 4), kGray, 4, 8},
                                           TLayoutCase{"Gray2Bit", Layout(2, 0), kGray, 0, 8},
                                           TLayoutCase{"Palette", Layout(8, 3), kRed, 2, 8},
                                           TLayoutCase{"PaletteWithTransparency", Layout(8, 3, true), kRed, 6, 8},
                                           TLayoutCase{"Palette4BitInterlaced", Layout(4, 3, false, true), kRed, 2, 8},
                                           TLayoutCase{"RGB16", Layout(16, 2), kRed, 2, 16},
                                           TLayoutCase{"RGBA16", Layout(16, 6), kRed, 6, 16},
                                           TLayoutCase{"Gray16", Layout(16, 0), kGray, 0, 16},
                                           TLayoutCase{"GrayAlpha16", Layout(16, 4), kRed, 6, 16}),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- Metadata -----------------------------------------------------------------

QByteArray TextChunk(const QByteArray& keyword, const QByteArray& text) {
  // PNG text: the keyword, a zero byte, then the text, which runs to the end of the chunk without
  // a terminator.
  return PNGChunk("tEXt", keyword + '\0' + text);
}

// A small TIFF block: model, description and orientation in the first directory, and a pointer
// there to an EXIF directory that holds the date.
QByteArray ExifBlock(int orientation) {
  TTiffLayout t;
  t.Ascii(0, ttModel, "Test Camera");
  t.Ascii(0, ttImageDescription, "Harbour at dawn");
  t.Add(0, ttOrientation, dtWord, 1, t.U16({unsigned(orientation)}));
  const int exif = t.AddDir();
  t.Pointer(0, ttExifOffset, exif);
  t.Ascii(exif, ttDateTimeOriginal, "2024:05:06 07:08:09");
  return t.Build();
}

const QByteArray kPacket(
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
    "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Harbour at dawn</rdf:li></rdf:Alt></dc:description>"
    "<dc:creator><rdf:Seq><rdf:li>Ada Photographer</rdf:li></rdf:Seq></dc:creator>"
    "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>");

QByteArray ProfileChunk(const QByteArray& profile) {
  // The 15 bytes are the 13 letters of the profile's name, the zero that ends it and a zero for
  // the compression method.
  return PNGChunk("iCCP", QByteArray("Photo profile\0\0", 15) + Compressed(profile));
}

// A photo with every kind of chunk beside its picture.
TPNGPicture RichPhoto() {
  TPNGPicture p = Layout(8, 2);
  p.Width = 40;
  p.Height = 30;
  // The 22 bytes before the XMP packet are its 17-letter keyword and five zeros: the end of the
  // keyword, compression flag and method, an empty language and an empty translated keyword. The
  // two private chunks differ only in the case of the fourth letter, by which PNG marks whether an
  // editor that does not know a chunk may copy it after changing the picture.
  p.Before = PNGChunk("gAMA", BE32(45455)) + ProfileChunk(SRGBProfile()) + PNGChunk("sBIT", "\x05\x06\x05") +
             PNGChunk("bKGD", QByteArray("\0\1\0\2\0\3", 6)) + PNGChunk("pHYs", BE32(2835) + BE32(2835) + '\1') +
             PNGChunk("eXIf", ExifBlock(1)) +
             PNGChunk("iTXt", QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) + kPacket) +
             TextChunk("Comment", "Taken from the pier") +
             PNGChunk("sPLT", QByteArray("few\0\x08\x10\x20\x30\xFF\0\x01", 11)) +
             PNGChunk("prVt", "kept: safe to copy") + PNGChunk("prVT", "dropped: not safe to copy");
  // The time is fixed in the year 2000 (0x07D0), so a writer that put in the current time would be
  // noticed.
  p.After = PNGChunk("tIME", QByteArray("\x07\xD0\x01\x02\x03\x04\x05", 7)) +
            PNGChunk("zTXt", QByteArray("Author\0\0", 8) + Compressed("Ada")) + PNGChunk("hIST", QByteArray(8, '\1'));
  return p;
}

std::map<QString, QString> ExifToolValues(const QString& path) {
  std::map<QString, QString> values;
  // Only one file is asked about, so the first entry holds its tags. Keys are a group, a space and
  // the tag name; matching by name leaves out tags such as the file size, which differ between
  // source and output anyway.
  const auto tags = readers::ExifToolTags({path});
  for (const auto& [key, list] : tags.begin()->second)
    for (const char* name : {"Model", "DateTimeOriginal", "Creator", "ImageDescription", "Orientation", "Comment",
                             "Author", "ProfileDescription", "Description"})
      if (key.endsWith(QStringLiteral(" ") + name)) values[key] = list.join('|');
  return values;
}

TEST(PNGMetadata, ChunksReadKeptDroppedAndPlacedWhereReadersLook) {
  QTemporaryDir dir;
  const QByteArray source = MakePNG(RichPhoto());
  TPNGContainer in;
  LoadBytes(in, source);
  EXPECT_EQ(in.PictureSize(), QSize(40, 30));
  EXPECT_EQ(in.ExifData().CameraModel(), "Test Camera");
  EXPECT_EQ(in.ICCProfile(), SRGBProfile());
  EXPECT_TRUE(in.XMPPacket().RawXML().contains("Ada Photographer"));

  const QString sourcePath = dir.filePath("source.png"), path = dir.filePath("out.png");
  QFile file(sourcePath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(source);
  // Closed before exiftool reads the file, or part of it could still be in the buffer.
  file.close();
  const QByteArray output = Stamp(source, kRed, path);
  // The colour chunks before the palette's place, the metadata before the
  // picture, what came after it after it; the sample palette, the histogram
  // and the chunk not safe to copy are gone.
  EXPECT_EQ(TypesOf(output), "IHDR gAMA sBIT iCCP eXIf iTXt bKGD pHYs tEXt prVt IDAT tIME zTXt IEND");
  EXPECT_EQ(ToolComplaints(path), "");
  for (const TChunkSeen& c : ChunksOf(output))
    if (c.Type == "tIME") {
      EXPECT_EQ(c.Data, QByteArray("\x07\xD0\x01\x02\x03\x04\x05", 7)) << "kept, not the time of the run";
    }

  TPNGContainer back;
  back.LoadFromFile(path);
  // The mark, in the EXIF description and its XMP mirror.
  EXPECT_EQ(back.ExifData().ImageDescription(), "Harbour at dawn (stamped)");
  // Stamp changed only the EXIF description, so the mark in the packet shows that the two are
  // brought in line on the way out.
  EXPECT_TRUE(back.XMPPacket().RawXML().contains("Harbour at dawn (stamped)"));
  EXPECT_EQ(back.ICCProfile(), SRGBProfile());
  EXPECT_EQ(back.ExifData().DateTimeOriginal(), in.ExifData().DateTimeOriginal());

  if (!HaveTool("exiftool")) GTEST_SKIP() << "exiftool is missing";
  std::map<QString, QString> expected = ExifToolValues(sourcePath), read = ExifToolValues(path);
  // The stamped file must match the source tag for tag, except that its descriptions gain the
  // mark. The colour profile's own description also ends in that word and must not change.
  for (auto& [key, value] : expected)
    if (key.endsWith("Description") && !key.endsWith("ProfileDescription")) value += " (stamped)";
  // Compared before the loop because read[key] adds an empty entry for a key that is missing.
  EXPECT_EQ(read.size(), expected.size());
  for (const auto& [key, value] : expected)
    EXPECT_EQ(read[key].toStdString(), value.toStdString()) << key.toStdString();
  // Keeps the comparison from passing on a source in which exiftool found next to nothing.
  EXPECT_GE(expected.size(), 7u);
}

// A palette photo is written as RGB: what was said in its palette's terms
// is said again in RGB where it can be, dropped where it cannot.
TEST(PNGMetadata, PaletteTermsSaidAgainInRGB) {
  TPNGPicture p = Layout(8, 3);
  // In a palette photo bKGD is an index, here 1, the colour F0 E0 D0. In RGB it is three 16-bit
  // samples, hence the twelve hex digits expected below. The sRGB chunk holds either way, while
  // sBIT and the histogram must be dropped.
  p.Before = PNGChunk("sRGB", QByteArray(1, '\0')) + PNGChunk("sBIT", "\x05\x05\x05") + PNGChunk("bKGD", "\x01");
  p.After = PNGChunk("hIST", QByteArray(8, '\1'));
  QTemporaryDir dir;
  const QByteArray output = Stamp(MakePNG(p), kRed, dir.filePath("out.png"));
  EXPECT_EQ(TypesOf(output), "IHDR sRGB bKGD IDAT IEND");
  for (const TChunkSeen& c : ChunksOf(output))
    if (c.Type == "bKGD") {
      EXPECT_EQ(c.Data.toHex(), "00f000e000d0");  // the palette's second colour
    }
  EXPECT_EQ(ToolComplaints(dir.filePath("out.png")), "");
}

// Profiles that older writers put in text: read, and written in their own
// chunks instead.
TEST(PNGMetadata, OldStyleProfileTextIsReadAndWrittenAsItsChunk) {
  QByteArray exif = QByteArray("Exif\0\0", 6) + ExifBlock(6);
  QByteArray hex = exif.toHex();
  // A line break after every 72 hex digits. The step is 73 because each inserted break shifts the
  // rest by one, so they land at 72, 145 and so on.
  for (qsizetype at = 72; at < hex.size(); at += 73) hex.insert(at, '\n');
  // The layout of such text: the profile's name, its length right-aligned to 8 places, then the
  // hex lines. The length counts the bytes and not the hex digits.
  const QByteArray text = "\nexif\n" + QByteArray::number(exif.size()).rightJustified(8, ' ') + "\n" + hex + "\n";
  TPNGPicture p;
  p.Before = PNGChunk("zTXt", QByteArray("Raw profile type exif\0\0", 23) + Compressed(text));
  TPNGContainer in;
  LoadBytes(in, MakePNG(p));
  EXPECT_EQ(in.ExifData().CameraModel(), "Test Camera");
  EXPECT_EQ(in.ExifData().Orientation(), toRightTop);

  QTemporaryDir dir;
  const QByteArray output = Stamp(MakePNG(p), kRed, dir.filePath("out.png"));
  // The text chunk is gone, so the EXIF is not in the file twice.
  EXPECT_EQ(TypesOf(output), "IHDR eXIf IDAT IEND");
}

// The EXIF thumbnail shows the stamped picture, made again at its size from
// the small copy the run gathers.
TEST(PNGMetadata, ThumbnailMadeAgainFromTheStampedPicture) {
  TExifData exif;
  TReadBuffer block(ExifBlock(1));
  exif.LoadFromStream(block);
  TExifThumbnail thumbnail;
  QImage old(32, 24, QImage::Format_RGB32);
  // Blue here and red in the picture handed to Stamp, so one pixel tells whether the thumbnail was
  // made again or merely carried over.
  old.fill(Qt::blue);
  thumbnail.Assign(old);
  exif.SetThumbnail(&thumbnail);
  TPNGPicture p;
  p.Before = PNGChunk("eXIf", exif.SaveToBlock(true));
  const QByteArray source = MakePNG(p);
  TPNGContainer in;
  LoadBytes(in, source);
  // Asks for a copy at the old thumbnail's size. With false nothing is wanted, and the size is the
  // invalid default QSize.
  EXPECT_EQ(in.PreviewsWanted(true), QSize(32, 24));
  EXPECT_EQ(in.PreviewsWanted(false), QSize());

  QTemporaryDir dir;
  // The small picture is 8 x 6 on purpose: the result must still have the old 32 x 24, so its size
  // cannot come from the copy.
  Stamp(source, kRed, dir.filePath("out.png"), [] {
    QImage small(8, 6, QImage::Format_RGB32);
    small.fill(Qt::red);
    return small;
  });
  TPNGContainer back;
  back.LoadFromFile(dir.filePath("out.png"));
  ASSERT_TRUE(back.ExifData().HasThumbnail());
  const QImage made = back.ExifData().Thumbnail().ToImage();
  EXPECT_EQ(made.size(), QSize(32, 24));
  // Bounds instead of exact values leave room for the losses of a compressed thumbnail.
  EXPECT_GT(qRed(made.pixel(16, 12)), 200);
  EXPECT_LT(qBlue(made.pixel(16, 12)), 60);
}

// For writing in another format and for the preview: 8 bits per sample,
// and reduced by whole boxes.
TEST(PNGFormat, DecodesAt8BitsAndScaledDown) {
  TPNGCodec codec;
  QImage raster;
  codec.Decode(MakePNG(Layout(16, 6)), raster);
  EXPECT_EQ(raster.format(), QImage::Format_ARGB32);
  codec.Decode(MakePNG(Layout(16, 0)), raster);
  EXPECT_EQ(raster.format(), QImage::Format_RGB32);
  EXPECT_EQ(raster.size(), QSize(7, 5));
  // 800 / 200 and 600 / 150 both give 4.
  EXPECT_EQ(codec.ScaleFor(QSize(800, 600), QSize(200, 150)), 4);
  codec.DecodeScaled(MakePNG(Layout(8, 2)), 2, raster);
  EXPECT_EQ(raster.format(), QImage::Format_RGB32);
  // Boxes cut off at the edge still count, so sizes round up: 7 / 2 gives 4 and 5 / 2 gives 3.
  EXPECT_EQ(raster.size(), QSize(4, 3));
  // The 35 pixels at 8 bytes each, for four 16-bit channels, make 280 bytes; the expected answer
  // is twice that, 560.
  EXPECT_EQ(codec.MemoryBeyondStrips(MakePNG(Layout(16, 2)), true, false, false), 7 * 5 * 8 * 2);
}

// Damage gets its own copy of a good RGBA file and returns the broken one. Reason is compared as a
// prefix, so a message may go on with details.
struct TDamageCase {
  const char* Name;
  std::function<QByteArray(QByteArray)> Damage;
  const char* Reason;  // the start of what the error says
};

class PNGDamage : public ::testing::TestWithParam<TDamageCase> {};

// A damaged picture is refused with its reason, by the container when its
// header is, else by the decoder; nothing is written.
TEST_P(PNGDamage, RefusedWithItsReason) {
  const QByteArray file = GetParam().Damage(MakePNG(Layout(8, 6)));
  std::string error;
  // Goes through the steps in the worker's order; whichever refuses first supplies the message. If
  // none does, error stays empty and the comparison below fails.
  try {
    TPNGContainer container;
    LoadBytes(container, file);
    TPNGCodec codec;
    codec.Check(container.Bytes());
    codec.Transcode(container.Bytes(), 90, false, [](QImage&, int) {});
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  EXPECT_EQ(error.substr(0, std::strlen(GetParam().Reason)), GetParam().Reason) << error;
}

// Where the first IDAT chunk's data begins. The chunk itself starts 8 bytes earlier, with its
// length and type, and that is where the unknown chunk is put in.
qsizetype IDATData(const QByteArray& png) { return png.indexOf("IDAT") + 4; }

// HeaderCut ends inside IHDR, and CutBeforeEnd takes off exactly the 12 bytes of an empty IEND, so
// its picture data is complete and the file is still refused.
INSTANTIATE_TEST_SUITE_P(
    Damaged, PNGDamage,
    ::testing::Values(TDamageCase{"NoPNG", [](QByteArray) { return QByteArray("GIF89a and more than sixteen bytes"); },
                                  "not a PNG file"},
                      TDamageCase{"HeaderCut", [](QByteArray f) { return f.left(20); }, "the PNG header is damaged"},
                      TDamageCase{"HeaderCRC",
                                  [](QByteArray f) {
                                    // Byte 29 is the first of IHDR's checksum: 8 of signature, 8
                                    // of length and type and 13 of data come before it. The
                                    // header's values stay correct.
                                    f[29] = char(f[29] ^ 1);
                                    return f;
                                  },
                                  "the PNG header is damaged"},
                      TDamageCase{"CutInPicture", [](QByteArray f) { return f.left(IDATData(f) + 10); },
                                  "the file ends before its picture does"},
                      TDamageCase{"CutBeforeEnd", [](QByteArray f) { return f.left(f.size() - 12); },
                                  "the file ends before its picture does"},
                      TDamageCase{"PictureCRC",
                                  [](QByteArray f) {
                                    // One bit of the compressed data changes while the stored
                                    // checksum stays, so the two no longer agree.
                                    f[IDATData(f) + 3] = char(f[IDATData(f) + 3] ^ 0x10);
                                    return f;
                                  },
                                  "IDAT: CRC error"},
                      TDamageCase{
                          "UnknownCriticalChunk",
                          [](QByteArray f) { return f.insert(IDATData(f) - 8, PNGChunk("CgBI", "\x50\x00\x20\x06")); },
                          "CgBI: unhandled critical chunk"},
                      TDamageCase{"TooLarge",
                                  [](QByteArray f) {
                                    const QByteArray side = BE32(200000);
                                    // IHDR is made anew with both sides at 200000. The five bytes
                                    // from 24 on (depth, colour type, methods, interlacing) are
                                    // kept, and the rest of the file continues at 33, behind the
                                    // old checksum. The size is then the only thing to refuse.
                                    return f.left(8) + PNGChunk("IHDR", side + side + f.mid(24, 5)) + f.mid(33);
                                  },
                                  "picture too large (200000 x 200000 pixels)"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The registry finds a PNG photo by its content, whatever its name, and tells
// a whole file from a cut one.
TEST(PNGFormat, FoundByContentAndWholeOnlyWithItsEnd) {
  const QByteArray file = MakePNG(Layout(8, 2));
  QBuffer whole;
  whole.setData(file);
  whole.open(QIODevice::ReadOnly);
  const TPictureFormat& format = PictureFormatOf(whole, "named.jpg");
  EXPECT_EQ(format.Name, "PNG");
  EXPECT_TRUE(format.IsWhole(whole));
  // The name is kept as it is, the upper-case ending included.
  EXPECT_EQ(OutputFileName("shot.PNG"), "shot.PNG");
  QBuffer cut;
  // One byte short takes off only the end of IEND's checksum, the smallest cut there is, and the
  // file must already count as incomplete.
  cut.setData(file.left(file.size() - 1));
  cut.open(QIODevice::ReadOnly);
  EXPECT_FALSE(format.IsWhole(cut));
}

}  // namespace
