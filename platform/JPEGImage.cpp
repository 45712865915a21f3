// JPEGImage: decoding and encoding through libjpeg's jpeg_* interface.
//
// libjpeg reports a fatal error by calling error_exit, which must not return.
// Ours longjmps back to the routine that started the libjpeg work; that
// routine then destroys the libjpeg object and the caller throws. Throwing a
// C++ exception through libjpeg's C frames is not safe, so nothing does.
// Between the setjmp and any libjpeg call, the routines below keep no C++
// object with a destructor alive, so a longjmp skips nothing that needs
// cleaning up.

#include "platform/JPEGImage.h"
#include "platform/ColorProfile.h"
#include "platform/FileSystem.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h first: jerror.h depends on the configuration it pulls in.
#include <jpeglib.h>
#include <jerror.h>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <unistd.h>
#endif

EJPEGError::EJPEGError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

// Largest picture we agree to decode: 2^28 pixels (a 1 GiB raster, far
// beyond any camera), and no more than half the machine's memory, so that a
// forged frame header cannot make us allocate without bound.
constexpr qint64 kMaxDecodePixels = qint64(1) << 28;

qint64 PhysicalMemoryBytes() {
#if defined(Q_OS_WIN)
  MEMORYSTATUSEX status;
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? qint64(status.ullTotalPhys) : 0;
#elif defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
#else
  return 0;
#endif
}

qint64 MaxDecodePixels() {
  static const qint64 limit = [] {
    const qint64 memory = PhysicalMemoryBytes();
    return memory > 0 ? std::min(kMaxDecodePixels, memory / 2 / 4) : kMaxDecodePixels;
  }();
  return limit;
}

// The memory layout of a Format_RGB32 pixel (0xffRRGGBB as a 32-bit word).
constexpr J_COLOR_SPACE kRGB32Space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// Rows handed to libjpeg per call.
constexpr int kRowBatch = 16;

struct TErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings that mean picture data is missing or damaged. libjpeg would go on
// and fill the gap with grey; a photo stamped and saved like that would be a
// damaged copy, so these end the decoding like errors. The others (extra
// bytes before a marker, an unknown JFIF revision, ...) leave the picture
// whole and are ignored.
bool IsDamageWarning(int code) {
  switch (code) {
#if JPEG_LIB_VERSION >= 70 || defined(C_ARITH_CODING_SUPPORTED) || defined(D_ARITH_CODING_SUPPORTED)
    case JWRN_ARITH_BAD_CODE:
#endif
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
      return true;
    default:
      return false;
  }
}

void EmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0)
    return;  // trace messages
  cinfo->err->num_warnings++;
  if (IsDamageWarning(cinfo->err->msg_code))
    ErrorExit(cinfo);
}

void OutputMessage(j_common_ptr) {}  // never print

void InitErrorManager(TErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = EmitMessage;
  err.pub.output_message = OutputMessage;
  err.message[0] = '\0';
}

// Source over bytes in memory. When the bytes run out it supplies an EOI
// marker, silently: the decoder reads ahead past the last entropy-coded byte,
// so running out is harmless unless the decoder then still needs data, which
// it reports as JWRN_HIT_MARKER. A file that lacks only its final EOI marker
// therefore decodes.
struct TMemorySource {
  jpeg_source_mgr pub;
};

