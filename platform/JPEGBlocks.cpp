// JPEGBlocks: the photo's coefficients read, the region decoded, changed and
// encoded again, and the whole written out from coefficients.
//
// As in JPEGStrips, each routine that calls into libjpeg runs below its own
// setjmp (the *Body functions), holds no C++ object with a destructor, and
// answers false after an error, having reset the libjpeg object it worked
// on. The three libjpeg objects share one error manager, so an error of any
// of them comes back to the body running at the time. The photo's object
// (src) holds every coefficient array from the reading to the writing; the
// class methods reset it at the end, also when the filter throws.
//
// Geometry: MCUs are mcuW x mcuH pixels (8 * the largest sampling factor
// each way). The region is the rectangle widened to whole MCUs; the crop is
// the region with one more MCU on each side where the picture has one, which
// gives the decoder's chroma upsampling the neighbours it uses in a whole
// picture. Component c has h_c x v_c blocks per MCU, so the MCU at pixel
// (x, y) starts at block (x / mcuW * h_c, y / mcuH * v_c).

#include "platform/JPEGBlocks.h"

#include "platform/JPEGHuffman.h"
#include "platform/JPEGImage.h"
#include "platform/JPEGLib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace JPEGLib;

// A coefficient array handed to libjpeg in place of its own (see
// TJPEGBlockEditorState::arrays). Plain memory: libjpeg's callbacks run
// between a setjmp and its longjmp, where nothing may throw.
struct TBlockArray {
  bool used = false;  // asked for by the picture under way
  JDIMENSION cols = 0, rows = 0;
  bool preZero = false;
  bool realized = false;
  JBLOCKROW* rowPointers = nullptr;  // malloc'ed, kept with its capacity
  size_t rowCapacity = 0;
  JBLOCK* blocks = nullptr;  // malloc'ed, kept with its capacity
  size_t blockCapacity = 0;
};

struct TJPEGBlockEditorState {
  jpeg_decompress_struct src;     // the photo, read as coefficients
  jpeg_decompress_struct blocks;  // the region encoded anew, read back as coefficients
  jpeg_compress_struct dst;       // in turn: the crop, the region, the output
  TErrorManager err;
  // libjpeg keeps Huffman tables a compressor already has when its defaults
  // are set again, fitted ones included: the standard ones are put back
  // from these before each picture.
  JHUFF_TBL standardDC[2], standardAC[2];
  TMemorySource srcMem, blocksMem;
  TByteArrayDestination dstMem;
  int createdCount = 0;     // of blocks and dst, in that order
  bool srcCreated = false;  // src is made anew for every photo
  bool srcActive = false;

  // The photo's coefficient arrays (and the crop's), which src asks for,
  // come from here rather than from libjpeg's pools: libjpeg would allocate
  // and free some 3 to 6 bytes a pixel for every photo, and the system map
  // them page by page anew each time, which costs more than reading the
  // coefficients. These keep their memory from photo to photo: the photo's
  // array of component c is arrays[c], the crop's arrays[MAX_COMPONENTS + c],
  // so that each meets a buffer of its size again with the next photo.
  static constexpr int kArrays = 2 * MAX_COMPONENTS;
  TBlockArray arrays[kArrays];
  int photoArrays = 0, cropArrays = 0;  // asked for so far
  bool askingForCrop = false;
  using TAccess = JBLOCKARRAY (*)(j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION, boolean);
  void (*libjpegRealize)(j_common_ptr) = nullptr;  // src's own
  TAccess libjpegAccess[2] = {};                   // src's and dst's own

  jvirt_barray_ptr* coefficients = nullptr;  // the photo's, in src's memory
  jvirt_barray_ptr ownCoefficients[MAX_COMPONENTS] = {};
  // A small copy of the stamped picture for the previews, decoded from the
  // blocks in memory (src then reads in buffered-image mode) rather than
  // from the written output, which would cost another entropy decode.
  QSize previewWanted;
  int previewDenominator = 0;  // 0: src reads the coefficients alone
  // At 1/8 libjpeg's Huffman decoder keeps no AC coefficients, which the
  // one-pixel inverse DCT does not need: while the blocks are read each
  // component's scaled size is the full one, and put back for the output.
  bool widenScaledSize = false;
  bool previewOff = false;  // read again without, the widening not taken
  int scaledSize[MAX_COMPONENTS] = {};
  bool previewMade = false;
  QImage preview;
  jvirt_barray_ptr crop[MAX_COMPONENTS] = {};  // the crop's, in src's memory
  int mcuW = 8, mcuH = 8;
  int rx0 = 0, ry0 = 0, rx1 = 0, ry1 = 0;  // the region, right and bottom exclusive
  int cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;  // the crop
  int precision = 8;
  qint64 maxCoefficientBytes = 0;  // 0: MaxDecodePixels() 32-bit pixels

  TJPEGFrameInfo frame;
  TBlockRefusal refused = brNone;
  QString refusal;
  QByteArray scratch;  // the crop's, then the region's compressed bytes
  QByteArray out;
  bool done = false;
  TJPEGStripDecoder decoder;
  QImage pixels;  // the crop, decoded
  std::vector<jpeg_scan_info> script;
  // The photo's own Huffman tables, with codes added where the written
  // blocks need symbols they lack, for a sequential photo coded in one scan.
  bool ownTables = false;
  JHUFF_TBL dcTables[NUM_HUFF_TBLS], acTables[NUM_HUFF_TBLS];
  bool dcHave[NUM_HUFF_TBLS] = {}, acHave[NUM_HUFF_TBLS] = {};
  // A progressive photo's own tables scan by scan, as its DHT segments
  // define them before each scan (parallel to script). libjpeg's
  // progressive encoder always fits tables to each scan; where the photo's
  // own code every symbol the fitted one does, they take its place
  // (KeepScanTables).
  struct TScanTables {
    bool known = false;  // the DHT segments before the scan all read
    int dcSlot[MAX_COMPS_IN_SCAN] = {}, acSlot[MAX_COMPS_IN_SCAN] = {};
    bool dcHave[MAX_COMPS_IN_SCAN] = {}, acHave[MAX_COMPS_IN_SCAN] = {};
    JHUFF_TBL dc[MAX_COMPS_IN_SCAN], ac[MAX_COMPS_IN_SCAN];
  };
  std::vector<TScanTables> scanTables;
  bool keepScanTables = false;
  void (*libjpegStartPass)(j_compress_ptr, boolean) = nullptr;
  void (*libjpegFinishPass)(j_compress_ptr) = nullptr;
  int outputPasses = 0;  // of the output under way
  bool gathering = false;
  int tableScans = 0, refitScans = 0;  // scans that code with tables; those refitted
  JHUFF_TBL lastSent[2][NUM_HUFF_TBLS];
  bool lastSentValid[2][NUM_HUFF_TBLS] = {};
  // Why the last output does not code with the photo's own tables as they
  // are (one of the kRefit phrases), or nullptr.
  const char* refit = nullptr;
  QString refitText;
  char message[JMSG_LENGTH_MAX];
};

