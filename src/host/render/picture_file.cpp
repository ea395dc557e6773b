/*
 * Turns a PNG or JPEG file into a cairo image surface. The leading bytes choose the decoder: cairo
 * reads PNG itself, while JPEG goes through libjpeg into a pixel vector that is then copied into a
 * new surface. Both ways end in the same check of status and size, and a failure is reported as
 * null, after the surface made so far is destroyed.
 */
#include "host/render/picture_file.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <jpeglib.h>

namespace vqrender {

namespace {

// mgr must stay the first member: libjpeg holds only a pointer to it, and jpegFail casts that
// pointer back to the whole struct to reach jump.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// An error_exit handler must not return to libjpeg, and the default one ends the process, so this
// jumps back to the setjmp in decodeJpeg.
void jpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
// Drops warnings and trace messages, so recoverable damage neither prints nor stops the decoding.
void jpegQuiet(j_common_ptr, int) {}

// Decodes into rows of 32-bit pixels as cairo's RGB24 keeps them. Kept free of
// objects with destructors: a decoding error jumps out of it.
bool decodeJpeg(std::FILE* f, std::vector<uint32_t>& pixels, int& width, int& height) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  // Fills in every default handler, so the two replacements must come after it.
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegFail;
  err.mgr.emit_message = jpegQuiet;
  // Rows are kept in a buffer owned by libjpeg's pool, freed by jpeg_destroy.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  // libjpeg turns YCCK into CMYK but neither into RGB, so these files are decoded to four channels
  // and mixed down in the loop below.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // Makes the output size known before decompression starts, so the limit is checked before pixels
  // are allocated.
  jpeg_calc_output_dimensions(&cinfo);
  const long long count = static_cast<long long>(cinfo.output_width) * cinfo.output_height;
  if (cinfo.output_width == 0 || cinfo.output_height == 0 || count > kMaxPicturePixels) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  width = static_cast<int>(cinfo.output_width);
  height = static_cast<int>(cinfo.output_height);
  pixels.assign(static_cast<size_t>(count), 0u);
  const int channels = cinfo.output_components;
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              cinfo.output_width * static_cast<JDIMENSION>(channels), 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    // Taken before the read, which advances output_scanline.
    const size_t y = cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, row, 1);
    uint32_t* out = pixels.data() + y * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) {
      const JSAMPLE* p = row[0] + x * channels;
      uint32_t r, g, b;
      // With inverted samples the colour times the black is the light left: 200 and 128 give 200 *
      // 128 / 255 = 100.
      if (cmyk) {
        // Adobe writes CMYK inverted: each sample is already 255 - ink.
        r = p[0] * p[3] / 255u;
        g = p[1] * p[3] / 255u;
        b = p[2] * p[3] / 255u;
      } else if (channels >= 3) {
        r = p[0];
        g = p[1];
        b = p[2];
      } else {
        r = g = b = p[0];
      }
      out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

cairo_surface_t* readJpeg(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  // Owned here rather than in decodeJpeg, so that a jump out of the decoder skips no destructor.
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  const bool ok = decodeJpeg(f, pixels, w, h);
  std::fclose(f);
  if (!ok) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  // cairo returns an error surface rather than null, and that too has to be destroyed.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  // cairo requires a flush before its pixels are touched directly and mark_dirty afterwards.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  // Copied row by row because the surface's stride may exceed the w * 4 bytes of a packed row.
  for (int y = 0; y < h; ++y)
    std::memcpy(data + static_cast<size_t>(y) * stride, pixels.data() + static_cast<size_t>(y) * w,
                static_cast<size_t>(w) * 4);
  cairo_surface_mark_dirty(s);
  return s;
}

// The first bytes of the file.
std::string signature(const std::string& path) {
  char buf[8] = {};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  const size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  // A file shorter than the buffer gives a shorter string, which then fails the prefix tests.
  return std::string(buf, n);
}

}  // namespace

cairo_surface_t* readPictureFile(const std::string& path) {
  std::error_code ec;
  // The error_code overload makes a failed lookup answer false instead of throwing.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return nullptr;
  const std::string sig = signature(path);
  cairo_surface_t* s = nullptr;
  // rfind from position 0 can match only at the start, so this is a prefix test.
  if (sig.rfind("\x89PNG", 0) == 0) {
    s = cairo_image_surface_create_from_png(path.c_str());
  } else if (sig.rfind("\xFF\xD8\xFF", 0) == 0) {
    s = readJpeg(path);
  }
  if (!s) return nullptr;
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(s) <= 0 ||
      cairo_image_surface_get_height(s) <= 0 ||
      static_cast<long long>(cairo_image_surface_get_width(s)) * cairo_image_surface_get_height(s) >
          kMaxPicturePixels) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

}  // namespace vqrender
