// TIFF photos: the first page decoded and written back in its own layout
// (compression, bit depth, samples, planes, strips or tiles) with a block
// drawn on it, the metadata of IFD0, the EXIF and GPS directories, XMP, IPTC
// and the colour profile carried, the pages after the first kept as they
// were, and damaged files refused with a reason.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#include "formats/PictureFormats.h"
#include "formats/TIFFCodec.h"
#include "formats/TIFFContainer.h"
#include "metadata/Exif.h"
#include "platform/SafeFile.h"
#include "tests/support/MetadataReaders.h"

using readers::HaveTool;

namespace {

// The cases below fill this by position and leave the rest to the defaults, so a new field belongs
// at the end. The default 48 x 32 page divides evenly into 16 x 16 tiles, three across and two
// down.
struct TPage {
  uint16_t Bits = 8, Samples = 3, Photometric = PHOTOMETRIC_RGB, Compression = COMPRESSION_LZW;
  uint16_t Planar = PLANARCONFIG_CONTIG, Predictor = PREDICTOR_NONE;
  bool Tiled = false;
  uint32_t Width = 48, Height = 32;
};

// A sample that differs from its neighbours' (and between pages).
uint32_t SampleAt(uint32_t x, uint32_t y, int s, int page, int bits) {
  // At 8 bits, pixel (1, 0) has 37 in its first sample and 96 in its second, and pixel (0, 3)
  // wraps from 303 to 47. At 16 bits the factor 257 repeats the byte in both halves, so 37 becomes
  // 0x2525, and a codec that dropped the low byte would be noticed.
  const uint32_t v = (x * 37 + y * 101 + uint32_t(s) * 59 + uint32_t(page) * 13) * (bits == 16 ? 257 : 1);
  return v & (bits == 16 ? 0xFFFF : 0xFF);
}

// Writes one directory on an open handle; calling it again on the same handle adds the next page.
// All tags have to be set before the first pixels, since libtiff fixes the layout at that point.
void WritePage(TIFF* tiff, const TPage& p, int page, const std::function<void(TIFF*)>& tags) {
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, p.Width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, p.Height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, p.Bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, p.Samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, p.Photometric);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, p.Compression);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, p.Planar);
  // The predictor belongs to the compression codec, so libtiff knows this tag only after the
  // compression has been set. The JPEG quality and colour mode below depend on the same order.
  if (p.Predictor != PREDICTOR_NONE) TIFFSetField(tiff, TIFFTAG_PREDICTOR, p.Predictor);
  // Samples beyond the colour channels have to be declared. RGBA has 4 against 3, which leaves one
  // extra sample, marked as plain alpha.
  const int colours = p.Photometric == PHOTOMETRIC_RGB || p.Photometric == PHOTOMETRIC_YCBCR ? 3 : 1;
  if (p.Samples > colours) {
    const uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &alpha);
  }
  if (p.Tiled) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
  } else {
    // JPEG's YCbCr strips hold whole rows of subsampled blocks.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, p.Photometric == PHOTOMETRIC_YCBCR ? 16 : 8);
  }
  if (p.Compression == COMPRESSION_JPEG) TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 90);
  // With this mode libtiff converts between RGB and YCbCr itself, so the rows below are given as
  // RGB for these pages too.
  if (p.Photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  // The caller's tags come last so that they can override the ones above, as the quality test does
  // with its own JPEG quality.
  if (tags) tags(tiff);
  // One row of every sample at a time, plane by plane where they are separate.
  const int bytes = p.Bits / 8;
  const bool planes = p.Planar == PLANARCONFIG_SEPARATE;
  // Sized for all samples of a row. With separate planes just the first Width * bytes are filled,
  // one plane at a time.
  std::vector<uchar> row(size_t(p.Width) * p.Samples * bytes);
  std::vector<uchar> tile(p.Tiled ? size_t(TIFFTileSize(tiff)) : 0);
  for (int plane = 0; plane < (planes ? p.Samples : 1); ++plane)
    for (uint32_t y = 0; y < p.Height; ++y) {
      size_t i = 0;
      for (uint32_t x = 0; x < p.Width; ++x)
        for (int s = planes ? plane : 0; s < (planes ? plane + 1 : p.Samples); ++s, i += bytes) {
          const uint32_t v = SampleAt(x, y, s, page, p.Bits);
          // 16-bit samples are stored in the machine's own order; libtiff swaps them when the file
          // has the other one.
          if (bytes == 2)
            *reinterpret_cast<uint16_t*>(&row[i]) = uint16_t(v);
          else
            row[i] = uchar(v);
        }
      if (!p.Tiled) {
        // Rows go in from top to bottom, and a separate plane is finished before the next begins,
        // because a compressed strip cannot be written out of order.
        ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, uint16_t(plane)), 1);
        continue;
      }
      // Tiles of 16 x 16: the row goes into each tile it crosses.
      const size_t per = size_t(planes ? 1 : p.Samples) * bytes;
      for (uint32_t tx = 0; tx < p.Width; tx += 16) {
        const uint32_t index = TIFFComputeTile(tiff, tx, y, 0, uint16_t(plane));
        uchar* t = tile.data() + size_t(y % 16) * 16 * per;
        std::fill(t, t + 16 * per, 0);
        std::copy(row.begin() + tx * per, row.begin() + std::min(p.Width, tx + 16) * per, t);
        if (y % 16 == 15 || y + 1 == p.Height) {
          ASSERT_GE(TIFFWriteEncodedTile(tiff, index, tile.data(), tmsize_t(tile.size())), 0);
          if (tx + 16 >= p.Width) std::fill(tile.begin(), tile.end(), 0);
        }
      }
    }
  ASSERT_EQ(TIFFWriteDirectory(tiff), 1);
}

