# Start-up code for guest programs built with the kit: turns on floating point and paired singles, sets
# the stack, clears the BSS, calls main and then parks at _exit, whose address a run can name as its stop.
	.section .text.start, "ax"
	.globl _start
_start:
	mfmsr	3
	ori	3, 3, 0x2000		# MSR[FP]
	mtmsr	3
	isync
	mfspr	3, 920			# HID2
	oris	3, 3, 0xA000		# LSQE | PSE: quantised loads and paired singles
	mtspr	920, 3
	isync
	lis	1, __stack_top@ha
	addi	1, 1, __stack_top@l
	li	0, 0
	stwu	0, -16(1)		# a zero back chain ends stack walks

	lis	3, __bss_start@ha
	addi	3, 3, __bss_start@l
	lis	4, __bss_end@ha
	addi	4, 4, __bss_end@l
1:	cmplw	3, 4
	bge	2f
	stw	0, 0(3)
	addi	3, 3, 4
	b	1b
2:
	bl	main
	lis	4, guest_exit_code@ha
	stw	3, guest_exit_code@l(4)
	.globl	_exit
_exit:
	b	_exit

	.section .bss
	.align 2
	.globl guest_exit_code
guest_exit_code:
	.long 0
	.section .note.GNU-stack, "", @progbits
