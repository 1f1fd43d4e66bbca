// The host around one run of the sound system's own player, in real time: it passes the
// program's keys on as typed and acts on its own (q, n, p, h, ?, Right, Left), draws the status
// display under the program's output when standard output is a terminal, and ends the run (by
// giving the program its Esc) when the song has ended, when the user asks for another file, or
// when standard input has ended.
//
// An order jump (Right, Left) is made as any host of the sound system may make it (OrderJump); the
// song's elapsed time moves to the order's place in the scanned song.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "apps/order_jump.h"
#include "apps/player_status.h"
#include "apps/song_watch.h"
#include "platform/host/realtime_host.h"
#include "platform/host/status_block.h"
#include "platform/host/terminal.h"

namespace apps {

struct PlaySettings {
  std::string file;          // as named on the command line
  int file_number = 1, file_count = 1;
  std::optional<SongLength> length;
  bool stay = false;         // wait for keys after the song's end, as the program alone does
};

enum class AfterRun { Next, Previous, Quit, InputEnded };

class TerminalPlayerHost : public platform::host::RealtimeHost {
 public:
  TerminalPlayerHost(PlaySettings settings, platform::host::KeyInput& keys, platform::host::StatusBlock* block);
  ~TerminalPlayerHost() override;

  bool poll_key(uint16_t& key) override;
  void audio(const uint8_t* bytes, size_t count, uint32_t byte_rate, bool stereo) override;

  bool reached_key_loop() const { return reached_; }
  AfterRun after() const { return after_; }
  const StatusView& view() const { return view_; }

 private:
  void on_tick(const sound::SoundState& s);
  enum class HostAction { NotMine, Done, EndRun };
  HostAction host_key(const platform::host::TerminalKey& key);
  void jump_to_order(int order);
  void apply_pending_jump();
  bool song_over();
  void refresh(bool force);
  uint16_t end_run(AfterRun after);

  PlaySettings settings_;
  platform::host::KeyInput& keys_;
  platform::host::StatusBlock* block_;
  StatusView view_;
  SongWatch watch_;
  bool reached_ = false;
  bool audio_started_ = false;  // the audio device has been opened (or found missing, and said so)
  bool repeat_asked_ = false;  // 9: the song goes on past its end
  AfterRun after_ = AfterRun::Quit;
  OrderJump jump_;
  std::optional<platform::Time> last_tick_;
  std::optional<platform::Time> over_at_;
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace apps
