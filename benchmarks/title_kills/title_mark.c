/* The title that the install kill benchmark imports over and over: it leaves its mark where the run's
   memory dump shows it, then parks. */
#include "guest.h"

volatile u32 title_mark;

int main(void) {
  title_mark = 0x7171E0A1;
  return 0;
}
