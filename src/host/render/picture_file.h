// Reading the picture files that raster images name: PNG and JPEG, told apart
// by their first bytes, into cairo image surfaces.
#pragma once
#include <cairo.h>

#include <string>

namespace vqrender {

// Pictures larger than this many pixels are not read (a hostile or broken
// header must not make the host allocate gigabytes).
constexpr long long kMaxPicturePixels = 64LL * 1024 * 1024;

// The picture as an image surface the caller destroys; null when the file is
// missing, of another kind, damaged or too large.
cairo_surface_t* readPictureFile(const std::string& path);

}  // namespace vqrender
