// PresetBar: the presets row of the main window (see PresetBar.h).
#include "ui/PresetBar.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include "settings/Presets.h"
#include "settings/SettingsStore.h"
#include "ui/MainWindow.h"

namespace {

// A preset's name as a file name: the characters file systems refuse become "-".
QString FileNameOf(const QString& name) {
  // The extension is added after the replacing: "Sea/Sky?" becomes "Sea-Sky-.conf".
  QString file = name;
  for (QChar& c : file)
    if (QStringLiteral("/\\:*?\"<>|").contains(c)) c = u'-';
  return file + QStringLiteral(".conf");
}

}  // namespace

// The window's settings and stamp controls must be ready before this runs: with a preset in use,
// the Refresh() near the end already compares the look with it.
TPresetBar::TPresetBar(TMainWindow& mainWindow, QWidget* parent) : QWidget(parent), FWindow(mainWindow) {
  setObjectName("PresetBar");
  auto* caption = new QLabel(tr("Preset"), this);
  ComboBoxPreset = new QComboBox(this);
  ComboBoxPreset->setObjectName("ComboBoxPreset");
  ComboBoxPreset->setToolTip(
      tr("Switch to another saved look: text, font, place, effects, logo, frame and output "
         "choices (the folders stay)"));
  ComboBoxPreset->setPlaceholderText(tr("No preset"));
  // The width follows the minimum length set below and not the longest name, so a long preset name
  // cannot widen the window.
  ComboBoxPreset->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ComboBoxPreset->setMinimumContentsLength(16);
  caption->setBuddy(ComboBoxPreset);
  LabelChanged = new QLabel(tr("changed"), this);
  LabelChanged->setObjectName("LabelPresetChanged");
  LabelChanged->setToolTip(tr("The look differs from the preset in use; Save keeps the changes in it"));
  QFont italic = LabelChanged->font();
  italic.setItalic(true);
  LabelChanged->setFont(italic);
  QSizePolicy keep = LabelChanged->sizePolicy();
  // The hidden label keeps its room, so the buttons do not move when the mark comes and goes.
  keep.setRetainSizeWhenHidden(true);
  LabelChanged->setSizePolicy(keep);
  ButtonSave = new QPushButton(tr("Save"), this);
  ButtonSave->setObjectName("ButtonPresetSave");
  ButtonSave->setToolTip(tr("Keep the look in use in its preset (or in a new one)"));
  ButtonMore = new QToolButton(this);
  ButtonMore->setObjectName("ButtonPresetMore");
  ButtonMore->setText(tr("More"));
  ButtonMore->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(ButtonMore);
  ActionSaveAs = menu->addAction(tr("Save as new preset..."), this, &TPresetBar::SaveAs);
  ActionRename = menu->addAction(tr("Rename..."), this, &TPresetBar::RenameCurrent);
  ActionDelete = menu->addAction(tr("Delete"), this, &TPresetBar::DeleteCurrent);
  menu->addSeparator();
  ActionExport = menu->addAction(tr("Export the look to a file..."), this, &TPresetBar::ExportLook);
  ActionImport = menu->addAction(tr("Import a look file as a preset..."), this, &TPresetBar::ImportLook);
  ButtonMore->setMenu(menu);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 8, 0);
  row->addWidget(caption);
  row->addWidget(ComboBoxPreset, 1);
  row->addWidget(LabelChanged);
  row->addWidget(ButtonSave);
  row->addWidget(ButtonMore);

  // Cancelling and entering only blanks both give an empty name, so callers have one case to test.
  AskName = [this](const QString& title, const QString& label, const QString& proposed) {
    bool ok = false;
    const QString name = QInputDialog::getText(window(), title, label, QLineEdit::Normal, proposed, &ok);
    return ok ? name.trimmed() : QString();
  };
  // No is the default button, so a hasty Enter neither replaces nor deletes anything.
  Confirm = [this](const QString& question) {
    return QMessageBox::question(window(), tr("Presets"), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  };
  PickFile = [this](bool save, const QString& proposed) {
    const QString filter = tr("Corvalen looks (*.conf);;All files (*)");
    if (!save) return QFileDialog::getOpenFileName(window(), tr("Import a look file"), proposed, filter);
    QString file = QFileDialog::getSaveFileName(window(), tr("Export the look"), proposed, filter);
    // Only a name without any suffix gets one: "look" becomes "look.conf", "look.txt" stays.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".conf");
    return file;
  };
  ShowError = [this](const QString& text) { QMessageBox::warning(window(), tr("Presets"), text); };
  // The window is looked up at each call, as the row may be placed in it later. Outside a
  // QMainWindow the message is dropped.
  ShowStatus = [this](const QString& text) {
    if (auto* main = qobject_cast<QMainWindow*>(window())) main->statusBar()->showMessage(text, 10000);
  };

  // activated comes only from the user's choice, so setting the index in FillList() never starts a
  // switch.
  connect(ComboBoxPreset, &QComboBox::activated, this,
          [this](int index) { SwitchTo(ComboBoxPreset->itemText(index)); });
  connect(ButtonSave, &QPushButton::clicked, this, &TPresetBar::SaveCurrent);

  const TPresets presets(StoreFile());
  FCurrent = presets.Current();
  FPresetLook = mainWindow.Settings();
  // A current preset that cannot be loaded counts as none in use; otherwise the mark would compare
  // with a look that is not its own.
  if (!FCurrent.isEmpty() && !presets.Load(FCurrent, FPresetLook)) FCurrent.clear();
  Refresh();
  // Every control and dialog of the window can change the look: the mark
  // follows it from here, and the row rests while the run does.
  FWatch = new QTimer(this);
  FWatch->setInterval(400);
  connect(FWatch, &QTimer::timeout, this, [this] {
    if (!isVisible()) return;
    setEnabled(FWindow.ButtonProcess->isEnabled());
    const bool changed = Changed();
    // The two are equal just when the label is wrong: changed but hidden, or unchanged but shown.
    // Only then is Refresh() worth its cost, as it reads the store and refills the list.
    if (changed == LabelChanged->isHidden()) Refresh();
  });
  FWatch->start();
}

