/*
 * Answers expanded memory requests by copying 16 KiB pages between a private store and four
 * windows in emulated memory. Requests enter through service, which hands the work to one method
 * per function and puts the resulting status in AH. While a page is mapped, its window holds the
 * current bytes and the store may be out of date, so changes of mapping go through show, which
 * writes back before it loads. Releasing a handle is the exception: its pages are given up, so
 * nothing is written back.
 */
#include "platform/ems.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {

namespace {
constexpr uint8_t OK = 0x00;
constexpr uint8_t NO_SUCH_HANDLE = 0x83;
constexpr uint8_t NO_SUCH_FUNCTION = 0x84;
constexpr uint8_t NO_HANDLES_LEFT = 0x85;
constexpr uint8_t SAVED_MAP_HELD = 0x86;
constexpr uint8_t MORE_THAN_EXIST = 0x87;
constexpr uint8_t MORE_THAN_FREE = 0x88;
constexpr uint8_t LOGICAL_PAGE_RANGE = 0x8A;
constexpr uint8_t PHYSICAL_PAGE_RANGE = 0x8B;
constexpr uint8_t MAP_ALREADY_SAVED = 0x8D;
constexpr uint8_t NO_MAP_SAVED = 0x8E;
constexpr uint16_t MAX_HANDLES = 255;
constexpr uint16_t UNMAP = 0xFFFF;
constexpr char DEVICE_NAME[] = "EMMXXXX0";
}  // namespace

void Ems::Store::Free::operator()(uint8_t* p) const { std::free(p); }

namespace {
uint8_t* allocate_store(size_t bytes, bool zeroed) {
  // At least one byte is requested because an allocation of size zero may return null, which would
  // be mistaken for running out of memory. A copy skips the zeroing since it is overwritten at
  // once.
  void* p = zeroed ? std::calloc(std::max<size_t>(bytes, 1), 1) : std::malloc(std::max<size_t>(bytes, 1));
  if (!p) throw std::bad_alloc();
  return static_cast<uint8_t*>(p);
}
}  // namespace

Ems::Store::Store(size_t bytes) : size_(bytes), bytes_(allocate_store(bytes, true)) {}

Ems::Store::Store(const Store& other) : size_(other.size_), bytes_(allocate_store(other.size_, false)) {
  std::memcpy(bytes_.get(), other.bytes_.get(), size_);
}

Ems::Ems(Machine& machine, uint16_t pages)
    : Device(KeepsNothingLazily{}),
      machine_(machine),
      total_pages_(pages),
      store_(static_cast<size_t>(pages) * PAGE_BYTES),
      page_used_(pages, false) {
  std::memcpy(machine_.at(DRIVER_SEGMENT, DEVICE_NAME_OFFSET), DEVICE_NAME, 8);
  const FarPtr entry{SERVICE_OFFSET, DRIVER_SEGMENT};
  // The routine captures this, so the manager must stay at the same address for as long as the
  // machine can call it.
  machine_.place_routine(entry, [this](Regs& regs) { service(regs); });
  machine_.set_vector(VECTOR, entry);
}

uint16_t Ems::free_pages() const {
  return static_cast<uint16_t>(std::count(page_used_.begin(), page_used_.end(), false));
}

void Ems::service(Regs& regs) {
  uint8_t status = OK;
  switch (regs.ah()) {
    case 0x40: break;
    case 0x41: regs.bx = EMS_FRAME_SEGMENT; break;
    case 0x42:
      regs.bx = free_pages();
      regs.dx = total_pages_;
      break;
    case 0x43: status = allocate(regs.bx, regs.dx); break;
    case 0x44: status = map(regs.al(), regs.bx, regs.dx); break;
    case 0x45: status = release(regs.dx); break;
    case 0x46: regs.set_al(0x40); break;
    case 0x47: status = save_map(regs.dx); break;
    case 0x48: status = restore_map(regs.dx); break;
    default: status = NO_SUCH_FUNCTION; break;
  }
  regs.set_ah(status);
}

// All refusals come before the first change, so a failed call leaves handle and the page table
// untouched. The lowest unused number is chosen, so released handles are reused. A request for 0
// pages succeeds with an empty list.
uint8_t Ems::allocate(uint16_t pages, uint16_t& handle) {
  if (pages > total_pages_) return MORE_THAN_EXIST;
  if (pages > free_pages()) return MORE_THAN_FREE;
  uint16_t chosen = 1;  // handle 0 belongs to the operating system
  while (handles_.count(chosen) != 0) ++chosen;
  if (chosen > MAX_HANDLES) return NO_HANDLES_LEFT;
  std::vector<uint16_t>& owned = handles_[chosen];
  for (uint16_t page = 0; page < total_pages_ && owned.size() < pages; ++page) {
    if (!page_used_[page]) {
      page_used_[page] = true;
      // Cleared so that the new owner does not see what an earlier one left in the page.
      std::memset(store_.data() + static_cast<size_t>(page) * PAGE_BYTES, 0, PAGE_BYTES);
      owned.push_back(page);
    }
  }
  handle = chosen;
  return OK;
}