// A TIFF file of the pages, the first with the extra tags.
void WriteTIFF(const QString& path, const std::vector<TPage>& pages, const std::function<void(TIFF*)>& tags = {}) {
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
  ASSERT_NE(tiff, nullptr);
  // Later pages get no extra tags, so metadata set through the callback sits in the first
  // directory alone.
  for (size_t i = 0; i < pages.size(); ++i) WritePage(tiff, pages[i], int(i), i == 0 ? tags : nullptr);
  TIFFClose(tiff);
}

const QColor kStampColour(255, 0, 0);
// Small enough to lie within the first 8-row strip and the first 16 x 16 tile. QRect's right() and
// bottom() are inclusive, here 5 and 3, which is why the loops that draw it use <=.
const QRect kStampBlock(0, 0, 6, 4);  // in the stored picture

// The worker's steps for a stamped photo: the block drawn on the stored
// picture, the mark set, the metadata and the other pages carried.
void Stamp(const QString& source, const QString& output, std::function<QImage()> preview = nullptr,
           QColor colour = kStampColour) {
  TTIFFContainer in;
  in.LoadFromFile(source);
  TTIFFCodec codec;
  // The row argument is left unnamed and the block is drawn at the raster's own coordinates, which
  // relies on the codec handing over a raster that starts at the page's first row.
  codec.Transcode(in.Bytes(), 90, false, [&](QImage& raster, int) {
    for (int y = kStampBlock.top(); y <= kStampBlock.bottom(); ++y)
      for (int x = kStampBlock.left(); x <= kStampBlock.right(); ++x) raster.setPixelColor(x, y, colour);
  });
  in.ExifData().SetEnforceASCII(false);
  // The suffix is how the tests recognise a marked description: "Tower" comes out as "Tower
  // (stamped)".
  in.ExifData().SetImageDescription(in.ExifData().ImageDescription() + " (stamped)");
  TTIFFContainer out;
  out.Clear();
  // Taken from the codec and not from the source, since a colour stamp turns a gray page into a
  // colour one. It is known after Transcode.
  out.SetGrayscale(codec.OutputGrayscale());
  out.SetExifData(in.ExifData());
  out.SetIPTCData(in.IPTCData());
  out.SetXMPPacket(in.XMPPacket());
  out.CarryFrom(in, true);
  out.SetICCProfile(in.ICCProfile());
  // Without a preview function the reduced copies of the page are carried as they were; with one
  // they are drawn again from its picture.
  out.SetPreviewPicture(std::move(preview));
  const std::unique_ptr<TSafeFile> file = out.WriteWithPicture(output, codec, TSafeFileOptions());
  // A failed ASSERT in a helper leaves the helper, not the test that called it, so the checks
  // after a failed Stamp still run.
  ASSERT_TRUE(file->Commit()) << file->ErrorText().toStdString();
}

// The code stays at -1 unless the program ended normally, so a crash cannot pass for success.
struct TRun {
  int Code = -1;
  QString Out, Err;
};

TRun RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  // The arguments go to the program as a list without a shell, so paths with spaces need no
  // quoting.
  p.start(program, args);
  // Output is collected after the program has ended, with a limit of 60 seconds so that a hanging
  // tool does not block the tests for good.
  p.waitForFinished(60000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

// What tiffinfo says of each page's layout.
std::string LayoutLines(const QString& file) {
  const TRun run = RunTool("tiffinfo", {file});
  EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
  // The missing first letter lets the check match both "Error" and "error".
  EXPECT_FALSE(run.Err.contains("rror")) << run.Err.toStdString();
  static const QRegularExpression keys(
      "TIFF Directory|Image Width|Tile Width|Bits/Sample|Sample Format|Compression Scheme|Photometric|"
      "Samples/Pixel|Rows/Strip|Planar Configuration|Extra Samples|Predictor|Orientation");
  QStringList lines;
  // The text from "at offset" onwards is cut off because a directory may move in the file while
  // its layout stays the same, and the lines of two files are compared as text.
  for (const QString& line : run.Out.split('\n'))
    if (line.contains(keys)) lines << line.trimmed().remove(QRegularExpression("at offset .*"));
  return lines.join('\n').toStdString();
}

// The page as a viewer shows it: 8-bit RGBA, turned by its orientation.
QImage Viewed(const QString& file, int page = 0) {
  // A null image means that the file could not be opened or the page not decoded, so callers check
  // the result or its size before trusting the pixels.
  TIFF* tiff = TIFFOpen(QFile::encodeName(file).constData(), "r");
  if (!tiff) return {};
  TIFFSetDirectory(tiff, tdir_t(page));
  uint32_t w = 0, h = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  // Orientations from LEFTTOP (5) upwards swap width and height. Those below it are at most
  // mirrored or turned by 180 degrees, which the read below puts right.
  const bool turned = orientation >= ORIENTATION_LEFTTOP;
  std::vector<uint32_t> pixels(size_t(w) * h);
  QImage image;
  // Asking for a top-left origin puts the viewer's first row first in the buffer. The final 0
  // tells libtiff to carry on after a decoding error where it can.
  if (TIFFReadRGBAImageOriented(tiff, w, h, pixels.data(), ORIENTATION_TOPLEFT, 0)) {
    // libtiff turns the rows but keeps the stored width: a quarter turn is finished here.
    image = QImage(int(w), int(h), QImage::Format_RGB32);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        // libtiff packs the four channels into one integer in its own order, so they are taken out
        // with its macros and put together again for Qt. Alpha is dropped.
        const uint32_t p = pixels[size_t(y) * w + x];
        image.setPixel(int(x), int(y), qRgb(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p))));
      }
  }
  TIFFClose(tiff);
  // Fails the calling test instead of letting it compare pixels of a picture that is still lying
  // on its side.
  if (turned) ADD_FAILURE() << "quarter turns are not read here";
  return image;
}

