// The about dialog: texts, links through the injected opener, credits.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "tests/support/WidgetApplication.h"
#include "ui/AboutDialog.h"

namespace {

// Drives the about dialog through its own controls and checks what reaches the outside. The tests
// swap the dialog's OpenUrl and ShowMessage callbacks for lambdas that record their arguments, so
// a click ends in local variables and not in a browser or a message box. Controls are looked up by
// object name, so renaming one in the dialog breaks these tests. The labels are not buttons and
// have no click(), so a left press and release are sent straight to them.
void ClickOn(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

}  // namespace

TEST(AboutDialog, ShowsNameVersionAndOpensLinksThroughTheDesktopHandler) {
  TAboutDialog dialog;
  QList<QUrl> opened;
  dialog.OpenUrl = [&opened](const QUrl& url) { opened << url; };
  EXPECT_EQ(dialog.windowTitle(), "About");
  EXPECT_EQ(dialog.findChild<QLabel*>("Label1")->text(), "Corvalen");
  EXPECT_EQ(dialog.findChild<QLabel*>("Label2")->text(), "version 1.5");
  auto* site = dialog.findChild<QLabel*>("Label4");
  EXPECT_EQ(site->text(), "Quenderby");
  EXPECT_EQ(site->cursor().shape(), Qt::PointingHandCursor);

  struct {
    const char* Control;
    QUrl Expected;
  } links[] = {
      {"Label4", TAboutDialog::SiteUrl}, {"Label5", TAboutDialog::SocialUrl}, {"Image2", TAboutDialog::SocialUrl}};
  for (const auto& l : links) {
    // Emptied for each link, so the comparison proves that this one click opened exactly one
    // address. Label5 and Image2 share an address, and a leftover entry would blur which of them
    // worked.
    opened.clear();
    ClickOn(dialog.findChild<QLabel*>(l.Control));
    EXPECT_EQ(opened, QList<QUrl>{l.Expected}) << l.Control;
  }

  // Hovering underlines a link; leaving removes it.
  QEvent enter(QEvent::Enter), leave(QEvent::Leave);
  QApplication::sendEvent(site, &enter);
  EXPECT_TRUE(site->font().underline());
  QApplication::sendEvent(site, &leave);
  EXPECT_FALSE(site->font().underline());
}

TEST(AboutDialog, CreditsNameTheMetadataLibraryAndItsVersion) {
  TAboutDialog dialog;
  QString caption, text;
  dialog.ShowMessage = [&](QWidget*, const QString& c, const QString& t) {
    caption = c;
    text = t;
  };
  // click() runs the connected handler before it returns, so caption and text are already filled
  // for the checks below.
  dialog.findChild<QPushButton*>("ButtonCredits")->click();
  EXPECT_EQ(caption, "Credits");
  EXPECT_TRUE(text.contains("metadata", Qt::CaseInsensitive));
  EXPECT_TRUE(text.contains("1.5.1"));
  EXPECT_TRUE(text.contains("EXIF") && text.contains("IPTC") && text.contains("XMP"));
}
