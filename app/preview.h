// preview: the preview window (TFP). It shows the stamp text as typed (tags are
// not expanded, no photo is involved) in the stamp's face, size, colour and
// background, so that the user can judge the look before a run.
#pragma once

#include <QImage>
#include <QWidget>

class QGroupBox;
class QLabel;
struct TSFont;

// The picture of the stamp text: one row of height h per line (h the text
// height of the first line), as wide as the widest line plus 2. Face and
// colour from font, its size in points (16 for "Auto"), regular style; the
// letter case by font.CharacterCase. fill: the colour behind the text when
// font.Background is off. A null image for an empty text.
QImage PreviewPicture(const QString& stampText, const TSFont& font, const QColor& fill);

class TFP : public QWidget {
  Q_OBJECT
 public:
  // mainWindow: where the window is placed on its first showing, and which gets
  // the focus back after each showing.
  explicit TFP(QWidget* mainWindow = nullptr);

  // The Preview button's work: draws the text, sizes the window to the picture
  // and shows it. An empty text does nothing.
  void ShowPreview(const QString& stampText, const TSFont& font);

  QImage Picture() const { return FPicture; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Moves the window inside the available area of the main window's screen.
  void KeepOnScreen();

  QWidget* FMainWindow;
  QGroupBox* FGroupBox;
  QLabel* FImage;
  QImage FPicture;
  bool FPlaced = false;  // moved beside the main window already
};
