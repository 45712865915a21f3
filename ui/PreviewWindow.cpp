// The preview window.
#include "ui/PreviewWindow.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <QFileInfo>

#include <exception>

#include "engine/BatchRun.h"
#include "settings/SettingsBase.h"
#include "stamp/LogoLayer.h"
#include "stamp/StampRender.h"
#include "stamp/StampTemplate.h"

namespace {

// The size in points: 16 for "Auto", and for a text that is not a positive
// number (only a hand-edited store gives one).
int SizeInPoints(const TFontSize& size) { return size.Points().value_or(16); }

}  // namespace

QImage PreviewPicture(const QString& stampText, const TSFont& font, const QColor& fill) {
  if (stampText.isEmpty()) return QImage();
  static const QRegularExpression lineBreak("\r\n|\r|\n");
  QStringList lines = stampText.split(lineBreak);
  if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();  // a closing line break ends the last line
  lines = ApplyCharacterCaseSetting(lines.join('\n'), font.CharacterCase).split('\n');

  QFont face(font.Name);
  face.setPixelSize(qRound(SizeInPoints(font.Size) * 96.0 / 72.0));  // points at 96 dpi
  const QFontMetrics metrics(face);
  const int h = metrics.height();
  QString longest = lines.first();
  for (const QString& line : lines)
    if (metrics.horizontalAdvance(line) > metrics.horizontalAdvance(longest)) longest = line;

  QImage picture(metrics.horizontalAdvance(longest) + 2, int(lines.size()) * h, QImage::Format_RGB32);
  const TRGB back = ColorToRGB(font.ColorBackground);
  picture.fill(font.Background ? QColor(back.R, back.G, back.B) : fill);
  QPainter painter(&picture);
  painter.setFont(face);
  const TRGB text = ColorToRGB(font.ColorText);
  painter.setPen(QColor(text.R, text.G, text.B));
  for (int j = 0; j < lines.size(); ++j) painter.drawText(QPoint(0, j * h + metrics.ascent()), lines[j]);
  return picture;
}

