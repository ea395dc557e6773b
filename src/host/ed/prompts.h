// The prompts of the command line. Each prints its prompt as given, reads a
// reply (a script line, a terminal line, or a token of acedCommandS), echoes
// it after the prompt and answers with the host's result codes: RTNORM,
// RTNONE (Enter), RTCAN (ESC, or the end of the input), RTKWORD (a keyword of
// the last acedInitGet, or any text under RSG_OTHER; acedGetInput gives it).
// A reply that fits nothing prints the host's complaint and asks again.
#pragma once
#include <cstddef>
#include <string_view>

#include "host/ed/adscodes.h"
#include "host/ge/vector3d.h"

int acedInitGet(int flags, const ACHAR* keywordList);
// Copies the keyword (or text) of the last RTKWORD answer; the buffer holds
// at least 133 characters, as the host requires.
int acedGetInput(ACHAR* buffer);
// Points are typed "x,y" or "x,y,z" in the current UCS; "@dx,dy[,dz]" is
// relative to the base point (or the last point), "@d<a" polar (degrees).
int acedGetPoint(const ads_point base, const ACHAR* prompt, ads_point result);
int acedGetReal(const ACHAR* prompt, double* result);
int acedGetInt(const ACHAR* prompt, int* result);
// cronly non-zero: blanks belong to the text and only Enter ends it.
int acedGetString(int cronly, const ACHAR* prompt, ACHAR* result, size_t size = 133);
int acedGetKword(const ACHAR* prompt, ACHAR* result, size_t size = 133);
// An entity by a point (the topmost under it within PICKBOX) or "#HANDLE";
// a point that finds nothing prints "Nothing selected." and asks again; Enter
// answers RTERROR, as the host does.
int acedEntSel(const ACHAR* prompt, ads_name entity, ads_point point);

namespace vqed {
// Relative and polar forms of a typed point, against a base in the UCS.
bool parseUserPoint(std::string_view text, const AcGePoint3d* base, AcGePoint3d& out);
}  // namespace vqed
