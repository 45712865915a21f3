// PreviewWindow: the preview window (TPreviewWindow). With a source folder it shows the stamp
// on the folder's photos, one at a time, drawn by the run's own renderer with
// each photo's values; without one it shows the stamp text as typed (tags are
// not expanded, no photo is involved) in the stamp's face, size, colour and
// background, so that the user can judge the look before a run.
#pragma once

#include <QImage>
#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "settings/SettingsBase.h"
#include "stamp/PreviewRender.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class TStampRenderer;

// What the photo preview draws: the main window's folder, text and placement.
struct TPhotoPreviewRequest {
  QString SourceFolder;   // folder text with its delimiter
  QString Destination;    // the run's destination, whose folders the search leaves out
  QStringList StampText;  // the lines as typed
  TStampCorner Corner = scBottomRight;
  QPoint Offset{kDefaultStampOffset, kDefaultStampOffset};
  const TSettingsValue* Settings = nullptr;
};

// The picture of the stamp text: one row of height h per line (h the text
// height of the first line), as wide as the widest line plus 2. Face and
// colour from font, its size in points (16 for "Auto"), regular style; the
// letter case by font.CharacterCase. fill: the colour behind the text when
// font.Background is off. A null image for an empty text.
QImage PreviewPicture(const QString& stampText, const TSFont& font, const QColor& fill);

class TPreviewWindow : public QWidget {
  Q_OBJECT
 public:
  // mainWindow: where the window is placed on its first showing, and which gets
  // the focus back after each showing.
  explicit TPreviewWindow(QWidget* mainWindow = nullptr);
  ~TPreviewWindow() override;

  // The Preview button's work: draws the text, sizes the window to the picture
  // and shows it. An empty text does nothing.
  void ShowPreview(const QString& stampText, const TSFont& font);

  QImage Picture() const { return FPicture; }

  // The Preview button's work with a source folder: the stamp on the
  // folder's photos (the photo shown before, while it is still among them;
  // else the first), scaled to fit the window. False, and nothing shown,
  // when the folder holds no photo.
  bool ShowPhotoPreview(const TPhotoPreviewRequest& request);
  // The text, placement or look changed: the photo shown is drawn again a
  // moment later (changes in quick succession are drawn once).
  void UpdatePhotoPreview(const TPhotoPreviewRequest& request);
  // Draws a pending update at once.
  void FlushUpdate();
  void NextPhoto();
  void PreviousPhoto();
  // The photo at that place in the folder's list; nothing past its ends.
  void ShowPhotoAt(int index);

  bool ShowsPhoto() const { return FPhotoMode; }
  const QStringList& Photos() const { return FPhotos; }
  int PhotoIndex() const { return FIndex; }
  // The stamped photo as a viewer sees it, at the decode's scale (before it
  // is fitted into the window), and what became of the stamp.
  QImage PhotoPicture() const { return FResult.Picture; }
  TPreviewOutcome PhotoOutcome() const { return FResult.Outcome; }
  const TPreviewPhoto& Photo() const { return FPhoto; }

  // How much of the screen the photo may cover at first.
  static constexpr int kPhotoWidth = 640;
  static constexpr int kPhotoHeight = 480;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Left and Right, PageUp and PageDown step through the photos, Home and End go to the first and the last.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class TPhotoView;
  // Moves the window inside the available area of the main window's screen.
  void KeepOnScreen();
  void SetPhotoMode(bool on);
  void LoadPhoto();
  void Redraw();
  void ShowPlaced();

  QWidget* FMainWindow;
  QGroupBox* FGroupBox;
  QLabel* FImage;
  QImage FPicture;
  bool FPlaced = false;  // moved beside the main window already

  // The photo preview.
  QWidget* FPhotoPage;
  TPhotoView* FPhotoView;
  QPushButton* FButtonPrevious;
  QPushButton* FButtonNext;
  QLabel* FLabelPhoto;
  QLabel* FLabelNote;
  QTimer* FUpdateTimer;
  QSize FPhotoChrome;  // the page around the picture, measured before any photo
  QSize FPhotoSize;    // the window's size as the photo preview last had it
  bool FPhotoMode = false;
  TPhotoPreviewRequest FRequest;
  QStringList FPhotos;
  int FIndex = -1;
  TPreviewPhoto FPhoto;
  QString FLoadError;
  TPreviewResult FResult;
  std::unique_ptr<TStampRenderer> FRenderer;
};
