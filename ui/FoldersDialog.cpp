// The folders dialog.
#include "ui/FoldersDialog.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "settings/FolderNames.h"
#include "settings/SettingsBase.h"

// Builds the three name fields and fills them from the settings. From then on the text lives in
// the fields alone: it is put right whenever a field loses the focus and again on OK, which is the
// one place that writes to FSettings. The settings are held by reference and must outlive the
// dialog.
TFoldersDialog::TFoldersDialog(TSettings& settings, QWidget* parent) : QDialog(parent), FSettings(settings) {
  setObjectName("FD");
  setWindowTitle(tr("Folders"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  auto* layout = new QVBoxLayout(this);
  // Makes one captioned frame with its edit and hooks the edit to eventFilter. The layouts hand
  // the widgets to the dialog, which deletes them.
  auto field = [this, layout](const QString& frameCaption, const QString& name, const QString& hint) {
    auto* frame = new QGroupBox(frameCaption);
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setToolTip(hint);
    edit->installEventFilter(this);
    (new QHBoxLayout(frame))->addWidget(edit);
    layout->addWidget(frame);
    return edit;
  };
  FRoot = field(tr(" Root "), "EditRoot", tr("Default suggested output subfolder"));
  FStamped = field(tr(" Stamped "), "EditStamped", tr("Successfully stamped photos subfolder"));
  FUnstamped = field(tr(" Unstamped "), "EditUnstamped", tr("Unstamped photos subfolder"));
  layout->addStretch();

  auto* ok = new QPushButton(tr("OK"));
  ok->setObjectName("ButtonOK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &TFoldersDialog::ButtonOKClick);
  auto* cancel = new QPushButton(tr("Cancel"));
  cancel->setObjectName("ButtonCancel");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  Load();
  setFixedSize(QSize(350, 225).expandedTo(sizeHint()));
}

// An empty subfolder name in the settings shows as its default, while an empty root is a valid
// choice and stays empty.
void TFoldersDialog::Load() {
  const TOutput output = FSettings.Output;
  FRoot->setText(output.RootDir);  // also when empty
  FStamped->setText(output.StampedDir.isEmpty() ? DefaultOutput().StampedDir : output.StampedDir);
  FUnstamped->setText(output.UnstampedDir.isEmpty() ? DefaultOutput().UnstampedDir : output.UnstampedDir);
}

void TFoldersDialog::showEvent(QShowEvent* event) {
  // A spontaneous show comes from the window system, such as a return from the minimised state;
  // loading then would wipe what the user has typed.
  if (!event->spontaneous()) Load();
  QDialog::showEvent(event);
}

void TFoldersDialog::Sanitize() {
  const TOutput defaults = DefaultOutput();
  // An empty root is left alone, since passing it on could turn it into the default; the two
  // subfolders have no such exception.
  if (!FRoot->text().isEmpty()) FRoot->setText(SanitizedFolderName(FRoot->text(), defaults.RootDir));
  FStamped->setText(SanitizedFolderName(FStamped->text(), defaults.StampedDir));
  FUnstamped->setText(SanitizedFolderName(FUnstamped->text(), defaults.UnstampedDir));
}

bool TFoldersDialog::eventFilter(QObject* watched, QEvent* event) {
  // The event still goes on to the edit afterwards, which needs it for its own focus handling.
  if (event->type() == QEvent::FocusOut && (watched == FRoot || watched == FStamped || watched == FUnstamped))
    Sanitize();
  return QDialog::eventFilter(watched, event);
}

void TFoldersDialog::ButtonOKClick() {
  // Enter in a field presses the default button without moving the focus, so no FocusOut has put
  // the last edit right yet.
  Sanitize();
  TOutput output = FSettings.Output;  // the quality stays as it is
  output.RootDir = FRoot->text();
  output.StampedDir = FStamped->text();
  output.UnstampedDir = FUnstamped->text();
  FSettings.Output = output;
  accept();
}
