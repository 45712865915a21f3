// HEIFContainer: a HEIF file's metadata items read into the objects, and the
// file written anew by libheif around the stamped picture.
#include "formats/HEIFContainer.h"

#include <QCoreApplication>
#include <QStringList>

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <stdexcept>
#include <vector>

#include "formats/HEIFCodec.h"
#include "metadata/MetadataFile.h"
#include "metadata/XMPUtils.h"
#include "platform/ColorProfile.h"
#include "platform/PictureReducer.h"
#include "platform/SafeFile.h"

namespace {

// Larger files are no photo: refused before they are read.
constexpr qint64 kMaxFileBytes = qint64(1) << 30;

// The size is asked first and the array made to fit without filling it, because the library then
// writes the item straight into it; an error from that call throws through CheckHEIF.
QByteArray MetadataItem(const heif_image_handle* handle, heif_item_id id) {
  QByteArray bytes(qsizetype(heif_image_handle_get_metadata_size(handle, id)), Qt::Uninitialized);
  CheckHEIF(heif_image_handle_get_metadata(handle, id, bytes.data()));
  return bytes;
}

// The TIFF block of an Exif item: after the four-byte big-endian offset
// that says where in the rest it starts.
QByteArray TIFFBlockOf(const QByteArray& item) {
  // An item too short to hold the offset gives an empty block, as does an offset pointing past the
  // end.
  if (item.size() < 4) return {};
  const quint32 offset = qFromBigEndian<quint32>(item.constData());
  // Four is taken from the size rather than added to the offset, so a huge offset cannot wrap
  // round. For a 100-byte item, offsets up to 96 pass, and 96 itself leaves an empty block.
  if (offset > quint32(item.size() - 4)) return {};
  // The offset counts from behind its own four bytes: 0 starts the block at byte 4, and 6 (past an
  // "Exif" mark with two zero bytes) at byte 10.
  return item.mid(4 + qsizetype(offset));
}

// The values are matched by position: x and y of red, green, blue, then white. Changing the order
// here would give wrong colours without an error.
TRGBPrimaries PrimariesOf(const heif_color_profile_nclx& nclx) {
  return {nclx.color_primary_red_x,  nclx.color_primary_red_y,  nclx.color_primary_green_x, nclx.color_primary_green_y,
          nclx.color_primary_blue_x, nclx.color_primary_blue_y, nclx.color_primary_white_x, nclx.color_primary_white_y};
}

// The profile of the coded space; empty for curves a profile cannot hold
// simply (PQ, HLG, logarithmic): such a picture is taken as sRGB.
QByteArray ProfileOf(const heif_color_profile_nclx& nclx) {
  TToneCurve curve;
  switch (nclx.transfer_characteristics) {
    case heif_transfer_characteristic_IEC_61966_2_1:
    // A picture that leaves its curve unspecified is read with the sRGB one.
    case heif_transfer_characteristic_unspecified:
      curve = tcSRGB;
      break;
    // These standards share one curve and differ only in the precision of its constants, so one
    // profile curve serves them.
    case heif_transfer_characteristic_ITU_R_BT_709_5:
    case heif_transfer_characteristic_ITU_R_BT_601_6:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit:
      curve = tcBT709;
      break;
    case heif_transfer_characteristic_linear:
      curve = tcLinear;
      break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
      curve = tcGamma22;
      break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
      curve = tcGamma28;
      break;
    default:
      // Only the profile stays empty: ReadMetadata keeps the numbers in FCode, so Encoded still
      // writes them out.
      return {};
  }
  return MakeRGBProfile(PrimariesOf(nclx), curve);
}

// Throws EPictureEncodeError with the library's reason.
void CheckEncode(const heif_error& error) {
  // CheckHEIF throws a plain runtime_error; the type is changed here so that callers can tell an
  // encoding failure from one of reading or writing a file.
  try {
    CheckHEIF(error);
  } catch (const std::runtime_error& e) {
    throw EPictureEncodeError(e.what());
  }
}

}  // namespace

void THEIFContainer::LoadFromFile(const QString& fileName) {
  QFile file(fileName);
  OpenForReading(file);
  LoadFromOpenFile(file);
}

void THEIFContainer::LoadFromOpenFile(QIODevice& file) {
  // Cleared before the size check, so a refused file leaves nothing of the one loaded earlier.
  Clear();
  if (file.size() > kMaxFileBytes) throw std::runtime_error("file too large for a photo");
  FBytes = file.readAll();
  ReadMetadata();
}

