// DOS file handles over the host file system.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <unistd.h>

#include "platform/dos.h"

namespace platform {

namespace fs = std::filesystem;

namespace {
// The terminating zero counts towards this limit, so the longest name accepted has 127 characters.
constexpr size_t MAX_PATH_BYTES = 128;

// The sizes are compared first because std::equal takes no end for b. The casts matter too:
// toupper is undefined for a negative char.
bool same_name_ignoring_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// `name` inside `directory`: the exact entry if there is one, else one that differs only in case.
std::optional<fs::path> find_entry(const fs::path& directory, const std::string& name) {
  // The error code keeps the file system calls from throwing; a directory that can't be listed
  // simply yields no entry.
  std::error_code error;
  fs::path exact = directory / name;
  if (name == "." || name == ".." || fs::exists(exact, error)) return exact;
  // Listing order is up to the host, so if several entries differ from the name only in case,
  // which one is found is not fixed.
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    if (same_name_ignoring_case(it->path().filename().string(), name)) return it->path();
  }
  return std::nullopt;
}

// Empty parts are dropped, so C:\GAMES\\A.DAT gives GAMES and A.DAT. A leading separator vanishes
// as well, which makes a path from the root resolve like a relative one. A bare drive or separator
// gives no parts.
std::vector<std::string> split_dos_path(std::string name) {
  if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);  // one drive: the current one
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// Why a host path is no file the program can read, in the words a user would look for.
std::string not_a_file_reason(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) return error.message();
  switch (status.type()) {
    case fs::file_type::directory: return "a directory";
    case fs::file_type::fifo: return "a FIFO (named pipe)";
    case fs::file_type::character: return "a character device";
    case fs::file_type::block: return "a block device";
    case fs::file_type::socket: return "a socket";
    default: return "not a regular file";
  }
}
}  // namespace

std::optional<std::string> Dos::string_at(uint16_t segment, uint16_t offset) const {
  std::string s;
  // The linear address simply counts up, so a name near the end of a segment runs on past it
  // instead of wrapping to offset 0.
  for (uint32_t a = linear(segment, offset); s.size() < MAX_PATH_BYTES; ++a) {
    const char c = static_cast<char>(machine_.read8(a));
    if (c == 0) return s;
    s.push_back(c);
  }
  return std::nullopt;
}

// Walks the parts from the current directory, each entry found becoming the directory for the
// next, so the result carries the host's own spelling.
std::optional<fs::path> Dos::resolve(const std::string& dos_name, bool for_create) const {
  const std::vector<std::string> parts = split_dos_path(dos_name);
  if (parts.empty()) return std::nullopt;
  fs::path at = machine_.config().current_directory;
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    std::optional<fs::path> found = find_entry(at, parts[i]);
    if (!found) {
      // Only the last part may be missing, and only for a create: the new file then gets the name
      // exactly as the program spelled it. A missing directory fails in either case.
      if (last && for_create) return at / parts[i];
      return std::nullopt;
    }
    at = *found;
  }
  return at;
}

int Dos::free_handle() const {
  for (size_t h = FIRST_FILE_HANDLE; h < files_.size(); ++h) {
    if (!files_[h].file) return static_cast<int>(h);
  }
  return -1;
}

// Null for the standard devices as well as for unused or out-of-range handles, so callers that
// support handles 0-4 must deal with them before coming here.
Dos::OpenFile* Dos::file_for(uint16_t handle) {
  if (handle < FIRST_FILE_HANDLE || handle >= files_.size() || !files_[handle].file) return nullptr;
  return &files_[handle];
}

// Returns an index rather than a pointer because opens_ can move its entries as it grows. Once the
// journal is full the result is SIZE_MAX, for which journal_entry gives null, and the file works
// on without a record.
size_t Dos::record_open(FileOpen entry) {
  if (opens_.size() >= FILE_JOURNAL_LIMIT) return SIZE_MAX;
  opens_.push_back(std::move(entry));
  return opens_.size() - 1;
}

FileOpen* Dos::journal_entry(size_t index) { return index < opens_.size() ? &opens_[index] : nullptr; }

