#include "contour/linear_jig.h"

#include <cmath>

#include "command/message_catalog.h"
#include "host/ed/aced.h"
#include "host/ge/circarc2d.h"
#include "host/ge/lineseg2d.h"

namespace {

constexpr double kUnset = -999999999.9;
const AcGePoint3d kUnsetPoint(kUnset, kUnset, kUnset);

bool isUnset(const AcGePoint3d& p) { return p.x == p.y && p.x == kUnset; }

AcGePoint2d polar(const AcGePoint2d& from, double angle, double dist) {
  return {from.x + dist * std::cos(angle), from.y + dist * std::sin(angle)};
}

double angleOf(const AcGePoint2d& a, const AcGePoint2d& b) { return (b - a).angle(); }

}  // namespace

double tangentArcBulge(double t, const AcGePoint3d& s3, const AcGePoint3d& e3) {
  const AcGePoint2d s = s3.convert2d(), e = e3.convert2d();
  const double c = angleOf(s, e);
  if (t == c) return 0.0;
  // The angle between the direction t and the chord, measured between the
  // segment that arrives at S along t and the chord.
  AcGeLineSeg2d arriving(polar(s, t - M_PI, 10.0), s);
  AcGeLineSeg2d chord(s, e);
  const double phi = arriving.direction().angleTo(chord.direction());
  const double a = 2.0 * phi;
  double d = c > t ? a : -a;
  if ((t < M_PI && c >= t + M_PI && c <= 2.0 * M_PI) || (t >= M_PI && t < 2.0 * M_PI && c <= t - M_PI)) d = -d;
  return std::tan(d * 0.25);
}

double threePointArcBulge(const AcGePoint3d& s, const AcGePoint3d& m, const AcGePoint3d& e) {
  AcGeCircArc2d arc(s.convert2d(), m.convert2d(), e.convert2d());
  double theta = arc.endAng() - arc.startAng();
  double b = std::tan(theta / 4.0);
  return arc.isClockWise() ? -b : b;
}

double arcEndTangentAngle(const AcGeCircArc2d& arc) {
  double toEnd = angleOf(arc.center(), arc.endPoint());
  return arc.isClockWise() ? toEnd - M_PI / 2.0 : toEnd + M_PI / 2.0;
}

acadLinearJig::acadLinearJig(AcDbPolyline* pl, const std::wstring& locale) : localeName(locale), polyline(pl) {}

bool acadLinearJig::russian() const { return isRussianLocale(localeName); }

int acadLinearJig::askStartPoint(AcGePoint3d& start) {
  ads_point p;
  int rc = acedGetPoint(nullptr, russian() ? L"\nНачальная точка: " : L"\nSpecify start point: ", p);
  if (rc == RTNORM) {
    resbuf from, to;
    from.restype = to.restype = RTSHORT;
    from.rbnext = to.rbnext = nullptr;
    from.resval.rint = 1;
    to.resval.rint = 0;
    ads_point w;
    acedTrans(p, &from, &to, 0, w);
    start = AcGePoint3d(w[0], w[1], w[2]);
  }
  return rc;
}

void acadLinearJig::runJig() {
  const bool ru = russian();
  const ACHAR* nextPrompt = ru ? L"\nСледующая точка или [Дуга/Замкнуть/Отменить]: "
                               : L"\nSpecify next point or [Arc/Close/Undo]: ";
  const ACHAR* arcPrompt = ru ? L"\nКонечная точка дуги или [Вторая/Линейный/Замкнуть/Отменить]: "
                              : L"\nSpecify endpoint of arc [Second pt/Line/CLose/Undo]: ";
  const ACHAR* arcEndPrompt = ru ? L"\nКонечная точка дуги: " : L"\nSpecify end point of arc: ";
  const ACHAR* secondPrompt = ru ? L"\nВторая точка дуги: " : L"\nSpecify second point on arc: ";

  AcGePoint3d start;
  if (askStartPoint(start) != RTNORM) {
    cancelled = true;
    return;
  }
  secondPoint = kUnsetPoint;
  polyline->addVertexAt(0, start.convert2d(), 0.0, -1.0, -1.0, 0);
  polyline->addVertexAt(1, start.convert2d(), 0.0, -1.0, -1.0, 0);
  currentPoint = start;
  mode = 0;
  arcStep = 0;

  DragStatus status = kNormal;
  while (status == kNormal) {
    lastKeyword = 0;
    if (mode == 0) setDispPrompt(nextPrompt);
    else if (arcStep == 0) setDispPrompt(isUnset(secondPoint) ? arcPrompt : arcEndPrompt);
    else setDispPrompt(secondPrompt);
    pointTaken = 0;
    status = drag();
    if (status == kNormal && pointTaken == 1) {
      if (arcStep == 0) {
        const unsigned int n = polyline->numVerts();
        AcGePoint2d moving;
        polyline->getPointAt(n - 1, moving);
        polyline->addVertexAt(n, moving, 0.0, -1.0, -1.0, 0);
        secondPoint = kUnsetPoint;
      }
      arcStep = 0;
    }
    if (status == kOther && lastKeyword != 0) status = kNormal;
  }
  polyline->removeVertexAt(polyline->numVerts() - 1);
  if (polyline->numVerts() < 2 || status == kCancel) {
    cancelled = true;
    return;
  }
  append();
}

