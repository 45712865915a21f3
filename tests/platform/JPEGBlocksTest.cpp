// JPEGBlocks: a photo written again from its own blocks keeps every block
// outside the edited MCUs, in every sampling and coding libjpeg's own
// encoder writes, and refuses what it cannot keep.

#include "platform/JPEGBlocks.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QImage Decode(QByteArrayView bytes) {
  TJPEGImage jpeg;
  jpeg.SetData(bytes.toByteArray());
  return jpeg.ToImage();
}

// A photo's pixels, cut to a size that is no whole number of MCUs, written
// by the reference encoder with the given options.
QByteArray ReferencePhoto(const QStringList& options) {
  static const QImage pixels = Decode(ReadAll(QStringLiteral(CORVALEN_SAMPLES_DIR "/gps/DSCN0010.jpg"))).copy(0, 0, 630, 470);
  QTemporaryDir dir;
  const QString ppm = dir.filePath(QStringLiteral("in.ppm")), out = dir.filePath(QStringLiteral("out.jpg"));
  if (!pixels.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM")) return {};
  if (QProcess::execute(QStringLiteral("cjpeg"), QStringList(options) << QStringLiteral("-outfile") << out << ppm) != 0)
    return {};
  return ReadAll(out);
}

// Every block of every component, read back with libjpeg's coefficient API.
struct TCoefficients {
  int MaxH = 1, MaxV = 1;
  struct TComponent {
    int H, V, Cols, Rows;
    std::vector<JCOEF> Coefficients;  // DCTSIZE2 per block, row by row
    const JCOEF* At(int col, int row) const { return Coefficients.data() + (size_t(row) * Cols + col) * DCTSIZE2; }
  };
  std::vector<TComponent> Components;
  bool Progressive = false, Arithmetic = false;
  unsigned RestartInterval = 0;
};

TCoefficients ReadCoefficients(QByteArrayView bytes) {
  TCoefficients out;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
  out.MaxH = cinfo.max_h_samp_factor;
  out.MaxV = cinfo.max_v_samp_factor;
  out.Progressive = cinfo.progressive_mode;
  out.Arithmetic = cinfo.arith_code;
  out.RestartInterval = cinfo.restart_interval;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    TCoefficients::TComponent k{comp.h_samp_factor, comp.v_samp_factor, int(comp.width_in_blocks),
                                int(comp.height_in_blocks), {}};
    for (int r = 0; r < k.Rows; ++r) {
      JBLOCKARRAY row = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c], JDIMENSION(r), 1, FALSE);
      k.Coefficients.insert(k.Coefficients.end(), row[0][0], row[0][0] + size_t(k.Cols) * DCTSIZE2);
    }
    out.Components.push_back(std::move(k));
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

bool SameBlock(const JCOEF* a, const JCOEF* b) { return std::memcmp(a, b, sizeof(JBLOCK)) == 0; }

// Blocks that differ, counted inside and outside a rectangle of MCUs.
struct TDifferences {
  int Outside = 0, Inside = 0, Total = 0;
};
TDifferences CompareBlocks(const TCoefficients& a, const TCoefficients& b, const QRect& region) {
  TDifferences d;
  const int mcuW = 8 * a.MaxH, mcuH = 8 * a.MaxV;
  for (size_t c = 0; c < a.Components.size(); ++c) {
    const auto& ka = a.Components[c];
    const auto& kb = b.Components[c];
    for (int row = 0; row < ka.Rows; ++row)
      for (int col = 0; col < ka.Cols; ++col) {
        const QPoint mcu(col / ka.H * mcuW, row / ka.V * mcuH);
        ++d.Total;
        if (SameBlock(ka.At(col, row), kb.At(col, row))) continue;
        if (region.contains(mcu)) ++d.Inside;
        else ++d.Outside;
      }
  }
  return d;
}

struct TCodingCase {
  const char* Name;
  QStringList Options;
};
const TCodingCase kCodings[] = {
    {"4:4:4", {"-sample", "1x1"}},
    {"4:2:2", {"-sample", "2x1"}},
    {"4:2:0", {"-sample", "2x2"}},
    {"4:4:0", {"-sample", "1x2"}},
    {"gray", {"-grayscale"}},
    {"progressive 4:2:0", {"-progressive"}},
    {"progressive gray", {"-progressive", "-grayscale"}},
    {"optimised tables", {"-optimize", "-sample", "2x1"}},
    {"restart markers", {"-restart", "3B"}},
    {"arithmetic", {"-arithmetic"}},
    {"RGB", {"-rgb"}},
};

