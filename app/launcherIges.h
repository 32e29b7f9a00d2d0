// The one entry of the IGES module "tarvik-iges.so" that the conversion
// program loads when a conversion reads or writes an IGES file.
#pragma once

namespace tvk::io {
struct IgesFormat;
}

extern "C" const tvk::io::IgesFormat* tarvikIgesFormat();

// The conversion program's source of the entry points: the module beside the
// program, loaded on first use; null without it.
const tvk::io::IgesFormat* loadTarvikIgesModule();

using TarvikIgesEntry = const tvk::io::IgesFormat* (*)();
inline constexpr char kTarvikIgesEntryName[] = "tarvikIgesFormat";
inline constexpr char kTarvikIgesModuleName[] = "tarvik-iges.so";
