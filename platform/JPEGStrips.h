// JPEGStrips: a photo decoded and encoded a strip of rows at a time.
//
// The batch run never holds a whole decoded photo: TJPEGTranscoder decodes
// the compressed bytes 16 rows at a time, lets the caller change each strip
// (the stamp is blended in there) and hands it straight to the encoder. The
// compressed result collects in a buffer the transcoder keeps, so that a run
// allocates it once, not once per photo.
//
// The objects here hold libjpeg state and buffers of their own and share
// nothing with one another: each worker of a run owns its own transcoder.
// Errors are thrown as EJPEGError with libjpeg's message, as JPEGImage does.
#pragma once

#include "platform/JPEGImage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

#include <functional>
#include <memory>

// An error of the encoder (the decoder's are plain EJPEGError): what fails
// there fails the save, not the reading of the photo.
class EJPEGEncodeError : public EJPEGError {
 public:
  using EJPEGError::EJPEGError;
};

// The colour model a JPEG picture is stored in.
enum TJPEGColorModel { ccGray, ccYCbCr, ccRGB, ccCMYK, ccYCCK, ccOther };

// What the frame header tells of a compressed picture.
struct TJPEGFrameInfo {
  int Width = 0;
  int Height = 0;
  TJPEGColorModel Color = ccOther;
  int Components = 0;
  // Sampling factors per component (1..4), as the frame header gives them.
  int HSampling[4] = {};
  int VSampling[4] = {};
  bool Progressive = false;
};

// How pictures are compressed. The defaults are libjpeg's own (YCbCr with
// 4:2:0 chroma, standard Huffman tables, a JFIF APP0 segment).
struct TJPEGEncodeOptions {
  int Quality = 90;  // 1..100, libjpeg's standard scaling
  bool Grayscale = false;
  // Luma sampling factors; chroma is always 1 x 1. 2 x 2 is 4:2:0, 2 x 1
  // 4:2:2, 1 x 2 4:4:0, 1 x 1 4:4:4.
  int LumaH = 2;
  int LumaV = 2;
  // Huffman tables fitted to the picture: a smaller file, the same pixels,
  // but the encoder then holds the whole picture's coefficients.
  bool Optimize = false;
  bool WriteJFIF = true;

  bool operator==(const TJPEGEncodeOptions&) const = default;
};

// The options that keep a photo's own sampling and component count: gray
// stays gray, YCbCr keeps its chroma sampling when it is one of 4:4:4,
// 4:2:2, 4:2:0 and 4:4:0. Any other model (RGB, CMYK, YCCK) or sampling is
// written as YCbCr 4:2:0.
TJPEGEncodeOptions EncodeOptionsKeeping(const TJPEGFrameInfo& source, int quality, bool optimize);

// Reads the frame header of compressed bytes; throws EJPEGError when none
// can be read.
TJPEGFrameInfo ReadJPEGFrame(QByteArrayView bytes);

// The bytes libjpeg holds for the DCT coefficients of a whole picture of
// that frame: what decoding a progressive picture takes, or encoding one with
// fitted Huffman tables, beyond the strips.
qint64 JPEGCoefficientBytes(const TJPEGFrameInfo& frame);

// Where the entropy-coded data of a compressed picture begins: just after
// its first SOS segment; 0 when the bytes hold no SOS.
qsizetype JPEGScanDataOffset(QByteArrayView bytes);

// Decodes compressed bytes strip by strip into Format_RGB32 rows (gray
// pictures as equal channels, CMYK and YCCK converted to RGB: through the
// photo's own CMYK profile to sRGB when it has a usable one, otherwise by the
// plain formula).
class TJPEGStripDecoder {
 public:
  TJPEGStripDecoder();
  ~TJPEGStripDecoder();
  TJPEGStripDecoder(const TJPEGStripDecoder&) = delete;
  TJPEGStripDecoder& operator=(const TJPEGStripDecoder&) = delete;

