// PictureReducer: block averages of the strips as they pass.
#include "platform/PictureReducer.h"

#include "platform/JPEGStrips.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

void TPictureReducer::Start(int width, int height, QSize wanted) {
  Clear();
  if (width < 1 || height < 1 || wanted.isEmpty()) return;
  FWidth = width;
  FHeight = height;
  // At most 4096, so that a block's sums stay within 32 bits.
  FFactor = std::clamp(std::min(width / std::max(1, wanted.width()), height / std::max(1, wanted.height())), 1, 4096);
  FCopy = QImage((width + FFactor - 1) / FFactor, (height + FFactor - 1) / FFactor, QImage::Format_RGB32);
  FCopy.fill(Qt::black);
  FSums.assign(size_t(FCopy.width()) * 3, 0);
}

void TPictureReducer::Clear() {
  FCopy = QImage();
  FSums.clear();
  FNextRow = 0;
}

void TPictureReducer::Add(const QImage& strip, int firstRow) {
  if (!Active() || strip.width() != FWidth || firstRow != FNextRow) return;
  const int f = FFactor, outWidth = FCopy.width();
  for (int row = 0; row < strip.height() && FNextRow < FHeight; ++row, ++FNextRow) {
    const auto* in = reinterpret_cast<const QRgb*>(strip.constScanLine(row));
    quint32* sum = FSums.data();
    for (int ox = 0; ox < outWidth; ++ox) {
      quint32 r = 0, g = 0, b = 0;
      for (int x = ox * f, end = std::min(FWidth, x + f); x < end; ++x) {
        r += quint32(qRed(in[x]));
        g += quint32(qGreen(in[x]));
        b += quint32(qBlue(in[x]));
      }
      sum[3 * ox] += r;
      sum[3 * ox + 1] += g;
      sum[3 * ox + 2] += b;
    }
    const int y = FNextRow;
    if ((y + 1) % f != 0 && y + 1 != FHeight) continue;
    // The output row is complete: each block's mean.
    const int rows = y % f + 1;
    auto* out = reinterpret_cast<QRgb*>(FCopy.scanLine(y / f));
    for (int ox = 0; ox < outWidth; ++ox) {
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
  if (std::abs(fitted.width() - size.width()) <= 1 && std::abs(fitted.height() - size.height()) <= 1) fitted = size;
  const QImage scaled =
      picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
  if (fitted == size) return scaled;
  QImage framed(size, QImage::Format_RGB32);
  framed.fill(Qt::black);
  QPainter painter(&framed);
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
    if (maxBytes <= 0 || encoder.Output().size() <= maxBytes) return encoder.TakeOutput();
  }
  return QByteArray();
}
