// FloatFormat: number texts of the stamp template.
#pragma once

#include <QString>

#include "platform/FormatSettings.h"

// The shortest text of a value: at most 15 significant digits, no trailing
// zeros, the decimal separator of the settings; exponent form ("1E-5", "1E20")
// for very small or very large values; "NAN", "INF", "-INF" otherwise.
QString FloatToStr(double value, const TFormatSettings& settings = SystemFormatSettings());

// A value laid out by a picture of digit placeholders: "0" a digit that is
// always shown, "#" a digit shown only when significant, "." the decimal
// separator, "," thousands grouping; quoted text is copied. "###" gives the
// value rounded to a whole number, and nothing at all when that is 0.
// Halves round away from zero.
QString FormatFloat(const QString& picture, double value, const TFormatSettings& settings = SystemFormatSettings());

// A focal length or a zoom as cameras show it: one decimal below 10 ("5.9"),
// whole numbers from 10 on ("57"), and no decimal that is zero ("7").
QString CameraNumberText(double value, const TFormatSettings& settings = SystemFormatSettings());
