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

EMSCRIPTEN_KEEPALIVE const char* web_last_message() { return web_page::last_message.c_str(); }

}  // extern "C"
