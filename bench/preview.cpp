// How fast the photo preview answers: a synthetic 24-megapixel photo in a
// folder, the preview window opened on it (load, scaled decode, stamp,
// paint) and then redrawn after changes of the text (stamp and paint only,
// the decode kept). Each figure is the median of several runs; with and
// without outline and shadow. Goals: an update within 150 ms, the first
// showing within 400 ms.
//
//   bench_preview [runs]

#include "bench/BenchPhoto.h"
#include "platform/JPEGImage.h"
#include "settings/SettingsBase.h"
#include "stamp/PreviewRender.h"
#include "stamp/StampRender.h"
#include "ui/PreviewWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double Ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString&) {});  // the offscreen platform's notes
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;

  QTemporaryDir dir;
  const QString src = dir.filePath("src/");
  QDir().mkpath(src);
  {
    std::printf("Preparing a 6000 x 4000 photo...\n");
    QFile f(src + "IMG_0001.jpg");
    f.open(QIODevice::WriteOnly);
    const QByteArray bytes = EncodeJPEG(SyntheticPhoto(6000, 4000, 7), 92);
    f.write(bytes);
    std::printf("photo: %.1f MB\n", bytes.size() / 1e6);
  }

  {
    // For comparison: the whole picture, as a run decodes it.
    TJPEGImage whole;
    whole.LoadFromFile(src + "IMG_0001.jpg");
    std::vector<double> full;
    QImage raster;
    for (int i = 0; i < 3; ++i) {
      QElapsedTimer t;
      t.start();
      whole.DecodeTo(raster);
      full.push_back(Ms(t));
    }
    std::vector<double> eighth;
    for (int i = 0; i < 3; ++i) {
      QElapsedTimer t;
      t.start();
      whole.DecodeScaledTo(raster, 8);
      eighth.push_back(Ms(t));
    }
    std::printf("decode alone: whole picture median %.1f ms, at 1/8 median %.1f ms\n", Median(full), Median(eighth));
  }

  for (const bool effects : {false, true}) {
    TSettings settings;
    settings.SetDefaults();  // Auto size (20 % of the width), Bottom-Right, 20 px
    if (effects) {
      TSFont font = settings.SFont;
      font.Outline = true;
      font.Shadow = true;
      settings.SFont = font;
    }
    TPhotoPreviewRequest request{src,           dir.filePath("dst/"), {"%filename% #%counter:4%", "Corvalen 2026"},
                                 scBottomRight, QPoint(20, 20),       &settings};

    // The first showing: a new window each time, nothing cached.
    std::vector<double> first, decodeOnly;
    for (int i = 0; i < runs; ++i) {
      TPreviewWindow preview;
      QElapsedTimer t;
      t.start();
      preview.ShowPhotoPreview(request);
      preview.grab();  // painted, as the user sees it
      first.push_back(Ms(t));
      t.restart();
      TPreviewPhoto photo;
      LoadPreviewPhoto(src + "IMG_0001.jpg", QSize(TPreviewWindow::kPhotoWidth, TPreviewWindow::kPhotoHeight), photo);
      decodeOnly.push_back(Ms(t));
    }

    // Updates: the text changes, the photo stays decoded.
    TPreviewWindow preview;
    preview.ShowPhotoPreview(request);
    std::vector<double> update;
    for (int i = 0; i < runs; ++i) {
      request.StampText[1] = QStringLiteral("Corvalen %1").arg(2026 + i);
      QElapsedTimer t;
      t.start();
      preview.UpdatePhotoPreview(request);
      preview.FlushUpdate();
      preview.grab();
      update.push_back(Ms(t));
    }
    std::printf("%s (decoded at 1/%d, %d x %d)\n", effects ? "with outline and shadow" : "plain stamp",
                preview.Photo().Scale, preview.Photo().Decoded.width(), preview.Photo().Decoded.height());
    std::printf("  first showing (load, decode, stamp, paint) median %7.1f ms  best %7.1f ms\n", Median(first),
                *std::min_element(first.begin(), first.end()));
    std::printf("    of which load + scaled decode          median %7.1f ms\n", Median(decodeOnly));
    std::printf("  update after a change (stamp, paint)      median %7.1f ms  best %7.1f ms\n", Median(update),
                *std::min_element(update.begin(), update.end()));
  }
  std::printf("runs: %d; goals: update <= 150 ms, first showing <= 400 ms\n", runs);
  return 0;
}
