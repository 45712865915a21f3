// The floor for the batch run: what any program must at least do to decode a
// photo and encode it again, and nothing more. Per photo: read the file into
// a buffer kept from photo to photo, decode it in 16-row strips straight into
// the encoder (same sampling as the source, libjpeg's defaults otherwise) at
// the given quality into an output buffer also kept, write the result with
// one write and make it durable with one fdatasync. No metadata, no stamp.
//
//   floor QUALITY OUTDIR PHOTO...
//
// Only libjpeg's jpeg_* interface and POSIX calls, written as C would be:
// bench/batch times
// corvalen against it.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>

#include "bench/FloorIO.h"

namespace {

// Destination into a TBuffer that keeps its capacity.
struct TDest {
  jpeg_destination_mgr pub;
  TBuffer* out;
};

void InitDest(j_compress_ptr cinfo) {
  TDest* d = reinterpret_cast<TDest*>(cinfo->dest);
  d->out->Reserve(1 << 20);
  d->pub.next_output_byte = d->out->data;
  d->pub.free_in_buffer = d->out->capacity;
}

boolean EmptyDest(j_compress_ptr cinfo) {
  TDest* d = reinterpret_cast<TDest*>(cinfo->dest);
  const size_t used = d->out->capacity;
  d->out->Reserve(used * 2);
  d->pub.next_output_byte = d->out->data + used;
  d->pub.free_in_buffer = d->out->capacity - used;
  return TRUE;
}

void TermDest(j_compress_ptr cinfo) {
  TDest* d = reinterpret_cast<TDest*>(cinfo->dest);
  d->out->size = d->out->capacity - d->pub.free_in_buffer;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: floor QUALITY OUTDIR PHOTO...\n");
    return 2;
  }
  const int quality = std::atoi(argv[1]);
  const char* outdir = argv[2];

  jpeg_decompress_struct dinfo;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr derr, cerr;
  dinfo.err = jpeg_std_error(&derr);
  cinfo.err = jpeg_std_error(&cerr);
  jpeg_create_decompress(&dinfo);
  jpeg_create_compress(&cinfo);
  TBuffer in, out, strip;
  TDest dest;
  dest.pub.init_destination = InitDest;
  dest.pub.empty_output_buffer = EmptyDest;
  dest.pub.term_destination = TermDest;
  dest.out = &out;

  for (int i = 3; i < argc; ++i) {
    if (!ReadFile(argv[i], in)) {
      std::fprintf(stderr, "floor: cannot read %s\n", argv[i]);
      return 1;
    }
    jpeg_mem_src(&dinfo, in.data, static_cast<unsigned long>(in.size));
    jpeg_read_header(&dinfo, TRUE);
    dinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&dinfo);

    cinfo.dest = &dest.pub;
    cinfo.image_width = dinfo.output_width;
    cinfo.image_height = dinfo.output_height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    if (dinfo.jpeg_color_space == JCS_YCbCr && dinfo.num_components == 3)
      for (int c = 0; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = dinfo.comp_info[c].h_samp_factor;
        cinfo.comp_info[c].v_samp_factor = dinfo.comp_info[c].v_samp_factor;
      }
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);

    const size_t stride = size_t(dinfo.output_width) * 3;
    strip.Reserve(stride * 16);
    JSAMPROW rows[16];
    while (dinfo.output_scanline < dinfo.output_height) {
      unsigned got = 0;
      while (got < 16 && dinfo.output_scanline < dinfo.output_height) {
        for (unsigned r = got; r < 16; ++r) rows[r] = strip.data + r * stride;
        got += jpeg_read_scanlines(&dinfo, rows + got, 16 - got);
      }
      for (unsigned r = 0; r < got; ++r) rows[r] = strip.data + r * stride;
      jpeg_write_scanlines(&cinfo, rows, got);
    }
    jpeg_finish_decompress(&dinfo);
    jpeg_finish_compress(&cinfo);

    const char* name = std::strrchr(argv[i], '/');
    name = name ? name + 1 : argv[i];
    char path[4096];
    std::snprintf(path, sizeof path, "%s/%s", outdir, name);
    if (!WriteFile(path, out)) {
      std::fprintf(stderr, "floor: cannot write %s: %s\n", path, std::strerror(errno));
      return 1;
    }
  }
  jpeg_destroy_compress(&cinfo);
  jpeg_destroy_decompress(&dinfo);
  return 0;
}