namespace {

const uchar* Bytes(QByteArrayView view) { return reinterpret_cast<const uchar*>(view.data()); }

TJPEGBlockEditorState* StateOf(j_common_ptr cinfo) { return static_cast<TJPEGBlockEditorState*>(cinfo->client_data); }

TBlockArray* OwnArray(TJPEGBlockEditorState* s, jvirt_barray_ptr array) {
  for (TBlockArray& a : s->arrays)
    if (a.used && array == reinterpret_cast<jvirt_barray_ptr>(&a)) return &a;
  return nullptr;
}

void ReleaseArrays(TJPEGBlockEditorState* s) {
  for (TBlockArray& a : s->arrays) a.used = a.realized = false;
  s->photoArrays = s->cropArrays = 0;
  s->askingForCrop = false;
}

jvirt_barray_ptr RequestBlocks(j_common_ptr cinfo, int pool, boolean preZero, JDIMENSION cols, JDIMENSION rows,
                               JDIMENSION /*maxAccess: all rows are in memory*/) {
  TJPEGBlockEditorState* s = StateOf(cinfo);
  if (pool != JPOOL_IMAGE) ERREXIT1(cinfo, JERR_BAD_POOL_ID, pool);
  int& asked = s->askingForCrop ? s->cropArrays : s->photoArrays;
  if (asked == MAX_COMPONENTS) ERREXIT2(cinfo, JERR_COMPONENT_COUNT, asked + 1, MAX_COMPONENTS);
  TBlockArray& a = s->arrays[(s->askingForCrop ? MAX_COMPONENTS : 0) + asked++];
  a.used = true;
  a.cols = cols;
  a.rows = rows;
  a.preZero = preZero != FALSE;
  a.realized = false;
  return reinterpret_cast<jvirt_barray_ptr>(&a);
}

// Grows a kept buffer to at least `count` items; false when memory runs out.
template <typename T>
bool Reserve(T*& buffer, size_t& capacity, size_t count) {
  if (count <= capacity) return true;
  std::free(buffer);
  buffer = static_cast<T*>(std::malloc(count * sizeof(T)));
  capacity = buffer ? count : 0;
  return buffer != nullptr;
}

int& ScaledSize(jpeg_component_info& comp) {
#if JPEG_LIB_VERSION >= 70
  return comp.DCT_h_scaled_size;
#else
  return comp.DCT_scaled_size;
#endif
}

// libjpeg realises the arrays right before the entropy decoder sets up the
// first scan.
void RealizeBlocks(j_common_ptr cinfo) {
  TJPEGBlockEditorState* s = StateOf(cinfo);
  s->libjpegRealize(cinfo);  // libjpeg's own sample arrays, if any
  if (s->widenScaledSize && cinfo == reinterpret_cast<j_common_ptr>(&s->src)) {
    for (int c = 0; c < s->src.num_components && c < MAX_COMPONENTS; ++c) {
      s->scaledSize[c] = ScaledSize(s->src.comp_info[c]);
      ScaledSize(s->src.comp_info[c]) = DCTSIZE;
    }
  }
  for (TBlockArray& a : s->arrays) {
    if (!a.used || a.realized) continue;
    const size_t count = size_t(a.cols) * a.rows;
    if (!Reserve(a.blocks, a.blockCapacity, std::max<size_t>(count, 1)) ||
        !Reserve(a.rowPointers, a.rowCapacity, std::max<size_t>(a.rows, 1)))
      ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 101);
    for (JDIMENSION r = 0; r < a.rows; ++r) a.rowPointers[r] = a.blocks + size_t(r) * a.cols;
    if (a.preZero) std::memset(a.blocks, 0, count * sizeof(JBLOCK));
    a.realized = true;
  }
}

// Ours are whole in memory; libjpeg's own go to libjpeg.
JBLOCKARRAY AccessBlocks(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION first, JDIMENSION count,
                         boolean writable) {
  TJPEGBlockEditorState* s = StateOf(cinfo);
  TBlockArray* a = OwnArray(s, array);
  if (!a) return s->libjpegAccess[cinfo->is_decompressor ? 0 : 1](cinfo, array, first, count, writable);
  if (!a->realized || first + count > a->rows) ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
  return a->rowPointers + first;
}

int CeilDiv(qint64 a, qint64 b) { return int((a + b - 1) / b); }
int RoundUp(int a, int b) { return CeilDiv(a, b) * b; }

// Blocks of component c across a span of `pixels` picture pixels (or down
// one, with v and the largest v).
int BlocksAcross(int pixels, int samp, int maxSamp) {
  return CeilDiv(qint64(pixels) * samp, qint64(maxSamp) * DCTSIZE);
}

JBLOCKARRAY Access(j_decompress_ptr owner, jvirt_barray_ptr array, int row, bool writable) {
  return (*owner->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(owner), array, JDIMENSION(row), 1,
                                           writable ? TRUE : FALSE);
}

void KeepMessage(TJPEGBlockEditorState* s) {
  if (s->message[0] == '\0') std::memcpy(s->message, s->err.message, JMSG_LENGTH_MAX);
}

bool CreateBody(TJPEGBlockEditorState* s) {
  InitErrorManager(s->err);
  s->src.err = &s->err.pub;
  s->blocks.err = &s->err.pub;
  s->dst.err = &s->err.pub;
  if (setjmp(s->err.jump)) {
    if (s->createdCount > 0) jpeg_destroy_decompress(&s->blocks);
    s->createdCount = 0;
    return false;
  }
  jpeg_create_decompress(&s->blocks);
  s->createdCount = 1;
  jpeg_create_compress(&s->dst);
  s->createdCount = 2;
  // The photo's arrays are ours; the writer reads them through the same access.
  s->dst.client_data = s;
  s->libjpegAccess[1] = s->dst.mem->access_virt_barray;
  s->dst.mem->access_virt_barray = AccessBlocks;
  s->dst.in_color_space = JCS_RGB;
  s->dst.input_components = 3;
  jpeg_set_defaults(&s->dst);
  for (int i = 0; i < 2; ++i) {
    s->standardDC[i] = *s->dst.dc_huff_tbl_ptrs[i];
    s->standardAC[i] = *s->dst.ac_huff_tbl_ptrs[i];
  }
  return true;
}

// The compressor's settings for another picture from the photo's: its
// tables, sampling and colour space, the standard Huffman tables.
void CopyPhotoParameters(TJPEGBlockEditorState* s) {
  jpeg_copy_critical_parameters(&s->src, &s->dst);
  for (int i = 0; i < 2; ++i) {
    *s->dst.dc_huff_tbl_ptrs[i] = s->standardDC[i];
    *s->dst.ac_huff_tbl_ptrs[i] = s->standardAC[i];
  }
}

enum TReadEnd { reRead, reRefused, reAgain };

// Where the region and the crop lie, from the rectangle and the frame.
void PlaceRegion(TJPEGBlockEditorState* s, int x, int y, int w, int h) {
  const j_decompress_ptr cinfo = &s->src;
  const int W = int(cinfo->image_width), H = int(cinfo->image_height);
  s->mcuW = DCTSIZE * cinfo->max_h_samp_factor;
  s->mcuH = DCTSIZE * cinfo->max_v_samp_factor;
  const int x0 = std::clamp(x, 0, W), y0 = std::clamp(y, 0, H);
  const int x1 = std::clamp(x + w, x0, W), y1 = std::clamp(y + h, y0, H);
  s->rx0 = x0 / s->mcuW * s->mcuW;
  s->ry0 = y0 / s->mcuH * s->mcuH;
  s->rx1 = std::min(W, RoundUp(x1, s->mcuW));
  s->ry1 = std::min(H, RoundUp(y1, s->mcuH));
  s->cx0 = std::max(0, s->rx0 - s->mcuW);
  s->cy0 = std::max(0, s->ry0 - s->mcuH);
  s->cx1 = std::min(W, s->rx1 + s->mcuW);
  s->cy1 = std::min(H, s->ry1 + s->mcuH);
}

// The bytes of a component's coefficient array across w x h pixels.
qint64 ArrayBytes(const jpeg_decompress_struct& cinfo, int c, int w, int h) {
  const jpeg_component_info& comp = cinfo.comp_info[c];
  return qint64(RoundUp(BlocksAcross(w, comp.h_samp_factor, cinfo.max_h_samp_factor), comp.h_samp_factor)) *
         RoundUp(BlocksAcross(h, comp.v_samp_factor, cinfo.max_v_samp_factor), comp.v_samp_factor) *
         qint64(sizeof(JBLOCK));
}