// Each page's decoded strips or tiles, as libtiff gives them.
QByteArray DecodedPage(const QString& file, int page) {
  TIFF* tiff = TIFFOpen(QFile::encodeName(file).constData(), "r");
  if (!tiff) return {};
  QByteArray all;
  // A page that does not exist gives an empty result, and two of those compare equal, so a caller
  // has to check for emptiness before it relies on equality.
  if (TIFFSetDirectory(tiff, tdir_t(page))) {
    const bool tiled = TIFFIsTiled(tiff);
    // With separate planes the count covers the pieces of all planes, so the loop needs no case of
    // its own for them.
    const uint32_t n = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    // Holds a full piece; the last strip of a page may decode to less, hence the cut to the size
    // returned. A default page gives 4 strips of 48 * 3 * 8 = 1152 bytes, 4608 in all.
    QByteArray piece(tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff), '\0');
    for (uint32_t i = 0; i < n; ++i) {
      const tmsize_t got = tiled ? TIFFReadEncodedTile(tiff, i, piece.data(), piece.size())
                                 : TIFFReadEncodedStrip(tiff, i, piece.data(), piece.size());
      if (got < 0) return {};
      all += piece.left(got);
    }
  }
  TIFFClose(tiff);
  return all;
}

bool IsStampColour(QRgb p, QColor colour = kStampColour) {
  // The tolerance leaves room for JPEG. Against pure red, (200, 40, 40) passes with differences of
  // 55, 40 and 40, while (190, 0, 0) is off by 65 and fails.
  return std::abs(qRed(p) - colour.red()) < 60 && std::abs(qGreen(p) - colour.green()) < 60 &&
         std::abs(qBlue(p) - colour.blue()) < 60;
}

// Each test has a directory of its own that is deleted with the fixture, so the tests can all use
// names such as in.tif without meeting each other's files.
class TIFFFormat : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return FDir.filePath(name); }
  QTemporaryDir FDir;
};

// The name becomes the end of the test's name, so it has to be unique and made of characters
// GoogleTest accepts there.
struct TLayoutCase {
  const char* Name;
  TPage Page;
};

class TIFFLayouts : public TIFFFormat, public ::testing::WithParamInterface<TLayoutCase> {};

// The stamped page keeps its layout, its pixels outside the block, and shows
// the block where it was drawn.
TEST_P(TIFFLayouts, StampedPageKeepsItsLayoutAndPixels) {
  if (!HaveTool("tiffinfo")) GTEST_SKIP() << "tiffinfo is not installed";
  const TPage& page = GetParam().Page;
  WriteTIFF(Path("in.tif"), {page});
  // A gray page is stamped in gray, so that it stays gray.
  const bool gray = page.Samples == 1;
  // White has equal channels, so a gray page has no reason to become RGB; red would change its
  // samples per pixel and break the comparison of layouts.
  const QColor colour = gray ? QColor(Qt::white) : kStampColour;
  Stamp(Path("in.tif"), Path("out.tif"), nullptr, colour);
  EXPECT_EQ(LayoutLines(Path("out.tif")), LayoutLines(Path("in.tif")));

  // Every sample at its full depth outside the block.
  const bool lossy = page.Compression == COMPRESSION_JPEG;
  const QByteArray in = DecodedPage(Path("in.tif"), 0), out = DecodedPage(Path("out.tif"), 0);
  // The loop below reads both arrays by one index, so different lengths have to end the test here.
  ASSERT_EQ(out.size(), in.size());
  qsizetype changed = 0;
  for (qsizetype i = 0; i < in.size(); ++i) changed += in[i] != out[i];
  if (!lossy) {
    // The bound is the block's own bytes: 6 * 4 * 3 = 72 for 8-bit RGB and 6 * 4 * 4 * 2 = 192 for
    // 16-bit RGBA. It is not an equality because a sample may already have had the stamp's value.
    // JPEG may change samples anywhere, so it is left out.
    EXPECT_LE(changed, kStampBlock.width() * kStampBlock.height() * page.Samples * page.Bits / 8);
  }

  const QImage before = Viewed(Path("in.tif")), after = Viewed(Path("out.tif"));
  ASSERT_FALSE(after.isNull());
  ASSERT_EQ(after.size(), before.size());
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x) {
      const QRgb a = after.pixel(x, y), b = before.pixel(x, y);
      if (kStampBlock.contains(x, y)) {
        // JPEG blurs the block's edge into its surroundings, so a lossy page is checked one pixel
        // further in, at x 1 to 4 and y 1 to 2.
        if (!lossy || kStampBlock.adjusted(1, 1, -1, -1).contains(x, y)) {
          EXPECT_TRUE(IsStampColour(a, colour)) << x << "," << y;
        }
      } else if (!lossy && a != b) {
        ADD_FAILURE() << "pixel " << x << "," << y << " changed";
        // One changed pixel is enough to fail; going on could report the same fault for the whole
        // page.
        return;
      }
    }
}

