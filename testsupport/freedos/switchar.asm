; SPDX-License-Identifier: GPL-2.0-or-later
; SWITCHAR.COM c: sets DOS's switch character to c (INT 21h AX=3701h), "SWITCHAR /" puts the
; usual one back. Status 1 when DOS does not report c afterwards (DOSBox answers "/" always).
bits 16
org 0x100
  mov si, 0x81
skip:
  lodsb
  cmp al, ' '
  je skip
  cmp al, 0x0d
  je fail
  mov dl, al
  mov [wanted], al
  mov ax, 0x3701
  int 0x21
  mov ax, 0x3700
  int 0x21
  cmp dl, [wanted]
  jne fail
  mov ax, 0x4c00
  int 0x21
fail:
  mov ax, 0x4c01
  int 0x21
wanted: db 0
