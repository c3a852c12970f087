; SPDX-License-Identifier: GPL-2.0-or-later
; VECTORS.COM: writes the vectors of INT 23h (Ctrl-C) and INT 24h (critical errors) to
; standard output as "SSSS:OOOO SSSS:OOOO" and a line end, so that a test can tell whether a
; program left a handler of its own in them.
bits 16
org 0x100
  mov di, text
  mov al, 0x23
  call vector
  mov byte [di], ' '
  inc di
  mov al, 0x24
  call vector
  mov ax, 0x0a0d
  stosw
  mov ah, 0x40
  mov bx, 1
  mov cx, di
  sub cx, text
  mov dx, text
  int 0x21
  mov ax, 0x4c00
  int 0x21

; The vector of interrupt AL, as text at DI.
vector:
  mov ah, 0x35
  int 0x21
  mov ax, es
  push cs
  pop es
  push bx
  call word_text
  mov al, ':'
  stosb
  pop ax
  call word_text
  ret

; AX as four hexadecimal digits at DI.
word_text:
  mov cx, 4
.digit:
  rol ax, 4
  push ax
  and al, 0x0f
  add al, '0'
  cmp al, '9'
  jbe .put
  add al, 'A' - '9' - 1
.put:
  stosb
  pop ax
  loop .digit
  ret

text:
