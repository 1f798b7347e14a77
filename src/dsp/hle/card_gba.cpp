#include "dsp/hle/card_gba.hpp"

#include "dsp/emulator_services.hpp"
#include "dsp/hle/dsp_hle.hpp"
#include "dsp/hle/mail_handler.hpp"
#include "dsp/log.hpp"

namespace DSP::HLE {

GbaKeyWords ComputeGbaKeyWords(u32 challenge, u32 colour, u32 speed, u32 length, u32 key1, u32 key2) {
  GbaKeyWords out{};
  out.first = challenge ^ key1;

  const s32 s = static_cast<s8>(static_cast<u8>(speed));
  u32 t;
  if (s > 0) {
    t = (colour << 4) | ((static_cast<u32>(s - 1) & 0xFF) << 1);
  } else if (s < 0) {
    t = (colour << 4) | ((static_cast<u32>(2 - s) & 0xFF) << 1);
  } else {
    t = (colour << 1) | 0x70;
  }

  const s32 l = static_cast<s32>(((length + 7) & ~7u) - 0x200);
  if (l < 0) {
    out.second = ((t << 24) | (t << 16) | 0x80808080) ^ key2;
    return out;
  }
  const s32 q = l >> 3;
  const u32 x = ((static_cast<u32>(l) << 13) & 0x3F80C07F) | 0x3F80;
  const u32 r = ((static_cast<u32>(q) & 0x7F) << 16) + (x << 1);
  const u32 y = (t | ((static_cast<u32>(q) >> 14) & 1)) << 16;
  const u32 high = ((((r >> 8) & 0x00FFFF00) + (r & 0x00FF0000) + y) << 8) & 0xFF000000;
  const u32 w = high | (r >> 16) | y;
  out.second = (w | 0x80808080) ^ ((w & 0x200) ? key1 : key2);
  return out;
}

void ProcessGBACrypto(Memory::MemoryManager& memory, u32 address) {
  const u32 challenge = memory.Read_U32_Swap(address);
  const u32 colour = memory.Read_U32(address + 4);
  const u32 speed = memory.Read_U32(address + 8);
  const u32 length = memory.Read_U32(address + 12);
  const u32 destination = memory.Read_U32(address + 16);
  const GbaKeyWords words = ComputeGbaKeyWords(challenge, colour, speed, length, kGbaKey1, kGbaKey2);
  memory.Write_U32(words.first, destination);
  memory.Write_U32(words.second, destination + 4);
}

CARDUCode::CARDUCode(DSPHLE* dsphle, u32 crc) : UCodeInterface(dsphle, crc) { LogInfo("CARDUCode - initialized"); }

void CARDUCode::Initialize() { m_mail_handler.PushMail(kMailInitialised); }

void CARDUCode::HandleMail(u32 mail) {
  if (mail != kUnlockCommand) LogWarning("CARDUCode - unknown command: {:x}", mail);
  m_mail_handler.PushMail(kMailTerminated);
  m_dsphle->SetUCode(kRomSelector);
}

void CARDUCode::Update() { RequestInterruptWhileMailWaits(); }

void CARDUCode::DoState(PointerWrap& p) {
  DoStateShared(p);
  p.Do(m_state);
}

GBAUCode::GBAUCode(DSPHLE* dsphle, u32 crc) : UCodeInterface(dsphle, crc) {}

void GBAUCode::Initialize() { m_mail_handler.PushMail(kMailInitialised); }

void GBAUCode::HandleMail(u32 mail) {
  if (m_upload_setup_in_progress) {
    PrepareBootUCode(mail);
    return;
  }
  switch (m_mail_state) {
    case kWaitingForRequest:
      if (mail == kRequestMail) {
        LogInfo("GBAUCode - Received request mail");
        m_mail_state = kWaitingForAddress;
      } else {
        LogWarning("GBAUCode - Expected request mail but got {:08x}", mail);
      }
      break;
    case kWaitingForAddress:
      ProcessGBACrypto(Core::System::GetInstance().GetMemory(), mail & 0x0FFFFFFF);
      m_mail_handler.PushMail(kMailTerminated);
      m_mail_state = kDone;
      break;
    default:
      if (mail == kTaskNewMicrocode) {
        m_upload_setup_in_progress = true;
      } else if (mail == kTaskReset) {
        m_dsphle->SetUCode(kRomSelector);
      } else {
        LogWarning("GBAUCode - unknown 0xcdd1 command: {:08x}", mail);
      }
      break;
  }
}

void GBAUCode::Update() { RequestInterruptWhileMailWaits(); }

void GBAUCode::DoState(PointerWrap& p) {
  DoStateShared(p);
  p.Do(m_mail_state);
}

}  // namespace DSP::HLE
