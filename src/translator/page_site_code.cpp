// A hook site's code in a page: the state handed to the hook and taken back, around or in place of the
// instruction.
#include <fmt/format.h>

#include <string>

#include "translator/page_emitter.hpp"

namespace sablon::translator {

bool PageEmitter::site(u32 k, const HookSite& h) {
  const Word& w = words[k];
  // A hook may make the instruction's result itself, or change its operands before it: the select that
  // would begin here is left to its three words.
  drop_select(found_selects(), k);
  const bool reached_inside = (k > 0 && words[k - 1].falls_through) || branched_to[k];
  // A hook sees the whole state, the carry and the condition register included, and may change it, the
  // requests to stop and the deadline among it.
  line(fmt::format("page_store_flags(s, ca, {});", cr_text()));
  carry_changed = false;
  store_gprs_line();
  switch (h.kind) {
    case SiteKind::kGate:
      if (reached_inside) line(fmt::format("s->cycles = c; s->pc = 0x{:08X}u;", w.address));
      line("{ const u64 changes = gcn_dispatch_changes(s);");
      line(fmt::format("if ({}(s, 0x{:08X}u) != 0) {{ gcn_native_retired_instructions += c - b; return; }}", h.hook,
                       w.address));
      // Cycles the hook added are charged and not retired.
      line("b += s->cycles - c;");
      line("c = s->cycles;");
      line("page_load_hook_state(s, ca, cr, so, end);");
      leave_where_hook_changed_bindings(w.address);
      load_gprs_line();
      return false;
    case SiteKind::kMarker:
      line("{ const u64 changes = gcn_dispatch_changes(s);");
      line(fmt::format("{}(s, 0x{:08X}u);", h.hook, w.address));
      line("page_load_hook_state(s, ca, cr, so, end);");
      leave_where_hook_changed_bindings(w.address);
      load_gprs_line();
      return false;
    case SiteKind::kSkipTo:
      line(fmt::format("if (({}(s) & 0xFF) != 0) {{ page_load_hook_state(s, ca, cr, so, end); {}{} }}", h.hook,
                       load_gprs(), go_to(h.target)));
      line("page_load_hook_state(s, ca, cr, so, end);");
      load_gprs_line();
      return false;
    case SiteKind::kSetR31:
      line(fmt::format("if (({}(s) & 0xFF) != 0) s->gpr[31] = 1;", h.hook));
      line("page_load_hook_state(s, ca, cr, so, end);");
      load_gprs_line();
      return false;
    case SiteKind::kValueBefore:
      line(fmt::format("if (wii_zarn_value_hooks_bound(s)) s->gpr[{}] = {}(s, s->gpr[{}], s->gpr[{}]);", h.d, h.hook,
                       h.a, h.b));
      line("page_load_hook_state(s, ca, cr, so, end);");
      load_gprs_line();
      return false;
    case SiteKind::kValueInPlace:
    case SiteKind::kRadiusAdd:
    case SiteKind::kRadiusCompare: {
      std::string value;
      if (h.kind == SiteKind::kValueInPlace) {
        const std::string second = h.constant_argument ? fmt::format("0x{:08X}u", static_cast<u32>(h.constant))
                                                       : fmt::format("s->gpr[{}]", h.b);
        value = fmt::format("s->gpr[{}] = {}(s, s->gpr[{}], {});", h.d, h.hook, h.a, second);
      } else if (h.kind == SiteKind::kRadiusAdd) {
        value =
            fmt::format("s->gpr[{}] = s->gpr[{}] + {}() + 0x{:X}u;", h.d, h.a, h.hook, static_cast<u32>(h.constant));
      } else {
        value = fmt::format(
            "{{ const u32 bound = 2 * {}() + 0x{:X}u; const u32 v = s->gpr[{}]; compare(InterpreterEnv{{s, "
            "0x{:08X}u}}, 0, v < bound, v > bound); }}",
            h.hook, static_cast<u32>(h.constant), h.a, w.address);
      }
      line("if (wii_zarn_value_hooks_bound(s)) {");
      line("  " + value);
      line("  page_load_hook_state(s, ca, cr, so, end);");
      if (keeps(current)) line("  " + load_gprs());
      line("  c += 1;");
      line("} else {");
      instruction(k);
      pay_owed();
      end_kept_fpscr();
      singles = 0;
      fp_on = false;
      line("}");
      if (k + 1 == count || k + 1 == kWords) line(run_off(k));
      return true;
    }
  }
  return false;
}

// After a gate's or a marker's hook, which sees the whole state and may store anywhere in guest memory: where
// a binding changed across it, the page's code after the site may no longer be the guest's, and the page
// leaves (page_leave_after_hook), the state being up to date. (Closes the block that the site's code opened.)
void PageEmitter::leave_where_hook_changed_bindings(u32 address) {
  line(fmt::format(
      "if (gcn_dispatch_changes(s) != changes) {{ page_leave_after_hook(s, 0x{:08X}u, c, c - b); return; }} }}",
      address));
}

}  // namespace sablon::translator
