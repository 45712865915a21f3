// JPEGQuality: the quality a JPEG photo was most likely saved at, read off
// its quantisation tables, so that a photo written again can keep the
// compression it came with ("same as the source").
#pragma once

#include <QByteArrayView>

// The quality (1..100) on libjpeg's standard scale whose tables come closest
// to the photo's: the sum of the luminance and chrominance tables' entries,
// and a few of their entries, are compared with the standard tables scaled
// for each quality. Tables that are not scaled standard ones (a camera's own)
// get the quality whose tables quantise as coarsely on the whole. 0 when the
// bytes hold no tables before the first scan.
int EstimateJPEGQuality(QByteArrayView bytes);
