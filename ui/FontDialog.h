// FontDialog: the font dialog (TFontDialog). It edits the SFont record: face, style, size,
// text colour, the background box and its colour, with a live sample. Choosing
// "Auto" as the size opens the size dialog (TSizeDialog), which it owns. Every showing
// starts from the settings in force; OK copies the controls into the settings
// (in memory only), Cancel or the close box leaves the settings as they were
// when the dialog opened, the size dialog's percentage included.
#pragma once

#include <QColor>
#include <QDialog>
#include <QWidget>

class QCheckBox;
class QColorDialog;
class QComboBox;
class QPushButton;
class QSpinBox;
struct TSFont;
class TSizeDialog;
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

  // Repaints the sample from the controls.
  void Preview();

  TSizeDialog* SizeDialog() const { return FSizeDialog; }
  QColorDialog* TextColorDialog() const { return FTextPicker; }
  QColorDialog* BackColorDialog() const { return FBackPicker; }
  QColorDialog* OutlineColorDialog() const { return FOutlinePicker; }
  QColorDialog* ShadowColorDialog() const { return FShadowPicker; }

  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class TPaintBox;
  void Load();
  void FaceChosen();
  void ComboBoxSizeChange();
  void ButtonTextColorClick();
  void ButtonBackColorClick();
  void CheckBoxBackClick();
  void ButtonOKClick();
  void EffectsChanged();
  // The font record as the controls show it (AutoSize and CharacterCase from the settings).
  TSFont ShownFont() const;
  void PaintSample(QPainter& painter, const QRect& box) const;

  TSettings& FSettings;
  TSizeDialog* FSizeDialog;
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
  QCheckBox* FBack;
  QPushButton* FBackColorButton;
  QWidget* FPaintBox;
  int FFilling = 0;        // > 0 while the dialog itself changes the lists
  int FAutoSizeShown = 0;  // SFont.AutoSize when the dialog was shown
};
