# A small ROM for a target whose 8 KB ROM sits at 0xE000-0xFFFF: code,
# a table, initialised data that a start-up routine would copy into RAM,
# zeroed data (RAM only) and the reset vectors at the top. Written as bytes
# so that every assembler, for every target, makes the same image.
  .section .text,"ax"
  .globl _start
_start:
  .byte 0xA9, 0x01, 0x8D, 0x00, 0x02, 0x4C, 0x00, 0xE0
  .section .rodata,"a"
  .ascii "table"
  .section .data,"aw"
  .byte 0x11, 0x22, 0x33, 0x44
  .section .bss,"aw",@nobits
  .zero 64
  .section .vectors,"a"
  .byte 0x00, 0xE0, 0x00, 0xE0, 0x00, 0xE0