// Between them the cases cover both depths, strips and tiles, mixed and separate planes, a
// predictor, alpha and inverted gray. Fields left out keep TPage's defaults, so the first case is
// the plain LZW page.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TIFFLayouts,
    ::testing::Values(
        TLayoutCase{"LZW8BitRGB", {}},
        TLayoutCase{"Deflate16BitRGBPredictor",
                    {16, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, PLANARCONFIG_CONTIG, PREDICTOR_HORIZONTAL}},
        TLayoutCase{"None16BitRGBASeparateTiles",
                    {16, 4, PHOTOMETRIC_RGB, COMPRESSION_NONE, PLANARCONFIG_SEPARATE, PREDICTOR_NONE, true}},
        TLayoutCase{"PackBits8BitRGBATiles",
                    {8, 4, PHOTOMETRIC_RGB, COMPRESSION_PACKBITS, PLANARCONFIG_CONTIG, PREDICTOR_NONE, true}},
        TLayoutCase{"LZW8BitGrayMinIsWhite", {8, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_LZW}},
        TLayoutCase{"JPEG8BitRGB", {8, 3, PHOTOMETRIC_RGB, COMPRESSION_JPEG}},
        TLayoutCase{"JPEG8BitYCbCr", {8, 3, PHOTOMETRIC_YCBCR, COMPRESSION_JPEG}}),
    [](const ::testing::TestParamInfo<TLayoutCase>& info) { return std::string(info.param.Name); });

// Pages that are not 8- or 16-bit gray or RGB (a palette, a bilevel scan)
// are read through libtiff's RGBA reader and written as 8-bit RGB; a
// compression that cannot be written again (fax G4) becomes LZW.
TEST_F(TIFFFormat, OtherPagesAreWrittenAsRGB) {
  // Compression is the name tiffinfo should print for the stamped file, not the one that went in:
  // the fax page expects LZW.
  struct TCase {
    const char* Name;
    TPage Page;
    const char* Compression;
  };
  const std::vector<TCase> cases = {
      {"palette", {8, 1, PHOTOMETRIC_PALETTE, COMPRESSION_PACKBITS}, "PackBits"},
      {"bilevel", {1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4}, "LZW"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // These pages are written here and not by WritePage, which counts whole bytes per sample; a
    // 1-bit sample would come to zero.
    TIFF* tiff = TIFFOpen(QFile::encodeName(Path("in.tif")).constData(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 40);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 20);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, c.Page.Bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, c.Page.Photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, c.Page.Compression);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 20);
    std::vector<uint16_t> red(256), green(256), blue(256);
    // Colour map entries have 16 bits, so 255 * 257 reaches the full 65535. Blue runs against red
    // and green, which makes the palette coloured: entry 10 has 2570 in red and 62965 in blue.
    for (int i = 0; i < 256; ++i) red[i] = green[i] = uint16_t(i * 257), blue[i] = uint16_t((255 - i) * 257);
    if (c.Page.Photometric == PHOTOMETRIC_PALETTE)
      TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    std::vector<uchar> row(40);
    for (uint32_t y = 0; y < 20; ++y) {
      // The largest value is 39 * 6 + 19 = 253, so nothing wraps. The bilevel page uses the first
      // 5 of these 40 bytes, one bit for each pixel.
      for (int x = 0; x < 40; ++x) row[x] = uchar(x * 6 + y);
      ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
    }
    TIFFClose(tiff);
    Stamp(Path("in.tif"), Path("out.tif"));
    TTIFFContainer out;
    out.LoadFromFile(Path("out.tif"));
    TTIFFFile file(out.Bytes(), 0);
    // The layout is read from the stamped bytes in memory, so this part of the check works without
    // tiffinfo installed.
    const TTIFFLayout l = ReadTIFFLayout(file.Handle());
    EXPECT_EQ(l.Photometric, PHOTOMETRIC_RGB);
    EXPECT_EQ(l.Bits, 8);
    if (HaveTool("tiffinfo")) {
      EXPECT_TRUE(RunTool("tiffinfo", {Path("out.tif")}).Out.contains(c.Compression));
    }
    const QImage before = Viewed(Path("in.tif")), after = Viewed(Path("out.tif"));
    EXPECT_TRUE(IsStampColour(after.pixel(1, 1)));
    // Pixel (30, 15) is outside the block and both output compressions are lossless, so the
    // conversion to RGB has to give exactly the colour a viewer saw before.
    EXPECT_EQ(after.pixel(30, 15), before.pixel(30, 15));
  }
}

