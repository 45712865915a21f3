// PictureResize: two one-dimensional passes, across each row and down each
// column, with weights worked out once per output column and row.
#include "platform/PictureResize.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/Raster.h"

namespace {

constexpr double kLobes = 3;

double Lanczos(double x) {
  x = std::abs(x);
  if (x < 1e-9) return 1;
  if (x >= kLobes) return 0;
  const double px = std::numbers::pi * x;
  return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

// The input pixels one output pixel is made of, and their weights (summing to one).
struct TTaps {
  int First = 0;
  std::vector<float> Weights;
};

std::vector<TTaps> TapsFor(int in, int out) {
  const double scale = double(in) / out;
  const double widen = std::max(1.0, scale);  // a reduction widens the filter, an equal size keeps it
  const double support = kLobes * widen;
  std::vector<TTaps> taps(static_cast<size_t>(out));
  for (int o = 0; o < out; ++o) {
    const double centre = (o + 0.5) * scale;
    const int first = std::max(0, int(std::floor(centre - support)));
    const int last = std::min(in - 1, int(std::ceil(centre + support)));
    TTaps& t = taps[size_t(o)];
    t.First = first;
    double sum = 0;
    for (int i = first; i <= last; ++i) {
      const double w = Lanczos((i + 0.5 - centre) / widen);
      t.Weights.push_back(float(w));
      sum += w;
    }
    for (float& w : t.Weights) w = float(w / sum);
  }
  return taps;
}

// One row of the picture filtered across into out (four floats a pixel).
void FilterRow(const QRgb* row, const std::vector<TTaps>& taps, float* out) {
  for (const TTaps& t : taps) {
    float b = 0, g = 0, r = 0, a = 0;
    const QRgb* p = row + t.First;
    for (const float w : t.Weights) {
      const QRgb c = *p++;
      b += w * float(c & 0xFF);
      g += w * float((c >> 8) & 0xFF);
      r += w * float((c >> 16) & 0xFF);
      a += w * float(c >> 24);
    }
    out[0] = b;
    out[1] = g;
    out[2] = r;
    out[3] = a;
    out += 4;
  }
}

quint32 Channel(float v, float limit) { return quint32(std::lround(std::clamp(v, 0.0f, limit))); }

}  // namespace

QImage ResizedPicture(const QImage& picture, QSize size) {
  const bool alpha = picture.hasAlphaChannel();
  const QImage::Format work = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  const QImage source = picture.format() == work ? picture : picture.convertToFormat(work);
  size = size.boundedTo(source.size());
  if (size.isEmpty()) return QImage();
  if (size == source.size()) return alpha ? source.convertToFormat(QImage::Format_ARGB32) : source;
  const std::vector<TTaps> across = TapsFor(source.width(), size.width());
  const std::vector<TTaps> down = TapsFor(source.height(), size.height());
  QImage result = NewRaster(size, work);
  // The rows filtered across, kept in a ring while output rows still need
  // them: the taps' rows only move down, never more at once than the ring holds.
  const size_t rowFloats = size_t(size.width()) * 4;
  size_t ringRows = 1;
  for (const TTaps& t : down) ringRows = std::max(ringRows, t.Weights.size());
  std::vector<float> ring(ringRows * rowFloats);
  const auto slot = [&](int row) { return ring.data() + size_t(row) % ringRows * rowFloats; };
  std::vector<float> sums(rowFloats);
  int nextRow = 0;  // the first row not filtered yet
  for (int y = 0; y < size.height(); ++y) {
    const TTaps& t = down[size_t(y)];
    const int end = t.First + int(t.Weights.size());
    for (int row = std::max(nextRow, t.First); row < end; ++row)
      FilterRow(reinterpret_cast<const QRgb*>(source.constScanLine(row)), across, slot(row));
    nextRow = std::max(nextRow, end);
    std::fill(sums.begin(), sums.end(), 0.0f);
    for (int row = t.First; row < end; ++row) {
      const float w = t.Weights[size_t(row - t.First)];
      const float* in = slot(row);
      for (size_t i = 0; i < rowFloats; ++i) sums[i] += w * in[i];
    }
    auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const float* s = sums.data() + size_t(x) * 4;
      const quint32 a = alpha ? Channel(s[3], 255) : 255;
      // Premultiplied: no channel above its alpha.
      const float limit = float(a);
      out[x] = (a << 24) | (Channel(s[2], limit) << 16) | (Channel(s[1], limit) << 8) | Channel(s[0], limit);
    }
  }
  return alpha ? result.convertToFormat(QImage::Format_ARGB32) : result;
}