const JOCTET kFakeEOI[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  cinfo->src->next_input_byte = kFakeEOI;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  if (count <= 0)
    return;
  while (count > long(src->bytes_in_buffer)) {
    count -= long(src->bytes_in_buffer);
    FillInputBuffer(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

void InitMemorySource(TMemorySource& src, j_decompress_ptr cinfo, const QByteArray& bytes) {
  src.pub.init_source = InitSource;
  src.pub.fill_input_buffer = FillInputBuffer;
  src.pub.skip_input_data = SkipInputData;
  src.pub.resync_to_restart = jpeg_resync_to_restart;
  src.pub.term_source = TermSource;
  src.pub.next_input_byte = reinterpret_cast<const JOCTET*>(bytes.constData());
  src.pub.bytes_in_buffer = size_t(bytes.size());
  cinfo->src = &src.pub;
}

// Destination growing a QByteArray; compressed bytes go straight into it.
struct TByteArrayDestination {
  jpeg_destination_mgr pub;
  QByteArray* out;
  qsizetype initialSize;
};

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TByteArrayDestination*>(cinfo->dest);
  bool ok = true;
  try {
    dest->out->resize(dest->initialSize);
  } catch (...) {
    ok = false;
  }
  if (!ok)
    ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  dest->pub.next_output_byte = reinterpret_cast<JOCTET*>(dest->out->data());
  dest->pub.free_in_buffer = size_t(dest->out->size());
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  // Called only when the whole buffer is full (free_in_buffer is ignored).
  auto* dest = reinterpret_cast<TByteArrayDestination*>(cinfo->dest);
  const qsizetype used = dest->out->size();
  bool ok = true;
  try {
    dest->out->resize(used * 2);
  } catch (...) {
    ok = false;
  }
  if (!ok)
    ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
  dest->pub.next_output_byte = reinterpret_cast<JOCTET*>(dest->out->data()) + used;
  dest->pub.free_in_buffer = size_t(dest->out->size() - used);
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TByteArrayDestination*>(cinfo->dest);
  dest->out->truncate(dest->out->size() - qsizetype(dest->pub.free_in_buffer));
}

// --- Header -----------------------------------------------------------------

TJPEGColorSpace ColorSpaceOf(J_COLOR_SPACE space) {
  switch (space) {
    case JCS_GRAYSCALE: return jcGrayscale;
    case JCS_RGB:
    case JCS_YCbCr: return jcRGB;
    case JCS_CMYK:
    case JCS_YCCK: return jcCMYK;
    default: return jcUnknown;
  }
}

bool RunReadHeader(const QByteArray* bytes, int* width, int* height, TJPEGColorSpace* space, char* message) {
  jpeg_decompress_struct cinfo;
  TErrorManager err;
  TMemorySource src;
  InitErrorManager(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    std::memcpy(message, err.message, JMSG_LENGTH_MAX);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  InitMemorySource(src, &cinfo, *bytes);
  jpeg_read_header(&cinfo, TRUE);
  *width = int(cinfo.image_width);
  *height = int(cinfo.image_height);
  *space = ColorSpaceOf(cinfo.jpeg_color_space);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// --- Decoding ---------------------------------------------------------------

struct TDecodeJob {
  const QByteArray* bytes;
  TJPEGPerformance performance;
  QImage* raster;
  int scaleDenominator;  // 1, 2, 4 or 8
  char message[JMSG_LENGTH_MAX];
  // Held across libjpeg calls; FreeDecodeJob releases them (RunDecode on an
  // error, the caller once it has read what the decode did).
  JOCTET* profile = nullptr;            // the embedded ICC profile (malloc'ed by libjpeg)
  TCMYKConverter* converter = nullptr;  // CMYK through that profile to sRGB
};

// CMYK or YCCK rows arrive as C, M, Y, K bytes, one 4-byte pixel per raster
// pixel; they are turned into RGB in place. Adobe's applications store the
// channels inverted (255 = no ink) and mark the file with their APP14
// segment; other writers store ink amounts.
void ConvertCMYKRow(uchar* row, int width, bool inverted) {
  QRgb* out = reinterpret_cast<QRgb*>(row);
  for (int x = 0; x < width; ++x) {
    const uchar* p = row + 4 * x;
    int c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    // c, m, y, k now hold the amount of light each channel lets through.
    out[x] = qRgb((c * k + 127) / 255, (m * k + 127) / 255, (y * k + 127) / 255);
  }
}

// The body of a decode, below the setjmp of RunDecode. It holds no C++ object
// across a libjpeg call.
void DecodeBody(j_decompress_ptr cinfo, TDecodeJob* job) {
  jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);  // the ICC profile's chunks
  jpeg_read_header(cinfo, TRUE);

  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  const bool inverted = cinfo->saw_Adobe_marker;
  // Ink amounts only mean a colour through the profile the photo was made
  // for; without a usable one the plain formula below has to do.
  unsigned int profileSize = 0;
  if (cmyk && jpeg_read_icc_profile(cinfo, &job->profile, &profileSize))
    job->converter = CreateCMYKConverter(job->profile, profileSize, inverted, int(cinfo->image_width));
  cinfo->out_color_space = cmyk ? JCS_CMYK : kRGB32Space;
  cinfo->dct_method = job->performance == jpBestSpeed ? JDCT_IFAST : JDCT_ISLOW;
  cinfo->do_fancy_upsampling = job->performance == jpBestSpeed ? FALSE : TRUE;
  // A scaled decode runs the smaller inverse DCTs: the full picture is never made.
  cinfo->scale_num = 1;
  cinfo->scale_denom = JDIMENSION(job->scaleDenominator);
  jpeg_calc_output_dimensions(cinfo);

  const int width = int(cinfo->output_width);
  const int height = int(cinfo->output_height);
  if (qint64(width) * height > MaxDecodePixels()) {
    std::snprintf(job->message, sizeof job->message, "picture too large (%d x %d pixels)", width, height);
    ERREXIT(cinfo, JERR_IMAGE_TOO_BIG);  // message above is kept (see RunDecode)
  }

  QImage& raster = *job->raster;
  if (raster.width() != width || raster.height() != height || raster.format() != QImage::Format_RGB32 ||
      !raster.isDetached())
    raster = QImage(width, height, QImage::Format_RGB32);
  if (raster.isNull()) {
    std::snprintf(job->message, sizeof job->message, "Not enough memory to decode a %d x %d image", width,
                  height);
    ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 2);
  }
  uchar* bits = raster.bits();
  const qsizetype stride = raster.bytesPerLine();

  jpeg_start_decompress(cinfo);
  // 4-byte output pixels either way: BGRX/XRGB, or CMYK converted below.
  if (cinfo->output_components != 4 || int(cinfo->output_width) != width ||
      int(cinfo->output_height) != height)
    ERREXIT(cinfo, JERR_BAD_STATE);

  JSAMPROW rows[kRowBatch];
  while (cinfo->output_scanline < cinfo->output_height) {
    const int first = int(cinfo->output_scanline);
    const int count = std::min(kRowBatch, height - first);
    for (int i = 0; i < count; ++i)
      rows[i] = bits + (first + i) * stride;
    const int got = int(jpeg_read_scanlines(cinfo, rows, JDIMENSION(count)));
    if (job->converter)
      for (int i = 0; i < got; ++i)
        ConvertCMYKRowToSRGB(job->converter, rows[i], width);
    else if (cmyk)
      for (int i = 0; i < got; ++i)
        ConvertCMYKRow(rows[i], width, inverted);
  }
  jpeg_finish_decompress(cinfo);
}

void FreeDecodeJob(TDecodeJob* job) {
  FreeCMYKConverter(job->converter);
  job->converter = nullptr;
  std::free(job->profile);
  job->profile = nullptr;
}

bool RunDecode(TDecodeJob* job) {
  jpeg_decompress_struct cinfo;
  TErrorManager err;
  TMemorySource src;
  InitErrorManager(err);
  job->message[0] = '\0';
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    if (job->message[0] == '\0')
      std::memcpy(job->message, err.message, sizeof job->message);
    jpeg_destroy_decompress(&cinfo);
    FreeDecodeJob(job);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  InitMemorySource(src, &cinfo, *job->bytes);
  DecodeBody(&cinfo, job);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// --- Encoding ---------------------------------------------------------------

struct TEncodeJob {
  const QImage* raster;  // in one of the formats of InputSpaceFor
  J_COLOR_SPACE space;
  int components;
  int quality;
  bool grayscale;  // one component: the rows' luminance
  QByteArray* out;
  char message[JMSG_LENGTH_MAX];
};

// The libjpeg input colour space that reads the format's rows as they are,
// or JCS_UNKNOWN when the rows must be converted first.
J_COLOR_SPACE InputSpaceFor(QImage::Format format, int& components) {
  switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:  // alpha is dropped
      components = 4;
      return kRGB32Space;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
      components = 4;
      return JCS_EXT_RGBX;
    case QImage::Format_RGB888:
      components = 3;
      return JCS_EXT_RGB;
    case QImage::Format_BGR888:
      components = 3;
      return JCS_EXT_BGR;
    default:
      components = 0;
      return JCS_UNKNOWN;
  }
}

void EncodeBody(j_compress_ptr cinfo, TEncodeJob* job, TByteArrayDestination* dest) {
  const QImage& raster = *job->raster;
  const int width = raster.width();
  const int height = raster.height();

  dest->pub.init_destination = InitDestination;
  dest->pub.empty_output_buffer = EmptyOutputBuffer;
  dest->pub.term_destination = TermDestination;
  dest->out = job->out;
  // A first guess near the final size keeps regrowth rare.
  const qint64 pixels = qint64(width) * height;
  dest->initialSize = qsizetype(std::max<qint64>(65536, job->quality >= 98 ? pixels * 2 : pixels / 2));
  cinfo->dest = &dest->pub;

  cinfo->image_width = JDIMENSION(width);
  cinfo->image_height = JDIMENSION(height);
  cinfo->in_color_space = job->space;
  cinfo->input_components = job->components;
  // YCbCr of 3 components, 2x2 chroma subsampling, JFIF APP0, accurate DCT;
  // or one luminance component, which libjpeg computes from the rows itself.
  jpeg_set_defaults(cinfo);
  if (job->grayscale)
    jpeg_set_colorspace(cinfo, JCS_GRAYSCALE);
  jpeg_set_quality(cinfo, job->quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);

  const uchar* bits = raster.constBits();
  const qsizetype stride = raster.bytesPerLine();
  JSAMPROW rows[kRowBatch];
  while (cinfo->next_scanline < cinfo->image_height) {
    const int first = int(cinfo->next_scanline);
    const int count = std::min(kRowBatch, height - first);
    for (int i = 0; i < count; ++i)
      rows[i] = const_cast<JSAMPROW>(bits + (first + i) * stride);  // libjpeg only reads them
    jpeg_write_scanlines(cinfo, rows, JDIMENSION(count));
  }
  jpeg_finish_compress(cinfo);
}

bool RunEncode(TEncodeJob* job) {
  jpeg_compress_struct cinfo;
  TErrorManager err;
  TByteArrayDestination dest;
  InitErrorManager(err);
  job->message[0] = '\0';
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    std::memcpy(job->message, err.message, sizeof job->message);
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  EncodeBody(&cinfo, job, &dest);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

QByteArray EncodeJPEG(const QImage& raster, int quality, bool grayscale) {
  if (raster.isNull())
    throw EJPEGError(QStringLiteral("JPEG image is empty"));
  int components = 0;
  J_COLOR_SPACE space = InputSpaceFor(raster.format(), components);
  QImage converted;
  const QImage* rows = &raster;
  if (space == JCS_UNKNOWN) {
    converted = raster.convertToFormat(QImage::Format_RGB32);
    space = InputSpaceFor(converted.format(), components);
    rows = &converted;
  }
  QByteArray out;
  TEncodeJob job{rows, space, components, std::clamp(quality, 1, 100), grayscale, &out, {}};
  if (!RunEncode(&job))
    throw EJPEGError(QString::fromLocal8Bit(job.message));
  return out;
}

// --- TJPEGImage -------------------------------------------------------------

void TJPEGImage::LoadFromStream(QIODevice& stream) {
  if (!stream.isReadable())
    throw EJPEGError(QStringLiteral("Stream read error"));
  const QByteArray bytes = stream.readAll();
  // Only the frame header is read: enough to refuse what is no JPEG picture
  // at all, while damage further in shows when the picture is decoded.
  int w = 0, h = 0;
  char message[JMSG_LENGTH_MAX] = {};
  TJPEGColorSpace space = jcUnknown;
  if (bytes.isEmpty() || !RunReadHeader(&bytes, &w, &h, &space, message)) {
    Clear();
    throw EJPEGError(bytes.isEmpty() ? QStringLiteral("JPEG image is empty") : QString::fromLocal8Bit(message));
  }
  SetData(bytes);
  FHeaderRead = FHeaderValid = true;
  FWidth = w;
  FHeight = h;
  FColorSpace = space;
}

namespace {

// Bytes a file may hold beyond its compressed picture: metadata segments,
// thumbnails, profiles.
constexpr qint64 kMetadataAllowance = qint64(64) << 20;

quint16 BigEndian16(const char* p) { return quint16((quint8(p[0]) << 8) | quint8(p[1])); }

// The frame header's picture size, read segment by segment without reading
// the file whole. False when no frame header is found before the scan.
bool PeekFrame(QIODevice& file, qint64& width, qint64& height, int& components) {
  qint64 pos = 2;
  for (int segments = 0; segments < 100000; ++segments) {
    char head[4];
    if (!file.seek(pos) || file.read(head, 2) != 2 || quint8(head[0]) != 0xFF) return false;
    int marker = quint8(head[1]);
    while (marker == 0xFF) {  // fill bytes
      if (file.read(head + 1, 1) != 1) return false;
      marker = quint8(head[1]);
      ++pos;
    }
    pos += 2;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || marker == 0x00) return false;
    if (file.read(head + 2, 2) != 2) return false;
    const quint16 length = BigEndian16(head + 2);
    if (length < 2) return false;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      char sof[6];
      if (length < 8 || file.read(sof, 6) != 6) return false;
      height = BigEndian16(sof + 1);
      width = BigEndian16(sof + 3);
      components = quint8(sof[5]);
      return width > 0 && height > 0 && components > 0;
    }
    pos += length;
  }
  return false;
}

// Refuses, before the file is read whole, what is no JPEG picture or holds far
// more bytes than its picture could need (a video named .jpg, say).
void CheckBeforeReading(QIODevice& file) {
  const qint64 size = file.size();
  char soi[2];
  if (size < 2 || file.read(soi, 2) != 2) return;  // too short to matter: the decoder says why
  if (quint8(soi[0]) != 0xFF || quint8(soi[1]) != 0xD8)
    throw EJPEGError(QString::asprintf("Not a JPEG file: starts with 0x%02x 0x%02x", quint8(soi[0]), quint8(soi[1])));
  qint64 width = 0, height = 0;
  int components = 0;
  if (PeekFrame(file, width, height, components)) {
    // No coding spends more than 8 bytes on a sample.
    const qint64 limit = width * height * components * 8 + kMetadataAllowance;
    if (size > limit)
      throw EJPEGError(QStringLiteral("file too large for its picture (%1 bytes for %2 x %3 pixels)")
                           .arg(size)
                           .arg(width)
                           .arg(height));
  } else if (size > kMetadataAllowance) {
    throw EJPEGError(QStringLiteral("JPEG header is not valid"));
  }
  if (!file.seek(0)) throw EJPEGError(QStringLiteral("Stream read error"));
}

}  // namespace

void TJPEGImage::LoadFromFile(const QString& fileName) {
  QFile file;
  QString error;
  if (!OpenForReading(file, fileName, &error))
    throw EJPEGError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, error));
  CheckBeforeReading(file);
  LoadFromStream(file);
}

