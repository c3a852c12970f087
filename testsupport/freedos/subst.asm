; SPDX-License-Identifier: GPL-2.0-or-later
; SUBST.COM L: PATH: drive letter L names the folder PATH (a full path in upper case, at most
; 66 bytes), as FreeDOS's SUBST would; the boot floppy has none. It copies the entry of
; PATH's drive in the kernel's current directory structures (INT 21h 52h, the list of lists)
; to L's, then sets the path, the flags "physical, substituted" and the length of the part
; that L hides. Status 1 when L lies beyond LASTDRIVE.
bits 16
org 0x100
cds_size equ 0x58
  mov si, 0x81
skip_to_letter:
  lodsb
  cmp al, ' '
  je skip_to_letter
  and al, 0xdf
  sub al, 'A'
  mov [target], al
  inc si                      ; the colon
skip_to_path:
  lodsb
  cmp al, ' '
  je skip_to_path
  dec si
  mov [path], si
  mov di, si
find_end:
  cmp byte [di], 0x0d
  je found_end
  cmp byte [di], ' '
  je found_end
  inc di
  jmp find_end
found_end:
  mov byte [di], 0
  sub di, si
  mov [length], di
  mov ah, 0x52
  int 0x21                    ; ES:BX: the list of lists
  mov al, [target]
  cmp al, [es:bx+0x21]        ; LASTDRIVE
  jae fail
  les bx, [es:bx+0x16]        ; ES:BX: the current directory structures
  mov si, [path]
  mov al, [si]
  and al, 0xdf
  sub al, 'A'
  mov cl, cds_size
  mul cl
  mov dx, ax                  ; the offset of PATH's drive's entry
  mov al, [target]
  mul cl
  mov di, bx
  add di, ax                  ; L's entry
  push ds
  push es
  pop ds
  mov si, bx
  add si, dx
  push di
  mov cx, cds_size
  cld
  rep movsb
  pop di
  pop ds
  push di
  mov si, [path]
  mov cx, [length]
  inc cx                      ; the terminating zero
  rep movsb
  pop di
  mov word [es:di+0x43], 0x5000   ; physical, substituted
  mov word [es:di+0x49], 0xffff   ; no current folder's cluster known yet
  mov ax, [length]
  mov [es:di+0x4f], ax        ; the part of the path that L: hides
  mov ax, 0x4c00
  int 0x21
fail:
  mov ax, 0x4c01
  int 0x21
target: db 0
path: dw 0
length: dw 0
