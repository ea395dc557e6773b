#include "host/ed/adscodes.h"

// Text-valued types own their string; every other type is plain data.
// Text-valued buffers own their string: RTSTR and the text group codes of
// filter and extended-data lists.
static bool ownsText(int type) {
  return type == RTSTR || (type >= 0 && type <= 9) || (type >= 1000 && type <= 1003);
}

resbuf* acutNewRb(int type) {
  resbuf* rb = new resbuf;
  rb->rbnext = nullptr;
  rb->restype = static_cast<short>(type);
  rb->resval.rpoint[0] = rb->resval.rpoint[1] = rb->resval.rpoint[2] = 0.0;
  if (ownsText(type)) rb->resval.rstring = nullptr;
  return rb;
}

int acutRelRb(resbuf* rb) {
  while (rb) {
    resbuf* next = rb->rbnext;
    if (ownsText(rb->restype) && rb->resval.rstring) acutDelBuffer(rb->resval.rstring);
    delete rb;
    rb = next;
  }
  return RTNORM;
}
