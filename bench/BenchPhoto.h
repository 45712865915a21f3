// What the in-process benchmarks share: a photo-like picture and the median
// of their timings.
#pragma once

#include <QImage>

#include <algorithm>
#include <random>
#include <vector>

// Smooth gradients with fine noise from the given seed, so that the picture
// compresses as a camera photo does rather than as a flat fill.
inline QImage SyntheticPhoto(int w, int h, unsigned seed) {
  QImage img(w, h, QImage::Format_RGB32);
  std::mt19937 noise(seed);
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int n = int(noise() % 24);
      row[x] = qRgb((x * 255 / w + n) & 255, (y * 255 / h + n) & 255, ((x + y) / 40 + n) & 255);
    }
  }
  return img;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
