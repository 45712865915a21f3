// HEIFCodec: the primary picture through libheif, whole.
#include "formats/HEIFCodec.h"

#include <QHashFunctions>
#include <QRgba64>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/PictureLimits.h"

namespace {

// No side longer than JPEG allows: the library's own limit is per side, and
// the pixel count is checked here before anything is decoded.
constexpr int kMaxSide = 65535;

qint64 LimitOr(qint64 pixels) { return pixels > 0 ? pixels : MaxDecodePixels(); }

bool HasBrand(QByteArrayView bytes, const char* brand) {
  return heif_has_compatible_brand(reinterpret_cast<const uint8_t*>(bytes.data()),
                                   int(std::min<qsizetype>(bytes.size(), 4096)), brand) == 1;
}

// 10- and 12-bit samples spread over 16 bits, and back.
quint16 Widened(quint16 value, int bits) {
  value = std::min<quint16>(value, quint16((1 << bits) - 1));
  return quint16((value << (16 - bits)) | (value >> (2 * bits - 16)));
}
quint16 Narrowed(quint16 value, int bits) { return quint16(value >> (16 - bits)); }

QImage RasterOf(const heif_image* image, bool alpha) {
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  const int width = heif_image_get_width(image, heif_channel_interleaved);
  const int height = heif_image_get_height(image, heif_channel_interleaved);
  const int bits = heif_image_get_bits_per_pixel_range(image, heif_channel_interleaved);
  if (!plane || width <= 0 || height <= 0) throw std::runtime_error("the picture did not decode");
  const int channels = alpha ? 4 : 3;
  if (bits > 8) {
    QImage raster(width, height, alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
    if (raster.isNull()) throw std::bad_alloc();
    for (int y = 0; y < height; ++y) {
      const auto* in = reinterpret_cast<const quint16*>(plane + qsizetype(y) * stride);
      auto* out = reinterpret_cast<QRgba64*>(raster.scanLine(y));
      for (int x = 0; x < width; ++x, in += channels)
        out[x] = QRgba64::fromRgba64(Widened(in[0], bits), Widened(in[1], bits), Widened(in[2], bits),
                                     alpha ? Widened(in[3], bits) : 0xFFFF);
    }
    return raster;
  }
  QImage raster(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (raster.isNull()) throw std::bad_alloc();
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = plane + qsizetype(y) * stride;
    auto* out = reinterpret_cast<QRgb*>(raster.scanLine(y));
    for (int x = 0; x < width; ++x, in += channels) out[x] = qRgba(in[0], in[1], in[2], alpha ? in[3] : 255);
  }
  return raster;
}

// Reads the bits of an HEVC parameter set, its emulation prevention bytes
// taken out; past the end every read fails.
class TBitReader {
 public:
  explicit TBitReader(QByteArrayView nal) {
    for (qsizetype i = 0, zeros = 0; i < nal.size(); ++i) {
      const uchar b = uchar(nal[i]);
      if (zeros >= 2 && b == 3) {
        zeros = 0;
        continue;
      }
      zeros = b == 0 ? zeros + 1 : 0;
      FBytes.append(char(b));
    }
  }
  bool Ok() const { return FOk; }
  quint32 Bits(int count) {
    quint32 value = 0;
    for (int i = 0; i < count; ++i) {
      if (FBit >= quint64(FBytes.size()) * 8) {
        FOk = false;
        return 0;
      }
      value = (value << 1) | ((uchar(FBytes[qsizetype(FBit / 8)]) >> (7 - FBit % 8)) & 1);
      ++FBit;
    }
    return value;
  }
  void Skip(int count) {
    for (; count > 16; count -= 16) Bits(16);
    Bits(count);
  }
  quint32 Golomb() {
    int zeros = 0;
    while (FOk && Bits(1) == 0)
      if (++zeros > 31) FOk = false;
    return FOk ? ((1u << zeros) - 1) + Bits(zeros) : 0;
  }

 private:
  QByteArray FBytes;
  quint64 FBit = 0;
  bool FOk = true;
};

// The picture size an HEVC sequence parameter set declares (empty when it
// cannot be read): what the decoder allocates its frames by, whatever the
// file's boxes say.
QSize SequenceSize(QByteArrayView nal) {
  TBitReader in(nal);
  in.Skip(16 + 4);  // NAL header, video parameter set
  const int subLayers = int(in.Bits(3));
  in.Skip(1 + 96);  // the general profile, tier and level
  bool profile[8] = {}, level[8] = {};
  for (int i = 0; i < subLayers; ++i) {
    profile[i] = in.Bits(1);
    level[i] = in.Bits(1);
  }
  if (subLayers > 0) in.Skip(2 * (8 - subLayers));
  for (int i = 0; i < subLayers; ++i) in.Skip((profile[i] ? 88 : 0) + (level[i] ? 8 : 0));
  in.Golomb();
  if (in.Golomb() == 3) in.Skip(1);
  const quint32 width = in.Golomb(), height = in.Golomb();
  if (!in.Ok() || width > 1u << 20 || height > 1u << 20) return in.Ok() ? QSize(1 << 20, 1 << 20) : QSize();
  return QSize(int(width), int(height));
}

// The largest picture any hvcC box of the data declares in its sequence
// parameter sets, in pixels.
qint64 LargestSequence(QByteArrayView bytes) {
  qint64 largest = 0;
  for (qsizetype at = bytes.indexOf("hvcC"); at >= 4; at = bytes.indexOf("hvcC", at + 4)) {
    const qsizetype end = std::min<qsizetype>(bytes.size(), at - 4 + qFromBigEndian<quint32>(bytes.data() + at - 4));
    qsizetype p = at + 4 + 22;  // the configuration's fixed fields
    if (p >= end) continue;
    int arrays = uchar(bytes[p++]);
    for (; arrays > 0 && p + 3 <= end; --arrays) {
      const int type = uchar(bytes[p]) & 0x3F;
      int units = qFromBigEndian<quint16>(bytes.data() + p + 1);
      p += 3;
      for (; units > 0 && p + 2 <= end; --units) {
        const qsizetype length = qFromBigEndian<quint16>(bytes.data() + p);
        p += 2;
        if (p + length > end) break;
        if (type == 33) {
          const QSize size = SequenceSize(bytes.sliced(p, length));
          largest = std::max(largest, qint64(size.width()) * size.height());
        }
        p += length;
      }
    }
  }
  return largest;
}

// Big-endian fields read in turn; past the end every read fails and gives 0.
class TFields {
 public:
  explicit TFields(QByteArrayView data, qsizetype at = 0) : FData(data), FAt(at) {}
  bool Ok() const { return FOk; }
  qsizetype At() const { return FAt; }
  quint64 Read(int bytes) {
    if (bytes < 0 || bytes > 8 || FAt + bytes > FData.size()) {
      FOk = false;
      return 0;
    }
    quint64 value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | uchar(FData[FAt++]);
    return value;
  }

 private:
  QByteArrayView FData;
  qsizetype FAt;
  bool FOk = true;
};

struct TBox {
  QByteArrayView Type, Body;
  qsizetype BodyAt = 0;  // in the data the box was read from
};

std::vector<TBox> BoxesIn(QByteArrayView data) {
  std::vector<TBox> boxes;
  for (qsizetype at = 0; at + 8 <= data.size() && boxes.size() < 4096;) {
    TFields f(data, at);
    quint64 size = f.Read(4);
    f.Read(4);
    if (size == 1) size = f.Read(8);
    if (size == 0) size = quint64(data.size() - at);
    const qsizetype header = f.At() - at;
    if (!f.Ok() || size < quint64(header) || size > quint64(data.size() - at)) break;
    boxes.push_back({data.sliced(at + 4, 4), data.sliced(f.At(), qsizetype(size) - header), f.At()});
    at += qsizetype(size);
  }
  return boxes;
}

const TBox* Find(const std::vector<TBox>& boxes, const char* type) {
  for (const TBox& box : boxes)
    if (box.Type == QByteArrayView(type, 4)) return &box;
  return nullptr;
}

// The ids of the items that are derived pictures (grids, overlays): the
// library makes their canvas as large as their own data says.
struct TDerived {
  quint32 Id;
  bool Grid;  // else an overlay
};

std::vector<TDerived> DerivedItems(const TBox& iinf) {
  std::vector<TDerived> ids;
  const int version = iinf.Body.isEmpty() ? 0 : uchar(iinf.Body[0]);
  const qsizetype entries = 4 + (version == 0 ? 2 : 4);
  if (iinf.Body.size() < entries) return ids;
  for (const TBox& infe : BoxesIn(iinf.Body.sliced(entries))) {
    if (infe.Type != "infe" || infe.Body.isEmpty()) continue;
    TFields f(infe.Body);
    const int v = int(f.Read(1));
    f.Read(3);
    if (v < 2) continue;
    const quint32 id = quint32(f.Read(v == 2 ? 2 : 4));
    f.Read(2);
    const quint64 type = f.Read(4);
    if (f.Ok() && (type == 0x67726964 /* grid */ || type == 0x696F766C /* iovl */))
      ids.push_back({id, type == 0x67726964});
  }
  return ids;
}

// Where each item's data begins: in the file (construction 0) or in the idat box (1).
struct TItemStart {
  quint32 Id = 0;
  int Construction = 0;
  quint64 Offset = 0;
};

std::vector<TItemStart> ItemStarts(const TBox& iloc) {
  std::vector<TItemStart> starts;
  TFields f(iloc.Body);
  const int version = int(f.Read(1));
  f.Read(3);
  const int sizes = int(f.Read(1)), more = int(f.Read(1));
  const int offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = more >> 4;
  const int indexSize = version >= 1 ? more & 15 : 0;
  const quint64 count = f.Read(version < 2 ? 2 : 4);
  for (quint64 i = 0; i < count && f.Ok() && starts.size() < 4096; ++i) {
    TItemStart start;
    start.Id = quint32(f.Read(version < 2 ? 2 : 4));
    if (version >= 1) start.Construction = int(f.Read(2) & 15);
    f.Read(2);
    const quint64 base = f.Read(baseSize);
    const quint64 extents = f.Read(2);
    for (quint64 e = 0; e < extents && f.Ok(); ++e) {
      f.Read(indexSize);
      const quint64 offset = f.Read(offsetSize);
      f.Read(lengthSize);
      if (e == 0) start.Offset = base + offset;
    }
    if (f.Ok()) starts.push_back(start);
  }
  return starts;
}

// The largest canvas a grid or overlay item of the file declares, in pixels.
qint64 LargestCanvas(QByteArrayView bytes) {
  const std::vector<TBox> top = BoxesIn(bytes);
  const TBox* meta = Find(top, "meta");
  if (!meta || meta->Body.size() < 4) return 0;
  const std::vector<TBox> boxes = BoxesIn(meta->Body.sliced(4));
  const TBox* iinf = Find(boxes, "iinf");
  const TBox* iloc = Find(boxes, "iloc");
  const TBox* idat = Find(boxes, "idat");
  if (!iinf || !iloc) return 0;
  const std::vector<TDerived> derived = DerivedItems(*iinf);
  qint64 largest = 0;
  for (const TItemStart& start : ItemStarts(*iloc)) {
    const auto item = std::find_if(derived.begin(), derived.end(), [&](const TDerived& d) { return d.Id == start.Id; });
    if (item == derived.end()) continue;
    const QByteArrayView data = start.Construction == 1 ? (idat ? idat->Body : QByteArrayView()) : bytes;
    if (start.Construction > 1 || start.Offset >= quint64(data.size())) continue;
    TFields f(data, qsizetype(start.Offset));
    f.Read(1);
    const bool wide = f.Read(1) & 1;
    f.Read(item->Grid ? 2 : 8);  // a grid's rows and columns, an overlay's fill colour
    const quint64 width = f.Read(wide ? 4 : 2), height = f.Read(wide ? 4 : 2);
    if (f.Ok()) largest = std::max(largest, qint64(std::min<quint64>(width * height, quint64(1) << 62)));
  }
  return largest;
}

// The largest picture the decoders may be made to allocate: by the sequence
// parameter sets of the item properties (in the meta box, never the coded
// data, where the same letters may turn up by chance) and by the canvases.
qint64 LargestDeclared(QByteArrayView bytes) {
  const std::vector<TBox> top = BoxesIn(bytes);
  const TBox* meta = Find(top, "meta");
  return std::max(meta ? LargestSequence(meta->Body) : 0, LargestCanvas(bytes));
}

// Bits per pixel of pictures x265 coded at qualities 10, 20, ... 90 and 95
// through the library: the geometric mean over camera photos of several
// kinds (fine detail needs up to twice these, smooth scenes half).
constexpr struct {
  double BitsPerPixel;
  int Quality;
} kQualityTable[] = {{0.071, 10}, {0.145, 20}, {0.296, 30}, {0.58, 40}, {1.07, 50},
                     {1.55, 60},  {2.06, 70},  {2.86, 80},  {4.18, 90}, {4.6, 95}};

// What the file holds beyond the coded picture is small beside it but for
// the metadata, which is taken off.
qint64 CodedBytes(const THEIFFile& file, qint64 fileBytes) {
  qint64 coded = fileBytes;
  const int count = heif_image_handle_get_number_of_metadata_blocks(file.Primary(), nullptr);
  std::vector<heif_item_id> ids(size_t(std::max(count, 0)));
  heif_image_handle_get_list_of_metadata_block_IDs(file.Primary(), nullptr, ids.data(), count);
  for (heif_item_id id : ids) coded -= qint64(heif_image_handle_get_metadata_size(file.Primary(), id));
  return coded - qint64(heif_image_handle_get_raw_color_profile_size(file.Primary()));
}

// Tiles from all over the picture in one small mosaic (the whole picture
// when it is small already).
QImage ProbeSample(const QImage& picture) {
  constexpr int kTiles = 6, kTile = 96;
  if (picture.width() <= kTiles * kTile * 2 || picture.height() <= kTiles * kTile * 2) return picture;
  QImage sample(kTiles * kTile, kTiles * kTile, picture.format());
  for (int ty = 0; ty < kTiles; ++ty)
    for (int tx = 0; tx < kTiles; ++tx) {
      const int x0 = (picture.width() - kTile) * (2 * tx + 1) / (2 * kTiles);
      const int y0 = (picture.height() - kTile) * (2 * ty + 1) / (2 * kTiles);
      const int bytes = kTile * picture.depth() / 8;
      for (int y = 0; y < kTile; ++y)
        std::memcpy(sample.scanLine(ty * kTile + y) + tx * bytes,
                    picture.constScanLine(y0 + y) + x0 * picture.depth() / 8, size_t(bytes));
    }
  return sample;
}

// The bytes the sample takes at the quality; 0 when it cannot be encoded.
qint64 ProbeBytes(const QImage& sample, int bitDepth, bool av1, int quality) {
  UseHEIFLibrary();
  const THEIFPtr<heif_context> context(heif_context_alloc());
  heif_encoder* made = nullptr;
  if (!context ||
      heif_context_get_encoder_for_format(context.get(), av1 ? heif_compression_AV1 : heif_compression_HEVC, &made)
              .code != heif_error_Ok)
    return 0;
  const THEIFPtr<heif_encoder> encoder(made);
  heif_encoder_set_lossy_quality(made, quality);
  const THEIFPtr<heif_image> image = HEIFImageOf(sample, bitDepth);
  if (heif_context_encode_image(context.get(), image.get(), made, nullptr, nullptr).code != heif_error_Ok) return 0;
  return HEIFFileBytes(context.get()).size();
}

}  // namespace

void UseHEIFLibrary() {
  static const bool ready = [] { return heif_init(nullptr).code == heif_error_Ok; }();
  Q_UNUSED(ready);
}

void CheckHEIF(const heif_error& error) {
  if (error.code == heif_error_Ok) return;
  if (error.code == heif_error_Memory_allocation_error && error.subcode != heif_suberror_Security_limit_exceeded)
    throw std::bad_alloc();
  const QByteArray message = QByteArray(error.message ? error.message : "").trimmed();
  throw std::runtime_error(message.isEmpty() ? "damaged HEIF file" : message.toLower().toStdString());
}

THEIFFile::THEIFFile(QByteArrayView bytes, qint64 maxPixels) : FContext((UseHEIFLibrary(), heif_context_alloc())) {
  if (!FContext) throw std::bad_alloc();
  heif_context_set_maximum_image_size_limit(FContext.get(), int(std::min<qint64>(LimitOr(maxPixels), kMaxSide)));
  CheckHEIF(heif_context_read_from_memory_without_copy(FContext.get(), bytes.data(), size_t(bytes.size()), nullptr));
  heif_image_handle* primary = nullptr;
  CheckHEIF(heif_context_get_primary_image_handle(FContext.get(), &primary));
  FPrimary.reset(primary);
  const QSize size = Size();
  if (size.isEmpty()) throw std::runtime_error("the picture has no size");
  if (qint64(size.width()) * size.height() > LimitOr(maxPixels))
    throw std::runtime_error("picture too large to decode");
  FAV1 = HasBrand(bytes, "avif") || HasBrand(bytes, "avis");
}

QSize THEIFFile::Size() const {
  return QSize(heif_image_handle_get_width(FPrimary.get()), heif_image_handle_get_height(FPrimary.get()));
}

int THEIFFile::BitDepth() const { return std::max(8, heif_image_handle_get_luma_bits_per_pixel(FPrimary.get())); }

bool THEIFFile::HasAlpha() const { return heif_image_handle_has_alpha_channel(FPrimary.get()) != 0; }

THEIFPtr<heif_image> HEIFImageOf(const QImage& raster, int bitDepth) {
  const bool alpha = raster.hasAlphaChannel();
  const bool deep = bitDepth > 8;
  const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                  : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  heif_image* made = nullptr;
  CheckHEIF(heif_image_create(raster.width(), raster.height(), heif_colorspace_RGB, chroma, &made));
  THEIFPtr<heif_image> image(made);
  CheckHEIF(heif_image_add_plane(made, heif_channel_interleaved, raster.width(), raster.height(), deep ? bitDepth : 8));
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(made, heif_channel_interleaved, &stride);
  const int channels = alpha ? 4 : 3;
  const QImage source = raster.convertToFormat(deep ? (alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64)
                                                    : (alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32));
  for (int y = 0; y < source.height(); ++y) {
    uint8_t* row = plane + qsizetype(y) * stride;
    if (deep) {
      const auto* in = reinterpret_cast<const QRgba64*>(source.constScanLine(y));
      auto* out = reinterpret_cast<quint16*>(row);
      for (int x = 0; x < source.width(); ++x, out += channels) {
        out[0] = Narrowed(in[x].red(), bitDepth);
        out[1] = Narrowed(in[x].green(), bitDepth);
        out[2] = Narrowed(in[x].blue(), bitDepth);
        if (alpha) out[3] = Narrowed(in[x].alpha(), bitDepth);
      }
    } else {
      const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
      for (int x = 0; x < source.width(); ++x, row += channels) {
        row[0] = uint8_t(qRed(in[x]));
        row[1] = uint8_t(qGreen(in[x]));
        row[2] = uint8_t(qBlue(in[x]));
        if (alpha) row[3] = uint8_t(qAlpha(in[x]));
      }
    }
  }
  return image;
}

int HEIFQualityForBitsPerPixel(double bitsPerPixel) {
  if (!(bitsPerPixel > 0)) return 0;
  const auto& first = kQualityTable[0];
  const auto& last = kQualityTable[std::size(kQualityTable) - 1];
  if (bitsPerPixel <= first.BitsPerPixel) return first.Quality;
  if (bitsPerPixel >= last.BitsPerPixel) return last.Quality;
  for (size_t i = 1; i < std::size(kQualityTable); ++i) {
    const auto& a = kQualityTable[i - 1];
    const auto& b = kQualityTable[i];
    if (bitsPerPixel > b.BitsPerPixel) continue;
    // Size grows about exponentially with the quality: interpolated on its logarithm.
    const double t = std::log(bitsPerPixel / a.BitsPerPixel) / std::log(b.BitsPerPixel / a.BitsPerPixel);
    return int(std::lround(a.Quality + t * (b.Quality - a.Quality)));
  }
  return last.Quality;
}

double HEIFBitsPerPixelAt(int quality) {
  const auto& first = kQualityTable[0];
  if (quality <= first.Quality) return first.BitsPerPixel;
  for (size_t i = 1; i < std::size(kQualityTable); ++i) {
    const auto& a = kQualityTable[i - 1];
    const auto& b = kQualityTable[i];
    if (quality > b.Quality) continue;
    const double t = double(quality - a.Quality) / (b.Quality - a.Quality);
    return a.BitsPerPixel * std::pow(b.BitsPerPixel / a.BitsPerPixel, t);
  }
  return kQualityTable[std::size(kQualityTable) - 1].BitsPerPixel;
}

namespace {

heif_error AppendTo(heif_context*, const void* data, size_t size, void* userdata) {
  static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

}  // namespace

QByteArray HEIFFileBytes(heif_context* context) {
  QByteArray out;
  heif_writer writer{1, AppendTo};
  CheckHEIF(heif_context_write(context, &writer, &out));
  return out;
}

QImage THEIFCodec::DecodeWhole(QByteArrayView picture, bool* av1, int* bitDepth) const {
  const THEIFFile file(picture, FPixelLimit);
  const bool alpha = file.HasAlpha();
  const bool deep = file.BitDepth() > 8;
  const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                  : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  // The decoders size their frames by the coded stream, and grids and
  // overlays their canvas by their own data, not by the boxes checked so far.
  if (LargestDeclared(picture) > LimitOr(FPixelLimit)) throw std::runtime_error("picture too large to decode");
  // The rotation, mirroring and crop are applied: the picture as a viewer shows it.
  heif_image* decoded = nullptr;
  CheckHEIF(heif_decode_image(file.Primary(), &decoded, heif_colorspace_RGB, chroma, nullptr));
  const THEIFPtr<heif_image> image(decoded);
  if (av1) *av1 = file.AV1();
  if (bitDepth) *bitDepth = std::min(file.BitDepth(), 12);
  return RasterOf(decoded, alpha);
}

qint64 THEIFCodec::MemoryBeyondStrips(QByteArrayView picture, bool drawn, bool inPlace, bool optimize) const {
  Q_UNUSED(inPlace);
  Q_UNUSED(optimize);
  try {
    const THEIFFile file(picture, FPixelLimit);
    const qint64 pixels = qint64(file.Size().width()) * file.Size().height();
    const qint64 sample = file.BitDepth() > 8 ? 2 : 1;
    // The decoder's planes and its interleaved picture, then the raster;
    // drawn, the encoder's picture, its 4:2:0 planes and x265's own working
    // memory (a few frames' worth).
    const qint64 decoding = pixels * sample * (3 + 4) + pixels * 4 * sample;
    const qint64 encoding = drawn ? pixels * sample * (4 + 2) + pixels * 8 : 0;
    return decoding + encoding;
  } catch (const std::exception&) {
    return 0;  // it will not decode far
  }
}

size_t THEIFCodec::KeyOf(QByteArrayView picture) {
  const qsizetype edge = std::min<qsizetype>(picture.size(), 4096);
  return qHashMulti(0, picture.size(), QByteArrayView(picture.first(edge)), QByteArrayView(picture.last(edge)));
}

int THEIFCodec::EstimateQuality(QByteArrayView picture) const {
  const size_t key = KeyOf(picture);
  if (FDecoded.Key == key && FDecoded.Quality > 0) return FDecoded.Quality;
  try {
    const THEIFFile file(picture, FPixelLimit);
    const qint64 pixels = qint64(file.Size().width()) * file.Size().height();
    const double target = double(std::max<qint64>(CodedBytes(file, picture.size()), 1)) * 8 / double(pixels);
    TDecoded decoded;
    decoded.Raster = DecodeWhole(picture, &decoded.AV1, &decoded.BitDepth);
    if (decoded.AV1) decoded.BitDepth = 8;
    // The table holds for pictures of common detail; a sample of this one,
    // encoded at the guess and once more at the corrected guess, tells how
    // much more or less its detail costs (and what coding it again costs,
    // which is less than coding the camera's original).
    const QImage sample = ProbeSample(decoded.Raster);
    const double samplePixels = double(sample.width()) * sample.height();
    int quality = HEIFQualityForBitsPerPixel(target);
    for (int round = 0; round < 2; ++round) {
      const qint64 bytes = ProbeBytes(sample, decoded.BitDepth, decoded.AV1, quality);
      if (bytes <= 0) break;
      const double detail = double(bytes) * 8 / samplePixels / HEIFBitsPerPixelAt(quality);
      quality = HEIFQualityForBitsPerPixel(target / detail);
    }
    decoded.Quality = quality;
    decoded.Key = key;
    FDecoded = std::move(decoded);
    return quality;
  } catch (const std::exception&) {
    return 0;
  }
}

QImage THEIFCodec::TakeDecoded(QByteArrayView picture, bool* av1, int* bitDepth) {
  if (FDecoded.Raster.isNull() || FDecoded.Key != KeyOf(picture)) return DecodeWhole(picture, av1, bitDepth);
  *av1 = FDecoded.AV1;
  *bitDepth = FDecoded.BitDepth;
  return std::exchange(FDecoded.Raster, QImage());  // decoded for the estimate just now
}

void THEIFCodec::Check(const QByteArray& picture) {
  bool av1 = false;
  int bitDepth = 8;
  TakeDecoded(picture, &av1, &bitDepth);
}

void THEIFCodec::Transcode(const QByteArray& picture, int quality, bool optimize, const TDrawStrip& draw) {
  Q_UNUSED(optimize);
  FPicture = QImage();
  QImage raster = TakeDecoded(picture, &FAV1, &FBitDepth);
  // The AV1 encoder here stops the program on deeper 4:2:0 pictures.
  if (FAV1) FBitDepth = 8;
  draw(raster, 0);
  FPicture = std::move(raster);
  FQuality = quality;
}

void THEIFCodec::Decode(const QByteArray& picture, QImage& raster) {
  bool av1 = false;
  int bitDepth = 8;
  raster = TakeDecoded(picture, &av1, &bitDepth);
  if (raster.depth() > 32) raster.convertTo(raster.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

void THEIFCodec::Encode(const QImage& raster, int quality, bool optimize) {
  Q_UNUSED(optimize);
  FPicture = raster;
  FQuality = quality > 0 ? quality : 75;
  FBitDepth = raster.depth() > 32 ? 10 : 8;
  FAV1 = false;
}

void THEIFCodec::DecodeScaled(const QByteArray& picture, int scale, QImage& raster) const {
  raster = ReducedForPreview(DecodeWhole(picture).convertToFormat(QImage::Format_RGB32), scale);
}
