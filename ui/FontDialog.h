// FontDialog: the font dialog (TFontDialog). It edits the SFont record: face, style, size,
// text colour, the background box and its colour, with a live sample. Beside
// the size list, the automatic size's share and the side of the photo it is a
// share of are set in place, enabled while the size is "Auto". Every showing
// starts from the settings in force; OK copies the controls into the settings
// (in memory only), Cancel or the close box leaves the settings as they were
// when the dialog opened.
#pragma once

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QWidget>

class QCheckBox;
class QColorDialog;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
struct TSFont;
class TFontSize;
struct TCanvasFont;
class TSettings;

// The installed family to use for a requested one: the family itself when
// installed, else the family Qt's font matching puts in its place (for "Arial"
// its metric-compatible substitute), else empty when the request would only get
// the system's general fallback. families: the installed scalable families.
QString InstalledFamily(const QString& requested, const QStringList& families);

// The installed scalable font families, sorted, each once; generic aliases that
// stand for another family are left out.
QStringList ScalableFamilies();

class TFontDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TFontDialog(TSettings& settings, QWidget* parent = nullptr);

  // Repaints the sample from the controls and tells ShownFontChanged.
  void Preview();
  // The font record as the controls show it (CharacterCase from the settings).
  TSFont ShownFont() const;
  QColorDialog* TextColorDialog() const { return FTextPicker; }
  QColorDialog* BackColorDialog() const { return FBackPicker; }
  QColorDialog* OutlineColorDialog() const { return FOutlinePicker; }
  QColorDialog* ShadowColorDialog() const { return FShadowPicker; }

  // The texts of the automatic size's sides, in the order of TPhotoSideKind.
  static QStringList SideTexts();

 Q_SIGNALS:
  // A control changed what the stamp would look like (not yet confirmed).
  void ShownFontChanged();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class TPaintBox;
  void Load();
  void FaceChosen();
  void ComboBoxSizeChange();
  int SizeIndex(const TFontSize& size);
  void ButtonTextColorClick();
  void ButtonBackColorClick();
  void CheckBoxBackClick();
  void ButtonOKClick();
  void EffectsChanged();
  QColor SampleFace() const;
  TCanvasFont SampleFont(int points) const;  // face, style and colour shown
  QImage SampleImage();                      // sets FSampleDrawnShare
  // The factor that fits the sample into a box of that size, at most 1.
  double SampleScale(const QSize& box) const;
  void PaintSample(QPainter& painter, const QRect& box) const;

  TSettings& FSettings;
  QColorDialog* FTextPicker;
  QColorDialog* FBackPicker;
  // The working colours: what each picker last confirmed (a picker cancelled
  // after the user moved its colour must not count).
  QColor FTextColor;
  QColor FBackColor;
  QColor FOutlineColor;
  QColor FShadowColor;
  QColorDialog* FOutlinePicker;
  QColorDialog* FShadowPicker;
  QCheckBox* FOutline;
  QPushButton* FOutlineColorButton;
  QComboBox* FOutlineWidth;
  QCheckBox* FShadow;
  QPushButton* FShadowColorButton;
  QSpinBox* FTextOpacity;
  QSpinBox* FBackOpacity;
  QComboBox* FFont;
  QComboBox* FStyle;
  QComboBox* FSize;
  QSpinBox* FAutoShare;  // SFont.AutoSize
  QComboBox* FAutoSide;  // SFont.AutoSide, each item's data its stored name
  QCheckBox* FBack;
  QPushButton* FBackColorButton;
  QWidget* FPaintBox;
  QLabel* FSampleScale;  // says how far the sample is scaled down to fit
  QImage FSample;        // drawn by Preview at the stamp's size
  // The share of the stamp's size the sample is drawn at (below 1 only for
  // sizes above kLargestDrawnSample points).
  double FSampleDrawnShare = 1.0;
  static constexpr int kLargestDrawnSample = 300;  // points
  static constexpr int kSamplePadding = 4;         // pixels
  int FFilling = 0;                                // > 0 while the dialog itself changes the lists
};
