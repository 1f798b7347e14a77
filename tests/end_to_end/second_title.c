/* The launched title: leaves its mark and what IOS it found. */
#include "guest.h"

volatile u32 second_title_mark;
volatile u32 second_title_ios;

int main(void) {
  second_title_mark = 0x5EC0DD00;
  second_title_ios = *(volatile u32*)0x80003140;
  return 2;
}
