// The preview window.
#include "app/preview.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>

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
  raise();
  if (FMainWindow) FMainWindow->activateWindow();
}

void TFP::showEvent(QShowEvent* event) {
  // First showing: top level with the main window, left edge on its right edge.
  // Later showings keep wherever the user put it.
  if (!FPlaced && FMainWindow) {
    const QRect main = FMainWindow->frameGeometry();
    move(main.right() + 1, main.top());
    FPlaced = true;
  }
  QWidget::showEvent(event);
}
