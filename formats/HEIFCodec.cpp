// HEIFCodec: the primary picture through libheif, whole.
#include "formats/HEIFCodec.h"

#include <QRgba64>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/JPEGLib.h"

namespace {

// No side longer than JPEG allows: the library's own limit is per side, and
// the pixel count is checked here before anything is decoded.
constexpr int kMaxSide = 65535;

qint64 LimitOr(qint64 pixels) { return pixels > 0 ? pixels : JPEGLib::MaxDecodePixels(); }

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

// Bits per pixel of pictures x265 coded at qualities 10, 20, ... 90 and 95
// through the library: the geometric mean over camera photos of several
// kinds (fine detail needs up to twice these, smooth scenes half).
constexpr struct {
  double BitsPerPixel;
  int Quality;
} kQualityTable[] = {{0.071, 10}, {0.145, 20}, {0.296, 30}, {0.58, 40}, {1.07, 50},
                     {1.55, 60},  {2.06, 70},  {2.86, 80},  {4.18, 90}, {4.6, 95}};

}  // namespace

void CheckHEIF(const heif_error& error) {
  if (error.code == heif_error_Ok) return;
  if (error.code == heif_error_Memory_allocation_error && error.subcode != heif_suberror_Security_limit_exceeded)
    throw std::bad_alloc();
  const QByteArray message = QByteArray(error.message ? error.message : "").trimmed();
  throw std::runtime_error(message.isEmpty() ? "damaged HEIF file" : message.toLower().toStdString());
}

THEIFFile::THEIFFile(QByteArrayView bytes, qint64 maxPixels) : FContext(heif_context_alloc()) {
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

QImage THEIFCodec::DecodeWhole(QByteArrayView picture, bool* av1, int* bitDepth) const {
  const THEIFFile file(picture, FPixelLimit);
  const bool alpha = file.HasAlpha();
  const bool deep = file.BitDepth() > 8;
  const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                  : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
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

int THEIFCodec::EstimateQuality(QByteArrayView picture) const {
  try {
    const THEIFFile file(picture, FPixelLimit);
    // What the file holds beyond the coded picture is small beside it but
    // for the metadata, which is taken off.
    qint64 coded = picture.size();
    const int count = heif_image_handle_get_number_of_metadata_blocks(file.Primary(), nullptr);
    std::vector<heif_item_id> ids(size_t(std::max(count, 0)));
    heif_image_handle_get_list_of_metadata_block_IDs(file.Primary(), nullptr, ids.data(), count);
    for (heif_item_id id : ids) coded -= qint64(heif_image_handle_get_metadata_size(file.Primary(), id));
    coded -= qint64(heif_image_handle_get_raw_color_profile_size(file.Primary()));
    const qint64 pixels = qint64(file.Size().width()) * file.Size().height();
    return HEIFQualityForBitsPerPixel(double(std::max<qint64>(coded, 1)) * 8 / double(pixels));
  } catch (const std::exception&) {
    return 0;
  }
}

void THEIFCodec::Check(const QByteArray& picture) { DecodeWhole(picture); }

void THEIFCodec::Transcode(const QByteArray& picture, int quality, bool optimize, const TDrawStrip& draw) {
  Q_UNUSED(optimize);
  FPicture = QImage();
  QImage raster = DecodeWhole(picture, &FAV1, &FBitDepth);
  // The AV1 encoder here stops the program on deeper 4:2:0 pictures.
  if (FAV1) FBitDepth = 8;
  draw(raster, 0);
  FPicture = std::move(raster);
  FQuality = quality;
}

void THEIFCodec::Decode(const QByteArray& picture, QImage& raster) {
  raster = DecodeWhole(picture);
  if (raster.depth() > 32) raster.convertTo(raster.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

void THEIFCodec::Encode(const QImage& raster, int quality, bool optimize) {
  Q_UNUSED(optimize);
  FPicture = raster;
  FQuality = quality > 0 ? quality : 75;
  FBitDepth = raster.depth() > 32 ? 10 : 8;
  FAV1 = false;
}

bool THEIFCodec::EditInPlace(const QByteArray&, const QRect&, bool, const TDrawRegion&, QString& reencoded, QString&) {
  reencoded = QStringLiteral("lossless mode is for JPEG photos");
  return false;
}

int THEIFCodec::ScaleFor(QSize size, QSize wanted) const {
  for (int scale : {8, 4, 2})
    if ((size.width() + scale - 1) / scale >= wanted.width() && (size.height() + scale - 1) / scale >= wanted.height())
      return scale;
  return 1;
}

void THEIFCodec::DecodeScaled(const QByteArray& picture, int scale, QImage& raster) const {
  QImage whole = DecodeWhole(picture);
  whole.convertTo(QImage::Format_RGB32);
  if (scale <= 1) {
    raster = std::move(whole);
    return;
  }
  const QSize size((whole.width() + scale - 1) / scale, (whole.height() + scale - 1) / scale);
  raster = whole.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
