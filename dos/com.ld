/* SPDX-License-Identifier: GPL-2.0-or-later */
/* A .COM image: one segment, loaded at offset 100h behind the program segment prefix,
   entered at its first byte. Code, constants and data lie in the file; the zeroed data
   after them is cleared by the start-up code, and the rest of the segment up to the stack
   is the heap. */
OUTPUT_FORMAT(binary)
ENTRY(_start)

dos_psp = 0;

SECTIONS
{
  . = 0x100;
  .text : { *(.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .bss (NOLOAD) : {
    dos_bss_start = .;
    *(.bss .bss.*) *(COMMON)
    dos_bss_end = .;
  }
  dos_image_end = .;
  /* Nothing runs before _start, so constructors of static objects must not exist. */
  .init_array : { *(.init_array*) *(.ctors*) }
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}

ASSERT(SIZEOF(.init_array) == 0, "a .COM program has no static constructors")
ASSERT(dos_image_end < 0xE000, "the program leaves too little room for its heap and stack")