// FGrayscale and FQuality stay as they are: they are set from outside through their setters, not
// read from a file.
void THEIFContainer::Clear() {
  FBytes.clear();
  FSize = QSize();
  FExif.Clear(true);
  FIPTC.Clear();
  FICC.clear();
  FCode.reset();
  FDepthMaps = FAuxiliaries = FOtherPictures = 0;
  FCodeProfile.clear();
  FThumbnailSide = 0;
}

void THEIFContainer::ReadMetadata() {
  // The parsed file refers to FBytes without copying them, so FBytes must not change while this
  // function runs.
  const THEIFFile file(FBytes, 0);
  const heif_image_handle* primary = file.Primary();
  FSize = file.Size();
  FDepthMaps = std::max(0, heif_image_handle_get_number_of_depth_images(primary));
  // Alpha is left out because the codec carries it with the picture, and depth because it has its
  // own count; otherwise NotCarried would report them wrongly.
  FAuxiliaries = std::max(0, heif_image_handle_get_number_of_auxiliary_images(
                                 primary, LIBHEIF_AUX_IMAGE_FILTER_OMIT_ALPHA | LIBHEIF_AUX_IMAGE_FILTER_OMIT_DEPTH));
  // The primary picture is one of the top-level ones: three of them mean two others, and a count
  // of 0 is held at 0.
  FOtherPictures = std::max(0, heif_context_get_number_of_top_level_images(file.Context()) - 1);
  const int count = heif_image_handle_get_number_of_metadata_blocks(primary, nullptr);
  std::vector<heif_item_id> ids(size_t(std::max(count, 0)));
  heif_image_handle_get_list_of_metadata_block_IDs(primary, nullptr, ids.data(), count);
  // EXIF first: loading it starts the XMP packet afresh.
  for (heif_item_id id : ids) {
    if (QByteArray(heif_image_handle_get_metadata_type(primary, id)) != "Exif") continue;
    QByteArray block = TIFFBlockOf(MetadataItem(primary, id));
    // The buffer reads from block in place, so block has to outlive it. Only the first Exif item
    // is loaded.
    QBuffer in(&block);
    in.open(QIODevice::ReadOnly);
    FExif.LoadFromStream(in);
    break;
  }
  // XMP is recognised by its content type, as its item type only says that it is MIME data. Loaded
  // before EXIF, the packet would be lost.
  for (heif_item_id id : ids) {
    if (QByteArray(heif_image_handle_get_metadata_content_type(primary, id)) != "application/rdf+xml") continue;
    XMPPacket().LoadFromBytes(MetadataItem(primary, id));
    break;
  }
  // The picture is decoded turned already: as stored is how it is shown
  // (in the XMP copy too, where there is a packet to hold it).
  if (FExif.Orientation() != toUndefined && FExif.Orientation() != toTopLeft) {
    // Encoded writes an XMP item for any packet that is not empty, so an empty one is left alone
    // and only the EXIF tag changes.
    if (XMPPacket().Empty())
      FExif.Sections(esGeneral).SetWordValue(ttOrientation, 0, quint16(toTopLeft));
    else
      FExif.SetOrientation(toTopLeft);
  }
  // Without an embedded profile FICC stays empty, and ICCProfile answers with the one made from
  // the coding numbers.
  if (const size_t size = heif_image_handle_get_raw_color_profile_size(primary); size > 0) {
    FICC.resize(qsizetype(size));
    CheckHEIF(heif_image_handle_get_raw_color_profile(primary, FICC.data()));
  }
  heif_color_profile_nclx* nclx = nullptr;
  const heif_error nclxRead = heif_image_handle_get_nclx_color_profile(primary, &nclx);
  const THEIFPtr<heif_color_profile_nclx> held(nclx);  // given even with some errors
  // Missing numbers are no failure: FCode then stays empty and loading goes on.
  if (nclxRead.code == heif_error_Ok && nclx) {
    FCode = THEIFColorCode{int(nclx->color_primaries), int(nclx->transfer_characteristics),
                           int(nclx->matrix_coefficients), nclx->full_range_flag != 0};
    FCodeProfile = ProfileOf(*nclx);
  }
  const int thumbnails = heif_image_handle_get_number_of_thumbnails(primary);
  std::vector<heif_item_id> thumbIds(size_t(std::max(thumbnails, 0)));
  heif_image_handle_get_list_of_thumbnail_IDs(primary, thumbIds.data(), thumbnails);
  // The longest side over all thumbnails is kept: 160x120 and 320x240 give 320. One that cannot be
  // opened is passed over rather than failing the load.
  for (heif_item_id id : thumbIds) {
    heif_image_handle* thumb = nullptr;
    if (heif_image_handle_get_thumbnail(primary, id, &thumb).code != heif_error_Ok) continue;
    const THEIFPtr<heif_image_handle> held(thumb);
    FThumbnailSide =
        std::max({FThumbnailSide, heif_image_handle_get_width(thumb), heif_image_handle_get_height(thumb)});
  }
}

