// Shared by the tests of photos written from their own blocks: photos made by
// the reference encoder from a real photo's pixels, and every block of a
// JPEG read back with libjpeg's coefficient API, to compare two files block
// by block.
#pragma once

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "platform/JPEGImage.h"

inline QImage DecodeJPEG(QByteArrayView bytes) {
  TJPEGImage jpeg;
  jpeg.SetData(bytes.toByteArray());
  return jpeg.ToImage();
}

// The pixels of a real photo (640 x 480) cut to a size that is no whole
// number of MCUs in any sampling (630 x 470 unless asked otherwise), written
// by the reference encoder (cjpeg) with the given options. A scan script,
// when given, is handed over with -scans. Empty when the encoder fails.
inline QByteArray ReferencePhoto(const QStringList& options, const QByteArray& scanScript = {},
                                 QSize size = QSize(630, 470)) {
  static const QImage photo = [] {
    QFile f(QStringLiteral(CORVALEN_SAMPLES_DIR "/gps/DSCN0010.jpg"));
    return f.open(QIODevice::ReadOnly) ? DecodeJPEG(f.readAll()) : QImage();
  }();
  const QImage pixels = photo.copy(QRect(QPoint(0, 0), size));
  QTemporaryDir dir;
  const QString ppm = dir.filePath(QStringLiteral("in.ppm")), out = dir.filePath(QStringLiteral("out.jpg"));
  if (pixels.isNull() || !pixels.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM")) return {};
  QStringList args = options;
  if (!scanScript.isEmpty()) {
    QFile script(dir.filePath(QStringLiteral("scans.txt")));
    if (!script.open(QIODevice::WriteOnly) || script.write(scanScript) != scanScript.size()) return {};
    args << QStringLiteral("-scans") << script.fileName();
  }
  if (QProcess::execute(QStringLiteral("cjpeg"), args << QStringLiteral("-outfile") << out << ppm) != 0) return {};
  QFile f(out);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every block of every component of a JPEG, as libjpeg reads them; the
// picture's own blocks only (width_in_blocks x height_in_blocks), not the
// padding of a partial last MCU, which a decoder never shows.
struct TCoefficients {
  bool Valid = false;
  int MaxH = 1, MaxV = 1;
  struct TComponent {
    int H = 1, V = 1, Cols = 0, Rows = 0;
    std::vector<JCOEF> Coefficients;  // DCTSIZE2 per block, row by row
    const JCOEF* At(int col, int row) const { return Coefficients.data() + (size_t(row) * Cols + col) * DCTSIZE2; }
  };
  std::vector<TComponent> Components;
  bool Progressive = false, Arithmetic = false;
  unsigned RestartInterval = 0;
  int MCUWidth() const { return 8 * MaxH; }
  int MCUHeight() const { return 8 * MaxV; }
};

inline TCoefficients ReadCoefficients(QByteArrayView bytes) {
  TCoefficients out;
  if (bytes.isEmpty()) return out;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
  out.Valid = true;
  out.MaxH = cinfo.max_h_samp_factor;
  out.MaxV = cinfo.max_v_samp_factor;
  out.Progressive = cinfo.progressive_mode;
  out.Arithmetic = cinfo.arith_code;
  out.RestartInterval = cinfo.restart_interval;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    TCoefficients::TComponent k;
    k.H = comp.h_samp_factor;
    k.V = comp.v_samp_factor;
    k.Cols = int(comp.width_in_blocks);
    k.Rows = int(comp.height_in_blocks);
    for (int r = 0; r < k.Rows; ++r) {
      JBLOCKARRAY row =
          (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c], JDIMENSION(r), 1, FALSE);
      k.Coefficients.insert(k.Coefficients.end(), row[0][0], row[0][0] + size_t(k.Cols) * DCTSIZE2);
    }
    out.Components.push_back(std::move(k));
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

// A rectangle of pixels widened to whole MCUs, clipped to the picture.
inline QRect MCURegion(const TCoefficients& k, QRect rect, QSize picture) {
  const int w = k.MCUWidth(), h = k.MCUHeight();
  const int x0 = rect.left() / w * w, y0 = rect.top() / h * h;
  const int x1 = std::min(picture.width(), (rect.right() + w) / w * w);
  const int y1 = std::min(picture.height(), (rect.bottom() + h) / h * h);
  return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

// Blocks that differ between two files of one frame, counted by where their
// MCU lies: inside one of the regions (MCU-aligned rectangles) or outside.
struct TBlockDifferences {
  int Outside = 0, Inside = 0, Blocks = 0;
  bool Comparable = false;
};
inline TBlockDifferences CompareBlocks(const TCoefficients& a, const TCoefficients& b,
                                       const std::vector<QRect>& regions) {
  TBlockDifferences d;
  if (!a.Valid || !b.Valid || a.Components.size() != b.Components.size() || a.MaxH != b.MaxH || a.MaxV != b.MaxV)
    return d;
  for (size_t c = 0; c < a.Components.size(); ++c) {
    const auto& ka = a.Components[c];
    const auto& kb = b.Components[c];
    if (ka.H != kb.H || ka.V != kb.V || ka.Cols != kb.Cols || ka.Rows != kb.Rows) return d;
  }
  d.Comparable = true;
  for (size_t c = 0; c < a.Components.size(); ++c) {
    const auto& ka = a.Components[c];
    const auto& kb = b.Components[c];
    for (int row = 0; row < ka.Rows; ++row)
      for (int col = 0; col < ka.Cols; ++col) {
        ++d.Blocks;
        if (std::memcmp(ka.At(col, row), kb.At(col, row), sizeof(JBLOCK)) == 0) continue;
        const QPoint mcu(col / ka.H * a.MCUWidth(), row / ka.V * a.MCUHeight());
        bool inside = false;
        for (const QRect& r : regions) inside = inside || r.contains(mcu);
        ++(inside ? d.Inside : d.Outside);
      }
  }
  return d;
}

// The scans of a JPEG as libjpeg reads them: components, spectral range and
// successive approximation bits of each.
struct TScan {
  int Components, Ss, Se, Ah, Al;
  bool operator==(const TScan&) const = default;
};
inline std::vector<TScan> ScanScript(QByteArrayView bytes) {
  std::vector<TScan> scans;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  auto add = [&] { scans.push_back({cinfo.comps_in_scan, cinfo.Ss, cinfo.Se, cinfo.Ah, cinfo.Al}); };
  add();
  cinfo.buffered_image = TRUE;
  jpeg_start_decompress(&cinfo);
  for (;;) {
    const int r = jpeg_consume_input(&cinfo);
    if (r == JPEG_REACHED_SOS) add();
    if (r == JPEG_REACHED_EOI || r == JPEG_SUSPENDED) break;
  }
  jpeg_abort_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return scans;
}

// The quantisation table of each component, as libjpeg reads the frame
// (however the file lays its DQT segments out).
inline std::vector<std::vector<int>> ComponentQuantTables(QByteArrayView bytes) {
  std::vector<std::vector<int>> tables;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  for (int c = 0; c < cinfo.num_components; ++c) {
    const JQUANT_TBL* t = cinfo.quant_tbl_ptrs[cinfo.comp_info[c].quant_tbl_no];
    tables.emplace_back(t->quantval, t->quantval + DCTSIZE2);
  }
  jpeg_destroy_decompress(&cinfo);
  return tables;
}

// The Huffman tables a sequential JPEG defines before its scan, slot by
// slot (DC tables first): the code counts by length, then the symbols.
inline std::vector<std::vector<int>> HuffmanTables(QByteArrayView bytes) {
  std::vector<std::vector<int>> tables;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  for (JHUFF_TBL** slots : {cinfo.dc_huff_tbl_ptrs, cinfo.ac_huff_tbl_ptrs})
    for (int i = 0; i < NUM_HUFF_TBLS; ++i) {
      std::vector<int> table;
      if (const JHUFF_TBL* t = slots[i]) {
        int count = 0;
        for (int len = 1; len <= 16; ++len) count += t->bits[len];
        table.assign(t->bits + 1, t->bits + 17);
        table.insert(table.end(), t->huffval, t->huffval + count);
      }
      tables.push_back(table);
    }
  jpeg_destroy_decompress(&cinfo);
  return tables;
}

// The Huffman tables each scan codes with, as the DHT segments before it
// left them: for each component of the scan its DC table (first DC scans)
// or its AC table (AC scans and sequential ones), each as HuffmanTables
// gives it.
inline std::vector<std::vector<std::vector<int>>> ScanHuffmanTables(QByteArrayView bytes) {
  std::vector<std::vector<std::vector<int>>> scans;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  auto table = [](const JHUFF_TBL* t) {
    std::vector<int> out;
    if (!t) return out;
    int count = 0;
    for (int len = 1; len <= 16; ++len) count += t->bits[len];
    out.assign(t->bits + 1, t->bits + 17);
    out.insert(out.end(), t->huffval, t->huffval + count);
    return out;
  };
  auto add = [&] {
    std::vector<std::vector<int>> used;
    for (int i = 0; i < cinfo.comps_in_scan; ++i) {
      const jpeg_component_info* c = cinfo.cur_comp_info[i];
      if (cinfo.Ss == 0 && cinfo.Ah == 0) used.push_back(table(cinfo.dc_huff_tbl_ptrs[c->dc_tbl_no]));
      if (cinfo.Se > 0) used.push_back(table(cinfo.ac_huff_tbl_ptrs[c->ac_tbl_no]));
    }
    scans.push_back(used);
  };
  add();
  cinfo.buffered_image = TRUE;
  jpeg_start_decompress(&cinfo);
  for (;;) {
    const int r = jpeg_consume_input(&cinfo);
    if (r == JPEG_REACHED_SOS) add();
    if (r == JPEG_REACHED_EOI || r == JPEG_SUSPENDED) break;
  }
  jpeg_abort_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return scans;
}

// The DHT segments of a JPEG, markers and lengths included, one after the
// other in the file's order.
inline QByteArray DHTSegments(QByteArrayView bytes) {
  QByteArray out;
  qsizetype pos = 2;
  while (pos + 4 <= bytes.size() && uchar(bytes[pos]) == 0xFF) {
    const uchar marker = uchar(bytes[pos + 1]);
    if (marker == 0xDA || marker == 0xD9) break;  // the tables of a sequential photo come before its scan
    const qsizetype length = qsizetype(uchar(bytes[pos + 2])) << 8 | uchar(bytes[pos + 3]);
    if (marker == 0xC4) out += bytes.sliced(pos, std::min(length + 2, bytes.size() - pos)).toByteArray();
    pos += 2 + length;
  }
  return out;
}

// The photo with one DC coefficient no 8-bit samples give, written with
// arithmetic coding, which takes it (a damaged photo can decode so).
inline QByteArray BeyondEightBits(const QByteArray& jpeg) {
  jpeg_decompress_struct in;
  jpeg_compress_struct out;
  jpeg_error_mgr jerr;
  in.err = out.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&in);
  jpeg_create_compress(&out);
  jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(jpeg.data()), (unsigned long)jpeg.size());
  jpeg_read_header(&in, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&in);
  JBLOCKARRAY row = (*in.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&in), arrays[0], 3, 1, TRUE);
  row[0][5][0] = 3000;
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&out, &bytes, &size);
  jpeg_copy_critical_parameters(&in, &out);
  out.arith_code = TRUE;
  jpeg_write_coefficients(&out, arrays);
  jpeg_finish_compress(&out);
  const QByteArray result(reinterpret_cast<const char*>(bytes), qsizetype(size));
  jpeg_destroy_compress(&out);
  jpeg_destroy_decompress(&in);
  free(bytes);
  return result;
}
