// The host's command-line ("ads") layer: entity and selection-set names,
// points, matrices, result buffers and the result codes of every editor call.
#pragma once
#include <cstdint>

#include "host/db/acstring.h"

using ads_real = double;
using ads_name = int64_t[2];
using ads_point = double[3];
using ads_matrix = double[4][4];
using ads_pointp = double*;
using ads_namep = int64_t*;

enum { X = 0, Y = 1, Z = 2, T = 3 };

// A linked list of typed values: arguments of commands, filters, variables.
struct resbuf {
  resbuf* rbnext;
  short restype;
  union {
    double rreal;
    double rpoint[3];
    short rint;
    int32_t rlong;
    ACHAR* rstring;
    int64_t rlname[2];
  } resval;
};

// Result codes of the editor calls.
constexpr int RTNORM = 5100;
constexpr int RTNONE = 5000;
constexpr int RTREAL = 5001;
constexpr int RTPOINT = 5002;
constexpr int RTSHORT = 5003;
constexpr int RTANG = 5004;
constexpr int RTSTR = 5005;
constexpr int RTENAME = 5006;
constexpr int RTPICKS = 5007;
constexpr int RTORINT = 5008;
constexpr int RT3DPOINT = 5009;
constexpr int RTLONG = 5010;
constexpr int RTLB = 5016;
constexpr int RTLE = 5017;
constexpr int RTDXF0 = 5020;
constexpr int RTERROR = -5001;
constexpr int RTCAN = -5002;
constexpr int RTREJ = -5003;
constexpr int RTFAIL = -5004;
constexpr int RTKWORD = -5005;
constexpr int RTINPUTTRUNCATED = -5008;

// acedInitGet control bits.
constexpr int RSG_NONULL = 1;
constexpr int RSG_NOZERO = 2;
constexpr int RSG_NONEG = 4;
constexpr int RSG_NOLIM = 8;
constexpr int RSG_GETZ = 16;
constexpr int RSG_DASH = 32;
constexpr int RSG_2D = 64;
constexpr int RSG_OTHER = 128;

// A new buffer of the given type (value zeroed, no successor); null for an
// invalid type. Text values (RTSTR) are owned by the buffer.
resbuf* acutNewRb(int type);
// Releases a whole list, with the text it owns.
int acutRelRb(resbuf* rb);

// Copies of points and names (the host's macros as functions).
inline void ads_point_set(const ads_point from, ads_point to) {
  to[0] = from[0];
  to[1] = from[1];
  to[2] = from[2];
}
inline void ads_name_set(const ads_name from, ads_name to) {
  to[0] = from[0];
  to[1] = from[1];
}
inline void ads_name_clear(ads_name n) { n[0] = n[1] = 0; }
inline bool ads_name_nil(const ads_name n) { return n[0] == 0 && n[1] == 0; }
inline bool ads_name_equal(const ads_name a, const ads_name b) { return a[0] == b[0] && a[1] == b[1]; }