void Dos::open(Regs& regs) {
  const std::optional<std::string> given = string_at(regs.ds, regs.dx);
  FileOpen record;
  if (!given) {
    record.why = "the name is longer than DOS allows (" + std::to_string(MAX_PATH_BYTES) + ")";
    record.error = DOS_PATH_NOT_FOUND;
    record_open(std::move(record));
    return fail(regs, DOS_PATH_NOT_FOUND);
  }
  const std::string& name = *given;
  record.name = name;
  // The record is moved into the journal here, so it can't be used after a refusal; each call
  // returns from open at once.
  auto refuse = [&](uint16_t error, std::string why) {
    record.error = error;
    record.why = std::move(why);
    record_open(std::move(record));
    fail(regs, error);
  };
  const uint8_t access = regs.al() & 0x07;  // bit 7 (not inherited) changes nothing here
  if (access > 2) return refuse(DOS_INVALID_FUNCTION, "an access mode DOS does not know");
  // Write-only access also opens with "r+b", since that mode neither empties an existing file nor
  // creates one.
  const bool writable = access != 0;
  record.looked_in.push_back(machine_.config().current_directory);
  std::optional<fs::path> path = resolve(name, false);
  // Splitting drops a drive letter, so C:A.DAT has a single part too; the colon has to be looked
  // for in the name as given.
  const bool plain_name = split_dos_path(name).size() == 1 && name.find(':') == std::string::npos;
  if (!path && plain_name && !writable) {
    for (const std::string& directory : machine_.config().data_directories) {
      record.looked_in.push_back(directory);
      // The assignment is intended: the first data directory holding the name wins, and path stays
      // empty if none does.
      if ((path = find_entry(directory, name))) break;
    }
  }
  std::error_code error;
  if (!path) return refuse(DOS_FILE_NOT_FOUND, "not found");
  record.path = path->string();
  // Checked before fopen, which could block on a FIFO. The path is already in the record, so a
  // refusal still shows what the name resolved to.
  if (!fs::is_regular_file(*path, error)) return refuse(DOS_ACCESS_DENIED, not_a_file_reason(*path));
  const int handle = free_handle();
  if (handle < 0) return refuse(DOS_TOO_MANY_FILES, "too many open files");
  std::FILE* file = std::fopen(path->c_str(), writable ? "r+b" : "rb");
  if (!file) return refuse(DOS_ACCESS_DENIED, std::strerror(errno));
  // The record goes in with error still 0, and its index stays with the handle so that later reads
  // can add to it.
  files_[handle] = OpenFile{file, writable, record_open(std::move(record))};
  regs.ax = static_cast<uint16_t>(handle);
}

void Dos::create(Regs& regs) {
  const std::optional<std::string> name = string_at(regs.ds, regs.dx);
  const std::optional<fs::path> path = name ? resolve(*name, true) : std::nullopt;
  if (!path) return fail(regs, DOS_PATH_NOT_FOUND);
  // The handle is found before the file is opened because "w+b" empties an existing file at once;
  // with no handle left, the file stays untouched.
  const int handle = free_handle();
  if (handle < 0) return fail(regs, DOS_TOO_MANY_FILES);
  std::FILE* file = std::fopen(path->c_str(), "w+b");
  if (!file) return fail(regs, DOS_ACCESS_DENIED);
  // A created file has no journal entry, so reads through this handle are not counted.
  files_[handle] = OpenFile{file, true, SIZE_MAX};
  regs.ax = static_cast<uint16_t>(handle);
}

void Dos::close(Regs& regs) {
  if (regs.bx < FIRST_FILE_HANDLE) return;  // the standard devices stay usable
  OpenFile* f = file_for(regs.bx);
  if (!f) return fail(regs, DOS_INVALID_HANDLE);
  std::fclose(f->file);
  *f = OpenFile{};
}

size_t Dos::open_files() const {
  return static_cast<size_t>(std::count_if(files_.begin(), files_.end(), [](const OpenFile& f) { return f.file != nullptr; }));
}

// Slots are reset as they are closed, so the destructor can call this again after exec has done
// so.
void Dos::close_all_files() {
  for (OpenFile& f : files_) {
    if (f.file) std::fclose(f.file);
    f = OpenFile{};
  }
}

