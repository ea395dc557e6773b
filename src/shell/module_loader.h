// Loading a module: the system loader, then the module's entry point with the
// host's application messages.
#pragma once
#include <string>

#include "host/ed/app.h"

class LoadedModule {
 public:
  // Loads the library and checks its exports; false with a message.
  bool load(const std::string& path, std::string& error);
  // kInitAppMsg / kUnloadAppMsg; the packet is the module's handle.
  void init();
  void unload();
  bool loaded() const { return mHandle != nullptr; }

 private:
  void* mHandle = nullptr;
  // The module's entry point as it is defined: a call through any other
  // function type is undefined.
  using EntryPoint = AcRx::AppRetCode (*)(AcRx::AppMsgCode, void*);
  EntryPoint mEntry = nullptr;
  bool mRunning = false;
};

// "vqFragmo.so" in the folder of the running drafthost.
std::string defaultModulePath();
