// PictureReducer: block averages of the strips as they pass.
#include "platform/PictureReducer.h"

#include "platform/JPEGStrips.h"

#include <QPainter>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define CORVALEN_REDUCER_SSE2
#endif

#include <algorithm>
#include <cmath>

// Shrinks a picture by a whole factor while its rows stream past, and makes small JPEG previews
// from finished images. Start fixes the factor and the black copy; Add then takes strips strictly
// from the top down, gathers sums over a block of rows and writes one averaged row of the copy
// when the block is complete. Small factors gather in 16-bit columns that FoldColumns adds up,
// large ones directly in 32-bit sums. ScaledPreview and EncodePreview work apart from that state.
void TPictureReducer::Start(int width, int height, QSize wanted) {
  Clear();
  if (width < 1 || height < 1 || wanted.isEmpty()) return;
  FWidth = width;
  FHeight = height;
  // At most 4096, so that a block's sums stay within 32 bits.
  FFactor = std::clamp(std::min(width / std::max(1, wanted.width()), height / std::max(1, wanted.height())), 1, 4096);
  // Rounded up, so a partial block at the right or bottom edge still gets a pixel: 6001 x 4000 for
  // a wanted 1000 x 800 has factor 5 and gives 1201 x 800.
  FCopy = QImage((width + FFactor - 1) / FFactor, (height + FFactor - 1) / FFactor, QImage::Format_RGB32);
  FCopy.fill(Qt::black);
  FSums.assign(size_t(FCopy.width()) * 3, 0);
  // 257 rows of 255 still fit 16 bits.
  if (FFactor <= 257) FColumns.assign(size_t(width) * 4, 0);
}

void TPictureReducer::Clear() {
  FCopy = QImage();
  FSums.clear();
  // Must be emptied here: Add chooses the 16-bit route by FColumns not being empty, and Start
  // fills it only for factors up to 257.
  FColumns.clear();
  FNextRow = 0;
}

void TPictureReducer::AddRowSums(const QRgb* in) {
  const int f = FFactor, outWidth = FCopy.width();
  quint32* sum = FSums.data();
  for (int ox = 0; ox < outWidth; ++ox) {
    quint32 r = 0, g = 0, b = 0;
    // The last block ends at the picture's edge and may be narrower than f.
    for (int x = ox * f, end = std::min(FWidth, x + f); x < end; ++x) {
      r += quint32(qRed(in[x]));
      g += quint32(qGreen(in[x]));
      b += quint32(qBlue(in[x]));
    }
    sum[3 * ox] += r;
    sum[3 * ox + 1] += g;
    sum[3 * ox + 2] += b;
  }
}

void TPictureReducer::AddColumns(const uchar* in) {
  quint16* column = FColumns.data();
  const int n = FWidth * 4;
  int i = 0;
#ifdef CORVALEN_REDUCER_SSE2
  const __m128i zero = _mm_setzero_si128();
  // Sixteen bytes, four pixels, are widened to 16 bits and added per step. A width of 10 is 40
  // bytes: two steps here, and the last 8 bytes in the plain loop.
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    auto* low = reinterpret_cast<__m128i*>(column + i);
    auto* high = reinterpret_cast<__m128i*>(column + i + 8);
    _mm_storeu_si128(low, _mm_add_epi16(_mm_loadu_si128(low), _mm_unpacklo_epi8(bytes, zero)));
    _mm_storeu_si128(high, _mm_add_epi16(_mm_loadu_si128(high), _mm_unpackhi_epi8(bytes, zero)));
  }
#endif
  for (; i < n; ++i) column[i] = quint16(column[i] + in[i]);
}

void TPictureReducer::FoldColumns() {
  // A QRgb's bytes in memory: B G R A on little-endian machines.
  constexpr int red = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 2 : 1, green = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 1 : 2,
                blue = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 0 : 3;
  const int f = FFactor, outWidth = FCopy.width();
  const quint16* column = FColumns.data();
  quint32* sum = FSums.data();
  for (int ox = 0; ox < outWidth; ++ox) {
    quint32 r = 0, g = 0, b = 0;
    for (int x = ox * f, end = std::min(FWidth, x + f); x < end; ++x) {
      r += column[4 * x + red];
      g += column[4 * x + green];
      b += column[4 * x + blue];
    }
    // Assigned rather than added, since the columns already hold every row of the block.
    sum[3 * ox] = r;
    sum[3 * ox + 1] = g;
    sum[3 * ox + 2] = b;
  }
  // The next block must start from zero, or its counters would pass 16 bits.
  std::fill(FColumns.begin(), FColumns.end(), quint16(0));
}