// "Same as the source" keeps a JPEG-compressed page's quality; the lossless
// compressions have none to keep.
TEST_F(TIFFFormat, QualityOfAJPEGCompressedPage) {
  // Both values differ from the 90 that WritePage sets, so a codec that answered with a fixed
  // default would fail at least one of them.
  for (const int quality : {60, 85}) {
    WriteTIFF(Path("jpeg.tif"), {{8, 3, PHOTOMETRIC_RGB, COMPRESSION_JPEG}},
              [&](TIFF* t) { TIFFSetField(t, TIFFTAG_JPEGQUALITY, quality); });
    TTIFFContainer in;
    in.LoadFromFile(Path("jpeg.tif"));
    EXPECT_NEAR(TTIFFCodec().EstimateQuality(in.Bytes()), quality, 1);
  }
  WriteTIFF(Path("lzw.tif"), {{}});
  TTIFFContainer in;
  in.LoadFromFile(Path("lzw.tif"));
  // Zero stands for "no quality to keep" and not for the lowest quality.
  EXPECT_EQ(TTIFFCodec().EstimateQuality(in.Bytes()), 0);
}

// A gray page stays gray where the stamp is gray; a colour stamp makes it colour.
TEST_F(TIFFFormat, GrayPageStaysGrayUnlessTheStampIsColour) {
  WriteTIFF(Path("gray.tif"), {{16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW}});
  TTIFFContainer in;
  in.LoadFromFile(Path("gray.tif"));
  EXPECT_TRUE(in.Grayscale());
  // The same gray source goes through a fresh codec each time, so the stamp's colour is the one
  // thing that differs between the two runs.
  for (const QColor colour : {QColor(128, 128, 128), kStampColour}) {
    TTIFFCodec codec;
    codec.Transcode(in.Bytes(), 90, false, [&](QImage& raster, int) {
      // The painter gets a 16-bit colour raster even for a gray page, so it can draw any colour.
      // Whether the result is gray is settled afterwards, and one coloured pixel is enough to make
      // it RGB.
      EXPECT_EQ(raster.format(), QImage::Format_RGBX64);
      raster.setPixelColor(0, 0, colour);
    });
    EXPECT_EQ(codec.OutputGrayscale(), colour == QColor(128, 128, 128));
    TTIFFFile out(codec.Output(), 0);
    // TIFFGetField writes through untyped variable arguments, so these have to be exactly uint16_t
    // for these two tags.
    uint16_t samples = 0, bits = 0;
    TIFFGetField(out.Handle(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(out.Handle(), TIFFTAG_BITSPERSAMPLE, &bits);
    EXPECT_EQ(samples, codec.OutputGrayscale() ? 1 : 3);
    EXPECT_EQ(bits, 16);
  }
}

// exiftool's reading of a file, by tag.
QJsonObject ExifTool(const QString& file) {
  // -G1 puts the group before each tag, as in "IFD0:Make", and -n gives plain numbers instead of
  // formatted text. The JSON is an array with one object per file; if the tool fails, the result
  // is an empty object.
  const TRun run = RunTool("exiftool", {"-j", "-G1", "-n", file});
  return QJsonDocument::fromJson(run.Out.toUtf8()).array().at(0).toObject();
}

void AddMetadata(const QString& file) {
  // Adds the EXIF, GPS, XMP and IPTC values that the page writer above does not set. The file is
  // replaced without leaving a backup copy beside it.
  const TRun run =
      RunTool("exiftool", {"-q", "-overwrite_original", "-EXIF:DateTimeOriginal=2024:05:06 07:08:09",
                           "-EXIF:FNumber=2.8", "-EXIF:ISO=200", "-GPS:GPSLatitude=48.8584", "-GPS:GPSLatitudeRef=N",
                           "-GPS:GPSLongitude=2.2945", "-GPS:GPSLongitudeRef=E", "-GPS:GPSAltitude=35",
                           "-XMP-dc:Creator=Ada Lovelace", "-IPTC:Keywords=tower", "-IPTC:City=Paris", file});
  ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
}

// IFD0's texts, the EXIF and GPS values, XMP, IPTC and the colour profile
// read the same after stamping; the description carries the mark; a second
// page is kept with the same pixels.
TEST_F(TIFFFormat, MetadataAndTheSecondPageGoAlong) {
  if (!HaveTool("exiftool") || !HaveTool("tiffinfo")) GTEST_SKIP() << "exiftool or tiffinfo is not installed";
  // The profile is optional. Where the file is not installed the array stays empty, the tag is not
  // written, and the comparisons of the profile still hold with nothing on both sides.
  const QByteArray profile = [] {
    QFile f(QStringLiteral("/usr/share/color/icc/ghostscript/srgb.icc"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    const QString source = Path(big ? "mm.tif" : "ii.tif"), output = Path(big ? "mm-out.tif" : "ii-out.tif");
    // The letter after "w" forces the byte order, b for big-endian and l for little-endian,
    // whatever the machine's own is.
    TIFF* tiff = TIFFOpen(QFile::encodeName(source).constData(), big ? "wb" : "wl");
    ASSERT_NE(tiff, nullptr);
    WritePage(tiff, {}, 0, [&](TIFF* t) {
      TIFFSetField(t, TIFFTAG_MAKE, "Scanner Co");
      TIFFSetField(t, TIFFTAG_MODEL, "Flatbed 9");
      TIFFSetField(t, TIFFTAG_ARTIST, "A. Photographer");
      TIFFSetField(t, TIFFTAG_COPYRIGHT, "(c) 2024");
      TIFFSetField(t, TIFFTAG_DATETIME, "2024:05:06 10:11:12");
      TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, "Tower");
      TIFFSetField(t, TIFFTAG_DOCUMENTNAME, "Album 3");
      TIFFSetField(t, TIFFTAG_PAGENAME, "Front of the card");
      TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_BOTRIGHT);
      if (!profile.isEmpty()) TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(profile.size()), profile.constData());
    });
    // The second page differs from the first in depth, samples and compression, so treating it
    // like the first one would show up in the layout or the pixels.
    WritePage(tiff, {16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE}, 1, nullptr);
    TIFFClose(tiff);
    // exiftool rewrites the file by itself, so libtiff has to have closed it by now.
    AddMetadata(source);
    Stamp(source, output);

    const QJsonObject in = ExifTool(source), out = ExifTool(output);
    for (const char* key : {"IFD0:Make",
                            "IFD0:Model",
                            "IFD0:Artist",
                            "IFD0:DocumentName",
                            "IFD0:PageName",
                            "IFD0:Copyright",
                            "IFD0:ModifyDate",
                            "IFD0:Orientation",
                            "ExifIFD:DateTimeOriginal",
                            "ExifIFD:FNumber",
                            "ExifIFD:ISO",
                            "GPS:GPSLatitude",
                            "GPS:GPSLongitude",
                            "GPS:GPSLatitudeRef",
                            "GPS:GPSAltitude",
                            "XMP-dc:Creator",
                            "IPTC:Keywords",
                            "IPTC:City",
                            "ICC-header:ProfileDescription",
                            "ICC_Profile:ProfileDescription"}) {
      // A key missing from both files gives two undefined values, which compare equal. The check
      // after the loop therefore makes sure that a value from each main group was there to begin
      // with.
      EXPECT_EQ(out.value(key), in.value(key)) << key;
    }
    EXPECT_TRUE(in.contains("GPS:GPSLatitude") && in.contains("XMP-dc:Creator") && in.contains("IPTC:City") &&
                in.contains("IFD0:PageName"));
    EXPECT_EQ(out.value("IFD0:ImageDescription").toString(), "Tower (stamped)");
    EXPECT_FALSE(out.contains("ExifTool:Warning")) << out.value("ExifTool:Warning").toString().toStdString();

    // Orientation 3: the stored top left is the viewer's bottom right.
    const QImage viewed = Viewed(output);
    // Turned by 180 degrees, the block at x 0 to 5 and y 0 to 3 appears at x 42 to 47 and y 28 to
    // 31 of the 48 x 32 page, so (46, 30) shows stored pixel (1, 1).
    EXPECT_TRUE(IsStampColour(viewed.pixel(viewed.width() - 2, viewed.height() - 2)));
    EXPECT_FALSE(IsStampColour(viewed.pixel(1, 1)));

    const std::string pages = LayoutLines(output);
    EXPECT_EQ(pages, LayoutLines(source));
    const QByteArray second = DecodedPage(source, 1);
    // Guards the comparison below, which would also hold if neither file had a second page.
    EXPECT_FALSE(second.isEmpty());
    EXPECT_EQ(DecodedPage(output, 1), second);

    // Read again, the stamped file carries the same metadata.
    TTIFFContainer again;
    again.LoadFromFile(output);
    EXPECT_EQ(again.ExifData().CameraModel(), "Flatbed 9");
    EXPECT_EQ(again.PageCount(), 2);
    EXPECT_EQ(again.ICCProfile(), profile);
    EXPECT_FALSE(again.IPTCData().Empty());
  }
}

// A page that is a reduced copy of the first is made again from the stamped
// picture's small copy (kept as it was without one); other pages are kept.
TEST_F(TIFFFormat, ReducedCopyOfThePageShowsTheStamp) {
  // The second page is 12 x 8, a quarter of the first in both directions, and is marked as a
  // reduced image. The depth of the first page is left to the caller.
  const auto write = [&](const QString& path, const TPage& first) {
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(tiff, nullptr);
    WritePage(tiff, first, 0, nullptr);
    WritePage(tiff,
              {8, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, PLANARCONFIG_CONTIG, PREDICTOR_NONE, false, 12, 8}, 1,
              [](TIFF* t) { TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE); });
    TIFFClose(tiff);
  };
  write(Path("in.tif"), {});
  TTIFFContainer in;
  in.LoadFromFile(Path("in.tif"));
  EXPECT_EQ(in.PreviewsWanted(true), QSize(12, 8));

  Stamp(Path("in.tif"), Path("kept.tif"));
  EXPECT_EQ(DecodedPage(Path("kept.tif"), 1), DecodedPage(Path("in.tif"), 1));
  // The picture supplied is 24 x 16, twice the size asked for, so the container has to scale it
  // down to the 12 x 8 of the page it replaces.
  Stamp(Path("in.tif"), Path("made.tif"), [] {
    QImage small(24, 16, QImage::Format_RGB32);
    small.fill(kStampColour);
    return small;
  });
  const QImage reduced = Viewed(Path("made.tif"), 1);
  ASSERT_EQ(reduced.size(), QSize(12, 8));
  EXPECT_TRUE(IsStampColour(reduced.pixel(6, 4)));
  const TRun info = RunTool("tiffinfo", {Path("made.tif")});
  EXPECT_TRUE(info.Out.contains("reduced-resolution image")) << info.Out.toStdString();
  // The first page is LZW, so this name can come from the reduced page alone and shows that it was
  // made again in its own compression.
  EXPECT_TRUE(info.Out.contains("AdobeDeflate")) << info.Out.toStdString();

  // The small copy is gathered in 8 bits: a 16-bit page keeps its reduced copy as it was.
  write(Path("deep.tif"), {16, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW});
  TTIFFContainer deep;
  deep.LoadFromFile(Path("deep.tif"));
  EXPECT_TRUE(deep.PreviewsWanted(true).isEmpty());
}