uint8_t* Ems::window(uint8_t physical_page) {
  return machine_.at(EMS_FRAME_SEGMENT, static_cast<uint16_t>(physical_page * PAGE_BYTES));
}

// Both lookups throw if the mapping names a handle or page that does not exist, so frame_ must not
// keep entries for a released handle.
uint8_t* Ems::page_bytes(const Mapping& mapping) {
  const uint16_t page = handles_.at(mapping.handle).at(mapping.logical_page);
  return store_.data() + static_cast<size_t>(page) * PAGE_BYTES;
}

void Ems::show(uint8_t physical_page, std::optional<Mapping> mapping) {
  if (frame_[physical_page] == mapping) return;
  // The write-back must come first: loading the new page overwrites the window, which holds the
  // only current copy of the old one. Unmapping leaves the window's bytes in place.
  if (frame_[physical_page]) std::memcpy(page_bytes(*frame_[physical_page]), window(physical_page), PAGE_BYTES);
  if (mapping) std::memcpy(window(physical_page), page_bytes(*mapping), PAGE_BYTES);
  frame_[physical_page] = mapping;
}

uint8_t Ems::map(uint8_t physical_page, uint16_t logical_page, uint16_t handle) {
  const auto owner = handles_.find(handle);
  if (owner == handles_.end()) return NO_SUCH_HANDLE;
  if (physical_page >= PHYSICAL_PAGES) return PHYSICAL_PAGE_RANGE;
  // Tested before the range check, which FFFFh would fail. Even an unmap needs a valid handle.
  if (logical_page == UNMAP) {
    show(physical_page, std::nullopt);
    return OK;
  }
  if (logical_page >= owner->second.size()) return LOGICAL_PAGE_RANGE;
  // A page shows in one window at a time, so that a write through one window is never lost
  // behind a stale copy in another.
  const Mapping wanted{handle, logical_page};
  for (uint8_t other = 0; other < PHYSICAL_PAGES; ++other) {
    // Hiding the page writes its window back to the store, so the show below loads current bytes.
    // Moving a page from window 0 to window 2 thus keeps what was written through window 0.
    if (other != physical_page && frame_[other] == wanted) show(other, std::nullopt);
  }
  show(physical_page, wanted);
  return OK;
}

uint8_t Ems::release(uint16_t handle) {
  const auto owner = handles_.find(handle);
  if (owner == handles_.end()) return NO_SUCH_HANDLE;
  if (saved_maps_.count(handle) != 0) return SAVED_MAP_HELD;
  for (auto& shown : frame_) {
    // Cleared before the handle is erased, otherwise the next show on this window would look up a
    // missing handle.
    if (shown && shown->handle == handle) shown.reset();  // the window keeps stale bytes, as RAM would
  }
  for (uint16_t page : owner->second) page_used_[page] = false;
  handles_.erase(owner);
  return OK;
}

uint8_t Ems::save_map(uint16_t handle) {
  if (handles_.count(handle) == 0) return NO_SUCH_HANDLE;
  if (saved_maps_.count(handle) != 0) return MAP_ALREADY_SAVED;
  // Only the mappings are saved, not the windows' bytes; later writes to the pages survive a
  // restore.
  saved_maps_[handle] = frame_;
  return OK;
}

uint8_t Ems::restore_map(uint16_t handle) {
  if (handles_.count(handle) == 0) return NO_SUCH_HANDLE;
  const auto saved = saved_maps_.find(handle);
  if (saved == saved_maps_.end()) return NO_MAP_SAVED;
  // A copy is needed because the erase on the next line destroys the saved entry.
  const Frame wanted = saved->second;
  saved_maps_.erase(saved);
  // Release windows first so that no page is shown twice on the way.
  for (uint8_t p = 0; p < PHYSICAL_PAGES; ++p) {
    // If two windows have swapped pages since the save, restoring them one by one would load a
    // page from the store while its latest bytes were still in the other window. Emptying the
    // changed windows first writes both back.
    if (frame_[p] != wanted[p]) show(p, std::nullopt);
  }
  for (uint8_t p = 0; p < PHYSICAL_PAGES; ++p) {
    // A handle in the saved map may have been released since then; its window stays unmapped.
    if (wanted[p] && handles_.count(wanted[p]->handle) != 0) show(p, wanted[p]);
  }
  return OK;
}

}  // namespace platform
