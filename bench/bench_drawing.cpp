// Drawings for the whole-run and peer benchmarks: random curves in a square
// and a closed contour around its middle, written as a complete DXF file. The
// contour's handle goes to stdout, for the script that picks it.
//
//   bench_drawing OUT [--objects N] [--contour V] [--shape star|wave]
//                     [--mix lines-arcs|all] [--size S] [--seed K]
//
// --shape star: V vertices alternating between radii 0.30 S and 0.36 S (the
//   spiky star of the measurements); wave: r = 0.33 S + 0.03 S sin 8a, the
//   same shape whatever V (a finely flattened smooth contour).
// --mix lines-arcs: lines (length up to 0.05 S, any direction) and arcs
//   (radius 0.005 S to 0.05 S); all: lines, arcs, circles, bulged polylines,
//   splines and texts in equal shares.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "host/db/curves/dbarc.h"
#include "host/db/curves/dbcircle.h"
#include "host/db/curves/dbline.h"
#include "host/db/curves/dbpolyline.h"
#include "host/db/curves/dbspline.h"
#include "host/db/database.h"
#include "host/db/ents/ents_text.h"
#include "host/db/symtab.h"

namespace {

struct Options {
  std::string out;
  long objects = 100000;
  int contour = 1000;
  bool star = true;
  bool all = false;
  double size = 1000.0;
  unsigned seed = 1;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--objects" && (v = value())) o.objects = std::atol(v);
    else if (a == "--contour" && (v = value())) o.contour = std::atoi(v);
    else if (a == "--shape" && (v = value())) o.star = std::strcmp(v, "wave") != 0;
    else if (a == "--mix" && (v = value())) o.all = std::strcmp(v, "all") == 0;
    else if (a == "--size" && (v = value())) o.size = std::atof(v);
    else if (a == "--seed" && (v = value())) o.seed = static_cast<unsigned>(std::atol(v));
    else if (a[0] != '-' && o.out.empty()) o.out = a;
    else return false;
  }
  return !o.out.empty() && o.objects >= 0 && o.contour >= 3 && o.size > 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: bench_drawing OUT [--objects N] [--contour V] [--shape star|wave] "
                 "[--mix lines-arcs|all] [--size S] [--seed K]\n");
    return 2;
  }
  AcDbDatabase db(true);
  AcDbBlockTableRecord* ms = nullptr;
  {
    AcDbBlockTable* bt = nullptr;
    if (acdbOpenObject(bt, db.blockTableId(), AcDb::kForRead) != Acad::eOk) return 1;
    if (bt->getAt(L"*Model_Space", ms, AcDb::kForWrite) != Acad::eOk) {
      bt->close();
      return 1;
    }
    bt->close();
  }
  std::mt19937_64 rng(o.seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double S = o.size, pi = 3.14159265358979323846;
  auto add = [&](AcDbEntity* e) {
    AcDbObjectId id;
    if (ms->appendAcDbEntity(id, e) != Acad::eOk) {
      delete e;
      return id;
    }
    e->close();
    return id;
  };
  auto at = [&]() { return AcGePoint3d(S * unit(rng), S * unit(rng), 0.0); };

  const int kinds = o.all ? 6 : 2;
  for (long i = 0; i < o.objects; ++i) {
    const AcGePoint3d c = at();
    const double a = 2.0 * pi * unit(rng);
    switch (i % kinds) {
      case 0: {
        double len = 0.05 * S * unit(rng);
        add(new AcDbLine(c, c + AcGeVector3d(std::cos(a), std::sin(a), 0.0) * len));
        break;
      }
      case 1:
        add(new AcDbArc(c, S * (0.005 + 0.045 * unit(rng)), a, a + 0.3 + 2.5 * unit(rng)));
        break;
      case 2:
        add(new AcDbCircle(c, AcGeVector3d::kZAxis, S * (0.002 + 0.02 * unit(rng))));
        break;
      case 3: {
        auto* pl = new AcDbPolyline(6);
        for (unsigned k = 0; k < 6; ++k) {
          AcGePoint2d p(c.x + 0.01 * S * k * std::cos(a) + 0.004 * S * unit(rng),
                        c.y + 0.01 * S * k * std::sin(a) + 0.004 * S * unit(rng));
          pl->addVertexAt(k, p, k % 2 ? 0.4 : -0.25);
        }
        add(pl);
        break;
      }
      case 4: {
        AcGePoint3dArray ctrl;
        for (int k = 0; k < 6; ++k)
          ctrl.append(AcGePoint3d(c.x + 0.008 * S * k * std::cos(a) + 0.006 * S * unit(rng),
                                  c.y + 0.008 * S * k * std::sin(a) + 0.006 * S * unit(rng), 0.0));
        add(new AcDbSpline(3, false, false, false, ctrl, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, {}));
        break;
      }
      default: {
        std::wstring text = L"Part " + std::to_wstring(i);
        auto* t = new AcDbText(c, text.c_str());
        t->setHeight(0.004 * S);
        add(t);
        break;
      }
    }
  }

  auto* contour = new AcDbPolyline(static_cast<unsigned>(o.contour));
  for (int k = 0; k < o.contour; ++k) {
    double a = 2.0 * pi * k / o.contour;
    double r = o.star ? (k % 2 ? 0.30 : 0.36) * S : (0.33 + 0.03 * std::sin(8.0 * a)) * S;
    contour->addVertexAt(static_cast<unsigned>(k), AcGePoint2d(0.5 * S + r * std::cos(a), 0.5 * S + r * std::sin(a)));
  }
  contour->setClosed(true);
  AcDbObjectId contourId = add(contour);
  ms->close();

  std::string err;
  if (db.writeDxfFile(o.out, &err) != Acad::eOk) {
    std::fprintf(stderr, "bench_drawing: %s\n", err.c_str());
    return 1;
  }
  std::printf("%llX\n", static_cast<unsigned long long>(contourId.handle().value()));
  return 0;
}
