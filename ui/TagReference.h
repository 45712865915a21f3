// TagReference: every tag and mark the stamp template knows (the stamp layer's
// own table, StampTagMenu), what each means, and what it gives for a photo.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "settings/SettingsBase.h"

class QLabel;
class QTableWidget;

// What each entry of StampTagMenu() gives for the photo, as the run expands
// it (counter: the photo's number in the run); an empty list when the photo
// cannot be read, with why.
QStringList TagExamples(const QString& photo, int counter, const TSettingsValue& settings, QString* why = nullptr);

class TTagReference : public QDialog {
  Q_OBJECT
 public:
  explicit TTagReference(QWidget* parent = nullptr);

  // Fills the examples from photo (none: the column stays empty and the
  // window says why) and shows the window.
  void ShowFor(const QString& photo, int counter, const TSettingsValue& settings);
  QTableWidget* Table() const { return FTable; }
  QLabel* PhotoLabel() const { return FPhoto; }

 Q_SIGNALS:
  // The user asked for entry index of StampTagMenu() to go into the stamp text.
  void InsertChosen(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitRows();
  QTableWidget* FTable;
  QLabel* FPhoto;
};
