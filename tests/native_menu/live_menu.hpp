// A machine holding stand-in menu code at every range the layer proves, with the digest table of those
// bytes, and the renderer library started on it by the machine's own renderer start, which binds the
// menu's layer: frames are begun, copied and completed at the layer's own hook sites, and panes built in
// guest memory are drawn through the library's tables.
#pragma once

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "base/big_endian.hpp"
#include "machine/gx_session.hpp"
#include "machine/machine.hpp"
#include "native/menu/menu_digests.hpp"
#include "native/menu/menu_frame.hpp"
#include "native_menu/layout_fixture.hpp"
#include "native_menu/render_mode.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/native_hooks.hpp"

namespace live_menu {

inline constexpr u32 kViewport = 0x80900000;
inline constexpr u32 kMode = 0x80900100;
inline constexpr u32 kVideo = 0x80900200;
inline constexpr u32 kXfb = 0x80A00000;
inline constexpr u32 kReturn = 0x81300000;  // where the hooked functions return to

class LiveMenu {
 public:
  LiveMenu() {
    sablon::runtime::reset_native_code();
    ok_ = cpu_init(cpu_.get(), kGcnMem1Size, kGcnMem2Size) && wii_machine_init(machine_.get(), cpu_.get());
    if (!ok_) return;
    u32 seed = 0x2468ACE;
    for (const WiiMenuCodeRange& range : kWiiMenuProvedRanges) {
      for (u32 i = 0; i < range.length; ++i) {
        seed = seed * 1103515245 + 12345;
        *at(range.address + i) = static_cast<u8>(seed >> 16);
      }
    }
    ok_ = wii_menu_code_digests_of(cpu_.get(), &digests_);
    // The menu's render mode (640 x 456, one field, a vertical filter), its viewport and video records.
    put_menu_render_mode(cpu_.get(), kViewport, kMode);
    const u8 taps[7] = {4, 8, 12, 16, 12, 8, 4};
    std::memcpy(at(kMode + 50), taps, sizeof taps);
    put32(kVideo, kMode);
    put32(kVideo + 8, kXfb);
    put32(kVideo + 12, kXfb);
  }
  ~LiveMenu() {
    if (session_) session_->stop();
    sablon::runtime::reset_native_code();
    wii_machine_destroy(machine_.get());
    cpu_free(cpu_.get());
  }
  LiveMenu(const LiveMenu&) = delete;
  LiveMenu& operator=(const LiveMenu&) = delete;

  // Starts the library at `library` hidden, for the menu's title with the digest table; `error` says why not.
  bool start(const std::string& library, const std::filesystem::path& folder, std::string& error) {
    if (!ok_) return error = "the machine did not start", false;
    data_ = (folder / "data").string();
    cache_ = (folder / "cache").string();
    std::filesystem::create_directories(data_);
    std::filesystem::create_directories(cache_);
    sablon::machine::GxStartOptions options;
    options.library = library;
    options.data_dir = data_;
    options.cache_dir = cache_;
    options.title = "Live menu";
    options.hidden = true;
    options.boot_title = kWiiMenuTitle;
    options.menu_digests = &digests_;
    session_ = sablon::machine::GxSession::start(options, machine_.get(), error);
    return session_ != nullptr && session_->menu_bound();
  }

  // The frame layer's hook at `pc`, with r3 = `r3`; 1 when it did the work and the run goes on.
  bool enter(u32 pc, u32 r3) {
    cpu_->pc = pc;
    cpu_->lr = kReturn;
    cpu_->gpr[3] = r3;
    return wii_menu_frame_entry(cpu_.get(), pc) == 1 && cpu_->halt == 0;
  }
  bool begin() { return enter(0x8133DE74, kViewport); }
  bool copy() { return enter(0x8133DE78, kVideo); }
  bool complete() { return enter(0x8133DF24, 0); }

  // Copies the layout objects built in `m` between `from` and `to` into guest memory.
  void load(layout_test::GuestMemory& m, u32 from, u32 to) {
    std::memcpy(at(from), m.access().read(&m, from, to - from), to - from);
  }
  // Guest memory as the layout renderers read it.
  WiiMenuGuestAccess access() { return {cpu_.get(), &read, nullptr}; }

  u8* at(u32 address) {
    u32 available = 0;
    return gcn_mem_resolve(cpu_.get(), address, &available);
  }
  void put32(u32 address, u32 value) { sablon::store_be32(at(address), value); }
  void put16(u32 address, u16 value) { sablon::store_be16(at(address), value); }

  CPUState* cpu() { return cpu_.get(); }
  WiiMachine* machine() { return machine_.get(); }
  sablon::machine::GxSession* session() { return session_.get(); }
  const sablon::machine::GxTables& tables() const { return session_->tables(); }

 private:
  static const u8* read(void* context, u32 address, u32 length) {
    u32 available = 0;
    const u8* p = gcn_mem_resolve(static_cast<CPUState*>(context), address, &available);
    return p != nullptr && available >= length ? p : nullptr;
  }

  std::unique_ptr<CPUState> cpu_ = std::make_unique<CPUState>();
  std::unique_ptr<WiiMachine> machine_ = std::make_unique<WiiMachine>();
  WiiMenuCodeDigests digests_{};
  std::unique_ptr<sablon::machine::GxSession> session_;
  std::string data_, cache_;
  bool ok_ = false;
};

}  // namespace live_menu
