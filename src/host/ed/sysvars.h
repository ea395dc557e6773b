// System variables and environment values.
//
// Session variables live in the editor (CMDECHO, PICKBOX, PLINECONVERTMODE,
// LASTPOINT ...); view and UCS variables are read from the current view and
// UCS; every other name is looked up as a drawing header variable ("$NAME"),
// typed by its group code. An unknown name answers RTERROR.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "host/ed/adscodes.h"

// Fills rb (type and value; a text value is a new buffer that acutRelRb or
// acutDelBuffer releases).
int acedGetVar(const ACHAR* name, resbuf* rb);
int acedSetVar(const ACHAR* name, const resbuf* rb);

// Environment values: text by name, kept for the session ("MaxHatch").
int acedSetEnv(const ACHAR* name, const ACHAR* value);
int acedGetEnv(const ACHAR* name, ACHAR* value, size_t size);

namespace vqed {
// Convenience for the host's own code.
int getShortVar(const char* name, int dflt);
void setShortVar(const char* name, int value);
std::wstring envValue(const std::wstring& name);  // empty when unset
// Called after every successful acedSetVar (tests record the calls).
void setSysVarObserver(std::function<void(const std::wstring& name, const resbuf& value)> fn);
}  // namespace vqed
