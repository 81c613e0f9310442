section .text
global _start
_start: mov rax, 60 ; exit
  xor edi, edi # note
  syscall // done
