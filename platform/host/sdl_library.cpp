#include "platform/host/sdl_library.h"

#include <dlfcn.h>

namespace platform::host {

namespace {

// The name under which the runtime package installs SDL2 (the unversioned name comes only with
// the development package).
constexpr const char* LIBRARY = "libSDL2-2.0.so.0";

struct Loaded {
  SdlLibrary library;
  std::string error;
};

Loaded load() {
  Loaded l;
  void* handle = dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    l.error = std::string("cannot load SDL2 (") + dlerror() + ")";
    return l;
  }
#define KALVOR_SDL_LOOK_UP(name)                                                                       \
  l.library.name = reinterpret_cast<decltype(l.library.name)>(dlsym(handle, "SDL_" #name));            \
  if (!l.library.name && l.error.empty()) l.error = std::string(LIBRARY) + " has no SDL_" #name;
  KALVOR_SDL_FUNCTIONS(KALVOR_SDL_LOOK_UP)
#undef KALVOR_SDL_LOOK_UP
  return l;  // the handle stays open: SDL's threads and callbacks outlive any one host
}

}  // namespace

const SdlLibrary* load_sdl(std::string& error) {
  static const Loaded loaded = load();
  error = loaded.error;
  return loaded.error.empty() ? &loaded.library : nullptr;
}

}  // namespace platform::host