void TJPEGImage::SaveToStream(QIODevice& stream) {
  const QByteArray& bytes = Data();
  if (bytes.isEmpty())
    throw EJPEGError(QStringLiteral("JPEG image is empty"));
  if (stream.write(bytes) != bytes.size())
    throw EJPEGError(QStringLiteral("Stream write error"));
}

void TJPEGImage::SaveToFile(const QString& fileName) { SaveToFile(fileName, TSafeFileOptions()); }

QString TJPEGImage::SaveToFile(const QString& fileName, const TSafeFileOptions& options) {
  TSafeFile file(fileName, options);
  if (!file.open(QIODevice::WriteOnly)) throw EJPEGError(file.ErrorText());
  try {
    SaveToStream(file);
  } catch (const std::exception&) {
    // The system's reason for a failed write says more than the stream's.
    if (!file.ErrorText().isEmpty()) throw EJPEGError(file.ErrorText());
    throw;  // the temporary file goes with `file`
  }
  if (!file.Commit()) {
    if (file.NameTaken()) return QString();
    throw EJPEGError(file.ErrorText());
  }
  return file.FileName();
}

void TJPEGImage::Assign(const TJPEGImage& source) {
  if (&source == this)
    return;
  FData = source.FData;
  FRaster = source.FRaster;
  FDataQuality = source.FDataQuality;
  FHeaderRead = source.FHeaderRead;
  FHeaderValid = source.FHeaderValid;
  FWidth = source.FWidth;
  FHeight = source.FHeight;
  FColorSpace = source.FColorSpace;
  FDataGrayscale = source.FDataGrayscale;
  CompressionQuality = source.CompressionQuality;
  CompressGrayscale = source.CompressGrayscale;
  Performance = source.Performance;
  Changed();
}