// The photo, scaled to fit the area with its proportions kept, centred.
class TPreviewWindow::TPhotoView : public QWidget {
 public:
  explicit TPhotoView(QWidget* parent) : QWidget(parent) {
    setObjectName("ImagePhoto");
    setMinimumSize(160, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  void SetImage(const QImage& image) {
    FImage = image;
    updateGeometry();
    update();
  }
  // Where the picture lands inside the view.
  QRect PictureRect() const {
    if (FImage.isNull()) return QRect();
    const QSize fitted = FImage.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  }
  QSize sizeHint() const override {
    if (FImage.isNull()) return QSize(kPhotoWidth, kPhotoHeight);
    return FImage.size().scaled(QSize(kPhotoWidth, kPhotoHeight), Qt::KeepAspectRatio);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!FImage.isNull()) painter.drawImage(PictureRect(), FImage);
  }

 private:
  QImage FImage;
};

TPreviewWindow::TPreviewWindow(QWidget* mainWindow) : QWidget(mainWindow, Qt::Tool), FMainWindow(mainWindow) {
  setObjectName("FP");
  setWindowTitle(tr("Preview"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  FGroupBox = new QGroupBox(" ", this);
  FGroupBox->setObjectName("GroupBox");
  FImage = new QLabel(FGroupBox);
  FImage->setObjectName("Image");
  FImage->move(5, 10);

  // The photo page: the picture, then the way through the folder.
  FPhotoPage = new QWidget(this);
  FPhotoPage->setObjectName("PhotoPage");
  auto* photoGroup = new QGroupBox(" ", FPhotoPage);
  photoGroup->setObjectName("GroupBoxPhoto");
  FPhotoView = new TPhotoView(photoGroup);
  (new QVBoxLayout(photoGroup))->addWidget(FPhotoView);
  FButtonPrevious = new QPushButton(tr("<"), FPhotoPage);
  FButtonPrevious->setObjectName("ButtonPrevious");
  FButtonPrevious->setToolTip(tr("Previous photo"));
  FButtonNext = new QPushButton(tr(">"), FPhotoPage);
  FButtonNext->setObjectName("ButtonNext");
  FButtonNext->setToolTip(tr("Next photo"));
  // The keys step through the photos: the window keeps the focus, not a button.
  for (QPushButton* b : {FButtonPrevious, FButtonNext}) {
    b->setFixedWidth(40);
    b->setFocusPolicy(Qt::NoFocus);
  }
  setFocusPolicy(Qt::StrongFocus);
  FLabelPhoto = new QLabel(FPhotoPage);
  FLabelPhoto->setObjectName("LabelPhoto");
  FLabelPhoto->setAlignment(Qt::AlignCenter);
  FLabelPhoto->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // a long name never widens the row
  FLabelNote = new QLabel(FPhotoPage);
  FLabelNote->setObjectName("LabelNote");
  FLabelNote->setWordWrap(true);
  FLabelNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Two lines are kept for the note, there or not, so that nothing moves when one appears.
  FLabelNote->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  FLabelNote->setFixedHeight(2 * FLabelNote->fontMetrics().lineSpacing() + 2);
  auto* steps = new QHBoxLayout;
  steps->addWidget(FButtonPrevious);
  steps->addWidget(FLabelPhoto, 1);
  steps->addWidget(FButtonNext);
  auto* page = new QVBoxLayout(FPhotoPage);
  page->setContentsMargins(5, 5, 5, 5);
  page->addWidget(photoGroup, 1);
  page->addWidget(FLabelNote);
  page->addLayout(steps);
  FPhotoPage->hide();
  FPhotoChrome = FPhotoPage->sizeHint() - FPhotoView->sizeHint();
  connect(FButtonPrevious, &QPushButton::clicked, this, &TPreviewWindow::PreviousPhoto);
  connect(FButtonNext, &QPushButton::clicked, this, &TPreviewWindow::NextPhoto);

  // Typing redraws once the keys pause for a moment.
  FUpdateTimer = new QTimer(this);
  FUpdateTimer->setSingleShot(true);
  FUpdateTimer->setInterval(60);
  connect(FUpdateTimer, &QTimer::timeout, this, &TPreviewWindow::Redraw);
  FRenderer = std::make_unique<TStampRenderer>();
}

TPreviewWindow::~TPreviewWindow() = default;

void TPreviewWindow::SetPhotoMode(bool on) {
  if (on == FPhotoMode) return;
  FPhotoMode = on;
  FGroupBox->setVisible(!on);
  FPhotoPage->setVisible(on);
  if (on) {
    setMinimumSize(320, 260);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

bool TPreviewWindow::ShowPhotoPreview(const TPhotoPreviewRequest& request) {
  if (!request.Settings) return false;
  // The run's own search: the same photos in the same order, so that each
  // has its number in the run (one that cannot be read says so when shown).
  TPhotoSearch search = RunPhotoSearch(request.Destination, *request.Settings);
  QStringList photos;
  for (const TFoundPhoto& found : FindRunPhotos(request.SourceFolder, search)) photos << found.Path;
  if (photos.isEmpty()) return false;
  const QString shown = FIndex >= 0 && FIndex < FPhotos.size() ? FPhotos[FIndex] : QString();
  FRequest = request;
  FPhotos = photos;
  FIndex = std::max(0, int(photos.indexOf(shown)));
  const bool wasPhoto = FPhotoMode;
  SetPhotoMode(true);
  if (FPhoto.Path != FPhotos[FIndex] || !FPhoto.Image) LoadPhoto();
  FUpdateTimer->stop();
  Redraw();
  // Sized to the photo's proportions the first time (the picture's room and
  // the frame, buttons and labels around it); after that as the user left it.
  if (!wasPhoto) resize(FPhotoSize.isValid() ? FPhotoSize : FPhotoView->sizeHint() + FPhotoChrome);
  ShowPlaced();
  return true;
}

void TPreviewWindow::UpdatePhotoPreview(const TPhotoPreviewRequest& request) {
  if (!FPhotoMode) return;
  FRequest = request;
  FUpdateTimer->start();
}

void TPreviewWindow::FlushUpdate() {
  if (!FUpdateTimer->isActive()) return;
  FUpdateTimer->stop();
  Redraw();
}

void TPreviewWindow::NextPhoto() { ShowPhotoAt(FIndex + 1); }

void TPreviewWindow::PreviousPhoto() { ShowPhotoAt(FIndex - 1); }

void TPreviewWindow::ShowPhotoAt(int index) {
  if (!FPhotoMode || index < 0 || index >= FPhotos.size() || index == FIndex) return;
  FIndex = index;
  LoadPhoto();
  Redraw();
}

void TPreviewWindow::keyPressEvent(QKeyEvent* event) {
  if (!FPhotoMode) return QWidget::keyPressEvent(event);
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_PageUp:
      PreviousPhoto();
      break;
    case Qt::Key_Right:
    case Qt::Key_PageDown:
      NextPhoto();
      break;
    case Qt::Key_Home:
      ShowPhotoAt(0);
      break;
    case Qt::Key_End:
      ShowPhotoAt(int(FPhotos.size()) - 1);
      break;
    default:
      QWidget::keyPressEvent(event);
  }
}

void TPreviewWindow::LoadPhoto() {
  FLoadError.clear();
  // Decoded to cover the view as it is now (the window's first size before it shows).
  const QSize view = FPhotoView->isVisible() ? FPhotoView->size() : FPhotoView->sizeHint();
  TPreviewPhoto photo;
  if (!LoadPreviewPhoto(FPhotos[FIndex], view.expandedTo(QSize(kPhotoWidth, kPhotoHeight)), photo, &FLoadError))
    photo.Path = FPhotos[FIndex];
  FPhoto = std::move(photo);
}

void TPreviewWindow::Redraw() {
  if (!FPhotoMode || FIndex < 0 || !FRequest.Settings) return;
  const TSettingsValue& settings = *FRequest.Settings;
  // Nothing may escape into the event loop: a stamp that cannot be drawn (its
  // raster finds no memory) is told under the photo instead.
  QString drawError;
  FResult = TPreviewResult{QImage(), poMissingData, {}};
  if (FPhoto.Image) {
    try {
      FResult =
          RenderPreview(FPhoto, FRequest.StampText, FIndex + 1, FRequest.Corner, FRequest.Offset, settings, *FRenderer);
    } catch (const std::exception& e) {
      drawError = QString::fromUtf8(e.what());
      FResult.Picture = ViewerOriented(FPhoto.Decoded, FPhoto.Orientation);
    }
  }
  FPhotoView->SetImage(FResult.Picture);
  const QString name = QFileInfo(FPhotos[FIndex]).fileName();
  FLabelPhoto->setText(tr("%1  (%2)").arg(name, CounterText(FIndex + 1, int(FPhotos.size()))));
  FLabelPhoto->setToolTip(name);
  QString note, logoError;
  LoadLogo(settings.Logo, &logoError);
  if (!FPhoto.Image)
    note = tr("This photo cannot be read (%1).").arg(FLoadError);
  else if (!drawError.isEmpty())
    note = tr("The stamp cannot be drawn (%1).").arg(drawError);
  else if (!logoError.isEmpty())
    note = logoError;
  else if (FPhoto.AlreadyStamped && !settings.Common.ForceStamp)
    note = tr("Already stamped: a run skips this photo unless forced.");
  else if (FResult.Outcome == poMissingData)
    note = tr("Not stamped: the photo lacks the data the text needs.");
  else if (FResult.Outcome == poDoesNotFit)
    note = tr("Not stamped: the stamp does not fit inside the photo.");
  FLabelNote->setText(note);
  FLabelNote->setToolTip(note);
  FButtonPrevious->setEnabled(FIndex > 0);
  FButtonNext->setEnabled(FIndex + 1 < FPhotos.size());
}

void TPreviewWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!FPhotoMode) return;
  FPhotoSize = size();
  FPhotoPage->setGeometry(rect());
  // Grown past what the decode covers: decoded again, finer.
  if (FPhoto.Image && FPhoto.Scale > 1) {
    if (PreviewScaleFor(FPhoto, FPhotoView->size()) < FPhoto.Scale) {
      LoadPhoto();
      FUpdateTimer->start();
    }
  }
}

void TPreviewWindow::ShowPlaced() {
  show();
  KeepOnScreen();
  raise();
  if (FMainWindow) FMainWindow->activateWindow();
}

void TPreviewWindow::ShowPreview(const QString& stampText, const TSFont& font) {
  if (stampText.isEmpty()) return;
  SetPhotoMode(false);
  FPicture = PreviewPicture(stampText, font, palette().color(QPalette::Window));
  FImage->setPixmap(QPixmap::fromImage(FPicture));
  FImage->resize(FPicture.size());
  const QSize client = FPicture.size() + QSize(20, 25);
  setFixedSize(client);
  FGroupBox->setGeometry(5, 5, client.width() - 10, client.height() - 10);
  show();
  KeepOnScreen();  // a longer text may have made it wider than the room left
  raise();
  if (FMainWindow) FMainWindow->activateWindow();
}

void TPreviewWindow::showEvent(QShowEvent* event) {
  // First showing: top level with the main window, left edge on its right
  // edge, or left of it when the screen ends there. Later showings keep
  // wherever the user put it, within the screen.
  if (!FPlaced && FMainWindow) {
    const QRect main = FMainWindow->frameGeometry();
    const int frameWidth = width() + main.width() - FMainWindow->width();
    const QScreen* screen = FMainWindow->screen();
    int x = main.right() + 1;
    if (screen && x + frameWidth - 1 > screen->availableGeometry().right() &&
        main.left() - frameWidth >= screen->availableGeometry().left())
      x = main.left() - frameWidth;
    move(x, main.top());
    FPlaced = true;
  }
  KeepOnScreen();
  QWidget::showEvent(event);
}

void TPreviewWindow::KeepOnScreen() {
  const QScreen* screen = FMainWindow ? FMainWindow->screen() : this->screen();
  if (!screen) return;
  const QRect avail = screen->availableGeometry();
  // Before the window manager has framed it, the main window's decoration is the measure.
  const QSize frame =
      isVisible() && frameGeometry().size() != size()
          ? frameGeometry().size()
          : size() + (FMainWindow ? FMainWindow->frameGeometry().size() - FMainWindow->size() : QSize());
  const QPoint at = pos();
  const int x = qBound(avail.left(), at.x(), qMax(avail.left(), avail.right() + 1 - frame.width()));
  const int y = qBound(avail.top(), at.y(), qMax(avail.top(), avail.bottom() + 1 - frame.height()));
  if (QPoint(x, y) != at) move(x, y);
}