QString TPresetBar::StoreFile() const { return FWindow.Settings().StoreFile(); }

// Works on a copy: the text, place and offsets come from the controls, the rest from the settings,
// and the window's settings are not written.
TSettingsValue TPresetBar::CurrentLook() const {
  TSettingsValue look = FWindow.Settings();
  const TPhotoPreviewRequest typed = FWindow.PhotoPreviewRequest();
  TStamp stamp = look.Stamp;
  stamp.Text = FWindow.StampText();
  stamp.Position = typed.Corner;
  // The upper limit depends on the offset's unit. A larger offset is cut to it, a smaller one
  // passes as typed.
  const int most = stamp.OffsetUnit.IsPercent() ? kMaxStampOffsetPercent : kMaxStampOffset;
  stamp.Offset = QPoint(qMin(typed.Offset.x(), most), qMin(typed.Offset.y(), most));
  look.Stamp = stamp;
  return look;
}

// With no preset there is nothing to differ from, and the controls are not read at all.
bool TPresetBar::Changed() const { return !FCurrent.isEmpty() && !SameLook(CurrentLook(), FPresetLook); }

void TPresetBar::FillList() {
  const QStringList names = TPresets(StoreFile()).Names();
  // Clearing and refilling would otherwise send index changes to whoever listens to the list.
  const QSignalBlocker quiet(ComboBoxPreset);
  ComboBoxPreset->clear();
  ComboBoxPreset->addItems(names);
  // With no preset in use, or one the store does not list, the index is -1 and the placeholder
  // shows.
  ComboBoxPreset->setCurrentIndex(int(names.indexOf(FCurrent)));
}

void TPresetBar::Refresh() {
  FillList();
  const bool changed = Changed();
  LabelChanged->setVisible(changed);
  // Without a preset, Save works as Save As and stays available; with one, it has work only after
  // a change.
  ButtonSave->setEnabled(FCurrent.isEmpty() || changed);
  ActionRename->setEnabled(!FCurrent.isEmpty());
  ActionDelete->setEnabled(!FCurrent.isEmpty());
  ComboBoxPreset->setToolTip(FCurrent.isEmpty() ? tr("No preset is in use: Save keeps the look in use as one")
                             : changed ? tr("The look has changed since the preset \"%1\" was saved").arg(FCurrent)
                                       : tr("The look is the preset \"%1\"").arg(FCurrent));
}

