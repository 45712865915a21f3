// What stamping costs on top of the codec: a synthetic 24-megapixel photo is
// decoded and encoded again at quality 95, once plain and once with the
// stamp drawn in between (default settings: automatic size at 20 % of the
// width, two lines, bottom-right). The two are timed in alternating rounds in
// one process so that machine load hits both alike; the figure to watch is
// the ratio of the best rounds.
//
//   bench_render [rounds]

#include "bench/BenchPhoto.h"
#include "platform/JPEGImage.h"
#include "settings/SettingsBase.h"
#include "stamp/StampRender.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

  const int W = 6000, H = 4000;
  std::printf("Preparing a %d x %d photo...\n", W, H);
  TJPEGImage source;
  source.SetData(EncodeJPEG(SyntheticPhoto(W, H, 42), 92));
  std::printf("source JPEG: %.1f MB\n", source.Data().size() / 1e6);

  TSettings settings;
  settings.SetDefaults();
  const QStringList lines{QStringLiteral("2026/12/31 10:00:00"), QStringLiteral("Canon EOS 40D  f/5.6  1/250 s")};
  TStampRenderer renderer;
  renderer.PrepareStampFont(settings);

  QImage raster;
  qsizetype sink = 0;
  auto plain = [&] {
    source.DecodeTo(raster);
    sink += EncodeJPEG(raster, 95).size();
  };
  double renderOnly = 0;
  auto stamped = [&] {
    source.DecodeTo(raster);
    QElapsedTimer t;
    t.start();
    renderer.RenderStamp(raster, lines, scBottomRight, QPoint(20, 20), 1, settings);
    renderOnly = t.nsecsElapsed() / 1e6;
    sink += EncodeJPEG(raster, 95).size();
  };

  plain();  // warm caches, fonts and the raster's buffer
  stamped();

  std::vector<double> plainMs, stampedMs, renderMs;
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer t;
    t.start();
    plain();
    plainMs.push_back(t.nsecsElapsed() / 1e6);
    t.restart();
    stamped();
    stampedMs.push_back(t.nsecsElapsed() / 1e6);
    renderMs.push_back(renderOnly);
  }

  // The turned stamp of a portrait photo (orientation 6) adds a rotation.
  std::vector<double> turnedMs;
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer t;
    t.start();
    renderer.RenderStamp(raster, lines, scBottomRight, QPoint(20, 20), 6, settings);
    turnedMs.push_back(t.nsecsElapsed() / 1e6);
  }

  const double plainBest = *std::min_element(plainMs.begin(), plainMs.end());
  const double stampedBest = *std::min_element(stampedMs.begin(), stampedMs.end());
  std::printf("rounds: %d (font size chosen: %d pt, block %d x %d)\n", rounds, renderer.LastLayout().FontSize,
              renderer.LastLayout().Block.width(), renderer.LastLayout().Block.height());
  std::printf("decode + encode q95          best %8.1f ms  median %8.1f ms\n", plainBest, Median(plainMs));
  std::printf("decode + render + encode q95 best %8.1f ms  median %8.1f ms\n", stampedBest, Median(stampedMs));
  std::printf("render alone                 best %8.2f ms  median %8.2f ms\n",
              *std::min_element(renderMs.begin(), renderMs.end()), Median(renderMs));
  std::printf("render alone, orientation 6  best %8.2f ms  median %8.2f ms\n",
              *std::min_element(turnedMs.begin(), turnedMs.end()), Median(turnedMs));
  std::printf("ratio (best):   %.4f  (+%.2f %%)\n", stampedBest / plainBest, (stampedBest / plainBest - 1) * 100);
  std::printf("ratio (median): %.4f  (+%.2f %%)\n", Median(stampedMs) / Median(plainMs),
              (Median(stampedMs) / Median(plainMs) - 1) * 100);
  std::printf("(%lld bytes written)\n", static_cast<long long>(sink));
  return 0;
}
