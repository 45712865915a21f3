// TIFFCodec: the first page read strip by strip (or tile by tile) into a
// raster, and the raster written back in the page's own layout.
#include "formats/TIFFCodec.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "platform/JPEGQuality.h"
#include "platform/PictureLimits.h"

namespace {

// Channels of a raster pixel a sample goes to.
enum TChannel { chNone = -1, chGray = -2, chRed = 0, chGreen = 1, chBlue = 2, chAlpha = 3 };

bool IsGray(const TTIFFLayout& l) {
  return l.Photometric == PHOTOMETRIC_MINISBLACK || l.Photometric == PHOTOMETRIC_MINISWHITE;
}

// Only the first extra sample can be alpha. Where another kind comes first, a later alpha sample
// is skipped like the rest.
bool HasAlpha(const TTIFFLayout& l) {
  return !l.ExtraSamples.empty() &&
         (l.ExtraSamples[0] == EXTRASAMPLE_ASSOCALPHA || l.ExtraSamples[0] == EXTRASAMPLE_UNASSALPHA);
}

// Pages read sample by sample here: 8- and 16-bit gray and RGB, with or
// without alpha, and JPEG-coded YCbCr (which libjpeg turns into RGB).
// Anything else goes through libtiff's 8-bit RGBA reader.
bool ReadDirectly(const TTIFFLayout& l) {
  // Bilevel, 4-bit, 32-bit and floating-point pages are turned away here, since PutSample stores
  // only one or two whole bytes a channel.
  if (l.SampleFormat != SAMPLEFORMAT_UINT || (l.Bits != 8 && l.Bits != 16)) return false;
  if (IsGray(l)) return true;
  if (l.Photometric == PHOTOMETRIC_RGB) return l.Samples >= 3;
  return l.Photometric == PHOTOMETRIC_YCBCR && l.Compression == COMPRESSION_JPEG && l.Bits == 8 &&
         l.Planar == PLANARCONFIG_CONTIG;
}

// The colours come first, then at most one alpha. A gray page with alpha maps samples 0 and 1 to
// chGray and chAlpha; an RGB page with five samples maps 3 to chAlpha if HasAlpha says so, and 4
// to chNone.
TChannel ChannelOf(const TTIFFLayout& l, int sample) {
  const int colours = IsGray(l) ? 1 : 3;
  if (sample < colours) return IsGray(l) ? chGray : TChannel(sample);
  return sample == colours && HasAlpha(l) ? chAlpha : chNone;
}

// The formats with and without alpha share pixel size and channel positions, so PutSample and
// GetSample need to know only the depth.
QImage::Format RasterFormat(bool sixteen, bool alpha) {
  if (sixteen) return alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64;
  return alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

// Indexed by TChannel, so its order must follow that enum's values from chRed to chAlpha.
constexpr int kShift[4] = {16, 8, 0, 24};  // red, green, blue, alpha in a QRgb

// One sample into the raster pixel at x of line.
void PutSample(uchar* line, int x, bool sixteen, TChannel channel, quint32 value) {
  // A 64-bit pixel is four 16-bit numbers in the order red, green, blue, alpha, so the channel
  // itself is the index. chNone is -1 and would land in the pixel before: callers must filter it
  // out.
  if (sixteen) {
    quint16* p = reinterpret_cast<quint16*>(line) + 4 * x;
    if (channel == chGray)
      p[0] = p[1] = p[2] = quint16(value);
    else
      p[channel] = quint16(value);
    return;
  }
  // Only the given channel's bits are replaced, which lets separate planes fill a pixel one after
  // another. The value must not exceed 255, or it would spill into the next channel. Gray 0x40 put
  // into 0xFF000000 gives 0xFF404040.
  quint32& p = reinterpret_cast<quint32*>(line)[x];
  if (channel == chGray)
    p = (p & 0xFF000000u) | value << 16 | value << 8 | value;
  else
    p = (p & ~(0xFFu << kShift[channel])) | value << kShift[channel];
}

quint32 GetSample(const uchar* line, int x, bool sixteen, TChannel channel) {
  // Red stands for gray: OutputLayout chooses a gray page only when Neutral has found the three
  // colours equal.
  const int c = channel == chGray ? chRed : channel;
  if (sixteen) return reinterpret_cast<const quint16*>(line)[4 * x + c];
  return (reinterpret_cast<const quint32*>(line)[x] >> kShift[c]) & 0xFF;
}

// A block of a page: a strip or a tile, of one plane or of all samples.
struct TBlock {
  int X = 0, Y = 0, Width = 0, Height = 0;  // the part inside the picture
  // The length of a row in the block's buffer. In a tile it counts the columns past the picture's
  // edge too, so it can be more than Width needs.
  qint64 RowBytes = 0;
  int Plane = -1;  // -1: every sample, interleaved
};

// The blocks of a page in the order libtiff numbers them.
template <typename F>
void ForEachBlock(TIFF* tiff, const TTIFFLayout& l, F&& f) {
  // With one sample a pixel both planar settings store the same bytes, so such a page is walked as
  // interleaved.
  const bool planes = l.Planar == PLANARCONFIG_SEPARATE && l.Samples > 1;
  const int perPixel = planes ? 1 : l.Samples;
  const int bytes = l.Bits / 8;
  const int w = int(l.Width), h = int(l.Height);
  for (int plane = 0; plane < (planes ? l.Samples : 1); ++plane) {
    if (l.Tiled) {
      for (int y = 0; y < h; y += int(l.TileLength))
        for (int x = 0; x < w; x += int(l.TileWidth)) {
          // Width and Height are cut at the picture's edge while RowBytes stays that of a full
          // tile. In a picture 100 pixels wide with tiles of 64, the second tile has X 64 and
          // Width 36, but its rows are still 64 pixels apart.
          const TBlock block{x,
                             y,
                             std::min(int(l.TileWidth), w - x),
                             std::min(int(l.TileLength), h - y),
                             qint64(l.TileWidth) * perPixel * bytes,
                             planes ? plane : -1};
          f(TIFFComputeTile(tiff, uint32_t(x), uint32_t(y), 0, uint16_t(plane)), block);
        }
    } else {
      // The field may hold a huge number when the page is one strip, so it is brought down to the
      // height before it becomes an int. With 100 rows and 64 a strip, the strips have 64 and 36
      // rows.
      const int rows = int(std::clamp<uint32_t>(l.RowsPerStrip, 1, l.Height));
      for (int y = 0; y < h; y += rows) {
        const TBlock block{0, y, w, std::min(rows, h - y), qint64(w) * perPixel * bytes, planes ? plane : -1};
        f(TIFFComputeStrip(tiff, uint32_t(y), uint16_t(plane)), block);
      }
    }
  }
}

void PutBlock(QImage& raster, const TTIFFLayout& l, const TBlock& b, const uchar* data) {
  const bool sixteen = l.Bits == 16;
  const quint32 max = sixteen ? 0xFFFF : 0xFF;
  const bool invert = l.Photometric == PHOTOMETRIC_MINISWHITE;
  // A block of one plane holds a single sample a pixel, whose number in the page is the plane's;
  // ChannelOf needs that number, not the position in the block.
  const int first = b.Plane < 0 ? 0 : b.Plane, count = b.Plane < 0 ? l.Samples : 1;
  for (int row = 0; row < b.Height; ++row) {
    uchar* line = raster.scanLine(b.Y + row);
    // Each row starts from RowBytes, not from where the last one ended, which steps over a tile's
    // columns outside the picture.
    const uchar* src = data + row * b.RowBytes;
    for (int col = 0; col < b.Width; ++col)
      for (int s = 0; s < count; ++s, src += l.Bits / 8) {
        const TChannel channel = ChannelOf(l, first + s);
        // The loop's own step still moves src on, so a skipped sample keeps the following ones
        // aligned.
        if (channel == chNone) continue;
        // libtiff has already put 16-bit samples into the machine's byte order, so they are read
        // as plain numbers.
        quint32 v = sixteen ? *reinterpret_cast<const quint16*>(src) : *src;
        // Zero is white in such a page but black in the raster: an 8-bit 0 becomes 255. Alpha has
        // the same sense in both and is left alone.
        if (invert && channel == chGray) v = max - v;
        PutSample(line, b.X + col, sixteen, channel, v);
      }
  }
}

// The reverse of PutBlock, with the same walk and inversion. It has no test for chNone: it relies
// on OutputLayout, which sets Samples to the colours plus at most one alpha, so that each sample
// has a channel.
void GetBlock(const QImage& raster, const TTIFFLayout& l, const TBlock& b, uchar* data) {
  const bool sixteen = l.Bits == 16;
  const quint32 max = sixteen ? 0xFFFF : 0xFF;
  const bool invert = l.Photometric == PHOTOMETRIC_MINISWHITE;
  const int first = b.Plane < 0 ? 0 : b.Plane, count = b.Plane < 0 ? l.Samples : 1;
  for (int row = 0; row < b.Height; ++row) {
    const uchar* line = raster.constScanLine(b.Y + row);
    uchar* dst = data + row * b.RowBytes;
    for (int col = 0; col < b.Width; ++col)
      for (int s = 0; s < count; ++s, dst += l.Bits / 8) {
        const TChannel channel = ChannelOf(l, first + s);
        quint32 v = GetSample(line, b.X + col, sixteen, channel);
        if (invert && channel == chGray) v = max - v;
        if (sixteen)
          *reinterpret_cast<quint16*>(dst) = quint16(v);
        else
          *dst = uchar(v);
      }
  }
}

void ReadSamples(const TTIFFFile& file, const TTIFFLayout& l, QImage& raster, qint64 maxBytes) {
  TIFF* tiff = file.Handle();
  const tmsize_t size = l.Tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
  file.Check(size > 0, "the picture's strips cannot be sized");
  // A forged tile or strip size: no block of a picture within the limit is
  // larger than the limit's bytes (a tile may reach past a small picture).
  file.Check(qint64(size) <= maxBytes + (qint64(1) << 20), "the picture's strips are too large to decode");
  // One buffer of a full block's size serves all blocks. It can start uninitialized because the
  // length check below comes before PutBlock reads from it.
  QByteArray buffer(size, Qt::Uninitialized);
  ForEachBlock(tiff, l, [&](uint32_t index, const TBlock& b) {
    const tmsize_t got = l.Tiled ? TIFFReadEncodedTile(tiff, index, buffer.data(), size)
                                 : TIFFReadEncodedStrip(tiff, index, buffer.data(), size);
    file.Check(got >= 0, "the picture cannot be decoded");
    // A tile is stored whole even at the picture's edge, but the last strip may hold just the rows
    // that are left: 36 rows of 100 8-bit RGB pixels need 10,800 bytes.
    file.Check(got >= (l.Tiled ? size : b.Height * b.RowBytes), "the picture is cut short");
    PutBlock(raster, l, b, reinterpret_cast<const uchar*>(buffer.constData()));
  });
}

// What libtiff's RGBA reader gives, as 8-bit RGB (with alpha where the page has it).
void ReadRGBA(const TTIFFFile& file, TTIFFLayout& l, QImage& raster) {
  // Any extra sample counts as alpha here, whatever its kind, unlike in HasAlpha.
  const bool alpha = !l.ExtraSamples.empty();
  raster = QImage(int(l.Width), int(l.Height), RasterFormat(false, alpha));
  if (raster.isNull()) throw std::bad_alloc();
  // Rows of a 32-bit raster have no padding, so libtiff can fill it directly as one array, without
  // a second buffer.
  auto* pixels = reinterpret_cast<uint32_t*>(raster.bits());
  file.Check(TIFFReadRGBAImageOriented(file.Handle(), l.Width, l.Height, pixels, ORIENTATION_TOPLEFT, 0),
             "the picture cannot be decoded");
  // libtiff packs red into the lowest byte, a QRgb into the third, so each pixel is repacked in
  // place: 0xFF0000C8 becomes 0xFFC80000. Without an extra sample alpha is set to 255.
  for (qint64 i = 0, n = qint64(l.Width) * l.Height; i < n; ++i) {
    const uint32_t p = pixels[i];
    pixels[i] = qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), alpha ? int(TIFFGetA(p)) : 255);
  }
  // Written back as what it was turned into.
  l.Bits = 8;
  // The fields changed here describe the new samples. Compression, planes and the strip or tile
  // size stay as read; OutputLayout later replaces a compression that cannot be written.
  l.Samples = alpha ? 4 : 3;
  l.Photometric = PHOTOMETRIC_RGB;
  l.SampleFormat = SAMPLEFORMAT_UINT;
  l.ExtraSamples = alpha ? std::vector<uint16_t>{EXTRASAMPLE_ASSOCALPHA} : std::vector<uint16_t>{};
}