void TJPEGImage::Assign(const QImage& raster) {
  FData.clear();
  FRaster = raster;
  FDataQuality = -1;
  FHeaderRead = false;
  Changed();
}

void TJPEGImage::SetData(const QByteArray& bytes) {
  FData = bytes;
  FRaster = QImage();
  FDataQuality = -1;
  FHeaderRead = false;
  Changed();
}

void TJPEGImage::Clear() {
  FData.clear();
  FRaster = QImage();
  FDataQuality = -1;
  FHeaderRead = false;
  Changed();
}

bool TJPEGImage::Empty() const {
  return FData.isEmpty() && FRaster.isNull();
}

const QByteArray& TJPEGImage::Data() const {
  if (!FRaster.isNull() && (FData.isEmpty() || FDataQuality != std::clamp(CompressionQuality, 1, 100) ||
                            FDataGrayscale != CompressGrayscale))
    Compress();
  return FData;
}

void TJPEGImage::Compress() const {
  const int quality = std::clamp(CompressionQuality, 1, 100);
  FData = EncodeJPEG(FRaster, quality, CompressGrayscale);
  FDataQuality = quality;
  FDataGrayscale = CompressGrayscale;
}

void TJPEGImage::ReadHeader() const {
  if (FHeaderRead)
    return;
  FHeaderRead = true;
  FWidth = FHeight = 0;
  FColorSpace = jcUnknown;
  int w = 0, h = 0;
  char message[JMSG_LENGTH_MAX];
  FHeaderValid = !FData.isEmpty() && RunReadHeader(&FData, &w, &h, &FColorSpace, message);
  if (FHeaderValid) {
    FWidth = w;
    FHeight = h;
  }
}

