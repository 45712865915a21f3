// Photos written by libjpeg itself, for what our own encoder never writes
// (other colour models, samplings, scan scripts, embedded profiles), and a
// picture with detail in both directions to write.
#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <jpeglib.h>

namespace testsupport {

// What differs from libjpeg's defaults for the input's colour space.
struct TLibjpegOptions {
  std::optional<J_COLOR_SPACE> FileSpace;
  std::optional<int> Quality;       // libjpeg's default table scaling when unset
  std::optional<bool> AdobeMarker;  // as jpeg_set_colorspace chooses when unset
  int LumaH = 0, LumaV = 0;         // 0: libjpeg's default sampling
  bool Progressive = false;
  QByteArray Profile;  // an ICC profile to embed
};

// `pixels` holds `components` bytes per pixel, `stride` bytes per row.
inline QByteArray WriteWithLibjpeg(int w, int h, int components, J_COLOR_SPACE inSpace, const uchar* pixels,
                                   qsizetype stride, const TLibjpegOptions& o = {}) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = JDIMENSION(w);
  cinfo.image_height = JDIMENSION(h);
  cinfo.input_components = components;
  cinfo.in_color_space = inSpace;
  jpeg_set_defaults(&cinfo);
  if (o.FileSpace) jpeg_set_colorspace(&cinfo, *o.FileSpace);
  if (o.AdobeMarker) cinfo.write_Adobe_marker = *o.AdobeMarker ? TRUE : FALSE;
  if (o.LumaH > 0) cinfo.comp_info[0].h_samp_factor = o.LumaH;
  if (o.LumaV > 0) cinfo.comp_info[0].v_samp_factor = o.LumaV;
  if (o.Quality) jpeg_set_quality(&cinfo, *o.Quality, TRUE);
  if (o.Progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  if (!o.Profile.isEmpty())
    jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET*>(o.Profile.constData()), unsigned(o.Profile.size()));
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + qsizetype(cinfo.next_scanline) * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
  jpeg_destroy_compress(&cinfo);
  free(out);
  return bytes;
}

// A picture with detail in both directions, so that scans have real data.
inline QImage TestPicture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 7 + y * 3) & 255, (x * x + y) & 255, (x ^ y) * 5 & 255));
  return img;
}

}  // namespace testsupport
