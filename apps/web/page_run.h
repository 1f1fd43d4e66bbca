// The run the page has going (one at a time): the host it runs on, for the page's keys and its
// stop request, and the one line that says how the last run ended.
#pragma once

#include <string>

#include "platform/host/web/web_host.h"

namespace web_page {

// Binds `host` as the page's run for the lifetime of the object.
class PageRun {
 public:
  explicit PageRun(platform::host::web::WebHost& host);
  ~PageRun();
  PageRun(const PageRun&) = delete;
  PageRun& operator=(const PageRun&) = delete;
};

// True while a run is going.
bool running();
void set_message(std::string message);

}  // namespace web_page
