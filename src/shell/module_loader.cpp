#include "module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "host/ed/app.h"

bool LoadedModule::load(const std::string& path, std::string& error) {
  // RTLD_GLOBAL: what the module exports is visible to what it loads in turn.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!h) {
    const char* why = dlerror();
    error = why ? why : (path + ": cannot be loaded");
    return false;
  }
  void* version = dlsym(h, "acrxGetApiVersion");
  void* entry = dlsym(h, "acrxEntryPoint");
  if (!version || !entry) {
    error = path + ": not a module (" + (!entry ? "acrxEntryPoint" : "acrxGetApiVersion") + " is missing)";
    dlclose(h);
    return false;
  }
  mHandle = h;
  mEntry = reinterpret_cast<EntryPoint>(entry);
  reinterpret_cast<int (*)(int)>(version)(0);
  return true;
}

void LoadedModule::init() {
  if (!mEntry || mRunning) return;
  mEntry(AcRx::kInitAppMsg, mHandle);
  mRunning = true;
}

void LoadedModule::unload() {
  if (!mEntry || !mRunning) return;
  mEntry(AcRx::kUnloadAppMsg, mHandle);
  mRunning = false;
  // The library stays mapped until the process ends: objects it made (a
  // reactor, a registered class) may still be reached while the host shuts down.
}

std::string defaultModulePath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string exe(buf, static_cast<size_t>(n));
  size_t slash = exe.find_last_of('/');
  return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/vqFragmo.so";
}
