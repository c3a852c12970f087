; SPDX-License-Identifier: GPL-2.0-or-later
; The boot code of the FreeDOS machine's hard disk: it loads the boot sector of the second
; floppy drive, the FreeDOS boot floppy, and runs it with DL = 1, so that the kernel boots
; from B: and the first floppy drive stays free for a test's own disk. (SeaBIOS, told to boot
; the second drive itself, would give it the number of the first.) The boot floppy's own
; boot code takes its drive from DL once its drive number byte is FFh.
; After four failed reads it powers the machine off with status 7Fh through the exit port.
bits 16
org 0x600
  cli
  xor ax, ax
  mov ds, ax
  mov es, ax
  mov ss, ax
  mov sp, 0x7c00
  sti
  mov si, 0x7c00              ; out of the way of the sector it loads
  mov di, 0x600
  mov cx, 256
  cld
  rep movsw
  jmp 0:relocated
relocated:
  mov bp, 4
read:
  mov ax, 0x0201              ; one sector
  mov bx, 0x7c00
  mov cx, 0x0001              ; cylinder 0, sector 1
  mov dx, 0x0001              ; head 0, drive 1
  int 0x13
  jnc loaded
  xor ax, ax                  ; reset the drive, then again
  mov dl, 1
  int 0x13
  dec bp
  jnz read
  mov al, 0x7f
  out 0xf4, al
  hlt
loaded:
  mov dl, 1
  jmp 0:0x7c00
