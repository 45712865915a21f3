// ExistingQuestion: a message box with one button per answer.
#include "ui/ExistingQuestion.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/VisibleText.h"
#include "ui/SettingsDialog.h"

namespace {

// Looks up at run time the texts that QT_TRANSLATE_NOOP only marks in the table below; the context
// must be the same in both places.
QString Tr(const char* text) { return QCoreApplication::translate("ExistingQuestion", text); }

}  // namespace

// Blocks in the box's own event loop until the user answers. The clicked button is then matched by
// pointer to its answer, and whatever is not in the list counts as cancel.
TExistingAnswer AskExistingOutputs(QWidget* parent, const TExistingQuestion& question) {
  QWidget* onTop = AlwaysOnTopWindow();
  QMessageBox box(onTop ? onTop : parent);
  box.setObjectName("ExistingQuestion");
  // An ordinary box could open hidden behind the window that stays on top, so it gets the same
  // hint.
  if (onTop) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.setIcon(QMessageBox::Question);
  box.setText(QCoreApplication::translate("ExistingQuestion",
                                          "%1 of the %2 photos found are already stamped in the destination.")
                  .arg(question.Existing)
                  .arg(question.PhotoCount));
  box.setInformativeText(
      QCoreApplication::translate("ExistingQuestion",
                                  "The first of them:\n%1\n\nWhat should this run do with each of them? The answer "
                                  "goes for the whole run.")
          .arg(VisibleText(question.Output)));
  const struct {
    const char* Name;
    const char* Text;
    TExistingAnswer Answer;
  } choices[] = {{"ButtonKeepBoth", QT_TRANSLATE_NOOP("ExistingQuestion", "Keep both (numbered)"), eaNumber},
                 {"ButtonReplace", QT_TRANSLATE_NOOP("ExistingQuestion", "Replace"), eaReplace},
                 {"ButtonSkip", QT_TRANSLATE_NOOP("ExistingQuestion", "Skip"), eaSkip}};
  QList<QPair<QAbstractButton*, TExistingAnswer>> answers;
  for (const auto& c : choices) {
    // The three share one role, so the role cannot tell them apart; the pointers kept in answers
    // do.
    QPushButton* button = box.addButton(Tr(c.Text), QMessageBox::AcceptRole);
    button->setObjectName(c.Name);
    answers.append({button, c.Answer});
  }
  // The first row of choices is the default, so reordering the rows changes what Enter answers.
  box.setDefaultButton(qobject_cast<QPushButton*>(answers.front().first));
  box.addButton(QMessageBox::Cancel)->setObjectName("ButtonCancel");
  // This looks the button up among those already in the box, so Cancel has to be added first.
  box.setEscapeButton(QMessageBox::Cancel);
  box.exec();
  for (const auto& a : answers)
    if (box.clickedButton() == a.first) return a.second;
  return eaCancel;
}