void THEIFContainer::SetExifData(const TExifData& source) {
  // The Exif item keeps the block whole, so the maker note keeps its place in it.
  FExif.AssignKeepingMakerNotePlace(source);
}

// Gives the losses as one translated list, such as "its depth map, 2 auxiliary pictures", or an
// empty string when nothing is lost.
QString THEIFContainer::NotCarried() const {
  QStringList parts;
  if (FDepthMaps > 0) parts << QCoreApplication::translate("Formats", "its depth map");
  if (FAuxiliaries > 0)
    parts << (FAuxiliaries == 1 ? QCoreApplication::translate("Formats", "1 auxiliary picture")
                                : QCoreApplication::translate("Formats", "%1 auxiliary pictures").arg(FAuxiliaries));
  if (FOtherPictures > 0)
    parts << (FOtherPictures == 1 ? QCoreApplication::translate("Formats", "1 further picture")
                                  : QCoreApplication::translate("Formats", "%1 further pictures").arg(FOtherPictures));
  return parts.join(QStringLiteral(", "));
}

void THEIFContainer::CarryFrom(const IPictureContainer& source, bool everything) {
  // Reset first, so that a source of another format leaves no numbers or thumbnail size behind.
  // FICC is not touched; it comes through SetICCProfile.
  FCode.reset();
  FCodeProfile.clear();
  FThumbnailSide = 0;
  const auto* heif = dynamic_cast<const THEIFContainer*>(&source);
  if (!heif) return;
  // The coding numbers describe the pixels; the thumbnail is made again
  // from the stamped picture.
  FCode = heif->FCode;
  // Travels with the numbers because Encoded compares FICC with it to see whether the profile
  // merely restates them.
  FCodeProfile = heif->FCodeProfile;
  if (everything) FThumbnailSide = heif->FThumbnailSide;
}

// An EXIF thumbnail is drawn again from the stamped picture at its own size,
// so that it never shows the photo without its stamp.
void THEIFContainer::RemakeExifThumbnail(const QImage& picture) {
  if (!FExif.HasThumbnail() || FExif.Thumbnail().Empty()) return;
  const QSize size(FExif.Thumbnail().Width(), FExif.Thumbnail().Height());
  if (size.isEmpty()) return;
  // Reduced in two steps for speed: a quick pass without smoothing to four times the size, then
  // the finer one. For a 160x120 thumbnail a 4000x3000 picture goes through 640x480.
  const QImage reduced = picture.scaled(size * 4, Qt::KeepAspectRatio, Qt::FastTransformation);
  FExif.Thumbnail().Assign(ScaledPreview(reduced.convertToFormat(QImage::Format_RGB32), size));
}

