// PictureReducer: a small copy of a picture gathered while its strips pass
// on their way to the encoder, so that previews of the finished picture are
// made without decoding it again.
//
// The copy averages whole blocks of Factor x Factor pixels (a box filter that
// costs a few additions per pixel); the previews are then scaled from it with
// a good filter (ScaledPreview).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <vector>

class TPictureReducer {
 public:
  // For a width x height picture whose copy must still cover Wanted (both
  // sides at least as large, as far as the picture is). An empty Wanted
  // gathers nothing.
  void Start(int width, int height, QSize wanted);
  bool Active() const { return !FCopy.isNull(); }
  // Rows of the picture in order (Format_RGB32 or ARGB32, the picture's
  // width), starting at picture row firstRow.
  void Add(const QImage& strip, int firstRow);
  // The copy once every row has passed; null when none was gathered.
  const QImage& Result() const { return FCopy; }
  void Clear();

 private:
  int FWidth = 0, FHeight = 0, FFactor = 1, FNextRow = 0;
  QImage FCopy;
  std::vector<quint32> FSums;  // red, green, blue of the output row under way
  // Where a block's rows cannot overflow 16 bits: the bytes of each column
  // summed down the output row under way (added a whole row at a time, which
  // vector instructions do fast), folded into FSums once the row is complete.
  std::vector<quint16> FColumns;

  void AddRowSums(const QRgb* in);
  void AddColumns(const uchar* in);
  void FoldColumns();
};

// The picture (a reduced copy) made into a preview of exactly Size pixels:
// fitted whole, keeping its proportions, on black where the proportions
// differ by more than a pixel (as cameras frame theirs).
QImage ScaledPreview(const QImage& picture, QSize size);

// The preview (ScaledPreview of the picture) as a JPEG picture in at most
// maxBytes (0: any size), the quality lowered step by step until it fits;
// empty when it never does. Grayscale: one gray component.
QByteArray EncodePreview(const QImage& picture, QSize size, qint64 maxBytes, bool grayscale);
