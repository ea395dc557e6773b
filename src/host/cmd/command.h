// Running commands: acedCommandS runs a command with its arguments to its end
// inside the call; the command loop runs what is typed at "Command: ".
#pragma once
#include <string>

#include "host/ed/adscodes.h"

// Arguments: pairs of a type and a value ending with RTNONE: RTSTR (text; ""
// is Enter, "\\" pauses for the user's reply), RT3DPOINT/RTPOINT (ads_point,
// current UCS), RTREAL, RTSHORT, RTLONG, RTPICKS (a selection set), RTENAME.
// The first text names the command. With CMDECHO 0 the command's prompts and
// echoes are not shown; the user's replies to pauses are. RTNORM when the
// command completed, RTCAN when it was cancelled or ran out of arguments,
// RTERROR for an unknown command.
int acedCommandS(int rtype, ...);

namespace vqed {
// Runs one command by name; RTNORM, RTCAN, or RTERROR when unknown.
int runCommand(const std::wstring& name);
// Reads and runs commands at the "Command: " prompt until the input ends.
// The first prompt is "Command: ", every later one "\nCommand: ".
void runCommandLoop();
}  // namespace vqed
