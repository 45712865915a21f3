// WebPCodec: libwebp's decoder and encoder on whole rasters, and the VP8
// frame header read by hand for the quality estimate.
#include "formats/WebPCodec.h"

#include <QCoreApplication>

#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "formats/WebPContainer.h"
#include "platform/Machine.h"
#include "platform/PictureLimits.h"
#include "platform/Raster.h"

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("WebP", text); }

const uint8_t* Data(QByteArrayView bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

// libwebp's byte orders that match QImage's 32-bit formats in memory.
constexpr WEBP_CSP_MODE kRasterMode = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;

QString DecodeFailure(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return QString::fromLatin1(kNoMemoryText);
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return Tr(QT_TRANSLATE_NOOP("WebP", "the WebP picture is cut short"));
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return Tr(QT_TRANSLATE_NOOP("WebP", "the WebP picture uses a feature that is not supported"));
    default:
      return Tr(QT_TRANSLATE_NOOP("WebP", "damaged WebP picture"));
  }
}

// The picture's header, refused when it is animated or larger than a run may decode.
WebPBitstreamFeatures Features(QByteArrayView bytes) {
  WebPBitstreamFeatures f;
  const VP8StatusCode status = WebPGetFeatures(Data(bytes), size_t(bytes.size()), &f);
  if (status != VP8_STATUS_OK) throw std::runtime_error(DecodeFailure(status).toStdString());
  if (f.has_animation)
    throw std::runtime_error(Tr(QT_TRANSLATE_NOOP("WebP", "animated WebP pictures are not supported")).toStdString());
  if (qint64(f.width) * f.height > MaxDecodePixels())
    throw std::runtime_error(Tr(QT_TRANSLATE_NOOP("WebP", "the picture is too large to decode")).toStdString());
  return f;
}

// Decodes into a raster of the picture's size or, with scaled, of that size
// (libwebp's scaler averages the pixels each output pixel covers).
QImage DecodeWebP(QByteArrayView bytes, QSize scaled = QSize()) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) throw std::runtime_error("libwebp version mismatch");
  config.input = Features(bytes);
  const QSize size = scaled.isEmpty() ? QSize(config.input.width, config.input.height) : scaled;
  if (!scaled.isEmpty()) {
    config.options.use_scaling = 1;
    config.options.scaled_width = size.width();
    config.options.scaled_height = size.height();
  }
  QImage raster = NewRaster(size, config.input.has_alpha ? QImage::Format_ARGB32 : kPhotoRasterFormat);
  config.output.colorspace = kRasterMode;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = raster.bits();
  config.output.u.RGBA.stride = int(raster.bytesPerLine());
  config.output.u.RGBA.size = size_t(raster.sizeInBytes());
  const VP8StatusCode status = WebPDecode(Data(bytes), size_t(bytes.size()), &config);
  WebPFreeDecBuffer(&config.output);  // external memory: frees nothing of the raster
  if (status != VP8_STATUS_OK) throw std::runtime_error(DecodeFailure(status).toStdString());
  return raster;
}

QString EncodeFailure(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
      return QString::fromLatin1(kNoMemoryText);
    case VP8_ENC_ERROR_BAD_DIMENSION:
      return Tr(QT_TRANSLATE_NOOP("WebP", "the picture is too large for WebP"));
    case VP8_ENC_ERROR_FILE_TOO_BIG:
      return Tr(QT_TRANSLATE_NOOP("WebP", "the WebP file would be too large"));
    default:
      return Tr(QT_TRANSLATE_NOOP("WebP", "the WebP encoder failed (error %1)")).arg(int(error));
  }
}

// The raster's pixels into the picture (RGB32 or ARGB32, else converted first).
bool ImportRaster(WebPPicture& picture, const QImage& raster) {
  const bool alpha = raster.hasAlphaChannel();
  const QImage source = raster.convertToFormat(alpha ? QImage::Format_ARGB32 : kPhotoRasterFormat);
  picture.width = source.width();
  picture.height = source.height();
  if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
    const uint8_t* bits = source.constBits();
    const int stride = int(source.bytesPerLine());
    return alpha ? WebPPictureImportBGRA(&picture, bits, stride) : WebPPictureImportBGRX(&picture, bits, stride);
  }
  const QImage rgba = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
  return alpha ? WebPPictureImportRGBA(&picture, rgba.constBits(), int(rgba.bytesPerLine()))
               : WebPPictureImportRGBX(&picture, rgba.constBits(), int(rgba.bytesPerLine()));
}

