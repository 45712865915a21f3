// JPEGLib: error manager, memory source and destination over libjpeg.

#include "platform/JPEGLib.h"

#include "platform/Machine.h"

#include <algorithm>
#include <new>

namespace JPEGLib {

namespace {

constexpr qint64 kMaxDecodePixels = qint64(1) << 28;

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
  // An allocation that failed says so in the words every other one does,
  // not as libjpeg's "Insufficient memory (case N)".
  if (cinfo->err->msg_code == JERR_OUT_OF_MEMORY)
    std::snprintf(err->message, sizeof err->message, "%s", kNoMemoryText);
  else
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
  if (level >= 0) return;  // trace messages
  cinfo->err->num_warnings++;
  if (IsDamageWarning(cinfo->err->msg_code)) ErrorExit(cinfo);
}

void OutputMessage(j_common_ptr) {}  // never print

const JOCTET kFakeEOI[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  cinfo->src->next_input_byte = kFakeEOI;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  if (count <= 0) return;
  while (count > long(src->bytes_in_buffer)) {
    count -= long(src->bytes_in_buffer);
    FillInputBuffer(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

// Grows the array to `size` bytes; false when memory runs out.
bool Grow(QByteArray& out, qsizetype size) {
  try {
    out.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return out.size() == size;
}

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TByteArrayDestination*>(cinfo->dest);
  // Within its capacity an unshared array grows without allocating.
  if (dest->out->size() < dest->initialSize && !Grow(*dest->out, dest->initialSize))
    ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  if (dest->out->capacity() > dest->out->size() && !Grow(*dest->out, dest->out->capacity()))
    ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  dest->pub.next_output_byte = reinterpret_cast<JOCTET*>(dest->out->data());
  dest->pub.free_in_buffer = size_t(dest->out->size());
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  // Called only when the whole buffer is full (free_in_buffer is ignored).
  auto* dest = reinterpret_cast<TByteArrayDestination*>(cinfo->dest);
  const qsizetype used = dest->out->size();
  if (!Grow(*dest->out, used * 2)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
  dest->pub.next_output_byte = reinterpret_cast<JOCTET*>(dest->out->data()) + used;
  dest->pub.free_in_buffer = size_t(dest->out->size() - used);
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TByteArrayDestination*>(cinfo->dest);
  dest->out->truncate(dest->out->size() - qsizetype(dest->pub.free_in_buffer));
}

}  // namespace

void InitErrorManager(TErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = EmitMessage;
  err.pub.output_message = OutputMessage;
  err.message[0] = '\0';
}

void InitMemorySource(TMemorySource& src, j_decompress_ptr cinfo, const uchar* bytes, size_t size) {
  src.pub.init_source = InitSource;
  src.pub.fill_input_buffer = FillInputBuffer;
  src.pub.skip_input_data = SkipInputData;
  src.pub.resync_to_restart = jpeg_resync_to_restart;
  src.pub.term_source = TermSource;
  src.pub.next_input_byte = bytes;
  src.pub.bytes_in_buffer = size;
  cinfo->src = &src.pub;
}

void InitByteArrayDestination(TByteArrayDestination& dest, j_compress_ptr cinfo, QByteArray* out,
                              qsizetype initialSize) {
  dest.pub.init_destination = InitDestination;
  dest.pub.empty_output_buffer = EmptyOutputBuffer;
  dest.pub.term_destination = TermDestination;
  dest.out = out;
  dest.initialSize = std::max<qsizetype>(initialSize, 65536);
  cinfo->dest = &dest.pub;
}

qsizetype CompressedSizeGuess(int width, int height, int quality) {
  const qint64 pixels = qint64(width) * height;
  return qsizetype(std::max<qint64>(65536, quality >= 98 ? pixels * 2 : pixels / 2));
}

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

}  // namespace JPEGLib

qint64 MaxDecodePixels() {
  static const qint64 limit = [] {
    const qint64 memory = ::PhysicalMemoryBytes();
    return memory > 0 ? std::min(JPEGLib::kMaxDecodePixels, memory / 2 / 4) : JPEGLib::kMaxDecodePixels;
  }();
  return limit;
}
