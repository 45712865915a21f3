// ManualWindow: the manual page (dist/corvalen.1.in, carried as :/doc/corvalen.1)
// shown under Help, read from the same text that `man corvalen` shows.
#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QTextBrowser;

// The manual page's roff text as HTML: its sections, paragraphs, tagged
// paragraphs, fonts, indents and verbatim blocks (the macros the page uses).
QString ManualHtml(const QString& roff);

class TManualWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TManualWindow(QWidget* parent = nullptr);
  QTextBrowser* Browser() const { return FBrowser; }
  // Finds text after the last find (from the top when it is not found below).
  void FindNext();

 private:
  QTextBrowser* FBrowser;
  QLineEdit* FFind;
};