// Whether every block holds what 8-bit samples give: DC from -1024 to 1023
// (differences of at most 11 bits), AC of at most 10 bits. A damaged photo
// can decode to more, which no encoder writes back faithfully.
bool EightBitBlocks(const TBlockArray& a) {
  const JBLOCK* block = a.blocks;
  const size_t count = size_t(a.cols) * a.rows;
  // Nearly always every coefficient lies within +-1023: a quick pass over
  // whole blocks (which the compiler turns into vector code) tells.
  JCOEF low = 0, high = 0;
  for (size_t b = 0; b < count; ++b)
    for (int k = 0; k < DCTSIZE2; ++k) {
      low = block[b][k] < low ? block[b][k] : low;
      high = block[b][k] > high ? block[b][k] : high;
    }
  if (low >= -JPEGHuffman::kMaxMagnitude && high <= JPEGHuffman::kMaxMagnitude) return true;
  for (size_t b = 0; b < count; ++b) {
    if (block[b][0] < -1024 || block[b][0] > 1023) return false;
    for (int k = 1; k < DCTSIZE2; ++k)
      if (std::abs(int(block[b][k])) > JPEGHuffman::kMaxMagnitude) return false;
  }
  return true;
}

// The coefficients read as a buffered image set up for an output pass at
// the preview's scale, with the decoder settings of a plain decode, so that
// the pass gives what decoding the written blocks would. Runs below
// ReadCoefficientsBody's setjmp.
void ReadBufferedBody(TJPEGBlockEditorState* s) {
  j_decompress_ptr cinfo = &s->src;
  cinfo->buffered_image = TRUE;
  cinfo->out_color_space = kRGB32Space;
  cinfo->dct_method = JDCT_ISLOW;
  cinfo->do_fancy_upsampling = TRUE;
  cinfo->scale_num = 1;
  cinfo->scale_denom = JDIMENSION(s->previewDenominator);
  s->widenScaledSize = true;
  jpeg_start_decompress(cinfo);
  while (!jpeg_input_complete(cinfo))
    if (jpeg_consume_input(cinfo) == JPEG_SUSPENDED) ERREXIT(cinfo, JERR_BAD_STATE);  // a memory source never does
  s->widenScaledSize = false;
  for (int c = 0; c < cinfo->num_components && c < MAX_COMPONENTS; ++c)
    ScaledSize(cinfo->comp_info[c]) = s->scaledSize[c];
  if (s->photoArrays != cinfo->num_components) ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
  for (int c = 0; c < cinfo->num_components; ++c)
    s->ownCoefficients[c] = reinterpret_cast<jvirt_barray_ptr>(&s->arrays[c]);
  s->coefficients = s->ownCoefficients;
}

// Whether the output pass gives what a decoder of the output file would:
// four bytes a pixel, and no block smoothing, which libjpeg applies only
// to a progressive picture whose scans leave coefficients unrefined.
bool PreviewDecodesAsOutput(const jpeg_decompress_struct& cinfo) {
  if (cinfo.output_components != 4) return false;
  if (!cinfo.progressive_mode) return true;
  for (int c = 0; c < cinfo.num_components; ++c)
    for (int k = 0; k < 10; ++k)
      if (cinfo.coef_bits[c][k] != 0) return false;
  return true;
}

// Decodes the picture, stamped region and all, into the preview raster.
bool PreviewBody(TJPEGBlockEditorState* s) {
  j_decompress_ptr cinfo = &s->src;
  if (setjmp(s->err.jump)) return false;  // the source is aborted by the caller
  uchar* bits = s->preview.bits();
  const qsizetype stride = s->preview.bytesPerLine();
  jpeg_start_output(cinfo, cinfo->input_scan_number);
  JSAMPROW rows[kRowBatch];
  while (cinfo->output_scanline < cinfo->output_height) {
    const int first = int(cinfo->output_scanline);
    const int n = std::min<int>(kRowBatch, int(cinfo->output_height) - first);
    for (int i = 0; i < n; ++i) rows[i] = bits + (first + i) * stride;
    if (jpeg_read_scanlines(cinfo, rows, JDIMENSION(n)) == 0) ERREXIT(cinfo, JERR_BAD_STATE);
  }
  jpeg_finish_output(cinfo);
  return true;
}

// Whether any block of the photo has an AC coefficient: the first blocks
// nearly always tell.
bool AnyACCoefficient(TJPEGBlockEditorState* s) {
  for (int c = 0; c < s->src.num_components; ++c) {
    const TBlockArray& a = *OwnArray(s, s->coefficients[c]);
    const size_t count = size_t(a.cols) * a.rows;
    for (size_t b = 0; b < count; ++b)
      for (int k = 1; k < DCTSIZE2; ++k)
        if (a.blocks[b][k] != 0) return true;
  }
  return false;
}

