// The preview window.
#include "app/preview.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>

#include "settings/SettingsBase.h"
#include "stamp/StampTemplate.h"

namespace {

// The size in points: the number in the size text, 16 for "Auto". A text that is
// not a positive number (only a hand-edited store gives one) is drawn at 16 too.
int SizeInPoints(const QString& size) {
  bool ok = false;
  const int points = size.toInt(&ok);
  return ok && points > 0 ? points : 16;
}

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

TFP::TFP(QWidget* mainWindow) : QWidget(mainWindow, Qt::Tool), FMainWindow(mainWindow) {
  setObjectName("FP");
  setWindowTitle("Preview");
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  FGroupBox = new QGroupBox(" ", this);
  FGroupBox->setObjectName("GroupBox");
  FImage = new QLabel(FGroupBox);
  FImage->setObjectName("Image");
  FImage->move(5, 10);
}

void TFP::ShowPreview(const QString& stampText, const TSFont& font) {
  if (stampText.isEmpty()) return;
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

void TFP::showEvent(QShowEvent* event) {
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

void TFP::KeepOnScreen() {
  const QScreen* screen = FMainWindow ? FMainWindow->screen() : this->screen();
  if (!screen) return;
  const QRect avail = screen->availableGeometry();
  // Before the window manager has framed it, the main window's decoration is the measure.
  const QSize frame = isVisible() && frameGeometry().size() != size()
                          ? frameGeometry().size()
                          : size() + (FMainWindow ? FMainWindow->frameGeometry().size() - FMainWindow->size() : QSize());
  const QPoint at = pos();
  const int x = qBound(avail.left(), at.x(), qMax(avail.left(), avail.right() + 1 - frame.width()));
  const int y = qBound(avail.top(), at.y(), qMax(avail.top(), avail.bottom() + 1 - frame.height()));
  if (QPoint(x, y) != at) move(x, y);
}
