// The module's own file, as the system loader knows it.
#pragma once
#include <string>

std::wstring moduleFileName();
