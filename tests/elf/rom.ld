/* The ROM at 0xE000 with its vectors at the top, RAM low. The data's load
   address is in ROM and its run address in RAM; .bss takes RAM alone. The
   segments are named, so no linker loads the ELF headers themselves. */
MEMORY
{
  RAM (rw) : ORIGIN = 0x0200, LENGTH = 0x0100
  ROM (rx) : ORIGIN = 0xE000, LENGTH = 0x1FFA
  VECTORS (r) : ORIGIN = 0xFFFA, LENGTH = 6
}
PHDRS
{
  code PT_LOAD;
  data PT_LOAD;
  bss PT_LOAD;
  vectors PT_LOAD;
}
SECTIONS
{
  .text : { *(.text) *(.rodata) } > ROM :code
  .data : { *(.data) } > RAM AT > ROM :data
  .bss (NOLOAD) : { *(.bss) } > RAM :bss
  .vectors : { KEEP(*(.vectors)) } > VECTORS :vectors
  /DISCARD/ : { *(.note*) *(.comment) *(.MIPS.*) *(.reginfo) *(.gnu.attributes) *(.got) *(.pdr) }
}