void Dos::read(Regs& regs) {
  const uint32_t start = linear(regs.ds, regs.dx);
  if (regs.bx < FIRST_FILE_HANDLE) {
    regs.ax = 0;  // no console input: the standard input is at its end
    return;
  }
  OpenFile* f = file_for(regs.bx);
  if (!f) return fail(regs, DOS_INVALID_HANDLE);
  // CX is at most FFFFh, so any request fits the 64 KiB buffer.
  const size_t got = std::fread(transfer_.data(), 1, regs.cx, f->file);
  if (FileOpen* record = journal_entry(f->journal)) {
    record->bytes_read += static_cast<uint32_t>(got);
    // Set only by a short read: taking a 100-byte file with one read of 100 leaves it false, and
    // the next read, which gets 0 bytes, sets it.
    record->reached_end |= got < regs.cx;
  }
  for (size_t i = 0; i < got; ++i) machine_.write8(static_cast<uint32_t>(start + i), transfer_[i]);
  regs.ax = static_cast<uint16_t>(got);
}

void Dos::write(Regs& regs) {
  const uint32_t start = linear(regs.ds, regs.dx);
  // Copied before the handle is looked at, since the console devices and files all write from this
  // buffer.
  for (size_t i = 0; i < regs.cx; ++i) transfer_[i] = machine_.read8(static_cast<uint32_t>(start + i));
  switch (regs.bx) {
    case 0:
    case 1:
      std::fwrite(transfer_.data(), 1, regs.cx, stdout);
      std::fflush(stdout);
      regs.ax = regs.cx;
      return;
    case 2:
      std::fwrite(transfer_.data(), 1, regs.cx, stderr);
      regs.ax = regs.cx;
      return;
    case 3:
    case 4:
      regs.ax = regs.cx;
      return;
    default:
      break;
  }
  OpenFile* f = file_for(regs.bx);
  if (!f) return fail(regs, DOS_INVALID_HANDLE);
  if (!f->writable) return fail(regs, DOS_ACCESS_DENIED);
  if (regs.cx == 0) {
    // A write of nothing cuts the file at the current position.
    std::fflush(f->file);
    // The flush above comes first so that buffered bytes are in the file before it is cut. At
    // position 10 a 100-byte file keeps 10 bytes; a position past the end lengthens the file with
    // zeros instead.
    const long position = std::ftell(f->file);
    if (position >= 0 && ftruncate(fileno(f->file), position) != 0) return fail(regs, DOS_ACCESS_DENIED);
    regs.ax = 0;
    return;
  }
  const size_t put = std::fwrite(transfer_.data(), 1, regs.cx, f->file);
  std::fflush(f->file);
  // A partial write is no DOS error: carry stays clear and the program sees AX below CX.
  regs.ax = static_cast<uint16_t>(put);
}

void Dos::seek(Regs& regs) {
  const uint8_t origin = regs.al();
  // Tested before the handle, so a bad origin fails even on a standard device.
  if (origin > 2) return fail(regs, DOS_INVALID_FUNCTION);
  // CX = FFFFh with DX = FFF0h is FFFFFFF0h: a move of -16 from the current position or the end,
  // but a large unsigned offset from the start.
  const uint32_t raw = (uint32_t{regs.cx} << 16) | regs.dx;
  if (regs.bx < FIRST_FILE_HANDLE) {
    regs.ax = 0;
    regs.dx = 0;
    return;
  }
  OpenFile* f = file_for(regs.bx);
  if (!f) return fail(regs, DOS_INVALID_HANDLE);
  // From the start the offset is unsigned; from the current position or the end it is signed.
  const long offset = origin == 0 ? static_cast<long>(raw) : static_cast<long>(static_cast<int32_t>(raw));
  // Remembered so that a refused seek, such as one to before the start of the file, leaves the
  // program where it was.
  const long old_position = std::ftell(f->file);
  if (std::fseek(f->file, offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END) != 0) {
    std::fseek(f->file, old_position, SEEK_SET);
    return fail(regs, DOS_SEEK_ERROR);
  }
  const auto position = static_cast<uint32_t>(std::ftell(f->file));
  // The new position goes back in two halves: 12345h gives DX = 1 and AX = 2345h.
  regs.ax = static_cast<uint16_t>(position);
  regs.dx = static_cast<uint16_t>(position >> 16);
}

}  // namespace platform
