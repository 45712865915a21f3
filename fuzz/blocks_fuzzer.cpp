// Writes arbitrary bytes again from their own blocks with a rectangle of
// them painted over, as the lossless mode does: whatever is written must
// decode to a picture of the source's size, with the paint in it, and the
// previews' copy made on the way must be that picture decoded small. The
// quality estimate of the same bytes comes along.
#include "platform/JPEGBlocks.h"
#include "platform/JPEGQuality.h"

#include <cstdint>
#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  // The quality estimate reads the same header: any bytes, one answer in range.
  const int quality = EstimateJPEGQuality(input);
  if (quality < 0 || quality > 100) std::abort();
  static TJPEGBlockEditor editor;  // reused, as a run reuses it
  editor.SetMaxCoefficientBytes(qint64(64) << 20);
  const QRect rect(20, 18, 8, 6);  // one MCU or two of the seeds
  // The last byte asks for a preview at one of libjpeg's scales, or none.
  const QSize wanted[] = {{}, {4, 3}, {16, 12}, {40, 30}, {4000, 3000}};
  const QSize want = size > 0 ? wanted[data[size - 1] % 5] : QSize();
  editor.WantPreview(want);
  if (!editor.Run(input, rect, jpBestQuality, false, [](QImage& region, QPoint) { region.fill(Qt::white); }))
    return 0;  // refused: the editor's own reasons are fine
  const TJPEGFrameInfo source = editor.SourceFrame();
  TJPEGImage written;
  written.SetData(editor.Output().toByteArray());
  QImage picture;
  try {
    picture = written.ToImage();
  } catch (const std::exception&) {
    std::abort();  // we wrote something we cannot read back
  }
  if (picture.width() != source.Width || picture.height() != source.Height) std::abort();
  const QRect inside = rect.intersected(picture.rect());
  if (!inside.isEmpty() && qGray(picture.pixel(inside.center())) < 200) std::abort();
  QImage preview, decoded;
  if (editor.TakePreview(want, preview)) {
    try {
      written.DecodeScaledTo(decoded, TJPEGImage::ScaleDenominatorFor(source.Width, source.Height, want));
    } catch (const std::exception&) {
      std::abort();
    }
    if (preview != decoded) std::abort();
  }
  return 0;
}
