// JPEGContainer: a JPEG file's segments read into the metadata objects and
// written around a new picture.
#include "formats/JPEGContainer.h"

#include "formats/PictureCodec.h"
#include "metadata/JPEGOutput.h"
#include "platform/PictureReducer.h"

// Forwards a container's work to one FImage, adding the JPEG checks and previews around it.
// Loading puts a file's segments into FImage, CarryFrom brings over those of a source, and
// WriteWithPicture joins them with the codec's finished output. SetPreviewPicture only stores a
// callback, so the picture is asked for when that callback runs.
TJPEGContainer::TJPEGContainer() { FImage.Performance = jpBestQuality; }

void TJPEGContainer::LoadFromFile(const QString& fileName) { FImage.LoadFromFile(fileName); }

void TJPEGContainer::LoadFromOpenFile(QIODevice& file) {
  CheckJPEGFile(file);
  FImage.LoadFromStream(file);
}

void TJPEGContainer::CarryFrom(const IPictureContainer& source, bool everything) {
  // Only a JPEG file has segments to carry into another.
  if (const auto* jpeg = dynamic_cast<const TJPEGContainer*>(&source))
    FImage.CarrySegmentsFrom(jpeg->FImage, everything);
}

QSize TJPEGContainer::PreviewsWanted(bool withExif) const {
  try {
    const TJPEGFileParts parts = SplitJPEGFile(FImage.Data());
    return LargestPreview(parts, withExif ? &FImage.ExifData() : nullptr);
  } catch (const std::exception&) {
    // A file that cannot be split gives an empty size, not an exception.
    return QSize();
  }
}

void TJPEGContainer::SetPreviewPicture(std::function<QImage()> picture) {
  // Cleared first, so passing a null function removes a callback set earlier.
  FImage.Previews = nullptr;
  if (!picture) return;
  const bool gray = FImage.CompressGrayscale;
  // The gray flag is copied here; a later SetGrayscale does not reach this callback.
  FImage.Previews = [picture = std::move(picture), gray](QSize size, qint64 maxBytes) {
    try {
      return EncodePreview(picture(), size, maxBytes, gray);
    } catch (const EJPEGError&) {
      return QByteArray();  // the old preview is kept
    }
  };
}

std::unique_ptr<TSafeFile> TJPEGContainer::WriteWithPicture(const QString& fileName, const IPictureCodec& codec,
                                                            const TSafeFileOptions& options) {
  return FImage.WriteWithPicture(fileName, codec.Output(), options);
}
