// JPEGLib: the plumbing every user of libjpeg's jpeg_* interface here shares
// (error manager, memory source, growing memory destination, the pixel
// layouts). Private to platform/: JPEGImage and JPEGStrips include it, nothing
// above them does.
//
// libjpeg reports a fatal error by calling error_exit, which must not return.
// Ours longjmps back to the routine that started the libjpeg work; that
// routine then resets or destroys the libjpeg object and its caller throws.
// Throwing a C++ exception through libjpeg's C frames is not safe, so nothing
// does. Between the setjmp and any libjpeg call, the routines keep no C++
// object with a destructor alive, so a longjmp skips nothing that needs
// cleaning up.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QtGlobal>

#include <csetjmp>
#include <cstddef>
#include <cstdio>

// jpeglib.h first, in a block of its own so that sorting keeps it there:
// jerror.h depends on the configuration it pulls in.
#include <jpeglib.h>

#include <jerror.h>

#include "platform/PictureLimits.h"

struct TJPEGFrameInfo;

namespace JPEGLib {

// What the frame header read into cinfo tells (JPEGStrips.cpp).
void FillFrame(const jpeg_decompress_struct& cinfo, TJPEGFrameInfo& frame);

// The memory layout of a Format_RGB32 pixel (0xffRRGGBB as a 32-bit word).
constexpr J_COLOR_SPACE kRGB32Space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// Rows handed to libjpeg per call, and the height of a decoded strip: a
// whole row group of the common samplings (16 rows at 4:2:0).
constexpr int kRowBatch = 16;

struct TErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Error exit that longjmps to err.jump; damage warnings (data missing from
// the picture) count as errors, other warnings and traces are dropped.
void InitErrorManager(TErrorManager& err);

// Source over bytes in memory. When the bytes run out it supplies an EOI
// marker, silently: the decoder reads ahead past the last entropy-coded byte,
// so running out is harmless unless the decoder then still needs data, which
// it reports as a damage warning. A file that lacks only its final EOI marker
// therefore decodes.
struct TMemorySource {
  jpeg_source_mgr pub;
};
void InitMemorySource(TMemorySource& src, j_decompress_ptr cinfo, const uchar* bytes, size_t size);

// Destination growing a QByteArray; compressed bytes go straight into it.
// The array keeps its capacity from picture to picture when it is not shared.
struct TByteArrayDestination {
  jpeg_destination_mgr pub;
  QByteArray* out;
  qsizetype initialSize;
};
void InitByteArrayDestination(TByteArrayDestination& dest, j_compress_ptr cinfo, QByteArray* out,
                              qsizetype initialSize);

// A first guess near the compressed size of a picture at a quality.
qsizetype CompressedSizeGuess(int width, int height, int quality);

using ::MaxDecodePixels;  // platform/PictureLimits.h

// CMYK or YCCK rows arrive as C, M, Y, K bytes, one 4-byte pixel per raster
// pixel; they are turned into RGB32 in place. `inverted` is Adobe's storage
// (255 = no ink), marked by its APP14 segment.
void ConvertCMYKRow(uchar* row, int width, bool inverted);

}  // namespace JPEGLib
