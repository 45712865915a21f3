// AboutDialog: the about dialog (TAboutDialog): product name and version, links to the
// maker's pages (opened with the desktop's default handler) and the credits.
#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QLabel;

class TAboutDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutDialog(QWidget* parent = nullptr);

  static const QUrl SiteUrl;
  static const QUrl SocialUrl;
  // The text of the "Credits" message; it names the metadata library's own version.
  static QString CreditsText();
  // "version " and the program's version, the one --version prints.
  static QString VersionText();

  // Opens a link; the desktop's default handler unless replaced (tests).
  std::function<void(const QUrl&)> OpenUrl;
  // Shows the credits; an information box captioned "Credits" unless replaced.
  std::function<void(QWidget* parent, const QString& caption, const QString& text)> ShowMessage;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* FSite;
  QLabel* FSocial;
  QLabel* FSocialImage;
};
