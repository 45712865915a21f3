// TIFFLib: libtiff's client procedures over memory, its error handlers, and
// a page copied as it is coded.
#include "formats/TIFFLib.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

// Lets libtiff work on bytes in memory: TTIFFFile hands it a TMemory as client handle, and the
// procedures act on that block's position and on either In or Out. The same block collects
// complaints through KeepError, which Check raises as ETIFFError. ReadTIFFLayout and CopyTIFFPage
// work on an open handle's current directory; the copy sets tags, moves the coded pieces, then
// writes the directory. A written array is complete only once Finish or the destructor has closed
// the handle.
struct TTIFFFile::TMemory {
  QByteArrayView In;
  QByteArray* Out = nullptr;
  qint64 Pos = 0;
  std::string Error;  // libtiff's first complaint

  qint64 Size() const { return Out ? Out->size() : In.size(); }
  const char* Data() const { return Out ? Out->constData() : In.data(); }
};

namespace {

using TMemory = TTIFFFile::TMemory;

tmsize_t ReadMemory(thandle_t handle, void* buffer, tmsize_t size) {
  auto* m = static_cast<TMemory*>(handle);
  if (size < 0 || m->Pos >= m->Size()) return 0;
  // A read across the end is cut short: at position 90 of 100 bytes, a request for 20 copies 10
  // and returns 10.
  const qint64 n = std::min<qint64>(size, m->Size() - m->Pos);
  std::memcpy(buffer, m->Data() + m->Pos, size_t(n));
  m->Pos += n;
  return tmsize_t(n);
}

tmsize_t WriteMemory(thandle_t handle, void* buffer, tmsize_t size) {
  auto* m = static_cast<TMemory*>(handle);
  if (!m->Out || size < 0) return -1;
  const qint64 end = m->Pos + size;
  // A seek may have left Pos beyond the end, and the gap is filled with zeros: 8 bytes written at
  // 120 into an array of 100 make it 128 long, with zeros from 100 to 119.
  if (end > m->Out->size()) m->Out->resize(end, '\0');
  std::memcpy(m->Out->data() + m->Pos, buffer, size_t(size));
  m->Pos = end;
  return size;
}

toff_t SeekMemory(thandle_t handle, toff_t offset, int whence) {
  auto* m = static_cast<TMemory*>(handle);
  qint64 base = 0;
  if (whence == SEEK_CUR) base = m->Pos;
  if (whence == SEEK_END) base = m->Size();
  const qint64 to = base + qint64(offset);
  if (offset > toff_t(INT64_MAX) || to < 0) return toff_t(-1);
  m->Pos = to;
  return toff_t(to);
}

int CloseMemory(thandle_t) { return 0; }

toff_t SizeOfMemory(thandle_t handle) { return toff_t(static_cast<TMemory*>(handle)->Size()); }

int MapMemory(thandle_t handle, void** base, toff_t* size) {
  auto* m = static_cast<TMemory*>(handle);
  if (m->Out) return 0;  // a growing file is not mapped
  *base = const_cast<char*>(m->In.data());
  *size = toff_t(m->In.size());
  return 1;
}

void UnmapMemory(thandle_t, void*, toff_t) {}

int KeepError(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* m = static_cast<TMemory*>(user);
  if (m->Error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    m->Error = text;
  }
  return 1;  // handled: not printed
}

// Warnings tell of oddities libtiff reads past; they are no reason to fail.
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

TTIFFFile::TTIFFFile(QByteArrayView bytes, qint64 maxAlloc) : FMemory(std::make_unique<TMemory>()) {
  FMemory->In = bytes;
  // The m turns libtiff's file mapping off, so the bytes are fetched through ReadMemory and its
  // bounds.
  Open("rm", maxAlloc);
}

TTIFFFile::TTIFFFile(QByteArray& out, TTIFFOrder order) : FMemory(std::make_unique<TMemory>()) {
  FMemory->Out = &out;
  Open(order == TTIFFOrder::BigEndian ? "wb" : "wl", 0);
}

TTIFFFile::~TTIFFFile() {
  if (FTIFF) TIFFClose(FTIFF);
}

void TTIFFFile::Open(const char* mode, qint64 maxAlloc) {
  // Nothing goes to the terminal, whatever file a message is about.
  static std::once_flag quiet;
  // These two handlers are global to the process, so they are cleared once, even when several
  // threads open files; the handlers set in the options below still serve this file.
  std::call_once(quiet, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (maxAlloc > 0) TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(maxAlloc));
  TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, FMemory.get());
  TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, FMemory.get());
  FTIFF = TIFFClientOpenExt("picture", mode, FMemory.get(), ReadMemory, WriteMemory, SeekMemory, CloseMemory,
                            SizeOfMemory, MapMemory, UnmapMemory, options);
  // libtiff has taken over the settings by now, and the options must go before Check, which may
  // throw and would leak them.
  TIFFOpenOptionsFree(options);
  Check(FTIFF != nullptr, "not a readable TIFF file");
}

