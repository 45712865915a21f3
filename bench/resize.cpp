// What the export for the web costs: one synthetic 24-megapixel JPEG stamped
// by a whole run, once at its own size and once resized to a longer side of
// 2048 pixels (libjpeg's decode at 3/8, then the filter), in alternating
// rounds in one process so that machine load hits both alike; and the filter
// alone. One worker; the figures are the best and the median round of each.
//
//   bench_resize [rounds]

#include "bench/BenchPhoto.h"
#include "engine/BatchRun.h"
#include "platform/JPEGImage.h"
#include "platform/PictureResize.h"
#include "settings/LogBase.h"
#include "settings/SettingsBase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

  QTemporaryDir dir;
  const QString source = dir.filePath("src") + "/";
  QDir().mkpath(source);
  std::printf("Preparing a 6000 x 4000 photo...\n");
  QFile photo(source + "photo.jpg");
  if (!photo.open(QIODevice::WriteOnly) || photo.write(EncodeJPEG(SyntheticPhoto(6000, 4000, 42), 92)) <= 0) return 1;
  photo.close();

  TSettings settings;
  settings.SetDefaults();
  settings.Common.OpenFolder = false;
  settings.Log.AutoSave = false;
  settings.Output.Workers = 1;
  TLogBase log(settings);
  const TBatchCallbacks callbacks;
  int run = 0;
  auto timed = [&](const char* resize) {
    settings.Output.Resize = TOutputResize(resize);
    const TBatchJob job{source,
                        dir.filePath(QStringLiteral("out%1").arg(run++)) + "/",
                        {QStringLiteral("2026/12/31 10:00:00"), QStringLiteral("Canon EOS 40D  f/5.6  1/250 s")}};
    QElapsedTimer t;
    t.start();
    const TBatchResult result = RunBatch(job, settings, log, callbacks);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (result.StampedCount != 1) std::printf("the photo was not stamped\n");
    QDir(job.Destination).removeRecursively();
    return ms;
  };
  // The filter alone, on what the reduced decode leaves (3/8: 2250 x 1500).
  const QImage half = SyntheticPhoto(2250, 1500, 7);
  auto filter = [&] {
    QElapsedTimer t;
    t.start();
    const QImage small = ResizedPicture(half, QSize(2048, 1365));
    return small.isNull() ? 0.0 : double(t.nsecsElapsed()) / 1e6;
  };
  std::vector<double> own, resized, filtered;
  timed("none");  // warm up: fonts, the file in the page cache
  for (int r = 0; r < rounds; ++r) {
    own.push_back(timed("none"));
    resized.push_back(timed("long:2048"));
    filtered.push_back(filter());
  }
  std::printf("stamp at its own size:   best %.0f ms, median %.0f ms\n", *std::min_element(own.begin(), own.end()),
              Median(own));
  std::printf("stamp + resize long:2048: best %.0f ms, median %.0f ms\n",
              *std::min_element(resized.begin(), resized.end()), Median(resized));
  std::printf("of which the filter, 2250 x 1500 to 2048 x 1365: best %.0f ms, median %.0f ms\n",
              *std::min_element(filtered.begin(), filtered.end()), Median(filtered));
  return 0;
}