// Reads the header, decides whether the picture can be edited so, reads its
// coefficients and copies the crop's blocks into arrays of their own.
TReadEnd ReadCoefficientsBody(TJPEGBlockEditorState* s, const uchar* bytes, size_t size, int x, int y, int w, int h) {
  j_decompress_ptr cinfo = &s->src;
  s->message[0] = '\0';
  if (setjmp(s->err.jump)) {
    KeepMessage(s);
    s->refused = brDamaged;
    if (s->srcCreated) {
      s->precision = cinfo->data_precision;
      if (s->err.pub.msg_code == JERR_BAD_PRECISION) s->refused = brPrecision;
      jpeg_abort_decompress(cinfo);
    }
    return reRefused;
  }
  // A decompressor keeps the tables of its last picture, and would read a
  // photo that lacks its own with them: each photo gets a new one.
  if (s->srcCreated) {
    s->srcCreated = false;
    jpeg_destroy_decompress(cinfo);
  }
  cinfo->client_data = s;
  jpeg_create_decompress(cinfo);
  s->srcCreated = true;
  s->libjpegRealize = cinfo->mem->realize_virt_arrays;
  s->libjpegAccess[0] = cinfo->mem->access_virt_barray;
  cinfo->mem->request_virt_barray = RequestBlocks;
  cinfo->mem->realize_virt_arrays = RealizeBlocks;
  cinfo->mem->access_virt_barray = AccessBlocks;
  InitMemorySource(s->srcMem, cinfo, bytes, size);
  jpeg_read_header(cinfo, TRUE);
  FillFrame(*cinfo, s->frame);
  s->precision = cinfo->data_precision;
  s->refused = brNone;
  if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK)
    s->refused = brInks;
  else if (!(cinfo->jpeg_color_space == JCS_GRAYSCALE && cinfo->num_components == 1) &&
           !((cinfo->jpeg_color_space == JCS_YCbCr || cinfo->jpeg_color_space == JCS_RGB) &&
             cinfo->num_components == 3))
    s->refused = brColorModel;
  else if (cinfo->data_precision != 8)
    s->refused = brPrecision;
  if (s->refused != brNone) {
    jpeg_abort_decompress(cinfo);
    return reRefused;
  }

  PlaceRegion(s, x, y, w, h);
  const int W = int(cinfo->image_width), H = int(cinfo->image_height);
  const qint64 regionArea = qint64(s->rx1 - s->rx0) * (s->ry1 - s->ry0);
  qint64 bytesNeeded = 0;
  for (int c = 0; c < cinfo->num_components; ++c)
    bytesNeeded += ArrayBytes(*cinfo, c, W, H) + ArrayBytes(*cinfo, c, s->cx1 - s->cx0, s->cy1 - s->cy0);
  const qint64 maxBytes = s->maxCoefficientBytes > 0 ? s->maxCoefficientBytes : MaxDecodePixels() * 4;
  if (regionArea <= 0)
    s->refused = brFailed;
  else if (double(regionArea) > TJPEGBlockEditor::kMaxRegionShare * double(W) * double(H))
    s->refused = brLargeRegion;
  else if (bytesNeeded > maxBytes)
    s->refused = brMemory;
  if (s->refused != brNone) {
    if (s->refused == brFailed) std::snprintf(s->message, sizeof s->message, "empty region");
    jpeg_abort_decompress(cinfo);
    return reRefused;
  }

  s->previewDenominator =
      s->previewOff || s->previewWanted.isEmpty() ? 0 : TJPEGImage::ScaleDenominatorFor(W, H, s->previewWanted);
  // Realised with the photo's own arrays by jpeg_read_coefficients.
  s->askingForCrop = true;
  for (int c = 0; c < cinfo->num_components; ++c) {
    const jpeg_component_info& comp = cinfo->comp_info[c];
    const int cols =
        RoundUp(BlocksAcross(s->cx1 - s->cx0, comp.h_samp_factor, cinfo->max_h_samp_factor), comp.h_samp_factor);
    const int rows =
        RoundUp(BlocksAcross(s->cy1 - s->cy0, comp.v_samp_factor, cinfo->max_v_samp_factor), comp.v_samp_factor);
    s->crop[c] = (*cinfo->mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, FALSE,
                                                    JDIMENSION(cols), JDIMENSION(rows), JDIMENSION(comp.v_samp_factor));
  }
  s->askingForCrop = false;
  if (s->previewDenominator > 0)
    ReadBufferedBody(s);
  else
    s->coefficients = jpeg_read_coefficients(cinfo);
  // Should a libjpeg keep no AC coefficient at 1/8 even so, every block
  // would be flat: such a read is done again the plain way.
  if (s->previewDenominator == 8 && !AnyACCoefficient(s)) {
    jpeg_abort_decompress(cinfo);
    return reAgain;
  }
  for (int c = 0; c < cinfo->num_components; ++c)
    if (!EightBitBlocks(*OwnArray(s, s->coefficients[c]))) {
      std::snprintf(s->message, sizeof s->message, "coefficients beyond 8-bit samples");
      s->refused = brDamaged;
      jpeg_abort_decompress(cinfo);
      return reRefused;
    }
  // A decoder multiplies by the steps, an encoder divides by them.
  for (int c = 0; c < cinfo->num_components; ++c) {
    const int slot = cinfo->comp_info[c].quant_tbl_no;
    const JQUANT_TBL* table = slot >= 0 && slot < NUM_QUANT_TBLS ? cinfo->quant_tbl_ptrs[slot] : nullptr;
    for (int i = 0; table && i < DCTSIZE2; ++i)
      if (table->quantval[i] == 0) table = nullptr;
    if (!table) {
      s->refused = brQuantTables;
      jpeg_abort_decompress(cinfo);
      return reRefused;
    }
  }

  for (int c = 0; c < cinfo->num_components; ++c) {
    const jpeg_component_info& comp = cinfo->comp_info[c];
    const int bx = s->cx0 / s->mcuW * comp.h_samp_factor, by = s->cy0 / s->mcuH * comp.v_samp_factor;
    const int cols =
        RoundUp(BlocksAcross(s->cx1 - s->cx0, comp.h_samp_factor, cinfo->max_h_samp_factor), comp.h_samp_factor);
    const int rows =
        RoundUp(BlocksAcross(s->cy1 - s->cy0, comp.v_samp_factor, cinfo->max_v_samp_factor), comp.v_samp_factor);
    // The photo's arrays are whole MCUs too, so the crop lies inside them.
    if (bx + cols > RoundUp(int(comp.width_in_blocks), comp.h_samp_factor) ||
        by + rows > RoundUp(int(comp.height_in_blocks), comp.v_samp_factor))
      ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    for (int r = 0; r < rows; ++r) {
      const JBLOCKARRAY from = Access(cinfo, s->coefficients[c], by + r, false);
      const JBLOCKARRAY to = Access(cinfo, s->crop[c], r, true);
      std::memcpy(to[0], from[0] + bx, size_t(cols) * sizeof(JBLOCK));
    }
  }
  return reRead;
}

// The crop's blocks as a small JPEG of their own, for the decoder.
bool WriteCropBody(TJPEGBlockEditorState* s) {
  j_compress_ptr cinfo = &s->dst;
  s->message[0] = '\0';
  if (setjmp(s->err.jump)) {
    KeepMessage(s);
    jpeg_abort_compress(cinfo);
    return false;
  }
  const int w = s->cx1 - s->cx0, h = s->cy1 - s->cy0;
  InitByteArrayDestination(s->dstMem, cinfo, &s->scratch, qsizetype(w) * h);
  // Quantisation tables, sampling and colour space (with the JFIF or Adobe
  // marker that tells it) are the photo's.
  CopyPhotoParameters(s);
  cinfo->image_width = JDIMENSION(w);
  cinfo->image_height = JDIMENSION(h);
  cinfo->optimize_coding = TRUE;  // codes for whatever the photo's blocks hold
  jpeg_write_coefficients(cinfo, s->crop);
  jpeg_finish_compress(cinfo);
  return true;
}

// The changed region's pixels encoded with the photo's tables and sampling.
bool EncodeRegionBody(TJPEGBlockEditorState* s, const uchar* bits, qsizetype stride) {
  j_compress_ptr cinfo = &s->dst;
  s->message[0] = '\0';
  if (setjmp(s->err.jump)) {
    KeepMessage(s);
    jpeg_abort_compress(cinfo);
    return false;
  }
  const int w = s->rx1 - s->rx0, h = s->ry1 - s->ry0;
  InitByteArrayDestination(s->dstMem, cinfo, &s->scratch, qsizetype(w) * h);
  CopyPhotoParameters(s);
  cinfo->image_width = JDIMENSION(w);
  cinfo->image_height = JDIMENSION(h);
  cinfo->in_color_space = kRGB32Space;
  cinfo->input_components = 4;
  cinfo->dct_method = JDCT_ISLOW;  // as the whole-picture encoder
  cinfo->optimize_coding = TRUE;
  jpeg_start_compress(cinfo, TRUE);
  JSAMPROW rows[kRowBatch];
  while (cinfo->next_scanline < cinfo->image_height) {
    const int first = int(cinfo->next_scanline);
    const int n = std::min(kRowBatch, h - first);
    for (int i = 0; i < n; ++i) rows[i] = const_cast<JSAMPROW>(bits + (first + i) * stride);  // libjpeg only reads them
    jpeg_write_scanlines(cinfo, rows, JDIMENSION(n));
  }
  jpeg_finish_compress(cinfo);
  return true;
}

// Reads the region's new blocks and puts them in place of the photo's.
bool ReplaceBlocksBody(TJPEGBlockEditorState* s) {
  j_decompress_ptr cinfo = &s->blocks;
  j_decompress_ptr photo = &s->src;
  s->message[0] = '\0';
  if (setjmp(s->err.jump)) {
    KeepMessage(s);
    jpeg_abort_decompress(cinfo);
    return false;
  }
  InitMemorySource(s->blocksMem, cinfo, Bytes(s->scratch), size_t(s->scratch.size()));
  jpeg_read_header(cinfo, TRUE);
  if (cinfo->num_components != photo->num_components) ERREXIT(cinfo, JERR_BAD_STATE);
  jvirt_barray_ptr* fresh = jpeg_read_coefficients(cinfo);
  for (int c = 0; c < photo->num_components; ++c) {
    const jpeg_component_info& comp = photo->comp_info[c];
    const jpeg_component_info& region = cinfo->comp_info[c];
    if (region.h_samp_factor != comp.h_samp_factor || region.v_samp_factor != comp.v_samp_factor)
      ERREXIT(cinfo, JERR_BAD_STATE);
    // The picture's own blocks only: the padding of a last, partial MCU is
    // made by the writer.
    const int bx = s->rx0 / s->mcuW * comp.h_samp_factor, by = s->ry0 / s->mcuH * comp.v_samp_factor;
    const int cols = int(region.width_in_blocks), rows = int(region.height_in_blocks);
    if (bx + cols > int(comp.width_in_blocks) || by + rows > int(comp.height_in_blocks))
      ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    for (int r = 0; r < rows; ++r) {
      const JBLOCKARRAY from = Access(cinfo, fresh[c], r, false);
      const JBLOCKARRAY to = Access(photo, s->coefficients[c], by + r, true);
      std::memcpy(to[0] + bx, from[0], size_t(cols) * sizeof(JBLOCK));
    }
  }
  jpeg_abort_decompress(cinfo);
  return true;
}

