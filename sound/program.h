// The sound system run as a program of its own, as the stand-alone player is built: the program's
// code and data are the sound system's, its segment is the PSP's (the entry table at 100h), and
// the program keeps only its own block so that the sound system can allocate the rest.
//
// Hosts that play a module this way (the player's render and trace, the benchmarks, the
// conformance tool, the tests) all go through play_module, so the start-up, the place of the
// module's name and the checks on it are the same for every one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace sound {

constexpr uint16_t PROGRAM_PARAGRAPHS = 0x200;  // the PSP included
// A host's module name sits above the sound system's own data and runs at most to the end of
// the program's block: room for names longer than the sound system's 64-character buffer.
constexpr uint16_t MODULE_NAME_OFFSET = 0x1000;

platform::ProgramImage program_image(uint16_t paragraphs = PROGRAM_PARAGRAPHS);

// At the program's entry (DS = the PSP): shrink the block to `paragraphs`, install the entries.
// Gives the sound system's segment.
uint16_t start_program(const platform::Regs& entry, uint16_t paragraphs = PROGRAM_PARAGRAPHS);

// Entry n of the installed table, called far as a host calls it.
platform::Regs call_entry(uint8_t n, platform::Regs regs = {});

// Copies `name` and its terminating zero to segment:offset and gives DS:DX pointing at it, or
// nothing when the copy would reach `end` (an offset in the same segment: the end of the room).
std::optional<platform::Regs> place_name(uint16_t segment, uint16_t offset, uint32_t end, std::string_view name);

// The longest module name play_module takes: its zero fills the program's block.
constexpr size_t LONGEST_MODULE_NAME = PROGRAM_PARAGRAPHS * 16u - MODULE_NAME_OFFSET - 1;

enum class PlayResult { Played, NameTooLong, NotAModule, NoCard };

// Why a play did not happen, in the words every binary uses ("" when it played).
std::string_view play_failure_text(PlayResult result);

// The first half of a play, run in the program (at its entry): a fresh sound state, the start-up,
// the module's name, the stand-alone player's rate and volumes, INIT, load, `loaded` (if any; it
// sees the module loaded before START, which already runs the first ticks), START. Played when
// the module is playing now: end_play then ends it.
PlayResult begin_play(const platform::Regs& entry, std::string_view dos_name, const std::function<void()>& loaded);
// STOP, RELEASE.
void end_play();

// What a host does while the module plays.
template <typename Step = std::function<bool()>>
struct PlayHooks {
  // After the module has loaded, before START (START already runs the first ticks).
  std::function<void()> loaded;
  // One step of the host's loop: lets machine time run (platform::idle) and says whether to go
  // on. The play ends (STOP, RELEASE) at the first false. A render steps once per idle: a host
  // that counts instructions gives its lambda's own type (PlayHooks<decltype(step)>), so that
  // the loop below calls it inline rather than through a std::function.
  Step step;
};

// Runs the sound system as a program on `machine` and plays `dos_name` (a file name as DOS sees
// it in the machine's current directory) from begin_play to end_play, with the host's steps
// between. A name longer than LONGEST_MODULE_NAME is refused before INIT.
template <typename Step>
PlayResult play_module(platform::Machine& machine, std::string_view dos_name, const PlayHooks<Step>& hooks) {
  PlayResult result = PlayResult::Played;
  machine.exec(program_image(), [&](platform::Regs& entry) {
    result = begin_play(entry, dos_name, hooks.loaded);
    if (result != PlayResult::Played) return;
    while (hooks.step()) {
    }
    end_play();
  });
  return result;
}

}  // namespace sound
