// Reading and writing a drawing of 100,000 entities (lines, arcs, circles,
// lightweight polylines, texts).
//
//   bench_dxf [benchmark flags]          Google Benchmark runs
//   bench_dxf --generate <file> [count]  writes the drawing (read back and saved
//                                        by the host, so it is a complete file)
//   bench_dxf --time <in> <out>          one timed read of <in> and write of
//                                        <out>; prints MB/s (for compare_ezdxf.sh)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/db/database.h"
#include "host/dxf/document_reader.h"
#include "host/dxf/document_writer.h"

namespace {

// The drawing takes five kinds of entity in turn, so this count gives 20,000 of each.
constexpr int kEntities = 100000;

// Appends one DXF group, the code on one line and the value on the next, so a value must hold no
// line break.
void tag(std::string& s, int code, const std::string& v) {
  s += std::to_string(code);
  s += '\n';
  s += v;
  s += '\n';
}
std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6f", v);
  return b;
}
std::string hex(unsigned long long h) {
  char b[24];
  std::snprintf(b, sizeof b, "%llX", h);
  return b;
}

// The drawing as a minimal R2000 file: model space and its entities; the host
// completes the rest when it reads it.
std::string minimalDrawing(int count) {
  std::string s;
  s.reserve(static_cast<size_t>(count) * 220);
  tag(s, 0, "SECTION"), tag(s, 2, "HEADER"), tag(s, 9, "$ACADVER"), tag(s, 1, "AC1015");
  // Handles run from 0x100 to 0x100 + count - 1, so the seed is the first free one, 0x187A0 for
  // 100,000 entities. It must keep in step with the start value of h below.
  tag(s, 9, "$HANDSEED"), tag(s, 5, hex(0x100 + static_cast<unsigned long long>(count))), tag(s, 0, "ENDSEC");
  tag(s, 0, "SECTION"), tag(s, 2, "ENTITIES");
  unsigned long long h = 0x100;
  for (int i = 0; i < count; ++i) {
    // A grid with 1,000 entities to a row, 10 units apart: i = 2345 lands at x = 3450, y = 20.
    double x = (i % 1000) * 10.0, y = (i / 1000) * 10.0;
    // Takes the next handle as it writes the common groups. One call per entity keeps the handles
    // unique and below the seed.
    auto head = [&](const char* type, const char* sub) {
      tag(s, 0, type), tag(s, 5, hex(h++)), tag(s, 100, "AcDbEntity"), tag(s, 8, "0"), tag(s, 100, sub);
    };
    switch (i % 5) {
      case 0:
        head("LINE", "AcDbLine");
        tag(s, 10, num(x)), tag(s, 20, num(y)), tag(s, 30, "0.0"), tag(s, 11, num(x + 7.5));
        tag(s, 21, num(y + 3.25)), tag(s, 31, "0.0");
        break;
      case 1:
        head("ARC", "AcDbCircle");
        tag(s, 10, num(x)), tag(s, 20, num(y)), tag(s, 30, "0.0"), tag(s, 40, num(2.5));
        // Entity 56 runs from 56 to 32 degrees, through zero. Start and end would meet only where
        // i is a multiple of 60, which i % 5 == 1 rules out.
        tag(s, 100, "AcDbArc"), tag(s, 50, num(i % 360)), tag(s, 51, num((i * 7) % 360));
        break;
      case 2:
        head("CIRCLE", "AcDbCircle");
        tag(s, 10, num(x)), tag(s, 20, num(y)), tag(s, 30, "0.0"), tag(s, 40, num(1.0 + i % 4));
        break;
      case 3:
        head("LWPOLYLINE", "AcDbPolyline");
        tag(s, 90, "4"), tag(s, 70, "1"), tag(s, 43, "0.0");
        for (int k = 0; k < 4; ++k) {
          tag(s, 10, num(x + (k == 1 || k == 2 ? 5.0 : 0.0))), tag(s, 20, num(y + (k >= 2 ? 5.0 : 0.0)));
          // A bulge is the tangent of a quarter of the arc's angle, here 22.5 degrees, so the edge
          // from the second corner to the third is a 90-degree arc. It belongs to the vertex just
          // written and has to follow its coordinates.
          if (k == 1) tag(s, 42, num(0.41421356));
        }
        break;
      default:
        head("TEXT", "AcDbText");
        tag(s, 10, num(x)), tag(s, 20, num(y)), tag(s, 30, "0.0"), tag(s, 40, num(2.5));
        tag(s, 1, "Part " + std::to_string(i)), tag(s, 100, "AcDbText");
        break;
    }
  }
  tag(s, 0, "ENDSEC"), tag(s, 0, "EOF");
  return s;
}