using TScanTables = TJPEGBlockEditorState::TScanTables;

// The head of libjpeg's entropy encoder object (jpegint.h, the same since
// libjpeg 6), which jpeglib.h leaves opaque.
struct TEntropyEncoder {
  void (*startPass)(j_compress_ptr cinfo, boolean gatherStatistics);
  boolean (*encodeMCU)(j_compress_ptr cinfo, JBLOCKROW* data);
  void (*finishPass)(j_compress_ptr cinfo);
};

// After a gathering pass libjpeg has put tables fitted to the scan in its
// slots, each with a code for exactly the symbols the scan needs: the
// photo's own table for the scan takes the place of each that it can.
void FinishPassKeepingTables(j_compress_ptr cinfo) {
  TJPEGBlockEditorState* s = StateOf(reinterpret_cast<j_common_ptr>(cinfo));
  s->libjpegFinishPass(cinfo);
  if (!s->gathering) return;
  const size_t scan = size_t(s->outputPasses);
  const TScanTables* own = scan < s->scanTables.size() ? &s->scanTables[scan] : nullptr;
  bool refitted = false, done[2][NUM_HUFF_TBLS] = {};
  const int type = cinfo->Ss == 0 ? 0 : 1;  // a progressive scan holds DC or AC
  for (int i = 0; i < cinfo->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
    const jpeg_component_info& comp = *cinfo->cur_comp_info[i];
    const int slot = type == 0 ? comp.dc_tbl_no : comp.ac_tbl_no;
    if (slot < 0 || slot >= NUM_HUFF_TBLS || done[type][slot]) continue;
    done[type][slot] = true;
    JHUFF_TBL* fitted = (type == 0 ? cinfo->dc_huff_tbl_ptrs : cinfo->ac_huff_tbl_ptrs)[slot];
    if (!fitted) continue;
    // Where the photo defines no table, its decoder took the standard one.
    const JHUFF_TBL* photo = nullptr;
    if (!own || !own->known)
      photo = nullptr;
    else if (type == 0 ? own->dcHave[i] : own->acHave[i])
      photo = type == 0 ? &own->dc[i] : &own->ac[i];
    else if (slot < 2)
      photo = type == 0 ? &s->standardDC[slot] : &s->standardAC[slot];
    if (photo && JPEGHuffman::CodesEvery(*photo, *fitted)) {
      std::memcpy(fitted->bits, photo->bits, sizeof fitted->bits);
      std::memcpy(fitted->huffval, photo->huffval, sizeof fitted->huffval);
    } else {
      refitted = true;
    }
    // A table the slot holds already is not written again.
    JHUFF_TBL& last = s->lastSent[type][slot];
    const bool same = s->lastSentValid[type][slot] && std::memcmp(last.bits, fitted->bits, sizeof last.bits) == 0 &&
                      std::memcmp(last.huffval, fitted->huffval, sizeof last.huffval) == 0;
    fitted->sent_table = same ? TRUE : FALSE;
    last = *fitted;
    s->lastSentValid[type][slot] = true;
  }
  ++s->tableScans;
  if (refitted) ++s->refitScans;
}

// A progressive scan's passes: one gathering the symbols the scan codes to
// (none for a DC refinement scan, which codes no symbols), then the one
// writing it. The scan takes the photo's table selectors.
void StartPassKeepingTables(j_compress_ptr cinfo, boolean gather) {
  TJPEGBlockEditorState* s = StateOf(reinterpret_cast<j_common_ptr>(cinfo));
  const size_t scan = size_t(s->outputPasses);
  if (scan < s->scanTables.size())
    for (int i = 0; i < cinfo->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
      cinfo->cur_comp_info[i]->dc_tbl_no = s->scanTables[scan].dcSlot[i];
      cinfo->cur_comp_info[i]->ac_tbl_no = s->scanTables[scan].acSlot[i];
    }
  s->gathering = gather != FALSE;
  s->libjpegStartPass(cinfo, gather);
  // libjpeg's start of a pass sets the end that goes with it.
  TEntropyEncoder* entropy = reinterpret_cast<TEntropyEncoder*>(cinfo->entropy);
  s->libjpegFinishPass = entropy->finishPass;
  entropy->finishPass = FinishPassKeepingTables;
  if (!gather) ++s->outputPasses;
}

// Writes every coefficient of the photo: its scan script when given
// (progressive photos), its restart interval and its entropy coding.
bool WriteOutputBody(TJPEGBlockEditorState* s, bool withScript, qsizetype sizeGuess) {
  j_compress_ptr cinfo = &s->dst;
  const j_decompress_ptr photo = &s->src;
  s->message[0] = '\0';
  if (setjmp(s->err.jump)) {
    KeepMessage(s);
    jpeg_abort_compress(cinfo);
    return false;
  }
  InitByteArrayDestination(s->dstMem, cinfo, &s->out, sizeGuess);
  CopyPhotoParameters(s);
  cinfo->restart_interval = photo->restart_interval;
  cinfo->arith_code = photo->arith_code;
  if (withScript) {
    cinfo->scan_info = s->script.data();
    cinfo->num_scans = int(s->script.size());
  } else if (photo->progressive_mode) {
    jpeg_simple_progression(cinfo);
  }
  // Progressive Huffman coding always fits its tables to each scan (the
  // photo's own then take their place where they can, KeepScanTables); so
  // does sequential coding when asked to, or when the photo's own tables
  // cannot be had.
  if (s->ownTables) {
    for (int i = 0; i < NUM_HUFF_TBLS; ++i) {
      JHUFF_TBL** tables[2] = {&cinfo->dc_huff_tbl_ptrs[i], &cinfo->ac_huff_tbl_ptrs[i]};
      const JHUFF_TBL* own[2] = {&s->dcTables[i], &s->acTables[i]};
      const bool have[2] = {s->dcHave[i], s->acHave[i]};
      for (int t = 0; t < 2; ++t) {
        if (!have[t]) continue;
        if (!*tables[t]) *tables[t] = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(cinfo));
        **tables[t] = *own[t];
      }
    }
    for (int c = 0; c < photo->num_components; ++c) {
      cinfo->comp_info[c].dc_tbl_no = photo->comp_info[c].dc_tbl_no;
      cinfo->comp_info[c].ac_tbl_no = photo->comp_info[c].ac_tbl_no;
    }
    cinfo->optimize_coding = FALSE;
  } else if (!photo->arith_code) {
    cinfo->optimize_coding = TRUE;
  }
  s->outputPasses = s->tableScans = s->refitScans = 0;
  std::memset(s->lastSentValid, 0, sizeof s->lastSentValid);
  jpeg_write_coefficients(cinfo, s->coefficients);
  if (withScript && s->keepScanTables && !photo->arith_code) {
    TEntropyEncoder* entropy = reinterpret_cast<TEntropyEncoder*>(cinfo->entropy);
    s->libjpegStartPass = entropy->startPass;
    entropy->startPass = StartPassKeepingTables;
  }
  jpeg_finish_compress(cinfo);
  return true;
}

