/*
 * Runs the guest's audio command lists on nine buffers of 160 samples: left, right and surround
 * for the main mix and for two auxiliary sends. HandleMail steps through list size, list address
 * and task; the address mail copies the list and executes it at once in HandleCommandList. The
 * opcodes share m_samples, so their order in the list decides the result: setup fills the buffers,
 * voices and guest buffers are added, and output clamps the main mix to 16 bits. Guest data is
 * read through spans that may come back empty, and most operations then do nothing.
 */
#include "dsp/hle/ax.hpp"

#include <algorithm>
#include <cstring>

#include "base/big_endian.hpp"
#include "dsp/emulator_services.hpp"
#include "dsp/hash.hpp"
#include "dsp/hle/dsp_hle.hpp"
#include "dsp/hle/mail_handler.hpp"
#include "dsp/hle_backend.hpp"
#include "dsp/log.hpp"

namespace DSP::HLE {
namespace {

constexpr u16 kListSizePrefix = 0xBABE;
constexpr int kListDoneDelay = 2500;
// 160 samples of 4 bytes, 640 in all; consecutive channels lie this far apart in guest memory.
constexpr u32 kBufferBytes = AXUCode::kSamplesPerFrame * 4;

// Argument words of each opcode below 20.
constexpr u8 kArgumentWords[20] = {2, 5, 2, 0, 4, 4, 2, 2, 10, 2, 0, 0, 0, 3, 4, 0, 4, 2, 4, 12};

Memory::MemoryManager& memory() { return Core::System::GetInstance().GetMemory(); }

// Adds modulo 2^32, through unsigned types because signed overflow is undefined in C++: 0x7FFFFFFF
// + 1 gives the lowest negative value.
s32 WrappingAdd(s32 a, s64 b) { return static_cast<s32>(static_cast<u32>(a) + static_cast<u32>(static_cast<u64>(b))); }

}  // namespace

void UploadSamples(u32 address, std::span<const s32> samples) {
  const auto bytes = memory().GetSpanForRange(address, samples.size() * 4);
  if (bytes.empty()) return;
  for (std::size_t i = 0; i < samples.size(); ++i)
    sablon::store_be32(bytes.data() + 4 * i, static_cast<u32>(samples[i]));
}

// On false the samples are untouched. Callers pass uninitialised arrays, so they must not read
// them then.
bool DownloadSamples(u32 address, std::span<s32> samples) {
  const auto bytes = memory().GetReadSpan(address, samples.size() * 4);
  if (bytes.empty()) return false;
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<s32>(sablon::load_be32(bytes.data() + 4 * i));
  return true;
}

AXUCode::AXUCode(DSPHLE* dsphle, u32 crc) : UCodeInterface(dsphle, crc) {
  LogInfo("Instantiating AXUCode: crc={:08x}", crc);
  m_accelerator = std::make_unique<HLEAccelerator>(dsphle->GetSystem().GetDSP(), kGameCubeVoice);
}

// Leaves m_accelerator null. The derived class has to set it before a voice is processed or state
// is saved, since both dereference it.
AXUCode::AXUCode(DSPHLE* dsphle, u32 crc, bool) : UCodeInterface(dsphle, crc) {}

AXUCode::~AXUCode() = default;

void AXUCode::Initialize() { InitializeShared(); }

void AXUCode::InitializeShared() {
  m_mail_handler.PushMail(kMailInitialised, true);
  // A failed load is not an error here: Coefficients() then returns null and voices are resampled
  // linearly.
  LoadResamplingCoefficients(false, 0);
}

void AXUCode::Update() {
  if (NeedsResumeMail()) m_mail_handler.PushMail(kMailResumed, true);
}

bool AXUCode::LoadResamplingCoefficients(bool require_same_checksum, u32 desired_checksum) {
  // Cleared first and set again only after the table is filled, so any early return leaves
  // Coefficients() null and a half-valid table is never used.
  m_coeffs_checksum.reset();
  if (morvik_dsp_hle_drom == nullptr || morvik_dsp_hle_drom_size != 4096) return false;
  const std::span<const u8> image{morvik_dsp_hle_drom, 4096};
  const u32 checksum = Common::HashAdler32(image);
  if (require_same_checksum && checksum != desired_checksum) return false;
  for (std::size_t i = 0; i < m_coeffs.size(); ++i) m_coeffs[i] = static_cast<s16>(sablon::load_be16(&image[2 * i]));
  m_coeffs_checksum = checksum;
  return true;
}

void AXUCode::HandleMail(u32 mail) {
  // While a new microcode is being set up every mail belongs to the upload, whatever the list
  // state is.
  if (m_upload_setup_in_progress) {
    PrepareBootUCode(mail);
    return;
  }
  switch (m_mail_state) {
    case AXMailState::AwaitListSize:
      // The low half is the length in 16-bit words: 0xBABE0080 announces 128. Any other mail is
      // logged and the state stays, waiting for a proper size.
      if ((mail >> 16) == kListSizePrefix) {
        m_cmdlist_size = mail & 0xFFFF;
        m_mail_state = AXMailState::AwaitListAddress;
      } else {
        LogError("Unknown mail sent to AX::HandleMail; expected command list: {:08x}", mail);
      }
      break;
    case AXMailState::AwaitListAddress:
      // The chain limit counts per mail, so each new list starts with the full allowance.
      m_chained_lists = 0;
      // A list refused for its size runs nothing; the guest still hears that the list is done.
      if (CopyCmdList(mail, static_cast<u16>(m_cmdlist_size))) HandleCommandList();
      m_cmdlist_size = 0;
      m_mail_handler.PushMail(kMailListDone, true, kListDoneDelay);
      m_mail_state = AXMailState::AwaitTask;
      break;
    case AXMailState::AwaitTask:
      if ((mail >> 16) != (kTaskPrefix >> 16)) {
        LogWarning("Rendering task without prefix CDD1: {:08x}", mail);
        // The task is still carried out when its prefix is wrong: the low half alone picks the
        // action.
        mail = kTaskPrefix | (mail & 0xFFFF);
      }
      switch (mail) {
        case kTaskResume:
          m_mail_handler.PushMail(kMailResumed, true);
          m_mail_state = AXMailState::AwaitListSize;
          break;
        case kTaskNewMicrocode:
          // From the next mail on, PrepareBootUCode receives everything.
          m_upload_setup_in_progress = true;
          m_mail_state = AXMailState::AwaitListSize;
          break;
        // Returns at once, so no member is touched after the change of microcode has been
        // requested.
        case kTaskReset: m_dsphle->SetUCode(kRomSelector); return;
        case kTaskContinue: m_mail_state = AXMailState::AwaitListSize; break;
        // The state is left at AwaitTask, so the next mail is read as a task again.
        default: LogWarning("Unknown task mail: {:08x}", mail); break;
      }
      break;
    default: break;
  }
}

bool AXUCode::CopyCmdList(u32 address, u16 size) {
  // The limit is exclusive: 511 words are accepted, 512 are refused.
  if (size >= kListWords) {
    LogError("Command list at {:08x} is too large: size={}", address, size);
    return false;
  }
  const auto bytes = memory().GetReadSpan(address, u64{size} * 2);
  // An unreadable address still counts as success, and the words already in the buffer are run. A
  // shorter list likewise leaves the older words after its own end.
  if (bytes.empty()) return true;
  for (u16 i = 0; i < size; ++i) m_cmdlist[i] = sablon::load_be16(&bytes[2 * i]);
  return true;
}

void AXUCode::HandleCommandList() {
  // The reader refers to m_cmdlist itself, so a chained list copied over it is read by the same
  // reader once the index is reset.
  ListReader list{m_cmdlist};
  // Set by opcode 2 and used by opcode 3. It survives chained lists, and while it is 0 opcode 3
  // does nothing.
  u32 pb_address = 0;
  while (list.Has(1)) {
    const u16 opcode = list.Next();
    // The argument count of an unknown opcode is not known either, so the list cannot be resumed
    // after it.
    if (opcode >= std::size(kArgumentWords)) {
      LogError("Unknown command in AX command list: {:04x}", opcode);
      return;
    }
    // A list without an end opcode ends at the end of the buffer.
    if (!list.Has(kArgumentWords[opcode])) return;
    switch (opcode) {
      case 0: SetupProcessing(list.Next32()); break;
      case 1: {
        const u32 address = list.Next32();
        const u16 main = list.Next(), aux_a = list.Next(), aux_b = list.Next();
        DownloadAndMixWithVolume(address, main, aux_a, aux_b);
        break;
      }
      case 2: pb_address = list.Next32(); break;
      case 3: ProcessPBList(pb_address); break;
      case 4:
      case 5: {
        // The first address is read in its own statement because C++ leaves the order of
        // evaluating call arguments open; two Next32() calls in one argument list could swap them.
        const u32 write = list.Next32();
        MixAUXSamples(opcode - 4, write, list.Next32());
        break;
      }
      case 6: UploadLRS(list.Next32()); break;
      case 7: SetMainLR(list.Next32()); break;
      case 8: list.index += 10; break;
      // Write address 0 skips the upload, so this only adds a guest buffer to the main mix.
      case 9: MixAUXSamples(1, 0, list.Next32()); break;
      case 10:
      case 11:
      case 12: break;
      case 13: {
        const u32 address = list.Next32();
        const u16 count = list.Next();
        // Ends a list that chains to itself, which would otherwise keep this mail running forever.
        if (++m_chained_lists > kMaxChainedLists) {
          LogError("Command list at {:08x} chains more than {} lists; list ended", address, kMaxChainedLists);
          return;
        }
        if (!CopyCmdList(address, count)) return;
        list.index = 0;
        break;
      }
      case 14: {
        // The surround address comes first in the list, although OutputSamples takes it second.
        const u32 surround = list.Next32();
        OutputSamples(list.Next32(), surround);
        break;
      }
      case 15: return;
      case 16: {
        const u32 upload = list.Next32();
        MixAUXBLR(upload, list.Next32());
        break;
      }
      case 17: SetOppositeLR(list.Next32()); break;
      case 18: {
        const u16 threshold = list.Next(), frames = list.Next();
        const u32 table = list.Next32();
        if (m_crc == kOldLayoutSelector) {
          AlertYesNo(
              "An error occurred.\n\n  Condition: {}\n  File: {}\n  Line: {}\n  Function: {}\n\nIgnore and continue?",
              "m_crc != 0x4e8a8b21", Common::UnitName(__FILE__), __LINE__, "HandleCommandList");
        }
        // Five milliseconds are 160 samples, the full length of the main buffers.
        RunCompressor(threshold, frames, table, 5);
        break;
      }
      case 19: {
        std::array<u32, 6> a{};
        for (u32& address : a) address = list.Next32();
        SendAUXAndMix(a[0], a[1], a[2], a[3], a[4], a[5]);
        break;
      }
      default: break;
    }
  }
}

// Fills each of the nine buffers with a ramp from a 32-bit start value and a signed 16-bit step, 6
// bytes per buffer and 54 in all. Start 1000 with step -2 ends at 682 in sample 159.
void AXUCode::SetupProcessing(u32 address) {
  const auto bytes = memory().GetReadSpan(address, 27 * 2);
  if (bytes.empty()) return;
  sablon::BigEndianReader in{bytes};
  for (auto& buffer : m_samples) {
    const u32 initial = in.u32();
    const s16 delta = in.s16();
    for (int k = 0; k < kSamplesPerFrame; ++k) {
      // A start of 0 gives silence even if the step is not 0.
      buffer[k] = initial == 0 ? 0 : static_cast<s32>(initial + static_cast<u32>(k * delta));
    }
  }
}

// Adds one three-channel guest buffer to all three groups, each at its own volume. The index 3 *
// group + channel relies on the buffers lying as main, auxiliary A, auxiliary B, with three
// channels each.
void AXUCode::DownloadAndMixWithVolume(u32 address, u16 main, u16 aux_a, u16 aux_b) {
  std::array<s32, 3 * kSamplesPerFrame> values;
  if (!DownloadSamples(address, values)) return;
  const u16 volumes[3] = {main, aux_a, aux_b};
  for (int group = 0; group < 3; ++group) {
    for (int channel = 0; channel < 3; ++channel) {
      auto& buffer = m_samples[3 * group + channel];
      for (int k = 0; k < kSamplesPerFrame; ++k) {
        // Volume has 15 fraction bits: 0x8000 keeps the sample, and 0x4000 turns 1000 into 500.
        buffer[k] = WrappingAdd(buffer[k], (s64{values[channel * kSamplesPerFrame + k]} * volumes[group]) >> 15);
      }
    }
  }
}

// Sends one auxiliary group to the guest, then adds the three channels at the read address to the
// main mix. The group's own buffers keep their contents.
void AXUCode::MixAUXSamples(int aux, u32 write_address, u32 read_address) {
  const int group = aux == 0 ? kAuxALeft : kAuxBLeft;
  if (write_address != 0) {
    for (int channel = 0; channel < 3; ++channel)
      UploadSamples(write_address + channel * kBufferBytes, m_samples[group + channel]);
  }
  std::array<s32, 3 * kSamplesPerFrame> values;
  if (!DownloadSamples(read_address, values)) return;
  for (int channel = 0; channel < 3; ++channel) {
    for (int k = 0; k < kSamplesPerFrame; ++k) {
      m_samples[kMainLeft + channel][k] =
          WrappingAdd(m_samples[kMainLeft + channel][k], values[channel * kSamplesPerFrame + k]);
    }
  }
}

void AXUCode::UploadLRS(u32 address) {
  for (int channel = 0; channel < 3; ++channel)
    UploadSamples(address + channel * kBufferBytes, m_samples[kMainLeft + channel]);
}

// Replaces the main mix instead of adding to it: one mono buffer goes to both sides and surround
// is cleared.
void AXUCode::SetMainLR(u32 address) {
  std::array<s32, kSamplesPerFrame> values;
  if (!DownloadSamples(address, values)) return;
  m_samples[kMainLeft] = values;
  m_samples[kMainRight] = values;
  m_samples[kMainSurround].fill(0);
}

void AXUCode::SetOppositeLR(u32 address) {
  std::array<s32, kSamplesPerFrame> values;
  if (!DownloadSamples(address, values)) return;
  for (int k = 0; k < kSamplesPerFrame; ++k)
    m_samples[kMainLeft][k] = static_cast<s32>(0u - static_cast<u32>(values[k]));
  m_samples[kMainRight] = values;
  m_samples[kMainSurround].fill(0);
}

void AXUCode::MixAUXBLR(u32 upload_address, u32 download_address) {
  // Both uploads must come before the loop below, which overwrites the auxiliary B left and right
  // buffers with the downloaded samples.
  UploadSamples(upload_address, m_samples[kAuxBLeft]);
  UploadSamples(upload_address + kBufferBytes, m_samples[kAuxBRight]);
  std::array<s32, 2 * kSamplesPerFrame> values;
  if (!DownloadSamples(download_address, values)) return;
  for (int k = 0; k < kSamplesPerFrame; ++k) {
    m_samples[kMainLeft][k] = WrappingAdd(m_samples[kMainLeft][k], values[k]);
    m_samples[kAuxBLeft][k] = values[k];
    m_samples[kMainRight][k] = WrappingAdd(m_samples[kMainRight][k], values[kSamplesPerFrame + k]);
    m_samples[kAuxBRight][k] = values[kSamplesPerFrame + k];
  }
}

void AXUCode::SendAUXAndMix(u32 aux_a, u32 aux_b_surround, u32 main_left, u32 main_right, u32 aux_b_left,
                            u32 aux_b_right) {
  for (int channel = 0; channel < 3; ++channel)
    UploadSamples(aux_a + channel * kBufferBytes, m_samples[kAuxALeft + channel]);
  UploadSamples(aux_b_surround, m_samples[kAuxBSurround]);
  const std::pair<u32, AXBuffer> sources[] = {
      {main_left, kMainLeft}, {main_right, kMainRight}, {aux_b_left, kAuxBLeft}, {aux_b_right, kAuxBRight}};
  for (const auto& [address, target] : sources) {
    std::array<s32, kSamplesPerFrame> values;
    // Each source stands alone: one that cannot be read is skipped and the others are still added.
    if (!DownloadSamples(address, values)) continue;
    for (int k = 0; k < kSamplesPerFrame; ++k) m_samples[target][k] = WrappingAdd(m_samples[target][k], values[k]);
  }
}

void AXUCode::OutputSamples(u32 output_address, u32 surround_address) {
  UploadSamples(surround_address, m_samples[kMainSurround]);
  std::array<u8, kSamplesPerFrame * 4> frames;
  for (int k = 0; k < kSamplesPerFrame; ++k) {
    const auto clamp = [](s32 v) { return static_cast<u16>(static_cast<s16>(std::clamp(v, -32768, 32767))); };
    // Each output frame is right, then left, as big-endian 16-bit values; 40000 is stored as
    // 32767.
    sablon::store_be16(&frames[4 * k], clamp(m_samples[kMainRight][k]));
    sablon::store_be16(&frames[4 * k + 2], clamp(m_samples[kMainLeft][k]));
  }
  memory().CopyToEmu(output_address, frames.data(), frames.size());
}

// Scales left and right by a row of gains from a guest table, one gain per sample. With 5 ms a row
// is 320 bytes. If frames is 10, the first loud frame uses row 0 and further loud ones row 10;
// quiet frames then use rows 20 down to 11, after which the sound is left alone. More than 5 ms
// would index past the buffers.
void AXUCode::RunCompressor(u16 threshold, u16 frames, u32 table, u32 milliseconds) {
  const u32 n = 32 * milliseconds;
  bool loud = false;
  for (u32 k = 0; k < n && !loud; ++k) {
    const s64 left = m_samples[kMainLeft][k];
    const s64 right = m_samples[kMainRight][k];
    // Magnitudes are taken in 64 bits because the lowest 32-bit value has no positive counterpart
    // in 32.
    loud = (left < 0 ? -left : left) > threshold || (right < 0 ? -right : right) > threshold;
  }
  u32 row;
  if (loud) {
    row = table + u32{m_compressor_pos} * milliseconds * 64;
    // Any loud frame restarts the countdown that quiet frames run down.
    m_compressor_pos = frames;
  } else if (m_compressor_pos == 0) {
    return;
  } else {
    --m_compressor_pos;
    row = table + (u32{m_compressor_pos} + 11) * milliseconds * 64;
  }
  const auto bytes = memory().GetReadSpan(row, u64{n} * 2);
  if (bytes.empty()) return;
  for (u32 k = 0; k < n; ++k) {
    // 0x8000 is a gain of one, as with the mix volumes.
    const u16 gain = sablon::load_be16(&bytes[2 * k]);
    m_samples[kMainLeft][k] = static_cast<s32>((s64{m_samples[kMainLeft][k]} * gain) >> 15);
    m_samples[kMainRight][k] = static_cast<s32>((s64{m_samples[kMainRight][k]} * gain) >> 15);
  }
}

// Brings both block layouts into one form of 122 words. The old layout has 118: it lacks words 93
// to 96, which are zeroed here, and its word 93 lands at 97, so the voice code needs one set of
// indices.
bool AXUCode::ReadPB(u32 address, std::array<u16, 122>& pb) {
  if (m_crc == kOldLayoutSelector) {
    const auto bytes = memory().GetSpanForRange(address, 236);
    if (bytes.empty()) return false;
    sablon::load_be16_run(bytes.data(), pb.data(), 93);
    std::fill_n(&pb[93], 4, u16{0});
    sablon::load_be16_run(&bytes[2 * 93], &pb[97], 25);
    return true;
  }
  const auto bytes = memory().GetSpanForRange(address, 244);
  if (bytes.empty()) return false;
  sablon::load_be16_run(bytes.data(), pb.data(), pb.size());
  return true;
}

void AXUCode::WritePB(u32 address, const std::array<u16, 122>& pb) {
  if (m_crc == kOldLayoutSelector) {
    const auto bytes = memory().GetSpanForRange(address, 236);
    if (bytes.empty()) return;
    sablon::store_be16_run(bytes.data(), pb.data(), 93);
    // The four inserted words are left out again, which keeps the guest's 236-byte block in its
    // own layout.
    sablon::store_be16_run(&bytes[2 * 93], &pb[97], 25);
    return;
  }
  const auto bytes = memory().GetSpanForRange(address, 244);
  if (bytes.empty()) return;
  sablon::store_be16_run(bytes.data(), pb.data(), pb.size());
}

// Walks the guest's linked list of voices and mixes each in five steps of 32 samples, with
// parameter updates between steps. An address of 0 ends the list.
void AXUCode::ProcessPBList(u32 address) {
  constexpr int kSteps = 5;
  constexpr int kStepSamples = 32;
  std::array<u16, 122> block;
  for (int walked = 0; address != 0; ++walked) {
    // A list that links back to itself would never reach address 0.
    if (walked == kMaxBlocks) {
      LogError("Parameter block list walks more than {} blocks; walk ended at {:08x}", kMaxBlocks, address);
      return;
    }
    if (!ReadPB(address, block)) return;
    const BlockWords pb{block};

    std::array<u16, 64> pairs{};
    std::size_t pair_words = 0;
    // Room for 32 index and value pairs. If they cannot be read, pair_words stays 0 and
    // ApplyUpdates changes nothing.
    if (const auto bytes = memory().GetReadSpan(Read32(pb, 39), 128); !bytes.empty()) {
      sablon::load_be16_run(bytes.data(), pairs.data(), pairs.size());
      pair_words = 64;
    }
    u32 first = 0;
    // The mixer control is converted again only when an update changes it.
    u16 mix_flags = pb[6];
    AXMixControl mix = ConvertMixerControlGameCube(mix_flags, m_crc == kOldLayoutSelector);
    for (int step = 0; step < kSteps; ++step) {
      // Updates are numbered through the whole frame: counts 2, 0, 1 apply pairs 0 and 1 in step
      // 0, none in step 1 and pair 2 in step 2.
      const u32 last = first + pb[34 + step];
      ApplyUpdates(pb, std::span{pairs.data(), pair_words}, first, last);
      first = last;
      // Tested after the updates, so one of them can start or stop the voice in mid-frame. The
      // loop goes on because a later step may switch it on again.
      if (pb[kGameCubeVoice.active] != 1) continue;
      if (pb[6] != mix_flags) {
        mix_flags = pb[6];
        mix = ConvertMixerControlGameCube(mix_flags, m_crc == kOldLayoutSelector);
      }
      AXBuffers buffers{};
      // Each step writes its own part of the frame: step 2 begins at sample 64.
      for (int b = 0; b < 9; ++b) buffers[b] = m_samples[b].data() + kStepSamples * step;
      ProcessVoice(*m_accelerator, pb, buffers, kStepSamples, mix, Coefficients(), false);
    }
    WritePB(address, block);
    // The link is read after the updates have run, so it is the value just written back that is
    // followed.
    address = Read32(pb, 0);
  }
}

void AXUCode::DoState(PointerWrap& p) {
  DoStateShared(p);
  DoAXState(p);
}

// The order of these calls is the savestate layout. The coefficient table itself is not stored,
// only whether one was in use and its checksum. m_chained_lists is left out because it restarts
// with each list.
void AXUCode::DoAXState(PointerWrap& p) {
  p.DoArray(m_cmdlist);
  p.Do(m_cmdlist_size);
  p.Do(m_mail_state);
  for (auto& buffer : m_samples) p.DoArray(buffer);

  bool present = m_coeffs_checksum.has_value();
  u32 checksum = m_coeffs_checksum.value_or(0);
  p.Do(present);
  if (present) p.Do(checksum);
  if (p.IsReadMode()) {
    if (!present) {
      // A state made without coefficients goes on without them, even if a table is loaded here, so
      // resampling stays linear as before.
      m_coeffs_checksum.reset();
    } else if (m_coeffs_checksum != checksum && !LoadResamplingCoefficients(true, checksum)) {
      Core::DisplayMessage(
          "Could not find the DSP polyphase resampling coefficients used by the savestate. Aborting load state.", 3000);
      // The rest of the state is not read after a refusal, so the compressor position and
      // accelerator keep their present values.
      p.SetMode(PointerWrap::Mode::Refused);
      return;
    }
  }
  p.Do(m_compressor_pos);
  m_accelerator->DoState(p);
}

}  // namespace DSP::HLE
