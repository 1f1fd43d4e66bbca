#include "page_run.h"

#include <emscripten.h>

#include "platform/host/pc_keys.h"

namespace web_page {

namespace {
platform::host::web::WebHost* current_host = nullptr;
std::string last_message;
}  // namespace

PageRun::PageRun(platform::host::web::WebHost& host) {
  current_host = &host;
  last_message.clear();
}
PageRun::~PageRun() { current_host = nullptr; }

bool running() { return current_host != nullptr; }
void set_message(std::string message) { last_message = std::move(message); }

}  // namespace web_page

// What the page calls while a run is suspended (none of these suspends).
extern "C" {

EMSCRIPTEN_KEEPALIVE void web_key(int ascii) {
  if (web_page::current_host && ascii > 0 && ascii < 0x80) {
    web_page::current_host->push_key(platform::host::pc_key(static_cast<uint8_t>(ascii)));
  }
}

EMSCRIPTEN_KEEPALIVE void web_stop() {
  if (web_page::current_host) web_page::current_host->request_stop();
}

// The seek keys (0: Right, the next scene start; 1: Left, back; 2: Home, the start) and a click
// `x` device pixels into the timeline bar of `width` x `height`.
EMSCRIPTEN_KEEPALIVE void web_seek_key(int key) {
  using platform::host::SeekKey;
  static constexpr SeekKey KEYS[] = {SeekKey::Next, SeekKey::Previous, SeekKey::Home};
  if (web_page::current_host && key >= 0 && key < 3) web_page::current_host->seek_key(KEYS[key]);
}

EMSCRIPTEN_KEEPALIVE void web_seek_click(int x, int width, int height) {
  if (web_page::current_host) web_page::current_host->seek_click(x, width, height);
}

// Pauses (1) or resumes (0) the run; gives whether it is paused now.
EMSCRIPTEN_KEEPALIVE int web_pause(int on) {
  if (!web_page::current_host) return 0;
  web_page::current_host->pause(on != 0);
  return web_page::current_host->paused() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void web_step() {
  if (web_page::current_host) web_page::current_host->step_frame();
}

EMSCRIPTEN_KEEPALIVE const char* web_last_message() { return web_page::last_message.c_str(); }

}  // extern "C"
