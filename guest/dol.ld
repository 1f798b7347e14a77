/* Link script for guest programs: code from 0x80004000 in cached MEM1, stack below the top of MEM1. */
ENTRY(_start)

SECTIONS
{
  . = 0x80004000;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata ALIGN(32) : { *(.rodata .rodata.* .sdata2 .sdata2.*) }
  .data ALIGN(32) : { *(.data .data.* .sdata .sdata.*) }
  .bss ALIGN(32) (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* .sbss .sbss.* COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  __stack_top = 0x81700000;

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.gnu.attributes) *(.got2) }
}
