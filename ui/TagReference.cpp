// TagReference: the tag table as a window, with the current photo's values.
#include "ui/TagReference.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <memory>

#include "formats/PictureFormats.h"
#include "metadata/Exif.h"
#include "platform/VisibleText.h"
#include "settings/LogSink.h"
#include "stamp/StampTemplate.h"

namespace {

// A line that fails to expand shows as far as it went; its note is not wanted here.
struct TQuietLog : ILogSink {
  void AddLine(const QString&, bool, bool) override {}
};

// Looks the text up at run time under the "StampTag" context, with its UTF-8 bytes as the key. A
// text that has no translation comes back unchanged.
QString StampTagText(const QString& text) { return QCoreApplication::translate("StampTag", text.toUtf8().constData()); }

QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  // Leaving out Qt::ItemIsEditable keeps the table read-only, so a double-click can choose a tag
  // instead of opening an editor.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

QStringList TagExamples(const QString& photo, int counter, const TSettingsValue& settings, QString* why) {
  std::unique_ptr<IPictureContainer> image;
  try {
    // Choosing the container and loading the photo share one try, so a std::exception from either
    // ends in an empty list with its message in why.
    image = PhotoFormatOf(photo).MakeContainer();
    image->LoadFromFile(photo);
  } catch (const std::exception& e) {
    if (why) *why = QString::fromUtf8(e.what());
    return {};
  }
  // The settings supply the base options; the photo's own path, number, size and orientation are
  // then set over them.
  TStampValueOptions options = StampValueOptionsFor(settings);
  options.PhotoPath = photo;
  options.Counter = counter;
  options.PictureSize = image->PictureSize();
  options.Orientation = int(image->ExifData().Orientation());
  TQuietLog log;
  QStringList examples;
  for (const TStampTagMenuItem& item : StampTagMenu()) {
    // Each entry is expanded alone, in place, from a fresh list. If several lines result, they are
    // joined with spaces into one example.
    QStringList lines{item.Inserts};
    ExpandStampLines(lines, options, image->ExifData(), 0, false, log);
    // One string is added per entry, even an empty one, so example 3 belongs to menu entry 3 and
    // to table row 3.
    examples << VisibleText(lines.join(QLatin1Char(' ')));
  }
  return examples;
}

TTagReference::TTagReference(QWidget* parent) : QDialog(parent) {
  setObjectName("FTags");
  setWindowTitle(tr("Tag Reference"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  FPhoto = new QLabel;
  FPhoto->setObjectName("LabelPhoto");
  FPhoto->setWordWrap(true);
  // A row's number is its index in StampTagMenu(). InsertChosen and ShowFor both rely on that, so
  // sorting the rows would break them.
  FTable = new QTableWidget(int(StampTagMenu().size()), 3);
  FTable->setObjectName("TableTags");
  FTable->setHorizontalHeaderLabels({tr("Tag"), tr("Meaning"), tr("Example")});
  FTable->verticalHeader()->hide();
  FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  FTable->setSelectionMode(QAbstractItemView::SingleSelection);
  FTable->setWordWrap(true);
  for (int row = 0; row < StampTagMenu().size(); ++row) {
    const TStampTagMenuItem& item = StampTagMenu().at(row);
    FTable->setItem(row, 0, Cell(item.Inserts));
    FTable->setItem(row, 1, Cell(tr("%1: %2").arg(StampTagText(item.Caption), StampTagText(item.Hint))));
    // The empty item must exist: item() returns null for a cell never set, and ShowFor calls
    // setText on it.
    FTable->setItem(row, 2, Cell(QString()));
  }
  FTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  FTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  FTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Interactive);
  FTable->setColumnWidth(2, 220);
  // The rows follow the wrapped meanings as the columns change width (the
  // stretched column has its width only once the layout has run).
  connect(FTable->horizontalHeader(), &QHeaderView::sectionResized, this, &TTagReference::FitRows);

  auto* insert = new QPushButton(tr("Insert into the stamp text"));
  insert->setObjectName("ButtonInsert");
  insert->setToolTip(tr("Adds the chosen tag where the cursor is in the stamp text (or double-click a tag)"));
  auto* close = new QPushButton(tr("Close"));
  close->setObjectName("ButtonClose");
  auto chosen = [this] {
    // currentRow() is -1 while no row is current, and then nothing is emitted. The window stays
    // open after an insert.
    if (FTable->currentRow() >= 0) Q_EMIT InsertChosen(FTable->currentRow());
  };
  connect(insert, &QPushButton::clicked, this, chosen);
  connect(FTable, &QTableWidget::cellDoubleClicked, this, chosen);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(insert);
  buttons->addStretch();
  buttons->addWidget(close);
  // Installing the layout on the dialog makes it the parent of the widgets created above without
  // one, so they are deleted with it.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FPhoto);
  layout->addWidget(FTable, 1);
  layout->addLayout(buttons);
  resize(860, 600);
}

void TTagReference::ShowFor(const QString& photo, int counter, const TSettingsValue& settings) {
  QString why;
  const QStringList examples = photo.isEmpty() ? QStringList() : TagExamples(photo, counter, settings, &why);
  if (photo.isEmpty())
    FPhoto->setText(tr("Choose a source folder with photos to see what each tag gives for its first photo."));
  else if (examples.isEmpty())
    FPhoto->setText(tr("Examples: %1 cannot be read (%2).").arg(VisibleText(QFileInfo(photo).fileName()), why));
  else
    FPhoto->setText(tr("Examples from %1.").arg(VisibleText(QFileInfo(photo).fileName())));
  // value() gives an empty string past the end of the list, so an empty list also clears the
  // examples of an earlier photo.
  for (int row = 0; row < FTable->rowCount(); ++row) FTable->item(row, 2)->setText(examples.value(row));
  show();
  // New example text may wrap differently without any column changing width, so the rows need
  // fitting here too.
  FitRows();
  raise();
  activateWindow();
}

// The zero timer delays the fitting until control is back in the event loop, when pending width
// changes are done. With FTable as context, the call is dropped if the table is destroyed first.
void TTagReference::FitRows() { QTimer::singleShot(0, FTable, &QTableView::resizeRowsToContents); }

void TTagReference::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FitRows();
}
