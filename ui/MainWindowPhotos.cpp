// MainWindowPhotos: a selection of photos as the main window's source, picked
// several at once or dropped, stamped into a flat destination.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "engine/OutputFiles.h"
#include "engine/PhotoList.h"
#include "formats/PictureFormats.h"
#include "ui/MainWindow.h"

namespace {

// The name filter of the photo picker: every photo format's extensions.
QString PhotoFilter() {
  QStringList patterns;
  for (const QString& extension : PhotoExtensions())
    patterns << (extension.startsWith(QLatin1Char('.')) ? QStringLiteral("*") : QStringLiteral("*.")) + extension;
  return TMainWindow::tr("Photos (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
}

bool IsPhotoFile(const QFileInfo& info) {
  const QString path = info.absoluteFilePath();
  return info.isFile() && (PhotoExtensionIndex(path) >= 0 || ClassifyFile(path).IsPhoto());
}

}  // namespace

QWidget* TMainWindow::BuildPhotosButton(QWidget* parent) {
  ButtonPhotos = new QPushButton(tr("Photos..."), parent);
  ButtonPhotos->setObjectName("ButtonPhotos");
  ButtonPhotos->setToolTip(tr("Choose photos..."));
  PickPhotos = [this](const QString& title, const QString& start) {
    QStringList chosen;
    for (const QString& file : QFileDialog::getOpenFileNames(this, title, start, PhotoFilter()))
      chosen << QDir::toNativeSeparators(file);
    return chosen;
  };
  connect(ButtonPhotos, &QPushButton::clicked, this, &TMainWindow::ButtonPhotosClick);
  // Typing in the field makes it a folder again.
  connect(EditSrc, &QLineEdit::textEdited, this, [this] { FSourcePhotos.clear(); });
  return ButtonPhotos;
}

void TMainWindow::ButtonPhotosClick() {
  const QString start = FSourcePhotos.isEmpty() ? PickerStart(EditSrc) : ExtractFolder(FSourcePhotos.first());
  const QStringList photos = PickPhotos(tr("Choose photos"), start);
  if (!photos.isEmpty()) SetSourcePhotos(photos);
}

void TMainWindow::SetSourcePhotos(const QStringList& photos) {
  FSourcePhotos = photos;
  EditSrc->setText(photos.size() == 1 ? tr("1 photo selected") : tr("%1 photos selected").arg(photos.size()));
  EditSrc->setToolTip(photos.join(QLatin1Char('\n')));
  // A destination the user chose stays; a free one is proposed beside the photos.
  if (DestinationFree()) ProposeDestination(ExtractFolder(photos.first()));
  SourceChanged();
}

QStringList TMainWindow::DroppedPhotos(const QMimeData* mimeData) const {
  QStringList photos;
  if (!mimeData || !mimeData->hasUrls()) return photos;
  for (const QUrl& url : mimeData->urls()) {
    if (!url.isLocalFile()) continue;
    const QFileInfo info(url.toLocalFile());
    if (info.isDir()) return QStringList();  // a folder is the source itself
    if (IsPhotoFile(info)) photos << QDir::toNativeSeparators(info.absoluteFilePath());
  }
  return photos;
}

void TMainWindow::UseSourcePhotos(TBatchJob& job) const {
  if (FSourcePhotos.isEmpty()) return;
  QList<QByteArray> entries;
  for (const QString& photo : FSourcePhotos) entries << QFile::encodeName(photo);
  job.Listed = true;
  job.Source.clear();
  job.ListedPhotos = ListedPhotos(entries, QString());
}
