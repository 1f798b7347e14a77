/* Finds the ticket of title 00010001/53424C4E through ES and launches it, as a menu does. */
#include "ios.h"

#define ES_LAUNCH_TITLE 0x08
#define ES_TICKET_VIEW_COUNT 0x12
#define ES_TICKET_VIEWS 0x13

static char es_path[32] __attribute__((aligned(32))) = "/dev/es";
static u64 title __attribute__((aligned(32))) = 0x0001000153424C4Eull;
static u32 count __attribute__((aligned(32)));
static u8 view[216] __attribute__((aligned(32)));

volatile s32 launch_step;

int main(void) {
  const s32 es = ios_open(es_path, 0);
  launch_step = es < 0 ? -1 : 1;
  if (es < 0) return es;
  ios_vector_set(0, &title, 8);
  ios_vector_set(1, &count, 4);
  if (ios_ioctlv(es, ES_TICKET_VIEW_COUNT, 1, 1, 1) < 0 || count != 1) return launch_step = -2;
  ios_vector_set(0, &title, 8);
  ios_vector_set(1, &count, 4);
  ios_vector_set(2, view, sizeof view);
  if (ios_ioctlv(es, ES_TICKET_VIEWS, 2, 1, 1) < 0) return launch_step = -3;
  launch_step = 2;
  ios_vector_set(0, &title, 8);
  ios_vector_set(1, view, sizeof view);
  ios_ioctlv(es, ES_LAUNCH_TITLE, 2, 0, 0);
  /* The launch takes this program's place; nothing below runs. */
  for (;;) {
  }
}