constexpr uchar kSOI = 0xD8, kSOS = 0xDA, kDHT = 0xC4;

bool IsRestart(uchar marker) { return marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7; }

// Reads a DHT segment's tables into the slots they define: false when it
// does not parse.
bool ReadHuffmanTables(const uchar* b, qsizetype size, JHUFF_TBL tables[2][NUM_HUFF_TBLS],
                       bool have[2][NUM_HUFF_TBLS]) {
  qsizetype q = 0;
  while (q < size) {
    if (q + 17 > size) return false;
    const int type = b[q] >> 4, slot = b[q] & 15;
    int count = 0;
    for (int len = 1; len <= 16; ++len) count += b[q + len];
    if (type > 1 || slot >= NUM_HUFF_TBLS || count > 256 || q + 17 + count > size) return false;
    JHUFF_TBL& t = tables[type][slot];
    t.bits[0] = 0;
    std::memcpy(t.bits + 1, b + q + 1, 16);
    std::memset(t.huffval, 0, sizeof t.huffval);
    std::memcpy(t.huffval, b + q + 17, size_t(count));
    t.sent_table = FALSE;
    have[type][slot] = true;
    q += 17 + count;
  }
  return true;
}

// The scans of a compressed picture, read from its SOS segments: the
// components (as indexes of the frame's), spectral range and successive
// approximation bits of each, and the Huffman tables each uses, as the DHT
// segments before it define them (none where a table is not defined). False
// when the bytes do not parse.
bool ReadScanScript(QByteArrayView bytes, const jpeg_decompress_struct& frame, std::vector<jpeg_scan_info>& script,
                    std::vector<TScanTables>& scanTables) {
  script.clear();
  scanTables.clear();
  JHUFF_TBL tables[2][NUM_HUFF_TBLS];
  bool have[2][NUM_HUFF_TBLS] = {};
  bool tablesRead = true;
  const uchar* b = Bytes(bytes);
  const qsizetype n = bytes.size();
  if (n < 4 || b[0] != 0xFF || b[1] != kSOI) return false;
  qsizetype pos = 2;
  while (pos + 1 < n) {
    if (b[pos] != 0xFF) return false;
    const uchar marker = b[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    pos += 2;
    if (marker == JPEG_EOI) break;
    if (IsRestart(marker) || marker == 0x01 || marker == kSOI) continue;
    if (pos + 2 > n) return false;
    const qsizetype length = qsizetype(b[pos]) << 8 | b[pos + 1];
    if (length < 2 || pos + length > n) return false;
    if (marker == kDHT && tablesRead) tablesRead = ReadHuffmanTables(b + pos + 2, length - 2, tables, have);
    if (marker == kSOS) {
      const int count = length >= 3 ? b[pos + 2] : 0;
      if (count < 1 || count > MAX_COMPS_IN_SCAN || length != 6 + 2 * count) return false;
      jpeg_scan_info scan{};
      scan.comps_in_scan = count;
      for (int i = 0; i < count; ++i) {
        const int id = b[pos + 3 + 2 * i];
        int index = -1;
        for (int c = 0; c < frame.num_components; ++c)
          if (frame.comp_info[c].component_id == id) index = c;
        if (index < 0) return false;
        scan.component_index[i] = index;
      }
      scan.Ss = b[pos + 3 + 2 * count];
      scan.Se = b[pos + 4 + 2 * count];
      scan.Ah = b[pos + 5 + 2 * count] >> 4;
      scan.Al = b[pos + 5 + 2 * count] & 15;
      script.push_back(scan);
      TScanTables used;
      used.known = tablesRead;
      for (int i = 0; i < count; ++i) {
        const int dc = b[pos + 4 + 2 * i] >> 4, ac = b[pos + 4 + 2 * i] & 15;
        used.dcSlot[i] = dc < NUM_HUFF_TBLS ? dc : 0;
        used.acSlot[i] = ac < NUM_HUFF_TBLS ? ac : 0;
        used.dcHave[i] = tablesRead && dc < NUM_HUFF_TBLS && have[0][dc];
        used.acHave[i] = tablesRead && ac < NUM_HUFF_TBLS && have[1][ac];
        if (used.dcHave[i]) used.dc[i] = tables[0][dc];
        if (used.acHave[i]) used.ac[i] = tables[1][ac];
      }
      scanTables.push_back(used);
      pos += length;
      // The entropy-coded data runs to the next marker that is not a
      // stuffed byte or a restart.
      for (;;) {
        const void* ff = std::memchr(b + pos, 0xFF, size_t(n - pos));
        if (!ff) return !script.empty();  // ends without EOI, as the decoder allows
        pos = static_cast<const uchar*>(ff) - b;
        if (pos + 1 >= n) return !script.empty();
        const uchar next = b[pos + 1];
        if (next == 0x00 || IsRestart(next))
          pos += 2;
        else if (next == 0xFF)
          ++pos;
        else
          break;
      }
      continue;
    }
    pos += length;
  }
  return !script.empty();
}

}  // namespace

TJPEGBlockEditor::TJPEGBlockEditor() : F(std::make_unique<TJPEGBlockEditorState>()) { CreateBody(F.get()); }

TJPEGBlockEditor::~TJPEGBlockEditor() {
  if (F->createdCount == 2) {
    jpeg_destroy_compress(&F->dst);
    jpeg_destroy_decompress(&F->blocks);
  }
  if (F->srcCreated) jpeg_destroy_decompress(&F->src);
  for (TBlockArray& a : F->arrays) {
    std::free(a.blocks);
    std::free(a.rowPointers);
  }
}

void TJPEGBlockEditor::SetMaxCoefficientBytes(qint64 bytes) { F->maxCoefficientBytes = bytes; }

const QString& TJPEGBlockEditor::Refusal() const { return F->refusal; }

TBlockRefusal TJPEGBlockEditor::Refused() const { return F->refused; }

const TJPEGFrameInfo& TJPEGBlockEditor::SourceFrame() const { return F->frame; }

const QString& TJPEGBlockEditor::Refitted() const { return F->refitText; }

QRect TJPEGBlockEditor::Region() const { return QRect(QPoint(F->rx0, F->ry0), QPoint(F->rx1 - 1, F->ry1 - 1)); }

QByteArrayView TJPEGBlockEditor::Output() const { return F->done ? QByteArrayView(F->out) : QByteArrayView(); }

void TJPEGBlockEditor::Refuse(TBlockRefusal why, const QString& detail) {
  F->refused = why;
  switch (why) {
    case brNone:
      F->refusal.clear();
      break;
    case brInks:
      F->refusal =
          F->frame.Color == ccYCCK ? QStringLiteral("CMYK picture (stored as YCCK)") : QStringLiteral("CMYK picture");
      break;
    case brPrecision:
      F->refusal = QStringLiteral("%1-bit picture").arg(F->precision);
      break;
    case brColorModel:
      F->refusal = QStringLiteral("unusual colour model");
      break;
    case brQuantTables:
      F->refusal = QStringLiteral("quantisation table with a step of 0");
      break;
    case brLargeRegion:
      F->refusal = QStringLiteral("the blocks to encode again cover most of the picture");
      break;
    case brMemory:
      F->refusal = QStringLiteral("too large to keep its blocks in memory");
      break;
    case brDamaged:
      F->refusal = QStringLiteral("damaged picture (") + detail + QStringLiteral(")");
      break;
    case brFailed:
      F->refusal = QStringLiteral("its blocks could not be written again (") + detail + QStringLiteral(")");
      break;
  }
}