// Checks the name, asks, then writes. FCurrent and FPresetLook change only after the store has
// taken the look, so a refusal or a failure leaves the row as it was.
bool TPresetBar::Keep(const QString& name, const TSettingsValue& look, const QString& mayReplace) {
  if (const QString problem = PresetNameProblem(name); !problem.isEmpty()) {
    ShowError(problem);
    return false;
  }
  TPresets presets(StoreFile());
  const QString existing = presets.Find(name);
  // SaveCurrent() and SaveAs() pass the preset in use as mayReplace, so saving over it asks
  // nothing. ImportLook() passes an empty name, so any existing preset is asked about.
  if (!existing.isEmpty() && existing != mayReplace &&
      !Confirm(tr("There is a preset named \"%1\" already. Replace it?").arg(existing)))
    return false;
  if (!presets.Save(name, look)) {
    ShowError(presets.ErrorText());
    return false;
  }
  // Callers pass FCurrent itself as mayReplace, by reference, so that argument must not be read
  // after this line.
  FCurrent = name;
  FPresetLook = look;
  Refresh();
  return true;
}

void TPresetBar::SaveCurrent() {
  if (FCurrent.isEmpty()) return SaveAs();
  if (Keep(FCurrent, CurrentLook(), FCurrent)) ShowStatus(tr("The look is saved in the preset \"%1\".").arg(FCurrent));
}

// The current name is proposed; accepting it unchanged saves over the preset in use.
void TPresetBar::SaveAs() {
  const QString name = AskName(tr("Save as new preset"), tr("Name of the preset:"), FCurrent);
  if (!name.isEmpty() && Keep(name, CurrentLook(), FCurrent))
    ShowStatus(tr("The look is saved in the preset \"%1\".").arg(FCurrent));
}

void TPresetBar::RenameCurrent() {
  if (FCurrent.isEmpty()) return;
  const QString name = AskName(tr("Rename preset"), tr("New name of the preset \"%1\":").arg(FCurrent), FCurrent);
  if (name.isEmpty() || name == FCurrent) return;
  TPresets presets(StoreFile());
  // On failure the old name stays in use. On success FPresetLook is kept, since only the name
  // differs, and unsaved changes stay marked.
  if (!presets.Rename(FCurrent, name)) return ShowError(presets.ErrorText());
  FCurrent = name;
  Refresh();
}

void TPresetBar::DeleteCurrent() {
  if (FCurrent.isEmpty() || !Confirm(tr("Delete the preset \"%1\"? The look in use stays as it is.").arg(FCurrent)))
    return;
  TPresets presets(StoreFile());
  if (!presets.Remove(FCurrent)) return ShowError(presets.ErrorText());
  // Told before the name is cleared, as the message needs it.
  ShowStatus(tr("The preset \"%1\" is deleted.").arg(FCurrent));
  // The settings are not touched. With no current preset the mark goes away, and Save will ask for
  // a name.
  FCurrent.clear();
  Refresh();
}

void TPresetBar::ExportLook() {
  // The proposed name comes from the preset, but what is written is the look as it stands, unsaved
  // changes included.
  const QString proposed =
      QDir(GetPicturesFolderPath()).filePath(FileNameOf(FCurrent.isEmpty() ? tr("Look") : FCurrent));
  const QString file = PickFile(true, proposed);
  if (file.isEmpty()) return;
  // The store itself would lose every other setting and preset.
  const QString store = StoreFile().isEmpty() ? UserSettingsStore() : StoreFile();
  // The absolute paths also match when the store does not exist yet; the canonical ones see
  // through links. A missing file has an empty canonical path, so that comparison waits until the
  // chosen file exists, or two missing files would seem the same.
  if (QFileInfo(file).absoluteFilePath() == QFileInfo(store).absoluteFilePath() ||
      (QFileInfo::exists(file) && QFileInfo(file).canonicalFilePath() == QFileInfo(store).canonicalFilePath()))
    return ShowError(
        tr("%1 is the settings file itself: export the look to another file.").arg(QDir::toNativeSeparators(file)));
  QString error;
  // The leading :: reaches the free function; the plain name would find this method.
  if (!::ExportLook(CurrentLook(), file, &error)) return ShowError(error);
  ShowStatus(tr("The look in use is exported to %1.").arg(QDir::toNativeSeparators(file)));
}

