// How long the main window keeps the user waiting while it stamps a folder:
// the program's windows, as start-up makes them, run a real batch over the
// photos of a folder while a probe thread, standing in for the window system,
// posts to the window thread every 10 ms and times how long each takes to be
// handled:
//   - a queued call (any input event waits as long as this),
//   - a repaint of the status bar (update, then its paint event),
//   - a click on the Log button (until the log window is shown or hidden),
//   - near the end, a click on Cancel (until its question is up; answered No).
// Prints the count, median, 99th percentile and maximum of each, in ms.
//
//   bench_window FOLDER [WORKERS]     (run it under xvfb-run; bench/window does)
//
// Runs with a settings store of its own in a temporary folder.

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "settings/SettingsBase.h"
#include "ui/LogWindow.h"
#include "ui/MainWindow.h"
#include "ui/ProgressWindow.h"

namespace {

QElapsedTimer gClock;
double NowMs() { return double(gClock.nsecsElapsed()) / 1e6; }

struct TSeries {
  const char* Name;
  std::vector<double> Ms;
  std::vector<std::pair<double, double>> At;  // (when posted, ms) of the queued calls
  void Print() {
    if (Ms.empty()) {
      std::printf("%-22s none\n", Name);
      return;
    }
    std::sort(Ms.begin(), Ms.end());
    const auto at = [&](double q) { return Ms[std::min(Ms.size() - 1, size_t(q * double(Ms.size())))]; };
    std::printf("%-22s %6zu %9.1f %9.1f %9.1f\n", Name, Ms.size(), at(0.5), at(0.99), Ms.back());
  }
};

// Times an event from its posting to a moment the window thread reaches.
class TWatch : public QObject {
 public:
  TWatch(QObject* target, QEvent::Type type, TSeries& series) : FType(type), FSeries(series) {
    target->installEventFilter(this);
  }
  void Posted() { FPosted = NowMs(); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == FType && FPosted >= 0) {
      FSeries.Ms.push_back(NowMs() - FPosted);
      FPosted = -1;
    }
    return false;
  }
  bool Waiting() const { return FPosted >= 0; }

 private:
  QEvent::Type FType;
  TSeries& FSeries;
  double FPosted = -1;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_window FOLDER [WORKERS]\n");
    return 2;
  }
  QTemporaryDir store;
  qputenv("XDG_CONFIG_HOME", store.path().toUtf8());
  QApplication app(argc, argv);
  gClock.start();
  const QString source = QString::fromLocal8Bit(argv[1]).chopped(QString(argv[1]).endsWith('/') ? 1 : 0) + "/";
  const int workers = argc > 2 ? std::atoi(argv[2]) : 0;

  TMainWindow window;
  window.CreateSecondaryWindows();
  TCommon common = window.Settings().Common;
  common.EXIFWarning = false;
  common.OpenFolder = false;
  common.Shutdown = false;
  window.Settings().Common = common;
  TOutput output = window.Settings().Output;
  output.Workers = workers;
  window.Settings().Output = output;
  window.OpenFolder = [](const QString&) { return true; };
  window.PowerOff = [] {};
  window.EditSrc->setText(source);
  window.EditDst->setText(store.path() + "/out/");
  window.show();

  TSeries queued{"queued call", {}, {}}, repaint{"status bar repaint", {}, {}}, logClick{"Log button", {}, {}},
      cancel{"Cancel question", {}, {}};
  TWatch paintWatch(window.statusBar(), QEvent::Paint, repaint);
  TWatch showWatch(window.FLogWindow, QEvent::Show, logClick), hideWatch(window.FLogWindow, QEvent::Hide, logClick);

  // The summary and the Cancel question are answered as they come up.
  double cancelPosted = -1;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    if (box->text().contains("cancel")) {
      if (cancelPosted >= 0) cancel.Ms.push_back(NowMs() - cancelPosted);
      cancelPosted = -1;
      box->button(QMessageBox::No)->click();
    } else {
      box->button(QMessageBox::Ok)->click();
    }
  });
  answer.start(1);

  std::atomic<bool> running{true};
  std::thread probe([&] {
    for (int tick = 0; running; ++tick) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const double posted = NowMs();
      QMetaObject::invokeMethod(
          &window,
          [&queued, posted] {
            queued.Ms.push_back(NowMs() - posted);
            queued.At.push_back({posted, NowMs() - posted});
          },
          Qt::QueuedConnection);
      if (tick % 5 == 0)
        QMetaObject::invokeMethod(&window, [&] {
          if (!window.Processing() || paintWatch.Waiting()) return;
          paintWatch.Posted();
          window.statusBar()->update();
        });
      if (tick % 25 == 0)
        QMetaObject::invokeMethod(&window, [&] {
          if (!window.Processing() || showWatch.Waiting() || hideWatch.Waiting()) return;
          (window.FLogWindow->isVisible() ? hideWatch : showWatch).Posted();
          window.ButtonLog->click();
        });
      if (tick % 100 == 50)
        QMetaObject::invokeMethod(&window, [&] {
          if (!window.Processing() || QApplication::activeModalWidget()) return;
          cancelPosted = NowMs();
          QMetaObject::invokeMethod(window.FProgressWindow->ButtonCancel(), "click", Qt::QueuedConnection);
        });
    }
  });
  // The posting of the probe's own calls counts as their start: a queued
  // call that waits behind a busy window thread shows it.
  const double start = NowMs();
  QObject::connect(&window, &TMainWindow::RunOver, &app, [&] {
    running = false;
    app.quit();
  });
  QTimer::singleShot(0, &window, [&] { window.ButtonProcessClick(); });
  app.exec();
  probe.join();
  // Only what was posted while the run was under way is kept above; the
  // queued calls are all of them.
  std::printf("run of %s with %s workers: %.1f s; %s\n", qPrintable(source),
              workers ? qPrintable(QString::number(workers)) : "automatic", (NowMs() - start) / 1000.0,
              qPrintable(window.statusBar()->currentMessage()));
  std::printf("%-22s %6s %9s %9s %9s   (ms from posting to handling)\n", "", "count", "median", "99 %", "max");
  queued.Print();
  // When the longest waits were, from the click on Process.
  std::sort(queued.At.begin(), queued.At.end(), [](auto& a, auto& b) { return a.second > b.second; });
  std::printf("%-22s", "  longest, at (s)");
  for (size_t i = 0; i < std::min<size_t>(3, queued.At.size()); ++i)
    std::printf(" %.1f ms at %.2f", queued.At[i].second, (queued.At[i].first - start) / 1000.0);
  std::printf("\n");
  repaint.Print();
  logClick.Print();
  cancel.Print();
  return 0;
}
