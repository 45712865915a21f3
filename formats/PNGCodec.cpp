// PNGCodec: libpng behind one codec.
//
// libpng reports a fatal error by calling its error function, which must not
// return: ours longjmps back to the plain routine that made the libpng call.
// Those routines (Start, ReadRows, ReadThrough, WriteRows) hold no C++ object
// with a destructor, so the longjmp skips nothing that needs cleaning up;
// their callers turn the failure into an exception. Memory is allocated
// outside them.
#include "formats/PNGCodec.h"

#include <QCoreApplication>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "formats/PNGContainer.h"
#include "platform/Machine.h"
#include "platform/PictureLimits.h"
#include "platform/Raster.h"

namespace {

// An ancillary chunk libpng reads whole (the decode keeps only tRNS and PLTE).
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t(8) << 20;
constexpr png_uint_32 kMaxCachedChunks = 128;
constexpr bool kLittleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;

QString Tr(const char* text) { return QCoreApplication::translate("TPNGCodec", text); }

// One decode or encode as libpng sees it: plain data only.
struct TPNGJob {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  char Message[256] = {};
  bool NoMemory = false;
  bool CutShort = false;
  bool TooLarge = false;
  qint64 PixelLimit = 0;
  // Reading.
  const unsigned char* In = nullptr;
  size_t InSize = 0, InPos = 0;
  // Writing.
  QByteArray* Out = nullptr;
};

TPNGJob& JobOf(png_structp png) { return *static_cast<TPNGJob*>(png_get_error_ptr(png)); }

void OnError(png_structp png, png_const_charp message) {
  TPNGJob& job = JobOf(png);
  std::snprintf(job.Message, sizeof job.Message, "%s", message ? message : "");
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

png_voidp Allocate(png_structp png, png_alloc_size_t size) {
  void* p = std::malloc(size);
  if (!p) static_cast<TPNGJob*>(png_get_mem_ptr(png))->NoMemory = true;
  return p;
}

void Free(png_structp, png_voidp p) { std::free(p); }

void ReadBytes(png_structp png, png_bytep data, size_t length) {
  TPNGJob& job = *static_cast<TPNGJob*>(png_get_io_ptr(png));
  if (job.InSize - job.InPos < length) {
    job.CutShort = true;
    png_error(png, "cut short");
  }
  std::memcpy(data, job.In + job.InPos, length);
  job.InPos += length;
}

void WriteBytes(png_structp png, png_bytep data, size_t length) {
  TPNGJob& job = *static_cast<TPNGJob*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    job.Out->append(reinterpret_cast<const char*>(data), qsizetype(length));
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  if (failed) {
    job.NoMemory = true;
    png_error(png, "out of memory");
  }
}

void FlushBytes(png_structp) {}

// The libpng structures of one job, destroyed with it.
class TPNGStructs {
 public:
  TPNGStructs(bool writing, qint64 pixelLimit) : FWriting(writing) {
    Job.PixelLimit = pixelLimit > 0 ? pixelLimit : MaxDecodePixels();
    Job.Png = writing ? png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &Job, OnError, OnWarning, &Job, Allocate, Free)
                      : png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &Job, OnError, OnWarning, &Job, Allocate, Free);
    if (Job.Png) Job.Info = png_create_info_struct(Job.Png);
    if (!Job.Info) {
      Destroy();
      throw std::bad_alloc();
    }
  }
  ~TPNGStructs() { Destroy(); }
  TPNGStructs(const TPNGStructs&) = delete;
  TPNGStructs& operator=(const TPNGStructs&) = delete;

  TPNGJob Job;

 private:
  void Destroy() {
    if (!Job.Png) return;
    if (FWriting)
      png_destroy_write_struct(&Job.Png, &Job.Info);
    else
      png_destroy_read_struct(&Job.Png, &Job.Info, nullptr);
  }
  bool FWriting;
};

// What the decode gives: the raster's layout and the source's.
struct TLayout {
  png_uint_32 Width = 0, Height = 0;
  int SourceColorType = 0;
  bool Alpha = false;
  bool Sixteen = false;  // 16 bits per sample in the raster
  size_t RowBytes = 0;
  int Passes = 1;
};

