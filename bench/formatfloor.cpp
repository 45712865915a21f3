// The floor for the other picture formats: what any program must at least do
// to decode a HEIC, PNG, TIFF or WebP photo and encode it again in its own
// format with the same library, and nothing more. Per photo: read the file,
// decode it to RGB (HEIC, WebP) or the source's own samples (PNG, TIFF),
// encode it with the source's settings, write the result with one write (TIFF:
// libtiff's writes) and make it durable with one fdatasync. No metadata, no
// stamp.
//
//   formatfloor QUALITY OUTDIR PHOTO...
//
//   HEIC: primary image decoded to 8- or 16-bit interleaved RGB, encoded with
//         x265 at QUALITY (libheif's chroma and speed defaults);
//   PNG:  row by row with the source's size, depth, colour type, no
//         interlace, zlib level 6 and libpng's adaptive filters;
//   TIFF: strip by strip with the source's compression, predictor, depth and
//         rows per strip (stripped photos only);
//   WebP: lossy at QUALITY or lossless (exact) as the source was, libwebp's
//         defaults otherwise (method 4).
//
// The format is told by the file's first bytes. bench/formats times corvalen
// against it.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include "bench/FloorIO.h"

namespace {

[[noreturn]] void Fail(const char* what, const char* path) {
  std::fprintf(stderr, "formatfloor: %s: %s\n", path, what);
  std::exit(1);
}

// ---- HEIC

heif_error AppendHeif(heif_context*, const void* data, size_t size, void* buffer) {
  static_cast<TBuffer*>(buffer)->Append(data, size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

void Check(heif_error e, const char* path) {
  if (e.code != heif_error_Ok) Fail(e.message, path);
}

void FloorHeif(const char* path, const TBuffer& in, int quality, TBuffer& out) {
  heif_context* source = heif_context_alloc();
  Check(heif_context_read_from_memory_without_copy(source, in.data, in.size, nullptr), path);
  heif_image_handle* handle = nullptr;
  Check(heif_context_get_primary_image_handle(source, &handle), path);
  const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
  heif_image* image = nullptr;
  Check(heif_decode_image(handle, &image, heif_colorspace_RGB,
                          deep ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB, nullptr),
        path);

  heif_context* target = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  Check(heif_context_get_encoder_for_format(target, heif_compression_HEVC, &encoder), path);
  Check(heif_encoder_set_lossy_quality(encoder, quality), path);
  Check(heif_context_encode_image(target, image, encoder, nullptr, nullptr), path);
  heif_writer writer{1, AppendHeif};
  out.size = 0;
  Check(heif_context_write(target, &writer, &out), path);

  heif_encoder_release(encoder);
  heif_context_free(target);
  heif_image_release(image);
  heif_image_handle_release(handle);
  heif_context_free(source);
}

// ---- PNG

struct TReader {
  const TBuffer* in;
  size_t at;
};

void ReadPng(png_structp png, png_bytep data, png_size_t n) {
  TReader* r = static_cast<TReader*>(png_get_io_ptr(png));
  if (n > r->in->size - r->at) png_error(png, "truncated");
  std::memcpy(data, r->in->data + r->at, n);
  r->at += n;
}

void WritePng(png_structp png, png_bytep data, png_size_t n) {
  static_cast<TBuffer*>(png_get_io_ptr(png))->Append(data, n);
}

void FlushPng(png_structp) {}

void FloorPng(const char* path, const TBuffer& in, TBuffer& out, TBuffer& row) {
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop readInfo = png_create_info_struct(reader);
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop writeInfo = png_create_info_struct(writer);
  if (!reader || !readInfo || !writer || !writeInfo) Fail("out of memory", path);
  if (setjmp(png_jmpbuf(reader))) Fail("libpng cannot read it", path);
  if (setjmp(png_jmpbuf(writer))) Fail("libpng cannot write it", path);
  TReader source{&in, 0};
  png_set_read_fn(reader, &source, ReadPng);
  png_read_info(reader, readInfo);
  png_uint_32 width, height;
  int depth, colour, interlace;
  png_get_IHDR(reader, readInfo, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  if (interlace != PNG_INTERLACE_NONE) Fail("interlaced PNG is not measured", path);

  out.size = 0;
  png_set_write_fn(writer, &out, WritePng, FlushPng);
  png_set_compression_level(writer, 6);
  png_set_IHDR(writer, writeInfo, width, height, depth, colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_colorp palette;
  int entries;
  if (png_get_PLTE(reader, readInfo, &palette, &entries)) png_set_PLTE(writer, writeInfo, palette, entries);
  png_write_info(writer, writeInfo);
  row.Reserve(png_get_rowbytes(reader, readInfo));
  for (png_uint_32 y = 0; y < height; ++y) {
    png_read_row(reader, row.data, nullptr);
    png_write_row(writer, row.data);
  }
  png_read_end(reader, nullptr);
  png_write_end(writer, nullptr);
  png_destroy_read_struct(&reader, &readInfo, nullptr);
  png_destroy_write_struct(&writer, &writeInfo);
}

// ---- TIFF

void FloorTiff(const char* path, const char* outPath, TBuffer& strip) {
  TIFF* source = TIFFOpen(path, "r");
  if (!source) Fail("libtiff cannot open it", path);
  if (TIFFIsTiled(source)) Fail("tiled TIFF is not measured", path);
  uint32_t width = 0, height = 0, rowsPerStrip = 0;
  uint16_t depth = 8, samples = 1, photometric = 0, compression = 1, predictor = 1, planar = 1;
  TIFFGetField(source, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(source, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(source, TIFFTAG_BITSPERSAMPLE, &depth);
  TIFFGetFieldDefaulted(source, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(source, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(source, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(source, TIFFTAG_PREDICTOR, &predictor);
  TIFFGetFieldDefaulted(source, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(source, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);

  TIFF* target = TIFFOpen(outPath, "w");
  if (!target) Fail("libtiff cannot write", outPath);
  TIFFSetField(target, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(target, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(target, TIFFTAG_BITSPERSAMPLE, depth);
  TIFFSetField(target, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(target, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(target, TIFFTAG_COMPRESSION, compression);
  if (predictor != 1) TIFFSetField(target, TIFFTAG_PREDICTOR, predictor);
  TIFFSetField(target, TIFFTAG_PLANARCONFIG, planar);
  TIFFSetField(target, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);

  strip.Reserve(size_t(TIFFStripSize(source)));
  const uint32_t strips = TIFFNumberOfStrips(source);
  for (uint32_t s = 0; s < strips; ++s) {
    const tmsize_t n = TIFFReadEncodedStrip(source, s, strip.data, tmsize_t(-1));
    if (n < 0) Fail("a strip does not decode", path);
    if (TIFFWriteEncodedStrip(target, s, strip.data, n) < 0) Fail("a strip does not encode", outPath);
  }
  if (!TIFFFlush(target) || fdatasync(TIFFFileno(target)) != 0) Fail("cannot write", outPath);
  TIFFClose(target);
  TIFFClose(source);
}

// ---- WebP

void FloorWebp(const char* path, const TBuffer& in, int quality, TBuffer& out) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(in.data, in.size, &features) != VP8_STATUS_OK) Fail("not a WebP libwebp reads", path);
  int width = 0, height = 0;
  uint8_t* pixels = features.has_alpha ? WebPDecodeRGBA(in.data, in.size, &width, &height)
                                       : WebPDecodeRGB(in.data, in.size, &width, &height);
  if (!pixels) Fail("does not decode", path);

  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) Fail("libwebp version mismatch", path);
  // Lossless keeps the colour under transparent pixels too, as corvalen does.
  config.lossless = features.format == 2;
  config.exact = config.lossless;
  if (!config.lossless) config.quality = float(quality);
  picture.use_argb = config.lossless;
  picture.width = width;
  picture.height = height;
  const bool imported = features.has_alpha ? WebPPictureImportRGBA(&picture, pixels, width * 4)
                                           : WebPPictureImportRGB(&picture, pixels, width * 3);
  WebPFree(pixels);
  if (!imported) Fail("out of memory", path);
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  if (!WebPEncode(&config, &picture)) Fail("does not encode", path);
  out.size = 0;
  out.Append(writer.mem, writer.size);
  WebPMemoryWriterClear(&writer);
  WebPPictureFree(&picture);
}

enum class EFormat { Heif, Png, Tiff, Webp, Other };

EFormat FormatOf(const unsigned char* b, size_t size) {
  if (size >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return EFormat::Png;
  if (size >= 4 && (std::memcmp(b, "II*\0", 4) == 0 || std::memcmp(b, "MM\0*", 4) == 0)) return EFormat::Tiff;
  if (size >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WEBP", 4) == 0) return EFormat::Webp;
  if (size >= 12 && std::memcmp(b + 4, "ftyp", 4) == 0) return EFormat::Heif;
  return EFormat::Other;
}

// The format of the file at path, from its first bytes.
EFormat FormatOf(const char* path) {
  unsigned char head[12] = {};
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot read", path);
  const ssize_t n = read(fd, head, sizeof head);
  close(fd);
  return FormatOf(head, n > 0 ? size_t(n) : 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: formatfloor QUALITY OUTDIR PHOTO...\n");
    return 2;
  }
  const int quality = std::atoi(argv[1]);
  const char* outdir = argv[2];
  TBuffer in, out, scratch;
  for (int i = 3; i < argc; ++i) {
    const char* name = std::strrchr(argv[i], '/');
    name = name ? name + 1 : argv[i];
    char path[4096];
    std::snprintf(path, sizeof path, "%s/%s", outdir, name);
    const EFormat format = FormatOf(argv[i]);
    if (format == EFormat::Tiff) {
      FloorTiff(argv[i], path, scratch);  // libtiff reads and writes the files itself
      continue;
    }
    if (!ReadFile(argv[i], in)) Fail("cannot read", argv[i]);
    switch (format) {
      case EFormat::Heif:
        FloorHeif(argv[i], in, quality, out);
        break;
      case EFormat::Png:
        FloorPng(argv[i], in, out, scratch);
        break;
      case EFormat::Webp:
        FloorWebp(argv[i], in, quality, out);
        break;
      case EFormat::Tiff:
      case EFormat::Other:
        Fail("not a HEIC, PNG, TIFF or WebP photo", argv[i]);
    }
    if (!WriteFile(path, out)) Fail(std::strerror(errno), path);
  }
  return 0;
}