  // Reads the header and starts decoding, at 1/scaleDenominator of the size
  // (1, 2, 4 or 8; others count as the nearest of them below). The bytes are
  // read in place: they must stay unchanged until Finish or the next Start.
  void Start(QByteArrayView bytes, TJPEGPerformance performance = jpBestQuality, int scaleDenominator = 1);
  // The same at eighths/8 of the size (1 to 8), by libjpeg's scaled inverse
  // DCTs of every size: a reduction to any eighth, not only to halves.
  void StartEighths(QByteArrayView bytes, TJPEGPerformance performance, int eighths);
  const TJPEGFrameInfo& Frame() const;
  // The size of the rows decoded: the frame's, or its scaled size (rounded
  // up, as libjpeg rounds); empty outside Start..Finish.
  QSize OutputSize() const;
  // The picture's inks are converted through its own profile (so the rows
  // are sRGB); kept after Finish until the next Start.
  bool ThroughProfile() const;
  // Rows decoded so far.
  int NextRow() const;
  // Decodes the next strip (at most kStripRows rows, fewer at the end) and
  // answers it: an image over the decoder's own buffer, valid until the next
  // call. A null image once every row is decoded.
  QImage ReadStrip();
  // Decodes the next rows (at most maxRows) into rows of the caller's, each
  // the picture's width of 32-bit pixels; answers how many.
  int ReadRows(uchar* bits, qsizetype stride, int maxRows);
  // Checks the end of the picture; a picture cut short throws here.
  void Finish();
  // Drops the picture under way (after an error, or to stop early).
  void Abort();

  static constexpr int kStripRows = 16;

 private:
  void StartScaled(QByteArrayView bytes, TJPEGPerformance performance, int scaleNum, int scaleDenom);

  struct TState;
  std::unique_ptr<TState> F;
};

// Encodes Format_RGB32 rows strip by strip into a buffer it keeps. Its
// errors are EJPEGEncodeError.
class TJPEGStripEncoder {
 public:
  TJPEGStripEncoder();
  ~TJPEGStripEncoder();
  TJPEGStripEncoder(const TJPEGStripEncoder&) = delete;
  TJPEGStripEncoder& operator=(const TJPEGStripEncoder&) = delete;

  void Start(int width, int height, const TJPEGEncodeOptions& options);
  // Rows of the picture in order, Format_RGB32 (or ARGB32, whose alpha is
  // skipped); the strip's width is the picture's.
  void WriteStrip(const QImage& strip);
  // Completes the picture; Output() then holds it, SOI to EOI.
  void Finish();
  void Abort();

  // The compressed picture of the last Finish. Valid until the next Start;
  // its buffer is reused by the next picture.
  QByteArrayView Output() const;
  // Hands the compressed picture over (the next picture allocates anew).
  QByteArray TakeOutput();

 private:
  struct TState;
  std::unique_ptr<TState> F;
};

// One decoder, one encoder and what they reuse: a photo from compressed
// bytes to compressed bytes. Filter, when given, sees every strip before it
// is encoded, with the picture row of its first row.
class TJPEGTranscoder {
 public:
  using TStripFilter = std::function<void(QImage& strip, int firstRow)>;

  // Decodes the bytes, filters and encodes them. Choose picks the encoder's
  // options from the source's frame header. Output() then holds the result.
  void Run(QByteArrayView source, TJPEGPerformance performance,
           const std::function<TJPEGEncodeOptions(const TJPEGFrameInfo&)>& choose, const TStripFilter& filter);

  // Decodes the bytes to the end without encoding: does the picture decode?
  void Check(QByteArrayView source, TJPEGPerformance performance);

  const TJPEGFrameInfo& SourceFrame() const { return FDecoder.Frame(); }
  bool DecodedThroughProfile() const { return FDecoder.ThroughProfile(); }
  // What the last Run encoded with.
  const TJPEGEncodeOptions& Options() const { return FOptions; }
  QByteArrayView Output() const { return FEncoder.Output(); }

 private:
  TJPEGEncodeOptions FOptions;
  TJPEGStripDecoder FDecoder;
  TJPEGStripEncoder FEncoder;
};