// The raster as a WebP file: lossless keeps every pixel and the colour under
// transparent ones.
QByteArray EncodeWebP(const QImage& raster, bool lossless, int quality) {
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) throw EPictureEncodeError("libwebp version mismatch");
  config.lossless = lossless ? 1 : 0;
  config.exact = lossless ? 1 : 0;
  if (!lossless) config.quality = float(std::clamp(quality, 0, 100));
  picture.use_argb = lossless ? 1 : 0;
  const bool imported = ImportRaster(picture, raster);
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const bool ok = imported && WebPEncode(&config, &picture);
  const WebPEncodingError error = imported ? picture.error_code : VP8_ENC_ERROR_OUT_OF_MEMORY;
  WebPPictureFree(&picture);
  QByteArray out;
  if (ok) out = QByteArray(reinterpret_cast<const char*>(writer.mem), qsizetype(writer.size));
  WebPMemoryWriterClear(&writer);
  if (!ok) throw EPictureEncodeError(EncodeFailure(error).toStdString());
  return out;
}

// VP8's boolean entropy decoder, as far as the frame header needs it: bits
// past the partition's end read as zeros.
class TBoolReader {
 public:
  explicit TBoolReader(QByteArrayView bytes) : FBytes(bytes) { FValue = (Next() << 8) | Next(); }
  bool Bit(int probability = 128) {
    const quint32 split = 1 + (((FRange - 1) * quint32(probability)) >> 8);
    const bool one = FValue >= (split << 8);
    if (one) {
      FRange -= split;
      FValue -= split << 8;
    } else {
      FRange = split;
    }
    while (FRange < 128) {
      FValue = (FValue << 1) & 0xFFFF;
      FRange <<= 1;
      if (++FBits == 8) {
        FBits = 0;
        FValue |= Next();
      }
    }
    return one;
  }
  int Literal(int bits) {
    int v = 0;
    while (bits-- > 0) v = (v << 1) | int(Bit());
    return v;
  }
  int Signed(int bits) {
    const int magnitude = Literal(bits);
    return Bit() ? -magnitude : magnitude;
  }
  // A flag, then (when set) a signed value.
  int OptionalSigned(int bits) { return Bit() ? Signed(bits) : 0; }

 private:
  quint32 Next() { return FAt < FBytes.size() ? uchar(FBytes[FAt++]) : 0; }
  QByteArrayView FBytes;
  qsizetype FAt = 0;
  quint32 FValue = 0, FRange = 255;
  int FBits = 0;
};

// The quantiser index the key frame's macroblocks are coded with, averaged
// over its segments by the share the segment tree's probabilities give them;
// below 0 when the header cannot be read.
double MeanQuantiserIndex(QByteArrayView vp8) {
  if (vp8.size() < 10 || (uchar(vp8[0]) & 1) || QByteArrayView(vp8.sliced(3, 3)) != "\x9d\x01\x2a") return -1;
  const quint32 tag = uchar(vp8[0]) | (uchar(vp8[1]) << 8) | (uchar(vp8[2]) << 16);
  TBoolReader r(vp8.sliced(10, std::min<qsizetype>(tag >> 5, vp8.size() - 10)));
  r.Literal(2);  // colour space, clamping
  std::array<int, 4> segment{};
  std::array<int, 3> tree{255, 255, 255};
  bool segmented = false, absolute = false;
  if (r.Bit()) {
    const bool updateMap = r.Bit();
    if (r.Bit()) {
      segmented = true;
      absolute = r.Bit();
      for (int& q : segment) q = r.OptionalSigned(7);
      for (int i = 0; i < 4; ++i) r.OptionalSigned(6);  // loop filter levels
    }
    if (updateMap)
      for (int& p : tree) p = r.Bit() ? r.Literal(8) : 255;
  }
  r.Literal(1 + 6 + 3);  // filter type, level, sharpness
  if (r.Bit() && r.Bit())
    for (int i = 0; i < 8; ++i) r.OptionalSigned(6);  // loop filter deltas
  r.Literal(2);                                       // partitions
  const int base = r.Literal(7);
  if (!segmented) return base;
  const double p0 = tree[0] / 255.0, p1 = tree[1] / 255.0, p2 = tree[2] / 255.0;
  const std::array<double, 4> share{p0 * p1, p0 * (1 - p1), (1 - p0) * p2, (1 - p0) * (1 - p2)};
  double mean = 0;
  for (int i = 0; i < 4; ++i) mean += share[size_t(i)] * std::clamp(absolute ? segment[i] : base + segment[i], 0, 127);
  return mean;
}