// The first call makes the drawing and later ones return the remembered path, so the benchmarks
// share one file per process. A failure ends the process, so no caller gets the path of a drawing
// that was not written.
std::string benchFile() {
  static std::string path;
  if (!path.empty()) return path;
  std::string dir = (std::filesystem::temp_directory_path() / "vq_bench_dxf").string();
  std::filesystem::create_directories(dir);
  std::string minimal = dir + "/minimal.dxf";
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the reader opens it.
  std::ofstream(minimal, std::ios::binary) << minimalDrawing(kEntities);
  AcDbDatabase db(false);
  std::string err;
  path = dir + "/drawing.dxf";
  if (db.readDxfFile(minimal, &err) != Acad::eOk || db.writeDxfFile(path, &err) != Acad::eOk) {
    std::fprintf(stderr, "cannot make the benchmark drawing: %s\n", err.c_str());
    std::exit(1);
  }
  return path;
}

// Each iteration fills a new database, so its construction and destruction count towards the time;
// making the file does not.
void BM_ReadDxf(benchmark::State& state) {
  std::string path = benchFile();
  auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
  for (auto _ : state) {
    AcDbDatabase db(false);
    std::string err;
    if (db.readDxfFile(path, &err) != Acad::eOk) state.SkipWithError(err.c_str());
    benchmark::DoNotOptimize(db.slotCount());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ReadDxf)->Unit(benchmark::kMillisecond);

// The drawing is read once, before the loop. Each iteration uses a new writer and leaves the text
// in memory, so the gap to BM_WriteDxfFile shows what going through a file adds.
void BM_WriteDxfInMemory(benchmark::State& state) {
  AcDbDatabase db(false);
  std::string err;
  if (db.readDxfFile(benchFile(), &err) != Acad::eOk) state.SkipWithError(err.c_str());
  int64_t bytes = 0;
  for (auto _ : state) {
    DxfDocumentWriter w(&db);
    if (!w.build()) state.SkipWithError(w.error().c_str());
    bytes = static_cast<int64_t>(w.data().size());
    benchmark::DoNotOptimize(w.data().data());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_WriteDxfInMemory)->Unit(benchmark::kMillisecond);

void BM_WriteDxfFile(benchmark::State& state) {
  AcDbDatabase db(false);
  std::string err;
  if (db.readDxfFile(benchFile(), &err) != Acad::eOk) state.SkipWithError(err.c_str());
  std::string out = std::filesystem::path(benchFile()).parent_path() / "written.dxf";
  for (auto _ : state)
    if (db.writeDxfFile(out, &err) != Acad::eOk) state.SkipWithError(err.c_str());
  // The size is asked for after the loop, once the file exists; the last one written stands for
  // every iteration.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(out)));
}
BENCHMARK(BM_WriteDxfFile)->Unit(benchmark::kMillisecond);

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// One clock reading ends the read and starts the write, and the file sizes are taken outside both
// spans. A megabyte is 1e6 bytes: 50 MB read in 0.5 s prints as 100.0 MB/s.
int timeOnce(const std::string& in, const std::string& out) {
  double inMb = static_cast<double>(std::filesystem::file_size(in)) / 1e6;
  AcDbDatabase db(false);
  std::string err;
  auto t0 = std::chrono::steady_clock::now();
  if (db.readDxfFile(in, &err) != Acad::eOk) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  auto t1 = std::chrono::steady_clock::now();
  if (db.writeDxfFile(out, &err) != Acad::eOk) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  auto t2 = std::chrono::steady_clock::now();
  double outMb = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
  std::printf("host  read %.3f s (%.1f MB/s)  write %.3f s (%.1f MB/s)\n", seconds(t0, t1), inMb / seconds(t0, t1),
              seconds(t1, t2), outMb / seconds(t1, t2));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--generate") == 0) {
    int count = argc >= 4 ? std::atoi(argv[3]) : kEntities;
    std::string minimal = std::string(argv[2]) + ".minimal";
    std::ofstream(minimal, std::ios::binary) << minimalDrawing(count);
    AcDbDatabase db(false);
    std::string err;
    // The write runs only after a good read, so err tells of the step that failed. The
    // intermediate file goes either way.
    bool ok = db.readDxfFile(minimal, &err) == Acad::eOk && db.writeDxfFile(argv[2], &err) == Acad::eOk;
    std::filesystem::remove(minimal);
    if (!ok) std::fprintf(stderr, "%s\n", err.c_str());
    return ok ? 0 : 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "--time") == 0) return timeOnce(argv[2], argv[3]);
  // Initialize takes the flags it knows out of argv, so what is left is unknown. A --time with the
  // wrong number of files also ends here, with status 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
