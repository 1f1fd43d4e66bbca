// An expanded memory manager (LIM 4.0 subset) behind int 67h.
//
// Functions (AH): 40h status, 41h page frame segment (BX = E000h), 42h unallocated and total
// pages (BX, DX), 43h allocate BX pages (DX = handle), 44h map logical page BX of handle DX into
// physical page AL (0-3; BX = FFFFh unmaps), 45h release handle DX, 46h version (AL = 40h),
// 47h/48h save/restore the page map for handle DX. AH = 0 on success, else the LIM error code:
// 80h (internal), 83h (no such handle), 84h (no such function), 85h (no handles left),
// 86h (a saved map is still held by the handle on release), 87h (more pages than exist),
// 88h (more pages than are free), 8Ah (logical page out of range), 8Bh (physical page out of
// range), 8Dh (a map is already saved for the handle), 8Eh (no map saved for the handle).
//
// The page frame is four 16 KiB windows at E000h in emulated memory. Mapping copies: mapping a
// page into a window first writes the window's bytes back to the page it showed, then copies the
// new page in, so the program sees exactly the mapped page's bytes and its writes reach it.
//
// The constructor points vector 67h at its service routine in the
// manager's own segment (DRIVER_SEGMENT) and writes the device name "EMMXXXX0" at offset 0Ah of
// that segment, where programs look for it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/machine.h"

namespace platform {

class Ems : public Device {
 public:
  static constexpr uint32_t PAGE_BYTES = 16384;
  static constexpr int PHYSICAL_PAGES = 4;
  static constexpr uint16_t DRIVER_SEGMENT = 0xC800;
  static constexpr uint16_t DEVICE_NAME_OFFSET = 0x000A;
  static constexpr uint16_t SERVICE_OFFSET = 0x0012;
  static constexpr uint8_t VECTOR = 0x67;

  Ems(Machine& machine, uint16_t pages);

  // int 67h.
  void service(Regs& regs);

  uint16_t total_pages() const { return total_pages_; }
  uint16_t free_pages() const;

 private:
  friend class Snapshot;
  struct Mapping {
    uint16_t handle = 0;
    uint16_t logical_page = 0;
    bool operator==(const Mapping&) const = default;
  };
  using Frame = std::array<std::optional<Mapping>, PHYSICAL_PAGES>;

  uint8_t allocate(uint16_t pages, uint16_t& handle);
  uint8_t map(uint8_t physical_page, uint16_t logical_page, uint16_t handle);
  uint8_t release(uint16_t handle);
  uint8_t save_map(uint16_t handle);
  uint8_t restore_map(uint16_t handle);
  void show(uint8_t physical_page, std::optional<Mapping> mapping);
  uint8_t* window(uint8_t physical_page);
  uint8_t* page_bytes(const Mapping& mapping);

  // The pages: a zeroed block from the allocator (the operating system's zero pages), so that a
  // machine with expanded memory does not write a megabyte it may never use. A copy of the
  // manager (a snapshot's) copies all of it.
  class Store {
   public:
    explicit Store(size_t bytes);
    Store(const Store& other);
    Store& operator=(const Store&) = delete;
    uint8_t* data() { return bytes_.get(); }

   private:
    struct Free {
      void operator()(uint8_t* p) const;
    };
    size_t size_;
    std::unique_ptr<uint8_t[], Free> bytes_;
  };

  Machine& machine_;
  uint16_t total_pages_;
  Store store_;
  std::vector<bool> page_used_;
  std::map<uint16_t, std::vector<uint16_t>> handles_;  // handle -> its pages in the store
  std::map<uint16_t, Frame> saved_maps_;
  Frame frame_{};
};

}  // namespace platform