void TPictureReducer::Add(const QImage& strip, int firstRow) {
  // A strip that is out of order or of another width is ignored whole. FNextRow then stays put, so
  // later strips no longer match either and the rest of the copy remains black.
  if (!Active() || strip.width() != FWidth || firstRow != FNextRow) return;
  const int f = FFactor, outWidth = FCopy.width();
  for (int row = 0; row < strip.height() && FNextRow < FHeight; ++row, ++FNextRow) {
    if (FColumns.empty())
      AddRowSums(reinterpret_cast<const QRgb*>(strip.constScanLine(row)));
    else
      AddColumns(strip.constScanLine(row));
    const int y = FNextRow;
    // With factor 5 and 12 rows, output rows are written after rows 4, 9 and 11, the last from 2
    // rows only.
    if ((y + 1) % f != 0 && y + 1 != FHeight) continue;
    // The output row is complete: each block's mean.
    if (!FColumns.empty()) FoldColumns();
    const int rows = y % f + 1;
    const quint32* sum = FSums.data();
    auto* out = reinterpret_cast<QRgb*>(FCopy.scanLine(y / f));
    for (int ox = 0; ox < outWidth; ++ox) {
      // The pixels really summed, so edge blocks are not darkened: for width 12 and factor 5 the
      // last block of that final row has 2 x 2 = 4. Adding n / 2 rounds to nearest.
      const quint32 n = quint32(rows * (std::min(FWidth, (ox + 1) * f) - ox * f));
      const quint32* s = sum + 3 * ox;
      out[ox] = qRgb(int((s[0] + n / 2) / n), int((s[1] + n / 2) / n), int((s[2] + n / 2) / n));
    }
    std::fill(FSums.begin(), FSums.end(), 0u);
  }
}

QImage ScaledPreview(const QImage& picture, QSize size) {
  if (picture.isNull() || size.isEmpty()) return QImage();
  QSize fitted = picture.size().scaled(size, Qt::KeepAspectRatio);
  // A difference of one pixel is stretched away instead of leaving a hairline border: 4000 x 3008
  // fits 160 x 120 as 159 x 120 and becomes the full size.
  if (std::abs(fitted.width() - size.width()) <= 1 && std::abs(fitted.height() - size.height()) <= 1) fitted = size;
  const QImage scaled =
      picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
  if (fitted == size) return scaled;
  QImage framed(size, QImage::Format_RGB32);
  framed.fill(Qt::black);
  QPainter painter(&framed);
  // 3000 x 2000 in 160 x 120 is scaled to 160 x 106, with 7 black rows above and below.
  painter.drawImage((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2, scaled);
  return framed;
}

QByteArray EncodePreview(const QImage& picture, QSize size, qint64 maxBytes, bool grayscale) {
  const QImage preview = ScaledPreview(picture, size);
  if (preview.isNull()) return QByteArray();
  TJPEGStripEncoder encoder;
  // Fitted Huffman tables: a preview is small, and every byte counts where
  // it has to fit an old one's place.
  for (int quality = 90; quality >= 10; quality -= 10) {
    TJPEGEncodeOptions options;
    options.Quality = quality;
    options.Grayscale = grayscale;
    options.Optimize = true;
    encoder.Start(preview.width(), preview.height(), options);
    encoder.WriteStrip(preview);
    encoder.Finish();
    // A maxBytes of 0 or less means no limit, so quality 90 is taken at once. Otherwise quality
    // falls by 10 until the result fits.
    if (maxBytes <= 0 || encoder.Output().size() <= maxBytes) return encoder.TakeOutput();
  }
  // Even quality 10 was too large; the caller gets an empty array, as for a null picture or empty
  // size.
  return QByteArray();
}