TJPEGColorSpace TJPEGImage::ColorSpace() const {
  if (!FRaster.isNull())
    return CompressGrayscale ? jcGrayscale : jcRGB;
  ReadHeader();
  return FColorSpace;
}

bool TJPEGImage::HeaderValid() const {
  if (!FRaster.isNull())
    return true;
  ReadHeader();
  return FHeaderValid;
}

int TJPEGImage::Width() const {
  if (!FRaster.isNull())
    return FRaster.width();
  ReadHeader();
  return FWidth;
}

int TJPEGImage::Height() const {
  if (!FRaster.isNull())
    return FRaster.height();
  ReadHeader();
  return FHeight;
}

bool TJPEGImage::ReadSize(const QByteArray& bytes, int& width, int& height) {
  width = height = 0;
  if (bytes.isEmpty())
    return false;
  int w = 0, h = 0;
  TJPEGColorSpace space = jcUnknown;
  char message[JMSG_LENGTH_MAX];
  if (!RunReadHeader(&bytes, &w, &h, &space, message))
    return false;
  width = w;
  height = h;
  return true;
}

void TJPEGImage::DecodeTo(QImage& raster, bool* throughProfile) const {
  if (throughProfile)
    *throughProfile = false;
  if (!FRaster.isNull()) {
    raster = FRaster.convertToFormat(QImage::Format_RGB32);
    return;
  }
  if (FData.isEmpty())
    throw EJPEGError(QStringLiteral("JPEG image is empty"));
  TDecodeJob job{&FData, Performance, &raster, 1, {}};
  if (!RunDecode(&job))
    throw EJPEGError(QString::fromLocal8Bit(job.message));
  if (throughProfile)
    *throughProfile = job.converter != nullptr;
  FreeDecodeJob(&job);
}

