// PictureResize: a picture brought down to a smaller size with a windowed
// sinc (Lanczos, three lobes) filter widened by the reduction, so that fine
// detail averages out instead of aliasing into moiré and jagged edges.
#pragma once

#include <QImage>
#include <QSize>

// The picture at size (each side no larger than the picture's; a larger one
// is taken as the picture's own): Format_RGB32 for a picture without alpha,
// else Format_ARGB32 (filtered premultiplied, so transparent pixels lend no
// colour). std::bad_alloc when the result finds no memory.
QImage ResizedPicture(const QImage& picture, QSize size);