// The first page's sub-images (SubIFDs) go along: as they were, or a reduced
// copy made again from the stamped picture; the pages after it stay.
TEST_F(TIFFFormat, SubImagesOfTheFirstPageGoAlong) {
  TIFF* tiff = TIFFOpen(QFile::encodeName(Path("in.tif")).constData(), "w");
  ASSERT_NE(tiff, nullptr);
  // When SubIFD is set, libtiff takes the next directories written as sub-images, as many as there
  // are entries, and fills in their offsets. So the second WritePage makes the sub-image and the
  // third makes page two, which is why PageCount() below is 2 and not 3.
  const uint64_t placeholder = 0;
  WritePage(tiff, {}, 0, [&](TIFF* t) { TIFFSetField(t, TIFFTAG_SUBIFD, 1, &placeholder); });
  WritePage(tiff, {8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, PLANARCONFIG_CONTIG, PREDICTOR_NONE, false, 12, 8}, 1,
            [](TIFF* t) { TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE); });
  WritePage(tiff, {8, 1, PHOTOMETRIC_MINISBLACK}, 2, nullptr);
  TIFFClose(tiff);
  TTIFFContainer in;
  in.LoadFromFile(Path("in.tif"));
  EXPECT_EQ(in.PreviewsWanted(true), QSize(12, 8));
  EXPECT_EQ(in.PageCount(), 2);

  // The sub-image's decoded strips, and the second page's.
  const auto pieces = [](const QString& file) {
    // Stays empty unless the first page has exactly one sub-image that can be opened. Two empty
    // results would compare equal, so the source's pieces are checked for content first.
    std::vector<QByteArray> out;
    TIFF* t = TIFFOpen(QFile::encodeName(file).constData(), "r");
    uint16_t count = 0;
    uint64_t* offsets = nullptr;
    if (t && TIFFGetField(t, TIFFTAG_SUBIFD, &count, &offsets) && count == 1 && TIFFSetSubDirectory(t, offsets[0])) {
      QByteArray strip(TIFFStripSize(t), '\0');
      for (uint32_t i = 0; i < TIFFNumberOfStrips(t); ++i)
        out.push_back(strip.left(TIFFReadEncodedStrip(t, i, strip.data(), strip.size())));
    }
    if (t) TIFFClose(t);
    return out;
  };
  Stamp(Path("in.tif"), Path("kept.tif"));
  ASSERT_FALSE(pieces(Path("in.tif")).empty());
  EXPECT_EQ(pieces(Path("kept.tif")), pieces(Path("in.tif")));
  EXPECT_EQ(DecodedPage(Path("kept.tif"), 1), DecodedPage(Path("in.tif"), 1));

  Stamp(Path("in.tif"), Path("made.tif"), [] {
    QImage small(24, 16, QImage::Format_RGB32);
    small.fill(kStampColour);
    return small;
  });
  const std::vector<QByteArray> made = pieces(Path("made.tif"));
  ASSERT_FALSE(made.empty());
  // The sub-image is 8-bit RGB with mixed planes, so the first three bytes of its first strip are
  // its first pixel. They go through uchar because a signed char would turn 255 into -1.
  EXPECT_TRUE(IsStampColour(qRgb(uchar(made[0][0]), uchar(made[0][1]), uchar(made[0][2]))));
  EXPECT_EQ(DecodedPage(Path("made.tif"), 1), DecodedPage(Path("in.tif"), 1));
  if (HaveTool("exiftool")) {
    const QJsonObject tags = ExifTool(Path("made.tif"));
    EXPECT_EQ(tags.value("SubIFD:ImageWidth").toInt(), 12);
    EXPECT_FALSE(tags.contains("ExifTool:Warning")) << tags.value("ExifTool:Warning").toString().toStdString();
  }
}

