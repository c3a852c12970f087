/* SPDX-License-Identifier: GPL-2.0-or-later */
/* An MZ .EXE of two segments, with no relocations: the code segment at the start of the
   load module, and the data segment (constants, data, zeroed data, heap and stack, 64 KiB
   in all) in the paragraphs after it, and the 32 KiB after that, VORKAP's inflater's history.
   DOS sets SS to the data segment and SP to its top; the start-up code loads DS and ES from
   SS. Code addresses are offsets in CS and data
   addresses offsets in DS, each from 0, so nothing needs relocating. The link makes an ELF
   image, so that unused sections can be dropped; its loaded bytes, from the header on, are
   the .EXE (objcopy -O binary). */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

dos_header_size = 32;
dos_data_segment_size = 0x10000;
/* The 32 KiB after the data segment: the inflater's history (inflate_history.h). */
dos_history_paragraphs = 0x800;

SECTIONS
{
  .header 0 : AT(0) {
    SHORT(0x5A4D)
    SHORT(dos_file_size % 512)
    SHORT((dos_file_size + 511) / 512)
    SHORT(0)                          /* relocations */
    SHORT(dos_header_size / 16)
    SHORT(dos_extra_paragraphs)       /* the least memory beyond the load module */
    SHORT(dos_extra_paragraphs)       /* and the most: the program asks for no more */
    SHORT(dos_data_paragraph)         /* SS, from the load module's start */
    SHORT(0xFFFE)                     /* SP */
    SHORT(0)
    SHORT(_start)                     /* IP */
    SHORT(0)                          /* CS */
    SHORT(0x1C)
    SHORT(0)
    . = dos_header_size;
  }
  .text 0 : AT(dos_header_size) { KEEP(*(.start)) *(.text .text.*) . = ALIGN(16); }
  dos_data_paragraph = SIZEOF(.text) / 16;
  /* Each data section lies in the file at its offset from the data segment's start. */
  .rodata 0 : AT(dos_header_size + SIZEOF(.text)) {
    /* Offset 0 of the data segment holds no object, so that no object's address is null. */
    LONG(0)
    *(.rodata .rodata.*)
  }
  .data : AT(dos_header_size + SIZEOF(.text) + ADDR(.data)) {
    dos_init_start = .;
    KEEP(*(.init_array*)) KEEP(*(.ctors*))
    dos_init_end = .;
    *(.data .data.*)
  }
  dos_loaded_data_end = .;
  .bss (NOLOAD) : {
    dos_bss_start = .;
    *(.bss .bss.*) *(COMMON)
    dos_bss_end = .;
  }
  dos_image_end = .;
  dos_file_size = dos_header_size + SIZEOF(.text) + dos_loaded_data_end;
  dos_extra_paragraphs =
      (dos_data_segment_size - dos_loaded_data_end + 15) / 16 + dos_history_paragraphs;
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors*) }
}

ASSERT(SIZEOF(.text) <= 0x10000, "the code does not fit one 64 KiB segment")
ASSERT(dos_image_end < 0xC000, "the data leaves too little room for the heap and the stack")
