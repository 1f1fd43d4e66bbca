// SDL2, loaded when the first window or audio device is wanted rather than when the program
// starts: offline exports, traces and --version then start without it and the fifty-odd shared
// libraries it brings (display servers, sound servers, input), which cost more than the work of
// a short run. The compiler still checks every call against SDL's own declarations.
#pragma once

#include <SDL.h>

#include <string>

namespace platform::host {

// The SDL functions the host calls, under their names without the SDL_ prefix.
#define KALVOR_SDL_FUNCTIONS(X)                                                                         \
  X(CloseAudioDevice) X(CreateRenderer) X(CreateTexture) X(CreateWindow) X(DestroyRenderer)            \
  X(DestroyTexture) X(DestroyWindow) X(GetCurrentVideoDriver) X(GetDisplayUsableBounds) X(GetError)    \
  X(GetRendererOutputSize) X(GetTicks) X(GetWindowFlags) X(GetWindowSize) X(InitSubSystem)             \
  X(LockAudioDevice) X(OpenAudioDevice) X(PauseAudioDevice) X(PollEvent) X(Quit) X(QuitSubSystem)      \
  X(RenderClear) X(RenderCopy) X(RenderPresent) X(SetHint) X(SetRenderDrawColor)                       \
  X(SetTextureBlendMode) X(SetWindowFullscreen) X(ShowCursor) X(UnlockAudioDevice) X(UpdateTexture)

struct SdlLibrary {
#define KALVOR_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
  KALVOR_SDL_FUNCTIONS(KALVOR_SDL_POINTER)
#undef KALVOR_SDL_POINTER
};

// The library, loaded on the first call and kept for the life of the process; nullptr, with
// the reason in `error`, when it is not installed or lacks a function.
const SdlLibrary* load_sdl(std::string& error);

}  // namespace platform::host
