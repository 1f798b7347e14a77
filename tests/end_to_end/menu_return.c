/* Goes back to the System Menu as a game does from its HOME Menu: asks ES for the menu's ticket views,
   which a game package's profile does not have, and waits to be taken off. */
#include "ios.h"

#define ES_TICKET_VIEW_COUNT 0x12

static char es_path[32] __attribute__((aligned(32))) = "/dev/es";
static u64 menu_title __attribute__((aligned(32))) = 0x0000000100000002ull;
static u32 count __attribute__((aligned(32)));

volatile s32 menu_step;

int main(void) {
  const s32 es = ios_open(es_path, 0);
  menu_step = es < 0 ? -1 : 1;
  if (es < 0) return es;
  ios_vector_set(0, &menu_title, 8);
  ios_vector_set(1, &count, 4);
  ios_ioctlv(es, ES_TICKET_VIEW_COUNT, 1, 1, 1);
  menu_step = 2;
  for (;;) {
  }
}
