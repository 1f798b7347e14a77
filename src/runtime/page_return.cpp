// The way back out of the functions that enter a page at a word that other pages call: they leave by a
// jump to this routine in place of a return instruction (SABLON_PAGE_RETURN, dispatch.hpp), and it takes
// the return address off the stack and jumps to it. Guest calls from page to page nest as deep as the
// guest's own, deeper than the processor's stack of return addresses, past which every return would be
// mispredicted; this jump is predicted as any indirect branch is, from the way that led to it.
#if defined(__x86_64__) && defined(__ELF__)
asm(R"(
    .text
    .globl __x86_return_thunk
    .hidden __x86_return_thunk
    .type __x86_return_thunk, @function
    .p2align 4
__x86_return_thunk:
    popq %r11
    jmpq *%r11
    .size __x86_return_thunk, .-__x86_return_thunk
)");
#endif
