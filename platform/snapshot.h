// A whole machine kept aside and put back: memory, the EMS store and its mappings, DOS's
// bookkeeping, every device's registers and schedule, and the clock. Made for running many short
// programs on one machine (fuzzing, repeated measurements) without building a new PC for each:
// taking a snapshot copies the machine once; restoring compares the memory and the EMS pages
// in use block by block and copies back only the blocks a run changed, so no buffer is
// allocated again. (A free EMS page is not compared: its bytes cannot be seen, since the
// manager clears a page when it hands it out.)
//
// Taken and restored only between programs, never while Machine::exec runs: the program's code
// runs on the host's stack, which a snapshot cannot bring back. Restoring requires every file
// the program opened to be closed (DOS closes them when a program ends).
//
// The machine's routine registry is not copied: programs place their routines at fixed addresses,
// so the next run of the same program puts the same routines back where they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/dma.h"
#include "platform/dos.h"
#include "platform/ems.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/rtc.h"
#include "platform/sound_card.h"
#include "platform/vga.h"

namespace platform {

class Snapshot {
 public:
  explicit Snapshot(Machine& machine);
  ~Snapshot();
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;

  // Puts the machine back as it was when the snapshot was taken.
  void restore();

  // What DOS hands the next program it starts (Machine::exec reads them when it builds the
  // environment block and the PSP); restore() puts back the ones the machine was built with.
  void set_program_arguments(std::vector<std::string> environment, std::string command_tail);

  // 4 KiB blocks of memory and of the EMS store the last restore() copied back.
  size_t pages_restored() const { return pages_restored_; }

 private:
  Machine& machine_;
  std::vector<uint8_t> memory_;
  std::shared_ptr<const Machine::CoreState> core_;
  Pic pic_;
  Pit pit_;
  Rtc rtc_;
  Vga vga_;
  Keyboard keyboard_;
  Bios bios_;
  Dma dma_;
  std::optional<SoundCard> card_;
  std::optional<Ems> ems_;
  std::vector<std::string> environment_;
  std::string command_tail_;
  uint16_t dos_psp_;
  bool dos_host_stopped_;
  size_t pages_restored_ = 0;
};

}  // namespace platform