// Rectangles in a 630 x 470 picture: inside, at the top-left corner, and
// reaching the right and bottom edges through their partial MCUs.
const QRect kRects[] = {QRect(101, 77, 150, 40), QRect(0, 0, 33, 17), QRect(430, 410, 200, 60), QRect(597, 5, 33, 465)};

}  // namespace

TEST(JPEGBlocksTest, OnlyTheBlocksUnderTheRectangleChange) {
  TJPEGBlockEditor editor;
  for (const TCodingCase& coding : kCodings) {
    SCOPED_TRACE(coding.Name);
    const QByteArray source = ReferencePhoto(coding.Options);
    ASSERT_FALSE(source.isEmpty()) << "cjpeg failed";
    const TCoefficients before = ReadCoefficients(source);
    const QImage decoded = Decode(source);
    for (const QRect& rect : kRects) {
      SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString());
      bool sawViewerPixels = false;
      ASSERT_TRUE(editor.Run(source, rect, jpBestQuality, false, [&](QImage& region, QPoint origin) {
        // What is handed over is what a decoder of the whole photo shows.
        sawViewerPixels = region == decoded.copy(QRect(origin, region.size()));
        region.fill(Qt::white);
      })) << editor.Refusal().toStdString();
      EXPECT_TRUE(sawViewerPixels);
      const QRect region = editor.Region();
      const int mcuW = 8 * before.MaxH, mcuH = 8 * before.MaxV;
      EXPECT_TRUE(region.contains(rect));
      EXPECT_EQ(region.x() % mcuW, 0);
      EXPECT_EQ(region.y() % mcuH, 0);
      EXPECT_TRUE(region.right() + 1 == 630 || (region.right() + 1) % mcuW == 0);
      EXPECT_TRUE(region.bottom() + 1 == 470 || (region.bottom() + 1) % mcuH == 0);

      const QByteArray output = editor.Output().toByteArray();
      const TCoefficients after = ReadCoefficients(output);
      EXPECT_EQ(after.Progressive, before.Progressive);
      EXPECT_EQ(after.Arithmetic, before.Arithmetic);
      EXPECT_EQ(after.RestartInterval, before.RestartInterval);
      ASSERT_EQ(after.Components.size(), before.Components.size());
      const TDifferences d = CompareBlocks(before, after, region);
      EXPECT_EQ(d.Outside, 0);
      EXPECT_GT(d.Inside, 0);

      // The picture: white in the rectangle, the photo's own pixels beyond
      // the two-pixel ring that chroma upsampling draws from the region.
      const QImage result = Decode(output);
      ASSERT_EQ(result.size(), decoded.size());
      const QRect ring = region.adjusted(-2, -2, 2, 2);
      int changedOutside = 0;
      for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x)
          if (!ring.contains(x, y) && result.pixel(x, y) != decoded.pixel(x, y)) ++changedOutside;
      EXPECT_EQ(changedOutside, 0);
      const QRgb centre = result.pixel(rect.center());
      EXPECT_GE(qRed(centre), 250);
      EXPECT_GE(qGreen(centre), 250);
      EXPECT_GE(qBlue(centre), 250);
    }
  }
}

TEST(JPEGBlocksTest, AnUntouchedRegionKeepsTheFileSize) {
  TJPEGBlockEditor editor;
  for (const TCodingCase& coding : kCodings) {
    SCOPED_TRACE(coding.Name);
    const QByteArray source = ReferencePhoto(coding.Options);
    ASSERT_TRUE(editor.Run(source, kRects[0], jpBestQuality, false, nullptr)) << editor.Refusal().toStdString();
    const TDifferences d = CompareBlocks(ReadCoefficients(source), ReadCoefficients(editor.Output()), editor.Region());
    std::printf("%s: %lld -> %lld, %d of %d blocks\n", coding.Name, (long long)source.size(), (long long)editor.Output().size(), d.Inside, d.Total);
    EXPECT_EQ(d.Outside, 0);
    EXPECT_LE(std::abs(editor.Output().size() - source.size()), source.size() / 100);
  }
}