bool TJPEGBlockEditor::Run(QByteArrayView source, const QRect& rect, TJPEGPerformance performance, bool optimize,
                           const TRegionFilter& filter) {
  F->done = false;
  F->frame = TJPEGFrameInfo{};
  F->rx0 = F->ry0 = F->rx1 = F->ry1 = 0;
  F->refitText.clear();
  F->previewMade = false;
  F->previewDenominator = 0;
  Refuse(brNone, QString());
  ReleaseArrays(F.get());
  if (F->createdCount != 2) {
    Refuse(brMemory, QString());
    return false;
  }
  if (source.isEmpty()) {
    Refuse(brDamaged, QStringLiteral("JPEG image is empty"));
    return false;
  }
  F->previewOff = F->widenScaledSize = false;
  TReadEnd end = reAgain;
  for (int attempt = 0; attempt < 2 && end == reAgain; ++attempt) {
    end = ReadCoefficientsBody(F.get(), Bytes(source), size_t(source.size()), rect.x(), rect.y(), rect.width(),
                               rect.height());
    if (end == reAgain) {
      ReleaseArrays(F.get());
      F->previewOff = true;
    }
  }
  if (end != reRead) {
    Refuse(F->refused, QString::fromLocal8Bit(F->message));
    return false;
  }
  F->srcActive = true;
  bool written = false;
  try {
    written = ReplaceRegion(performance, filter) && WriteOutput(source, optimize);
    if (written) MakePreview();
  } catch (...) {
    AbortSource();
    throw;
  }
  AbortSource();
  F->done = written;
  return written;
}

void TJPEGBlockEditor::WantPreview(QSize wanted) { F->previewWanted = wanted; }

bool TJPEGBlockEditor::TakePreview(QSize wanted, QImage& small) const {
  if (!F->done || !F->previewMade || wanted != F->previewWanted) return false;
  small = F->preview;
  return true;
}

void TJPEGBlockEditor::MakePreview() {
  TJPEGBlockEditorState& s = *F;
  if (s.previewDenominator == 0 || !PreviewDecodesAsOutput(s.src)) return;
  const int width = int(s.src.output_width), height = int(s.src.output_height);
  if (s.preview.width() != width || s.preview.height() != height || !s.preview.isDetached()) {
    s.preview = QImage();
    s.preview = QImage(width, height, QImage::Format_RGB32);
  }
  if (s.preview.isNull()) return;  // the output is decoded for them instead
  s.previewMade = PreviewBody(&s);
}

void TJPEGBlockEditor::AbortSource() {
  if (F->srcActive) jpeg_abort_decompress(&F->src);
  F->srcActive = false;
  ReleaseArrays(F.get());  // their memory stays for the next photo
  F->coefficients = nullptr;
  std::fill(std::begin(F->crop), std::end(F->crop), nullptr);
}

bool TJPEGBlockEditor::ReplaceRegion(TJPEGPerformance performance, const TRegionFilter& filter) {
  TJPEGBlockEditorState& s = *F;
  if (!WriteCropBody(&s)) {
    Refuse(brFailed, QString::fromLocal8Bit(s.message));
    return false;
  }
  const QSize crop(s.cx1 - s.cx0, s.cy1 - s.cy0);
  if (s.pixels.size() != crop) {
    s.pixels = QImage();  // the old buffer goes before the new one comes
    s.pixels = QImage(crop, QImage::Format_RGB32);
  }
  if (s.pixels.isNull()) {
    Refuse(brMemory, QString());
    return false;
  }
  try {
    s.decoder.Start(s.scratch, performance);
    const int rows = s.decoder.ReadRows(s.pixels.bits(), s.pixels.bytesPerLine(), crop.height());
    s.decoder.Finish();
    if (rows != crop.height()) throw EJPEGError(QStringLiteral("region decoded short"));
  } catch (const EJPEGError& e) {
    s.decoder.Abort();
    Refuse(brFailed, e.Message());
    return false;
  }

  // The region itself, over the crop's pixels.
  const qsizetype stride = s.pixels.bytesPerLine();
  const QSize size(s.rx1 - s.rx0, s.ry1 - s.ry0);
  QImage region(s.pixels.bits() + (s.ry0 - s.cy0) * stride + (s.rx0 - s.cx0) * 4, size.width(), size.height(), stride,
                QImage::Format_RGB32);
  if (filter) filter(region, QPoint(s.rx0, s.ry0));
  if (region.size() != size) {
    Refuse(brFailed, QStringLiteral("the region changed its size"));
    return false;
  }
  if (region.format() != QImage::Format_RGB32 && region.format() != QImage::Format_ARGB32)
    region = region.convertToFormat(QImage::Format_RGB32);

  if (!EncodeRegionBody(&s, region.constBits(), region.bytesPerLine()) || !ReplaceBlocksBody(&s)) {
    Refuse(brFailed, QString::fromLocal8Bit(s.message));
    return false;
  }
  return true;
}

