// JPEGBlocks: a photo written again from its own compressed blocks, with only
// the blocks under one rectangle made anew.
//
// A JPEG picture is a grid of 8 x 8 blocks of quantised DCT coefficients,
// gathered into macro-blocks (MCUs) of 8 * the largest sampling factor each
// way. TJPEGBlockEditor reads a photo's coefficients without decoding them,
// widens the rectangle to whole MCUs, decodes only those (with one MCU of
// context around them, so that their pixels are the ones a decoder of the
// whole photo shows), lets the caller change the pixels, encodes them with the
// photo's own quantisation tables and sampling and puts the new blocks in
// place of the old. Every other block is written out exactly as it was read.
//
// The output keeps the photo's coding: a progressive photo is written with
// its own scan script, an arithmetic-coded one stays arithmetic-coded, and
// its restart interval is kept. Huffman tables (unless tables fitted to the
// picture are asked for): a sequential photo's own, as they are while they
// have a code for every symbol the written blocks need, otherwise with the
// codes they lack added. libjpeg's progressive encoder fits a table to
// every scan; each scan gets the photo's own table for it instead wherever
// that has a code for every symbol the fitted one codes. Refitted() tells
// when the photo's own tables could not all be kept.
// The output holds no metadata beyond the JFIF segment, as an encoder's.
//
// Each editor holds its own libjpeg objects and buffers, reused from photo
// to photo, and shares nothing with other editors.
#pragma once

#include "platform/JPEGImage.h"
#include "platform/JPEGStrips.h"

#include <QByteArrayView>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

struct TJPEGBlockEditorState;

// Why a picture is not written from its own blocks.
enum TBlockRefusal {
  brNone,
  brInks,         // CMYK or YCCK
  brPrecision,    // samples of other than 8 bits
  brColorModel,   // neither one gray component nor three of YCbCr or RGB
  brQuantTables,  // a quantisation step of 0, which no encoder can divide by
  brLargeRegion,  // the region covers more than kMaxRegionShare of the picture
  brMemory,       // the coefficients would take more than the memory limit
  brDamaged,      // the coefficients do not read
  brFailed,       // another libjpeg failure on the way
};

class TJPEGBlockEditor {
 public:
  // Sees the decoded region (Region()'s pixels, Format_RGB32) with the
  // picture position of its top-left pixel; what it leaves there is encoded.
  using TRegionFilter = std::function<void(QImage& region, QPoint origin)>;

  TJPEGBlockEditor();
  ~TJPEGBlockEditor();
  TJPEGBlockEditor(const TJPEGBlockEditor&) = delete;
  TJPEGBlockEditor& operator=(const TJPEGBlockEditor&) = delete;

  // Writes the compressed source again with the MCUs under rect (picture
  // pixels, inside the picture) decoded, filtered and encoded anew. Answers
  // false when the picture cannot be written so, and then Refusal() says why
  // and the caller has to encode the whole picture itself: CMYK and YCCK
  // inks, samples of more than 8 bits, an unusual colour model, quantisation
  // tables an encoder cannot use, a region
  // covering more than kMaxRegionShare of the picture, coefficients beyond
  // the memory limit, a picture that does not decode, or any libjpeg
  // failure on the way. Only what the filter throws reaches the caller.
  // Optimize asks for Huffman tables fitted to the picture.
  bool Run(QByteArrayView source, const QRect& rect, TJPEGPerformance performance, bool optimize,
           const TRegionFilter& filter);

  // Why the last Run answered false: a short phrase ("CMYK picture",
  // "damaged picture (<libjpeg's message>)", ...), empty after a success.
  const QString& Refusal() const;
  TBlockRefusal Refused() const;
  // After a successful Run, why not every Huffman table of the output is
  // the photo's own, as it was, for the log ("Huffman tables refitted: the
  // stamp needs codes the photo's tables lack", "Huffman tables of 2 of 10
  // scans refitted: ..."); empty when they are (or when fitted tables were
  // asked for, or the photo is arithmetic-coded).
  const QString& Refitted() const;
  // The frame header of the last source.
  const TJPEGFrameInfo& SourceFrame() const;
  // The last Run's rectangle widened to whole MCUs (clipped to the picture).
  QRect Region() const;
  // The picture of the last successful Run, SOI to EOI; valid until the next Run.
  QByteArrayView Output() const;

  // Beyond half of the picture the blocks kept would be the smaller part,
  // and the pixels decoded for the region would come near a whole decoded
  // photo, which the strip-by-strip path never holds.
  static constexpr double kMaxRegionShare = 0.5;

  // Asks the next Runs for a copy of the stamped picture at the smallest of
  // libjpeg's scales that covers wanted (empty: none), decoded from the
  // blocks in memory; TakePreview hands it over after a successful Run,
  // false when it could not be made so and the output has to be decoded.
  void WantPreview(QSize wanted);
  bool TakePreview(QSize wanted, QImage& small) const;

  // Bytes the coefficients of one picture may take (default: the memory of
  // a decoded raster of the largest picture decoded at all).
  void SetMaxCoefficientBytes(qint64 bytes);

 private:
  void Refuse(TBlockRefusal why, const QString& detail);
  void AbortSource();
  bool ReplaceRegion(TJPEGPerformance performance, const TRegionFilter& filter);
  bool WriteOutput(QByteArrayView source, bool optimize);
  void MakePreview();

  std::unique_ptr<TJPEGBlockEditorState> F;
};