AcEdJig::DragStatus acadLinearJig::sampler() {
  DragStatus status = kNoChange;
  setUserInputControls(static_cast<UserInputControls>(2689));
  setSpecialCursorType(kRubberBand);
  AcGePoint3d p;
  if (mode == 0 && arcStep == 0) status = takeStraightPoint(p);
  else if (mode == 1 && arcStep == 0) status = takeArcEndPoint(p);
  else if (mode == 1 && arcStep == 4) status = takeSecondPoint(p);
  if (status == kNormal) {
    currentPoint = p;
    pointTaken = 1;
  }
  if (status >= 1 && status <= 30) {
    status = handleKeyword(status);
    pointTaken = 0;
  }
  return status;
}

AcEdJig::DragStatus acadLinearJig::takeStraightPoint(AcGePoint3d& p) {
  setKeywordList(russian() ? L"Д З О U" : L"A C UN U");
  const unsigned int n = polyline->numVerts();
  AcGePoint3d moving, lastFixed;
  polyline->getPointAt(n - 1, moving);
  polyline->getPointAt(n - 2, lastFixed);
  DragStatus status = acquirePoint(p, lastFixed);
  if (status == kNormal && !(p != moving)) status = kNoChange;
  bulge = 0.0;
  return status;
}

AcEdJig::DragStatus acadLinearJig::takeArcEndPoint(AcGePoint3d& p) {
  setKeywordList(russian() ? L"В Л З О U" : L"S L CL UN U");
  const unsigned int n = polyline->numVerts();
  AcGePoint3d moving, lastFixed;
  polyline->getPointAt(n - 1, moving);
  polyline->getPointAt(n - 2, lastFixed);
  DragStatus status = acquirePoint(p, lastFixed);
  if (status == kNormal && !(p != moving)) status = kNoChange;

  const bool haveSecond = !isUnset(secondPoint);
  // The segment before the one being drawn decides the tangent.
  const int before = static_cast<int>(n) - 3;
  const AcDbPolyline::SegType type = before >= 0 ? polyline->segType(static_cast<unsigned int>(before))
                                                 : AcDbPolyline::kEmpty;
  switch (type) {
    case AcDbPolyline::kLine:
    case AcDbPolyline::kPoint:
    case AcDbPolyline::kEmpty: {
      AcGeLineSeg2d seg;
      Acad::ErrorStatus es = before >= 0 ? polyline->getLineSegAt(static_cast<unsigned int>(before), seg)
                                         : Acad::eInvalidIndex;
      if (es == Acad::eInvalidIndex) {
        if (!haveSecond) {
          AcGePoint3d first;
          polyline->getPointAt(0, first);
          bulge = tangentArcBulge(0.0, first, p);
        } else {
          bulge = threePointArcBulge(lastFixed, secondPoint, p);
        }
      } else if (!haveSecond) {
        bulge = tangentArcBulge(seg.direction().angle(), AcGePoint3d(seg.endPoint(), 0.0), p);
      } else {
        bulge = threePointArcBulge(lastFixed, secondPoint, p);
      }
      break;
    }
    case AcDbPolyline::kArc: {
      AcGeCircArc2d arc;
      polyline->getArcSegAt(static_cast<unsigned int>(before), arc);
      if (!haveSecond) {
        const AcGePoint2d end = arc.endPoint();
        AcGeLineSeg2d tangent(end, polar(end, arcEndTangentAngle(arc), 10.0));
        bulge = tangentArcBulge(tangent.direction().angle(), AcGePoint3d(end, 0.0), p);
      } else {
        bulge = threePointArcBulge(lastFixed, secondPoint, p);
      }
      break;
    }
    case AcDbPolyline::kCoincident:
      break;
  }
  return status;
}

AcEdJig::DragStatus acadLinearJig::takeSecondPoint(AcGePoint3d& p) {
  const unsigned int n = polyline->numVerts();
  AcGePoint3d moving;
  polyline->getPointAt(n - 1, moving);
  DragStatus status = acquirePoint(p, moving);
  if (p != moving) secondPoint = p;
  else if (status == kNormal) status = kNoChange;
  bulge = 0.0;
  return status;
}

bool acadLinearJig::update() {
  const unsigned int n = polyline->numVerts();
  polyline->setPointAt(n - 1, currentPoint.convert2d());
  polyline->setBulgeAt(n - 2, mode == 0 ? 0.0 : bulge);
  return true;
}

AcEdJig::DragStatus acadLinearJig::handleKeyword(int number) {
  lastKeyword = number;
  // More than two vertices: at least two fixed ones besides the moving one.
  const bool enough = polyline->numVerts() > 2;
  if (mode == 0) {
    switch (number) {
      case 1:
        mode = 1;
        arcStep = 0;
        break;
      case 2:
        mode = 0;
        arcStep = 0;
        if (enough) polyline->setClosed(true);
        lastKeyword = 0;
        break;
      case 3:
      case 4:
        mode = 0;
        arcStep = 0;
        if (enough) polyline->removeVertexAt(polyline->numVerts() - 2);
        break;
      default:
        break;
    }
  } else {
    switch (number) {
      case 1:
        mode = 1;
        arcStep = 4;
        break;
      case 2:
        mode = 0;
        arcStep = 0;
        break;
      case 3:
        mode = 1;
        arcStep = 0;
        if (enough) polyline->setClosed(true);
        lastKeyword = 0;
        break;
      case 4:
      case 5:
        mode = 1;
        if (enough) polyline->removeVertexAt(polyline->numVerts() - 2);
        break;
      default:
        break;
    }
  }
  return kOther;
}