void TPresetBar::ImportLook() {
  const QString file = PickFile(false, GetPicturesFolderPath());
  if (file.isEmpty()) return;
  TSettingsValue look = CurrentLook();
  QString error;
  TLookImport found;
  if (!::ImportLook(file, look, &error, &found)) return ShowError(error);
  // Only the last suffix is dropped: "sea.blue.conf" proposes "sea.blue".
  const QString name = AskName(tr("Import a look file"), tr("Name of the preset:"), QFileInfo(file).completeBaseName());
  if (name.isEmpty()) return;
  // Keep() makes the imported preset the current one, so the state it overwrites is set aside
  // first.
  const QString before = FCurrent;
  const TSettingsValue beforeLook = FPresetLook;
  // Kept first, then switched to like any other preset.
  if (!Keep(name, look, QString())) return;
  // Put back before switching: MayLeaveLook() has to compare the controls with the preset being
  // left, not with the one just kept.
  FCurrent = before;
  FPresetLook = beforeLook;
  if (!SwitchTo(name)) {
    // The switch was refused or failed. The imported preset stays in the store, but the one in use
    // before is current again, or none if there was none.
    TPresets(StoreFile()).SetCurrent(before);
    Refresh();
    return;
  }
  QString status = tr("The look of %1 is the preset \"%2\".").arg(QDir::toNativeSeparators(file), name);
  if (!found.LeftOut.isEmpty())
    status +=
        QLatin1Char(' ') + tr("Left out, as no part of a look: %1.").arg(found.LeftOut.join(QStringLiteral(", ")));
  ShowStatus(status);
}

bool TPresetBar::MayLeaveLook(const QString& next) {
  const TSettingsValue look = CurrentLook();
  if (!FCurrent.isEmpty()) {
    // With a preset in use only that one counts: a changed look is asked about even if another
    // preset holds the same.
    if (SameLook(look, FPresetLook)) return true;
    return Confirm(tr("The look has changed since the preset \"%1\" was saved. Switch to \"%2\" and leave the "
                      "changes?")
                       .arg(FCurrent, next));
  }
  // With none in use, one stored preset with the same look is enough, as nothing would be lost.
  // Only when no preset matches is the user asked.
  const TPresets presets(StoreFile());
  for (const QString& name : presets.Names()) {
    // Each preset is loaded into a fresh copy of the look, so nothing of the one tried before
    // enters the comparison. One that cannot be loaded is passed over.
    TSettingsValue kept = look;
    if (presets.Load(name, kept) && SameLook(kept, look)) return true;
  }
  return Confirm(tr("The look in use is kept in no preset. Switch to \"%1\" and leave it?").arg(next));
}

bool TPresetBar::SwitchTo(const QString& name) {
  // Choosing the current preset again does nothing while the look is unchanged. After changes it
  // goes on, and once the user agrees it brings the saved look back.
  if (name == FCurrent && !Changed()) return true;
  if (!MayLeaveLook(name)) {
    // The list already shows the name the user picked; this sets it back to the preset still in
    // use. The failed load below needs the same.
    Refresh();
    return false;
  }
  TPresets presets(StoreFile());
  TSettingsValue look = CurrentLook();
  if (!presets.Load(name, look)) {
    ShowError(presets.ErrorText());
    Refresh();
    return false;
  }
  // The settings must hold the new look before LookChosen is sent, since the window shows what it
  // finds there.
  CopyLook(look, FWindow.Settings());
  // Find() gives the name as the store has it, which is the one to remember and to look for in the
  // list.
  presets.SetCurrent(presets.Find(name));
  FCurrent = presets.Find(name);
  FPresetLook = look;
  Q_EMIT LookChosen();
  // Must follow the signal: CurrentLook() reads text, place and offsets from the controls, and
  // until the window has updated them the new preset would be marked as changed.
  Refresh();
  ShowStatus(tr("The preset \"%1\" is in use.").arg(FCurrent));
  return true;
}