// The comparison is exact, and the first pixel with unequal colours ends the search.
bool Neutral(const QImage& raster) {
  const bool sixteen = raster.depth() == 64;
  for (int y = 0; y < raster.height(); ++y) {
    const uchar* line = raster.constScanLine(y);
    for (int x = 0; x < raster.width(); ++x) {
      const quint32 r = GetSample(line, x, sixteen, chRed);
      if (r != GetSample(line, x, sixteen, chGreen) || r != GetSample(line, x, sixteen, chBlue)) return false;
    }
  }
  return true;
}

// Compressions written as the source had them; any other is written as LZW.
bool Writable(uint16_t compression, int bits) {
  switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS:
      return TIFFIsCODECConfigured(compression);
    case COMPRESSION_JPEG:
      // A JPEG page whose raster has 16 bits a sample therefore falls back to LZW.
      return bits == 8 && TIFFIsCODECConfigured(compression);
    default:
      return false;
  }
}

// The layout the raster is written in: the source's, with what the raster
// has become (a colour stamp on a gray page makes it colour).
TTIFFLayout OutputLayout(const QImage& raster, const TTIFFLayout& source) {
  // Starting from a copy keeps what is not set below: byte order, tile or strip size and chroma
  // subsampling.
  TTIFFLayout l = source;
  l.Width = uint32_t(raster.width());
  l.Height = uint32_t(raster.height());
  l.Bits = raster.depth() == 64 ? 16 : 8;
  // The pixels are searched only if the source was gray; a colour page stays colour even when all
  // its pixels are neutral.
  const bool gray = IsGray(source) && Neutral(raster);
  const bool alpha = raster.hasAlphaChannel();
  // A gray page without alpha that got a red stamp goes from one sample to three, and its
  // photometric becomes RGB below.
  l.Samples = uint16_t((gray ? 1 : 3) + (alpha ? 1 : 0));
  // Settled before the photometric, since YCbCr is kept only if the page is really written as
  // JPEG.
  if (!Writable(l.Compression, l.Bits)) l.Compression = COMPRESSION_LZW;
  const bool jpeg = l.Compression == COMPRESSION_JPEG;
  if (gray)
    l.Photometric = source.Photometric == PHOTOMETRIC_MINISWHITE ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
  else if (!(jpeg && source.Photometric == PHOTOMETRIC_YCBCR))
    l.Photometric = PHOTOMETRIC_RGB;
  if (l.Samples == 1 || l.Photometric == PHOTOMETRIC_YCBCR) l.Planar = PLANARCONFIG_CONTIG;
  l.SampleFormat = SAMPLEFORMAT_UINT;
  // The samples written are integers, so any other predictor, such as the floating-point one,
  // becomes the horizontal one.
  l.Predictor = l.Predictor == PREDICTOR_NONE ? PREDICTOR_NONE : PREDICTOR_HORIZONTAL;
  // Alpha the source already had keeps its kind, associated or not. Just one extra sample is then
  // kept, to match the one counted in Samples.
  if (alpha && !HasAlpha(source)) l.ExtraSamples = {EXTRASAMPLE_UNASSALPHA};
  if (alpha) l.ExtraSamples.resize(1);
  if (!alpha) l.ExtraSamples.clear();
  return l;
}

