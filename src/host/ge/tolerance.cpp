/*
 * Defines the process-wide tolerance object, which starts with AcGeTol's default values.
 */
#include "host/ge/tolerance.h"

AcGeTol AcGeContext::gTol;
