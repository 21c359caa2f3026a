# Sourced by the emulated-PC scripts: one boot of the emulated PC.
#
# boot_vm KERNEL INITRD SERIAL-FILE SECONDS KERNEL-ARGUMENTS [QEMU ARGUMENTS...]:
# boots Debian's kernel with the initramfs in qemu-system-x86_64 (TCG), with
# an emulated parallel port at 0x378, its serial console into SERIAL-FILE,
# for at most SECONDS.
# The emulated PC's memory holds its root file system (the initramfs, with
# emuload and the tools, a sanitized build among them), the trace and the
# adapter model's logs of a pass, beside the programs that run.
vm_memory_mb=512
boot_vm() {
  local kernel=$1 initrd=$2 serial=$3 seconds=$4 arguments=$5
  shift 5
  timeout "$seconds" qemu-system-x86_64 -accel tcg -cpu max -m "$vm_memory_mb" -nodefaults -nographic -serial stdio -no-reboot \
    -kernel "$kernel" -initrd "$initrd" \
    -append "console=ttyS0 quiet panic=-1 $arguments" \
    -chardev null,id=lp0 -device isa-parallel,chardev=lp0,iobase=0x378,irq=7 \
    "$@" < /dev/null > "$serial" 2>&1 || true
}
