; SPDX-License-Identifier: GPL-2.0-or-later
; POWEROFF.COM: writes DOS's buffers to disk and ends QEMU through its exit port, F4h, with
; the value 0 (QEMU's status 1).
bits 16
org 0x100
  mov ah, 0x0d
  int 0x21
  mov al, 0
  out 0xf4, al
  mov ax, 0x4c01              ; only if the port did not end the machine
  int 0x21
