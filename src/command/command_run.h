// One run of the command vq_snipta, from the first prompt to the last message.
#pragma once
#include <string>

#include "host/ed/adscodes.h"
#include "host/ge/vector3d.h"

// The command function registered with the host.
void vqSniptaCommand();

// Small operations of the run.
std::wstring settingsFilePath();
std::wstring helpFolderPath(const std::wstring& localeName);
int setCmdEcho(bool on);
bool isTileModeOn();
resbuf* toPointResbufList(AcGePoint3dArray points);
int zoomToWindow(const AcGePoint3d& lowerLeftUcs, const AcGePoint3d& upperRightUcs);
int zoomPrevious();
// The product locale's name, "en-US" unless the host names another.
std::wstring productLocaleName();
