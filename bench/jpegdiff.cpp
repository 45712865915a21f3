// What a stamped photo changed of its source, for bench/batch:
//
//   jpegdiff SOURCE OUTPUT [X Y W H]
//
// prints one line of key=value pairs:
//   blocks      the source's 8 x 8 blocks (every component)
//   changed     blocks whose coefficients differ (when both files have the
//               same frame and sampling; else every block)
//   region      the smallest rectangle of MCUs holding every changed block,
//               as x,y,w,h (empty when none changed)
//   share       that rectangle's share of the picture, in per cent
//   psnr        PSNR of the whole decoded output against the decoded source
//               (RGB, libjpeg's default decoding), in dB
//   psnr_out    the same outside the rectangle X Y W H when given, else
//               outside the region, widened by 2 pixels each way (chroma
//               upsampling draws on the neighbours)
// Only libjpeg's jpeg_* interface, as bench/floor.cpp.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace {

std::vector<unsigned char> ReadFile(const char* path) {
  std::vector<unsigned char> bytes;
  FILE* f = std::fopen(path, "rb");
  if (!f) return bytes;
  unsigned char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

struct TPicture {
  int width = 0, height = 0, maxH = 1, maxV = 1;
  struct TComponent {
    int h, v, cols, rows;
    std::vector<JCOEF> coefficients;
  };
  std::vector<TComponent> components;
  std::vector<unsigned char> rgb;
};

bool Read(const std::vector<unsigned char>& bytes, TPicture& p) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), (unsigned long)bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  p.width = int(cinfo.image_width);
  p.height = int(cinfo.image_height);
  p.maxH = cinfo.max_h_samp_factor;
  p.maxV = cinfo.max_v_samp_factor;
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    TPicture::TComponent k{
        comp.h_samp_factor, comp.v_samp_factor, int(comp.width_in_blocks), int(comp.height_in_blocks), {}};
    k.coefficients.reserve(size_t(k.cols) * k.rows * DCTSIZE2);
    for (int r = 0; r < k.rows; ++r) {
      JBLOCKARRAY row = (*cinfo.mem->access_virt_barray)((j_common_ptr)&cinfo, arrays[c], JDIMENSION(r), 1, FALSE);
      k.coefficients.insert(k.coefficients.end(), row[0][0], row[0][0] + size_t(k.cols) * DCTSIZE2);
    }
    p.components.push_back(std::move(k));
  }
  jpeg_abort_decompress(&cinfo);

  jpeg_mem_src(&cinfo, bytes.data(), (unsigned long)bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  p.rgb.resize(size_t(p.width) * p.height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = p.rgb.data() + size_t(cinfo.output_scanline) * p.width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

double PSNR(const TPicture& a, const TPicture& b, int x0, int y0, int x1, int y1) {
  double sum = 0;
  long long n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;  // left out
      const unsigned char* p = &a.rgb[(size_t(y) * a.width + x) * 3];
      const unsigned char* q = &b.rgb[(size_t(y) * b.width + x) * 3];
      for (int i = 0; i < 3; ++i) sum += double(int(p[i]) - int(q[i])) * (int(p[i]) - int(q[i]));
      n += 3;
    }
  if (n == 0 || sum == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 7) {
    std::fprintf(stderr, "usage: jpegdiff SOURCE OUTPUT [X Y W H]\n");
    return 2;
  }
  const std::vector<unsigned char> sb = ReadFile(argv[1]), ob = ReadFile(argv[2]);
  if (sb.empty() || ob.empty()) {
    std::fprintf(stderr, "jpegdiff: cannot read the files\n");
    return 1;
  }
  TPicture s, o;
  Read(sb, s);
  Read(ob, o);
  if (s.width != o.width || s.height != o.height) {
    std::fprintf(stderr, "jpegdiff: the pictures differ in size\n");
    return 1;
  }
  long long blocks = 0, changed = 0;
  int rx0 = s.width, ry0 = s.height, rx1 = 0, ry1 = 0;
  bool comparable = s.components.size() == o.components.size() && s.maxH == o.maxH && s.maxV == o.maxV;
  for (size_t c = 0; comparable && c < s.components.size(); ++c)
    comparable = s.components[c].h == o.components[c].h && s.components[c].v == o.components[c].v;
  const int mcuW = 8 * s.maxH, mcuH = 8 * s.maxV;
  for (size_t c = 0; c < s.components.size(); ++c) {
    const auto& ks = s.components[c];
    blocks += (long long)ks.cols * ks.rows;
    if (!comparable) continue;
    const auto& ko = o.components[c];
    for (int r = 0; r < ks.rows; ++r)
      for (int col = 0; col < ks.cols; ++col) {
        const size_t at = (size_t(r) * ks.cols + col) * DCTSIZE2;
        if (std::memcmp(&ks.coefficients[at], &ko.coefficients[at], sizeof(JBLOCK)) == 0) continue;
        ++changed;
        const int x = col / ks.h * mcuW, y = r / ks.v * mcuH;
        rx0 = std::min(rx0, x);
        ry0 = std::min(ry0, y);
        rx1 = std::max(rx1, std::min(s.width, x + mcuW));
        ry1 = std::max(ry1, std::min(s.height, y + mcuH));
      }
  }
  if (!comparable) {
    changed = blocks;
    rx0 = ry0 = 0;
    rx1 = s.width;
    ry1 = s.height;
  }
  if (changed == 0) rx0 = ry0 = rx1 = ry1 = 0;
  int ox0 = rx0 - 2, oy0 = ry0 - 2, ox1 = rx1 + 2, oy1 = ry1 + 2;
  if (argc == 7) {
    ox0 = std::atoi(argv[3]);
    oy0 = std::atoi(argv[4]);
    ox1 = ox0 + std::atoi(argv[5]);
    oy1 = oy0 + std::atoi(argv[6]);
  }
  const double share = 100.0 * double(rx1 - rx0) * double(ry1 - ry0) / (double(s.width) * s.height);
  std::printf("blocks=%lld changed=%lld region=%d,%d,%d,%d share=%.3f psnr=%.2f psnr_out=%.2f\n", blocks, changed, rx0,
              ry0, rx1 - rx0, ry1 - ry0, share, PSNR(o, s, 0, 0, 0, 0), PSNR(o, s, ox0, oy0, ox1, oy1));
  return 0;
}