// Error is never cleared, so a complaint from an earlier step that was survived is thrown in
// preference to what.
void TTIFFFile::Check(bool ok, const char* what) const {
  if (!ok) throw ETIFFError(FMemory->Error.empty() ? std::string(what) : FMemory->Error);
}

void TTIFFFile::Finish() {
  TIFF* tiff = FTIFF;
  // Cleared before closing, so that the destructor or a second Finish does not close the handle
  // again; Handle() gives null from here on.
  FTIFF = nullptr;
  if (tiff) TIFFClose(tiff);
}

// A tag read with plain TIFFGetField leaves the member's initial value when absent, while the
// Defaulted calls put in TIFF's own default: a missing BitsPerSample gives 1, not the 8 of
// TTIFFLayout.
TTIFFLayout ReadTIFFLayout(TIFF* tiff) {
  TTIFFLayout l;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &l.Width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &l.Height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &l.Bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l.Samples);
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &l.Photometric))
    l.Photometric = l.Samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &l.Planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &l.Compression);
  if (!TIFFGetField(tiff, TIFFTAG_PREDICTOR, &l.Predictor)) l.Predictor = PREDICTOR_NONE;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &l.SampleFormat);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_YCBCRSUBSAMPLING, &l.SubsamplingH, &l.SubsamplingV);
  l.Tiled = TIFFIsTiled(tiff);
  if (l.Tiled) {
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &l.TileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &l.TileLength);
  } else {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &l.RowsPerStrip);
  }
  uint16_t count = 0;
  uint16_t* extra = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &extra) && extra) l.ExtraSamples.assign(extra, extra + count);
  l.BigEndian = TIFFIsBigEndian(tiff);
  return l;
}

namespace {

// T must be the exact type libtiff stores for the tag: the call is variadic, so the compiler
// cannot catch a uint16_t tag read into a uint32_t, which would fill only half of it.
template <typename T>
void CopyField(TIFF* in, TIFF* out, uint32_t tag) {
  T value;
  if (TIFFGetField(in, tag, &value)) TIFFSetField(out, tag, value);
}

void CopyPair(TIFF* in, TIFF* out, uint32_t tag) {
  uint16_t a = 0, b = 0;
  if (TIFFGetField(in, tag, &a, &b)) TIFFSetField(out, tag, a, b);
}

void CopyBytes(TIFF* in, TIFF* out, uint32_t tag) {
  uint32_t count = 0;
  void* data = nullptr;
  if (TIFFGetField(in, tag, &count, &data) && data && count > 0) TIFFSetField(out, tag, count, data);
}

void CopyStructure(TIFF* in, TIFF* out) {
  for (uint32_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_SUBFILETYPE}) CopyField<uint32_t>(in, out, tag);
  // Compression is set before the predictor, the fax options and the JPEG tables because libtiff
  // knows those tags only once their codec is chosen. Samples and bits precede the extra samples
  // and the colour map, whose lengths depend on them.
  for (uint32_t tag :
       {TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_COMPRESSION, TIFFTAG_PHOTOMETRIC, TIFFTAG_PLANARCONFIG,
        TIFFTAG_FILLORDER, TIFFTAG_SAMPLEFORMAT, TIFFTAG_INKSET, TIFFTAG_YCBCRPOSITIONING, TIFFTAG_PREDICTOR})
    CopyField<uint16_t>(in, out, tag);
  if (TIFFIsTiled(in)) {
    CopyField<uint32_t>(in, out, TIFFTAG_TILEWIDTH);
    CopyField<uint32_t>(in, out, TIFFTAG_TILELENGTH);
  } else {
    CopyField<uint32_t>(in, out, TIFFTAG_ROWSPERSTRIP);
  }
  for (uint32_t tag : {TIFFTAG_GROUP3OPTIONS, TIFFTAG_GROUP4OPTIONS}) CopyField<uint32_t>(in, out, tag);
  CopyPair(in, out, TIFFTAG_YCBCRSUBSAMPLING);
  uint16_t count = 0;
  uint16_t* extra = nullptr;
  if (TIFFGetField(in, TIFFTAG_EXTRASAMPLES, &count, &extra) && extra)
    TIFFSetField(out, TIFFTAG_EXTRASAMPLES, count, extra);
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (TIFFGetField(in, TIFFTAG_COLORMAP, &red, &green, &blue)) TIFFSetField(out, TIFFTAG_COLORMAP, red, green, blue);
  float* reference = nullptr;
  if (TIFFGetField(in, TIFFTAG_REFERENCEBLACKWHITE, &reference) && reference)
    TIFFSetField(out, TIFFTAG_REFERENCEBLACKWHITE, reference);
  CopyBytes(in, out, TIFFTAG_JPEGTABLES);
}

