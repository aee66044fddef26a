// This program checks stepcount's count of atomic sequences, on the CPUs
// where stepcount runs them at full speed (see run_sequence in
// stepcount.cpp). It runs three load-linked and store-conditional sequences
// over a counter: an increment, a compare-and-swap that fails, and one that
// stores. Then it exits. Its exit status is the number of instructions that
// it runs before the exit's system call, counted by hand below. stepcount
// must count that many.
//
// A plain store first makes the counter's page writable. Otherwise the
// first store-conditional would fault, the return from the fault would clear
// the reservation, and the loop would run a second time, as it does in a
// program that is not stepped.

#if defined(__aarch64__)
    .text
    .globl _start
_start:
    adr x1, counter             // 1
    str xzr, [x1]               // 2
1:  ldxr x0, [x1]               // 3   the increment
    add x0, x0, #1              // 4
    stxr w2, x0, [x1]           // 5
    cbnz w2, 1b                 // 6
    ldaxr x0, [x1]              // 7   1 is not 5: b.ne leaves
    cmp x0, #5                  // 8
    b.ne 2f                     // 9
    stlxr w2, x3, [x1]
    cbnz w2, 2f
2:  ldaxr x0, [x1]              // 10  1 is 1: the store is made
    cmp x0, #1                  // 11
    b.ne 3f                     // 12
    stlxr w2, x3, [x1]          // 13
    cbnz w2, 2b                 // 14
3:  mov x8, #93                 // 15  exit
    mov x0, #16                 // 16
    svc #0
    .data
    .balign 8
counter:
    .quad 0

#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
    # Without this, GNU as marks no ABI, and Linux takes the entry point
    # for ELFv1's function descriptor.
    .abiversion 2
    .text
    .globl _start
_start:
    lis 4, counter@ha           # 1
    addi 4, 4, counter@l        # 2
    li 5, 0                     # 3
    std 5, 0(4)                 # 4
1:  ldarx 3, 0, 4               # 5   the increment
    addi 3, 3, 1                # 6
    stdcx. 3, 0, 4              # 7
    bne- 1b                     # 8
    ldarx 3, 0, 4               # 9   1 is not 5: bne leaves
    cmpdi 3, 5                  # 10
    bne- 2f                     # 11
    stdcx. 5, 0, 4
    bne- 2f
2:  ldarx 3, 0, 4               # 12  1 is 1: the store is made
    cmpdi 3, 1                  # 13
    bne- 3f                     # 14
    stdcx. 5, 0, 4              # 15
    bne- 2b                     # 16
3:  li 0, 1                     # 17  exit
    li 3, 18                    # 18
    sc
    .data
    .balign 8
counter:
    .quad 0

#else
#error "atomics.S is for aarch64 and ppc64le"
#endif

    .section .note.GNU-stack, "", %progbits
