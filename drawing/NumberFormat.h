// The number format of everything the program shows: a decimal comma, the
// true minus sign and, without a given number of decimals, at most three
// decimals with trailing zeros removed.
#pragma once

#include <QString>

#include <string>

namespace tvk::drawing {

// Fixed-point text in the C locale ("." and "-"), exactly rounded from the
// binary value. With `trimZeros`, trailing zeros after the point go, and the
// point with them; a text that ends up as "-0" becomes "0". Other number
// formats of the program build on this one.
std::string fixedText(double value, int decimals, bool trimZeros);

// decimals < 0: automatic (three, trailing zeros trimmed).
QString formatNumber(double value, int decimals);

// A signed deviation: "+0,021", "−0,1", and "0" for none. decimals < 0 picks
// the fewest of one to four that show the value.
QString formatDeviation(double value, int decimals);

}  // namespace tvk::drawing