// Known ancillary chunks the decode skips unread: the container reads what
// it needs of them itself.
const png_byte kSkipped[] =
    "bKGD\0cHRM\0cICP\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0"
    "sRGB\0sTER\0tEXt\0tIME\0zTXt\0";

// How libpng turns the stored samples into the raster's: 32-bit words
// (blue, green, red, alpha in memory here) or 16-bit RGBA.
void SetTransforms(png_structp png, int colorType, int depth, bool hasTRNS, bool eightBit, TLayout& layout) {
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (hasTRNS) png_set_tRNS_to_alpha(png);
  if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  layout.Alpha = hasTRNS || (colorType & PNG_COLOR_MASK_ALPHA);
  layout.Sixteen = depth == 16 && !eightBit;
  if (depth == 16 && eightBit) png_set_scale_16(png);
  if (layout.Sixteen) {
    if (kLittleEndian) png_set_swap(png);
    if (!layout.Alpha) png_set_filler(png, 0xFFFF, PNG_FILLER_AFTER);
    return;
  }
  if (kLittleEndian) png_set_bgr(png);
  if (!layout.Alpha) png_set_filler(png, 0xFF, kLittleEndian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
  if (layout.Alpha && !kLittleEndian) png_set_swap_alpha(png);
}

// Reads the header, refuses a picture beyond the pixel limit, and sets the
// transforms (none when only checking).
bool Start(TPNGJob& job, bool transform, bool eightBit, TLayout& layout) {
  if (setjmp(png_jmpbuf(job.Png))) return false;
  png_set_read_fn(job.Png, &job, ReadBytes);
  const png_uint_32 side = png_uint_32(std::min<qint64>(job.PixelLimit, PNG_UINT_31_MAX));
  png_set_user_limits(job.Png, side, side);
  png_set_chunk_cache_max(job.Png, kMaxCachedChunks);
  png_set_chunk_malloc_max(job.Png, kMaxChunkBytes);
  png_set_keep_unknown_chunks(job.Png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(job.Png, PNG_HANDLE_CHUNK_NEVER, kSkipped, int(sizeof kSkipped / 5));
  png_read_info(job.Png, job.Info);
  layout.Width = png_get_image_width(job.Png, job.Info);
  layout.Height = png_get_image_height(job.Png, job.Info);
  if (qint64(layout.Width) * layout.Height > job.PixelLimit) {
    job.TooLarge = true;
    return false;
  }
  const int colorType = png_get_color_type(job.Png, job.Info);
  layout.SourceColorType = colorType;
  if (transform)
    SetTransforms(job.Png, colorType, png_get_bit_depth(job.Png, job.Info),
                  png_get_valid(job.Png, job.Info, PNG_INFO_tRNS) != 0, eightBit, layout);
  layout.Passes = png_set_interlace_handling(job.Png);
  png_read_update_info(job.Png, job.Info);
  layout.RowBytes = png_get_rowbytes(job.Png, job.Info);
  return true;
}

bool ReadRows(TPNGJob& job, png_bytepp rows) {
  if (setjmp(png_jmpbuf(job.Png))) return false;
  png_read_image(job.Png, rows);
  png_read_end(job.Png, nullptr);
  return true;
}

// Every row of every pass into one row: the picture decoded, nothing kept.
bool ReadThrough(TPNGJob& job, const TLayout& layout, png_bytep row) {
  if (setjmp(png_jmpbuf(job.Png))) return false;
  for (int pass = 0; pass < layout.Passes; ++pass)
    for (png_uint_32 y = 0; y < layout.Height; ++y) png_read_row(job.Png, row, nullptr);
  png_read_end(job.Png, nullptr);
  return true;
}

// What the encoder is given: a raster of one of the four layouts, and
// whether it goes out gray.
struct TRowLayout {
  const uchar* Bits = nullptr;
  qsizetype Stride = 0;
  png_uint_32 Width = 0, Height = 0;
  bool Alpha = false, Sixteen = false, Gray = false;
  int Level = 6;
  png_bytep GrayRow = nullptr;  // a row of gray samples, when gray
};

// A raster row as gray samples (and alpha), in the file's byte order.
void ToGrayRow(const TRowLayout& layout, const uchar* from, png_bytep to) {
  for (png_uint_32 x = 0; x < layout.Width; ++x) {
    if (layout.Sixteen) {
      const quint16* p = reinterpret_cast<const quint16*>(from) + 4 * x;
      const quint16 samples[2] = {p[0], p[3]};
      for (int i = 0; i < (layout.Alpha ? 2 : 1); ++i) {
        *to++ = png_byte(samples[i] >> 8);
        *to++ = png_byte(samples[i] & 0xFF);
      }
    } else {
      const QRgb p = reinterpret_cast<const QRgb*>(from)[x];
      *to++ = png_byte(qRed(p));
      if (layout.Alpha) *to++ = png_byte(qAlpha(p));
    }
  }
}

bool WriteRows(TPNGJob& job, const TRowLayout& layout) {
  if (setjmp(png_jmpbuf(job.Png))) return false;
  png_set_write_fn(job.Png, &job, WriteBytes, FlushBytes);
  const int colorType = layout.Gray ? (layout.Alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                                    : (layout.Alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB);
  png_set_IHDR(job.Png, job.Info, layout.Width, layout.Height, layout.Sixteen ? 16 : 8, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(job.Png, layout.Level);
  png_write_info(job.Png, job.Info);
  if (!layout.Gray) {
    if (layout.Sixteen) {
      if (kLittleEndian) png_set_swap(job.Png);
      if (!layout.Alpha) png_set_filler(job.Png, 0, PNG_FILLER_AFTER);
    } else {
      if (kLittleEndian) png_set_bgr(job.Png);
      if (!layout.Alpha) png_set_filler(job.Png, 0, kLittleEndian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
      if (layout.Alpha && !kLittleEndian) png_set_swap_alpha(job.Png);
    }
  }
  for (png_uint_32 y = 0; y < layout.Height; ++y) {
    const uchar* row = layout.Bits + qsizetype(y) * layout.Stride;
    if (layout.Gray) ToGrayRow(layout, row, layout.GrayRow);
    png_write_row(job.Png, layout.Gray ? layout.GrayRow : row);
  }
  png_write_end(job.Png, nullptr);
  return true;
}

// The failure of a job, as the exception its caller throws.
[[noreturn]] void ThrowFailure(const TPNGJob& job, const TLayout& layout, bool encoding) {
  if (job.NoMemory) {
    if (encoding) throw EPictureEncodeError(kNoMemoryText);
    throw std::bad_alloc();
  }
  QString why;
  if (job.CutShort)
    why = Tr("the file ends before its picture does");
  else if (job.TooLarge)
    why = Tr("picture too large (%1 x %2 pixels)").arg(layout.Width).arg(layout.Height);
  else
    why = QString::fromUtf8(job.Message);
  if (encoding) throw EPictureEncodeError(why.toStdString());
  throw std::runtime_error(why.toStdString());
}

void StartOver(TPNGStructs& png, const QByteArray& picture, bool transform, bool eightBit, TLayout& layout) {
  // libpng checks a chunk's CRC only once it has inflated its data: a damaged
  // picture is named as such before its bytes are taken for a broken stream.
  const QByteArray damaged = DamagedCriticalChunk(picture);
  if (!damaged.isEmpty()) throw std::runtime_error((damaged + ": CRC error").toStdString());
  png.Job.In = reinterpret_cast<const unsigned char*>(picture.constData());
  png.Job.InSize = size_t(picture.size());
  if (!Start(png.Job, transform, eightBit, layout)) ThrowFailure(png.Job, layout, false);
}

// Whether every pixel of the raster is gray (its three colour samples equal).
bool IsNeutral(const QImage& raster) {
  const bool sixteen = raster.depth() == 64;
  for (int y = 0; y < raster.height(); ++y) {
    const uchar* row = raster.constScanLine(y);
    for (int x = 0; x < raster.width(); ++x) {
      if (sixteen) {
        const quint16* p = reinterpret_cast<const quint16*>(row) + 4 * x;
        if (p[0] != p[1] || p[1] != p[2]) return false;
      } else {
        const QRgb p = reinterpret_cast<const QRgb*>(row)[x];
        if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) return false;
      }
    }
  }
  return true;
}

}  // namespace

qint64 TPNGCodec::MemoryBeyondStrips(QByteArrayView picture, bool drawn, bool inPlace, bool optimize) const {
  Q_UNUSED(inPlace);
  Q_UNUSED(optimize);
  TPNGHeader header;
  if (!drawn || !ReadPNGHeader(picture, header)) return 0;  // a check reads one row at a time
  // The whole raster, and the encoder's output, which for a photo is about
  // as large as its samples.
  const qint64 pixels = qint64(header.Width) * header.Height;
  const int sampleBytes = header.BitDepth == 16 ? 2 : 1;
  return pixels * 4 * sampleBytes + pixels * 4 * sampleBytes;
}

void TPNGCodec::Check(const QByteArray& picture) {
  TPNGStructs png(false, FPixelLimit);
  TLayout layout;
  StartOver(png, picture, false, false, layout);
  std::vector<png_byte> row(layout.RowBytes);
  if (!ReadThrough(png.Job, layout, row.data())) ThrowFailure(png.Job, layout, false);
}

QImage TPNGCodec::DecodeRaster(const QByteArray& picture, bool eightBit, bool* gray) const {
  TPNGStructs png(false, FPixelLimit);
  TLayout layout;
  StartOver(png, picture, true, eightBit, layout);
  const QImage::Format format = layout.Sixteen ? (layout.Alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64)
                                               : (layout.Alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  QImage raster = NewRaster(int(layout.Width), int(layout.Height), format);
  if (layout.RowBytes != size_t(layout.Width) * (layout.Sixteen ? 8 : 4))
    throw std::runtime_error(Tr("the PNG header is damaged").toStdString());
  std::vector<png_bytep> rows(layout.Height);
  for (png_uint_32 y = 0; y < layout.Height; ++y) rows[y] = raster.scanLine(int(y));
  if (!ReadRows(png.Job, rows.data())) ThrowFailure(png.Job, layout, false);
  if (gray) *gray = !(layout.SourceColorType & PNG_COLOR_MASK_COLOR);
  return raster;
}

void TPNGCodec::EncodeRaster(const QImage& source, bool gray, bool optimize) {
  FOutput.clear();
  FGrayscale = gray;
  const QImage raster = InWritableLayout(source);
  if (raster.isNull()) throw EPictureEncodeError(Tr("the picture is empty").toStdString());
  TRowLayout layout;
  layout.Bits = raster.constBits();
  layout.Stride = raster.bytesPerLine();
  layout.Width = png_uint_32(raster.width());
  layout.Height = png_uint_32(raster.height());
  layout.Alpha = raster.hasAlphaChannel();
  layout.Sixteen = raster.depth() == 64;
  layout.Gray = gray;
  layout.Level = optimize ? 9 : 6;
  std::vector<png_byte> grayRow(gray ? size_t(raster.width()) * 4 : 0);
  layout.GrayRow = grayRow.data();
  FOutput.reserve(qsizetype(std::min<qint64>(raster.sizeInBytes() / 2, qint64(1) << 30)));
  TPNGStructs png(true, 0);
  png.Job.Out = &FOutput;
  if (!WriteRows(png.Job, layout)) {
    FOutput.clear();
    ThrowFailure(png.Job, TLayout(), true);
  }
}

void TPNGCodec::Transcode(const QByteArray& picture, int quality, bool optimize, const TDrawStrip& draw) {
  Q_UNUSED(quality);  // lossless
  FOutput.clear();
  bool gray = false;
  QImage raster = DecodeRaster(picture, false, &gray);
  draw(raster, 0);
  // A gray picture stays gray unless the stamp brought colour into it.
  EncodeRaster(raster, gray && IsNeutral(raster), optimize);
}

void TPNGCodec::Decode(const QByteArray& picture, QImage& raster) { raster = DecodeRaster(picture, true, nullptr); }

void TPNGCodec::Encode(const QImage& raster, int quality, bool optimize) {
  Q_UNUSED(quality);
  EncodeRaster(raster, raster.isGrayscale() && !raster.hasAlphaChannel(), optimize);
}

void TPNGCodec::DecodeScaled(const QByteArray& picture, int scale, QImage& raster) const {
  const QImage whole = DecodeRaster(picture, true, nullptr);
  raster = ReducedForPreview(whole, scale);
}
