// The about dialog.
#include "ui/AboutDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "metadata/XMPUtils.h"

namespace {

// A plain label dressed as a link: blue through the palette, with the hand cursor. It does nothing
// on a click by itself; the dialog's eventFilter does that for the labels it is installed on. It
// has no parent here and gets one when a layout places it in the dialog.
QLabel* LinkLabel(const QString& name, const QString& text) {
  auto* label = new QLabel(text);
  label->setObjectName(name);
  label->setCursor(Qt::PointingHandCursor);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::blue);
  label->setPalette(palette);
  return label;
}

// Works on a copy of the label's font and sets it back, so the family and size stay as they were.
void SetUnderline(QLabel* label, bool on) {
  QFont font = label->font();
  font.setUnderline(on);
  label->setFont(font);
}

// The size is in pixels, not points, so the screen's DPI setting does not change it in the
// fixed-size dialog. Where Tahoma is missing, Qt's font matching picks another family.
QFont Tahoma(int pixels) {
  QFont font("Tahoma");
  font.setPixelSize(pixels);
  return font;
}

// The small mark beside the social-network link.
QPixmap SocialMark() {
  QPixmap mark(16, 16);
  // A new pixmap holds undefined pixels, so it is cleared before painting; the corners outside the
  // rounded square stay transparent.
  mark.fill(Qt::transparent);
  QPainter painter(&mark);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0x3b, 0x59, 0x98));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRectF(0, 0, 16, 16), 3, 3);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPixelSize(12);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, "Q");
  return mark;
}

// Stands in for the application icon while the program has none of its own:
// a photo frame with a stamp line in its corner.
QPixmap DrawnIcon() {
  QPixmap icon(32, 32);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
  painter.setBrush(QColor(0x4a, 0x7f, 0xbf));
  // The frame runs from 2.5 to 29.5 across and from 5.5 to 26.5 down, so the pen, 1.5 wide, stays
  // inside the 32 by 32 pixmap.
  painter.drawRoundedRect(QRectF(2.5, 5.5, 27, 21), 2, 2);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x7c, 0xb3, 0x42));
  painter.drawPolygon(
      QPolygonF({QPointF(3.5, 25.5), QPointF(12, 14), QPointF(19, 22), QPointF(23, 18), QPointF(28.5, 25.5)}));
  painter.setBrush(QColor(0xff, 0xd5, 0x4f));
  painter.drawEllipse(QPointF(22, 11), 2.5, 2.5);
  painter.setBrush(Qt::red);
  painter.drawRect(QRectF(16, 21, 11, 3));
  return icon;
}

}  // namespace

const QUrl TAboutDialog::SiteUrl("https://www.quenderby.example/");
const QUrl TAboutDialog::SocialUrl("https://social.quenderby.example/corvalen");

QString TAboutDialog::CreditsText() {
  return tr("EXIF, IPTC and XMP are read and written by the Corvalen Metadata Library, library version %1.\n\n"
            "Thanks to everyone who tried the early versions, reported problems and "
            "sent sample photos from their cameras.")
      .arg(MetadataLibraryVersion);
}

QString TAboutDialog::VersionText() { return tr("version %1").arg(QStringLiteral(CORVALEN_VERSION)); }

TAboutDialog::TAboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("FA");
  setWindowTitle(tr("About"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // Both hooks get a working default here and may be replaced once the dialog is built. They may
  // also be emptied: the callers test them first, and a click then does nothing.
  OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  ShowMessage = [](QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, owner);
    box.exec();
  };

  auto* icon = new QLabel;
  icon->setObjectName("Image1");
  const QIcon appIcon = QApplication::windowIcon();
  // The application icon is null when none was set or the icon theme had no match; the drawn one
  // then takes its place.
  icon->setPixmap(appIcon.isNull() ? DrawnIcon() : appIcon.pixmap(32, 32));
  icon->setFixedSize(32, 32);

  auto* name = new QLabel("Corvalen");
  name->setObjectName("Label1");
  name->setFont(Tahoma(21));
  name->setAlignment(Qt::AlignCenter);
  auto* version = new QLabel(VersionText());
  version->setObjectName("Label2");
  version->setFont(Tahoma(13));
  version->setAlignment(Qt::AlignCenter);

  FSite = LinkLabel("Label4", "Quenderby");
  // The text is taken from the URL itself, without the scheme, so what is shown and what is opened
  // cannot drift apart.
  FSocial = LinkLabel("Label5", SocialUrl.host() + SocialUrl.path());
  FSocialImage = new QLabel;
  FSocialImage->setObjectName("Image2");
  FSocialImage->setPixmap(SocialMark());
  FSocialImage->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so the dialog sees the labels' events first, in eventFilter,
  // which tells them apart by these same three pointers.
  for (QLabel* label : {FSite, FSocial, FSocialImage}) label->installEventFilter(this);

  auto* credits = new QPushButton(tr("Credits"));
  credits->setObjectName("ButtonCredits");
  auto* ok = new QPushButton(tr("OK"));
  ok->setObjectName("ButtonOK");
  ok->setDefault(true);
  connect(credits, &QPushButton::clicked, this, [this] {
    if (ShowMessage) ShowMessage(this, tr("Credits"), CreditsText());
  });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* title = new QVBoxLayout;
  title->addWidget(name);
  title->addWidget(version);
  auto* head = new QHBoxLayout;
  head->addWidget(icon, 0, Qt::AlignTop);
  head->addLayout(title, 1);
  head->addSpacing(32);  // keeps the titles centred on the dialog

  auto* social = new QHBoxLayout;
  social->addStretch();
  social->addWidget(FSocialImage);
  social->addWidget(FSocial);
  social->addStretch();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(credits);
  buttons->addStretch();
  buttons->addWidget(ok);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addStretch();
  layout->addWidget(FSite, 0, Qt::AlignHCenter);
  layout->addLayout(social);
  layout->addStretch();
  layout->addLayout(buttons);
  // Measured last, when the layout holds everything. Each side is at least 370 or 205 and grows
  // alone where a longer translation or a larger font needs more.
  setFixedSize(QSize(370, 205).expandedTo(sizeHint()));
}

// Turns the mouse events of the three labels into link behaviour. The small picture and the text
// beside it count as one link, FSocial; events of other objects go straight to the base class.
bool TAboutDialog::eventFilter(QObject* watched, QEvent* event) {
  QLabel* link = watched == FSite ? FSite : (watched == FSocial || watched == FSocialImage) ? FSocial : nullptr;
  if (link) {
    switch (event->type()) {
      case QEvent::Enter:
        // Hovering over the picture underlines nothing; only the two text labels change, and Leave
        // takes the line away under the same condition.
        if (watched != FSocialImage) SetUnderline(link, true);
        break;
      case QEvent::Leave:
        if (watched != FSocialImage) SetUnderline(link, false);
        break;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && OpenUrl)
          OpenUrl(link == FSite ? SiteUrl : SocialUrl);
        // The release of any mouse button ends here and never reaches the label, though only the
        // left one opens a link.
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Moves the dialog before the base class handles the event. With the owner's centre at (500, 400)
// and a dialog of 370 by 205, the top left corner goes to (315, 298). Without an owner the
// position is left to the window system.
void TAboutDialog::showEvent(QShowEvent* event) {
  // Centred on the owner each time it opens.
  if (QWidget* owner = parentWidget()) move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
  QDialog::showEvent(event);
}