void SetOutputFields(TIFF* tiff, const TTIFFLayout& l, int quality) {
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, l.Width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, l.Height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, l.Bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, l.Samples);
  // Set before the predictor and JPEG fields: libtiff knows those only once the codec they belong
  // to has been chosen.
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, l.Compression);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, l.Photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, l.Planar);
  if (!l.ExtraSamples.empty())
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(l.ExtraSamples.size()), l.ExtraSamples.data());
  const bool predicts = l.Compression == COMPRESSION_LZW || l.Compression == COMPRESSION_ADOBE_DEFLATE ||
                        l.Compression == COMPRESSION_DEFLATE;
  if (predicts && l.Predictor != PREDICTOR_NONE) TIFFSetField(tiff, TIFFTAG_PREDICTOR, l.Predictor);
  if (l.Compression == COMPRESSION_JPEG) {
    TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, std::clamp(quality, 1, 100));
    if (l.Photometric == PHOTOMETRIC_YCBCR) {
      TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, l.SubsamplingH, l.SubsamplingV);
      // Lets the blocks be handed over as RGB; libjpeg converts and subsamples them. It also
      // changes the strip size libtiff reports, so it has to be set before EncodeTIFF asks for
      // that.
      TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
  }
  if (l.Tiled) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, l.TileWidth);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, l.TileLength);
  } else {
    const uint32_t rows = l.RowsPerStrip > 0 && l.RowsPerStrip < l.Height ? l.RowsPerStrip : l.Height;
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, std::max<uint32_t>(rows, 1));
  }
}

