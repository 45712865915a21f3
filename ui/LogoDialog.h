// LogoDialog: the logo and frame window (TLogoDialog). It edits the Logo
// record: the file, its size as a share of a side of the photo, beside the
// text or alone at a place of its own, and its opacity; and the Frame record:
// a strip under the photo or all around it, its thickness and colour. Each
// change goes into the settings at once and is told by Changed, so that an
// open preview shows it; Cancel or the close box puts back the logo and frame
// the window opened with. OK refuses a file that cannot be drawn, saying why.
#pragma once

#include <QDialog>

#include <functional>

#include "settings/SettingsBase.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class TSettings;

class TLogoDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TLogoDialog(TSettings& settings, QWidget* parent = nullptr);

  void reject() override;
  // Where OK's refusal of a file is told (a warning box unless replaced).
  std::function<void(QWidget* parent, const QString& text)> ShowError;

 Q_SIGNALS:
  void Changed();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Load();
  void ControlsChanged();
  void ButtonBrowseClick();
  void ButtonOKClick();

  TSettings& FSettings;
  TLogo FOpened;  // what Cancel puts back
  TFrame FOpenedFrame;
  bool FFilling = false;
  QLineEdit* FFile;
  QSpinBox* FSize;
  QComboBox* FSide;
  QComboBox* FLayout;
  QComboBox* FPosition;
  QSpinBox* FOffsetX;
  QSpinBox* FOffsetY;
  QSpinBox* FOpacity;
  QGroupBox* FFrame;  // checked: Frame.Enabled
  QComboBox* FFrameWhere;
  QSpinBox* FFrameSize;
  QLineEdit* FFrameColor;  // RRGGBB
};