// The mean quantiser index (in tenths) libwebp 1.2.4 gives photos at each
// quality from 1 to 100 with its default settings: measured by encoding
// photos and plasma fields at every quality and taking the median.
constexpr std::array<int, 100> kIndexAtQuality{
    1002, 942, 901, 869, 841, 817, 792, 773, 753, 739, 722, 706, 693, 677, 666, 652, 639, 629, 618, 608,
    598,  588, 580, 570, 560, 551, 543, 534, 526, 516, 509, 500, 493, 486, 477, 472, 463, 457, 451, 442,
    437,  431, 424, 416, 411, 404, 399, 393, 388, 382, 374, 370, 363, 359, 352, 348, 342, 336, 334, 326,
    324,  316, 312, 305, 302, 297, 292, 290, 282, 278, 273, 268, 265, 260, 255, 245, 229, 217, 206, 194,
    182,  170, 158, 148, 137, 126, 116, 106, 97,  86,  76,  68,  58,  48,  40,  29,  21,  12,  3,   0};

}  // namespace

int EstimateWebPQuality(QByteArrayView file) {
  try {
    const QByteArray bytes = QByteArray::fromRawData(file.data(), file.size());
    for (const TWebPChunk& c : WebPPictureChunks(ReadWebPChunks(bytes)))
      if (c.FourCC == "VP8 ") {
        const double index = MeanQuantiserIndex(c.Payload);
        if (index < 0) return 0;
        const auto nearest = std::min_element(kIndexAtQuality.begin(), kIndexAtQuality.end(), [&](int a, int b) {
          return std::abs(a - index * 10) < std::abs(b - index * 10);
        });
        return int(nearest - kIndexAtQuality.begin()) + 1;
      }
  } catch (const std::exception&) {
  }
  return 0;
}

qint64 TWebPCodec::MemoryBeyondStrips(QByteArrayView picture, bool drawn, bool inPlace, bool optimize) const {
  Q_UNUSED(inPlace);
  Q_UNUSED(optimize);
  WebPBitstreamFeatures f;
  if (WebPGetFeatures(Data(picture), size_t(picture.size()), &f) != VP8_STATUS_OK) return 0;
  const qint64 pixels = qint64(f.width) * f.height;
  // The decoded raster; drawn, the encoder's copy of it (YUV and its working
  // rows for lossy, ARGB with its hash chains and references for lossless).
  const qint64 raster = pixels * 4;
  if (!drawn) return raster;
  return raster + pixels * (f.format == 2 ? 20 : 8);
}

void TWebPCodec::Check(const QByteArray& picture) {
  FOutput.clear();
  DecodeWebP(picture);
}

void TWebPCodec::Transcode(const QByteArray& picture, int quality, bool optimize, const TDrawStrip& draw) {
  Q_UNUSED(optimize);
  FOutput.clear();
  const bool lossless = Features(picture).format == 2;
  QImage raster = DecodeWebP(picture);
  draw(raster, 0);
  FOutput = EncodeWebP(raster, lossless, quality);
}

void TWebPCodec::Decode(const QByteArray& picture, QImage& raster) { raster = DecodeWebP(picture); }

void TWebPCodec::Encode(const QImage& raster, int quality, bool optimize) {
  Q_UNUSED(optimize);
  FOutput.clear();
  FOutput = EncodeWebP(raster, false, quality > 0 ? quality : 90);
}

void TWebPCodec::DecodeScaled(const QByteArray& picture, int scale, QImage& raster) const {
  const WebPBitstreamFeatures f = Features(picture);
  const QSize size((f.width + scale - 1) / scale, (f.height + scale - 1) / scale);
  raster = DecodeWebP(picture, scale > 1 ? size : QSize()).convertToFormat(kPhotoRasterFormat);
}