namespace {

constexpr const char* kRefitMissing = "the stamp needs codes the photo's tables lack";
constexpr const char* kRefitScans = "the photo's several scans are written as one";
constexpr const char* kRefitRefused = "the photo's own could not be written again as they are";

// The symbols component c codes to in the output that its tables may lack.
// DC: the difference category of every block in coding order (each DC is
// coded as its difference from the block coded before it, from 0 at the
// start of a restart interval); the writer's padding blocks of a partial MCU
// repeat the DC before them (category 0), and the photo's encoder may have
// coded its own padding otherwise. AC, when asked: the region's blocks,
// which are new; the padding blocks (EOB) and EOB itself; and the blocks
// whose last coefficient is set. Every other block codes to the symbols the
// photo coded it with, which its decoder read through the same table; but a
// damaged run of zeros reaching past the end of a block puts its coefficient
// on the last one, which then codes to another run. acCoded gets an estimate
// of the AC symbols the table codes in all: as many a block as the region's
// blocks had before.
void CountSymbols(TJPEGBlockEditorState& s, int c, JPEGHuffman::TSymbols& dc, JPEGHuffman::TSymbols* ac,
                  long& acCoded) {
  const jpeg_decompress_struct& photo = s.src;
  const jpeg_component_info& comp = photo.comp_info[c];
  const TBlockArray& blocks = *OwnArray(&s, s.coefficients[c]);
  const int cols = int(comp.width_in_blocks), rows = int(comp.height_in_blocks);
  const bool single = photo.num_components == 1;  // one block an MCU, no padding
  const int h = single ? 1 : comp.h_samp_factor, v = single ? 1 : comp.v_samp_factor;
  const int mcuCols = single ? cols : CeilDiv(photo.image_width, s.mcuW);
  const int mcuRows = single ? rows : CeilDiv(photo.image_height, s.mcuH);
  const unsigned interval = photo.restart_interval;
  // The region's blocks, and where the crop keeps them as they were.
  const int col0 = s.rx0 / s.mcuW * comp.h_samp_factor, row0 = s.ry0 / s.mcuH * comp.v_samp_factor;
  const int col1 = std::min(cols, col0 + BlocksAcross(s.rx1 - s.rx0, comp.h_samp_factor, photo.max_h_samp_factor));
  const int row1 = std::min(rows, row0 + BlocksAcross(s.ry1 - s.ry0, comp.v_samp_factor, photo.max_v_samp_factor));
  int pred = 0;
  unsigned mcu = 0;
  for (int my = 0; my < mcuRows; ++my)
    for (int mx = 0; mx < mcuCols; ++mx, ++mcu) {
      if (interval && mcu % interval == 0) pred = 0;
      for (int y = 0; y < v; ++y)
        for (int x = 0; x < h; ++x) {
          const int row = my * v + y, col = mx * h + x;
          if (row >= rows || col >= cols) {  // padding
            dc.Add(0);
            if (ac) ac->Add(0x00);
            continue;
          }
          const JCOEF* block = blocks.rowPointers[row][col];
          dc.Add(JPEGHuffman::Category(block[0] - pred));
          pred = block[0];
          if (ac && (block[DCTSIZE2 - 1] != 0 || (row >= row0 && row < row1 && col >= col0 && col < col1)))
            JPEGHuffman::AddACSymbols(block, *ac);
        }
    }
  if (!ac) return;
  ac->Add(0x00);
  const TBlockArray* before = OwnArray(&s, s.crop[c]);
  const int cropCol = (s.rx0 - s.cx0) / s.mcuW * comp.h_samp_factor;
  const int cropRow = (s.ry0 - s.cy0) / s.mcuH * comp.v_samp_factor;
  JPEGHuffman::TSymbols old;
  for (int row = row0; before && row < row1; ++row)
    for (int col = col0; col < col1; ++col)
      JPEGHuffman::AddACSymbols(before->rowPointers[cropRow + row - row0][cropCol + col - col0], old);
  const long regionBlocks = long(row1 - row0) * long(col1 - col0), all = long(cols) * long(rows);
  acCoded += regionBlocks > 0 ? long(double(all) * double(old.Total()) / double(regionBlocks)) : all;
}

// The photo's own Huffman tables for the output: as they are while they
// have a code for every symbol the written blocks need, otherwise with a
// code for every symbol 8-bit data can need, weighed by how often the
// blocks need them. False where there are none to keep (arithmetic or
// progressive coding, several scans), fitted tables are asked for, or the
// photo's tables are not all there.
//
// The tables are those the photo's DHT segments define before its scan
// (`scan`, read from its bytes): the decoder holds those defined last,
// which may come after the scan. Where they could not be read, the
// decoder's are kept only when they have a code for every symbol.
bool PrepareOwnTables(TJPEGBlockEditorState& s, bool optimize, const TScanTables* scan) {
  const jpeg_decompress_struct& photo = s.src;
  s.ownTables = false;
  if (optimize || photo.arith_code || photo.progressive_mode) return false;
  if (photo.input_scan_number != 1) {
    s.refit = kRefitScans;
    return false;
  }
  for (int i = 0; i < NUM_HUFF_TBLS; ++i) {
    s.dcHave[i] = photo.dc_huff_tbl_ptrs[i] != nullptr;
    s.acHave[i] = photo.ac_huff_tbl_ptrs[i] != nullptr;
    if (s.dcHave[i]) s.dcTables[i] = *photo.dc_huff_tbl_ptrs[i];
    if (s.acHave[i]) s.acTables[i] = *photo.ac_huff_tbl_ptrs[i];
  }
  const bool known =
      scan && scan->known && int(s.script.size()) == 1 && s.script[0].comps_in_scan == photo.num_components;
  for (int i = 0; known && i < photo.num_components; ++i) {
    const int c = s.script[0].component_index[i];
    if (c < 0 || c >= photo.num_components || photo.comp_info[c].dc_tbl_no != scan->dcSlot[i] ||
        photo.comp_info[c].ac_tbl_no != scan->acSlot[i]) {
      s.refit = kRefitRefused;
      return false;
    }
    // Where the photo defines none, its decoder took the standard one.
    const int dcSlot = scan->dcSlot[i], acSlot = scan->acSlot[i];
    if (scan->dcHave[i])
      s.dcTables[dcSlot] = scan->dc[i];
    else if (dcSlot < 2)
      s.dcTables[dcSlot] = s.standardDC[dcSlot];
    if (scan->acHave[i])
      s.acTables[acSlot] = scan->ac[i];
    else if (acSlot < 2)
      s.acTables[acSlot] = s.standardAC[acSlot];
  }
  // Tables with a code for every symbol (the standard ones among them) code
  // whatever the blocks hold: only the others need the blocks counted, and
  // their AC symbols only when an AC table is such.
  bool dcComplete = true, acComplete = true;
  for (int c = 0; c < photo.num_components; ++c) {
    const jpeg_component_info& comp = photo.comp_info[c];
    const int dcSlot = comp.dc_tbl_no, acSlot = comp.ac_tbl_no;
    if (dcSlot < 0 || dcSlot >= NUM_HUFF_TBLS || acSlot < 0 || acSlot >= NUM_HUFF_TBLS || !s.dcHave[dcSlot] ||
        !s.acHave[acSlot] || !OwnArray(&s, s.coefficients[c])) {
      s.refit = kRefitRefused;
      return false;
    }
    dcComplete = dcComplete && JPEGHuffman::HasEveryCode(s.dcTables[dcSlot], true);
    acComplete = acComplete && JPEGHuffman::HasEveryCode(s.acTables[acSlot], false);
  }
  if (!dcComplete || !acComplete) {
    JPEGHuffman::TSymbols dc[NUM_HUFF_TBLS], ac[NUM_HUFF_TBLS];
    long acCoded[NUM_HUFF_TBLS] = {};
    for (int c = 0; c < photo.num_components; ++c) {
      const jpeg_component_info& comp = photo.comp_info[c];
      CountSymbols(s, c, dc[comp.dc_tbl_no], acComplete ? nullptr : &ac[comp.ac_tbl_no], acCoded[comp.ac_tbl_no]);
    }
    for (int i = 0; i < NUM_HUFF_TBLS; ++i) {
      if (s.dcHave[i] && !JPEGHuffman::HasEveryCode(s.dcTables[i], true) &&
          (!known || !JPEGHuffman::HasCodes(s.dcTables[i], dc[i]))) {
        JPEGHuffman::AddEveryCode(s.dcTables[i], true, dc[i], dc[i].Total());
        s.refit = known ? kRefitMissing : kRefitRefused;
      }
      if (!acComplete && s.acHave[i] && !JPEGHuffman::HasEveryCode(s.acTables[i], false) &&
          (!known || !JPEGHuffman::HasCodes(s.acTables[i], ac[i]))) {
        JPEGHuffman::AddEveryCode(s.acTables[i], false, ac[i], acCoded[i]);
        s.refit = known ? kRefitMissing : kRefitRefused;
      }
    }
  }
  s.ownTables = true;
  return true;
}

}  // namespace

bool TJPEGBlockEditor::WriteOutput(QByteArrayView source, bool optimize) {
  TJPEGBlockEditorState& s = *F;
  s.refit = nullptr;
  const bool scriptRead = ReadScanScript(source, s.src, s.script, s.scanTables);
  PrepareOwnTables(s, optimize, scriptRead && s.scanTables.size() == 1 ? &s.scanTables[0] : nullptr);
  const qsizetype guess = source.size() + 65536;
  // A progressive photo keeps its own scans, and their tables where they can.
  const bool withScript = s.src.progressive_mode && scriptRead;
  s.keepScanTables = withScript && !optimize && !s.src.arith_code;
  bool written = WriteOutputBody(&s, withScript, guess);
  // Should libjpeg not take the photo's tables, or then its scans, its own do.
  if (!written && (s.ownTables || s.keepScanTables)) {
    s.refit = kRefitRefused;
    s.ownTables = s.keepScanTables = false;
    written = WriteOutputBody(&s, withScript, guess);
  }
  if (!written && withScript) written = WriteOutputBody(&s, false, guess);
  if (!written) {
    Refuse(brFailed, QString::fromLocal8Bit(s.message));
    return false;
  }
  s.refitText.clear();
  if (s.keepScanTables && s.refitScans > 0) {
    s.refitText = QStringLiteral("Huffman tables of %1 of %2 scans refitted: %3")
                      .arg(s.refitScans)
                      .arg(s.tableScans)
                      .arg(QLatin1StringView(kRefitMissing));
  } else if (s.refit) {
    s.refitText = QStringLiteral("Huffman tables refitted: ") + QLatin1StringView(s.refit);
  } else if (s.src.progressive_mode && !optimize && !s.src.arith_code && !s.keepScanTables) {
    s.refitText = QStringLiteral("Huffman tables refitted: ") + QLatin1StringView(kRefitRefused);
  }
  return true;
}