// A file cut short or damaged gives a reason; nothing crashes.
TEST_F(TIFFFormat, DamagedFilesGiveAReason) {
  WriteTIFF(Path("whole.tif"), {{}});
  QFile f(Path("whole.tif"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray whole = f.readAll();
  EXPECT_TRUE(IsWholeTIFF(f));

  struct TCase {
    const char* Name;
    QByteArray Bytes;
  };
  QByteArray strips = whole;
  // Starting at byte 8 leaves the header as it was, and stopping halfway spares the rest, so the
  // file is damaged in its compressed data and not in its first bytes.
  for (qsizetype i = 8; i < strips.size() / 2; ++i) strips[i] = char(0xFF);  // the first strips' codes
  // Bytes 4 to 7 hold the offset of the first directory. The forged one reads as 0x0FFFFFF0 in
  // little-endian order, some 268 million, far behind the end of this small file.
  const std::vector<TCase> cases = {
      {"header only", whole.left(8)},
      {"cut in the strips", whole.left(whole.size() / 3)},
      {"strips overwritten", strips},
      {"bad directory offset", whole.left(4) + QByteArray("\xF0\xFF\xFF\x0F", 4) + whole.mid(8)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString path = Path("damaged.tif");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(c.Bytes);
    out.close();
    std::string reason;
    // Either step may refuse the file, the container when loading or the codec when checking. An
    // exception that is not a runtime_error, such as bad_alloc, is not caught here and fails the
    // test.
    try {
      TTIFFContainer container;
      container.LoadFromFile(path);
      TTIFFCodec codec;
      codec.Check(container.Bytes());
    } catch (const std::runtime_error& e) {
      reason = e.what();
    }
    EXPECT_FALSE(reason.empty());
  }
  QFile cut(Path("cut.tif"));
  // Opened for reading as well, since the check below works on this same open file. Its position
  // is then at the end, as it is after readAll() above, so IsWholeTIFF cannot count on starting at
  // byte 0.
  ASSERT_TRUE(cut.open(QIODevice::ReadWrite | QIODevice::Truncate));
  cut.write(whole.left(whole.size() / 2));
  EXPECT_FALSE(IsWholeTIFF(cut));
}

// A header that claims more pixels than the limit is refused before anything is allocated for them.
TEST_F(TIFFFormat, PixelLimitRefusesAHugeHeader) {
  WriteTIFF(Path("big.tif"),
            {{8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, PLANARCONFIG_CONTIG, PREDICTOR_NONE, false, 200, 100}});
  TTIFFContainer container;
  container.LoadFromFile(Path("big.tif"));
  TTIFFCodec codec;
  // The picture has 200 * 100 = 20000 pixels. Half of that as the limit is refused, while a limit
  // of exactly 20000 passes, so the limit itself is still allowed.
  codec.SetPixelLimit(10000);
  EXPECT_THROW(codec.Check(container.Bytes()), std::runtime_error);
  codec.SetPixelLimit(20000);
  EXPECT_NO_THROW(codec.Check(container.Bytes()));
}

// The fuzzer's: a small picture whose strip size is forged to tens of
// gigabytes is refused before its buffer is allocated.
TEST_F(TIFFFormat, ForgedStripSizeIsRefusedBeforeItsBuffer) {
  QFile file(QStringLiteral(CORVALEN_TEST_DATA "/forged-strip-size.tif"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  TTIFFCodec codec;
  // The limit is 1048576 pixels, which the small picture itself stays below; the refusal has to
  // come from the size of the strip.
  codec.SetPixelLimit(1 << 20);
  EXPECT_THROW(codec.Check(bytes), ETIFFError);  // not std::bad_alloc
}

TEST_F(TIFFFormat, RowTellsTIFFByItsFirstBytes) {
  // The row is found by name alone here, in either case, and no such file has to exist.
  const TPictureFormat& row = PictureFormatNamed(QStringLiteral("a.tif"));
  EXPECT_EQ(row.Name, "TIFF");
  EXPECT_EQ(PictureFormatNamed(QStringLiteral("a.TIFF")).Name, "TIFF");
  // "*" is 42, the mark of classic TIFF, and "+" is 43, that of BigTIFF, each in both byte orders.
  // The length of 4 is given because the NUL is part of the signature.
  for (const char* head : {"II*\0", "MM\0*", "II+\0", "MM\0+"}) EXPECT_TRUE(row.Sniff(QByteArray(head, 4)));
  // Three bytes do not complete the signature, so a file cut that short is not taken for a TIFF by
  // its content.
  EXPECT_FALSE(row.Sniff(QByteArray("II*", 3)));
  EXPECT_FALSE(row.Sniff(QByteArray("\xFF\xD8\xFF", 3)));
  EXPECT_EQ(OutputFileName(QStringLiteral("scan.tiff")), "scan.tiff");
}

}  // namespace