int TJPEGImage::ScaledSize(int size, int denominator) {
  return denominator > 1 ? (size + denominator - 1) / denominator : size;
}

int TJPEGImage::ScaleDenominatorFor(int width, int height, QSize wanted) {
  if (width <= 0 || height <= 0 || wanted.isEmpty())
    return 1;
  // The scale at which the picture fits `wanted`; a decode no smaller than that serves.
  const double fit = std::min(double(wanted.width()) / width, double(wanted.height()) / height);
  for (int d : {8, 4, 2})
    if (ScaledSize(width, d) >= fit * width && ScaledSize(height, d) >= fit * height)
      return d;
  return 1;
}

void TJPEGImage::DecodeScaledTo(QImage& raster, int denominator, bool* throughProfile) const {
  const int d = denominator >= 8 ? 8 : denominator >= 4 ? 4 : denominator >= 2 ? 2 : 1;
  if (throughProfile)
    *throughProfile = false;
  if (!FRaster.isNull()) {
    raster = FRaster.convertToFormat(QImage::Format_RGB32)
                 .scaled(ScaledSize(FRaster.width(), d), ScaledSize(FRaster.height(), d), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
    return;
  }
  if (FData.isEmpty())
    throw EJPEGError(QStringLiteral("JPEG image is empty"));
  TDecodeJob job{&FData, Performance, &raster, d, {}};
  if (!RunDecode(&job))
    throw EJPEGError(QString::fromLocal8Bit(job.message));
  if (throughProfile)
    *throughProfile = job.converter != nullptr;
  FreeDecodeJob(&job);
}

QImage TJPEGImage::ToImage() const {
  QImage raster;
  DecodeTo(raster);
  return raster;
}