QByteArray EncodeTIFF(const QImage& raster, const TTIFFLayout& l, int quality) {
  QByteArray out;
  TTIFFFile file(out, l.BigEndian ? TTIFFOrder::BigEndian : TTIFFOrder::LittleEndian);
  TIFF* tiff = file.Handle();
  SetOutputFields(tiff, l, quality);
  // Samples in the page's order, one block (a strip, or a tile filled out
  // with zeros past the picture's edge) at a time.
  const tmsize_t size = l.Tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
  file.Check(size > 0, "the picture's strips cannot be sized");
  QByteArray buffer(size, '\0');
  ForEachBlock(tiff, l, [&](uint32_t index, const TBlock& b) {
    // A tile at the edge is filled only in part, and would otherwise carry pixels of the tile
    // before it into the file.
    if (l.Tiled) buffer.fill('\0');
    GetBlock(raster, l, b, reinterpret_cast<uchar*>(buffer.data()));
    // The last strip is passed with only its own rows, so what an earlier strip left further on in
    // the buffer is not written.
    const tmsize_t bytes = l.Tiled ? size : tmsize_t(b.Height * b.RowBytes);
    const tmsize_t written = l.Tiled ? TIFFWriteEncodedTile(tiff, index, buffer.data(), bytes)
                                     : TIFFWriteEncodedStrip(tiff, index, buffer.data(), bytes);
    file.Check(written >= 0, "the picture cannot be encoded");
  });
  file.Check(TIFFWriteDirectory(tiff), "the picture cannot be written");
  file.Finish();
  return out;
}

}  // namespace

