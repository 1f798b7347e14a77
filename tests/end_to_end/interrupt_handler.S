# The external interrupt handler that vi_interrupts.c copies to the vector at 0x500: acknowledges the
# display interrupt, counts it and returns to the interrupted code.
	.section .text
	.globl	interrupt_handler_start
	.globl	interrupt_handler_end
interrupt_handler_start:
	mtsprg	0, 3
	mtsprg	1, 4
	lis	3, 0xCC00
	lwz	4, 0x2030(3)		# display interrupt 0
	rlwinm	4, 4, 0, 1, 31		# its status bit cleared
	stw	4, 0x2030(3)
	lis	3, interrupt_count@ha
	lwz	4, interrupt_count@l(3)
	addi	4, 4, 1
	stw	4, interrupt_count@l(3)
	mfsprg	3, 0
	mfsprg	4, 1
	rfi
interrupt_handler_end:
	.section .note.GNU-stack, "", @progbits
