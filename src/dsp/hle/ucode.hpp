// The base of every high-level microcode: an object that does the work of one microcode the guest
// uploaded, recognised by the checksum of its instruction bytes. The base carries the upload handshake by
// which a running microcode receives the next one, and the factory maps checksums to classes.
#pragma once

#include <memory>
#include <span>

#include "base/types.hpp"
#include "dsp/pointer_wrap.hpp"

namespace DSP::HLE {

class CMailHandler;
class DSPHLE;

// Selectors that are not checksums.
constexpr u32 kRomSelector = 0x00000000;
constexpr u32 kInitSelector = 0x00000001;
// Marks an absent microcode in snapshots; no uploaded code may claim it.
constexpr u32 kNoMicrocode = 0xFFFFFFFF;

// Task mails a running microcode accepts in its own mail protocol.
constexpr u32 kTaskPrefix = 0xCDD10000;
constexpr u32 kTaskResume = 0xCDD10000;
constexpr u32 kTaskNewMicrocode = 0xCDD10001;
constexpr u32 kTaskReset = 0xCDD10002;
constexpr u32 kTaskContinue = 0xCDD10003;

// Mails microcodes send to the CPU.
constexpr u32 kMailInitialised = 0xDCD10000;
constexpr u32 kMailResumed = 0xDCD10001;
constexpr u32 kMailListDone = 0xDCD10002;
constexpr u32 kMailTerminated = 0xDCD10003;
constexpr u32 kMailRequestDone = 0xDCD10004;
constexpr u32 kMailFramesDone = 0xDCD10005;

class UCodeInterface {
 public:
  UCodeInterface(DSPHLE* dsphle, u32 crc);
  virtual ~UCodeInterface() = default;
  UCodeInterface(const UCodeInterface&) = delete;
  UCodeInterface& operator=(const UCodeInterface&) = delete;

  virtual void Initialize() = 0;
  virtual void HandleMail(u32 mail) = 0;
  virtual void Update() = 0;
  virtual void DoState(PointerWrap& p) = 0;

  u32 GetCRC() const { return m_crc; }
  // True once after this microcode handed over to an uploaded one and came back.
  bool NeedsResumeMail();

 protected:
  // One mail of the ten-mail upload task. On the tenth the uploaded code is recognised and made current;
  // the caller must not touch this object afterwards.
  void PrepareBootUCode(u32 mail);
  void DoStateShared(PointerWrap& p);
  // The 0xCDD1 task mails of the microcodes that take only an upload (0xCDD10001) or a return to the ROM
  // (0xCDD10002). After Handled the object may have been replaced; Unknown is for the caller to report.
  enum class TaskMail { NotTask, Handled, Unknown };
  TaskMail HandleUploadOrReset(u32 mail);
  // The homebrew and single-job microcodes keep the interrupt line raised while a mail waits.
  void RequestInterruptWhileMailWaits();
  // How the homebrew mixers begin with each mail: an upload in progress takes it; after the mail that
  // announces it, it is the guest address of their record; the task mails upload or return to the ROM. True
  // when the mail was taken; the object may have been replaced. `name` and `record` go into the log lines.
  bool TakeHomebrewMail(u32 mail, bool& address_follows, u32& address, const char* name, const char* record);
  // The homebrew mixers' output buffer in guest memory: big-endian samples; nothing moves when the range
  // cannot be reached.
  static void StoreSamples(u32 address, std::span<const s16> samples);
  static void LoadSamples(u32 address, std::span<s16> samples);

  struct UploadTask {
    u32 download_address = 0;
    u16 download_size = 0;
    u16 download_dram_address = 0;
    u32 code_address = 0;
    u16 code_size = 0;
    u16 code_destination = 0;
    u16 code_start = 0;
    u16 reserved = 0;
    u32 upload_address = 0;
    u16 upload_size = 0;
    u16 upload_dram_address = 0;
  };
  static_assert(sizeof(UploadTask) == 28);

  CMailHandler& m_mail_handler;
  bool m_upload_setup_in_progress = false;
  DSPHLE* m_dsphle;
  u32 m_crc;
  UploadTask m_next_ucode{};
  u32 m_next_ucode_steps = 0;
  bool m_needs_resume_mail = false;
};

// The object for a selector; none for the absent-microcode marker; throws "Unsupported DSP HLE
// microcode" for any selector it does not know. The object is not initialised.
std::unique_ptr<UCodeInterface> UCodeFactory(u32 crc, DSPHLE* dsphle, bool wii);

// The checksum of uploaded code, after the optional dump of the code.
u32 ChecksumUploadedCode(std::span<const u8> code);

}  // namespace DSP::HLE