void CopyDescription(TIFF* in, TIFF* out) {
  for (uint32_t tag : {TIFFTAG_DOCUMENTNAME, TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE, TIFFTAG_MODEL, TIFFTAG_SOFTWARE,
                       TIFFTAG_DATETIME, TIFFTAG_ARTIST, TIFFTAG_HOSTCOMPUTER, TIFFTAG_COPYRIGHT, TIFFTAG_PAGENAME})
    CopyField<const char*>(in, out, tag);
  for (uint32_t tag : {TIFFTAG_ORIENTATION, TIFFTAG_RESOLUTIONUNIT}) CopyField<uint16_t>(in, out, tag);
  for (uint32_t tag : {TIFFTAG_XRESOLUTION, TIFFTAG_YRESOLUTION, TIFFTAG_XPOSITION, TIFFTAG_YPOSITION})
    CopyField<float>(in, out, tag);
  CopyPair(in, out, TIFFTAG_PAGENUMBER);
  for (uint32_t tag : {TIFFTAG_ICCPROFILE, TIFFTAG_XMLPACKET, TIFFTAG_RICHTIFFIPTC, TIFFTAG_PHOTOSHOP})
    CopyBytes(in, out, tag);
}

}  // namespace

// Nothing is decoded or byte-swapped, so uncompressed 16-bit samples stay right only when out has
// the byte order of in. The page to copy must be in's current directory.
void CopyTIFFPage(TIFF* in, const TTIFFFile& out, bool withDescription) {
  TIFF* to = out.Handle();
  CopyStructure(in, to);
  if (withDescription) CopyDescription(in, to);
  const bool tiled = TIFFIsTiled(in);
  const uint32_t pieces = tiled ? TIFFNumberOfTiles(in) : TIFFNumberOfStrips(in);
  uint64_t* counts = nullptr;
  if (!TIFFGetField(in, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) || !counts)
    throw ETIFFError("a page has no picture data");
  const uint64_t fileSize = TIFFGetSizeProc(in)(TIFFClientdata(in));
  QByteArray piece;
  for (uint32_t i = 0; i < pieces; ++i) {
    // An empty strip or tile has no bytes to copy; skipping it leaves the pieces after it at their
    // own index.
    if (counts[i] == 0) continue;
    // Tested before the resize, so a damaged count, say 4 GB in a 1 MB file, raises an error
    // rather than a huge allocation.
    if (counts[i] > fileSize) throw ETIFFError("a page's picture data lies beyond the end of the file");
    piece.resize(qsizetype(counts[i]));
    const tmsize_t read = tiled ? TIFFReadRawTile(in, i, piece.data(), piece.size())
                                : TIFFReadRawStrip(in, i, piece.data(), piece.size());
    if (read < 0) throw ETIFFError("a page's picture data cannot be read");
    const tmsize_t written =
        tiled ? TIFFWriteRawTile(to, i, piece.data(), read) : TIFFWriteRawStrip(to, i, piece.data(), read);
    out.Check(written == read, "a page cannot be written");
  }
  // Ends the page and leaves the handle ready for the next one, so pages can be copied by repeated
  // calls.
  out.Check(TIFFWriteDirectory(to), "a page cannot be written");
}
