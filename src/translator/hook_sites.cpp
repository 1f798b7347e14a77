/*
 * Keeps two constant tables of guest instruction addresses, one for the System Menu and one for
 * the game, and hands out the one a HookSet names as a read-only span. Each entry joins an address
 * to the name of a native hook and to a SiteKind, which decides how the hook's answer meets the
 * instruction and which of the register, constant and target fields count. Callers take a span
 * from hook_sites and can look an address up in it with site_at, which walks from the front and
 * stops at the first match.
 */
#include "translator/hook_sites.hpp"

namespace sablon::translator {
namespace {

// clang-format off
constexpr HookSite kMenuSites[] = {
    {0x81334328, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81334C7C, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81337C64, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813395B4, "wii_menu_grid_entry", SiteKind::kGate},
    {0x8133DE74, "wii_menu_frame_entry", SiteKind::kGate},
    {0x8133DE78, "wii_menu_frame_entry", SiteKind::kGate},
    {0x8133DF24, "wii_menu_frame_entry", SiteKind::kGate},
    {0x8133DF74, "wii_menu_frame_entry", SiteKind::kGate},
    {0x8133DFC0, "wii_menu_frame_entry", SiteKind::kGate},
    {0x8133DFE4, "wii_menu_frame_entry", SiteKind::kGate},
    {0x8133E230, "wii_menu_frame_entry", SiteKind::kGate},
    {0x8133E2D4, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81355B68, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81355B88, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81362A6C, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81362ACC, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81362B4C, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81362BFC, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81362CF8, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81362D3C, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81362FBC, "wii_menu_frame_entry", SiteKind::kGate},
    {0x8136339C, "wii_menu_frame_entry", SiteKind::kGate},
    {0x8136A79C, "wii_menu_frame_entry", SiteKind::kGate},
    {0x8136A83C, "wii_menu_frame_entry", SiteKind::kGate},
    {0x8136A88C, "wii_menu_frame_entry", SiteKind::kGate},
    {0x813AAA38, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813AB1E0, "wii_menu_frame_entry", SiteKind::kGate},
    {0x813AC4A4, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813AC4E4, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813AC4E8, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813AC630, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813AC63C, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813AC674, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813AC688, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813AC948, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813ACE78, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813AD39C, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813AD55C, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813AD69C, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813AD8B8, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813AD8E0, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813ADA94, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813ADE6C, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813ADF18, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813ADF48, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813ADFDC, "wii_menu_frame_entry", SiteKind::kGate},
    {0x813AE99C, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813B01B8, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813B069C, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813B06E4, "wii_menu_grid_entry", SiteKind::kGate},
    {0x813B06E8, "wii_menu_grid_entry", SiteKind::kGate},
    {0x81445904, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81516E34, "wii_menu_text_hook_call", SiteKind::kGate},
    {0x81518144, "wii_menu_text_hook_call", SiteKind::kGate},
    {0x8151F22C, "wii_menu_frame_entry", SiteKind::kGate},
    {0x8152373C, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81547810, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81547C30, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81547C94, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81547CE0, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81547D20, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81547F2C, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81547F58, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81547FA8, "wii_menu_frame_entry", SiteKind::kGate},
    {0x81548010, "wii_menu_frame_entry", SiteKind::kGate},
    {0x815F7170, "wii_menu_frame_entry", SiteKind::kGate},
    {0x815F7CA4, "wii_menu_frame_entry", SiteKind::kGate},
    {0x815F7CA8, "wii_menu_frame_entry", SiteKind::kGate},
};

// Designated initializers must follow the field order of HookSite; a field left out keeps its
// default of 0 or false. The radius sites work in pairs: the sum is left in a register that the
// compare then reads, with twice the sum's constant, so that one unsigned compare tests both ends
// of a range. With a radius of 100, 0x800EA66C gives r8 = r10 + 340 and 0x800EA670 compares r8
// with 680: r10 = -340 gives 0, r10 = 340 gives 680, and r10 = -341 wraps to 0xFFFFFFFF, above the
// limit. Change both constants of a pair together.
constexpr HookSite kGameSites[] = {
    {.address = 0x8002B4D8, .hook = "wii_zarn_mods_skip_remote_warning", .kind = SiteKind::kSkipTo, .target = 0x8002B6A0},
    {.address = 0x8006DBB8, .hook = "wii_zarn_renderer_bird_spawn_x", .kind = SiteKind::kValueInPlace, .d = 0, .a = 3, .constant = 0x7FFF, .constant_argument = true},
    {.address = 0x8006DBD0, .hook = "wii_zarn_renderer_bird_spawn_x", .kind = SiteKind::kValueInPlace, .d = 0, .a = 3, .constant = -0x8000, .constant_argument = true},
    {.address = 0x8006EB24, .hook = "wii_zarn_renderer_bird_cull_distance", .kind = SiteKind::kValueBefore, .d = 3, .a = 29, .b = 3},
    {.address = 0x80083730, .hook = "wii_zarn_renderer_hook_call", .kind = SiteKind::kGate},
    {.address = 0x80089F90, .hook = "wii_zarn_mods_stage_frozen", .kind = SiteKind::kSetR31},
    {.address = 0x8009905C, .hook = "wii_zarn_renderer_hook_call", .kind = SiteKind::kGate},
    {.address = 0x80099200, .hook = "wii_zarn_renderer_hook_call", .kind = SiteKind::kGate},
    {.address = 0x80099394, .hook = "wii_zarn_renderer_hook_call", .kind = SiteKind::kGate},
    {.address = 0x800995F0, .hook = "wii_zarn_renderer_hook_call", .kind = SiteKind::kGate},
    {.address = 0x8009DCB8, .hook = "wii_zarn_renderer_frame_marker", .kind = SiteKind::kMarker},
    {.address = 0x8009DE3C, .hook = "wii_zarn_renderer_frame_marker", .kind = SiteKind::kMarker},
    {.address = 0x800A7764, .hook = "wii_zarn_renderer_hook_call", .kind = SiteKind::kGate},
    {.address = 0x800A77C4, .hook = "wii_zarn_renderer_hook_call", .kind = SiteKind::kGate},
    {.address = 0x800D5990, .hook = "wii_zarn_renderer_hook_call", .kind = SiteKind::kGate},
    {.address = 0x800D5E50, .hook = "wii_zarn_renderer_hook_call", .kind = SiteKind::kGate},
    {.address = 0x800E8024, .hook = "wii_zarn_renderer_hook_call", .kind = SiteKind::kGate},
    {.address = 0x800E8700, .hook = "wii_zarn_renderer_hook_call", .kind = SiteKind::kGate},
    {.address = 0x800E88D8, .hook = "wii_zarn_renderer_hook_call", .kind = SiteKind::kGate},
    {.address = 0x800EA2E4, .hook = "wii_zarn_renderer_hook_call", .kind = SiteKind::kGate},
    {.address = 0x800EA358, .hook = "wii_zarn_renderer_spawn_lower", .kind = SiteKind::kValueInPlace, .d = 0, .a = 4, .b = 17},
    {.address = 0x800EA374, .hook = "wii_zarn_renderer_spawn_lower", .kind = SiteKind::kValueInPlace, .d = 0, .a = 4, .b = 17},
    {.address = 0x800EA394, .hook = "wii_zarn_renderer_spawn_upper", .kind = SiteKind::kValueInPlace, .d = 15, .a = 4, .b = 17},
    {.address = 0x800EA66C, .hook = "wii_zarn_renderer_spawn_radius", .kind = SiteKind::kRadiusAdd, .d = 8, .a = 10, .constant = 0xF0},
    {.address = 0x800EA670, .hook = "wii_zarn_renderer_spawn_radius", .kind = SiteKind::kRadiusCompare, .a = 8, .constant = 0x1E0},
    {.address = 0x800EA690, .hook = "wii_zarn_renderer_spawn_radius", .kind = SiteKind::kRadiusAdd, .d = 8, .a = 10, .constant = 8},
    {.address = 0x800EA694, .hook = "wii_zarn_renderer_spawn_radius", .kind = SiteKind::kRadiusCompare, .a = 8, .constant = 0x10},
    {.address = 0x800EA6C0, .hook = "wii_zarn_renderer_spawn_radius", .kind = SiteKind::kRadiusAdd, .d = 5, .a = 5, .constant = 8},
    {.address = 0x800EA6C8, .hook = "wii_zarn_renderer_spawn_radius", .kind = SiteKind::kRadiusCompare, .a = 5, .constant = 0x10},
    {.address = 0x800EA758, .hook = "wii_zarn_renderer_spawn_radius", .kind = SiteKind::kRadiusAdd, .d = 0, .a = 3, .constant = 0},
    {.address = 0x800EA75C, .hook = "wii_zarn_renderer_spawn_radius", .kind = SiteKind::kRadiusCompare, .a = 0, .constant = 0},
    {.address = 0x801131A8, .hook = "wii_zarn_renderer_hook_call", .kind = SiteKind::kGate},
};
// clang-format on

}  // namespace

// The tables have static storage and their hook names are string literals, so the span, and
// pointers that site_at returns into it, stay valid for the whole run and nobody frees them. The
// address order is kept by hand, as nothing here sorts, so a new entry goes in at its place. Keep
// one entry to an address: site_at would return the first of two and pass over the second.
std::span<const HookSite> hook_sites(HookSet set) {
  switch (set) {
    // Every menu entry is a gate, whose hook takes just the state and the address, so the
    // register, constant and target fields stay at their defaults.
    case HookSet::kMenu: return kMenuSites;
    // This table uses every SiteKind. At 0x8006EB24, r3 = hook(state, r29, r3) replaces r3 and the
    // instruction then runs with the new value. At 0x8006DBB8 the call is r0 = hook(state, r3,
    // 0x7FFF) in place of the instruction; without constant_argument the default b = 0 would pass
    // r0 instead of the constant. The skip at 0x8002B4D8 passes over 0x1C8 bytes, 114
    // instructions, when its hook answers non-zero.
    case HookSet::kGame: return kGameSites;
    // Takes kNone, and would take a new HookSet value that has no case of its own: the span is
    // empty, and site_at answers nullptr for any address in it.
    default: return {};
  }
}

}  // namespace sablon::translator
