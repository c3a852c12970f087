; SPDX-License-Identifier: GPL-2.0-or-later
; MARK.COM text: writes its command tail (without the blank before it) and a line feed to
; the machine's debug console port, E9h, where the harness reads how far a batch has come.
bits 16
org 0x100
  mov si, 0x82
  xor cx, cx
  mov cl, [0x80]
  jcxz done
  dec cx                      ; the blank after the name
  jcxz done
next:
  lodsb
  out 0xe9, al
  loop next
done:
  mov al, 10
  out 0xe9, al
  mov ax, 0x4c00
  int 0x21
