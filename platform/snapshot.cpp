#include "platform/snapshot.h"

#include <cstring>
#include <memory>
#include <stdexcept>

namespace platform {

namespace {

// Memory is compared in blocks of this size: small enough that a run touching a few bytes here
// and there copies little, large enough that the comparison runs at memory speed.
constexpr size_t RESTORE_BLOCK = 4096;

// The comparison is the machine's housekeeping, not the program's behaviour: a build with
// sanitizers or fuzzing coverage leaves it out of both (and compares in words rather than with
// memcmp, which a fuzzer would intercept and learn from), so that it neither slows a run nor
// feeds a fuzzer comparisons of its own.
#if defined(__clang__)
#define HOUSEKEEPING __attribute__((no_sanitize("address", "undefined", "coverage")))
#else
#define HOUSEKEEPING
#endif

HOUSEKEEPING bool block_differs(const uint8_t* a, const uint8_t* b) {
  uint64_t differ = 0;
  for (size_t i = 0; i < RESTORE_BLOCK; i += sizeof(uint64_t)) {
    uint64_t x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    differ |= x ^ y;
  }
  return differ != 0;
}

// `bytes` is a whole number of blocks (the memory and the EMS store are).
HOUSEKEEPING size_t restore_changed(uint8_t* live, const uint8_t* saved, size_t bytes) {
  size_t copied = 0;
  for (size_t at = 0; at < bytes; at += RESTORE_BLOCK) {
    if (block_differs(live + at, saved + at)) {
      std::memcpy(live + at, saved + at, RESTORE_BLOCK);
      ++copied;
    }
  }
  return copied;
}

// A device's registers are put back by building it again in place as a copy of the saved one:
// it stays at the same address, which the machine's schedule, port map and routines point to.
template <typename T>
void put_back(T& live, const T& saved) {
  std::destroy_at(&live);
  std::construct_at(&live, saved);
}

}  // namespace

static_assert(MEMORY_BYTES % RESTORE_BLOCK == 0 && Ems::PAGE_BYTES % RESTORE_BLOCK == 0);

Snapshot::Snapshot(Machine& machine)
    : machine_(machine),
      memory_(machine.memory(), machine.memory() + MEMORY_BYTES),
      core_(machine.save_core()),
      pic_(machine.pic()),
      pit_(machine.pit()),
      rtc_(machine.rtc()),
      vga_(machine.vga()),
      keyboard_(machine.keyboard()),
      bios_(machine.bios()),
      dma_(machine.dma()),
      environment_(machine.config().environment),
      command_tail_(machine.config().command_tail),
      dos_psp_(machine.dos().current_psp_),
      dos_host_stopped_(machine.dos().last_host_stopped_) {
  if (machine.card()) card_.emplace(*machine.card());
  if (machine.ems()) ems_.emplace(*machine.ems());
}

Snapshot::~Snapshot() = default;

void Snapshot::restore() {
  Dos& dos = machine_.dos();
  for (const Dos::OpenFile& f : dos.files_) {
    if (f.file) throw std::logic_error("snapshot restored with a file still open");
  }
  dos.current_psp_ = dos_psp_;
  dos.last_host_stopped_ = dos_host_stopped_;

  pages_restored_ = restore_changed(machine_.memory(), memory_.data(), MEMORY_BYTES);
  put_back(machine_.pic(), pic_);
  put_back(machine_.pit(), pit_);
  put_back(machine_.rtc(), rtc_);
  put_back(machine_.vga(), vga_);
  put_back(machine_.keyboard(), keyboard_);
  put_back(machine_.bios(), bios_);
  put_back(machine_.dma(), dma_);
  if (card_) put_back(*machine_.card(), *card_);
  if (ems_) {
    // Member by member: building the manager again would allocate its whole store anew.
    // Only pages in use when the snapshot was taken: the bytes of a free page cannot be seen,
    // since the manager clears a page when it hands it out.
    Ems& live = *machine_.ems();
    for (size_t page = 0; page < ems_->page_used_.size(); ++page) {
      if (!ems_->page_used_[page]) continue;
      const size_t at = page * Ems::PAGE_BYTES;
      pages_restored_ += restore_changed(live.store_.data() + at, ems_->store_.data() + at, Ems::PAGE_BYTES);
    }
    live.page_used_ = ems_->page_used_;
    live.handles_ = ems_->handles_;
    live.saved_maps_ = ems_->saved_maps_;
    live.frame_ = ems_->frame_;
  }
  machine_.restore_core(*core_);
  set_program_arguments(environment_, command_tail_);
}

void Snapshot::set_program_arguments(std::vector<std::string> environment, std::string command_tail) {
  machine_.config_.environment = std::move(environment);
  machine_.config_.command_tail = std::move(command_tail);
}

}  // namespace platform
