// The page's options, taken from its address (?card=mono&fps=50&no-ems) and read by the
// presentation's own option table, so that they mean and check exactly what the command line's
// do. Options that only make sense for a process (exports, window size, terminal output) are
// refused with a one-line reason.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "apps/intro_options.h"

namespace web_page {

// `args` as the page sends them: "--name" and "value" items, one per line.
std::optional<apps::IntroOptions> page_options(const std::string& args, std::string& error);

// The machine the page's runs use: the options' card, memory and pace, the files the page put in
// `data_directory` found from any current directory.
platform::MachineConfig page_machine(const apps::IntroOptions& options,
                                     const std::string& data_directory);

}  // namespace web_page