QByteArray EncodeTIFFPicture(const QImage& raster, const TTIFFLayout& like, int quality, bool* gray) {
  // The layout is worked out from the converted picture, not from the raster passed in, so that
  // its bits and samples agree with the pixels GetBlock reads.
  const QImage picture = InWritableLayout(raster);
  const TTIFFLayout l = OutputLayout(picture, like);
  if (gray) *gray = IsGray(l);
  return EncodeTIFF(picture, l, quality);
}

bool DecodesToSixteenBits(const TTIFFLayout& layout) { return ReadDirectly(layout) && layout.Bits == 16; }

void TTIFFCodec::DecodeFirstPage(QByteArrayView picture, QImage& raster, TTIFFLayout& layout) const {
  const qint64 limit = FPixelLimit > 0 ? FPixelLimit : MaxDecodePixels();
  // 16-bit RGBA: no strip or buffer needs more than 8 bytes a pixel.
  TTIFFFile file(picture, limit * 8);
  layout = ReadTIFFLayout(file.Handle());
  if (layout.Width == 0 || layout.Height == 0) throw ETIFFError("the picture has no pixels");
  if (qint64(layout.Width) * layout.Height > limit || layout.Width > 0x7FFFFFFF || layout.Height > 0x7FFFFFFF)
    throw ETIFFError("the picture is too large to decode");
  // ReadRGBA makes its own raster and rewrites layout, so the caller gets the layout of the
  // converted pixels, not the stored one.
  if (!ReadDirectly(layout)) {
    ReadRGBA(file, layout, raster);
    return;
  }
  if (layout.Photometric == PHOTOMETRIC_YCBCR) {
    // Must come before ReadSamples asks for the strip size: otherwise libtiff would size and
    // return subsampled YCbCr instead of three samples a pixel.
    TIFFSetField(file.Handle(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    layout.Samples = 3;
  }
  raster = QImage(int(layout.Width), int(layout.Height), RasterFormat(layout.Bits == 16, HasAlpha(layout)));
  if (raster.isNull()) throw std::bad_alloc();
  // PutSample leaves the other channels of a pixel as they are, and a page without alpha never
  // writes that channel, so it has to be opaque from the start.
  raster.fill(QColor(0, 0, 0, 255));
  ReadSamples(file, layout, raster, limit * 8);
}

qint64 TTIFFCodec::MemoryBeyondStrips(QByteArrayView picture, bool drawn, bool, bool) const {
  // The whole page is held as a raster; drawn on, its encoded copy too.
  try {
    TTIFFFile file(picture, 0);
    const TTIFFLayout l = ReadTIFFLayout(file.Handle());
    const qint64 pixels = qint64(l.Width) * l.Height;
    // A 1000 by 1000 RGB page of 16 bits takes 8,000,000 bytes as a raster and, drawn on,
    // 6,000,000 more for its samples. Depths below 8 bits count as a whole byte a sample.
    const qint64 raster = pixels * (l.Bits > 8 ? 8 : 4);
    return raster + (drawn ? pixels * l.Samples * std::max(1, l.Bits / 8) : 0);
  } catch (const std::exception&) {
    return 0;  // it will not decode far
  }
}

int TTIFFCodec::EstimateQuality(QByteArrayView picture) const {
  try {
    TTIFFFile file(picture, 0);
    TIFF* tiff = file.Handle();
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_JPEG) return 0;
    // The tables are shared by the strips, or in each strip of its own.
    uint32_t count = 0;
    void* tables = nullptr;
    // Shared tables that yield no quality (0) do not end the search; the first strip or tile is
    // tried next.
    if (TIFFGetField(tiff, TIFFTAG_JPEGTABLES, &count, &tables) && tables)
      if (const int quality = EstimateJPEGQuality(QByteArrayView(static_cast<const char*>(tables), count)))
        return quality;
    // The raw, still compressed bytes are read: a JPEG stream's quantization tables come near its
    // start, so the first 64 KiB are enough to look in.
    QByteArray strip(64 * 1024, '\0');
    const tmsize_t got = TIFFIsTiled(tiff) ? TIFFReadRawTile(tiff, 0, strip.data(), strip.size())
                                           : TIFFReadRawStrip(tiff, 0, strip.data(), strip.size());
    return got > 0 ? EstimateJPEGQuality(QByteArrayView(strip).first(got)) : 0;
  } catch (const ETIFFError&) {
    return 0;
  }
}

void TTIFFCodec::Check(const QByteArray& picture) {
  // The page is decoded in full and thrown away; damage shows as an exception. The layout is a
  // local one, so the one kept for the next encode is untouched.
  QImage raster;
  TTIFFLayout layout;
  DecodeFirstPage(picture, raster, layout);
}

void TTIFFCodec::Transcode(const QByteArray& picture, int quality, bool optimize, const TDrawStrip& draw) {
  QImage raster;
  // The raster keeps 16 bits a sample here, unlike in Decode, so such a page can be written back
  // at its own depth. The layout goes to FLayout, where Encode picks it up.
  DecodeFirstPage(picture, raster, FLayout);
  FHaveLayout = true;
  draw(raster, 0);
  Encode(raster, quality, optimize);
}

void TTIFFCodec::Decode(const QByteArray& picture, QImage& raster) {
  DecodeFirstPage(picture, raster, FLayout);
  FHaveLayout = true;
  // Callers get 8 bits a sample. FLayout still says 16, but OutputLayout takes the depth from the
  // raster, so encoding this one writes 8.
  if (raster.depth() == 64)
    raster = raster.convertToFormat(raster.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

void TTIFFCodec::Encode(const QImage& raster, int quality, bool) {
  // Emptied first, so that after a failed encode Output does not return the previous picture.
  FOutput.clear();
  TTIFFLayout source;  // a picture of another format: 8-bit RGB, LZW with the horizontal predictor
  source.Predictor = PREDICTOR_HORIZONTAL;
  source.RowsPerStrip = 64;
  try {
    // A quality of 0 or less means 90; it matters only when the page is written as JPEG.
    FOutput = EncodeTIFFPicture(raster, FHaveLayout ? FLayout : source, quality > 0 ? quality : 90, &FOutputGray);
  } catch (const ETIFFError& e) {
    throw EPictureEncodeError(e.what());
  }
}

void TTIFFCodec::DecodeScaled(const QByteArray& picture, int scale, QImage& raster) const {
  QImage whole;
  TTIFFLayout layout;
  // The page is decoded at full size whatever the scale, so the pixel limit applies to the whole
  // picture. Alpha and the extra depth are dropped before the reduction.
  DecodeFirstPage(picture, whole, layout);
  raster = ReducedForPreview(whole.convertToFormat(QImage::Format_RGB32), scale);
}