// Builds the file in memory. The order matters: colour description first, since the encoding uses
// it, then the picture, whose handle the EXIF, XMP and thumbnail are attached to. FExif itself
// changes when its thumbnail is redrawn.
QByteArray THEIFContainer::Encoded(const THEIFCodec& codec) {
  if (codec.Picture().isNull()) throw EPictureEncodeError("no picture to write");
  UseHEIFLibrary();
  const THEIFPtr<heif_context> context(heif_context_alloc());
  if (!context) throw std::bad_alloc();
  heif_encoder* made = nullptr;
  CheckEncode(heif_context_get_encoder_for_format(context.get(),
                                                  codec.AV1() ? heif_compression_AV1 : heif_compression_HEVC, &made));
  const THEIFPtr<heif_encoder> encoder(made);
  // The codec's quality wins when above 0, else FQuality is used. With both at 0 the clamp gives
  // 1, the lowest quality, and 120 becomes 100.
  CheckEncode(
      heif_encoder_set_lossy_quality(made, std::clamp(codec.Quality() > 0 ? codec.Quality() : FQuality, 1, 100)));
  THEIFPtr<heif_image> image;
  try {
    image = HEIFImageOf(codec.Picture(), codec.BitDepth());
  } catch (const std::runtime_error& e) {
    throw EPictureEncodeError(e.what());
  }

  const std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> options(heif_encoding_options_alloc(),
                                                                                         heif_encoding_options_free);
  options->save_alpha_channel = 1;
  // The numbers go out as they came (not the profile made from them) unless
  // another profile now describes the pixels.
  THEIFPtr<heif_color_profile_nclx> nclx;
  // FICC equals FCodeProfile when the profile from ICCProfile was handed back through
  // SetICCProfile; it then says nothing the numbers do not.
  const bool codeStands = FCode && (FICC.isEmpty() || FICC == FCodeProfile);
  // Between them the two cases cover every picture with FCode set: numbers alone, or numbers
  // beside a different profile.
  if (codeStands || (FCode && !FICC.isEmpty())) {
    nclx.reset(heif_nclx_color_profile_alloc());
    heif_nclx_color_profile_set_color_primaries(nclx.get(), uint16_t(FCode->Primaries));
    heif_nclx_color_profile_set_transfer_characteristics(nclx.get(), uint16_t(FCode->Transfer));
    heif_nclx_color_profile_set_matrix_coefficients(nclx.get(), uint16_t(FCode->Matrix));
    nclx->full_range_flag = FCode->FullRange ? 1 : 0;
    CheckEncode(heif_image_set_nclx_color_profile(image.get(), nclx.get()));
    // The options hold a bare pointer, so nclx is declared outside this block to live until the
    // picture and thumbnail are encoded.
    options->output_nclx_profile = nclx.get();
    options->macOS_compatibility_workaround_no_nclx_profile = 0;  // the numbers are what describes the pixels
  }
  if (!FICC.isEmpty() && !codeStands) {
    CheckEncode(heif_image_set_raw_color_profile(image.get(), "prof", FICC.constData(), size_t(FICC.size())));
    // With both descriptions present, the library is told to store both.
    options->save_two_colr_boxes_when_ICC_and_nclx_available = nclx ? 1 : 0;
  }

  heif_image_handle* primary = nullptr;
  CheckEncode(heif_context_encode_image(context.get(), image.get(), made, options.get(), &primary));
  const THEIFPtr<heif_image_handle> handle(primary);
  if (!FExif.Empty()) {
    // Must come before SaveToBlock, or the block would carry the old thumbnail, without the stamp.
    RemakeExifThumbnail(codec.Picture());
    // The block goes in without the leading offset that TIFFBlockOf strips on reading; the library
    // adds it itself.
    const QByteArray block = FExif.SaveToBlock(true);
    CheckEncode(heif_context_add_exif_metadata(context.get(), primary, block.constData(), int(block.size())));
  }
  if (!XMPPacket().Empty()) {
    const QByteArray packet = XMPPacket().SaveToBytes();
    CheckEncode(heif_context_add_XMP_metadata(context.get(), primary, packet.constData(), int(packet.size())));
  }
  // Made from the same image as the primary picture, so it shows the stamp: a side of 320 gives
  // 320x240 for a 4000x3000 picture.
  if (FThumbnailSide > 0) {
    heif_image_handle* thumbnail = nullptr;
    CheckEncode(heif_context_encode_thumbnail(context.get(), image.get(), primary, made, options.get(), FThumbnailSide,
                                              &thumbnail));
    heif_image_handle_release(thumbnail);
  }
  try {
    return HEIFFileBytes(context.get());
  } catch (const std::runtime_error& e) {
    throw EPictureEncodeError(e.what());
  }
}

// The codec must be a THEIFCodec already holding its picture, from Transcode or Encode; its Output
// is empty and is not used here.
std::unique_ptr<TSafeFile> THEIFContainer::WriteWithPicture(const QString& fileName, const IPictureCodec& codec,
                                                            const TSafeFileOptions& options) {
  const auto* heif = dynamic_cast<const THEIFCodec*>(&codec);
  if (!heif) throw EPictureEncodeError("the picture was not encoded as HEIF");
  // Encoded in full before the file is opened, so an encoding failure comes before anything is
  // written.
  const QByteArray bytes = Encoded(*heif);
  auto file = std::make_unique<TSafeFile>(fileName, options);
  // The steps stop at the first that fails, and the file's own error text is thrown as a plain
  // runtime_error, unlike encoding failures.
  if (!file->open(QIODevice::WriteOnly) || !file->WriteParts({bytes}) || !file->Sync())
    throw std::runtime_error(file->ErrorText().toStdString());
  return file;
}
