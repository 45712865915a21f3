// JPEGStrips: strip decoder, strip encoder and the transcoder joining them.
//
// Each routine that calls into libjpeg runs below its own setjmp (the *Body
// functions), holds no C++ object with a destructor, and answers false after
// an error; the class methods around them throw. An encoder's libjpeg object
// outlives its pictures: after an error or at the end of a picture it is
// reset with jpeg_abort_compress, and its next picture reuses it. A decoder
// makes a new one for each picture (see TJPEGStripDecoder::Start).

#include "platform/JPEGStrips.h"

#include "platform/ColorProfile.h"
#include "platform/JPEGLib.h"
#include "platform/Machine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace JPEGLib;

namespace {

// Pictures pass through here a few rows at a time as 32-bit pixels: the decoder turns compressed
// bytes into strips, the encoder turns strips into compressed bytes, and the transcoder feeds one
// from the other with an optional filter between. Decoder and encoder both follow the order Start,
// rows, Finish, with Abort allowed at any point and an active flag telling whether a picture is
// open. Rows are decoded into and encoded from the same reused strip buffer, so a strip must be
// used up before the next one is read. Separate helpers read just the headers, to size a decode,
// find the scan data or choose matching encoder settings.
constexpr uchar kSOI = 0xD8, kSOS = 0xDA;

TJPEGColorModel ColorModelOf(J_COLOR_SPACE space) {
  switch (space) {
    case JCS_GRAYSCALE:
      return ccGray;
    case JCS_YCbCr:
      return ccYCbCr;
    case JCS_RGB:
      return ccRGB;
    case JCS_CMYK:
      return ccCMYK;
    case JCS_YCCK:
      return ccYCCK;
    default:
      return ccOther;
  }
}

// The first message wins, so a text written before ERREXIT survives the generic one libjpeg
// formats. This needs message[0] cleared at the start of each picture.
void KeepMessage(char* message, const TErrorManager& err) {
  if (message[0] == '\0') std::memcpy(message, err.message, JMSG_LENGTH_MAX);
}

// Uses a decompressor of its own, destroyed on both ways out, so no decoder object is needed to
// look at a header.
bool RunReadFrame(const uchar* bytes, size_t size, TJPEGFrameInfo* frame, char* message) {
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
  InitMemorySource(src, &cinfo, bytes, size);
  // TRUE makes a stream that holds tables but no picture an error instead of a result to be
  // checked.
  jpeg_read_header(&cinfo, TRUE);
  // Must run before the destroy, because comp_info lives in memory that belongs to cinfo.
  FillFrame(cinfo, *frame);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

const uchar* Bytes(QByteArrayView view) { return reinterpret_cast<const uchar*>(view.data()); }

}  // namespace

// Records the picture's full size, not the size of a scaled decode. The frame is reset first, so
// sampling entries beyond the component count hold no values from an earlier picture.
void JPEGLib::FillFrame(const jpeg_decompress_struct& cinfo, TJPEGFrameInfo& frame) {
  frame = TJPEGFrameInfo{};
  frame.Width = int(cinfo.image_width);
  frame.Height = int(cinfo.image_height);
  frame.Color = ColorModelOf(cinfo.jpeg_color_space);
  frame.Components = cinfo.num_components;
  // Components keeps the file's own count, which may exceed four, while the sampling factors are
  // stored for the first four at most.
  for (int i = 0; i < std::min(cinfo.num_components, 4); ++i) {
    frame.HSampling[i] = cinfo.comp_info[i].h_samp_factor;
    frame.VSampling[i] = cinfo.comp_info[i].v_samp_factor;
  }
  frame.Progressive = cinfo.progressive_mode != FALSE;
}

// Estimates the memory libjpeg needs to hold all coefficients of the picture at once, as it does
// for a progressive file. Components beyond the fourth are not counted.
qint64 JPEGCoefficientBytes(const TJPEGFrameInfo& frame) {
  int hMax = 1, vMax = 1;
  for (int c = 0; c < frame.Components && c < 4; ++c) {
    hMax = std::max(hMax, frame.HSampling[c]);
    vMax = std::max(vMax, frame.VSampling[c]);
  }
  const auto up = [](qint64 n, qint64 d) { return (n + d - 1) / d; };
  qint64 bytes = 0;
  for (int c = 0; c < frame.Components && c < 4; ++c) {
    // A component's blocks, padded to whole MCUs, as libjpeg allocates them.
    const qint64 h = std::max(1, frame.HSampling[c]), v = std::max(1, frame.VSampling[c]);
    // The inner rounding gives blocks that cover the picture, the outer one pads them to whole
    // MCUs. For 100 x 50 at 4:2:0, luma has up(200, 16) = 13, padded to 14 blocks across, and 7
    // padded to 8 down, so 112; each chroma has 7 x 4 = 28. The 168 blocks of 64 two-byte
    // coefficients take 21504 bytes.
    const qint64 blocksW = up(up(qint64(frame.Width) * h, 8 * hMax), h) * h;
    const qint64 blocksH = up(up(qint64(frame.Height) * v, 8 * vMax), v) * v;
    bytes += blocksW * blocksH * DCTSIZE2 * qint64(sizeof(JCOEF));
  }
  return bytes;
}

// Turns the plain message buffer of RunReadFrame into an exception once libjpeg's frames are gone.
TJPEGFrameInfo ReadJPEGFrame(QByteArrayView bytes) {
  if (bytes.isEmpty()) throw EJPEGError(QStringLiteral("JPEG image is empty"));
  TJPEGFrameInfo frame;
  char message[JMSG_LENGTH_MAX] = {};
  if (!RunReadFrame(Bytes(bytes), size_t(bytes.size()), &frame, message))
    throw EJPEGError(QString::fromLocal8Bit(message));
  return frame;
}

// Walks the segments by their lengths and answers the offset just past the first SOS header, where
// the entropy-coded data begins. 0 means none was found; it cannot be a real offset, since SOI
// alone takes two bytes.
qsizetype JPEGScanDataOffset(QByteArrayView bytes) {
  const uchar* b = Bytes(bytes);
  const qsizetype n = bytes.size();
  if (n < 4 || b[0] != 0xFF || b[1] != kSOI) return 0;
  qsizetype pos = 2;
  while (pos + 1 < n) {
    if (b[pos] != 0xFF) return 0;  // no marker where one must be
    const uchar marker = b[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    // These markers stand alone without a length field, so the walk steps over two bytes. An EOI
    // here means the picture ended before any scan.
    if (marker == kSOI || marker == JPEG_EOI || (marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7) || marker == 0x01) {
      if (marker == JPEG_EOI) return 0;
      pos += 2;
      continue;
    }
    if (pos + 4 > n) return 0;
    // The big-endian length counts its own two bytes but not the marker. An APP0 of length 16 at
    // offset 2 therefore leads to offset 2 + 2 + 16 = 20.
    const qsizetype length = qsizetype(b[pos + 2]) << 8 | b[pos + 3];
    if (length < 2 || pos + 2 + length > n) return 0;
    pos += 2 + length;
    // Tested after the step, so pos is already behind the scan header. It equals n when the bytes
    // end right there.
    if (marker == kSOS) return pos;
  }
  return 0;
}

// Chooses settings that keep the source's grayscale or chroma subsampling. Whatever the encoder
// cannot reproduce falls back to the default sampling, still with the requested quality and
// optimisation.
TJPEGEncodeOptions EncodeOptionsKeeping(const TJPEGFrameInfo& source, int quality, bool optimize) {
  TJPEGEncodeOptions options;
  options.Quality = std::clamp(quality, 1, 100);
  options.Optimize = optimize;
  if (source.Color == ccGray && source.Components == 1) {
    options.Grayscale = true;
    return options;
  }
  if (source.Color != ccYCbCr || source.Components != 3) return options;
  const int* h = source.HSampling;
  const int* v = source.VSampling;
  // Both chroma components alike, luma a whole multiple of them.
  if (h[1] != h[2] || v[1] != v[2] || h[1] < 1 || v[1] < 1 || h[0] % h[1] != 0 || v[0] % v[1] != 0) return options;
  // Only the ratio to chroma matters: factors 2,1,1 give 2, and 2,2,2 give 1. A ratio of 4, as in
  // 4:1:1, is outside what the encoder writes and leaves the defaults.
  const int lumaH = h[0] / h[1], lumaV = v[0] / v[1];
  if (lumaH >= 1 && lumaH <= 2 && lumaV >= 1 && lumaV <= 2) {
    options.LumaH = lumaH;
    options.LumaV = lumaV;
  }
  return options;
}

// --- Decoder ----------------------------------------------------------------

struct TJPEGStripDecoder::TState {
  // Once set up, cinfo points at err and src beside it, so the state has to stay at one address;
  // it is therefore held through a pointer.
  jpeg_decompress_struct cinfo;
  TErrorManager err;
  TMemorySource src;
  // Tells whether cinfo may be destroyed; false after a failed creation.
  bool created = false;
  bool active = false;  // a picture between Start and Finish/Abort
  bool cmyk = false;
  bool inverted = false;
  // Held across libjpeg calls, so plain pointers freed by ReleaseProfile.
  JOCTET* profile = nullptr;            // the embedded ICC profile (malloc'ed by libjpeg)
  TCMYKConverter* converter = nullptr;  // CMYK through that profile to sRGB
  bool throughProfile = false;          // the last picture's inks went through its profile
  TJPEGFrameInfo frame;
  // ReadStrip hands out views of this buffer, not copies.
  QImage strip;  // kStripRows rows of the picture's width, reused
  char message[JMSG_LENGTH_MAX];
};

namespace {

// Nulls both pointers, so it can run again after a failure, Finish, Abort or in the destructor.
// The throughProfile flag is left alone, which lets ThroughProfile() still answer after Finish.
template <typename State>
void ReleaseProfile(State* s) {
  FreeCMYKConverter(s->converter);
  s->converter = nullptr;
  std::free(s->profile);
  s->profile = nullptr;
}

// The error manager has to be in place before the creation call, which can itself fail.
bool CreateDecompressBody(jpeg_decompress_struct* cinfo, TErrorManager* err) {
  InitErrorManager(*err);
  cinfo->err = &err->pub;
  if (setjmp(err->jump)) return false;  // out of memory before the object exists: nothing to free
  jpeg_create_decompress(cinfo);
  return true;
}

// Reads the header and starts the decompression.
template <typename State>
bool StartDecodeBody(State* s, const uchar* bytes, size_t size, TJPEGPerformance performance, int scaleNum,
                     int scaleDenom) {
  j_decompress_ptr cinfo = &s->cinfo;
  s->message[0] = '\0';
  // Each body sets its own jump target, because a jmp_buf is dead once the function that filled it
  // has returned. Errors in any libjpeg call below land here, and the abort frees the picture's
  // memory but keeps the object.
  if (setjmp(s->err.jump)) {
    KeepMessage(s->message, s->err);
    jpeg_abort_decompress(cinfo);
    return false;
  }
  InitMemorySource(s->src, cinfo, bytes, size);
  // Has to precede jpeg_read_header, which discards APP2 segments it was not told to keep.
  jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);  // the ICC profile's chunks
  jpeg_read_header(cinfo, TRUE);
  FillFrame(*cinfo, s->frame);

  s->cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  s->inverted = cinfo->saw_Adobe_marker;
  // Ink amounts only mean a colour through the profile the photo was made
  // for; without a usable one the plain formula has to do.
  unsigned int profileSize = 0;
  // Grayscale and colour pictures skip this, so an embedded profile of theirs is not applied. The
  // converter gets the unscaled width, which no decode started here exceeds.
  if (s->cmyk && jpeg_read_icc_profile(cinfo, &s->profile, &profileSize))
    s->converter = CreateCMYKConverter(s->profile, profileSize, s->inverted, int(cinfo->image_width));
  s->throughProfile = s->converter != nullptr;
  // libjpeg turns YCCK into CMYK but has no conversion from CMYK to RGB, so inks come out as inks
  // and ReadRowsBody converts them.
  cinfo->out_color_space = s->cmyk ? JCS_CMYK : kRGB32Space;
  cinfo->dct_method = performance == jpBestSpeed ? JDCT_IFAST : JDCT_ISLOW;
  cinfo->do_fancy_upsampling = performance == jpBestSpeed ? FALSE : TRUE;
  // A scaled decode runs libjpeg's smaller inverse DCTs: the full picture is never made.
  cinfo->scale_num = JDIMENSION(scaleNum);
  cinfo->scale_denom = JDIMENSION(scaleDenom);
  // Works out the scaled size before anything large is allocated, so the limit applies to the
  // output. A 20000 x 20000 picture (400 million pixels) exceeds the cap of 2^28, about 268
  // million, while at 1/2 its 100 million stay below that cap.
  jpeg_calc_output_dimensions(cinfo);

  const int width = int(cinfo->output_width), height = int(cinfo->output_height);
  if (qint64(width) * height > MaxDecodePixels()) {
    std::snprintf(s->message, sizeof s->message, "picture too large (%d x %d pixels)", width, height);
    ERREXIT(cinfo, JERR_IMAGE_TOO_BIG);  // the message above is kept
  }
  // For a multi-scan file this call reads every scan and holds the coefficients at full size, even
  // for a scaled decode, so damage anywhere in it can already surface here.
  jpeg_start_decompress(cinfo);
  // 4-byte output pixels either way: BGRX/XRGB, or CMYK converted per row.
  if (cinfo->output_components != 4 || int(cinfo->output_width) != width || int(cinfo->output_height) != height)
    ERREXIT(cinfo, JERR_BAD_STATE);
  return true;
}

// Decodes up to maxRows rows into the caller's buffer, which must have room for that many rows of
// 4-byte pixels at the given stride. On failure *got is left untouched.
template <typename State>
bool ReadRowsBody(State* s, uchar* bits, qsizetype stride, int maxRows, int* got) {
  j_decompress_ptr cinfo = &s->cinfo;
  if (setjmp(s->err.jump)) {
    KeepMessage(s->message, s->err);
    jpeg_abort_decompress(cinfo);
    return false;
  }
  const int width = int(cinfo->output_width);
  JSAMPROW rows[kRowBatch];
  int n = 0;
  // jpeg_read_scanlines may deliver fewer rows than asked for, so the loop counts what arrived,
  // and stops early at the picture's last row.
  while (n < maxRows && cinfo->output_scanline < cinfo->output_height) {
    const int count = std::min(maxRows - n, kRowBatch);
    for (int i = 0; i < count; ++i) rows[i] = bits + (n + i) * stride;
    const int read = int(jpeg_read_scanlines(cinfo, rows, JDIMENSION(count)));
    // Inks and RGB32 both take four bytes per pixel, so each row is converted where it lies.
    if (s->converter)
      for (int i = 0; i < read; ++i) ConvertCMYKRowToSRGB(s->converter, rows[i], width);
    else if (s->cmyk)
      for (int i = 0; i < read; ++i) ConvertCMYKRow(rows[i], width, s->inverted);
    n += read;
  }
  *got = n;
  return true;
}

// jpeg_finish_decompress reads on to the EOI marker, so damage behind the last row is reported
// here. It also fails when rows are still unread.
template <typename State>
bool FinishDecodeBody(State* s) {
  j_decompress_ptr cinfo = &s->cinfo;
  if (setjmp(s->err.jump)) {
    KeepMessage(s->message, s->err);
    jpeg_abort_decompress(cinfo);
    return false;
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace

// A failed creation is only recorded; StartScaled tries again and throws if that fails too.
TJPEGStripDecoder::TJPEGStripDecoder() : F(std::make_unique<TState>()) {
  F->created = CreateDecompressBody(&F->cinfo, &F->err);
}

TJPEGStripDecoder::~TJPEGStripDecoder() {
  ReleaseProfile(F.get());
  if (F->created) jpeg_destroy_decompress(&F->cinfo);
}

// Rounds down to a supported denominator: 5 becomes 4, and 0 or a negative number becomes 1.
void TJPEGStripDecoder::Start(QByteArrayView bytes, TJPEGPerformance performance, int scaleDenominator) {
  const int d = scaleDenominator >= 8 ? 8 : scaleDenominator >= 4 ? 4 : scaleDenominator >= 2 ? 2 : 1;
  StartScaled(bytes, performance, 1, d);
}

// With 3 eighths, a picture 1000 pixels wide decodes to 375.
void TJPEGStripDecoder::StartEighths(QByteArrayView bytes, TJPEGPerformance performance, int eighths) {
  StartScaled(bytes, performance, std::clamp(eighths, 1, 8), 8);
}

void TJPEGStripDecoder::StartScaled(QByteArrayView bytes, TJPEGPerformance performance, int scaleNum, int scaleDenom) {
  // Also frees the previous picture's profile and converter, whose pointers StartDecodeBody would
  // otherwise overwrite.
  Abort();
  // A decompressor keeps the tables of its last picture and would read a
  // picture that lacks its own with them: each picture gets a new one.
  if (F->created) jpeg_destroy_decompress(&F->cinfo);
  F->created = CreateDecompressBody(&F->cinfo, &F->err);
  if (!F->created) throw EJPEGError(QString::fromLatin1(kNoMemoryText));
  if (bytes.isEmpty()) throw EJPEGError(QStringLiteral("JPEG image is empty"));
  F->throughProfile = false;
  if (!StartDecodeBody(F.get(), Bytes(bytes), size_t(bytes.size()), performance, scaleNum, scaleDenom)) {
    ReleaseProfile(F.get());
    // The body may have set the flag before a later step failed.
    F->throughProfile = false;
    throw EJPEGError(QString::fromLocal8Bit(F->message));
  }
  // Set only after a complete start, since the row methods read cinfo's output fields on the
  // strength of it.
  F->active = true;
}

// The reference stays readable after Finish, but the next Start overwrites what it refers to.
const TJPEGFrameInfo& TJPEGStripDecoder::Frame() const { return F->frame; }

// The scaled size, unlike Frame(); an invalid QSize when no picture is open.
QSize TJPEGStripDecoder::OutputSize() const {
  return F->active ? QSize(int(F->cinfo.output_width), int(F->cinfo.output_height)) : QSize();
}

bool TJPEGStripDecoder::ThroughProfile() const { return F->throughProfile; }

int TJPEGStripDecoder::NextRow() const { return F->active ? int(F->cinfo.output_scanline) : 0; }

// Answers 0 both at the end of the picture and when none is open, so callers can loop until 0.
int TJPEGStripDecoder::ReadRows(uchar* bits, qsizetype stride, int maxRows) {
  if (!F->active || F->cinfo.output_scanline >= F->cinfo.output_height) return 0;
  int got = 0;
  if (!ReadRowsBody(F.get(), bits, stride, maxRows, &got)) {
    // The body has already aborted the libjpeg object, so clearing the flag is enough.
    F->active = false;
    ReleaseProfile(F.get());
    throw EJPEGError(QString::fromLocal8Bit(F->message));
  }
  return got;
}

// The returned image is a view of the decoder's own buffer: the next ReadStrip overwrites it, and
// it must not outlive the decoder. A null image marks the end.
QImage TJPEGStripDecoder::ReadStrip() {
  if (!F->active) return QImage();
  // Made at the first strip (whole-picture decoding never needs it) and kept
  // while the pictures keep their width.
  const int width = int(F->cinfo.output_width);
  if (F->strip.width() != width) {
    F->strip = QImage();  // the old strip goes before the new one comes
    F->strip = QImage(width, kStripRows, QImage::Format_RGB32);
  }
  if (F->strip.isNull()) {
    Abort();
    throw EJPEGError(QString::fromLatin1(kNoMemoryText));
  }
  const int got = ReadRows(F->strip.bits(), F->strip.bytesPerLine(), kStripRows);
  if (got <= 0) return QImage();
  // The view's height is the number of rows decoded, so the last strip is shorter when the
  // picture's height is no multiple of kStripRows.
  return QImage(F->strip.bits(), F->strip.width(), got, F->strip.bytesPerLine(), QImage::Format_RGB32);
}

// The picture counts as closed even if finishing fails. Without an open picture this does nothing.
void TJPEGStripDecoder::Finish() {
  if (!F->active) return;
  F->active = false;
  const bool finished = FinishDecodeBody(F.get());
  ReleaseProfile(F.get());
  if (!finished) throw EJPEGError(QString::fromLocal8Bit(F->message));
}

void TJPEGStripDecoder::Abort() {
  if (F->active) jpeg_abort_decompress(&F->cinfo);
  F->active = false;
  ReleaseProfile(F.get());
}

// --- Encoder ----------------------------------------------------------------

struct TJPEGStripEncoder::TState {
  jpeg_compress_struct cinfo;
  TErrorManager err;
  TByteArrayDestination dest;
  // The compressed bytes are written straight into this array, and its capacity serves the next
  // picture unless TakeOutput moved it away.
  QByteArray out;
  bool created = false;
  bool active = false;
  bool done = false;  // out holds a finished picture
  char message[JMSG_LENGTH_MAX];
};

namespace {

// Runs once, in the constructor. Unlike the decoder there is no second attempt, so after a failure
// each Start throws.
bool CreateCompressBody(jpeg_compress_struct* cinfo, TErrorManager* err) {
  InitErrorManager(*err);
  cinfo->err = &err->pub;
  if (setjmp(err->jump)) return false;
  jpeg_create_compress(cinfo);
  return true;
}

template <typename State>
bool StartEncodeBody(State* s, int width, int height, const TJPEGEncodeOptions* options) {
  j_compress_ptr cinfo = &s->cinfo;
  s->message[0] = '\0';
  if (setjmp(s->err.jump)) {
    KeepMessage(s->message, s->err);
    jpeg_abort_compress(cinfo);
    return false;
  }
  const int quality = std::clamp(options->Quality, 1, 100);
  // The guess spares regrowing the buffer: 4000 x 3000 at quality 90 starts with 6,000,000 bytes,
  // at 98 or more with 24,000,000.
  InitByteArrayDestination(s->dest, cinfo, &s->out, CompressedSizeGuess(width, height, quality));
  cinfo->image_width = JDIMENSION(width);
  cinfo->image_height = JDIMENSION(height);
  // Must be set before jpeg_set_defaults, which derives the JPEG's colour space from it.
  cinfo->in_color_space = kRGB32Space;
  cinfo->input_components = 4;
  // Baseline, accurate DCT, YCbCr 4:2:0, standard tables, JFIF APP0.
  jpeg_set_defaults(cinfo);
  if (options->Grayscale) {
    jpeg_set_colorspace(cinfo, JCS_GRAYSCALE);
  } else {
    // Chroma keeps the factor 1 x 1 from the defaults, so luma's factors alone fix the
    // subsampling: 2 x 2 is 4:2:0, 2 x 1 is 4:2:2 and 1 x 1 is 4:4:4.
    cinfo->comp_info[0].h_samp_factor = std::clamp(options->LumaH, 1, 2);
    cinfo->comp_info[0].v_samp_factor = std::clamp(options->LumaV, 1, 2);
  }
  // TRUE holds the table entries to 255, which baseline decoders need at low qualities.
  jpeg_set_quality(cinfo, quality, TRUE);
  // Optimised Huffman tables are built from the picture's own statistics, so libjpeg then buffers
  // all coefficients and writes the scan when the picture is finished.
  cinfo->optimize_coding = options->Optimize ? TRUE : FALSE;
  // The option can only switch the header off; otherwise libjpeg's choice for the colour space
  // stands.
  cinfo->write_JFIF_header = options->WriteJFIF ? cinfo->write_JFIF_header : FALSE;
  // TRUE writes all tables again, which a reused object would otherwise omit as already sent.
  jpeg_start_compress(cinfo, TRUE);
  return true;
}

template <typename State>
bool WriteRowsBody(State* s, const uchar* bits, qsizetype stride, int count) {
  j_compress_ptr cinfo = &s->cinfo;
  if (setjmp(s->err.jump)) {
    KeepMessage(s->message, s->err);
    jpeg_abort_compress(cinfo);
    return false;
  }
  JSAMPROW rows[kRowBatch];
  int done = 0;
  while (done < count) {
    const int n = std::min(count - done, kRowBatch);
    for (int i = 0; i < n; ++i) rows[i] = const_cast<JSAMPROW>(bits + (done + i) * stride);  // libjpeg only reads them
    done += int(jpeg_write_scanlines(cinfo, rows, JDIMENSION(n)));
  }
  return true;
}

// Finishing flushes the remaining data and cuts the output array to the bytes really written.
template <typename State>
bool FinishEncodeBody(State* s) {
  j_compress_ptr cinfo = &s->cinfo;
  if (setjmp(s->err.jump)) {
    KeepMessage(s->message, s->err);
    jpeg_abort_compress(cinfo);
    return false;
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

TJPEGStripEncoder::TJPEGStripEncoder() : F(std::make_unique<TState>()) {
  F->created = CreateCompressBody(&F->cinfo, &F->err);
}

TJPEGStripEncoder::~TJPEGStripEncoder() {
  if (F->created) jpeg_destroy_compress(&F->cinfo);
}

void TJPEGStripEncoder::Start(int width, int height, const TJPEGEncodeOptions& options) {
  Abort();
  // Cleared before anything can fail, so Output and TakeOutput cannot present an earlier or
  // half-written picture as finished. Views obtained from Output end here as well, because the
  // array is reused.
  F->done = false;
  if (!F->created) throw EJPEGEncodeError(QString::fromLatin1(kNoMemoryText));
  if (width <= 0 || height <= 0) throw EJPEGEncodeError(QStringLiteral("JPEG image is empty"));
  if (!StartEncodeBody(F.get(), width, height, &options)) throw EJPEGEncodeError(QString::fromLocal8Bit(F->message));
  F->active = true;
}

void TJPEGStripEncoder::WriteStrip(const QImage& strip) {
  if (!F->active) throw EJPEGEncodeError(QStringLiteral("JPEG encoder not started"));
  // Both formats share one word layout, and the encoder ignores the top byte, so alpha has no
  // effect.
  const bool words = strip.format() == QImage::Format_RGB32 || strip.format() == QImage::Format_ARGB32;
  // A strip of the wrong width, or one running past the last row, ends the whole picture; the
  // encoder must then be started again.
  if (!words || strip.width() != int(F->cinfo.image_width) ||
      F->cinfo.next_scanline + JDIMENSION(strip.height()) > F->cinfo.image_height) {
    Abort();
    throw EJPEGEncodeError(QStringLiteral("JPEG encoder given rows that do not fit the picture"));
  }
  if (!WriteRowsBody(F.get(), strip.constBits(), strip.bytesPerLine(), strip.height())) {
    F->active = false;
    throw EJPEGEncodeError(QString::fromLocal8Bit(F->message));
  }
}

void TJPEGStripEncoder::Finish() {
  if (!F->active) throw EJPEGEncodeError(QStringLiteral("JPEG encoder not started"));
  // Checked here to give a clear message, since libjpeg also refuses to finish an incomplete
  // picture.
  if (F->cinfo.next_scanline < F->cinfo.image_height) {
    Abort();
    throw EJPEGEncodeError(QStringLiteral("JPEG encoder given too few rows"));
  }
  F->active = false;
  if (!FinishEncodeBody(F.get())) throw EJPEGEncodeError(QString::fromLocal8Bit(F->message));
  F->done = true;
}

// Leaves the done flag alone, so the output of a finished picture survives an Abort.
void TJPEGStripEncoder::Abort() {
  if (F->active) jpeg_abort_compress(&F->cinfo);
  F->active = false;
}

// A view without a copy, usable until the next Start or TakeOutput.
QByteArrayView TJPEGStripEncoder::Output() const { return F->done ? QByteArrayView(F->out) : QByteArrayView(); }

// Moves the array out, so a second call answers an empty one and the next picture allocates a new
// buffer.
QByteArray TJPEGStripEncoder::TakeOutput() {
  if (!F->done) return QByteArray();
  F->done = false;
  return std::move(F->out);
}

// --- Transcoder -------------------------------------------------------------

void TJPEGTranscoder::Check(QByteArrayView source, TJPEGPerformance performance) {
  // Decodes the whole picture and throws the pixels away, so that damage anywhere in it comes out
  // as an exception.
  FDecoder.Start(source, performance);
  try {
    while (!FDecoder.ReadStrip().isNull()) {
    }
    FDecoder.Finish();
  } catch (...) {
    FDecoder.Abort();
    throw;
  }
}

// Re-encodes the source strip by strip. The settings are chosen once the header is known, and an
// empty choose means default options; an empty filter passes the rows on unchanged.
void TJPEGTranscoder::Run(QByteArrayView source, TJPEGPerformance performance,
                          const std::function<TJPEGEncodeOptions(const TJPEGFrameInfo&)>& choose,
                          const TStripFilter& filter) {
  FDecoder.Start(source, performance);
  try {
    const TJPEGFrameInfo& frame = FDecoder.Frame();
    FOptions = choose ? choose(frame) : TJPEGEncodeOptions{};
    FEncoder.Start(frame.Width, frame.Height, FOptions);
    for (;;) {
      // Taken before ReadStrip, which advances it; the filter gets the position of the strip's top
      // row in the picture.
      const int first = FDecoder.NextRow();
      QImage strip = FDecoder.ReadStrip();
      if (strip.isNull()) break;
      if (filter) filter(strip, first);
      // The encoder takes the rows in before the next ReadStrip overwrites them.
      FEncoder.WriteStrip(strip);
    }
    // Damage after the last row still fails the photo before anything is kept.
    FDecoder.Finish();
    FEncoder.Finish();
  } catch (...) {
    // An error can come from either side or from a callback, so both are closed and can start
    // another picture.
    FDecoder.Abort();
    FEncoder.Abort();
    throw;
  }
}
